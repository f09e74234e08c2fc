// The debugger in the editor: the Debug menu's commands, the execution glyph
// in the gutter and the four line colours (markers and text indicators), the
// popup menu with the breakpoint and value items, the value tooltip while
// paused, and the question when the text changes during a debug run.
#pragma once

#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QsciScintilla;

namespace quillo::authoring {

class DebugSession;
class TScriptEditor;

class ScriptDebugView : public QObject {
    Q_OBJECT
public:
    ScriptDebugView(TScriptEditor& window, QsciScintilla& editor, DebugSession& session);
    ~ScriptDebugView() override;

    QMenu* pmnuEditor;
    QAction* mnuBreakPoint;
    QAction* mnuDebugVar;
    QAction* mnuDebugCopyToClipboard;

    // The popup's items for the caret's word and line (when it opens).
    void UpdatePopup();
    // The whole value that mnuDebugVar shows.
    QString shownValue() const { return m_value; }
    // The value tooltip for the word at a text position, while paused; "" otherwise.
    QString ValueTipAt(int position) const;
    // The word at the caret, trimmed.
    QString caretWord() const;

private:
    void paintLine(int line);
    void moveGlyph(int oldLine, int newLine);
    void showStoppedLine(int line);
    void textChanged();
    QString wordAt(int position) const;

    TScriptEditor& m_window;
    QsciScintilla& m_editor;
    DebugSession& m_session;
    QString m_value;
    bool m_asking = false;
};

} // namespace quillo::authoring
