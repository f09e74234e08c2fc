// QuilloAS: the editor and runner of VBScript and JScript files (activescript/MainForm.h).

#include "core/CommandLine.h"
#include "activescript/MainForm.h"
#include "platform/Prompts.h"
#include "widgets/QtPrompts.h"
#include "activescript/UiThreadPrompts.h"

#include <QApplication>

#include <cstdio>

namespace {

constexpr const char* kUsage = "Usage: QuilloAS [OPTION]... [FILE]\n";

constexpr const char* kHelp = "Usage: QuilloAS [OPTION]... [FILE]\n"
                              "Edits and runs VBScript (.vbs) and JScript (.js, .jse) files: an editor above a\n"
                              "message pane. Run (F9) runs the editor's text in the program with the App object\n"
                              "(\"Use ActiveScript\") or starts wscript //I on the file (\"Use WSH\"); Stop\n"
                              "(Escape) ends a run. FILE, when given, is opened in the editor.\n"
                              "\n"
                              "Options:\n"
                              "  -h, --help     print this help and end\n"
                              "  --version      print the version and end\n"
                              "\n"
                              "Qt's own options (-platform, -style, ...) are not taken; use QT_QPA_PLATFORM\n"
                              "and QT_STYLE_OVERRIDE instead.\n";

} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    quillo::CommandLineRead read = quillo::ReadCommandLine(args, {});
    if (read.error.isEmpty() && read.arguments.size() > 1)
        read.error = QStringLiteral("unexpected argument '%1'").arg(read.arguments.at(1));
    if (!read.error.isEmpty()) {
        std::fprintf(stderr, "QuilloAS: %s\n%sTry 'QuilloAS --help' for more.\n", qPrintable(read.error), kUsage);
        return 2;
    }
    if (read.help || read.version) {
        std::fputs(read.help ? kHelp : "QuilloAS (Quillo) " QUILLO_VERSION "\n", stdout);
        return 0;
    }
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Quillo Active Script"));
    QApplication::setDesktopFileName(QStringLiteral("org.quillo.QuilloAS"));
    // Scripts run on a thread of their own; their message boxes open on this one.
    quillo::QtPrompts dialogs;
    activescript::UiThreadPrompts prompts(dialogs);
    quillo::PromptsScope scope(prompts);
    activescript::TMainForm window;
    window.show();
    if (!read.arguments.isEmpty())
        window.openScript(read.arguments.first());
    return app.exec();
}
