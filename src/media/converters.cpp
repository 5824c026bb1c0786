// The outside converters: 3DS models and JPEG pictures turned into files the program
// reads. Each runs as its own process; the program waits for it, but never forever.
#include <cstdio>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include "app/helpers.h"
#include "app/process.h"
#include "media/media.h"
#include "platform/display/display.h"
#include "platform/sys/sys.h"
#include "render/render.h"
#include "resources/resources.h"
#include "scene/scene.h"

uint32_t ConverterWaitLimitMs = CONVERTER_WAIT_LIMIT_MS;

namespace {

std::string Last3dsFile;

// The X file beside a 3DS file: its last three characters become "x".
std::string DefaultOutput(const std::string& input) {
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
    if (!sys::WaitProcess(pid, ConverterWaitLimitMs)) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        ShowMessage(0, "The converter did not finish in time (%u s) and was stopped.", ConverterWaitLimitMs / 1000);
        return false;
    }
    return true;
}

bool Readable(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

void Convert(ui::Window dialog) {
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
    if (!ran) return;
    if (!sys::IsRegularFile(output) || !Readable(output)) {
        ShowMessage(0, "The converter could not convert '%s'.", input.c_str());
        return;
    }
    if (!ui::IsDlgButtonChecked(dialog, IDC_CONVERT_LOAD)) return;
    ui::SetDlgItemText(dialog, IDC_CONVERT_STATUS, "Loading to editor");
    int slot = 0;
    LoadObject(output, MainWindow, TheRenderContext, {0, 0, 0}, 1.0, {0, 0, 1}, {0, 1, 0}, 0, 0, &slot);
    ui::SetDlgItemText(dialog, IDC_CONVERT_STATUS, "All OK");
}

}  // namespace

intptr_t ConvertProc(ui::Window dialog, uint32_t kind, uintptr_t wparam, intptr_t) {
    if (kind == ui::MsgInitDialog) {
        ui::CheckDlgButton(dialog, IDC_CONVERT_LOAD, true);
        return 1;
    }
    if (kind != ui::MsgCommand) return 0;
    switch (ui::LowWord(wparam)) {
    case IDC_CONVERT_BROWSE: {
        const std::string path = ChooseFile(dialog, "Select 3DS file to convert", {{"3DS Files (*.3ds)", "*.3ds"}},
                                            CHOOSE_OPEN, Last3dsFile);
        if (path.empty()) return 1;
        if (!sys::IsRegularFile(path)) {
            ShowMessage(0, "Can not find input file!");
            return 1;
        }
        Last3dsFile = path;
        ui::SetDlgItemText(dialog, IDC_CONVERT_INPUT, path);
        ui::SetDlgItemText(dialog, IDC_CONVERT_OUTPUT, DefaultOutput(path));
        return 1;
    }
    case ui::IdOk: Convert(dialog); return 1;
    case ui::IdCancel: ui::EndDialog(dialog, ui::IdCancel); return 1;
    }
    return 0;
}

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
    RunConverter({ProgramPath("modul1"), "-bmp", "-fast", "*.jpg"}, TempDir);
}

int ConverterCommand(ui::Window window, uint32_t command) {
    if (command != 40043) return 0;
    dd::FlipToGdiSurface();
    ui::DialogBox("CONVERT", window, ConvertProc);
    return 1;
}
