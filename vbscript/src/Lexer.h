#pragma once

// Splits a script into tokens: names (with their lower-case form, which the
// parser compares keywords with), literals, operators and statement ends
// (a line end or ':'). Line continuations and comments are dropped.

#include "vbscript/Variant.h"

#include <string>
#include <string_view>
#include <vector>

namespace vbscript {

enum class Tok {
    End,
    Eos, // end of statement: a line end or ':'
    Name,
    Literal,
    Punct,
};

struct Token {
    Tok kind = Tok::End;
    std::string text;  // as written (Name, Punct)
    std::string lower; // Name in lower case
    Variant value;     // Literal
    int line = 1;
    int col = 1;
    bool spaceBefore = false;
    bool bracketed = false; // [name]: never a keyword
    bool is(std::string_view keyword) const { return kind == Tok::Name && lower == keyword; }
    bool punct(std::string_view p) const { return kind == Tok::Punct && text == p; }
};

// Throws ScriptError (a compilation error) at the offending character.
std::vector<Token> tokenize(std::string_view source);

} // namespace vbscript
