// The recorder window "Quillo Web Recorder": an embedded browser on the left,
// the script the recording engine writes on the right, the address bar and the
// Record, Stop and Play buttons above. Its rules are RecorderRules'; the main
// window's Recorder command shows it modally and tells it how to report
// activity and show the about box.
#pragma once

#include "authoring/RecorderRules.h"

#include <QDialog>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;
class QsciScintilla;

namespace quillo {
class BrowserView;
}
namespace quillo::browser {
class WebEngineDriver;
}
namespace quillo::script {
class RecordingEngine;
class ScriptLines;
}

namespace quillo::authoring {

class TRecordForm : public QDialog {
    Q_OBJECT
public:
    explicit TRecordForm(QWidget* parent = nullptr);
    ~TRecordForm() override;

    QWidget* Panel1;
    QLabel* Label1;
    QLineEdit* edURL;
    QPushButton* GoButton;
    QToolBar* ToolBar1;
    QToolButton* bnRecord;
    QToolButton* bnStop;
    QToolButton* bnPlay;
    browser::WebEngineDriver* WebRecBrowser;
    BrowserView* WebRecBrowserView; // shows WebRecBrowser's page
    QSplitter* Splitter1;
    QsciScintilla* moScript;
    QStatusBar* StatusBar1;
    QLabel* StatusPanel0;
    QAction* mnuFileSaveScript;
    QAction* mnuFileExit;
    QAction* mnuViewMemoScript;
    QAction* mnuViewAutoFit;
    QAction* mnuUsersManualPDFFormat;
    QAction* mnuAbout;
    QTimer* tiRunScript;

    // Reports the user's input to the inactivity lock.
    std::function<void()> recordActivity;
    // Shows the about box.
    std::function<void()> showAbout;

    script::RecordingEngine& engine() { return *m_engine; }
    RecorderState state() const { return m_state; }
    QStringList scriptLines() const;

    void bnRecordClick();
    void bnStopClick();
    void bnPlayClick();
    void GoButtonClick();
    void mnuFileSaveScriptClick();
    void mnuViewMemoScriptClick();
    void mnuViewAutoFitClick();
    void FormResize();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void createMenus();
    void FormShow();
    void translateTexts();
    void enter(RecorderState state);
    void disableAddressBar();
    void save();
    void WebRecBrowserDocumentComplete(const QUrl& url, bool topLevel);

    std::unique_ptr<script::ScriptLines> m_lines;
    std::unique_ptr<script::RecordingEngine> m_engine;
    RecorderState m_state = RecorderState::Idle;
};

// The one recorder window, created on first use.
TRecordForm& RecordForm();
TRecordForm* RecordFormIfCreated();
// Deletes it; programs that end without leaving the event loop call this first.
void FreeRecordForm();

} // namespace quillo::authoring
