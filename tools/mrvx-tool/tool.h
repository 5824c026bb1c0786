#pragma once
#include <string>
int ToolXInfo(int argc, char** argv);
int ToolInfo(int argc, char** argv);
int ToolRender(int argc, char** argv);
int ToolPackage(int argc, char** argv);
int ToolExtract(int argc, char** argv);
int ToolResave(int argc, char** argv);
int ToolMovie(int argc, char** argv);
int ToolConvert(int argc, char** argv);
int ToolKeys(int argc, char** argv);

// The program without a display: the editor's start with an optional file argument, in
// play mode (no tool bars, no overlays), with the data meshes beside this tool.
bool StartProgram(const std::string& argument, int width, int height, int bits);
// LoadScene; false after printing every message the load showed.
bool LoadSceneQuietly(const std::string& file, const char* command);
