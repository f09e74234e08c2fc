// The script wizard window "Quillo Script Wizard": four pages (address, events,
// a preview of the page, where to save) beside a Pascal editor with the script
// they write. The rules are WizardScript's; the main window's Wizard command
// shows or hides it and tells it how to rebuild the script tree.
#pragma once

#include <QWidget>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWebEngineView;
class QsciScintilla;

namespace quillo::authoring {

class TWizardForm : public QWidget {
    Q_OBJECT
public:
    explicit TWizardForm(QWidget* parent = nullptr);

    QTabWidget* WizardPageControl;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    QWidget* TabSheet3;
    QWidget* TabSheet4;
    QLineEdit* edProgName;
    QLineEdit* edURL;
    QCheckBox* chkOnDocComplete;
    QPushButton* bnAddIsPartOf;
    QPushButton* bnAddURLEqual;
    QWebEngineView* ScriptWizBrowser;
    QCheckBox* chkZoom;
    QLineEdit* edScriptName;
    QGroupBox* AccessRadioGroup;
    QButtonGroup* AccessRadioGroupItems; // 0 user script, 1 generic script
    QGroupBox* TypeRadioGroup;
    QButtonGroup* TypeRadioGroupItems; // 0 logon, 1 search
    QsciScintilla* AdvWizScript;
    QPushButton* bnPrev;
    QPushButton* bnNext;
    QPushButton* bnClose;

    // Rebuilds the main window's script tree after a save.
    std::function<void()> rebuildTree;

    // The script's lines as the editor holds them.
    QStringList scriptLines() const;
    // The page whose tab is shown.
    QWidget* currentPage() const;

    // Empties the first two pages' inputs and sets the buttons as a showing does.
    void FormActivate();
    bool edProgNameExit();
    void bnNextClick();
    void bnPrevClick();
    void chkOnDocCompleteClick();
    void bnAddConditionClick(bool isPartOf);
    void setZoom(bool normal);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void translateTexts();
    void fitOnScreen();
    void showPage(QWidget* page);
    void setScriptLines(const QStringList& lines);
    void loadPreview();
    void finish();
    QWidget* createUrlPage();
    QWidget* createEventsPage();
    QWidget* createWebPage();
    QWidget* createSavePage();
};

// The one wizard window, created on first use.
TWizardForm& WizardForm();
// Deletes it; programs that end without leaving the event loop call this first.
void FreeWizardForm();

} // namespace quillo::authoring
