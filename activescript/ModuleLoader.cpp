#include "activescript/ModuleLoader.h"

#include "platform/ModuleFile.h"

#include <dlfcn.h>
#include <filesystem>
#include <vector>

namespace activescript {

namespace {

void* openModule(const std::string& file, std::string* error)
{
    // Lazy: binding all of Qt's symbols at once would cost milliseconds.
    void* handle = dlopen(file.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle)
        *error = dlerror();
    return handle;
}

// The folders the loader searches for the program's libraries, in order.
std::vector<std::string> programLibraryPath()
{
    std::vector<std::string> dirs;
    void* program = dlopen(nullptr, RTLD_LAZY);
    Dl_serinfo size;
    if (!program || dlinfo(program, RTLD_DI_SERINFOSIZE, &size) != 0)
        return dirs;
    std::vector<char> buffer(size.dls_size);
    auto* info = reinterpret_cast<Dl_serinfo*>(buffer.data());
    *info = size;
    if (dlinfo(program, RTLD_DI_SERINFOSIZE, info) == 0 && dlinfo(program, RTLD_DI_SERINFO, info) == 0)
        for (unsigned i = 0; i < info->dls_cnt; ++i)
            dirs.emplace_back(info->dls_serpath[i].dls_name);
    return dirs;
}

} // namespace

void* loadModule(const std::string& fileName, std::string* error)
{
    namespace fs = std::filesystem;
    const fs::path programDir = fs::path(quillo::ProgramFileName()).parent_path();
    const fs::path beside = programDir / fileName;
    const fs::path installed = (programDir / QUILLO_MODULES_FROM_PROGRAM / fileName).lexically_normal();
    std::error_code ec;
    for (const fs::path& path : {beside, installed})
        if (fs::exists(path, ec))
            return openModule(path.string(), error);
    // Where the program's own library path leads (a test program's), found here:
    // a sanitizer's dlopen would search its own instead.
    for (const std::string& dir : programLibraryPath()) {
        const fs::path path = fs::path(dir) / fileName;
        if (fs::exists(path, ec))
            return openModule(path.string(), error);
    }
    return openModule(fileName, error);
}

void* moduleEntry(const std::string& fileName, const char* entry, std::string* error)
{
    void* module = loadModule(fileName, error);
    if (!module)
        return nullptr;
    void* found = dlsym(module, entry);
    if (!found)
        *error = dlerror();
    return found;
}

} // namespace activescript
