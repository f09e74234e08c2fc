// QuilloAS: the window for writing and running VBScript and JScript files. An
// editor above a message pane; a run goes through the suite's engines with the
// App object, or through the script host program (wscript) with "Use WSH". An
// in-program run works on a thread of its own, so the window stays responsive
// and Stop (Escape) ends it.
#pragma once

#include "activescript/ScriptEditorRules.h"

#include <QMainWindow>

#include <memory>
#include <thread>

class QAction;
class QPlainTextEdit;
class QProcess;
class QsciLexer;
class QsciScintilla;

namespace activescript {

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    ScriptEditorState State;
    // The script host program "Use WSH" starts (wscript beside the program by default).
    QString ScriptHost;

    QsciScintilla* AdvMoScript = nullptr;
    QPlainTextEdit* Memo2 = nullptr;
    // An in-program run, or a run of the script host this window started.
    bool running() const { return worker_.joinable() || host_; }

    // Loads file into the editor (Script > Open after the choice); false when it cannot be read.
    bool openScript(const QString& file);

    void mnuNewScriptClick();
    void mnuOpenScriptClick();
    void mnuSaveClick();
    void mnuSaveAsClick();
    void mnuRunClick();
    void mnuStopClick();

signals:
    // A run ended (its lines are in Memo2).
    void runFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void setStyler(Language language);
    void appendMessage(const QString& text);
    bool writeEditorTo(const QString& file);
    void saveTo(const QString& file, bool asNew);
    void runWithHost();
    void runInProgram();
    void finishRun(const RunResult& result);
    void finishHostRun();
    void setRunning(bool on);

    QsciLexer* basicStyler_ = nullptr;
    QsciLexer* jsStyler_ = nullptr;
    QAction* run_ = nullptr;
    QAction* stop_ = nullptr;
    std::unique_ptr<ScriptRun> current_;
    std::thread worker_;
    QProcess* host_ = nullptr; // the script host of a "Use WSH" run
    bool closePending_ = false;
};

} // namespace activescript
