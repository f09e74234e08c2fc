#include "platform/ModuleFile.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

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

std::string FindOnProgramLibraryPath(const std::string& fileName)
{
    void* program = dlopen(nullptr, RTLD_LAZY);
    Dl_serinfo size;
    if (!program || dlinfo(program, RTLD_DI_SERINFOSIZE, &size) != 0)
        return {};
    std::vector<char> buffer(size.dls_size);
    auto* info = reinterpret_cast<Dl_serinfo*>(buffer.data());
    *info = size;
    if (dlinfo(program, RTLD_DI_SERINFOSIZE, info) != 0 || dlinfo(program, RTLD_DI_SERINFO, info) != 0)
        return {};
    for (unsigned i = 0; i < info->dls_cnt; ++i) {
        std::string path = info->dls_serpath[i].dls_name;
        if (!path.empty() && path.back() != '/')
            path += '/';
        path += fileName;
        struct stat st { };
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            return path;
    }
    return {};
}

std::string ContinueAsProgramBeside(const std::string& name, char** argv)
{
    const std::string self = ProgramFileName();
    std::string program = self.empty() ? std::string(argv[0]) : self;
    program = program.substr(0, program.rfind('/') + 1) + name;
    char* const given = argv[0];
    argv[0] = program.data();
    ::execv(program.c_str(), argv);
    const int error = errno;
    argv[0] = given; // program's text goes with this call
    return "cannot start " + program + ": " + std::strerror(error);
}

} // namespace quillo
