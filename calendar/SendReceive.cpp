// Runs the mail-sync command in a session of its own, keeping only the end of
// what it prints, so that a time-out ends the command and whatever it started.
#include "calendar/SendReceive.h"
#include "platform/NestedLoop.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <chrono>

#include <signal.h>
#include <unistd.h>

namespace quillo::calendar {

namespace {

// How often a running command looks whether its check was called off.
constexpr int kCancelCheckMs = 50;

struct ProcessEntry {
    pid_t parent = 0;
    pid_t session = 0;
    bool zombie = false;
    quint64 started = 0; // clock ticks after boot; with the number it names one process, as numbers are reused
};

// Every process of the system as /proc shows it now.
QHash<pid_t, ProcessEntry> processTable()
{
    QHash<pid_t, ProcessEntry> table;
    const QStringList names = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        bool ok = false;
        const pid_t pid = pid_t(name.toInt(&ok));
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(name));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // "pid (comm) state ppid pgrp session ... starttime ...": comm may hold anything.
        const qsizetype close = line.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 20)
            continue;
        table.insert(pid, {pid_t(fields[1].toInt()), pid_t(fields[3].toInt()), fields[0] == "Z", fields[19].toULongLong()});
    }
    return table;
}

// Ends the command's session and every process the command started, also
// those that left its session or process group, and waits until each has
// ended: a SIGKILL is only delivered, not yet acted on, when kill() returns.
void endCommand(pid_t leader)
{
    QHash<pid_t, quint64> killed; // and when each started
    const auto wasKilled = [&killed](pid_t pid, const ProcessEntry& entry) {
        const auto it = killed.constFind(pid);
        return it != killed.cend() && *it == entry.started;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        const QHash<pid_t, ProcessEntry> table = processTable();
        QSet<pid_t> doomed;
        for (auto it = table.cbegin(); it != table.cend(); ++it)
            if (it.key() == leader || it->session == leader || wasKilled(it.key(), *it))
                doomed.insert(it.key());
        // Descendants of those, by their parents.
        for (bool grew = true; grew;) {
            grew = false;
            for (auto it = table.cbegin(); it != table.cend(); ++it)
                if (!doomed.contains(it.key()) && doomed.contains(it->parent)) {
                    doomed.insert(it.key());
                    grew = true;
                }
        }
        bool living = false;
        for (const pid_t pid : std::as_const(doomed)) {
            const ProcessEntry entry = table.value(pid);
            if (pid <= 1 || pid == ::getpid() || entry.zombie)
                continue;
            living = true;
            if (!wasKilled(pid, entry)) {
                ::kill(pid, SIGKILL);
                killed.insert(pid, entry.started);
            }
        }
        if (!living)
            return;
        ::usleep(2000);
    }
}

} // namespace

int SyncTimeLimit(int configuredSeconds)
{
    return std::clamp(configuredSeconds, 1, kLongestSyncTimeout);
}

SyncOutcome SendReceive(const QString& command, int timeoutSeconds, const std::atomic<bool>* cancelled)
{
    const int seconds = SyncTimeLimit(timeoutSeconds);
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setChildProcessModifier([] { ::setsid(); });
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    bool timedOut = false;
    // Only the output's end is kept: a command may print without end.
    QByteArray tail;
    bool cut = false;
    const auto keepTail = [&] {
        tail += process.readAll();
        if (tail.size() > 2 * kSyncOutputTail) {
            tail.remove(0, tail.size() - kSyncOutputTail);
            cut = true;
        }
    };
    QObject::connect(&process, &QProcess::readyRead, &loop, keepTail);
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    // The flag is set from another thread, which has no way into this loop.
    QTimer cancelCheck;
    bool wasCancelled = false;
    QObject::connect(&cancelCheck, &QTimer::timeout, &loop, [&] {
        if (cancelled->load()) {
            wasCancelled = true;
            loop.quit();
        }
    });
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    limit.start(std::chrono::seconds(seconds));
    if (cancelled)
        cancelCheck.start(kCancelCheckMs);
    if (process.state() != QProcess::NotRunning || process.error() != QProcess::FailedToStart)
        ExecNested(loop);

    SyncOutcome outcome;
    if (timedOut || wasCancelled) {
        endCommand(pid_t(process.processId()));
        process.waitForFinished(5000);
        outcome.detail = wasCancelled
                             ? QStringLiteral("\"%1\" was ended: the check was called off").arg(command)
                             : QStringLiteral("\"%1\" did not finish within %2 seconds").arg(command).arg(seconds);
        return outcome;
    }
    if (process.error() == QProcess::FailedToStart) {
        outcome.detail = QStringLiteral("\"%1\" could not be started: %2").arg(command, process.errorString());
        return outcome;
    }
    keepTail();
    if (tail.size() > kSyncOutputTail) {
        tail.remove(0, tail.size() - kSyncOutputTail);
        cut = true;
    }
    if (cut) // not from the middle of a UTF-8 sequence
        while (!tail.isEmpty() && (uchar(tail.front()) & 0xc0) == 0x80)
            tail.remove(0, 1);
    const QString output = QString::fromLocal8Bit(tail).trimmed();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        outcome.detail = QStringLiteral("\"%1\" ended with status %2").arg(command).arg(process.exitCode());
        if (!output.isEmpty())
            outcome.detail += (cut ? QStringLiteral(": ...") : QStringLiteral(": ")) + output;
        return outcome;
    }
    outcome.ok = true;
    return outcome;
}

} // namespace quillo::calendar
