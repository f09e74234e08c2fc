#include "CommandLine.h"

#include "Session.h"

namespace quillo {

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
}

QString GetArrayParam(int index)
{
    return index >= 1 && index <= 10 ? CmdParams[size_t(index)] : QString();
}

} // namespace quillo
