#include "scene/scene.h"

std::string SceneFilePath;
