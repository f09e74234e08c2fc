/*
 * Colours VBScript in a QScintilla editor by scanning raw bytes and giving each token one style
 * run. The editor calls styleText with a range. The method widens the range back to the start of
 * the line, then walks the bytes left to right so that every byte up to the end gets one run.
 * description, defaultColor and defaultFont give the names and looks of the five styles the enum
 * declares.
 */
#include "activescript/VBScriptLexer.h"

#include <Qsci/qsciscintilla.h>

#include <QColor>
#include <QFont>
#include <QSet>

namespace activescript {

namespace {

// Kept in lower case. The scanner lower-cases a word before the lookup, so If, IF and if all
// match. The set is built once, on first use.
const QSet<QByteArray>& vbKeywords()
{
    static const QSet<QByteArray> words = {
        "and",      "byref",    "byval",    "call",   "case",  "class",   "const",  "dim",  "do",       "each",
        "else",     "elseif",   "empty",    "end",    "eqv",   "erase",   "error",  "exit", "explicit", "false",
        "for",      "function", "get",      "goto",   "if",    "imp",     "in",     "is",   "let",      "loop",
        "me",       "mod",      "new",      "next",   "not",   "nothing", "null",   "on",   "option",   "or",
        "preserve", "private",  "property", "public", "redim", "resume",  "select", "set",  "step",     "sub",
        "then",     "to",       "true",     "until",  "wend",  "while",   "with",   "xor",  "default"};
    return words;
}

// Bytes from 0x80 up count as name characters, so each byte of a UTF-8 encoded letter stays inside
// its identifier's run.
bool nameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

} // namespace

VBScriptLexer::VBScriptLexer(QObject* parent) : QsciLexerCustom(parent) { }

QString VBScriptLexer::description(int style) const
{
    switch (style) {
    case Default:
        return QStringLiteral("Default");
    case Comment:
        return QStringLiteral("Comment");
    case String:
        return QStringLiteral("String");
    case Number:
        return QStringLiteral("Number");
    case Keyword:
        return QStringLiteral("Keyword");
    default:
        return {};
    }
}

QColor VBScriptLexer::defaultColor(int style) const
{
    switch (style) {
    case Comment:
        return QColor(0x00, 0x80, 0x00);
    case String:
        return QColor(0xA0, 0x20, 0x20);
    case Number:
        return QColor(0x80, 0x00, 0x80);
    case Keyword:
        return QColor(0x00, 0x00, 0xA0);
    default:
        return QColor(Qt::black);
    }
}

QFont VBScriptLexer::defaultFont(int style) const
{
    QFont f = QsciLexerCustom::defaultFont(style);
    f.setFamily(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::Monospace);
    f.setPointSize(10); // 13 pixels at 96 dots per inch
    f.setBold(style == Keyword);
    f.setItalic(style == Comment);
    return f;
}

void VBScriptLexer::styleText(int start, int end)
{
    QsciScintilla* ed = editor();
    if (!ed)
        return;
    // Nothing spans lines, so styling starts at the beginning of the line.
    const long line = ed->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, long(start));
    // Styling restarts at the line's first byte so that a token cut by the editor's range, such as
    // the middle of a string, is scanned from its beginning.
    start = int(ed->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line));
    const QByteArray text = ed->bytes(start, end);
    startStyling(start);
    // When the returned bytes end in a NUL, that byte is left unstyled.
    const qsizetype n = text.size() > 0 && text.back() == '\0' ? text.size() - 1 : text.size();
    qsizetype i = 0;
    while (i < n) {
        const char c = text[i];
        qsizetype j = i + 1;
        int style = Default;
        // Rem counts only as a whole word: "Rem note" starts a comment, while "Remove" or "xRem"
        // is an identifier.
        const bool remark = (c == 'r' || c == 'R') && i + 3 <= n && text.mid(i, 3).toLower() == "rem" &&
                            (i + 3 == n || !nameChar(text[i + 3])) && (i == 0 || !nameChar(text[i - 1]));
        // A comment runs to the end of the line and stops before the line break.
        if (c == '\'' || remark) {
            while (j < n && text[j] != '\n' && text[j] != '\r')
                ++j;
            style = Comment;
        } else if (c == '"') {
            // A doubled quote stays inside the string, and a string with no closing quote ends at
            // the newline. For "a""b" the run covers all six bytes.
            while (j < n && text[j] != '\n') {
                if (text[j] == '"') {
                    if (j + 1 < n && text[j + 1] == '"') {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            style = String;
        } else if ((c >= '0' && c <= '9') || (c == '&' && j < n && QByteArray("hHoO").contains(text[j]))) {
            while (j < n && (nameChar(text[j]) || text[j] == '.'))
                ++j;
            style = Number;
        } else if (nameChar(c)) {
            while (j < n && nameChar(text[j]))
                ++j;
            style = vbKeywords().contains(text.mid(i, j - i).toLower()) ? Keyword : Default;
        }
        // Anything else, such as a space or an operator, becomes a one-byte Default run. j is
        // always past i, so the loop always advances.
        setStyling(int(j - i), style);
        i = j;
    }
}

} // namespace activescript
