#pragma once

// Script strings are held as UTF-8 but measured and cut in UTF-16 code units,
// as the language counts characters. A lone surrogate (from Mid or ChrW) is
// kept in its three-byte form so that it survives the round trip.

#include <string>
#include <string_view>

namespace vbscript::text {

bool isAscii(std::string_view s);
std::u16string toUnits(std::string_view s);
std::string fromUnits(std::u16string_view u);
// Number of UTF-16 code units.
size_t length(std::string_view s);

char16_t lowerUnit(char16_t c);
char16_t upperUnit(char16_t c);
std::u16string lower(std::u16string u);
std::u16string upper(std::u16string u);
std::string lower(std::string_view s);
std::string upper(std::string_view s);

// Windows-1252, the code page of Chr and Asc; -1 when the character has no code.
int ansiCode(char16_t c);
char16_t fromAnsi(int code);

} // namespace vbscript::text
