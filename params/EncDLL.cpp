#include "EncDLL.h"

#include "LibraryBinding.h"

#include "ProgramFolder.h"
#include "Prompts.h"
#include "quillostr.h"


namespace quillo {

int EncryptionMode = 0;

namespace {

using FieldFn = int (*)(QuilloStr, QuilloStr, QuilloStr*);
using CustomFn = int (*)(QuilloStr, QuilloStr, QuilloStr, QuilloStr*);

// Owns one counted string for the length of a call.
class Str {
public:
    explicit Str(const std::string& s) : s_(quillostr_new(s.data(), int32_t(s.size()))) { }
    Str() = default;
    ~Str() { quillostr_release(s_); }
    Str(const Str&) = delete;
    Str& operator=(const Str&) = delete;
    QuilloStr get() const { return s_; }
    QuilloStr* out() { return &s_; }
    std::string text() const { return s_ ? std::string(s_, size_t(quillostr_length(s_))) : std::string(); }

private:
    QuilloStr s_ = nullptr;
};

std::string folderOf(const std::string& path)
{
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
    static LibraryBinding binding(CustomLibraryPath());
    return binding;
}

void missingEntryPoint(const char* message)
{
    prompts().showMessage(QString::fromUtf8(message));
}

std::string finish(int rc, const Str& result)
{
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
    Str sa(a), sb(b), result;
    const int rc = fn(sa.get(), sb.get(), result.out());
    return finish(rc, result);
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
    const int rc = fn(sp.get(), sl.get(), st.get(), result.out());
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
        return CustomEncryptField(kCustomProgramName, kCustomLibraryName, EncryptField(owner, value));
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
    standardLibrary().setCaching(on);
    customLibrary().setCaching(on);
}

} // namespace quillo
