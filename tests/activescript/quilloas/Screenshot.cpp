// A program, not a test: shows QuilloAS on a real X display (Xvfb) after an
// in-program run that ended with an error, and saves the picture.
//   xvfb-run -s "-screen 0 1024x768x24" quilloas_screenshot /tmp/quilloas.png

#include "activescript/MainForm.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE.png\n", argv[0]);
        return 2;
    }
    activescript::TMainForm window;
    window.show();
    window.findChild<QAction*>("mnuNewScript")->trigger();
    window.AdvMoScript->setText("' Totals of an order\n"
                                "Dim items, total, i\n"
                                "items = Array(12.5, 3, \"7\", \"n/a\")\n"
                                "For i = 0 To UBound(items)\n"
                                "    total = total + CDbl(items(i))\n"
                                "Next\n"
                                "App.ShowMessage \"Total: \" & total\n");
    QSignalSpy done(&window, &activescript::TMainForm::runFinished);
    window.findChild<QAction*>("mnuRun")->trigger();
    if (!done.wait(10000))
        return 1;
    QTest::qWait(300);
    const bool saved = window.screen()->grabWindow(window.winId()).save(QString::fromLocal8Bit(argv[1]));
    std::printf("%s\n", window.Memo2->toPlainText().toUtf8().constData());
    return saved ? 0 : 1;
}
