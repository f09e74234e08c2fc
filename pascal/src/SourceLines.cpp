// Splitting a script's text into rows.
#include "pascal/SourceLines.h"

namespace pascal {

namespace {

// The length of the line end at text[i], or 0.
size_t lineEndAt(std::string_view text, size_t i)
{
    // Returns 1 for a lone LF or CR, 2 for CRLF, and 3 for each of the listed three-byte
    // sequences.
    const char c = text[i];
    if (c == '\n')
        return 1;
    if (c == '\r')
        return i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
    if (static_cast<unsigned char>(c) == 0xE2 && text.substr(i, 3) == "\xE2\x80\xA9")
        return 3;
    if (static_cast<unsigned char>(c) == 0xEF &&
        (text.substr(i, 3) == "\xEF\xB7\x90" || text.substr(i, 3) == "\xEF\xB7\x91"))
        return 3;
    return 0;
}

} // namespace

// Splits the text at every line end that lineEndAt recognizes, dropping the line ends themselves.
// "a\r\nb\n" gives {"a", "b"}.
std::vector<std::string> SplitSourceLines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        const size_t end = lineEndAt(text, i);
        if (end == 0) {
            ++i;
            continue;
        }
        lines.emplace_back(text.substr(start, i - start));
        i += end;
        start = i;
    }
    // A final row without a line end is kept. Empty text still gives one empty row, but a trailing
    // line end adds no empty row.
    if (start < text.size() || lines.empty())
        lines.emplace_back(text.substr(start));
    return lines;
}

} // namespace pascal
