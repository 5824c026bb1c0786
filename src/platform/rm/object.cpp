// Object basics: destroy callbacks, result names, the visual casts.
#include "platform/rm/rm.h"

namespace rm {

// Any code without a case here, including ones not defined yet, gets "unknown error" rather than
// null.
const char* ResultName(int32_t code) {
    switch (code) {
    case Ok: return "no error";
    case ErrBadValue: return "bad value";
    case ErrNotFound: return "not found";
    case ErrFileNotFound: return "file not found";
    case ErrBadFile: return "bad file";
    case ErrWrongTree: return "frames of different scenes";
    case ErrWriteFailed: return "write failed";
    }
    return "unknown error";
}

// A null function is refused. The same pair can be added twice, and then it runs twice.
int Object::AddDestroyCallback(DestroyCallback fn, void* arg) {
    if (!fn) return ErrBadValue;
    destroy_callbacks.push_back({fn, arg});
    return Ok;
}

// Removes only the first matching pair, so a pair added twice needs two deletes.
int Object::DeleteDestroyCallback(DestroyCallback fn, void* arg) {
    for (size_t i = 0; i < destroy_callbacks.size(); ++i) {
        if (destroy_callbacks[i].fn == fn && destroy_callbacks[i].arg == arg) {
            destroy_callbacks.erase(destroy_callbacks.begin() + long(i));
            return Ok;
        }
    }
    return ErrNotFound;
}

void Object::RunDestroyCallbacks() {
    // Taken out first: a callback must not see (or re-run) the list it is part of.
    std::vector<DestroyHook> hooks;
    hooks.swap(destroy_callbacks);
    // Runs newest first. Callbacks added during the run go into the emptied member list and do not
    // run now.
    for (size_t i = hooks.size(); i-- > 0;) hooks[i].fn(this, hooks[i].arg);
}

MeshBuilder* AsMeshBuilder(Object* visual) {
    return visual && visual->kind == ObjectKind::MeshBuilder ? static_cast<MeshBuilder*>(visual) : nullptr;
}

// Unlike AsMeshBuilder, this also accepts a Mesh and returns both kinds as MeshBuilder.
MeshBuilder* AsGeometry(Object* visual) {
    if (!visual) return nullptr;
    if (visual->kind == ObjectKind::MeshBuilder || visual->kind == ObjectKind::Mesh)
        return static_cast<MeshBuilder*>(visual);
    return nullptr;
}

}  // namespace rm
