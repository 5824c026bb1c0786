// Screen-saver packages: building one from a project, reading and extracting one, the
// saver's settings dialog and the quit check of a running package.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "persist/persist.h"
#include "platform/ui/ui.h"

// ---- the package layout after the runtime part -----------------------------------------
constexpr int PACKAGE_FILES = 1000;
constexpr int PACKAGE_NAME = 255;
constexpr size_t PACKAGE_RESERVED = 2676;
#pragma pack(push, 1)
struct PackageHead {
    char SceneList[SCENE_LIST_ENTRIES][SCENE_LIST_PATH];   // bare names
    int32_t EndChoice, FadeLast, FadeFirst;
    uint8_t Reserved[PACKAGE_RESERVED];
    char Names[PACKAGE_FILES][PACKAGE_NAME];
    uint32_t Sizes[PACKAGE_FILES];
};
#pragma pack(pop)
constexpr size_t PACKAGE_HEAD_SIZE = 266888;
static_assert(sizeof(PackageHead) == PACKAGE_HEAD_SIZE, "package layout");
static_assert(offsetof(PackageHead, Names) == 7888, "package layout");
static_assert(offsetof(PackageHead, Sizes) == 262888, "package layout");

// Most bytes a package may ask to extract in all: far above any project of the format
// (20 scenes and their media), far below what would fill a disk by surprise.
constexpr uint64_t PACKAGE_EXTRACT_LIMIT = uint64_t(1) << 30;

// ---- collecting and writing ----------------------------------------------------------------------
// Full paths of the files a package carries, in package order; "" = unused.
extern std::string PackageList[PACKAGE_FILES];
constexpr int XFILE_TEXTURES = 100;
extern char XFileTextures[XFILE_TEXTURES][PACKAGE_NAME];
// 1 when an entry has the same file name and extension as path (directories ignored).
int IsListed(const std::string list[PACKAGE_FILES], const std::string& path);
// Fills XFileTextures with the quoted .bmp/.ppm (and .png/.jpg/.tga) names found in an X file.
void ListXFileTextures(const std::string& path);
// Fills PackageList from SceneList: information file, scenes, the music library, the
// helper mesh, then each scene's plug-ins, textures, objects with their X-file textures
// and the first scene's music. Reports what it cannot find and goes on.
void CollectPackageFiles(const std::string& info_path);
// Writes the package to output: the first runtime_size bytes of runtime_path with its
// stamp slot set to runtime_size, the project, the name and size tables and the bodies.
// Written beside the output and renamed over it, mode 0755. False with a reason.
bool AssemblePackage(const std::string& output, const std::string& runtime_path, uint32_t runtime_size,
                     std::string& error);
// The runtime a package starts with, when the build put one without debug information
// beside the program ("mrvx-runtime"): its path and the size of its runtime part. False
// when there is none or it carries no stamp slot; the caller then uses the program itself.
bool FindLeanRuntime(std::string& path, uint32_t& size);
// The name and size tables and the bodies of list, appended to fd.
bool WritePackageData(int fd, const std::string list[PACKAGE_FILES], std::string& error);
intptr_t MakePackageProc(ui::Window dialog, uint32_t kind, uintptr_t wparam, intptr_t lparam);

// ---- reading and extracting ------------------------------------------------------------------------
struct PackageFile {
    std::string name;
    uint32_t size = 0;
    uint64_t offset = 0;    // of the body in the package
};
struct PackageIndex {
    uint64_t runtime_size = 0;
    ProjectFileRecord project{};         // scene entries are bare names
    std::vector<PackageFile> files;      // entries with a name and a body, in table order
};
// Reads and checks a package's tables, starting skip bytes in. Refuses, with the reason:
// a head past the end of the file, names that could leave the target directory (empty,
// "/", "\\", "..", a drive letter, control characters, unterminated), duplicate names,
// bodies past the end of the file or past PACKAGE_EXTRACT_LIMIT, sizes without names.
bool ReadPackageIndex(int fd, uint64_t skip, PackageIndex& out, std::string& error);
// Writes the bodies into target_dir, each created new (never over an existing file or
// through a link). On failure nothing it wrote is left behind.
bool WritePackageFiles(int fd, const PackageIndex& index, const std::string& target_dir, std::string& error);
// The package's own stamp: the runtime size, checked to lie inside the file.
bool PackageRuntimeSize(const std::string& path, uint64_t& runtime, std::string& error);

// Full path of the first extracted file (the information file about the author).
extern std::string FirstExtractedFile;
// Extracts into target_dir and takes the package's project, its scene list pointing at
// the extracted scenes. 1 on success; 0 after saying why, with nothing extracted.
int ExtractPackage(const std::string& package_path, const std::string& target_dir, int skip_runtime);

// ---- saver settings and the quit check ------------------------------------------------------------
intptr_t SaverSetupProc(ui::Window dialog, uint32_t kind, uintptr_t wparam, intptr_t lparam);
intptr_t EnterPasswordProc(ui::Window dialog, uint32_t kind, uintptr_t wparam, intptr_t lparam);
extern int PasswordState;   // 0, 1 while the password dialog is open, 3 after a right password
void QuitWithPassword();
