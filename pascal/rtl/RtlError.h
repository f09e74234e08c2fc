#pragma once

#include <stdexcept>
#include <string>

namespace pascal::rtl {

// Every failure of a runtime-library routine: a short plain text that the
// engine turns into the script's runtime error.
struct RtlError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace pascal::rtl
