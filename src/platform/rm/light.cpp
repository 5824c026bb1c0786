// Lights and materials: plain values the device reads.
#include "platform/rm/rm.h"

namespace rm {

Ref<Light> CreateLight(LightType type, Color color) {
    auto l = Ref<Light>::Adopt(new Light);
    l->type = type;
    l->color = color;
    return l;
}

Ref<Light> CreateLightRGB(LightType type, float r, float g, float b) {
    return CreateLight(type, CreateColorRGB(r, g, b));
}

Ref<Material> CreateMaterial(float power) {
    auto m = Ref<Material>::Adopt(new Material);
    m->power = power;
    return m;
}

}  // namespace rm
