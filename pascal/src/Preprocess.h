#pragma once

// The directive preprocessor of debug runs: conditional compilation and
// include files. Skipped text and directives become blanks, so positions
// inside one file stay as written; a source map ties the joined text back
// to (file, offset) for messages, line events and runtime errors.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pascal {

struct SourceFile {
    std::string name;            // as shown in messages ("Unnamed" for the main text)
    std::string path;            // where it was read from (empty for the main text)
    std::vector<int> lineStarts; // character offset of each row
};

class SourceMap {
public:
    struct Segment {
        int outStart; // offset in the joined text
        int file;
        int fileStart; // offset in that file
    };
    std::vector<SourceFile> files;
    std::vector<Segment> segments; // ordered by outStart

    // Maps an offset of the joined text; file 0 and the identity if there is no map.
    void locate(int outPos, int& file, int& filePos) const;
    void rowCol(int file, int filePos, int& row, int& col) const;
};

struct PreprocessError {
    std::string text;
    int file;
    int pos; // offset in that file
};

using IncludeReader = std::function<bool(const std::string& path, std::string& text)>;

// Expands the directives of text (the main file); throws PreprocessError.
std::string preprocess(const std::string& text, const std::string& mainName, const std::string& includeDir,
                       const IncludeReader& read, SourceMap& map);

std::vector<int> lineStartsOf(std::string_view text);

} // namespace pascal
