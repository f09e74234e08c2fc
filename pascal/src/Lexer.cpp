// The lexer: keywords, identifiers, numbers and string literals (with #n
// characters joined), comments, each token with its character offset.

#include "pascal/src/Lexer.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

namespace pascal {

// The table is built once on first use. Its keys are lowercase and tokenize looks words up
// lowercased, so keywords match in any case.
static const std::unordered_map<std::string, Tok>& keywords()
{
    static const std::unordered_map<std::string, Tok> k = {
        {"and", Tok::And},
        {"array", Tok::Array},
        {"as", Tok::As},
        {"begin", Tok::Begin},
        {"case", Tok::Case},
        {"const", Tok::Const},
        {"constructor", Tok::Constructor},
        {"div", Tok::Div},
        {"do", Tok::Do},
        {"downto", Tok::Downto},
        {"else", Tok::Else},
        {"end", Tok::End_},
        {"except", Tok::Except},
        {"finally", Tok::Finally},
        {"for", Tok::For},
        {"forward", Tok::Forward},
        {"function", Tok::Function},
        {"goto", Tok::Goto},
        {"if", Tok::If},
        {"in", Tok::In},
        {"is", Tok::Is},
        {"mod", Tok::Mod},
        {"nil", Tok::Nil},
        {"not", Tok::Not},
        {"of", Tok::Of},
        {"on", Tok::On},
        {"or", Tok::Or},
        {"out", Tok::Out},
        {"procedure", Tok::Procedure},
        {"program", Tok::Program},
        {"property", Tok::Property},
        {"raise", Tok::Raise},
        {"record", Tok::Record},
        {"repeat", Tok::Repeat},
        {"set", Tok::Set},
        {"shl", Tok::Shl},
        {"shr", Tok::Shr},
        {"string", Tok::String},
        {"then", Tok::Then},
        {"to", Tok::To},
        {"try", Tok::Try},
        {"type", Tok::Type},
        {"unit", Tok::Unit},
        {"until", Tok::Until},
        {"uses", Tok::Uses},
        {"var", Tok::Var},
        {"while", Tok::While},
        {"with", Tok::With},
        {"xor", Tok::Xor},
    };
    return k;
}

// Gives the text used in error messages. Symbols have fixed strings. A keyword is found by a
// linear search of the table and written into a thread_local buffer, so its pointer stays valid
// only until the next keyword name on the same thread. Anything else reads "token".
const char* tokName(Tok t)
{
    switch (t) {
    case Tok::End:
        return "end of file";
    case Tok::Ident:
        return "identifier";
    case Tok::IntLit:
    case Tok::RealLit:
        return "number";
    case Tok::StrLit:
        return "string";
    case Tok::Plus:
        return "'+'";
    case Tok::Minus:
        return "'-'";
    case Tok::Star:
        return "'*'";
    case Tok::Slash:
        return "'/'";
    case Tok::Eq:
        return "'='";
    case Tok::Ne:
        return "'<>'";
    case Tok::Lt:
        return "'<'";
    case Tok::Le:
        return "'<='";
    case Tok::Gt:
        return "'>'";
    case Tok::Ge:
        return "'>='";
    case Tok::LParen:
        return "'('";
    case Tok::RParen:
        return "')'";
    case Tok::LBrack:
        return "'['";
    case Tok::RBrack:
        return "']'";
    case Tok::Comma:
        return "','";
    case Tok::Semi:
        return "';'";
    case Tok::Colon:
        return "':'";
    case Tok::Assign:
        return "':='";
    case Tok::Dot:
        return "'.'";
    case Tok::DotDot:
        return "'..'";
    case Tok::Caret:
        return "'^'";
    case Tok::At:
        return "'@'";
    default:
        break;
    }
    for (const auto& [name, tok] : keywords())
        if (tok == t) {
            static thread_local std::string buf;
            buf = "'" + name + "'";
            return buf.c_str();
        }
    return "token";
}

// The whole text is scanned in one pass. Each turn skips blanks and comments and then reads one
// token. The result always ends with a Tok::End token placed at the text's length.
std::vector<Token> tokenize(std::string_view s)
{
    std::vector<Token> out;
    out.reserve(s.size() / 4 + 16);
    size_t i = 0, n = s.size();
    // Every lexical error throws a LexError carrying the character offset it points at.
    auto err = [&](const std::string& text, size_t at) { throw LexError {text, int(at)}; };
    while (true) {
        // blanks and comments
        while (i < n) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
                ++i;
            } else if (c == '/' && i + 1 < n && s[i + 1] == '/') {
                while (i < n && s[i] != '\n')
                    ++i;
            } else if (c == '{') {
                size_t start = i;
                size_t e = s.find('}', i + 1);
                if (e == std::string_view::npos)
                    err("Unterminated comment", start);
                i = e + 1;
            } else if (c == '(' && i + 1 < n && s[i + 1] == '*') {
                size_t start = i;
                // The search begins after the two opening characters, so "(*)" does not close
                // itself.
                size_t e = s.find("*)", i + 2);
                if (e == std::string_view::npos)
                    err("Unterminated comment", start);
                i = e + 2;
            } else {
                break;
            }
        }
        Token t;
        // The offset is taken after skipping, so it is the token's first character.
        t.pos = int(i);
        if (i >= n) {
            t.kind = Tok::End;
            out.push_back(std::move(t));
            return out;
        }
        unsigned char c = static_cast<unsigned char>(s[i]);
        // Identifiers keep their spelling in text while a lowercased copy is looked up. For
        // example, "BEGIN" becomes Tok::Begin with text "BEGIN".
        if (std::isalpha(c) || c == '_') {
            size_t b = i;
            while (i < n && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_'))
                ++i;
            t.text.assign(s.substr(b, i - b));
            std::string low = t.text;
            for (char& ch : low)
                ch = char(std::tolower(static_cast<unsigned char>(ch)));
            auto it = keywords().find(low);
            t.kind = it == keywords().end() ? Tok::Ident : it->second;
        } else if (std::isdigit(c) || (c == '$' && i + 1 < n && std::isxdigit(static_cast<unsigned char>(s[i + 1])))) {
            size_t b = i;
            if (c == '$') {
                ++i;
                uint64_t v = 0;
                size_t digits = 0;
                while (i < n && std::isxdigit(static_cast<unsigned char>(s[i]))) {
                    v = v * 16 + uint64_t(std::isdigit(static_cast<unsigned char>(s[i]))
                                              ? s[i] - '0'
                                              : (std::tolower(static_cast<unsigned char>(s[i])) - 'a' + 10));
                    ++i;
                    // More than 16 digits is an error even when they are leading zeros: 17 digits
                    // fail although the value is small. Sixteen digits fill the uint64, so
                    // $FFFFFFFFFFFFFFFF gives -1 as an Int64.
                    if (++digits > 16)
                        err("Number out of range", b);
                }
                t.kind = Tok::IntLit;
                t.ival = int64_t(v);
            } else {
                while (i < n && std::isdigit(static_cast<unsigned char>(s[i])))
                    ++i;
                bool real = false;
                // A fraction needs a digit after the dot. So "1..5" lexes as 1, '..', 5, and "1."
                // as an integer followed by a dot.
                if (i + 1 < n && s[i] == '.' && std::isdigit(static_cast<unsigned char>(s[i + 1]))) {
                    real = true;
                    ++i;
                    while (i < n && std::isdigit(static_cast<unsigned char>(s[i])))
                        ++i;
                }
                // An exponent is taken only when digits follow it: "1e5" is a real, but in "2e"
                // the 'e' is left to start an identifier.
                if (i < n && (s[i] == 'e' || s[i] == 'E')) {
                    size_t j = i + 1;
                    if (j < n && (s[j] == '+' || s[j] == '-'))
                        ++j;
                    if (j < n && std::isdigit(static_cast<unsigned char>(s[j]))) {
                        real = true;
                        i = j;
                        while (i < n && std::isdigit(static_cast<unsigned char>(s[i])))
                            ++i;
                    }
                }
                std::string num(s.substr(b, i - b));
                if (real) {
                    t.kind = Tok::RealLit;
                    t.rval = std::strtod(num.c_str(), nullptr);
                } else {
                    t.kind = Tok::IntLit;
                    uint64_t v = 0;
                    for (char d : num) {
                        uint64_t nv = v * 10 + uint64_t(d - '0');
                        // nv / 10 != v catches uint64 wraparound, and the second test catches
                        // values past INT64_MAX. So 9223372036854775808 becomes a real.
                        if (nv / 10 != v || nv > uint64_t(INT64_MAX)) {
                            // too big for Int64: a real, as Delphi does
                            t.kind = Tok::RealLit;
                            t.rval = std::strtod(num.c_str(), nullptr);
                            break;
                        }
                        v = nv;
                    }
                    t.ival = int64_t(v);
                }
            }
        } else if (c == '\'' || c == '#') {
            t.kind = Tok::StrLit;
            // Quoted parts and #codes written without blanks between them join into one string
            // token. For example, 'a'#13#10'b' gives four characters.
            while (i < n && (s[i] == '\'' || s[i] == '#')) {
                if (s[i] == '\'') {
                    size_t start = i;
                    ++i;
                    while (true) {
                        // A string may not run past the end of its line.
                        if (i >= n || s[i] == '\n')
                            err("Unterminated string", start);
                        if (s[i] == '\'') {
                            // A doubled quote inside the literal is one quote, so 'it''s' gives
                            // it's.
                            if (i + 1 < n && s[i + 1] == '\'') {
                                t.text += '\'';
                                i += 2;
                                continue;
                            }
                            ++i;
                            break;
                        }
                        t.text += s[i++];
                    }
                } else {
                    // A #code is decimal or, after '$', hex, and must be 0 to 255. The check runs
                    // on each digit, so a long digit run fails before v can overflow; #256 is an
                    // error.
                    size_t start = i;
                    ++i;
                    int64_t v = 0;
                    if (i < n && s[i] == '$') {
                        ++i;
                        if (i >= n || !std::isxdigit(static_cast<unsigned char>(s[i])))
                            err("Invalid character code", start);
                        while (i < n && std::isxdigit(static_cast<unsigned char>(s[i]))) {
                            v = v * 16 + (std::isdigit(static_cast<unsigned char>(s[i]))
                                              ? s[i] - '0'
                                              : (std::tolower(static_cast<unsigned char>(s[i])) - 'a' + 10));
                            ++i;
                            if (v > 255)
                                err("Invalid character code", start);
                        }
                    } else {
                        if (i >= n || !std::isdigit(static_cast<unsigned char>(s[i])))
                            err("Invalid character code", start);
                        while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) {
                            v = v * 10 + (s[i] - '0');
                            ++i;
                            if (v > 255)
                                err("Invalid character code", start);
                        }
                    }
                    t.text += char(v);
                }
            }
        } else {
            ++i;
            // two consumes the next character only when it matches, turning '<' into '<>' or '<='
            // and ':' into ':='.
            auto two = [&](char next) {
                if (i < n && s[i] == next) {
                    ++i;
                    return true;
                }
                return false;
            };
            switch (c) {
            case '+':
                t.kind = Tok::Plus;
                break;
            case '-':
                t.kind = Tok::Minus;
                break;
            case '*':
                t.kind = Tok::Star;
                break;
            case '/':
                t.kind = Tok::Slash;
                break;
            case '=':
                t.kind = Tok::Eq;
                break;
            case '<':
                t.kind = two('>') ? Tok::Ne : (two('=') ? Tok::Le : Tok::Lt);
                break;
            case '>':
                t.kind = two('=') ? Tok::Ge : Tok::Gt;
                break;
            case '(':
                t.kind = Tok::LParen;
                break;
            case ')':
                t.kind = Tok::RParen;
                break;
            case '[':
                t.kind = Tok::LBrack;
                break;
            case ']':
                t.kind = Tok::RBrack;
                break;
            case ',':
                t.kind = Tok::Comma;
                break;
            case ';':
                t.kind = Tok::Semi;
                break;
            case ':':
                t.kind = two('=') ? Tok::Assign : Tok::Colon;
                break;
            case '.':
                t.kind = two('.') ? Tok::DotDot : Tok::Dot;
                break;
            case '^':
                t.kind = Tok::Caret;
                break;
            case '@':
                t.kind = Tok::At;
                break;
            default: {
                // Printable characters are quoted as themselves and others shown as #code. The
                // offset is i - 1 because i has already moved past the character.
                char buf[64];
                if (c >= 32 && c < 127)
                    std::snprintf(buf, sizeof buf, "Illegal character '%c'", c);
                else
                    std::snprintf(buf, sizeof buf, "Illegal character #%d", int(c));
                err(buf, i - 1);
            }
            }
        }
        out.push_back(std::move(t));
    }
}

} // namespace pascal
