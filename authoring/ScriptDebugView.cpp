// The debugger's display and commands in the editor (ScriptDebugView.h).
#include "authoring/ScriptDebugView.h"
#include "locale/Lang.h"

#include "authoring/DebugSession.h"
#include "authoring/EditorView.h"
#include "authoring/ScriptEditor.h"

#include "platform/Prompts.h"
#include "authoring/Script.h"

#include <Qsci/qsciscintilla.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QToolTip>

namespace quillo::authoring {

namespace {

// Markers: the glyph, and one line background per colour.
enum Marker {
    // Marker numbers passed to QScintilla; kGlyph's bit (1 << 1) is the only bit in the glyph
    // margin's mask, and the three background markers colour whole lines.
    kGlyph = 1,
    kRedBack = 2,
    kBlueBack = 3,
    kWhiteBack = 4
};
// Text colours over a whole line.
enum Indicator {
    // Indicator numbers, kept apart from the editor window's error squiggle, which uses 10.
    kWhiteText = 8,
    kRedText = 9
};

// Milliseconds the mouse must rest before SCN_DWELLSTART fires and a value tooltip can appear.
constexpr int kDwellMs = 500;

// The execution point: a green arrow, 11 by 14 pixels.
QPixmap glyph()
{
    QPixmap pm(11, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::darkGreen, 1));
    p.setBrush(QColor(0, 200, 0));
    // The arrow is a rectangular shaft from x 0 to 5 with a head whose tip sits at (10, 7), inside
    // the 11 by 14 pixmap.
    const QPolygon arrow(
        {QPoint(0, 4), QPoint(5, 4), QPoint(5, 1), QPoint(10, 7), QPoint(5, 12), QPoint(5, 10), QPoint(0, 10)});
    p.drawPolygon(arrow);
    return pm;
}

} // namespace

// The actions named "mnuDRun" and the rest are found by object name, so the window's menus must
// already exist when this runs.
ScriptDebugView::ScriptDebugView(TScriptEditor& window, QsciScintilla& editor, DebugSession& session)
    : m_window(window), m_editor(editor), m_session(session)
{
    m_editor.markerDefine(glyph(), kGlyph);
    // The number margin gets an empty mask so the glyph and line colours never show there.
    m_editor.setMarginMarkerMask(kGlyphMargin, 1 << kGlyph);
    m_editor.setMarginMarkerMask(kNumberMargin, 0);
    const auto background = [this](int marker, const QColor& colour) {
        m_editor.markerDefine(QsciScintilla::Background, marker);
        m_editor.setMarkerBackgroundColor(colour, marker);
    };
    background(kRedBack, Qt::red);
    background(kBlueBack, Qt::blue);
    background(kWhiteBack, Qt::white);
    m_editor.indicatorDefine(QsciScintilla::TextColorIndicator, kWhiteText);
    m_editor.setIndicatorForegroundColor(Qt::white, kWhiteText);
    m_editor.indicatorDefine(QsciScintilla::TextColorIndicator, kRedText);
    m_editor.setIndicatorForegroundColor(Qt::red, kRedText);

    // The window is the connection's context, so these connections end when the window is
    // destroyed.
    const auto command = [&window](const char* name, auto run) {
        QObject::connect(window.findChild<QAction*>(QString::fromLatin1(name)), &QAction::triggered, &window, run);
    };
    // Each debug command hands the session the editor's current lines, so edits made since the
    // last run are included.
    command("mnuDRun", [this] { m_session.Run(m_window.host().editorLines()); });
    command("mnuDStepInto", [this] { m_session.StepInto(m_window.host().editorLines()); });
    command("mnuDStepOver", [this] { m_session.StepOver(m_window.host().editorLines()); });
    command("mnuDAbort", [this] { m_session.Abort(); });

    pmnuEditor = new QMenu(&m_editor);
    pmnuEditor->setObjectName(QStringLiteral("pmnuEditor"));
    mnuBreakPoint = pmnuEditor->addAction(TranslateText(QStringLiteral("SCRIPT_POPUP_BREAKPOINT")));
    mnuBreakPoint->setObjectName(QStringLiteral("mnuBreakPoint"));
    mnuBreakPoint->setShortcut(Qt::Key_F5);
    mnuBreakPoint->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_editor.addAction(mnuBreakPoint); // F5 works while the menu is closed
    mnuDebugVar = pmnuEditor->addAction(TranslateText(QStringLiteral("SCRIPT_POPUP_DEBUG_VALUE")));
    mnuDebugVar->setObjectName(QStringLiteral("mnuDebugVar"));
    pmnuEditor->addSeparator();
    mnuDebugCopyToClipboard = pmnuEditor->addAction(TranslateText(QStringLiteral("SCRIPT_POPUP_COPY_VALUE")));
    mnuDebugCopyToClipboard->setObjectName(QStringLiteral("mnuDebugCopyToClipboard"));
    connect(mnuBreakPoint, &QAction::triggered, this, [this] {
        int line = 0;
        int index = 0;
        m_editor.getCursorPosition(&line, &index);
        // The editor's lines are 0-based while the session's are 1-based, hence the + 1.
        m_session.ToggleBreakpoint(line + 1);
    });
    connect(mnuDebugCopyToClipboard, &QAction::triggered, this, [this] {
        // The whole m_value is copied, not the caption truncated to 255 characters; the value text
        // "(empty)" leaves the clipboard unchanged.
        if (m_value != QLatin1String("(empty)"))
            QGuiApplication::clipboard()->setText(m_value);
    });
    connect(pmnuEditor, &QMenu::aboutToShow, this, &ScriptDebugView::UpdatePopup);
    // F5 stays with the editor once the menu has closed.
    connect(pmnuEditor, &QMenu::aboutToHide, this, [this] { mnuBreakPoint->setVisible(true); });
    // A custom context menu replaces QScintilla's built-in one, so pmnuEditor is the only popup.
    m_editor.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&m_editor, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { pmnuEditor->popup(m_editor.mapToGlobal(pos)); });

    // Each session signal maps to one display update: a breakpoint repaints one line, a new
    // execution line moves the glyph, a stop scrolls to the line.
    connect(&m_session, &DebugSession::breakpointChanged, this, &ScriptDebugView::paintLine);
    connect(&m_session, &DebugSession::debugLineChanged, this, &ScriptDebugView::moveGlyph);
    connect(&m_session, &DebugSession::stoppedAt, this, &ScriptDebugView::showStoppedLine);
    connect(&m_editor, &QsciScintilla::textChanged, this, &ScriptDebugView::textChanged);

    m_editor.SendScintilla(QsciScintillaBase::SCI_SETMOUSEDWELLTIME, kDwellMs);
    // Position is a text offset for ValueTipAt; x and y are viewport coordinates, mapped to the
    // screen for the tooltip.
    connect(&m_editor, &QsciScintillaBase::SCN_DWELLSTART, this, [this](int position, int x, int y) {
        const QString tip = ValueTipAt(position);
        if (!tip.isEmpty())
            QToolTip::showText(m_editor.viewport()->mapToGlobal(QPoint(x, y)), tip, &m_editor);
    });
    connect(&m_editor, &QsciScintillaBase::SCN_DWELLEND, this, [] { QToolTip::hideText(); });
}

ScriptDebugView::~ScriptDebugView() = default;

void ScriptDebugView::paintLine(int line)
{
    // Takes a 1-based line; 0 or a line past the end does nothing, which lets moveGlyph pass 0 for
    // "no line".
    if (line < 1 || line > m_editor.lines())
        return;
    const int l = line - 1;
    // All three backgrounds and both text colours are cleared first, so a line never keeps an old
    // colour next to its new one.
    for (int marker : {kRedBack, kBlueBack, kWhiteBack})
        m_editor.markerDelete(l, marker);
    const int length = m_editor.lineLength(l);
    m_editor.clearIndicatorRange(l, 0, l, length, kWhiteText);
    m_editor.clearIndicatorRange(l, 0, l, length, kRedText);
    const auto colour = [&](int back, int text) {
        m_editor.markerAdd(l, back);
        m_editor.fillIndicatorRange(l, 0, l, length, text);
    };
    // The colour pairs keep text readable: white on red or blue, and red on white when a
    // breakpoint is also the execution line.
    switch (m_session.ColourOf(line)) {
    case DebugSession::LineColour::BreakpointAtExecution:
        colour(kWhiteBack, kRedText);
        break;
    case DebugSession::LineColour::Breakpoint:
        colour(kRedBack, kWhiteText);
        break;
    case DebugSession::LineColour::Execution:
        colour(kBlueBack, kWhiteText);
        break;
    case DebugSession::LineColour::Normal:
        break;
    }
}

void ScriptDebugView::moveGlyph(int oldLine, int newLine)
{
    // Deleting every glyph first keeps at most one arrow in the gutter.
    m_editor.markerDeleteAll(kGlyph);
    if (newLine > 0)
        m_editor.markerAdd(newLine - 1, kGlyph);
    // Both lines are repainted because ColourOf depends on where execution is.
    paintLine(oldLine);
    paintLine(newLine);
}

void ScriptDebugView::showStoppedLine(int line)
{
    // Top is the 1-based number of the first visible line.
    const int top = m_editor.firstVisibleLine() + 1;
    const int shown = int(m_editor.SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
    if (line < top + 2 || line > top + shown - 2)
        m_editor.setFirstVisibleLine(std::max(0, line - shown / 2 - 1));
    m_editor.setCursorPosition(line - 1, 0);
}

void ScriptDebugView::textChanged()
{
    // m_asking stops a second question from opening while the first is still shown.
    if (!m_session.running() || m_asking)
        return;
    m_asking = true;
    const bool abort = prompts().confirm(QStringLiteral("Currently in Debug Mode. Do you want to abort Debugging?"));
    m_asking = false;
    if (abort)
        m_session.Abort();
}

QString ScriptDebugView::wordAt(int position) const
{
    const auto at = static_cast<unsigned long>(position);
    // The final 1 limits the word to word characters, so spaces and punctuation end it.
    const long start = m_editor.SendScintilla(QsciScintillaBase::SCI_WORDSTARTPOSITION, at, 1L);
    const long end = m_editor.SendScintilla(QsciScintillaBase::SCI_WORDENDPOSITION, at, 1L);
    if (end <= start)
        return {};
    // One byte more than the range, for the terminating NUL that SCI_GETTEXTRANGE writes.
    QByteArray bytes(int(end - start) + 1, '\0');
    m_editor.SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, start, end, bytes.data());
    return QString::fromUtf8(bytes.constData()).trimmed();
}

QString ScriptDebugView::caretWord() const
{
    return wordAt(int(m_editor.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS)));
}

QString ScriptDebugView::ValueTipAt(int position) const
{
    if (!m_session.paused() || position < 0)
        return {};
    const QString word = wordAt(position);
    return word.isEmpty() ? QString() : word + QStringLiteral(" = ") + m_session.ValueText(word);
}

void ScriptDebugView::UpdatePopup()
{
    const QString word = caretWord();
    // The value items replace the breakpoint item only during a run with a word under the caret;
    // otherwise the breakpoint item shows.
    const bool value = m_session.running() && !word.isEmpty();
    mnuDebugVar->setVisible(value);
    mnuDebugCopyToClipboard->setVisible(value);
    mnuBreakPoint->setVisible(!value);
    if (value) {
        m_value = m_session.ValueText(word);
        // The caption is cut to 255 characters and each & is doubled so Qt shows it instead of
        // taking it as a mnemonic; m_value keeps the full text.
        QString caption = m_value.left(255);
        mnuDebugVar->setText(caption.replace(QLatin1Char('&'), QStringLiteral("&&")));
        return;
    }
    int line = 0;
    int index = 0;
    m_editor.getCursorPosition(&line, &index);
    // The caption follows the caret line's current state, so the same item sets or clears.
    mnuBreakPoint->setText(m_session.HasBreakpoint(line + 1) ? QStringLiteral("Clear Breakpoint")
                                                             : QStringLiteral("Set Breakpoint"));
}

} // namespace quillo::authoring
