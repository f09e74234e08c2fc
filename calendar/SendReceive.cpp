// Runs the mail-sync command in a process group of its own, so that a time-out
// ends the command and whatever it started.
#include "SendReceive.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <signal.h>
#include <unistd.h>

namespace quillo::calendar {

SyncOutcome SendReceive(const QString& command, int timeoutSeconds)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setChildProcessModifier([] { ::setsid(); });
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    limit.start(std::max(timeoutSeconds, 1) * 1000);
    if (process.state() != QProcess::NotRunning || process.error() != QProcess::FailedToStart)
        loop.exec();

    SyncOutcome outcome;
    if (timedOut) {
        ::kill(-pid_t(process.processId()), SIGKILL);
        process.waitForFinished(5000);
        outcome.detail = QStringLiteral("\"%1\" did not finish within %2 seconds").arg(command).arg(timeoutSeconds);
        return outcome;
    }
    if (process.error() == QProcess::FailedToStart) {
        outcome.detail = QStringLiteral("\"%1\" could not be started: %2").arg(command, process.errorString());
        return outcome;
    }
    const QString output = QString::fromLocal8Bit(process.readAll()).trimmed();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        outcome.detail = QStringLiteral("\"%1\" ended with status %2").arg(command).arg(process.exitCode());
        if (!output.isEmpty())
            outcome.detail += QStringLiteral(": ") + output;
        return outcome;
    }
    outcome.ok = true;
    return outcome;
}

} // namespace quillo::calendar
