// The main window: a web browser with the address box, the toolbar, the quick
// links, the script tree on the left and the status bar. Its commands are built
// by MainMenus.h and call the public slots below; programs/quillo shows it.
#pragma once

#include <QMainWindow>
#include <QStringList>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QSplitter;
class QTimer;
class QToolBar;
class QToolButton;

namespace quillo {
namespace browser {
class WebEngineDriver;
}
class BrowserView;
class TBusyIndicator;
class TfrOutlook;
class TQuickLinks;
class TRunOutputPanel;
class TScriptTree;

// Where a script runs: in the main window's browser or in a stand-alone browser window.
enum class RunWhere {
    Embedded,
    StandAlone
};

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // Components, by their object names.
    QWidget* CoolBar1;
    QToolBar* ToolBar1;
    TBusyIndicator* Animate1;
    QComboBox* URLs;
    QToolBar* ToolBarQuickLinks;
    QWidget* pnlTreeView;
    QSplitter* Splitter1;
    TScriptTree* tvQuillo;
    browser::WebEngineDriver* WebBrowser1;
    BrowserView* WebBrowser1View;    // shows WebBrowser1's page
    QSplitter* BrowserSplitter;      // the browser over the run's output
    TRunOutputPanel* pnlRunOutput;   // opens with a run
    QLabel* StatusPanel0;
    QLabel* SecureIcon;
    QMenu* pmTreeView;
    QTimer* tiExecuteScript;
    QTimer* tiTerminate;
    QTimer* tiTimeOut;
    TQuickLinks* QuickLinks;
    TfrOutlook* OutlookPanel = nullptr; // the calendar panel, once created

    QStringList History;
    int HistoryIndex = -1;
    bool AddToAddressList = false;

    QAction* action(const QString& objectName) const;
    QToolButton* button(const QString& objectName) const;

    void GoToAddress();
    void GoHome();
    // Ends the script that runs or waits, at once (Stop, Escape, closing).
    void StopScript();
    // One step back (-1) or forward (1) in History.
    void HistoryStep(int step);
    void TranslateCaptions();
    // "logged in as" the user's full name, else the login name.
    void UpdateCaption();
    // Help > User's Manual (F1); its HTML edition, when no PDF viewer shows
    // it, in a new browser window as the reference pages.
    void ShowManual();
    void LoadWindowSettings();
    void SaveWindowSettings();
    void UpdateToolButtons();
    void UpdateTreeCommands();
    void mnuViewWebsitesClick();
    // The calendar panel: its two menu items, creating it over the browser's
    // top right corner, putting it back there, the settings dialog.
    void UpdateOutlookMenus();
    void CreateOutlookPanel();
    void PlaceOutlookPanel();
    void mnuViewOutlookClick(bool on);
    void mnuToolsOutlookConfigClick();
    void ShowScriptWindow();
    // Shows the script wizard, or hides it when it is shown.
    void ToggleWizard();
    // Shows the recorder modally, then rebuilds the tree and takes the script
    // host's browser back.
    void ShowRecorder();
    void StartCapture();
    void StartTaskManager();
    // Deletes the temporary files script functions wrote and empties the
    // inline-script buffer; also when the window goes.
    void DeleteTempFiles();

    // Runs the selected script, in this window's browser or in a stand-alone
    // browser window opened on the script's start address. False when nothing
    // ran (no script selected, loading, compiling or opening the browser failed).
    bool RunSelectedScript(RunWhere where);
    // Opens the run's output under the browser (a quarter of its height).
    void ShowRunOutput();
    // Writes the function-link page of the selected script and shows it.
    void ShowSelectedScriptFunctions();
    void ShowScriptFunctions(const QString& file);
    // Selects the command-line script's node and starts tiExecuteScript; false
    // when there is no such node.
    bool StartCommandLineScript();
    // Runs the started command-line script once the home page has reached the
    // window, or at once when there is none or it is already there, instead of
    // waiting for tiExecuteScript. For runs nobody watches.
    void StartCommandLineScriptEarly();

    // The address box entries, top first.
    QStringList addressList() const;

signals:
    // A run started from this window failed to compile or raised an error
    // (a status of RunReport.h).
    void scriptFailed(int status);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void createLayout();
    void connectTree();
    void connectBrowser();
    // The script host runs scripts in this window's browser and reads this
    // window's tree; bound once, let go when the window goes.
    void bindHost();
    void unbindHost();
    void FormShow();
    void onBeforeNavigate(const QString& address);
    void onDocumentComplete(const QString& address, bool top);
    void updateBackForward();
    void setSecure(const QString& address);
    // Why the address box's text could not be gone to, in the status bar.
    void refuseAddress(const QString& text);
    // Character input and mouse movement reach the inactivity lock.
    void RecordActivity();
    // tiTimeOut and the lock, when the user has a time-out.
    void StartInactivityLock();
    void navigateTo(const QString& address);
    void tvQuilloDblClick();
    void tiExecuteScriptTimer();

    bool m_shown = false;
    bool m_homePageLoading = false; // until the first page has completed
    QString m_loadError;            // why the last page could not be loaded, until the next navigation
    QMetaObject::Connection m_hostFailures; // the run host's failures, as scriptFailed
    QString m_taskManagerPath;
};

} // namespace quillo
