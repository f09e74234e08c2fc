#include "functions/KeyboardFunctions.h"
#include "functions/ScriptText.h"

#include "platform/KeyboardSynth.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <thread>
#include <vector>

namespace quillo::script {

using pascal::NativeCall;

namespace {


// A display connection for one call on the user-interface thread (none is
// kept, so that an X server that goes away leaves nothing behind). Null, with a
// trace line saying why, when there is no usable display.
std::unique_ptr<KeyboardSynth> openSynth(HostContext& host, const char* function)
{
    std::string why;
    std::unique_ptr<KeyboardSynth> synth = KeyboardSynth::open(&why);
    if (!synth)
        host.trace(QString::fromLatin1(function) + QStringLiteral(" Error: ") + fromScript(why));
    return synth;
}

void GetActiveWindowFn(HostContext& host, NativeCall& c)
{
    const auto synth = openSynth(host, "GetActiveWindow");
    c.returnBoolean(synth && synth->GetActiveWindow(c.str(0)));
}

void SendStringFn(HostContext& host, NativeCall& c)
{
    const auto synth = openSynth(host, "SendString");
    c.returnBoolean(synth && synth->SendString(c.str(0)));
}

void SendKeyPressFn(HostContext& host, NativeCall& c)
{
    const auto synth = openSynth(host, "SendKeyPress");
    c.returnBoolean(synth && synth->SendKeyPress(c.str(0)));
}

// Posts a deferred request with its own display connection; the keys are sent
// when the host takes the request from its queue.
void PostDeferred(HostContext& host, NativeCall& c, DeferredKeysEvent::Kind kind, const char* function)
{
    std::unique_ptr<KeyboardSynth> synth = openSynth(host, function);
    if (!synth) {
        c.returnBoolean(false);
        return;
    }
    const int delay = int(std::clamp<int64_t>(c.integer(2), INT_MIN, INT_MAX));
    QCoreApplication::postEvent(host.hostObject(),
                                new DeferredKeysEvent(kind, FirstCharacters(c.str(0), kDeferredTextLimit),
                                                      FirstCharacters(c.str(1), kDeferredTextLimit), delay,
                                                      std::move(synth)));
    c.returnBoolean(true);
}

void SendStringToWindowFn(HostContext& host, NativeCall& c)
{
    PostDeferred(host, c, DeferredKeysEvent::Text, "SendStringToWindow");
}

void SendKeyPressToWindowFn(HostContext& host, NativeCall& c)
{
    PostDeferred(host, c, DeferredKeysEvent::Key, "SendKeyPressToWindow");
}

// The typing workers; finished ones are joined when the next one starts, the
// others when the host goes away or the program ends.
class Workers {
public:
    ~Workers() { joinAll(); }

    void start(std::unique_ptr<KeyboardSynth> synth, DeferredKeysEvent::Kind kind, std::string title, std::string keys)
    {
        reapFinished();
        auto done = std::make_shared<std::atomic<bool>>(false);
        std::thread thread([synth = std::move(synth), kind, title = std::move(title), keys = std::move(keys), done] {
            synth->GetActiveWindow(title); // typed to the focused window even when none has the title
            if (kind == DeferredKeysEvent::Text)
                synth->SendString(keys);
            else
                synth->SendKeyPress(keys);
            done->store(true);
        });
        running_.push_back({std::move(thread), std::move(done)});
    }

    void joinAll()
    {
        for (Worker& w : running_)
            w.thread.join();
        running_.clear();
    }

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    void reapFinished()
    {
        auto finished =
            std::partition(running_.begin(), running_.end(), [](const Worker& w) { return !w.done->load(); });
        for (auto it = finished; it != running_.end(); ++it)
            it->thread.join();
        running_.erase(finished, running_.end());
    }

    std::vector<Worker> running_;
};

Workers& workers()
{
    static Workers instance;
    return instance;
}

// Position in the catalogue (the registration order), declaration, code.
constexpr LibraryEntry kEntries[] = {
    {84, "function GetActiveWindow(sTitle: string): boolean;",
     "Brings the window whose title is the text (letter case ignored) to the front.", GetActiveWindowFn},
    {85, "function SendString(str : string): boolean;", "Types the text into the window that has the focus.",
     SendStringFn},
    {86, "function SendKeyPress(sKey : string): boolean;",
     "Presses a named key or a combination such as \"CONTROL+S\".", SendKeyPressFn},
    {87, "function SendStringToWindow(WndTitle, str : string; nDelay: integer): boolean;",
     "Types the text into the window with that title after the delay in milliseconds, while the script goes on.",
     SendStringToWindowFn},
    {88, "function SendKeyPressToWindow(WndTitle, sKey : string; nDelay: integer): boolean;",
     "Presses the key in the window with that title after the delay in milliseconds, while the script goes on.",
     SendKeyPressToWindowFn},
};

} // namespace

DeferredKeysEvent::DeferredKeysEvent(Kind kind, std::string title, std::string keys, int delayMs,
                                     std::unique_ptr<KeyboardSynth> synth)
    : QEvent(QEvent::Type(kDeferredKeysEvent)),
      kind(kind),
      title(std::move(title)),
      keys(std::move(keys)),
      delayMs(delayMs),
      synth(std::move(synth))
{
}

DeferredKeysEvent::~DeferredKeysEvent() = default;

std::string FirstCharacters(const std::string& text, int count)
{
    size_t i = 0;
    for (int n = 0; n < count && i < text.size(); ++n) {
        const unsigned char c = text[i];
        const size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        bool valid = i + len <= text.size();
        for (size_t k = 1; valid && k < len; ++k)
            valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        i += valid ? len : 1;
    }
    return text.substr(0, i);
}

void JoinKeyboardWorkers()
{
    workers().joinAll();
}

// Starts the worker of a deferred request, then holds the user-interface
// thread for the request's delay without dispatching events.
bool HandleKeyboardEvent(HostContext& host, QEvent* event)
{
    if (event->type() != QEvent::Type(kDeferredKeysEvent))
        return false;
    auto* request = dynamic_cast<DeferredKeysEvent*>(event);
    if (!request)
        return false;
    if (!request->synth) {
        std::string why;
        request->synth = KeyboardSynth::open(&why);
        if (!request->synth) {
            host.trace(QStringLiteral("%1 Error: ")
                           .arg(request->kind == DeferredKeysEvent::Text ? QStringLiteral("SendStringToWindow")
                                                                         : QStringLiteral("SendKeyPressToWindow")) +
                       fromScript(why));
            return true;
        }
    }
    workers().start(std::move(request->synth), request->kind, request->title, request->keys);
    if (request->delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(request->delayMs));
    return true;
}

std::span<const LibraryEntry> KeyboardFunctions()
{
    return kEntries;
}

} // namespace quillo::script
