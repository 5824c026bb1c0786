// Packages: the runtime executable followed by a project and every file it needs. A
// package comes from someone else, so reading one checks every name and size before a
// single file is written.
#include "saver/saver.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include "anim/anim.h"
#include "app/helpers.h"
#include "app/process.h"
#include "platform/sys/sys.h"
#include "resources/resources.h"

// Slots of files to pack; an empty string marks a free slot. WritePackageData writes slot i as
// entry i of the package tables, so the order of filling is also the order of the bodies.
std::string PackageList[PACKAGE_FILES];
// Texture names found by the last ListXFileTextures, one zero-filled row each; empty rows are
// skipped by readers.
char XFileTextures[XFILE_TEXTURES][PACKAGE_NAME];
// Set by ExtractPackage to target_dir plus the first extracted name, or left empty when the
// package holds no file with a body.
std::string FirstExtractedFile;

// The last component of a path, rebuilt from the name and extension that SplitPath returns.
// Package names and every duplicate check work on this alone.
static std::string BareName(const std::string& path) {
    sys::PathParts p = sys::SplitPath(path);
    return p.name + p.ext;
}

// A name a package may carry: one plain file name that stays inside the directory it
// is extracted to, on this system and on the one it was made for.
static bool CheckPackageName(const std::string& name, std::string& why) {
    // The first rule that fails sets why and ends the chain. The size rule keeps room for the
    // terminator of a Names field. The ".." rule rejects any name holding two dots in a row, such
    // as "a..b", not only a parent step. A second character of ':' counts as a drive, as in "C:x".
    if (name.empty()) why = "an empty file name";
    else if (name.size() >= PACKAGE_NAME) why = "a file name longer than 254 characters";
    else if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
        why = "the file name '" + name + "' names a directory";
    else if (name.find("..") != std::string::npos || name == ".")
        why = "the file name '" + name + "' refers to a directory";
    else if (name.size() >= 2 && name[1] == ':')
        why = "the file name '" + name + "' starts with a drive";
    else if (std::any_of(name.begin(), name.end(), [](char c) { return uint8_t(c) < 0x20 || c == 0x7F; }))
        why = "a file name holds control characters";
    else return true;
    return false;
}

// ---- collecting ---------------------------------------------------------------------------------------

int IsListed(const std::string list[PACKAGE_FILES], const std::string& path) {
    // Bare names are compared, so "/a/wood.bmp" counts as listed when "/b/wood.bmp" is; this keeps
    // one name per package.
    const std::string name = BareName(path);
    for (int i = 0; i < PACKAGE_FILES; ++i)
        if (!list[i].empty() && BareName(list[i]) == name) return 1;
    return 0;
}

static int ListedIndex(const std::string& path) {
    const std::string name = BareName(path);
    for (int i = 0; i < PACKAGE_FILES; ++i)
        if (!PackageList[i].empty() && BareName(PackageList[i]) == name) return i;
    return -1;
}

// Fills the first free slot; once all PACKAGE_FILES slots are taken, the path is dropped without a
// message.
static void Append(const std::string& path) {
    for (auto& entry : PackageList)
        if (entry.empty()) {
            entry = path;
            return;
        }
}

// Bitmaps and portable pixmaps, and the PNG, JPEG and TGA pictures the program reads as
// textures too (the converter writes a model's embedded pictures as PNG files).
static bool IsTextureExtension(const uint8_t* p) {
    // Compares three bytes with no terminator, lowercased so that "BMP" and "Png" match too.
    char e[3];
    for (int i = 0; i < 3; ++i) e[i] = char(std::tolower(p[i]));
    for (const char* known : {"bmp", "ppm", "png", "jpg", "tga"})
        if (std::memcmp(e, known, 3) == 0) return true;
    return false;
}

// Scans the whole object file byte by byte for a texture extension, then walks back to the start
// of its name. Text and binary files both work, since either a quote or a zero byte opens the
// name. At most 512 MiB is read. A read failure shows a message and leaves the table empty,
// because it was cleared first.
void ListXFileTextures(const std::string& path) {
    std::memset(XFileTextures, 0, sizeof XFileTextures);
    std::vector<uint8_t> data;
    std::string error;
    if (!sys::ReadFileBytes(path, data, uint64_t(512) << 20, error)) {
        ShowMessage(0, "err345");
        return;
    }
    int count = 0;
    for (size_t p = 0; p + 3 <= data.size() && count < XFILE_TEXTURES; ++p) {
        if (!IsTextureExtension(&data[p])) continue;
        // Back from the extension's last letter to the quote (or the zero of a binary
        // file's string length) that opens the name; 20 characters at most.
        const size_t last = p + 2;
        // The walk covers positions p + 2 down to p - 18, and the name runs from q + 1 to p + 2.
        // Example: a quote at 10 and "bmp" at 16 give last 18 and q 10, so the name is the 8
        // characters from 11, such as "wood.bmp". A quote at p - 19 is out of reach, and that hit
        // is dropped.
        const size_t lowest = p >= 18 ? p - 18 : 0;
        size_t q = last;
        bool found = false;
        for (;;) {
            if (data[q] == '"' || data[q] == 0) {
                found = true;
                break;
            }
            if (q == lowest) break;
            --q;
        }
        if (!found) continue;
        std::string name(reinterpret_cast<const char*>(&data[q + 1]), last - q);
        bool known = false;
        // Uses exact, case-sensitive comparison against the rows already found. The strncpy below
        // stays terminated because each row was zeroed.
        for (int i = 0; i < count; ++i) known = known || name == XFileTextures[i];
        if (known || name.empty()) continue;
        std::strncpy(XFileTextures[count++], name.c_str(), PACKAGE_NAME - 1);
    }
}

// A name from a scene's tables, found as stored or next to that scene.
static std::string Resolved(const std::string& stored, const std::string& scene) {
    // ResolveReferencedFile searches relative to the global SceneFilePath, so that is pointed at
    // this scene for the call and put back afterwards. When nothing is found, the stored text is
    // returned as it was.
    std::string path = stored;
    const std::string held = SceneFilePath;
    SceneFilePath = scene;
    const int found = ResolveReferencedFile(path);
    SceneFilePath = held;
    return found ? path : stored;
}

static void AppendUnlisted(const char* stored, const std::string& scene) {
    if (!stored[0] || IsListed(PackageList, stored)) return;
    Append(Resolved(stored, scene));
}

static void AppendXFileTextures(const std::string& object) {
    ListXFileTextures(object);
    const std::string dir = sys::SplitPath(object).dir;
    // Each found name is looked up in the object's own directory, ignoring case; a missing one is
    // reported and skipped.
    for (int t = 0; t < 50; ++t) {
        if (!XFileTextures[t][0]) continue;
        const std::string wanted = dir + XFileTextures[t];
        std::string found = sys::FindCaseInsensitive(wanted);
        if (found.empty()) {
            ShowMessage(0, "Can`t find Texture :%s !(Textures must be in same directory as object)", wanted.c_str());
            continue;
        }
        // The object's own texture wins over a listed file of that name: it takes that
        // entry's place, so the package never holds one name twice.
        const int listed = ListedIndex(found);
        if (listed >= 0) PackageList[listed] = found;
        else Append(found);
    }
}

// Slots fill in this order: the info file, each scene, the two program files, then for each scene
// its plugins, textures, alpha textures and objects, each object followed by its embedded
// textures, and finally the first scene's music. Extraction keeps slot order. So the info file is
// the one FirstExtractedFile names, when it was found, is regular and is not empty.
void CollectPackageFiles(const std::string& info_path) {
    for (auto& entry : PackageList) entry.clear();
    if (FileExists(info_path)) Append(info_path);
    else ShowMessage(0, "Can`t find %s", info_path.c_str());

    for (int k = 0; k < SCENE_LIST_ENTRIES; ++k) {
        if (!SceneList[k][0] || !FileExists(SceneList[k])) continue;
        // Two scenes of one name would land on one file in the package.
        if (IsListed(PackageList, SceneList[k])) {
            ShowMessage(0, "Two scenes are named %s; only the first is packed.", BareName(SceneList[k]).c_str());
            continue;
        }
        Append(SceneList[k]);
    }
    if (FileExists(ProgramPath("sound32.dll"))) Append(ProgramPath("sound32.dll"));
    else ShowMessage(0, "Can`t find 'Sound32.dll'");
    if (FileExists(ProgramPath("pixel3.x"))) Append(ProgramPath("pixel3.x"));
    else ShowMessage(0, "Can`t find 'pixel3.x'");

    // Each scene's names are read from its file; the scene in the editor stays as it is.
    auto image = std::make_unique<SceneImage>();
    // One heap image serves every scene in turn.
    for (int k = 0; k < SCENE_LIST_ENTRIES; ++k) {
        const std::string scene = SceneList[k];
        if (scene.empty() || !FileExists(scene)) continue;
        std::string error;
        if (!ReadSceneImage(scene, *image, error)) {
            ShowMessage(0, "Can not read the scene %s: %s", scene.c_str(), error.c_str());
            continue;
        }
        const SceneImage& s = *image;
        for (int i = 0; i < PLUGIN_SLOTS; ++i) {
            // Plugin names are held in 20 bytes with no room for a terminator, so copying into a
            // zeroed 21-byte buffer makes them end. The music name below is handled the same way.
            char name[21] = {};
            std::memcpy(name, s.PluginTable.PluginName[i], 20);
            AppendUnlisted(name, scene);
        }
        for (int i = 0; i < SLOT_ROWS; ++i) AppendUnlisted(s.ObjectTextureName[i], scene);
        for (int i = 0; i < SLOT_ROWS; ++i) AppendUnlisted(s.ObjectAlphaTextureName[i], scene);
        for (int i = 0; i < SLOT_ROWS; ++i) {
            // Objects bypass AppendUnlisted because their embedded textures must be scanned too;
            // an object that is already listed skips that scan.
            if (!s.ObjectFileName[i][0] || IsListed(PackageList, s.ObjectFileName[i])) continue;
            const std::string object = Resolved(s.ObjectFileName[i], scene);
            Append(object);
            AppendXFileTextures(object);
        }
        // Music comes from slot 0 only. When that scene is missing or unreadable, the loop has
        // already moved on and no music is packed.
        if (k == 0) {
            char music[MUSIC_NAME_LENGTH + 1] = {};
            std::memcpy(music, s.MusicFileName, MUSIC_NAME_LENGTH);
            AppendUnlisted(music, scene);
        }
    }
}

// ---- writing ------------------------------------------------------------------------------------------

bool WritePackageData(int fd, const std::string list[PACKAGE_FILES], std::string& error) {
    // Zeroed so that unused names are empty and their sizes 0, which ReadPackageIndex demands of
    // every empty entry.
    auto head = std::make_unique<PackageHead>();
    std::memset(head.get(), 0, sizeof *head);
    // paths[i] stays empty for a skipped slot, so the copy loop below and the tables stay aligned
    // slot by slot.
    std::string paths[PACKAGE_FILES];
    std::set<std::string> names;
    for (int i = 0; i < PACKAGE_FILES; ++i) {
        if (list[i].empty()) continue;
        std::string path = list[i];
        if (!FileExists(path)) ResolveReferencedFile(path);
        struct stat st;
        // stat follows links, so a link to a regular file is packed under the link's own name.
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            // Left out, name and all, so the tables stay one file per name.
            ShowMessage(0, "Can`t find %s", list[i].c_str());
            continue;
        }
        // The name comes from the listed path, not the resolved one, so the package keeps the name
        // the scene refers to.
        const std::string name = BareName(list[i]);
        std::string why;
        // Each of these returns false with error set, through the comma expression.
        if (!CheckPackageName(name, why)) return error = list[i] + ": " + why, false;
        if (!names.insert(name).second) return error = "two files are named " + name, false;
        if (uint64_t(st.st_size) > PACKAGE_EXTRACT_LIMIT)
            return error = path + " is larger than a package may hold", false;
        std::strncpy(head->Names[i], name.c_str(), PACKAGE_NAME - 1);
        head->Sizes[i] = uint32_t(st.st_size);
        paths[i] = path;
    }
    uint64_t total = 0;
    for (uint32_t size : head->Sizes) total += size;
    if (total > PACKAGE_EXTRACT_LIMIT) return error = "the files together are larger than a package may hold", false;

    // Only the part of the head from Names onwards is written here; AssemblePackage writes the
    // project part before it. Together they form the one head that ReadPackageIndex reads with a
    // single pread.
    const size_t tables = offsetof(PackageHead, Names);
    if (!sys::WriteBytes(fd, reinterpret_cast<const uint8_t*>(head.get()) + tables, sizeof *head - tables, error))
        return false;
    for (int i = 0; i < PACKAGE_FILES; ++i) {
        if (paths[i].empty()) continue;
        int in = open(paths[i].c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (in < 0) return error = paths[i] + ": " + std::strerror(errno), false;
        // A file that shrinks after it was measured would shift every later body.
        std::string why;
        // ReadPackageIndex finds each body by summing the sizes of those before it, so exactly
        // head->Sizes[i] bytes must be copied.
        bool ok = sys::CopyBytes(in, 0, fd, head->Sizes[i], why);
        close(in);
        if (!ok) return error = paths[i] + " " + why, false;
    }
    return true;
}

bool AssemblePackage(const std::string& output, const std::string& runtime_path, uint32_t runtime_size,
                     std::string& error) {
    if (output.empty()) return error = "no output file", false;
    int runtime = open(runtime_path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    // Needs a regular file at least runtime_size bytes long, and a runtime_size that is neither 0
    // nor the kNoFileSize sentinel.
    if (runtime < 0 || fstat(runtime, &st) != 0 || !S_ISREG(st.st_mode) || runtime_size == 0 ||
        runtime_size == sys::kNoFileSize || uint64_t(st.st_size) < runtime_size) {
        if (runtime >= 0) close(runtime);
        return error = "the runtime " + runtime_path + " cannot be read", false;
    }
    std::optional<uint64_t> slot = sys::FindStampSlot(runtime_path);
    // The four stamp bytes must lie inside the part that gets copied.
    if (!slot || *slot + 4 > runtime_size) {
        close(runtime);
        return error = "the runtime " + runtime_path + " has no stamp slot", false;
    }

    const sys::PathParts out = sys::SplitPath(output);
    // The output is built under a hidden temporary name in its own directory, with the name cut to
    // 64 characters. Only a fully successful build is renamed over the output. On failure the
    // temporary file is removed and the output is left as it was.
    std::string tmp = out.dir + "." + (out.name + out.ext).substr(0, 64) + ".tmp-XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0) {
        close(runtime);
        return error = "cannot write beside " + output + " (" + std::strerror(errno) + ")", false;
    }
    auto project = std::make_unique<PackageHead>();
    std::memset(project.get(), 0, sizeof *project);
    // Scenes are stored by bare name, since every file lands in one directory; ExtractPackage puts
    // target_dir back in front.
    for (int i = 0; i < SCENE_LIST_ENTRIES; ++i)
        if (SceneList[i][0]) std::strncpy(project->SceneList[i], BareName(SceneList[i]).c_str(), SCENE_LIST_PATH - 1);
    project->EndChoice = EndChoice;
    project->FadeLast = FadeLast;
    project->FadeFirst = FadeFirst;
    // Little-endian: a runtime_size of 0x00012345 gives the bytes 45 23 01 00.
    const uint8_t stamp[4] = {uint8_t(runtime_size), uint8_t(runtime_size >> 8), uint8_t(runtime_size >> 16),
                              uint8_t(runtime_size >> 24)};

    // The order is fixed: the runtime, then its stamp patched inside the copied runtime, then the
    // project part of the head, then the tables and the bodies. The stamp tells a reader where the
    // head begins.
    std::string why;
    bool ok = sys::CopyBytes(runtime, 0, fd, runtime_size, why);
    if (!ok) why = "the runtime " + why;
    ok = ok && pwrite(fd, stamp, 4, off_t(*slot)) == 4;
    ok = ok && sys::WriteBytes(fd, project.get(), offsetof(PackageHead, Names), why);
    ok = ok && WritePackageData(fd, PackageList, why);
    ok = ok && fchmod(fd, 0755) == 0;
    // close is checked because a write error may only show up there.
    if (close(fd) != 0) ok = false;
    close(runtime);
    if (ok && rename(tmp.c_str(), output.c_str()) != 0) {
        why = std::strerror(errno);
        ok = false;
    }
    if (!ok) {
        unlink(tmp.c_str());
        // why can be empty here when pwrite or fchmod failed, since neither sets it.
        error = why.empty() ? std::string("cannot be written") : why;
    }
    return ok;
}

// Changes path and size only on success. A caller that pre-fills them with its own runtime, as
// MakePackageProc does, keeps those values on failure.
bool FindLeanRuntime(std::string& path, uint32_t& size) {
    const std::string candidate = ProgramPath("mrvx-runtime");
    if (!sys::IsRegularFile(candidate)) return false;
    const uint32_t file = FileSize(candidate);
    std::optional<uint32_t> stamp = sys::ReadStamp(candidate);
    if (!stamp || file == 0 || file == sys::kNoFileSize) return false;
    path = candidate;
    // A stamped runtime (a package) contributes only its runtime part.
    size = *stamp != 0 && *stamp < file ? *stamp : file;
    return true;
}

// ---- "MAKEIT" -----------------------------------------------------------------------------------------

intptr_t MakePackageProc(ui::Window dialog, uint32_t kind, uintptr_t wparam, intptr_t) {
    if (kind == ui::MsgInitDialog) {
        ui::SetDlgItemText(dialog, IDC_MAKE_TITLE, "Make Screen Saver  (SCR) File");
        ui::SetDlgItemText(dialog, IDC_MAKE_INFO, "");
        return 1;
    }
    if (kind != ui::MsgCommand) return 0;
    switch (ui::LowWord(wparam)) {
    case IDC_MAKE_BROWSE_OUTPUT:
        ui::SetDlgItemText(dialog, IDC_MAKE_OUTPUT,
                           ChooseFile(dialog, "Make Scr file", {{"SCR files (*.SCR)", "*.SCR"}}, CHOOSE_SAVE, ""));
        return 1;
    case IDC_MAKE_BROWSE_INFO:
        ui::SetDlgItemText(dialog, IDC_MAKE_INFO,
                           ChooseFile(dialog, "Info. about Author (txt,jpg,html)", {{"All files (*.*)", "*.*"}},
                                      CHOOSE_OPEN, ""));
        return 1;
    case ui::IdCancel:
        ui::EndDialog(dialog, ui::IdCancel);
        return 1;
    case ui::IdOk: {
        const std::string info = ui::GetDlgItemText(dialog, IDC_MAKE_INFO).substr(0, MAX_PATH_TEXT - 1);
        // Playing is cleared before either check, so it stays cleared even when the dialog remains
        // open for a missing name.
        Playing = 0;
        if (info.empty()) {
            ShowMessage(0, "You should select info file.");
            return 1;
        }
        const std::string output = ui::GetDlgItemText(dialog, IDC_MAKE_OUTPUT).substr(0, MAX_PATH_TEXT - 1);
        if (output.empty()) {
            ShowMessage(0, "Bad parameters");
            return 1;
        }
        CollectPackageFiles(info);
        std::string error;
        std::string runtime = OwnExePath;
        uint32_t runtime_size = RuntimeSize;
        // The return value can be ignored: on failure, runtime and runtime_size keep the program's
        // own executable and RuntimeSize.
        FindLeanRuntime(runtime, runtime_size);
        if (!AssemblePackage(output, runtime, runtime_size, error))
            ShowMessage(0, "Can not make %s: %s", output.c_str(), error.c_str());
        // The dialog closes with IdOk after a failed build too; the message above is then the only
        // report.
        ui::EndDialog(dialog, ui::IdOk);
        return 1;
    }
    }
    return 0;
}

// ---- reading and extracting ---------------------------------------------------------------------------

static bool Terminated(const char* field, size_t size, std::string& out) {
    // A field filled to its end with no zero byte is rejected instead of read past.
    const void* end = std::memchr(field, 0, size);
    if (!end) return false;
    out.assign(field, static_cast<const char*>(end));
    return true;
}

// A stamp of 0 marks a bare runtime. Any other stamp must be below the file size, so that the head
// starts inside the file.
bool PackageRuntimeSize(const std::string& path, uint64_t& runtime, std::string& error) {
    std::optional<uint32_t> stamp = sys::ReadStamp(path);
    if (!stamp) return error = "is not a package of this program", false;
    if (*stamp == 0) return error = "is a runtime without a package", false;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return error = std::strerror(errno), false;
    if (uint64_t(*stamp) >= uint64_t(st.st_size)) return error = "its stamp does not point inside the file", false;
    runtime = *stamp;
    return true;
}

bool ReadPackageIndex(int fd, uint64_t skip, PackageIndex& out, std::string& error) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return error = "is not a regular file", false;
    const uint64_t file_size = uint64_t(st.st_size);
    // Checked before the subtraction below, which would otherwise wrap.
    if (skip >= file_size) return error = "its stamp does not point inside the file", false;
    if (file_size - skip < PACKAGE_HEAD_SIZE) return error = "is cut short before its file tables", false;
    auto head = std::make_unique<PackageHead>();
    if (pread(fd, head.get(), sizeof *head, off_t(skip)) != ssize_t(sizeof *head))
        return error = "its file tables cannot be read", false;

    out = PackageIndex{};
    out.runtime_size = skip;
    std::string why;
    // Scene names get the same checks as file names, since ExtractPackage joins them to the target
    // directory; an empty one is a free entry.
    for (int i = 0; i < SCENE_LIST_ENTRIES; ++i) {
        std::string name;
        if (!Terminated(head->SceneList[i], SCENE_LIST_PATH, name))
            return error = "scene entry " + std::to_string(i + 1) + " has no end", false;
        if (!name.empty() && !CheckPackageName(name, why)) return error = "its scene list holds " + why, false;
        std::strncpy(out.project.SceneList[i], name.c_str(), SCENE_LIST_PATH - 1);
    }
    out.project.EndChoice = head->EndChoice;
    out.project.FadeLast = head->FadeLast;
    out.project.FadeFirst = head->FadeFirst;

    // Bodies follow the head in slot order. Example: skip 1000 and sizes 10, 0 (empty), 5 put the
    // two bodies at 1000 + PACKAGE_HEAD_SIZE and 10 bytes after that.
    uint64_t offset = skip + PACKAGE_HEAD_SIZE, total = 0;
    std::set<std::string> names;
    for (int i = 0; i < PACKAGE_FILES; ++i) {
        std::string name;
        if (!Terminated(head->Names[i], PACKAGE_NAME, name))
            return error = "file name " + std::to_string(i + 1) + " has no end", false;
        const uint32_t size = head->Sizes[i];
        if (name.empty()) {
            if (size != 0) return error = "file entry " + std::to_string(i + 1) + " has a size but an empty name", false;
            continue;
        }
        if (!CheckPackageName(name, why)) return error = "it holds " + why, false;
        if (!names.insert(name).second) return error = "it holds two files named '" + name + "'", false;
        total += size;
        if (total > PACKAGE_EXTRACT_LIMIT) return error = "its files together are larger than 1 GB", false;
        if (offset + size > file_size) return error = "the file '" + name + "' runs past the end of the package", false;
        // A named entry of size 0 passes every check but is left out of files, so it is never
        // created.
        if (size > 0) out.files.push_back({name, size, offset});
        offset += size;
    }
    return true;
}

// A lone "/" is kept, and "dir//" becomes "dir". Without a trailing slash, O_NOFOLLOW applies to
// the directory's own name, which a trailing slash would let a link pass through.
static std::string WithoutTrailingSlash(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

// Creates one file of the package exclusively in dir and copies its body; made says
// whether the file now exists, so a failure can take back what it made.
static bool WritePackageFile(int dir, int fd, const PackageFile& f, const std::string& target_dir, char& made,
                             std::string& error) {
    // O_EXCL with O_NOFOLLOW refuses any existing name, a link included, so nothing already there
    // is overwritten or followed.
    int out = openat(dir, f.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out < 0) {
        error = f.name + (errno == EEXIST ? std::string(" already exists in ") + target_dir
                                          : std::string(": ") + std::strerror(errno));
        return false;
    }
    // made is set only once the file exists, so cleanup removes only the files this call created.
    // It is a char in a vector<char>, whose elements threads may write separately; vector<bool>
    // would not allow that.
    made = 1;
    std::string why;
    bool ok = sys::CopyBytes(fd, f.offset, out, f.size, why);
    // A close failure counts only when the copy succeeded, so the first error is the one kept.
    if (close(out) != 0 && ok) {
        why = std::strerror(errno);
        ok = false;
    }
    if (!ok) error = f.name + " " + why;
    return ok;
}

// Copying inside the page cache is bound by the processor and the files are independent,
// so a large package is written by a few threads at once, largest files first.
static int ExtractThreads(const PackageIndex& index) {
    uint64_t total = 0;
    for (const PackageFile& f : index.files) total += f.size;
    // A total under 32 MiB gets one thread. Otherwise the count is the least of the cores, 4 and
    // the file count: 100 MiB in 3 files on 8 cores gives 3. hardware_concurrency may report 0,
    // hence the max with 1.
    if (total < (32u << 20)) return 1;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return int(std::min<size_t>({cores, 4, index.files.size()}));
}

bool WritePackageFiles(int fd, const PackageIndex& index, const std::string& target_dir, std::string& error) {
    // The directory itself is never reached through a link, nor is any file in it.
    int dir = open(WithoutTrailingSlash(target_dir).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return error = target_dir + " cannot be opened (" + std::strerror(errno) + ")", false;
    // Every name is checked before the first file is made, so a clash leaves nothing.
    for (const PackageFile& f : index.files) {
        struct stat st;
        if (fstatat(dir, f.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            close(dir);
            return error = f.name + " already exists in " + target_dir, false;
        }
    }
    std::vector<size_t> order(index.files.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Largest first; the sort is stable, so files of equal size keep their index order.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return index.files[a].size > index.files[b].size; });
    std::vector<char> made(index.files.size(), 0);
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex error_lock;
    auto work = [&] {
        // Each thread takes the next position from the shared counter. Once failed is set, no new
        // file is started, though files already being copied run to their end.
        for (size_t n; !failed && (n = next++) < order.size();) {
            const size_t i = order[n];
            std::string why;
            if (WritePackageFile(dir, fd, index.files[i], target_dir, made[i], why)) continue;
            std::lock_guard<std::mutex> hold(error_lock);
            // Only the first failure's text is kept.
            if (!failed.exchange(true)) error = why;
        }
    };
    std::vector<std::thread> helpers;
    // Helpers start from 1 because the calling thread is the last worker.
    for (int t = 1; t < ExtractThreads(index); ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;   // fewer threads only make it slower
        }
    }
    work();
    for (std::thread& helper : helpers) helper.join();
    // After every helper has joined, each file that was made, finished or not, is removed.
    if (failed)
        for (size_t i = 0; i < made.size(); ++i)
            if (made[i]) unlinkat(dir, index.files[i].name.c_str(), 0);
    close(dir);
    return !failed;
}

int ExtractPackage(const std::string& package_path, const std::string& target_dir, int skip_runtime) {
    std::string error;
    PackageIndex index;
    int fd = open(package_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) error = std::strerror(errno);
    // skip_runtime 1 reads a package appended to this program's own runtime, starting at
    // RuntimeSize. Any other value reads a file that starts with the head.
    const uint64_t skip = skip_runtime == 1 ? RuntimeSize : 0;
    // Short-circuit evaluation runs each step only after the one before it succeeded, so error
    // holds the first failure.
    const bool ok = fd >= 0 && ReadPackageIndex(fd, skip, index, error) && WritePackageFiles(fd, index, target_dir, error);
    if (fd >= 0) close(fd);
    if (!ok) {
        ShowMessage(0, "Can not play the package %s: %s", package_path.c_str(), error.c_str());
        return 0;
    }
    // target_dir is joined here by plain concatenation, so it needs its own trailing separator;
    // WritePackageFiles, by contrast, strips one.
    UseProject(index.project);
    for (auto& entry : SceneList) {
        if (!entry[0]) continue;
        const std::string path = target_dir + entry;
        // Cleared first so that the truncated copy ends in a zero byte.
        std::memset(entry, 0, SCENE_LIST_PATH);
        std::strncpy(entry, path.c_str(), SCENE_LIST_PATH - 1);
    }
    FirstExtractedFile = index.files.empty() ? std::string() : target_dir + index.files.front().name;
    return 1;
}
