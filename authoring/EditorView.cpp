// Colouring, gutter and completion of the script editor (EditorView.h).
#include "authoring/EditorView.h"

#include "authoring/EditorRules.h"

#include <Qsci/qscilexerpascal.h>
#include <Qsci/qsciscintilla.h>

#include <QEvent>
#include <QKeyEvent>
#include <QTimer>

#include <cstring>

namespace quillo::authoring {

namespace {

// The rows the completion list shows before it scrolls.
constexpr int kCompletionLines = 6;
// The list's intended width in pixels. Scintilla takes its maximum width in characters, so
// ShowCompletionList divides this by the font's average character width.
constexpr int kCompletionWidthPx = 350;

// The TypeWriter hint and fixed pitch keep a fallback font monospaced when Courier New is missing.
QFont editorFont()
{
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

void colourPascal(QsciScintilla& editor)
{
    auto* lexer = new QsciLexerPascal(&editor);
    const QFont font = editorFont();
    QFont bold = font;
    bold.setBold(true);
    lexer->setDefaultFont(font);
    // Style -1 applies to every style of the lexer and lays the base; the loops below then
    // override single styles.
    lexer->setFont(font, -1);
    lexer->setDefaultPaper(Qt::white);
    lexer->setPaper(Qt::white, -1);
    lexer->setColor(Qt::black, -1);
    const QColor darkGrey(128, 128, 128);
    for (int style : {QsciLexerPascal::Comment, QsciLexerPascal::CommentParenthesis, QsciLexerPascal::CommentLine})
        lexer->setColor(darkGrey, style);
    for (int style : {QsciLexerPascal::Number, QsciLexerPascal::HexNumber}) {
        lexer->setColor(Qt::blue, style);
        lexer->setFont(bold, style);
    }
    for (int style : {QsciLexerPascal::SingleQuotedString, QsciLexerPascal::UnclosedString, QsciLexerPascal::Character})
        lexer->setColor(Qt::blue, style);
    lexer->setFont(bold, QsciLexerPascal::Keyword);
    for (int style : {QsciLexerPascal::PreProcessor, QsciLexerPascal::PreProcessorParenthesis})
        lexer->setColor(Qt::darkGreen, style);
    // The lexer is a child of the editor, which owns it from here on.
    editor.setLexer(lexer);
}

// Opens the list on Ctrl+Space; typing "(" opens it through the added-character event.
class CompletionKeys : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Only Ctrl alone opens the list; Ctrl+Shift+Space passes on as an ordinary key.
            if (key->key() == Qt::Key_Space && key->modifiers() == Qt::ControlModifier) {
                ShowCompletionList(*static_cast<QsciScintilla*>(watched));
                // The event is consumed, so Scintilla does not also type a space.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void SetupScriptEditor(QsciScintilla& editor)
{
    colourPascal(editor);
    editor.setMarginType(kGlyphMargin, QsciScintilla::SymbolMargin);
    editor.setMarginWidth(kGlyphMargin, 14);
    // The glyph margin is 14 px wide and insensitive, so clicks in it select no line.
    editor.setMarginSensitivity(kGlyphMargin, false);
    editor.setMarginType(kNumberMargin, QsciScintilla::NumberMargin);
    editor.setMarginsFont(editorFont());
    FitLineNumberMargin(editor);
    // The gutter is refitted on every change of the line count, so going from 99 to 100 lines
    // widens it by one digit.
    QObject::connect(&editor, &QsciScintilla::linesChanged, &editor, [&editor] { FitLineNumberMargin(editor); });

    editor.installEventFilter(new CompletionKeys(&editor));
    // Opened once the character is in: "(" would otherwise end the new list at once.
    QObject::connect(&editor, &QsciScintillaBase::SCN_CHARADDED, &editor, [&editor](int ch) {
        if (ch == '(')
            QTimer::singleShot(0, &editor, [&editor] { ShowCompletionList(editor); });
    });
    // A header is no entry: choosing it inserts nothing.
    QObject::connect(&editor, qOverload<const char*, int>(&QsciScintillaBase::SCN_AUTOCSELECTION), &editor,
                     [&editor](const char* selection, int) {
                         if (IsCompletionHeader(QString::fromUtf8(selection)))
                             editor.SendScintilla(QsciScintillaBase::SCI_AUTOCCANCEL);
                     });
}

void FitLineNumberMargin(QsciScintilla& editor)
{
    // max(1, ...) keeps an empty editor at one digit.
    const int digits = int(QString::number(std::max(1, editor.lines())).size());
    // The width is measured from a string of nines one digit longer than the count: 250 lines
    // gives the width of "9999".
    editor.setMarginWidth(kNumberMargin, QString(digits + 1, QLatin1Char('9')));
}

void ShowCompletionList(QsciScintilla& editor)
{
    using Sci = QsciScintillaBase;
    const long pos = editor.SendScintilla(Sci::SCI_GETCURRENTPOS);
    const long lineStart =
        editor.SendScintilla(Sci::SCI_POSITIONFROMLINE, editor.SendScintilla(Sci::SCI_LINEFROMPOSITION, pos));
    long start = pos;
    // Walks back from the caret over the word being typed. It stops at a blank, a stop character
    // or the line start.
    while (start > lineStart) {
        const char c = char(editor.SendScintilla(Sci::SCI_GETCHARAT, start - 1));
        // The c check keeps strchr from matching the string's terminating zero when the character
        // is 0.
        if (c == ' ' || c == '\t' || (c && std::strchr(kCompletionStops, c)))
            break;
        --start;
    }
    // The newline separator matches the join below; entries contain spaces, so a space separator
    // would split them.
    editor.SendScintilla(Sci::SCI_AUTOCSETSEPARATOR, '\n');
    // Custom order keeps headers and sections in list order instead of requiring a sorted list.
    editor.SendScintilla(Sci::SCI_AUTOCSETORDER, Sci::SC_ORDER_CUSTOM);
    editor.SendScintilla(Sci::SCI_AUTOCSETIGNORECASE, 1);
    // With autohide off, the list stays open while the typed word matches nothing. With
    // cancel-at-start off, it stays open when the caret moves back past the word's start.
    editor.SendScintilla(Sci::SCI_AUTOCSETAUTOHIDE, 0L);
    editor.SendScintilla(Sci::SCI_AUTOCSETCANCELATSTART, 0L);
    editor.SendScintilla(Sci::SCI_AUTOCSETMAXHEIGHT, kCompletionLines);
    const int charWidth = std::max(1, QFontMetrics(editorFont()).averageCharWidth());
    editor.SendScintilla(Sci::SCI_AUTOCSETMAXWIDTH, kCompletionWidthPx / charWidth);
    // Typing one of these characters closes the list, the same characters that end the word scan
    // above.
    editor.SendScintilla(Sci::SCI_AUTOCSTOPS, 0UL, kCompletionStops);
    const QByteArray list = CompletionEntries().join(QLatin1Char('\n')).toUtf8();
    // pos - start is the length of the word already typed, which Scintilla uses to select the
    // first match. With "Fi" typed it is 2.
    editor.SendScintilla(Sci::SCI_AUTOCSHOW, static_cast<unsigned long>(pos - start), list.constData());
}

} // namespace quillo::authoring
