/*
 * Fills the process-wide session values in two steps: StartSession once at program start, then
 * EnterUserSession after a login has set CurrentUser. In StartSession the settings are read first,
 * then the data folder is made, prepared and reconciled, and only after that are the paths derived
 * from it set.
 */
#include "core/Session.h"

#include "core/DataFolder.h"
#include "core/EncConf.h"
#include "params/ParamsDataModuleUnit.h"
#include "core/Settings.h"

#include <QDir>

#include <stdexcept>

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
int HostMode = 0;
QStringList CommandLineArguments;

void StartSession(int hostMode, const QStringList& arguments)
{
    try {
        InitGlobalModule();
    } catch (const std::exception& e) {
        throw std::runtime_error(QStringLiteral("Cannot use the settings in %1: %2")
                                     .arg(SettingsFilePath(), QString::fromUtf8(e.what()))
                                     .toStdString());
    }
    HostMode = hostMode;
    DataDir = DefaultDataDir();
    if (!QDir().mkpath(DataDir))
        throw std::runtime_error(QStringLiteral("The data folder %1 cannot be made").arg(DataDir).toStdString());
    PrepareDataFolder(DataDir);
    ReconcileEncryptionSettings(DataDir);
    GenericDir = DataDir + QStringLiteral("_Generic/");
    CommandLineArguments = arguments;
}

void EnterUserSession()
{
    // Must run after CurrentUser is set; an empty CurrentUser leaves UserDir equal to DataDir.
    UserDir = DataDir + CurrentUser + QLatin1Char('/');
    SetParamStoreScope(DataDir, CurrentUser);
}

} // namespace quillo
