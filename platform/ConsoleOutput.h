// Lines for a terminal or a log: UTF-8, a line break, flushed at once so that
// output of unattended runs interleaves correctly with other processes.
// Nothing a page or a script wrote reaches the terminal raw: parameter values
// are masked (Secrets.h) and control characters escaped.
#pragma once

#include <QString>
#include <cstdio>

namespace quillo {

enum class LineBreaks {
    Escape, // "\n" shown as the two characters: one message stays one line
    Keep    // the text's own line breaks ("\n", "\r\n") start new lines
};

// text with its control characters written out: C0 controls and DEL as "\xHH"
// ("\n", "\r", "\t" by name), C1 controls as "\u0080".."\u009f", and the bidi
// embeddings, overrides and isolates (U+202A..U+202E, U+2066..U+2069) as
// "\u202e" and so on. With LineBreaks::Keep, line breaks and tabs stay.
QString EscapeControls(const QString& text, LineBreaks breaks = LineBreaks::Escape);

// Prints the text with secrets masked and controls escaped; the text's own
// line breaks (the program's messages, a script's Writeln) are kept.
void PrintLine(const QString& line, std::FILE* out = stdout);

// A line kept at the bottom of a terminal (a run's progress): PrintLine takes
// it away before it prints and draws it again after, so that printed lines and
// the kept line never share a row.
class KeptLine {
public:
    virtual ~KeptLine() = default;
    virtual void hide() = 0;
    virtual void show() = 0;
};
// The kept line, or none (null); one at a time.
void SetKeptLine(KeptLine* line);

// Ends the process at once with the given status, output flushed.
[[noreturn]] void TerminateProgram(int status);

} // namespace quillo
