#pragma once

// Readable text of a script value for the debugger: strings quoted, numbers,
// booleans, enumerations by name, records and arrays in parentheses.

#include "pascal/src/Types.h"

#include <string>

namespace pascal {

std::string valueText(const Type* t, const Value& v);

} // namespace pascal
