// The directive preprocessor of debug runs and the source map (Preprocess.h).

#include "pascal/src/Preprocess.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

namespace pascal {

std::vector<int> lineStartsOf(std::string_view text)
{
    std::vector<int> starts {0};
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n')
            starts.push_back(int(i + 1));
    return starts;
}

// Finds the last segment whose outStart is not greater than outPos, then offsets into that
// segment's file by the distance from the segment's start.
void SourceMap::locate(int outPos, int& file, int& filePos) const
{
    // With no segments the joined text is taken as file 0 unchanged.
    if (segments.empty()) {
        file = 0;
        filePos = outPos;
        return;
    }
    // upper_bound gives the first segment that starts after outPos, and stepping back one gives
    // the segment holding it. With segments (out 0, file 0, at 0) and (out 120, file 1, at 0),
    // outPos 130 maps to file 1, offset 10.
    auto it = std::upper_bound(segments.begin(), segments.end(), outPos,
                               [](int p, const Segment& s) { return p < s.outStart; });
    // A position before every segment falls back to the first one.
    if (it != segments.begin())
        --it;
    file = it->file;
    filePos = it->fileStart + (outPos - it->outStart);
}

// Turns a file offset into a 1-based row and column by binary search over that file's row starts.
void SourceMap::rowCol(int file, int filePos, int& row, int& col) const
{
    // An unknown file number or a negative offset gives row and column 0.
    if (file < 0 || size_t(file) >= files.size() || filePos < 0) {
        row = col = 0;
        return;
    }
    const auto& ls = files[size_t(file)].lineStarts;
    // The count of row starts at or before filePos is the 1-based row. With lineStarts {0, 3},
    // filePos 4 gives row 2 and column 4 - 3 + 1 = 2.
    auto it = std::upper_bound(ls.begin(), ls.end(), filePos);
    int r = std::max(1, int(it - ls.begin()));
    row = r;
    col = filePos - ls[size_t(r - 1)] + 1;
}

namespace {

// Limit on the include stack, where the main text counts as one entry.
constexpr int kMaxIncludeDepth = 32;

std::string upper(std::string_view s)
{
    std::string r(s);
    // The cast to unsigned char keeps toupper defined for bytes above 127.
    for (char& c : r)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

// Strips whitespace at both ends, so all-blank input gives an empty string.
std::string trim(std::string_view s)
{
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        --b;
    return std::string(s.substr(a, b - a));
}

// One open {$IFDEF} or {$IFNDEF} block. It is pushed at the directive and popped at {$ENDIF}.
struct Cond {
    int pos;       // of the opening directive
    bool parentOn; // text around the block is active
    bool on;       // the current branch is active
    // Set by {$ELSE}, so that a second {$ELSE} in the same block is rejected.
    bool sawElse;
};

// Copies active text to out and blanks the rest, acting on directives and recursing into include
// files. defines_ belongs to the expander, so symbols defined in an include stay set for the files
// that follow it.
class Expander {
public:
    // Keeps references to all three arguments, so they must outlive the expander.
    Expander(const std::string& includeDir, const IncludeReader& read, SourceMap& map)
        : includeDir_(includeDir), read_(read), map_(map)
    {
    }

    // Scans the text piece by piece: strings, // comments, (* *) comments, directives, brace
    // comments and plain runs. Each piece adds exactly its own length to out. conds is local, so a
    // block opened in a file must be closed in that same file.
    void file(int fileNo, const std::string& text, std::vector<int>& stack)
    {
        std::vector<Cond> conds;
        size_t i = 0, n = text.size();
        // A pushed branch's on already folds in active() at push time, so only the innermost block
        // needs checking.
        auto active = [&] { return conds.empty() || conds.back().on; };
        // Skipped text becomes one space per character, with newlines kept, so rows and columns
        // inside the file are unchanged.
        auto blankOrCopy = [&](size_t from, size_t to) {
            if (active()) {
                out.append(text, from, to - from);
            } else {
                for (size_t k = from; k < to; ++k)
                    out += text[k] == '\n' ? '\n' : ' ';
            }
        };
        auto fail = [&](const std::string& msg, size_t at) { throw PreprocessError {msg, fileNo, int(at)}; };
        // This segment ties the current end of out to offset 0 of this file.
        startSegment(fileNo, 0);
        while (i < n) {
            char c = text[i];
            size_t start = i;
            // Scanning strings whole stops a '{' or '//' inside quotes from being read as a
            // comment. A string ends at its closing quote or at the line end.
            if (c == '\'') {
                ++i;
                while (i < n && text[i] != '\'' && text[i] != '\n')
                    ++i;
                if (i < n && text[i] == '\'')
                    ++i;
                blankOrCopy(start, i);
            } else if (c == '/' && i + 1 < n && text[i + 1] == '/') {
                while (i < n && text[i] != '\n')
                    ++i;
                blankOrCopy(start, i);
            } else if (c == '(' && i + 1 < n && text[i + 1] == '*') {
                // An unclosed (* comment runs to the end of the text and raises no error.
                size_t e = text.find("*)", i + 2);
                i = e == std::string::npos ? n : e + 2;
                blankOrCopy(start, i);
            } else if (c == '{' && i + 1 < n && text[i + 1] == '$') {
                // A directive ends at its first '}'. A missing '}' is an error here, while an
                // unclosed plain brace comment is not.
                size_t e = text.find('}', i + 2);
                if (e == std::string::npos)
                    fail("Unterminated directive", start);
                i = e + 1;
                // For "{$ ifdef  Debug }" the body is "ifdef  Debug", the name is "IFDEF" and the
                // argument is "Debug".
                std::string body = trim(std::string_view(text).substr(start + 2, e - start - 2));
                size_t sp = 0;
                while (sp < body.size() && !std::isspace(static_cast<unsigned char>(body[sp])))
                    ++sp;
                std::string name = upper(body.substr(0, sp));
                std::string arg = trim(std::string_view(body).substr(sp));
                bool known = true;
                std::string includeName;
                if (name == "IFDEF" || name == "IFNDEF") {
                    if (arg.empty())
                        fail("Missing symbol after {$" + name + "}", start);
                    // The symbol is tested only inside active text, so a block nested in skipped
                    // text stays off. Symbols compare without case because both sides pass through
                    // upper.
                    bool on = active() && ((name == "IFDEF") == (defines_.count(upper(arg)) > 0));
                    // parentOn remembers whether the block's surroundings were active, which
                    // {$ELSE} needs.
                    conds.push_back({int(start), active(), on, false});
                } else if (name == "ELSE") {
                    if (conds.empty())
                        fail("{$ELSE} without {$IFDEF}", start);
                    if (conds.back().sawElse)
                        fail("Second {$ELSE} for one {$IFDEF}", start);
                    conds.back().sawElse = true;
                    // {$ELSE} flips the branch, but it can only switch on inside an active parent.
                    conds.back().on = conds.back().parentOn && !conds.back().on;
                } else if (name == "ENDIF") {
                    if (conds.empty())
                        fail("{$ENDIF} without {$IFDEF}", start);
                    conds.pop_back();
                } else if (name == "DEFINE" || name == "UNDEF") {
                    if (arg.empty())
                        fail("Missing symbol after {$" + name + "}", start);
                    // A define or undef in skipped text has no effect.
                    if (active()) {
                        if (name == "DEFINE")
                            defines_.insert(upper(arg));
                        else
                            defines_.erase(upper(arg));
                    }
                } else if (name == "I" || name == "INCLUDE") {
                    // Quotes around the name are dropped, so {$I 'a b.inc'} names "a b.inc".
                    if (arg.size() >= 2 && arg.front() == '\'' && arg.back() == '\'')
                        arg = arg.substr(1, arg.size() - 2);
                    if (arg.empty())
                        fail("Missing file name after {$I}", start);
                    // An include in skipped text is never read.
                    if (active())
                        includeName = arg;
                } else {
                    known = false; // other directives stay comments
                }
                // An unknown directive in active text is copied as written, so later stages see a
                // comment. Handled directives and all inactive text become blanks of the same
                // length.
                if (!known && active()) {
                    out.append(text, start, i - start);
                } else {
                    for (size_t k = start; k < i; ++k)
                        out += text[k] == '\n' ? '\n' : ' ';
                }
                // The included text is appended right after the blanked directive. A new segment
                // then maps the rest of out to this file just past the '}'.
                if (!includeName.empty()) {
                    include(fileNo, includeName, start, stack);
                    startSegment(fileNo, i);
                }
            } else if (c == '{') {
                size_t e = text.find('}', i + 1);
                // An unclosed brace comment runs to the end of the text.
                i = e == std::string::npos ? n : e + 1;
                blankOrCopy(start, i);
            } else {
                // A plain run stops at any character that could begin a string, a comment or a
                // directive.
                while (i < n && text[i] != '\'' && text[i] != '/' && text[i] != '(' && text[i] != '{')
                    ++i;
                // A '/' or '(' that starts no comment stops the run at once. Taking that one
                // character keeps the loop moving.
                if (i == start)
                    ++i;
                blankOrCopy(start, i);
            }
        }
        // A block still open at the end of the file is reported at the innermost opening
        // directive.
        if (!conds.empty())
            fail("Missing {$ENDIF} for this directive", size_t(conds.back().pos));
    }

    std::string out;

private:
    // Records that out, from its current length on, comes from fileNo starting at filePos.
    void startSegment(int fileNo, size_t filePos) { map_.segments.push_back({int(out.size()), fileNo, int(filePos)}); }

    // Resolves name against the including file's folder, or against includeDir for the main text,
    // which has an empty path. It then checks for cycles and depth, reads the file, registers it
    // and expands it recursively.
    void include(int fromFile, const std::string& name, size_t at, std::vector<int>& stack)
    {
        auto fail = [&](const std::string& msg) { throw PreprocessError {msg, fromFile, int(at)}; };
        namespace fs = std::filesystem;
        const SourceFile& from = map_.files[size_t(fromFile)];
        fs::path base = from.path.empty() ? fs::path(includeDir_) : fs::path(from.path).parent_path();
        fs::path p = fs::path(name).is_absolute() ? fs::path(name) : base / name;
        // Normalized paths let different spellings of one file match in the cycle check.
        std::string path = p.lexically_normal().string();
        // Any file on the current include stack would recurse forever if included again.
        for (int f : stack)
            if (map_.files[size_t(f)].path == path)
                fail("Include cycle: '" + name + "' is already being included");
        // The main text counts toward the depth, so at most 32 files can be open in one chain.
        if (int(stack.size()) >= kMaxIncludeDepth)
            fail("Include files nested too deeply");
        std::string text;
        // A missing reader and a reader that returns false are both reported as not found.
        if (!read_ || !read_(path, text))
            fail("Include file not found: '" + name + "'");
        // Each include gets a new file number, even when the same file was included earlier.
        int fileNo = int(map_.files.size());
        map_.files.push_back({name, path, lineStartsOf(text)});
        stack.push_back(fileNo);
        file(fileNo, text, stack);
        stack.pop_back();
    }

    const std::string& includeDir_;
    const IncludeReader& read_;
    SourceMap& map_;
    std::set<std::string> defines_;
};

} // namespace

// Clears the map and registers the main text as file 0 with an empty path, then expands it.
// Offsets of the result map back through map.locate and map.rowCol.
std::string preprocess(const std::string& text, const std::string& mainName, const std::string& includeDir,
                       const IncludeReader& read, SourceMap& map)
{
    map.files.clear();
    map.segments.clear();
    map.files.push_back({mainName, std::string(), lineStartsOf(text)});
    Expander x(includeDir, read, map);
    // Without includes the output is exactly as long as the input.
    x.out.reserve(text.size());
    // File 0 on the stack counts toward the depth limit. Its empty path never equals a resolved
    // include path.
    std::vector<int> stack {0};
    x.file(0, text, stack);
    return std::move(x.out);
}

} // namespace pascal
