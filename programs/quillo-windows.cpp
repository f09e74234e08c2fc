// quillo-windows: the quillo program with its windows (QuilloProgram.h); quillo
// starts it in its place for a session that shows windows.
#include "programs/QuilloProgram.h"

#include "app/Login.h"
#include "app/Main.h"
#include "app/Params.h"
#include "app/ProgramEnd.h"
#include "platform/Prompts.h"
#include "widgets/BrowserView.h"
#include "widgets/ErrorShowingApplication.h"
#include "widgets/QtPrompts.h"

#include <QApplication>

using namespace quillo;

int main(int argc, char** argv)
{
    // The interactive lambda captures this by reference, so it must stay alive in main until
    // QuilloMain returns.
    std::unique_ptr<QtPrompts> dialogs;
    QuilloWindows windows;
    windows.application = [](int& qtArgc, char** qtArgv) -> std::unique_ptr<QGuiApplication> {
        return std::make_unique<ErrorShowingApplication>(qtArgc, qtArgv);
    };
    windows.loginWindow = ShowLoginForm;
    windows.showPage = ShowPageForPictures;
    // On the way off, setPrompts(nullptr) comes before reset, so the global prompt pointer never
    // points at a destroyed QtPrompts.
    windows.interactive = [&](bool on) {
        if (on) {
            dialogs = std::make_unique<QtPrompts>();
            setPrompts(dialogs.get());
            InstallParameterEditor();
        } else {
            setPrompts(nullptr);
            dialogs.reset();
        }
    };
    windows.mainWindow = [] {
        int status = 0;
        {
            TMainForm window;
            window.show();
            QApplication::setQuitOnLastWindowClosed(true);
            status = QApplication::exec();
        }
        EndProgramWindows();
        return status;
    };
    return QuilloMain(argc, argv, &windows);
}
