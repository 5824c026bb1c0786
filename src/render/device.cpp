#include "render/render.h"

const char* ErrorName(int32_t result) {
    if (result == 0) return "No error.";
    if (uint32_t(result) == 0x88760319u) return "D3DRMERR_UNABLETOEXECUTE";
    return "Unrecognized error value.";
}
