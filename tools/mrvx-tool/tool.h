#pragma once
int ToolXInfo(int argc, char** argv);
int ToolInfo(int argc, char** argv);
int ToolRender(int argc, char** argv);
int ToolPackage(int argc, char** argv);
int ToolExtract(int argc, char** argv);
