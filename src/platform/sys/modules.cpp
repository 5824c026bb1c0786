// Loadable modules (sound driver, plug-ins): shared objects opened with dlopen.
#include "platform/sys/sys.h"

#include <dlfcn.h>

namespace sys {

// RTLD_LOCAL: plug-ins share entry-point names and must not resolve into each other.
void* LoadModule(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }

void* ModuleSymbol(void* module, const char* name) {
    if (!module || !name) return nullptr;
    return dlsym(module, name);
}

void FreeModule(void* module) {
    if (module) dlclose(module);
}

std::string ModuleError() {
    const char* e = dlerror();
    return e ? e : "";
}

}  // namespace sys
