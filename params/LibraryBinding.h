// A shared library loaded at run time for one call at a time.
//
// With caching on, the library stays loaded between calls and is reloaded when
// the file it was loaded from is replaced or removed (checked at every call);
// with caching off it is loaded and unloaded around each call.
#pragma once

#include <mutex>
#include <string>
#include <sys/types.h>

namespace quillo {

class LibraryBinding {
public:
    // nameOrPath: a bare file name (found through the platform's library search)
    // or a full path.
    explicit LibraryBinding(std::string nameOrPath) : name_(std::move(nameOrPath)) { }
    ~LibraryBinding();
    LibraryBinding(const LibraryBinding&) = delete;
    LibraryBinding& operator=(const LibraryBinding&) = delete;

    // Keeps the library loaded while it lives; the handle is null when the
    // library cannot be loaded.
    class Lease {
    public:
        Lease(Lease&& other) noexcept;
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Lease& operator=(Lease&&) = delete;

        explicit operator bool() const { return handle_ != nullptr; }
        // The entry point's address, or null when the library lacks it.
        void* symbol(const char* name) const;

    private:
        friend class LibraryBinding;
        Lease(LibraryBinding* owner, void* handle, bool owned);
        LibraryBinding* owner_;
        void* handle_;
        bool owned_; // unloaded when the lease ends (no caching)
    };

    Lease acquire();
    void setCaching(bool on);
    void setPath(std::string nameOrPath);

private:
    struct Identity {
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        long mtimeSec = 0;
        long mtimeNsec = 0;
        bool operator==(const Identity&) const = default;
    };
    static bool identify(const std::string& path, Identity* id);
    void dropCached();
    static void* loadPrivateCopy(const std::string& path, int* fd);

    std::mutex mutex_;
    std::string name_;
    bool caching_ = true;
    void* cached_ = nullptr;
    int cachedCopyFd_ = -1; // the private copy cached_ runs from
    std::string cachedPath_;
    Identity cachedIdentity_;
};

} // namespace quillo
