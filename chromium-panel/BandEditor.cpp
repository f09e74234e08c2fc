/*
 * Shows the shared script editor modally and blocks in a nested event loop until the editor is
 * hidden, so ShowBandEditor returns only after the user closes it.
 */
#include "chromium-panel/BandEditor.h"
#include "platform/NestedLoop.h"

#include "authoring/ScriptEditor.h"

#include <QEventLoop>
#include <QEvent>

namespace quillo::band {

namespace {

// Ends the loop when the watched window is hidden.
class HideWatch : public QObject {
public:
    explicit HideWatch(QEventLoop& loop) : m_loop(loop) { }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            m_loop.quit();
        // Only watches the event and passes it on, so the editor still handles its own hiding.
        return QObject::eventFilter(watched, event);
    }

private:
    QEventLoop& m_loop;
};

} // namespace

void ShowBandEditor()
{
    authoring::TScriptEditor& editor = authoring::ScriptEditor();
    QEventLoop loop;
    HideWatch watch(loop);
    editor.installEventFilter(&watch);
    editor.setWindowModality(Qt::ApplicationModal);
    editor.show();
    editor.raise();
    editor.activateWindow();
    // If show did not leave the editor visible, no Hide event would ever end the loop, so the wait
    // is skipped.
    if (editor.isVisible())
        ExecNested(loop);
    editor.removeEventFilter(&watch);
}

} // namespace quillo::band
