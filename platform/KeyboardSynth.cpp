#include "platform/KeyboardSynth.h"

#include "platform/KeyNames.h"
#include "platform/LibraryOnDemand.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
extern "C" {
#include <xdo.h>
}

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace quillo {

namespace {

// The libxdo functions used, from the library loaded when a keyboard is first
// opened.
struct Xdo {
    decltype(&xdo_new_with_opened_display) newWithOpenedDisplay = nullptr;
    decltype(&xdo_free) free = nullptr;
    decltype(&xdo_search_windows) searchWindows = nullptr;
    decltype(&xdo_map_window) mapWindow = nullptr;
    decltype(&xdo_wait_for_window_map_state) waitForWindowMapState = nullptr;
    decltype(&xdo_activate_window) activateWindow = nullptr;
    decltype(&xdo_raise_window) raiseWindow = nullptr;
    decltype(&xdo_focus_window) focusWindow = nullptr;
    LibraryOnDemand library {"libxdo.so.3"};
    bool loaded = false;

    Xdo()
    {
        loaded = library.load({{"xdo_new_with_opened_display", SymbolSlot(newWithOpenedDisplay)},
                               {"xdo_free", SymbolSlot(free)},
                               {"xdo_search_windows", SymbolSlot(searchWindows)},
                               {"xdo_map_window", SymbolSlot(mapWindow)},
                               {"xdo_wait_for_window_map_state", SymbolSlot(waitForWindowMapState)},
                               {"xdo_activate_window", SymbolSlot(activateWindow)},
                               {"xdo_raise_window", SymbolSlot(raiseWindow)},
                               {"xdo_focus_window", SymbolSlot(focusWindow)}});
    }
};

const Xdo& libxdo()
{
    static const Xdo loaded;
    return loaded;
}

// X errors (a window that vanished between search and focus) must not end the
// process, as Xlib's default handler would.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

std::string trim(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

std::vector<uint32_t> decodeUtf8(const std::string& s)
{
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = s[i];
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + size_t(extra) >= s.size() + (extra == 0 ? 1 : 0)) {
            out.push_back(c); // not UTF-8: take the byte as Latin-1
            ++i;
            continue;
        }
        uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char cc = s[i + size_t(k)];
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            out.push_back(c);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += size_t(extra) + 1;
    }
    return out;
}

KeySym keySymForChar(uint32_t cp)
{
    switch (cp) {
    case '\r':
    case '\n':
        return XK_Return;
    case '\t':
        return XK_Tab;
    case '\b':
        return XK_BackSpace;
    case 0x1B:
        return XK_Escape;
    default:
        break;
    }
    if ((cp >= 0x20 && cp <= 0x7E) || (cp >= 0xA0 && cp <= 0xFF))
        return cp;
    if (cp > 0xFF)
        return 0x01000000 | cp;
    return NoSymbol;
}

} // namespace

struct KeyboardSynth::Impl {
    Display* dpy = nullptr;
    xdo_t* xdo = nullptr;

    // Spare keycodes mapped for symbols pressed and not yet released.
    std::map<KeySym, KeyCode> spares;

    ~Impl()
    {
        for (const auto& [sym, kc] : spares)
            releaseSpare(kc);
        if (xdo)
            libxdo().free(xdo); // closes the display
        else if (dpy)
            XCloseDisplay(dpy);
    }

    // The keycode for a key symbol; a spare keycode is mapped to it for the
    // moment when the layout has none (restored by the caller through *spare).
    KeyCode keycodeFor(KeySym sym, KeyCode* spare)
    {
        *spare = 0;
        if (sym == NoSymbol)
            return 0;
        if (const KeyCode kc = XKeysymToKeycode(dpy, sym))
            return kc;
        int minKc = 0, maxKc = 0, perCode = 0;
        XDisplayKeycodes(dpy, &minKc, &maxKc);
        KeySym* map = XGetKeyboardMapping(dpy, KeyCode(minKc), maxKc - minKc + 1, &perCode);
        if (!map)
            return 0;
        for (int kc = maxKc; kc >= minKc; --kc) {
            const KeySym* row = map + (kc - minKc) * perCode;
            if (std::all_of(row, row + perCode, [](KeySym s) { return s == NoSymbol; })) {
                KeySym syms[2] = {sym, sym};
                XChangeKeyboardMapping(dpy, kc, 2, syms, 1);
                XSync(dpy, False);
                *spare = KeyCode(kc);
                break;
            }
        }
        XFree(map);
        return *spare;
    }

    void releaseSpare(KeyCode spare)
    {
        if (!spare)
            return;
        KeySym none[2] = {NoSymbol, NoSymbol};
        XChangeKeyboardMapping(dpy, spare, 2, none, 1);
        XSync(dpy, False);
    }

    void sendSym(KeySym sym, bool press)
    {
        // A spare mapping stays from the key's press until its release.
        KeyCode spare = 0;
        const auto held = spares.find(sym);
        const KeyCode kc = held != spares.end() ? held->second : keycodeFor(sym, &spare);
        if (kc) {
            XTestFakeKeyEvent(dpy, kc, press, CurrentTime);
            XSync(dpy, False);
        }
        if (press && spare)
            spares[sym] = spare;
        else if (!press) {
            releaseSpare(held != spares.end() ? held->second : spare);
            if (held != spares.end())
                spares.erase(held);
        }
    }

    void send(int code, bool press) { sendSym(KeySymForVirtualKey(code), press); }

    // Whether a window manager runs that activates windows on request.
    bool windowManagerActivates()
    {
        const Atom supported = XInternAtom(dpy, "_NET_SUPPORTED", False);
        const Atom active = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bool found = false;
        if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), supported, 0, 4096, False, XA_ATOM, &type, &format, &count,
                               &after, &data) == Success &&
            data && format == 32) {
            const Atom* atoms = reinterpret_cast<const Atom*>(data);
            found = std::find(atoms, atoms + count, active) != atoms + count;
        }
        if (data)
            XFree(data);
        return found;
    }

    // Keycode and shift level (0 or 1 of the first group) typing this symbol.
    bool findKey(KeySym sym, KeyCode* kc, bool* shift)
    {
        int minKc = 0, maxKc = 0;
        XDisplayKeycodes(dpy, &minKc, &maxKc);
        for (int level = 0; level < 2; ++level)
            for (int k = minKc; k <= maxKc; ++k)
                if (XkbKeycodeToKeysym(dpy, KeyCode(k), 0, level) == sym) {
                    *kc = KeyCode(k);
                    *shift = level == 1;
                    return true;
                }
        return false;
    }
};

std::unique_ptr<KeyboardSynth> KeyboardSynth::open(std::string* whyNot)
{
    static std::once_flag once;
    std::call_once(once, [] {
        XInitThreads();
        XSetErrorHandler(ignoreXError);
    });
    auto impl = std::make_unique<Impl>();
    impl->dpy = XOpenDisplay(nullptr);
    if (!impl->dpy) {
        if (whyNot)
            *whyNot = "no X display";
        return nullptr;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(impl->dpy, &event, &error, &major, &minor)) {
        if (whyNot)
            *whyNot = "the X display has no XTest extension";
        return nullptr;
    }
    if (!libxdo().loaded) {
        if (whyNot)
            *whyNot = libxdo().library.error();
        return nullptr;
    }
    impl->xdo = libxdo().newWithOpenedDisplay(impl->dpy, nullptr, True);
    if (!impl->xdo) {
        if (whyNot)
            *whyNot = "cannot use the X display for window control";
        return nullptr;
    }
    impl->xdo->quiet = 1;
    return std::unique_ptr<KeyboardSynth>(new KeyboardSynth(std::move(impl)));
}

KeyboardSynth::KeyboardSynth(std::unique_ptr<Impl> impl) : d(std::move(impl)) { }
KeyboardSynth::~KeyboardSynth() = default;

void KeyboardSynth::keyDown(int code)
{
    d->send(code, true);
}
void KeyboardSynth::keyUp(int code)
{
    d->send(code, false);
}

void KeyboardSynth::tap(int code)
{
    keyDown(code);
    keyUp(code);
}

bool KeyboardSynth::SendKeyPress(const std::string& keys)
{
    if (keys.find('+') == std::string::npos) {
        const int code = VirtualKeyCode(keys); // not trimmed: "ENTER " matches nothing
        if (code == 0)
            return false;
        tap(code);
        return true;
    }
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t plus = keys.find('+', start);
        parts.push_back(keys.substr(start, plus == std::string::npos ? std::string::npos : plus - start));
        if (plus == std::string::npos)
            break;
        start = plus + 1;
    }
    std::vector<int> codes;
    for (size_t i = 0; i < parts.size() && i < 5; ++i) {
        const std::string part = trim(parts[i]);
        if (i + 1 == parts.size() && part.empty())
            continue; // nothing after the last "+"
        codes.push_back(VirtualKeyCode(part));
    }
    for (int code : codes)
        keyDown(code);
    for (int code : codes)
        keyUp(code);
    return true;
}

bool KeyboardSynth::capsLockOn() const
{
    XkbStateRec state {};
    XkbGetState(d->dpy, XkbUseCoreKbd, &state);
    return (state.locked_mods & LockMask) != 0;
}

bool KeyboardSynth::SendString(const std::string& text)
{
    constexpr int kCapsLock = 20;
    const bool caps = capsLockOn();
    if (caps)
        tap(kCapsLock);
    const KeyCode shiftKc = XKeysymToKeycode(d->dpy, XK_Shift_L);
    for (uint32_t cp : decodeUtf8(text)) {
        const KeySym sym = keySymForChar(cp);
        KeyCode kc = 0;
        bool shift = false;
        if (sym == NoSymbol || !d->findKey(sym, &kc, &shift))
            continue; // the layout cannot type it
        if (shift && shiftKc)
            XTestFakeKeyEvent(d->dpy, shiftKc, True, CurrentTime);
        XTestFakeKeyEvent(d->dpy, kc, True, CurrentTime);
        XTestFakeKeyEvent(d->dpy, kc, False, CurrentTime);
        if (shift && shiftKc)
            XTestFakeKeyEvent(d->dpy, shiftKc, False, CurrentTime);
        XSync(d->dpy, False);
    }
    if (caps)
        tap(kCapsLock);
    return true;
}

bool KeyboardSynth::GetActiveWindow(const std::string& title)
{
    // Exact title, letter case ignored: anchor the pattern and escape its specials.
    std::string pattern = "^";
    for (char c : title) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos)
            pattern += '\\';
        pattern += c;
    }
    pattern += '$';

    xdo_search_t search {};
    search.winname = pattern.c_str();
    search.searchmask = SEARCH_NAME;
    search.require = xdo_search_t::SEARCH_ANY;
    search.max_depth = -1;
    Window* windows = nullptr;
    unsigned int count = 0;
    libxdo().searchWindows(d->xdo, &search, &windows, &count);
    if (count == 0 || !windows) {
        free(windows);
        return false;
    }
    const Window w = windows[0];
    free(windows);

    libxdo().mapWindow(d->xdo, w); // restores a minimised (unmapped) window
    libxdo().waitForWindowMapState(d->xdo, w, IsViewable);
    if (!d->windowManagerActivates() || libxdo().activateWindow(d->xdo, w) != XDO_SUCCESS) {
        // No window manager to ask: raise and focus directly.
        libxdo().raiseWindow(d->xdo, w);
        libxdo().focusWindow(d->xdo, w);
    }
    XSync(d->dpy, False);
    return true;
}

} // namespace quillo
