#include "CommandLine.h"

#include "SecretInput.h"
#include "Session.h"

#include <QRegularExpression>

#include <optional>

namespace quillo {

namespace {

// The password of --password-file or --password-stdin.
std::optional<QString> optionPassword;

// The switches and options that take the next argument as their value.
bool takesValue(const QString& arg)
{
    static const QRegularExpression switches(
        QStringLiteral("^(/(LOGIN|PASSWORD|SCRIPT|EXEC|AUTOCLOSE|PARAM([1-9]|10))|--timeout)$"),
        QRegularExpression::CaseInsensitiveOption);
    return switches.match(arg).hasMatch();
}

} // namespace

void ParseCommandLine()
{
    CurrentUser.clear();
    CurrentPassword.clear();
    CmdScript.clear();
    const QStringList& args = CommandLineArguments;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString sw = args[i].toUpper();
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
    if (optionPassword)
        CurrentPassword = *optionPassword;
}

bool TakePasswordOption(QStringList& args, QString& error)
{
    const QString fileOption = QStringLiteral("--password-file");
    const QString stdinOption = QStringLiteral("--password-stdin");
    std::optional<QString> file;
    int ways = 0;
    bool onCommandLine = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == fileOption) {
            if (i + 1 >= args.size()) {
                error = fileOption + QStringLiteral(" needs a file name");
                return false;
            }
            file = args.at(i + 1);
            args.remove(i, 2);
            --i;
            ++ways;
        } else if (a == stdinOption) {
            args.remove(i);
            --i;
            ++ways;
        } else if (takesValue(a)) {
            // A switch's value is never an option of its own.
            onCommandLine = onCommandLine || a.compare(QLatin1String("/PASSWORD"), Qt::CaseInsensitive) == 0;
            ++i;
        }
    }
    if (ways == 0)
        return true;
    if (ways > 1 || onCommandLine) {
        error = QStringLiteral("give the password one way only: %1, %2 or /PASSWORD").arg(fileOption, stdinOption);
        return false;
    }
    const SecretRead read = file ? ReadSecretFile(*file) : ReadSecretLine(stdin);
    if (!read.value) {
        error = read.error;
        return false;
    }
    optionPassword = read.value;
    return true;
}

std::optional<QString> OptionPassword()
{
    return optionPassword;
}

void ClearPasswordOption()
{
    optionPassword.reset();
}

QString GetArrayParam(int index)
{
    return index >= 1 && index <= 10 ? CmdParams[size_t(index)] : QString();
}

} // namespace quillo
