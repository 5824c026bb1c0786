#pragma once
int ToolXInfo(int argc, char** argv);
