// mrvx-tool convert: a 3D model to an X file without a display, through the converter the
// program runs (conv3ds beside this tool), within the program's wait limit.
#include <cstdio>
#include <signal.h>
#include <sys/wait.h>
#include "app/helpers.h"
#include "app/process.h"
#include "media/media.h"
#include "platform/sys/sys.h"
#include "tool.h"

int ToolConvert(int argc, char** argv) {
    if (argc != 3 || argv[1][0] == '-' || argv[2][0] == '-') {
        std::fprintf(stderr, "usage: mrvx-tool convert MODEL OUT.x\n");
        return 2;
    }
    const std::string in = argv[1], out = argv[2];
    OwnExePath = sys::OwnExecutablePath();
    ProgramDir = sys::SplitPath(OwnExePath).dir;
    const std::string converter = ProgramPath("conv3ds");
    const pid_t pid = sys::StartProcess({converter, "-m", "-o" + out, in});
    if (pid < 0) {
        std::fprintf(stderr, "convert: the converter %s cannot be started\n", converter.c_str());
        return 1;
    }
    int code = 1;
    if (!sys::WaitProcess(pid, ConverterWaitLimitMs, &code)) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        std::fprintf(stderr, "convert: the converter did not finish in time (%u s) and was stopped\n",
                     ConverterWaitLimitMs / 1000);
        return 1;
    }
    // The converter said why on stderr, which is ours, unless it did not end by itself.
    if (code > 1) std::fprintf(stderr, "convert: the converter failed on %s (code %d)\n", in.c_str(), code);
    return code == 0 ? 0 : 1;
}
