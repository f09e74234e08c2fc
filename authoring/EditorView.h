// How the script editor looks and completes: Pascal colouring (comments dark
// grey, numbers blue and bold, strings blue) in a monospaced font, the glyph
// margin and the line-number gutter that fits the line count, and the
// completion list opened with Ctrl+Space or by typing "(".
#pragma once

class QsciScintilla;

namespace quillo::authoring {

// The editor's margins: the execution glyph at the left edge, then the numbers.
enum EditorMargin {
    kGlyphMargin = 0,
    kNumberMargin = 1
};

// Colouring, fonts, margins and the completion list's triggers.
void SetupScriptEditor(QsciScintilla& editor);
// Widens or narrows the number gutter to the digits of the line count.
void FitLineNumberMargin(QsciScintilla& editor);
// Opens the completion list; the word before the caret (up to one of "()[].",
// a blank or the line start) selects the first matching entry.
void ShowCompletionList(QsciScintilla& editor);

} // namespace quillo::authoring
