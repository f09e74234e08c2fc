#pragma once

// The rows of a script's text, counted the same way by every program that
// reads a script file, so that an error names the same row everywhere.

#include <string>
#include <string_view>
#include <vector>

namespace pascal {

// "\r\n", "\n", a lone "\r" and the separators U+2029, U+FDD0 and U+FDD1
// (UTF-8) each end a line; a line end at the very end adds no line, and an
// empty text is one empty line. Other bytes pass unchanged.
std::vector<std::string> SplitSourceLines(std::string_view text);

} // namespace pascal
