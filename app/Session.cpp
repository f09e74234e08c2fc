/*
 * Defines the process-wide session values and the helpers that locate the program and data
 * folders, give a separate data folder the files it needs from the shipped one, and read the
 * command-line switches. ParseCommandLine reads CommandLineArguments, so that list must be filled
 * before it is called. GetArrayParam reads the CmdParams it filled.
 */
#include "Session.h"

#include "EncDLL.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

namespace quillo {

QString DataDir;
QString GenericDir;
QString UserDir;
QString CurrentScriptPath;
QString CurrentUser;
QString CurrentPassword;
QString CurrentFullName;
QString CurrentHomePage;
QString CurrentRole;
QString CmdScript;
bool CmdAutoClose = false;
int CmdExecInIE = 0;
std::array<QString, 11> CmdParams;
bool ScriptEnded = false;
int HostMode = 0;
QStringList CommandLineArguments;

QString ProgramDir()
{
    // The absolute folder of the running module's file, with a slash appended.
    return QFileInfo(QString::fromStdString(ModuleFileName())).absolutePath() + QLatin1Char('/');
}

QString DefaultDataDir()
{
    QString dir = qEnvironmentVariable("QUILLO_DATA_DIR");
    if (dir.isEmpty())
        return ProgramDir() + QStringLiteral("Data/");
    // A folder "D" becomes "D/", so names can be appended directly.
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

void PrepareDataFolder(const QString& dataDir)
{
    const QString shipped = ProgramDir() + QStringLiteral("Data/");
    // Nothing is done when the data folder is the shipped folder itself, or when there is no
    // shipped folder.
    if (QDir(dataDir) == QDir(shipped) || !QDir(shipped).exists())
        return;
    QDir().mkpath(dataDir);
    // What the program needs to open its stores and offer the shared template;
    // no user, link or other store is brought along.
    QStringList files = QDir(shipped).entryList({QStringLiteral("*.xtr")}, QDir::Files);
    files << QStringLiteral("param.nbi") << QStringLiteral("_Generic/Template.nbs");
    for (const QString& name : std::as_const(files)) {
        const QString to = dataDir + name;
        // Files that already exist are kept, and files the shipped folder lacks are skipped.
        if (QFileInfo::exists(to) || !QFileInfo::exists(shipped + name))
            continue;
        QDir().mkpath(QFileInfo(to).absolutePath());
        if (QFile::copy(shipped + name, to))
            QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
    }
}

void ParseCommandLine()
{
    // Only these three are reset; the other Cmd values keep whatever they held before.
    CurrentUser.clear();
    CurrentPassword.clear();
    CmdScript.clear();
    const QStringList& args = CommandLineArguments;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString sw = args[i].toUpper();
        // The value is always the next argument, even when that is a switch. For "/LOGIN /SCRIPT
        // x" the user becomes "/SCRIPT", and /SCRIPT is still read on the next turn. A switch with
        // nothing after it gets an empty value.
        const QString value = i + 1 < args.size() ? args[i + 1] : QString();
        if (sw == QLatin1String("/LOGIN")) {
            CurrentUser = value.toUpper();
        } else if (sw == QLatin1String("/PASSWORD")) {
            CurrentPassword = value.trimmed();
        } else if (sw == QLatin1String("/SCRIPT")) {
            CmdScript = value;
        } else if (sw == QLatin1String("/EXEC")) {
            CmdExecInIE = value.toUpper() == QLatin1String("IE") ? 1 : 0;
        } else if (sw == QLatin1String("/AUTOCLOSE")) {
            CmdAutoClose = value.toUpper() == QLatin1String("TRUE");
        } else {
            for (int n = 1; n <= 10; ++n)
                if (sw == QStringLiteral("/PARAM%1").arg(n))
                    CmdParams[size_t(n)] = value.trimmed();
        }
    }
}

QString GetArrayParam(int index)
{
    return index >= 1 && index <= 10 ? CmdParams[size_t(index)] : QString();
}

void TerminateProgram(int status)
{
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace quillo
