// Preloaded into a program under test (LD_PRELOAD): each QApplication and
// QWidget the program makes is noted, a line each, in the file that
// QUILLO_WIDGET_WATCH names, and then made by Qt's own constructor. Only what
// is made through Qt's exported constructors is seen: the program's own
// classes and those of other Qt libraries, which is where a headless run could
// make one.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Appends one line to the file named by QUILLO_WIDGET_WATCH, opening and closing it on each call
// so that every line is on disk at once and several processes can share the file; with the
// variable unset it does nothing.
void note(const char* what)
{
    // Read once, on the first note; a later change to the environment is not seen.
    static const char* path = std::getenv("QUILLO_WIDGET_WATCH");
    if (!path)
        return;
    // A file that cannot be opened drops the line silently; mode "a" keeps earlier lines,
    // including those from earlier runs.
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s\n", what);
        std::fclose(f);
    }
}

template <typename F>
F next(const char* name)
{
    // RTLD_NEXT skips this library and returns the next definition in lookup order, which is the
    // Qt constructor these wrappers hide; without one nothing could construct the object, so the
    // process stops.
    void* real = dlsym(RTLD_NEXT, name);
    if (!real)
        std::abort();
    return reinterpret_cast<F>(real);
}

using ApplicationCtor = void (*)(void*, int&, char**, int);
using WidgetCtor = void (*)(void*, void*, int);
using PrivateWidgetCtor = void (*)(void*, void*, void*, int);

} // namespace

// Each macro declares an extern "C" function whose assembly name is the mangled Qt constructor, so
// the dynamic linker binds calls to that constructor here first; self is the object under
// construction, passed first as the Itanium ABI does, and the real constructor, looked up once
// into a function-local static, gets the same arguments.
#define WATCH_APPLICATION(fn, sym)                                                                                     \
    extern "C" void fn(void* self, int& argc, char** argv, int flags) __asm__(sym);                                   \
    extern "C" void fn(void* self, int& argc, char** argv, int flags)                                                 \
    {                                                                                                                  \
        note("QApplication");                                                                                          \
        static const auto real = next<ApplicationCtor>(sym);                                                           \
        real(self, argc, argv, flags);                                                                                 \
    }
#define WATCH_WIDGET(fn, sym)                                                                                          \
    extern "C" void fn(void* self, void* parent, int flags) __asm__(sym);                                             \
    extern "C" void fn(void* self, void* parent, int flags)                                                           \
    {                                                                                                                  \
        note("QWidget");                                                                                               \
        static const auto real = next<WidgetCtor>(sym);                                                                \
        real(self, parent, flags);                                                                                     \
    }
// Widgets made through the constructor that also takes a QWidgetPrivate reference are noted as
// "QWidget" too.
#define WATCH_PRIVATE_WIDGET(fn, sym)                                                                                  \
    extern "C" void fn(void* self, void* d, void* parent, int flags) __asm__(sym);                                    \
    extern "C" void fn(void* self, void* d, void* parent, int flags)                                                  \
    {                                                                                                                  \
        note("QWidget");                                                                                               \
        static const auto real = next<PrivateWidgetCtor>(sym);                                                         \
        real(self, d, parent, flags);                                                                                  \
    }

// C1 and C2 are the complete-object and base-object constructors of the Itanium ABI: a direct
// QWidget calls C1, a subclass's constructor calls C2, so both are wrapped for each signature.
WATCH_APPLICATION(watchApplication1, "_ZN12QApplicationC1ERiPPci")
WATCH_APPLICATION(watchApplication2, "_ZN12QApplicationC2ERiPPci")
WATCH_WIDGET(watchWidget1, "_ZN7QWidgetC1EPS_6QFlagsIN2Qt10WindowTypeEE")
WATCH_WIDGET(watchWidget2, "_ZN7QWidgetC2EPS_6QFlagsIN2Qt10WindowTypeEE")
WATCH_PRIVATE_WIDGET(watchPrivateWidget1, "_ZN7QWidgetC1ER14QWidgetPrivatePS_6QFlagsIN2Qt10WindowTypeEE")
WATCH_PRIVATE_WIDGET(watchPrivateWidget2, "_ZN7QWidgetC2ER14QWidgetPrivatePS_6QFlagsIN2Qt10WindowTypeEE")
