// The run's output under the main window's browser: the output pane's lines
// as a run from the tree, a function link or the command line writes them,
// shown where the user is looking. It opens with each such run and closes with
// its button; it keeps the lines until the next run clears them.
#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace quillo {
namespace authoring {
class OutputPane;
}
namespace script {
class ScriptRunner;
}

class TRunOutputPanel : public QWidget {
    Q_OBJECT
public:
    TRunOutputPanel(script::ScriptRunner& runner, QWidget* parent = nullptr);

    authoring::OutputPane* pane() const { return RunOutput; }
    QStringList lines() const;
    // Heading and button in the language of the text table.
    void translate();

private:
    QLabel* lbRunOutput;
    QToolButton* btnCloseRunOutput;
    authoring::OutputPane* RunOutput;
};

} // namespace quillo
