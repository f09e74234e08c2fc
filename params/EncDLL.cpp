/*
 * Calls into two dynamically bound encryption libraries and builds stored values from them by
 * mode. callField and callCustom each take a lease on a lazily built LibraryBinding, look up the
 * entry point, wrap the arguments as counted strings, and turn a nonzero return code into an
 * EncryptionError that carries the library's result text. Calls into the custom library also run
 * under guardedCall, which turns a fatal signal into an exception. A library that cannot be bound,
 * or a missing entry point, yields an empty string instead of throwing.
 */
#include "params/EncDLL.h"

#include "params/LibraryBinding.h"

#include "platform/ProgramFolder.h"
#include "platform/Prompts.h"
#include "crypt/quillostr.h"

#include <algorithm>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <functional>
#include <iterator>
#include <mutex>
#include <vector>


namespace quillo {

int EncryptionMode = 0;

namespace {

using FieldFn = int (*)(QuilloStr, QuilloStr, QuilloStr*);
using CustomFn = int (*)(QuilloStr, QuilloStr, QuilloStr, QuilloStr*);

// Owns one counted string for the length of a call.
class Str {
public:
    // Copies with an explicit length, so embedded NUL bytes are kept; the destructor releases the
    // handle.
    explicit Str(const std::string& s) : s_(quillostr_new(s.data(), int32_t(s.size()))) { }
    Str() = default;
    ~Str() { quillostr_release(s_); }
    Str(const Str&) = delete;
    Str& operator=(const Str&) = delete;
    QuilloStr get() const { return s_; }
    // Lets the callee write its result handle into this object, which then releases it; used only
    // on a default-constructed Str.
    QuilloStr* out() { return &s_; }
    // A null handle reads as "", so a library that sets no result yields an empty string.
    std::string text() const { return s_ ? std::string(s_, size_t(quillostr_length(s_))) : std::string(); }

private:
    QuilloStr s_ = nullptr;
};

std::string folderOf(const std::string& path)
{
    // Keeps the trailing slash: "/opt/app/prog" gives "/opt/app/"; a path with no slash gives "",
    // and the library name is then used alone.
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

LibraryBinding& standardLibrary()
{
    static LibraryBinding binding(kEncryptionLibrary);
    return binding;
}

LibraryBinding& customLibrary()
{
    // The path is computed once, at the first call, and is never recomputed.
    static LibraryBinding binding(CustomLibraryPath());
    return binding;
}

void missingEntryPoint(const char* message)
{
    prompts().showMessage(QString::fromUtf8(message));
}

std::string finish(int rc, const Str& result)
{
    // On failure the result string holds the library's error text rather than a value.
    if (rc != 0)
        throw EncryptionError(result.text());
    return result.text();
}

std::string callField(const char* entry, const char* message, const std::string& a, const std::string& b)
{
    const auto lease = standardLibrary().acquire();
    if (!lease)
        return {};
    const auto fn = reinterpret_cast<FieldFn>(lease.symbol(entry));
    if (!fn) {
        missingEntryPoint(message);
        return {};
    }
    // result starts null and is filled by the callee through out().
    Str sa(a), sb(b), result;
    const int rc = fn(sa.get(), sb.get(), result.out());
    return finish(rc, result);
}

// A call into the customer's library that does not take the program down: a
// fatal signal inside it (a crash, an abort) comes back as an EncryptionError,
// so that the run ends with that error and its report. The library's own state
// may be broken after that, so callers end what they do.
constexpr int kGuardedSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// Per thread, so the handler can tell whether the faulting thread is inside a guarded call.
thread_local sigjmp_buf* guardJump = nullptr;
thread_local volatile sig_atomic_t guardSignal = 0;
// Process-wide, like the handlers themselves; guardMutex keeps two guarded calls from overwriting
// each other's saved actions.
struct sigaction guardPrevious[std::size(kGuardedSignals)];
std::mutex guardMutex;

extern "C" void onGuardedSignal(int signal)
{
    // Only the thread whose guardJump is set jumps back; siglongjmp also restores the mask saved
    // by sigsetjmp(jump, 1).
    if (guardJump) {
        guardSignal = signal;
        siglongjmp(*guardJump, 1);
    }
    // Another thread's fault while a call is guarded: what was set before.
    for (size_t i = 0; i < std::size(kGuardedSignals); ++i)
        if (kGuardedSignals[i] == signal)
            sigaction(signal, &guardPrevious[i], nullptr);
    // Re-raised under the restored disposition, so a default action still ends the process as it
    // would have.
    raise(signal);
}

int guardedCall(const char* entry, const std::function<int()>& call)
{
    // Held for the whole call, so only one guarded call runs at a time.
    std::lock_guard lock(guardMutex);
    // Its own stack, for a library that overflows the thread's.
    static thread_local std::vector<char> alternate(size_t(std::max<long>(SIGSTKSZ, 65536)));
    stack_t stack {}, previousStack {};
    stack.ss_sp = alternate.data();
    stack.ss_size = alternate.size();
    sigaltstack(&stack, &previousStack);
    struct sigaction guard {};
    guard.sa_handler = onGuardedSignal;
    sigemptyset(&guard.sa_mask);
    // SA_ONSTACK lets the handler run even when the thread's own stack is exhausted.
    guard.sa_flags = SA_ONSTACK | SA_NODEFER;
    for (size_t i = 0; i < std::size(kGuardedSignals); ++i)
        sigaction(kGuardedSignals[i], &guard, &guardPrevious[i]);
    const auto restore = [&] {
        for (size_t i = 0; i < std::size(kGuardedSignals); ++i)
            sigaction(kGuardedSignals[i], &guardPrevious[i], nullptr);
        sigaltstack(&previousStack, nullptr);
    };
    sigjmp_buf jump;
    // Reached a second time after a signal; handlers and stack are restored before the throw, so
    // the exception leaves process state as it was before the call.
    if (sigsetjmp(jump, 1) != 0) {
        guardJump = nullptr;
        restore();
        // Gives, for example, "SEGV" for SIGSEGV; for an unknown signal it gives null, and the
        // number is used instead.
        const char* name = sigabbrev_np(guardSignal);
        throw EncryptionError(std::string("The custom encryption library ") + kCustomLibrary + " crashed (SIG" +
                              (name ? name : std::to_string(guardSignal)) + ") in " + entry);
    }
    // Set only after the handlers are installed and the jump point is saved.
    guardJump = &jump;
    const int rc = call();
    guardJump = nullptr;
    restore();
    return rc;
}

std::string callCustom(const char* entry, const char* message, const std::string& program, const std::string& library,
                       const std::string& text)
{
    const auto lease = customLibrary().acquire();
    if (!lease)
        return {};
    const auto fn = reinterpret_cast<CustomFn>(lease.symbol(entry));
    if (!fn) {
        missingEntryPoint(message);
        return {};
    }
    Str sp(program), sl(library), st(text), result;
    const int rc = guardedCall(entry, [&] { return fn(sp.get(), sl.get(), st.get(), result.out()); });
    return finish(rc, result);
}

} // namespace

std::string CustomLibraryPath()
{
    return folderOf(ModuleFileName()) + kCustomLibrary;
}

std::string EncryptField(const std::string& prefix, const std::string& text)
{
    return callField("QuilloSetField", "Error in Encryption function.", prefix, text);
}

std::string DecryptField(const std::string& prefix, const std::string& text)
{
    return callField("QuilloGetField", "Error in Decryption function.", prefix, text);
}

std::string CustomEncryptField(const std::string& program, const std::string& library, const std::string& value)
{
    return callCustom("QuilloCustomEncrypt", "Error in Quillo custom encryption function.", program, library, value);
}

std::string CustomDecryptField(const std::string& program, const std::string& library, const std::string& text)
{
    return callCustom("QuilloCustomDecrypt", "Error in Quillo custom decryption function.", program, library, text);
}

std::string EncodeStoredValue(int mode, const std::string& owner, const std::string& value)
{
    switch (mode) {
    case 1:
        return CustomEncryptField(kCustomProgramName, kCustomLibraryName, value);
    case 2:
        // Standard encryption is applied first and custom encryption second; DecodeStoredValue
        // undoes them in reverse order.
        return CustomEncryptField(kCustomProgramName, kCustomLibraryName, EncryptField(owner, value));
    // Any mode other than 1 or 2 falls back to standard encryption.
    default:
        return EncryptField(owner, value);
    }
}

std::string DecodeStoredValue(int mode, const std::string& owner, const std::string& text)
{
    switch (mode) {
    case 1:
        return CustomDecryptField(kCustomProgramName, kCustomLibraryName, text);
    case 2: {
        // A missing custom library gives "" like any missing library, not a decryption error.
        const std::string inner = CustomDecryptField(kCustomProgramName, kCustomLibraryName, text);
        return inner.empty() ? std::string() : DecryptField(owner, inner);
    }
    default:
        return DecryptField(owner, text);
    }
}

void SetLibraryCaching(bool on)
{
    // Touching both bindings creates them if they do not exist yet, so the custom path is fixed
    // from this point on.
    standardLibrary().setCaching(on);
    customLibrary().setCaching(on);
}

} // namespace quillo
