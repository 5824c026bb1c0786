// The list of files a scene uses: object files, textures, plug-ins, the music and the
// bitmaps the object files name, with their total size, copied together into one
// directory so the scene can move to another machine.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>
#include "app/helpers.h"
#include "app/process.h"
#include "editor/editor.h"
#include "persist/persist.h"
#include "platform/display/display.h"
#include "platform/sys/sys.h"
#include "resources/resources.h"
#include "saver/saver.h"
#include "scene/scene.h"

namespace {

// Names already listed, compared without regard to case.
struct NameSet {
    std::set<std::string> names;
    static std::string Key(const std::string& s) {
        std::string k = s;
        for (char& c : k) c = char(std::tolower(static_cast<unsigned char>(c)));
        return k;
    }
    bool Add(const std::string& s) { return names.insert(Key(s)).second; }
    bool Has(const std::string& s) const { return names.count(Key(s)) != 0; }
};

std::string Stored(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// A file that cannot be read counts as missing: it is listed but adds nothing.
void AddSize(uint64_t& total, const std::string& path) {
    std::string found = path;
    if (!ResolveReferencedFile(found)) return;
    const uint32_t size = FileSize(found);
    if (size != sys::kNoFileSize) total += size;
}

void ListOnce(ui::Window list, NameSet& listed, uint64_t& total, const std::string& name) {
    if (name.size() <= 2 || !listed.Add(name)) return;
    ui::ListAddString(list, name);
    AddSize(total, name);
}

bool ListHolds(ui::Window list, const std::string& path) {
    const int rows = std::min(ui::ListCount(list), OBJECT_TEXTURE_ROWS);
    const std::string key = NameSet::Key(path);
    for (int r = 0; r < rows; ++r)
        if (NameSet::Key(ui::ListText(list, r)) == key) return true;
    return false;
}

void FillLists(ui::Window dialog) {
    uint64_t total = 0;
    NameSet listed;
    const ui::Window objects = ui::GetDlgItem(dialog, IDC_FILES_OBJECTS);
    for (int i = 1; i < SLOT_ROWS; ++i) ListOnce(objects, listed, total, Stored(ObjectFileName[i], NAME_LENGTH));

    // The music is listed with the objects but its size is not counted.
    std::string music = Stored(MusicFileName, MUSIC_NAME_LENGTH);
    if (music.size() > 2 && ResolveReferencedFile(music)) {
        // The name is rewritten to where it was found, when that fits the field.
        if (music.size() < MUSIC_NAME_LENGTH) {
            std::memset(MusicFileName, 0, MUSIC_NAME_LENGTH);
            std::memcpy(MusicFileName, music.data(), music.size());
        }
        ui::ListAddString(objects, music);
    }

    listed = NameSet();
    const ui::Window textures = ui::GetDlgItem(dialog, IDC_FILES_TEXTURES);
    for (int i = 0; i < SLOT_ROWS; ++i) ListOnce(textures, listed, total, Stored(ObjectTextureName[i], NAME_LENGTH));
    for (int i = 0; i < SLOT_ROWS; ++i)
        ListOnce(textures, listed, total, Stored(ObjectAlphaTextureName[i], NAME_LENGTH));
    for (int i = 0; i < PLUGIN_SLOTS; ++i)
        ListOnce(textures, listed, total, Stored(PluginTable.PluginName[i], sizeof PluginTable.PluginName[i]));

    const ui::Window inner = ui::GetDlgItem(dialog, IDC_FILES_OBJECT_TEXTURES);
    for (int i = 0; i < SLOT_ROWS; ++i) {
        const std::string object = Stored(ObjectFileName[i], NAME_LENGTH);
        if (object.empty() || !sys::IsRegularFile(object)) continue;
        ListXFileTextures(object);
        const std::string dir = sys::SplitPath(object).dir;
        for (int t = 0; t < XFILE_TEXTURES; ++t) {
            const std::string name = Stored(XFileTextures[t], PACKAGE_NAME);
            if (name.size() <= 2) continue;
            const std::string path = dir + name;
            if (ListHolds(inner, path) || ui::ListCount(inner) >= OBJECT_TEXTURE_ROWS) continue;
            ui::ListAddString(inner, path);
            AddSize(total, path);
        }
    }
    ui::SetDlgItemText(dialog, IDC_FILES_SIZE, std::to_string(total));
}

// The target keeps only the source's name: files of one name from different
// directories reach it once, the first one copied; an existing file stays as it is.
void CopyInto(const std::string& target_dir, const std::string& source) {
    const sys::PathParts p = sys::SplitPath(source);
    if (p.name.empty() && p.ext.empty()) return;
    sys::CopyFileNew(source, target_dir + p.name + p.ext);
}

void CopyListed(ui::Window dialog) {
    std::string dir = ui::GetDlgItemText(dialog, IDC_FILES_TARGET).substr(0, 254);
    if (dir.empty()) {
        ShowMessage(0, "Please enter the directory to copy the files to.");
        return;
    }
    if (dir.back() != '/') dir += '/';
    if (!DirectoryExists(dir)) {
        if (ShowMessage(1, "Directory '%s' does not exist! Create this dir ?", dir.c_str()) != ui::IdOk) return;
        sys::MakeDirectory(dir);
    }
    // Everything is read from the lists before the first copy, so the bar knows its end
    // and nothing the screen shows meanwhile can change what is copied.
    struct Job {
        std::string source;   // empty: a bitmap named inside an object file that is missing
        std::string missing;
    };
    std::vector<Job> jobs;
    const struct {
        int id, rows;
    } resolved_lists[] = {{IDC_FILES_OBJECTS, COPY_OBJECT_ROWS}, {IDC_FILES_TEXTURES, COPY_TEXTURE_ROWS}};
    for (const auto& l : resolved_lists) {
        const ui::Window list = ui::GetDlgItem(dialog, l.id);
        const int rows = std::min(ui::ListCount(list), l.rows);
        for (int r = 0; r < rows; ++r) {
            std::string source = ui::ListText(list, r);
            if (ResolveReferencedFile(source)) jobs.push_back({source, ""});
        }
    }
    const ui::Window inner = ui::GetDlgItem(dialog, IDC_FILES_OBJECT_TEXTURES);
    const int rows = std::min(ui::ListCount(inner), OBJECT_TEXTURE_ROWS);
    for (int r = 0; r < rows; ++r) {
        const std::string path = ui::ListText(inner, r);
        const std::string found = sys::FindCaseInsensitive(path);
        jobs.push_back(found.empty() ? Job{"", path} : Job{found, ""});
    }

    const ui::Window bar = ui::GetDlgItem(dialog, IDC_FILES_PROGRESS);
    ui::SetScrollRange(bar, 0, int(jobs.size()));
    ui::SetScrollPos(bar, 0);
    ui::UpdateScreen();
    for (size_t n = 0; n < jobs.size(); ++n) {
        if (!jobs[n].source.empty()) CopyInto(dir, jobs[n].source);
        else if (!PackageMode) ShowMessage(0, "Texture :'%s' was not found!", jobs[n].missing.c_str());
        ui::SetScrollPos(bar, int(n + 1));
        ui::UpdateScreen();
    }
}

}  // namespace

intptr_t UsedFilesProc(ui::Window dialog, uint32_t kind, uintptr_t wparam, intptr_t) {
    if (kind == ui::MsgInitDialog) {
        FillLists(dialog);
        return 1;
    }
    if (kind != ui::MsgCommand) return 0;
    switch (ui::LowWord(wparam)) {
    case IDC_FILES_COPY: CopyListed(dialog); return 1;
    case ui::IdOk:
    case ui::IdCancel: ui::EndDialog(dialog, ui::IdOk); return 1;
    }
    return 0;
}

int UsedFilesCommand(ui::Window window, uint32_t command) {
    if (command != 40112) return 0;
    dd::FlipToGdiSurface();
    EndDrag();
    ui::DialogBox("FILELIST", window, UsedFilesProc);
    return 1;
}
