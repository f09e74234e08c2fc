#include "platform/ModuleFile.h"

#include <climits>
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

namespace quillo {

std::string ModuleFileName()
{
    Dl_info info {};
    link_map* map = nullptr;
    if (dladdr1(reinterpret_cast<void*>(&ModuleFileName), &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) &&
        map && map->l_name && map->l_name[0] == '/')
        return map->l_name; // a shared library holding this code
    return ProgramFileName();
}

std::string ProgramFileName()
{
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

} // namespace quillo
