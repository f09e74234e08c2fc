#pragma once

// Tokens of the dialect and the lexer that produces them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pascal {

enum class Tok {
    End,
    Ident,
    IntLit,
    RealLit,
    StrLit,
    // symbols
    Plus,
    Minus,
    Star,
    Slash,
    Eq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge,
    LParen,
    RParen,
    LBrack,
    RBrack,
    Comma,
    Semi,
    Colon,
    Assign,
    Dot,
    DotDot,
    Caret,
    At,
    // keywords
    And,
    Array,
    As,
    Begin,
    Case,
    Const,
    Constructor,
    Div,
    Do,
    Downto,
    Else,
    End_,
    Except,
    Finally,
    For,
    Forward,
    Function,
    Goto,
    If,
    In,
    Is,
    Mod,
    Nil,
    Not,
    Of,
    On,
    Or,
    Out,
    Procedure,
    Program,
    Property,
    Raise,
    Record,
    Repeat,
    Set,
    Shl,
    Shr,
    String,
    Then,
    To,
    Try,
    Type,
    Unit,
    Until,
    Uses,
    Var,
    While,
    With,
    Xor,
};

struct Token {
    Tok kind = Tok::End;
    int pos = 0;      // character offset
    std::string text; // identifier (as written) or string literal value
    int64_t ival = 0;
    double rval = 0;
};

struct LexError {
    std::string text;
    int pos;
};

// Splits the whole text into tokens up front; throws LexError.
std::vector<Token> tokenize(std::string_view src);
const char* tokName(Tok t);

} // namespace pascal
