/*
 * Rewrites JScript text so that a call used as an assignment target becomes a property reference
 * the engine accepts. The Scanner splits the text into tokens holding byte offsets, skipping
 * blanks and comments. The Rewriter takes each ')' followed by an assignment operator, walks back
 * to its '(' and the member or call chain before it, and records a replacement for that span. The
 * replacements are spliced into a copy, and every byte outside them stays.
 */
#include "activescript/JsCallAssignments.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <vector>

namespace activescript {

namespace {

enum class Kind { Name, Number, String, Regex, Punct };

struct Token {
    Kind kind;
    size_t begin, end;
};

bool isNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || static_cast<unsigned char>(c) >= 0x80;
}

// Words after which a name is no callee, and after which "/" opens a regular expression.
bool isKeyword(std::string_view w)
{
    // A keyword before '(' is no callee (if (x) = 1 stays), a keyword ends a chain walked back by
    // expressionStart, and '/' after one opens a regex (return /a/).
    static constexpr std::array<std::string_view, 24> words {
        "if",   "while", "for",  "switch", "with",  "catch",      "return",   "typeof",
        "void", "delete", "throw", "new",  "in",    "of",         "instanceof", "function",
        "case", "do",    "else", "yield",  "await", "import",     "export",   "var"};
    return std::find(words.begin(), words.end(), w) != words.end();
}

class Scanner {
public:
    explicit Scanner(const std::string& s) : s_(s) { }

    std::vector<Token> tokens()
    {
        std::vector<Token> out;
        // The comma operator skips blanks and comments before each length check, so trailing
        // blanks produce no token.
        while (skipBlanks(), i_ < s_.size()) {
            const size_t begin = i_;
            const char c = s_[i_];
            if (isNameChar(c) && !std::isdigit(static_cast<unsigned char>(c))) {
                while (i_ < s_.size() && isNameChar(s_[i_]))
                    ++i_;
                out.push_back({Kind::Name, begin, i_});
            } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                       (c == '.' && i_ + 1 < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_ + 1])))) {
                // A number takes every following name character and dot, so 0x1F, 1.5e3 and
                // 1..toString each stay a single Number token.
                while (i_ < s_.size() && (isNameChar(s_[i_]) || s_[i_] == '.'))
                    ++i_;
                out.push_back({Kind::Number, begin, i_});
            } else if (c == '"' || c == '\'' || c == '`') {
                skipQuoted(c);
                out.push_back({Kind::String, begin, i_});
            } else if (c == '/' && regexAllowed(out)) {
                skipRegex();
                out.push_back({Kind::Regex, begin, i_});
            } else {
                i_ += punctuatorLength();
                out.push_back({Kind::Punct, begin, i_});
            }
        }
        return out;
    }

private:
    void skipBlanks()
    {
        while (i_ < s_.size()) {
            if (std::isspace(static_cast<unsigned char>(s_[i_]))) {
                ++i_;
            } else if (s_.compare(i_, 2, "//") == 0) {
                while (i_ < s_.size() && s_[i_] != '\n')
                    ++i_;
            } else if (s_.compare(i_, 2, "/*") == 0) {
                const size_t end = s_.find("*/", i_ + 2);
                i_ = end == std::string::npos ? s_.size() : end + 2;
            } else {
                return;
            }
        }
    }

    void skipQuoted(char quote)
    {
        ++i_;
        int braces = 0; // inside a template's ${...}
        // Scans to the closing quote, skipping each backslash-escaped character; a template counts
        // the braces of ${...} so a quote inside one does not end it, and a non-template string
        // also ends at a line break.
        while (i_ < s_.size()) {
            const char c = s_[i_++];
            if (c == '\\')
                ++i_;
            else if (quote == '`' && c == '$' && i_ < s_.size() && s_[i_] == '{')
                ++braces, ++i_;
            else if (braces > 0 && c == '}')
                --braces;
            else if (braces == 0 && c == quote)
                return;
            else if (quote != '`' && c == '\n')
                return;
        }
    }

    void skipRegex()
    {
        ++i_;
        // Inside a character class a '/' does not end the regex, so /[/]/ scans whole; the scan
        // also stops at a line break.
        bool inClass = false;
        while (i_ < s_.size() && s_[i_] != '\n') {
            const char c = s_[i_++];
            if (c == '\\')
                ++i_;
            else if (c == '[')
                inClass = true;
            else if (c == ']')
                inClass = false;
            else if (c == '/' && !inClass)
                break;
        }
        while (i_ < s_.size() && isNameChar(s_[i_]))
            ++i_;
    }

    bool regexAllowed(const std::vector<Token>& out) const
    {
        if (out.empty())
            return true;
        const Token& t = out.back();
        const std::string_view text(s_.data() + t.begin, t.end - t.begin);
        if (t.kind == Kind::Name)
            return isKeyword(text);
        if (t.kind != Kind::Punct)
            return false;
        // After ')', ']', '++' or '--' a value has just ended, so '/' is division; after any other
        // punctuator it opens a regex.
        return text != ")" && text != "]" && text != "++" && text != "--";
    }

    size_t punctuatorLength() const
    {
        // Longer operators come before those that are their prefixes, so the longest one matches:
        // '===' wins over '==', and '==' keeps f(x) == 1 from looking like an assignment. Anything
        // unlisted, '=' included, is one character.
        static constexpr std::array<std::string_view, 30> operators {
            ">>>=", "===", "!==", ">>>", "<<=", ">>=", "**=", "...", "&&=", "||=", "?" "?=", "=>", "==", "!=", "<=",
            ">=",   "&&",  "||",  "?" "?",  "++",  "--",  "+=",  "-=",  "*=",  "/=",  "%=", "&=", "|=", "^=", "<<"};
        for (std::string_view op : operators)
            if (s_.compare(i_, op.size(), op) == 0)
                return op.size();
        return 1;
    }

    const std::string& s_;
    size_t i_ = 0;
};

class Rewriter {
public:
    explicit Rewriter(const std::string& s) : s_(s), t_(Scanner(s).tokens()) { }

    std::string run()
    {
        struct Edit {
            size_t begin, end;
            std::string text;
        };
        std::vector<Edit> edits;
        // In d.Item("a") = 2 the tokens are d . Item ( "a" ) = 2; the ')' at 5 is followed by '=',
        // its '(' is at 3, Item becomes the name, the chain shrinks to d, and the span becomes
        // __quilloPutRef(d, "Item", ["a"]).value.
        for (size_t i = 0; i + 1 < t_.size(); ++i) {
            if (!is(i, ")") || !isAssignment(i + 1))
                continue;
            const long open = match(long(i));
            // An opening bracket at index 0 has no callee before it, and -1 means no match or a
            // brace.
            if (open <= 0)
                continue;
            long calleeEnd = open - 1;
            std::string name;
            // obj.name(args) passes the member's name with obj as target; a bare callee such as
            // d("a") keeps the empty name, the same one the prelude's apply trap uses.
            if (t_[size_t(calleeEnd)].kind == Kind::Name && calleeEnd >= 2 && is(size_t(calleeEnd - 1), ".")) {
                name = text(size_t(calleeEnd));
                calleeEnd -= 2;
            } else if (t_[size_t(calleeEnd)].kind == Kind::Name && isKeyword(text(size_t(calleeEnd)))) {
                continue;
            }
            const long start = expressionStart(calleeEnd);
            // Skips constructions (new X(a) = 1) and chains for which expressionStart returns -1.
            if (start < 0 || (start > 0 && t_[size_t(start - 1)].kind == Kind::Name && text(size_t(start - 1)) == "new"))
                continue;
            const Token& first = t_[size_t(start)];
            const Token& calleeLast = t_[size_t(calleeEnd)];
            const Token& argsOpen = t_[size_t(open)];
            const Token& argsClose = t_[i];
            std::string replacement = "__quilloPutRef(";
            replacement += s_.substr(first.begin, calleeLast.end - first.begin);
            replacement += ", \"" + name + "\", [";
            // What stood between the object and its arguments (blanks, comments)
            // goes; its line ends stay.
            for (size_t k = calleeLast.end; k < argsOpen.begin; ++k)
                if (s_[k] == '\n' || s_[k] == '\r')
                    replacement += s_[k];
            replacement += s_.substr(argsOpen.end, argsClose.begin - argsOpen.end);
            replacement += "]).value";
            edits.push_back({first.begin, argsClose.end, std::move(replacement)});
        }
        std::string out;
        size_t at = 0;
        // Edits are in the order of their closing brackets; one that begins before the previous
        // kept edit ended overlaps it and is dropped, and the bytes between edits are copied
        // unchanged.
        for (const Edit& e : edits) {
            if (e.begin < at)
                continue; // one inside another: the outer one was taken
            out.append(s_, at, e.begin - at);
            out += e.text;
            at = e.end;
        }
        out.append(s_, at, std::string::npos);
        return out;
    }

private:
    std::string text(size_t k) const { return s_.substr(t_[k].begin, t_[k].end - t_[k].begin); }
    bool is(size_t k, std::string_view p) const
    {
        return t_[k].kind == Kind::Punct && std::string_view(s_.data() + t_[k].begin, t_[k].end - t_[k].begin) == p;
    }

    bool isAssignment(size_t k) const
    {
        static constexpr std::array<std::string_view, 16> ops {"=",   "+=",  "-=",  "*=",  "/=",   "%=",  "<<=", ">>=",
                                                               ">>>=", "&=", "|=",  "^=",  "**=", "&&=", "||=", "?" "?="};
        return std::any_of(ops.begin(), ops.end(), [&](std::string_view op) { return is(k, op); });
    }

    // The opening bracket of the group that the bracket at k closes, or -1.
    long match(long k) const
    {
        // Each closer deepens and each opener of any kind lessens the depth; the opener that
        // brings it back to zero is the match, and a brace there yields -1, so a block or object
        // literal is never taken for arguments.
        int depth = 0;
        for (long j = k; j >= 0; --j) {
            if (is(size_t(j), ")") || is(size_t(j), "]") || is(size_t(j), "}"))
                ++depth;
            else if (is(size_t(j), "(") || is(size_t(j), "[") || is(size_t(j), "{"))
                if (--depth == 0)
                    return is(size_t(j), "{") ? -1 : j;
        }
        return -1;
    }

    // The first token of the member/call chain that ends at token k, or -1.
    long expressionStart(long k) const
    {
        while (k >= 0) {
            // For a.b(1).c, run passes the ')' after 1: b precedes its group, so the walk
            // continues at b, steps over '.' to a and returns a's index.
            if (is(size_t(k), ")") || is(size_t(k), "]")) {
                const long open = match(k);
                if (open < 0)
                    return -1;
                const bool applied = open > 0 && (is(size_t(open - 1), ")") || is(size_t(open - 1), "]") ||
                                                  (t_[size_t(open - 1)].kind == Kind::Name &&
                                                   !isKeyword(text(size_t(open - 1)))));
                // A group applied to nothing, such as (a || b), is itself the start of the chain.
                if (!applied)
                    return open;
                k = open - 1;
                continue;
            }
            const Kind kind = t_[size_t(k)].kind;
            // A chain cannot end in an operator, regex or keyword, so such a target is left as
            // written.
            if (kind == Kind::Punct || kind == Kind::Regex || (kind == Kind::Name && isKeyword(text(size_t(k)))))
                return -1;
            if (k >= 2 && is(size_t(k - 1), ".")) {
                k -= 2;
                continue;
            }
            return k;
        }
        return -1;
    }

    const std::string& s_;
    std::vector<Token> t_;
};

} // namespace

std::string RewriteCallAssignments(const std::string& source)
{
    // Every rewrite needs a ')', so text without one is returned as it came, without tokenizing.
    if (source.find(')') == std::string::npos)
        return source;
    return Rewriter(source).run();
}

} // namespace activescript
