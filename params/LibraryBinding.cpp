#include "params/LibraryBinding.h"

#include "platform/ModuleFile.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace quillo {

LibraryBinding::~LibraryBinding()
{
    dropCached();
}

LibraryBinding::Lease::Lease(LibraryBinding* owner, void* handle, bool owned)
    : owner_(owner), handle_(handle), owned_(owned)
{
}

LibraryBinding::Lease::Lease(Lease&& other) noexcept
    : owner_(other.owner_), handle_(other.handle_), owned_(other.owned_)
{
    other.handle_ = nullptr;
}

LibraryBinding::Lease::~Lease()
{
    if (handle_ && owned_)
        dlclose(handle_);
}

void* LibraryBinding::Lease::symbol(const char* name) const
{
    return handle_ ? dlsym(handle_, name) : nullptr;
}

bool LibraryBinding::identify(const std::string& path, Identity* id)
{
    struct stat st { };
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return false;
    *id = {st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    return true;
}

void LibraryBinding::dropCached()
{
    if (cached_)
        dlclose(cached_);
    if (cachedCopyFd_ >= 0)
        ::close(cachedCopyFd_);
    cachedCopyFd_ = -1;
    cached_ = nullptr;
    cachedPath_.clear();
}

void LibraryBinding::setCaching(bool on)
{
    std::lock_guard lock(mutex_);
    caching_ = on;
    if (!on)
        dropCached();
}

void LibraryBinding::setPath(std::string nameOrPath)
{
    std::lock_guard lock(mutex_);
    if (nameOrPath != name_)
        dropCached();
    name_ = std::move(nameOrPath);
}

LibraryBinding::Lease LibraryBinding::acquire()
{
    std::lock_guard lock(mutex_);
    if (cached_) {
        Identity now;
        if (identify(cachedPath_, &now) && now == cachedIdentity_)
            return Lease(this, cached_, false);
        dropCached(); // replaced or removed: load again
    }

    // A bare name along the program's library path, as dlopen called from the
    // program would find it.
    std::string file = name_;
    if (file.find('/') == std::string::npos)
        if (std::string found = FindOnProgramLibraryPath(file); !found.empty())
            file = std::move(found);
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle || !caching_)
        return Lease(this, handle, true);

    // Remember which file the search found, to notice when it changes.
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name || !identify(map->l_name, &cachedIdentity_))
        return Lease(this, handle, true);
    cachedPath_ = map->l_name;
    // Kept loaded, it runs from a private copy: a file rewritten in place (cp
    // over it) would otherwise change the code under the loaded library. A
    // library that cannot run from a copy runs from its file.
    if (void* copy = loadPrivateCopy(cachedPath_, &cachedCopyFd_)) {
        dlclose(handle);
        handle = copy;
    }
    cached_ = handle;
    return Lease(this, cached_, false);
}

// The copy's descriptor stays open while the copy is loaded: the loader knows
// the copy by the name /proc/self/fd/N, which must not name another file then.
void* LibraryBinding::loadPrivateCopy(const std::string& path, int* fd)
{
    const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return nullptr;
    const int out = memfd_create("quillo-library", MFD_CLOEXEC);
    bool copied = out >= 0;
    char buffer[65536];
    while (copied) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0)
            break;
        copied = n > 0 && ::write(out, buffer, size_t(n)) == n;
    }
    ::close(in);
    void* handle = copied ? dlopen(("/proc/self/fd/" + std::to_string(out)).c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (handle)
        *fd = out;
    else if (out >= 0)
        ::close(out);
    return handle;
}

} // namespace quillo
