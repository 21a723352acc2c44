// Mesa's software driver keeps a few allocations for the life of the process and unloads
// before the leak check, leaving unsymbolised reports. Keeping it loaded names them, and
// they are suppressed here; leaks in our own code are still reported.
#include <dlfcn.h>

#include <initializer_list>

extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\nleak:libgallium\nleak:libLLVM\nleak:libEGL_mesa.so\nleak:libGLX_mesa.so\nleak:libglapi.so\n"
           "leak:libfontconfig.so\n";
}

namespace {

const bool kDriverPinned = [] {
    bool pinned = false;
    for (const char* library : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "libEGL_mesa.so.0", "libglapi.so.0"}) {
        pinned = dlopen(library, RTLD_NOW | RTLD_NODELETE) != nullptr || pinned;
    }
    return pinned;
}();

} // namespace
