#include "render/render.h"

#include <cstdio>

std::string ErrorName(int32_t result) {
    switch (result) {
    case dd::Ok: return "OK";
    case dd::ErrInvalidParams: return "invalid parameters";
    case dd::ErrUnsupportedMode: return "unsupported display mode";
    case dd::ErrNoPrimary: return "no primary surface";
    case dd::ErrSurfaceLocked: return "surface is locked";
    case dd::ErrNotLocked: return "surface is not locked";
    case dd::ErrOutOfMemory: return "out of memory";
    case dd::ErrNoFont: return "font not found";
    }
    char text[32];
    std::snprintf(text, sizeof text, "error %d", int(result));
    return text;
}
