#include "LibraryBinding.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

namespace quillo {

LibraryBinding::~LibraryBinding()
{
    dropCached();
}

LibraryBinding::Lease::Lease(LibraryBinding* owner, void* handle, bool owned)
    : owner_(owner), handle_(handle), owned_(owned) {}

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
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return false;
    *id = {st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    return true;
}

void LibraryBinding::dropCached()
{
    if (cached_)
        dlclose(cached_);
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
        dropCached();  // replaced or removed: load again
    }

    void* handle = dlopen(name_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle || !caching_)
        return Lease(this, handle, true);

    // Remember which file the search found, to notice when it changes.
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name
        || !identify(map->l_name, &cachedIdentity_))
        return Lease(this, handle, true);
    cached_ = handle;
    cachedPath_ = map->l_name;
    return Lease(this, cached_, false);
}

} // namespace quillo
