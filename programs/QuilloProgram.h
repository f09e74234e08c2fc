// The quillo program's command line, session and runs, shared by its two
// executables: quillo, which links no window library, and quillo-windows
// beside it, which quillo starts in its place when windows are wanted.
#pragma once

#include "core/QuilloDM.h"
#include "runhost/HeadlessRun.h"

#include <QGuiApplication>

#include <functional>
#include <memory>

namespace quillo {

// What only the windowed executable has.
struct QuilloWindows {
    // The application of a program that shows windows.
    std::function<std::unique_ptr<QGuiApplication>(int& argc, char** argv)> application;
    LoginWindow loginWindow;
    // Shows a headless run's page for the pictures of its report.
    script::PageShower showPage;
    // Prompts as dialogs and the parameter editor, on for an interactive
    // session and off at its end.
    std::function<void(bool on)> interactive;
    // The main window until it is closed; the exit status.
    std::function<int()> mainWindow;
};

// Runs the program; windows is null in the executable without them, which
// hands a session that needs windows to "quillo-windows" beside it.
int QuilloMain(int argc, char** argv, const QuilloWindows* windows);

} // namespace quillo
