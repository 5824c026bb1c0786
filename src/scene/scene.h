// Scene tables and scene-wide values.
#pragma once
#include <string>

extern std::string SceneFilePath;   // path of the scene last loaded; references resolve beside it
