#include "platform/LibraryOnDemand.h"

#include <dlfcn.h>

namespace quillo {

bool LibraryOnDemand::load(std::initializer_list<std::pair<const char*, void**>> symbols)
{
    // Kept loaded for the rest of the process: its functions are held.
    void* handle = ::dlopen(m_soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        m_error = std::string(m_soname) + " could not be loaded: " + (why ? why : "unknown reason");
        return false;
    }
    for (const auto& [name, slot] : symbols) {
        *slot = ::dlsym(handle, name);
        if (!*slot) {
            m_error = std::string(m_soname) + " has no function " + name;
            return false;
        }
    }
    return true;
}

} // namespace quillo
