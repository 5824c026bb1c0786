// The message box, file choosers, path helpers and file tests every subsystem uses.
#include "app/helpers.h"
#include "app/process.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include "editor/editor.h"
#include "media/media.h"
#include "platform/sys/sys.h"
#include "resources/resources.h"
#include "scene/scene.h"

int MessageResult = 0;
static char MessageBuffer[MESSAGE_BUFFER];
std::string LastDirectory;

static intptr_t MessageDialogProc(ui::Window dialog, uint32_t kind, uintptr_t wparam, intptr_t) {
    if (kind == ui::MsgInitDialog) {
        ui::SetDlgItemText(dialog, IDC_MESSAGE_TEXT, MessageBuffer);
        // A short text gets a short box rather than a tall empty field.
        ui::FitTextControl(dialog, IDC_MESSAGE_TEXT);
        return 1;
    }
    if (kind == ui::MsgCommand) {
        int id = ui::LowWord(wparam);
        if (id == ui::IdOk || id == ui::IdCancel) {
            MessageResult = id == ui::IdOk ? 1 : 0;
            ui::EndDialog(dialog, id);
            return 1;
        }
    }
    return 0;
}

int ShowMessage(int kind, const char* format, ...) {
    // Long texts are cut so that the line end always fits.
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(MessageBuffer, MESSAGE_BUFFER - 2, format, args);
    va_end(args);
    size_t len = n < 0 ? 0 : std::min(size_t(n), MESSAGE_BUFFER - 3);
    MessageBuffer[len] = '\r';
    MessageBuffer[len + 1] = '\n';
    MessageBuffer[len + 2] = 0;

    MessageResult = 0;
    if (kind == 0) ui::DialogBox("MESSAGE", MainWindow, MessageDialogProc);
    else if (kind == 1) ui::DialogBox("MESSAGE2", MainWindow, MessageDialogProc);

    // A message in the middle of a drag stops its timer and gives the cursor back.
    ui::KillTimer(DragTimer);
    DragTimer = 0;
    ui::SetCursor(SavedCursor);
    return MessageResult;
}

int FileExists(const std::string& path) { return sys::PathExists(path) ? 1 : 0; }

int DirectoryExists(const std::string& path) {
    return sys::IsDirectory(path) && access(path.c_str(), X_OK) == 0 ? 1 : 0;
}

uint32_t FileSize(const std::string& path) { return sys::FileSize32(path); }

std::string ProgramPath(const std::string& name) { return ProgramDir + name; }
std::string TempPath(const std::string& name) { return TempDir + name; }
std::string JoinPath(const std::string& a, const std::string& b) { return a + b; }

// "*.SCN" gives "SCN"; a filter without one plain extension gives none.
static std::string FilterExtension(const std::vector<ui::FileFilter>& filter) {
    if (filter.empty()) return std::string();
    const std::string& p = filter.front().patterns;
    const std::string first = p.substr(0, p.find(';'));
    if (first.size() < 3 || first.compare(0, 2, "*.") != 0) return std::string();
    const std::string ext = first.substr(2);
    return ext.find_first_of("*?") == std::string::npos ? ext : std::string();
}

std::string ChooseFile(ui::Window owner, const std::string& title,
                       const std::vector<ui::FileFilter>& filter, int mode,
                       const std::string& current, const std::string& default_ext) {
    if (mode != CHOOSE_OPEN && mode != CHOOSE_SAVE) return std::string();
    ui::FileRequest request;
    request.owner = owner;
    request.title = title;
    request.filters = filter;
    request.mode = mode == CHOOSE_OPEN ? ui::FileMode::Open : ui::FileMode::Save;
    request.start_dir = current.empty() ? LastDirectory : sys::SplitPath(current).dir;
    // A name typed without an extension gets the one of what is saved.
    request.default_ext = default_ext.empty() ? FilterExtension(filter) : default_ext;
    std::optional<std::string> chosen = ui::ChooseFile(request);
    if (!chosen) return current;
    LastDirectory = sys::SplitPath(*chosen).dir;
    return *chosen;
}

std::string ChooseObjectFile(ui::Window owner, const std::string& title) {
    ui::FileRequest request;
    request.owner = owner;
    request.title = title;
    request.filters = {
        {"X-Objects & BMP Pictures (*.X)", "*.X;*.BMP"},
        {"X-Objects (*.X)", "*.X"},
        {std::string("3D models (") + MODEL_PATTERNS + ")", MODEL_PATTERNS},
        {"BMP Pictures (*.BMP)", "*.bmp"},
        {"All Files (*.*)", "*.*"},
    };
    request.mode = ui::FileMode::Open;
    request.start_dir = LastDirectory;
    request.default_ext = std::string(1, 'x');   // not = "x": GCC 12 -O2 warns falsely (-Wrestrict)
    std::optional<std::string> chosen = ui::ChooseFile(request);
    if (!chosen) return std::string();
    LastDirectory = sys::SplitPath(*chosen).dir;
    return *chosen;
}

// Desktop integration in the user's own data directory; silent when it fails.
void RegisterFileType(const std::string& extension) {
    if (PackageMode) return;
    sys::RegisterDesktopFileType(extension, ProgramPath("mrvx"));
}

static bool ReplaceWithExisting(std::string& path, const std::string& candidate) {
    std::string found = sys::FindCaseInsensitive(candidate);
    path = found.empty() ? candidate : found;
    return !found.empty();
}

static bool HasExtension(const std::string& path, const char* ext) {
    return strcasecmp(sys::SplitPath(path).ext.c_str(), ext) == 0;
}

int ResolveReferencedFile(std::string& path) {
    std::string found = sys::FindCaseInsensitive(path);
    if (!found.empty()) {
        path = found;
        return 1;
    }
    sys::PathParts ref = sys::SplitPath(path);
    std::string file = ref.name + ref.ext;
    if (HasExtension(path, ".plg")) {
        // Plug-ins ship beside the program or inside the package.
        if (ReplaceWithExisting(path, ProgramDir + file)) return 1;
        return ReplaceWithExisting(path, TempDir + file) ? 1 : 0;
    }
    return ReplaceWithExisting(path, sys::SplitPath(SceneFilePath).dir + file) ? 1 : 0;
}
