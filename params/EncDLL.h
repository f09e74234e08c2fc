// Field encryption: binds the encryption library libqilo32.so and, in the custom
// modes, the customer's libquilloen.so beside the program, and forms stored
// values by the encryption mode.
#pragma once

#include <stdexcept>
#include <string>

namespace quillo {

// An error text reported by an encryption library ("Invalid Base64 Character", ...).
struct EncryptionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline constexpr const char* kEncryptionLibrary = "libqilo32.so";
inline constexpr const char* kCustomLibrary = "libquilloen.so";
// The fixed texts every caller hands to the custom library.
inline constexpr const char* kCustomProgramName = "quillo";
inline constexpr const char* kCustomLibraryName = "libquilloen.so";

// Standard encryption under a key prefix ("*" or a user name in upper case).
// A missing library gives "" silently; a missing entry point shows a message and
// gives ""; an error of the library is thrown as EncryptionError.
std::string EncryptField(const std::string& prefix, const std::string& text);
std::string DecryptField(const std::string& prefix, const std::string& text);

// Where the custom library is looked for: beside the program (ModuleFileName()).
std::string CustomLibraryPath();

// Custom encryption through libquilloen.so beside the program; same failure rules.
std::string CustomEncryptField(const std::string& program, const std::string& library, const std::string& value);
std::string CustomDecryptField(const std::string& program, const std::string& library, const std::string& text);

// The mode stored values are encoded in: 0 standard, 1 custom, 2 double. The
// settings store sets it at start-up.
extern int EncryptionMode;

// Mode 0: EncryptField(owner, v); 1: CustomEncryptField(v);
// 2: CustomEncryptField(EncryptField(owner, v)). Decoding reverses the steps.
std::string EncodeStoredValue(int mode, const std::string& owner, const std::string& value);
std::string DecodeStoredValue(int mode, const std::string& owner, const std::string& text);

// Keep loaded libraries between calls (default on); a replaced or removed
// library file is noticed at the next call either way.
void SetLibraryCaching(bool on);

} // namespace quillo
