// mrvx-tool package: builds a package from a project or scene files without a display.
// mrvx-tool extract: lists or extracts a package, with the checks the player makes.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>
#include "app/app.h"
#include "persist/persist.h"
#include "platform/frontend/headless/headless.h"
#include "platform/sys/sys.h"
#include "resources/resources.h"
#include "saver/saver.h"
#include "tool.h"

namespace {

// Usage errors exit 2, unlike failures, which exit 1.
int PackageUsage() {
    std::fprintf(stderr, "usage: mrvx-tool package (PROJECT.MVPRJ | SCENE.scn ...) --info FILE -o OUT\n");
    return 2;
}

int ExtractUsage() {
    std::fprintf(stderr, "usage: mrvx-tool extract PACKAGE [--list] [DIR]\n");
    return 2;
}

// A project is recognised by the extension .mvprj or .mvp in any case.
bool IsProject(const std::string& path) {
    const std::string ext = sys::SplitPath(path).ext;
    return !strcasecmp(ext.c_str(), ".mvprj") || !strcasecmp(ext.c_str(), ".mvp");
}

// The runtime a package starts with: the copy without debug information beside this
// tool, else the program itself. A runtime that is a package itself contributes only its
// stamped part.
bool FindRuntime(std::string& path, uint32_t& size) {
    // The lean copy is tried first; only after that is "mrvx" beside the tool used.
    if (FindLeanRuntime(path, size)) return true;
    path = ProgramPath("mrvx");
    const uint32_t file = FileSize(path);
    // A file whose size is the no-size value or zero is refused.
    if (file == sys::kNoFileSize || file == 0) return false;
    std::optional<uint32_t> stamp = sys::ReadStamp(path);
    if (!stamp) return false;
    // A stamp that is nonzero and smaller than the file limits the runtime to the stamped part. A
    // file of 5,000,000 bytes stamped 3,000,000 gives 3,000,000. A stamp of 0, or one of at least
    // the file size, gives the whole file.
    size = *stamp != 0 && *stamp < file ? *stamp : file;
    return true;
}

}  // namespace

int ToolPackage(int argc, char** argv) {
    std::vector<std::string> inputs;
    std::string info, out;
    // --info and -o take the next argument. Any other dash argument, or either option with nothing
    // after it, ends in the usage text.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--info") && i + 1 < argc) info = argv[++i];
        else if (!std::strcmp(argv[i], "-o") && i + 1 < argc) out = argv[++i];
        else if (argv[i][0] != '-') inputs.push_back(argv[i]);
        else return PackageUsage();
    }
    if (inputs.empty() || info.empty() || out.empty()) return PackageUsage();
    // A project must be the only input.
    if (IsProject(inputs[0]) && inputs.size() > 1) return PackageUsage();
    // The count limit is checked before any file is read.
    if (inputs.size() > size_t(SCENE_LIST_ENTRIES)) {
        std::fprintf(stderr, "package: a project holds at most %d scenes\n", SCENE_LIST_ENTRIES);
        return 1;
    }
    if (!sys::IsRegularFile(info)) {
        std::fprintf(stderr, "package: %s: no such file (the information file comes first in every package)\n",
                     info.c_str());
        return 1;
    }

    RegisterResources();
    OwnExePath = sys::OwnExecutablePath();
    ProgramDir = HomeDir = sys::SplitPath(OwnExePath).dir;
    TempDir = sys::MakePrivateTempDir();
    // The scene list and the end and fade settings start cleared, so they hold only what the
    // project or the AddSceneEntry calls put in.
    std::memset(SceneList, 0, sizeof SceneList);
    EndChoice = FadeLast = FadeFirst = 0;
    if (IsProject(inputs[0])) {
        if (!ReadProjectFile(inputs[0])) {
            std::fprintf(stderr, "package: %s: cannot be read as a project\n", inputs[0].c_str());
            // From here on, every early exit removes the private temporary directory.
            CleanTempDir();
            return 1;
        }
    } else {
        for (const std::string& scene : inputs) {
            if (!sys::IsRegularFile(scene)) {
                std::fprintf(stderr, "package: %s: no such file\n", scene.c_str());
                CleanTempDir();
                return 1;
            }
            AddSceneEntry(scene);
        }
    }

    std::string runtime;
    uint32_t runtime_size = 0;
    int code = 0;
    // The path in the message is the last one tried, the "mrvx" beside the tool.
    if (!FindRuntime(runtime, runtime_size)) {
        std::fprintf(stderr, "package: the runtime %s is missing or is not this program\n", runtime.c_str());
        code = 1;
    } else {
        CollectPackageFiles(info);
        // Warnings are printed only up to the first '\r' and do not fail the build; code stays 0.
        for (const std::string& text : headless::MessageTexts())
            std::fprintf(stderr, "package: warning: %s\n", text.substr(0, text.find('\r')).c_str());
        std::string error;
        if (!AssemblePackage(out, runtime, runtime_size, error)) {
            std::fprintf(stderr, "package: %s: %s\n", out.c_str(), error.c_str());
            code = 1;
        }
    }
    // Runs after success and after failure alike.
    headless::DiscardScript();
    CleanTempDir();
    return code;
}

int ToolExtract(int argc, char** argv) {
    std::string package, dir;
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--list")) list = true;
        else if (argv[i][0] == '-') return ExtractUsage();
        else if (package.empty()) package = argv[i];
        else if (dir.empty()) dir = argv[i];
        else return ExtractUsage();
    }
    // --list cannot be combined with a directory. Without one, files go into the current
    // directory.
    if (package.empty() || (list && !dir.empty())) return ExtractUsage();
    if (dir.empty()) dir = ".";

    std::string error;
    uint64_t runtime = 0;
    PackageIndex index;
    int fd = open(package.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) error = std::strerror(errno);
    // Each step runs only if the one before succeeded, so error keeps the reason of the first
    // failure.
    bool ok = fd >= 0 && PackageRuntimeSize(package, runtime, error) && ReadPackageIndex(fd, runtime, index, error);
    if (ok && list) {
        // The listing prints the end choice, then each non-empty scene name, then each file's size
        // and name.
        std::printf("end choice %d\n", int(index.project.EndChoice));
        for (const auto& entry : index.project.SceneList)
            if (entry[0]) std::printf("scene %s\n", entry);
        for (const PackageFile& f : index.files) std::printf("file %u %s\n", f.size, f.name.c_str());
    } else if (ok) {
        // The directory is created only when it is not already one.
        if (!sys::IsDirectory(dir) && !sys::MakeDirectory(dir)) {
            error = dir + " cannot be made";
            ok = false;
        } else {
            ok = WritePackageFiles(fd, index, dir, error);
        }
    }
    // The descriptor is closed on every path once open has succeeded.
    if (fd >= 0) close(fd);
    if (!ok) {
        std::fprintf(stderr, "extract: %s: %s\n", package.c_str(), error.c_str());
        return 1;
    }
    return 0;
}
