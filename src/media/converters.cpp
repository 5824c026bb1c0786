// The outside converters: 3D models and JPEG pictures turned into files the program
// reads. Each runs as its own process; the program waits for it, but never forever.
#include <cstdio>
#include <cstring>
#include <map>
#include <signal.h>
#include <strings.h>
#include <string>
#include <sys/wait.h>
#include "app/helpers.h"
#include "app/process.h"
#include "media/media.h"
#include "platform/display/display.h"
#include "platform/rm/xfile.h"
#include "platform/sys/sys.h"
#include "render/render.h"
#include "resources/resources.h"
#include "scene/scene.h"

// RunConverter reads this value on every call, so changing it alters later waits. Its message
// prints whole seconds: 120000 gives 120 s, and any value under 1000 prints 0 s.
uint32_t ConverterWaitLimitMs = CONVERTER_WAIT_LIMIT_MS;

namespace {

// This is the starting selection handed to ChooseFile. It is updated only after a browse picks a
// regular file.
std::string Last3dsFile;

// The X file beside a model: its last three characters become "x" (ship.3ds, ship.obj),
// or its extension ".x" when that is longer (ship.gltf).
std::string DefaultOutput(const std::string& input) {
    // A worked case: "ship.gltf" has the five-character extension ".gltf", so the result is
    // "ship.x". "a.glb" has only four characters, so its last three are cut and it gives "a.x" all
    // the same.
    const sys::PathParts p = sys::SplitPath(input);
    if (p.ext.size() > 4) return input.substr(0, input.size() - p.ext.size()) + ".x";
    return input.size() >= 3 ? input.substr(0, input.size() - 3) + "x" : input + "x";
}

// Runs a converter to its end within the wait limit; false (said in a message) when it
// could not be started or did not finish in time.
bool RunConverter(const std::vector<std::string>& argv, const std::string& working_dir = "") {
    const pid_t pid = sys::StartProcess(argv, working_dir);
    if (pid < 0) {
        ShowMessage(0, "Can not find converter module! %s", argv[0].c_str());
        return false;
    }
    // After the limit the child is killed and then reaped with waitpid, so no zombie process stays
    // behind.
    if (!sys::WaitProcess(pid, ConverterWaitLimitMs)) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        ShowMessage(0, "The converter did not finish in time (%u s) and was stopped.", ConverterWaitLimitMs / 1000);
        return false;
    }
    return true;
}

// IsRegularFile alone does not show that the file can be opened for reading, so callers also check
// this.
bool Readable(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

void Convert(ui::Window dialog) {
    // Each field is cut to 255 characters before use.
    const std::string input = ui::GetDlgItemText(dialog, IDC_CONVERT_INPUT).substr(0, 255);
    std::string output = ui::GetDlgItemText(dialog, IDC_CONVERT_OUTPUT).substr(0, 255);
    if (input.empty() || !sys::IsRegularFile(input)) {
        ShowMessage(0, "Can not find input file!");
        return;
    }
    if (output.empty()) {
        output = DefaultOutput(input);
        ui::SetDlgItemText(dialog, IDC_CONVERT_OUTPUT, output);
    }
    // An old output is never taken for the new result.
    std::remove(output.c_str());
    ui::SetDlgItemText(dialog, IDC_CONVERT_STATUS, "Converting");
    const bool ran = RunConverter({ProgramPath("conv3ds"), "-m", "-o" + output, input});
    ui::SetDlgItemText(dialog, IDC_CONVERT_STATUS, "");
    // RunConverter has already shown its message, so this returns without another.
    if (!ran) return;
    if (!sys::IsRegularFile(output) || !Readable(output)) {
        ShowMessage(0, "The converter could not convert '%s'.", input.c_str());
        return;
    }
    // The Load box is checked when the dialog opens, in ConvertProc.
    if (!ui::IsDlgButtonChecked(dialog, IDC_CONVERT_LOAD)) return;
    ui::SetDlgItemText(dialog, IDC_CONVERT_STATUS, "Loading to editor");
    int slot = 0;
    // The slot variable is passed by address, but its value afterwards is not used here.
    LoadObject(output, MainWindow, TheRenderContext, {0, 0, 0}, 1.0, {0, 0, 1}, {0, 1, 0}, 0, 0, &slot);
    ui::SetDlgItemText(dialog, IDC_CONVERT_STATUS, "All OK");
}

}  // namespace

// Handled messages return 1 and everything else returns 0.
intptr_t ConvertProc(ui::Window dialog, uint32_t kind, uintptr_t wparam, intptr_t) {
    if (kind == ui::MsgInitDialog) {
        ui::CheckDlgButton(dialog, IDC_CONVERT_LOAD, true);
        return 1;
    }
    if (kind != ui::MsgCommand) return 0;
    switch (ui::LowWord(wparam)) {
    case IDC_CONVERT_BROWSE: {
        const std::string path =
            ChooseFile(dialog, "Select 3DS file to convert",
                       {{"3DS Files (*.3ds)", "*.3ds"}, {std::string("3D models (") + MODEL_PATTERNS + ")", MODEL_PATTERNS}},
                       CHOOSE_OPEN, Last3dsFile);
        // An empty path leaves both fields as they were.
        if (path.empty()) return 1;
        if (!sys::IsRegularFile(path)) {
            ShowMessage(0, "Can not find input file!");
            return 1;
        }
        Last3dsFile = path;
        ui::SetDlgItemText(dialog, IDC_CONVERT_INPUT, path);
        // Each browse overwrites the output field with the default name, even if the user typed
        // one.
        ui::SetDlgItemText(dialog, IDC_CONVERT_OUTPUT, DefaultOutput(path));
        return 1;
    }
    case ui::IdOk: Convert(dialog); return 1;
    // Only Cancel ends the dialog. OK converts and leaves the dialog open for another file.
    case ui::IdCancel: ui::EndDialog(dialog, ui::IdCancel); return 1;
    }
    return 0;
}

// The temporary directory is made on first use. The result always has the fixed name tmp.bmp, so
// each call replaces the previous picture. It is removed first so that an old one is never taken
// for a new result.
int ConvertJpegToBmp(const std::string& jpeg, std::string& out) {
    if (TempDir.empty()) TempDir = sys::MakePrivateTempDir();
    const std::string result = TempPath("tmp.bmp");
    std::remove(result.c_str());
    if (!RunConverter({ProgramPath("modul1"), "-bmp", "-fast", "-outfile", result, jpeg})) return 0;
    if (!sys::IsRegularFile(result)) {
        ShowMessage(0, "The converter could not convert '%s'.", jpeg.c_str());
        return 0;
    }
    out = result;
    return 1;
}

void ConvertAllJpegs() {
    if (TempDir.empty()) TempDir = sys::MakePrivateTempDir();
    if (TempDir.empty()) return;
    // Nothing checks what came out, and the caller gets no result.
    RunConverter({ProgramPath("modul1"), "-bmp", "-fast", "*.jpg"}, TempDir);
}

// This list has to be kept in step by hand with the one in IsModelPath.
const char MODEL_PATTERNS[] = "*.3ds;*.obj;*.gltf;*.glb;*.fbx;*.dae;*.ply;*.stl";

bool IsModelPath(const std::string& path) {
    // The extension is compared with its dot and without regard to case, so "SHIP.OBJ" matches. A
    // path with no extension matches nothing.
    const std::string ext = sys::SplitPath(path).ext;
    for (const char* known : {".3ds", ".obj", ".gltf", ".glb", ".fbx", ".dae", ".ply", ".stl"})
        if (strcasecmp(ext.c_str(), known) == 0) return true;
    return false;
}

// A name in dir that nothing holds yet: stem.x, stem-2.x, stem-3.x, ...
static std::string FreeName(const std::string& dir, const std::string& stem) {
    // dir is joined without a separator, so it must already end with one. Names are tried from
    // stem-2.x up to stem-999.x, and if all are taken the result is empty.
    std::string path = dir + stem + ".x";
    for (int n = 2; sys::PathExists(path) && n < 1000; ++n) path = dir + stem + "-" + std::to_string(n) + ".x";
    return sys::PathExists(path) ? std::string() : path;
}

std::string ConvertModelToTemp(const std::string& model) {
    if (TempDir.empty()) TempDir = sys::MakePrivateTempDir();
    if (TempDir.empty() || !CreateTempDir()) {
        ShowMessage(0, "The converter could not convert '%s'.", model.c_str());
        return std::string();
    }
    const std::string output = FreeName(TempDir, sys::SplitPath(model).name);
    // If FreeName finds no free name, this returns empty without a message.
    if (output.empty() || !RunConverter({ProgramPath("conv3ds"), "-m", "-o" + output, model})) return std::string();
    if (!sys::IsRegularFile(output) || !Readable(output)) {
        ShowMessage(0, "The converter could not convert '%s'.", model.c_str());
        return std::string();
    }
    return output;
}

// Each file is read whole, up to 256 << 20 bytes (268435456). A file that is larger or cannot be
// read counts as different.
static bool SameBytes(const std::string& a, const std::string& b) {
    std::vector<uint8_t> da, db;
    std::string error;
    return sys::ReadFileBytes(a, da, uint64_t(256) << 20, error) && sys::ReadFileBytes(b, db, uint64_t(256) << 20, error) &&
           da == db;
}

// Copies from into dir under its own name unless an equal file is there already; a
// different file of that name stays and the copy takes a free name when rename allows.
static std::string CopyBeside(const std::string& from, const std::string& dir, bool rename) {
    const sys::PathParts p = sys::SplitPath(from);
    std::string to = dir + p.name + p.ext;
    // An equal file that is already there is reused and nothing is copied.
    if (sys::PathExists(to) && SameBytes(from, to)) return to;
    if (sys::PathExists(to)) {
        // FreeName always makes a ".x" name, which is why textures pass rename as false. A
        // different picture with the same name makes this return empty.
        if (!rename) return std::string();
        to = FreeName(dir, p.name);
        if (to.empty()) return std::string();
    }
    return sys::CopyFileNew(from, to) ? to : std::string();
}

void KeepConvertedObjects(const std::string& scene_path) {
    if (TempDir.empty() || PackageMode) return;
    const std::string dir = sys::SplitPath(scene_path).dir;
    std::map<std::string, std::string> kept;   // converted file -> its copy (clones share one)
    // Slot 0 is never looked at.
    for (int s = 1; s < SLOT_ROWS; ++s) {
        // The fixed fields may be full without a terminating zero, so strnlen keeps the read
        // inside the field.
        const std::string name(ObjectFileName[s], strnlen(ObjectFileName[s], sizeof ObjectFileName[s]));
        // Only existing ".x" files inside TempDir count. The size test makes sure something
        // follows the TempDir prefix.
        if (name.size() <= TempDir.size() || name.compare(0, TempDir.size(), TempDir) != 0 ||
            strcasecmp(sys::SplitPath(name).ext.c_str(), ".x") != 0 || !sys::IsRegularFile(name))
            continue;
        // The first lookup adds an empty entry. A failed copy leaves it empty, so a later slot
        // naming the same file tries the copy again and repeats the message.
        std::string& copy = kept[name];
        if (copy.empty()) {
            copy = CopyBeside(name, dir, true);
            if (copy.empty()) {
                ShowMessage(0, "Can not copy %s beside the scene.", name.c_str());
                continue;
            }
            // The pictures the converter put beside it go along.
            rm::x::Document doc;
            std::string error;
            if (rm::x::ReadFile(name, doc, error))
                for (const rm::x::Material& m : doc.materials)
                    for (const std::string& texture : m.textures) {
                        // Whatever directory the X file gives for a texture, only its name and
                        // extension are used, and they are looked up in TempDir.
                        const std::string source = TempDir + sys::SplitPath(texture).name + sys::SplitPath(texture).ext;
                        if (sys::IsRegularFile(source) && CopyBeside(source, dir, false).empty())
                            ShowMessage(0, "Can not copy %s beside the scene.", source.c_str());
                    }
        }
        // The copy's path must leave room for a terminating zero. Otherwise the slot keeps naming
        // the temporary file.
        if (copy.size() >= sizeof ObjectFileName[s]) continue;
        // Zero-filling the field terminates the new path and clears the tail of the old one.
        std::memset(ObjectFileName[s], 0, sizeof ObjectFileName[s]);
        std::memcpy(ObjectFileName[s], copy.data(), copy.size());
    }
}

int ConverterCommand(ui::Window window, uint32_t command) {
    // Any other command returns 0 and is left to another handler.
    if (command != 40043) return 0;
    dd::FlipToGdiSurface();
    ui::DialogBox("CONVERT", window, ConvertProc);
    return 1;
}
