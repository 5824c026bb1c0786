// mrvx-tool: batch commands over scenes, X files and packages, without a display.
#include <cstdio>
#include <cstring>
#include "platform/frontend/headless/headless.h"
#include "tool.h"

// name is compared exactly with the first argument, and usage is printed in the command list. run
// receives the arguments from the command name on.
struct ToolCommand {
    const char* name;
    const char* usage;
    int (*run)(int argc, char** argv);
};

static const ToolCommand Commands[] = {
    {"info", "info FILE.scn       what a scene file holds, as JSON", ToolInfo},
    {"render", "render FILE.x|FILE.bmp|SCENE.scn --mode WxHxD [--key K] -o OUT.png\n"
               "                     a picture of a file; of a scene at key K (0 the first)",
     ToolRender},
    {"movie", "movie SCENE.scn --mode WxHxD --seconds N [--fps F] -o OUT.mp4\n"
              "                     the scene played from its first key, as a movie (30 fps unless F)",
     ToolMovie},
    {"resave", "resave IN.scn OUT.scn  load a scene and save it again", ToolResave},
    {"xinfo", "xinfo FILE.x        what the X reader makes of a file, as JSON", ToolXInfo},
    {"convert", "convert MODEL OUT.x  a 3D model (3DS, OBJ, glTF, FBX, COLLADA, PLY, STL, ...) as an X file",
     ToolConvert},
    {"package", "package (PROJECT.MVPRJ | SCENE.scn ...) --info FILE -o OUT   builds a package", ToolPackage},
    {"extract", "extract PACKAGE [--list] [DIR]   lists or extracts a package's files", ToolExtract},
    {"keys", "keys                the editor's keys and their menu entries, as an HTML table", ToolKeys},
};

// Exit 2, after every command's usage line.
static int Usage() {
    std::fprintf(stderr, "usage: mrvx-tool COMMAND [ARGS]\ncommands:\n");
    for (const ToolCommand& c : Commands) std::fprintf(stderr, "  %s\n", c.usage);
    return 2;
}

int main(int argc, char** argv) {
    // Installed before dispatch, so it is in place for every command and for the usage path.
    headless::Install();
    if (argc < 2) return Usage();
    // The first exact, case-sensitive match wins. "mrvx-tool info a.scn" calls ToolInfo with argc
    // 2 and argv {"info", "a.scn"}.
    for (const ToolCommand& c : Commands)
        if (std::strcmp(c.name, argv[1]) == 0) return c.run(argc - 1, argv + 1);
    std::fprintf(stderr, "mrvx-tool: unknown command '%s'\n", argv[1]);
    return Usage();
}
