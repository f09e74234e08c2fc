// QuilloAS: the editor and runner of VBScript and JScript files (activescript/MainForm.h).

#include "MainForm.h"
#include "Prompts.h"
#include "QtPrompts.h"
#include "UiThreadPrompts.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Quillo Active Script"));
    // Scripts run on a thread of their own; their message boxes open on this one.
    quillo::QtPrompts dialogs;
    activescript::UiThreadPrompts prompts(dialogs);
    quillo::PromptsScope scope(prompts);
    activescript::TMainForm window;
    window.show();
    return app.exec();
}
