/*
 * Finds the documentation folder and opens the PDF manual with the desktop opener, started as a
 * child process without waiting for it. When the opener exits with a failure or cannot start, the
 * handlers offer the HTML edition, shown through showHtml or the opener again. The process object
 * deletes itself once it has ended or failed to start.
 */
#include "core/Manual.h"

#include "platform/DesktopOpen.h"
#include "platform/Prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace quillo {

QString DocumentationDir(const QString& programDir)
{
    QString program = programDir;
    if (!program.endsWith(QLatin1Char('/')))
        program += QLatin1Char('/');
    // Tried in order, so a manual beside the program wins; cleanPath folds the ../ steps, e.g.
    // /usr/bin/../share/doc/quillo/ becomes /usr/share/doc/quillo/.
    const QStringList candidates {program, program + QStringLiteral("../share/doc/quillo/"),
                                  program + QStringLiteral("../../share/doc/quillo/")};
    for (const QString& folder : candidates)
        if (QFileInfo::exists(folder + QLatin1String(kManualFileName)))
            return QDir::cleanPath(folder) + QLatin1Char('/');
    return program;
}

void OpenManual(const QString& folder, std::function<void(const QString& htmlPath)> showHtml)
{
    QString base = folder;
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QString path = base + QLatin1String(kManualFileName);
    if (!QFileInfo::exists(path)) {
        prompts().showMessage(QStringLiteral("Cannot locate ") + path);
        return;
    }
    const QString html = base + QLatin1String(kManualHtmlFileName);
    // Captured by value, since it runs from signal handlers after OpenManual has returned.
    const auto offerHtml = [html, showHtml](const QString& why) {
        if (!QFileInfo::exists(html)) {
            prompts().showMessage(why, MessageKind::Error, QStringLiteral("User's Manual"));
            return;
        }
        if (!prompts().confirm(why + QStringLiteral("\n\nOpen the HTML edition of the manual (%1) instead?").arg(html),
                               QStringLiteral("User's Manual"), true))
            return;
        if (showHtml)
            showHtml(html);
        else if (!openWithDesktop(html))
            prompts().showMessage(QStringLiteral("Cannot start %1 to open %2.").arg(desktopOpener(), html),
                                  MessageKind::Error);
    };
    // The opener's status says whether a viewer took the file; it may run as
    // long as the viewer does.
    const QString opener = desktopOpener();
    // Parented to the application so the object outlives this call until one of the handlers below
    // deletes it.
    auto* process = new QProcess(QCoreApplication::instance());
    QObject::connect(process, &QProcess::finished, process,
                     [process, opener, offerHtml](int code, QProcess::ExitStatus status) {
                         process->deleteLater();
                         // Exit code 0 means a viewer took the file, so nothing more is offered.
                         if (status == QProcess::NormalExit && code == 0)
                             return;
                         offerHtml(QStringLiteral("No program could show the PDF manual: %1 ended with status %2 "
                                                  "(is a PDF viewer installed?).")
                                       .arg(opener)
                                       .arg(code));
                     });
    QObject::connect(
        process, &QProcess::errorOccurred, process, [process, opener, offerHtml](QProcess::ProcessError e) {
            // After a crash Qt still emits finished, which handles it; only a start failure ends
            // here with no finished signal.
            if (e != QProcess::FailedToStart)
                return;
            process->deleteLater();
            offerHtml(QStringLiteral("No program could show the PDF manual: %1 cannot be started.").arg(opener));
        });
    // A viewer still open when the program ends stays open.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, process,
                     [process] { process->setParent(nullptr); });
    // Returns at once; the outcome arrives through the connected signals.
    process->start(opener, {path});
}

} // namespace quillo
