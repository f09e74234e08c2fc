/*
 * Finds and opens a shared module and looks up an entry in it with dlopen and dlsym. The search
 * tries beside the program, then the installed module folder relative to it, then the program's
 * library path, and finally the bare name for dlopen's own search. On failure the dlerror text
 * goes to *error, which must then be non-null.
 */
#include "activescript/ModuleLoader.h"

#include "platform/ModuleFile.h"

#include <dlfcn.h>
#include <filesystem>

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

} // namespace

void* loadModule(const std::string& fileName, std::string* error)
{
    namespace fs = std::filesystem;
    const fs::path programDir = fs::path(quillo::ProgramFileName()).parent_path();
    const fs::path beside = programDir / fileName;
    const fs::path installed = (programDir / QUILLO_MODULES_FROM_PROGRAM / fileName).lexically_normal();
    // The error_code overload keeps exists from throwing; an error counts as not found.
    std::error_code ec;
    for (const fs::path& path : {beside, installed})
        if (fs::exists(path, ec))
            return openModule(path.string(), error);
    // Where the program's own library path leads (a test program's).
    const std::string found = quillo::FindOnProgramLibraryPath(fileName);
    // With nothing found, the bare name lets dlopen use the system's search.
    return openModule(found.empty() ? fileName : found, error);
}

void* moduleEntry(const std::string& fileName, const char* entry, std::string* error)
{
    // The handle is never closed, so the module stays loaded and the returned entry stays valid.
    void* module = loadModule(fileName, error);
    if (!module)
        return nullptr;
    void* found = dlsym(module, entry);
    if (!found)
        *error = dlerror();
    return found;
}

} // namespace activescript
