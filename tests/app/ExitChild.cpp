// The main window as quillo shows it, through the windows a user opens before
// leaving: the script editor on a script of the tree (closed again), the
// calendar panel from Tools > Outlook Configuration, Change User Info, Manage
// Users and Language Configuration; then File > Exit and the program's end.
// The user ALICE (password "secret1") and the calendar settings are there
// already; QUILLO_DATA_DIR and QUILLO_CONFIG_DIR name the folders.
#include "admin/ChangeCUD.h"
#include "widgets/ErrorShowingApplication.h"
#include "app/Main.h"
#include "calendar/Outlook.h"
#include "app/ProgramEnd.h"
#include "core/QuilloDM.h"
#include "authoring/ScriptEditor.h"
#include "app/ScriptTree.h"
#include "core/Session.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <functional>

using namespace quillo;

namespace {

// Runs act on the modal window that the trigger opens, then the trigger.
void onModal(std::function<void(QWidget&)> act, const std::function<void()>& trigger)
{
    QTimer::singleShot(0, [act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            std::fprintf(stderr, "no modal window\n");
            QCoreApplication::exit(20);
            return;
        }
        act(*modal);
    });
    trigger();
}

void reject(QWidget& w)
{
    w.close();
}

void drive(TMainForm& window)
{
    if (!window.tvQuillo->SelectNodeByText(QStringLiteral("One.nbs"))) {
        std::fprintf(stderr, "no script in the tree\n");
        QCoreApplication::exit(21);
        return;
    }
    window.action(QStringLiteral("ScriptAction"))->trigger();
    authoring::TScriptEditor* editor = authoring::ScriptEditorIfCreated();
    if (!editor || !editor->isVisible()) {
        std::fprintf(stderr, "the editor did not open\n");
        QCoreApplication::exit(22);
        return;
    }
    editor->close();

    onModal(
        [](QWidget& w) {
            auto& form = static_cast<TOutlookForm&>(w);
            form.cbStartup->setChecked(true);
            form.bnOK->click();
        },
        [&] { window.action(QStringLiteral("mnuToolsOutlookConfig"))->trigger(); });
    if (!window.OutlookPanel) {
        std::fprintf(stderr, "no calendar panel\n");
        QCoreApplication::exit(23);
        return;
    }
    onModal(
        [](QWidget& w) {
            auto& form = static_cast<TChangeUserInfo&>(w);
            form.PasswordVerify->setText(QStringLiteral("secret1"));
            form.OKButton->click();
        },
        [&] { window.action(QStringLiteral("mnuUserChangeInfo"))->trigger(); });
    window.action(QStringLiteral("mnuUserManageUsers"))->trigger();
    onModal(reject, [&] { window.action(QStringLiteral("mnuToolsLangConfig"))->trigger(); });
    window.action(QStringLiteral("mnuFileExit"))->trigger();
}

} // namespace

int main(int, char** argv)
{
    int qtArgc = 1;
    ErrorShowingApplication app(qtArgc, argv);
    StartSession(
        0, {QStringLiteral("/LOGIN"), QStringLiteral("alice"), QStringLiteral("/PASSWORD"), QStringLiteral("secret1")});
    GetDataModule();
    if (!dmQuillo->LoginUser())
        return 10;
    int status = 0;
    {
        TMainForm window;
        window.show();
        QTimer::singleShot(0, &window, [&window] { drive(window); });
        QApplication::setQuitOnLastWindowClosed(true);
        status = QApplication::exec();
    }
    EndProgramWindows();
    return status;
}
