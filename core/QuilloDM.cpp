/*
 * Holds the single data module with its users (Ctrls) and links stores, and the login that checks
 * typed or command-line credentials against the users store. GetDataModule creates the module on
 * first use and opens both stores. LoginUser parses the command line, asks the login window when
 * user or password is missing, looks up the encrypted user and password keys, checks that a
 * command-line script exists, then decrypts the user's details before entering the session.
 * FreeDataModule destroys the module and clears dmQuillo.
 */
#include "core/QuilloDM.h"

#include "platform/StoreLayout.h"

#include "core/CommandLine.h"
#include "params/FieldText.h"
#include "platform/Prompts.h"
#include "core/Session.h"

#include <QFileInfo>

#include <memory>

namespace quillo {

TdmQuillo* dmQuillo = nullptr;

namespace {

std::unique_ptr<TdmQuillo> instance;
LoginWindow loginWindow;

void openStore(RecordStore& store, XMLTransformProvider& provider, const QString& name)
{
    // Closed first so that a store can be opened again with new files; a failed open is only
    // reported, never thrown.
    store.close();
    provider.TransformRead = DataDir + name + QStringLiteral("Dp.xtr");
    provider.TransformWrite = DataDir + name + QStringLiteral("Xl.xtr");
    // For the name Ctrls this gives CtrlsDp.xtr, CtrlsXl.xtr and ctrls.nbi in DataDir; only the
    // data file is lower-cased.
    provider.XMLDataFile = DataDir + name.toLower() + QStringLiteral(".nbi");
    store.setFiles(provider.XMLDataFile, provider.TransformRead, provider.TransformWrite);
    try {
        store.open();
    } catch (const StoreError& e) {
        prompts().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
    }
}

// The command-line script's file: below the user's folder.
QString commandLineScriptPath()
{
    QString script = CmdScript;
    script.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Backslashes have become slashes, so both \x.scr and x.scr give DataDir + CurrentUser +
    // "/x.scr".
    if (script.startsWith(QLatin1Char('/')))
        return DataDir + CurrentUser + script;
    return DataDir + CurrentUser + QLatin1Char('/') + script;
}

} // namespace

void SetLoginWindow(LoginWindow window)
{
    loginWindow = std::move(window);
}

void TdmQuillo::DataModuleCreate()
{
    ClientDataSetCtrls.setUniqueField(QStringLiteral("F1")); // one record per user name
    openStore(ClientDataSetCtrls, XMLTransformProviderCtrls, QStringLiteral("Ctrls"));
    openStore(ClientDataSetLinks, XMLTransformProviderLinks, QStringLiteral("Links"));
}

bool TdmQuillo::FindUser(const QString& userKey, const QString& passwordKey, QString* fullName, QString* homePage,
                         QString* role)
{
    RecordStore& users = ClientDataSetCtrls;
    // Without the encryption library both keys are empty: nothing may match then.
    if (!users.isOpen() || userKey.isEmpty() || passwordKey.isEmpty())
        return false;
    users.reloadIfChanged();
    const bool found = users.locate(QStringLiteral("F1"), userKey, QStringLiteral("F2"), passwordKey);
    if (found) {
        *fullName = users.fieldValue(QStringLiteral("F3"));
        *homePage = users.fieldValue(QStringLiteral("F5"));
        *role = users.fieldValue(QStringLiteral("F4"));
    }
    return found;
}

bool TdmQuillo::LoginUser()
{
    LoginCancelled = false;
    ParseCommandLine();
    if (CurrentUser.isEmpty() || CurrentPassword.isEmpty()) {
        const std::optional<LoginCredentials> typed = loginWindow ? loginWindow() : std::nullopt;
        if (!typed) {
            LoginCancelled = true;
            return false;
        }
        // Upper-cased to match the keys that AddNewUser stores.
        CurrentUser = typed->userName.toUpper();
        CurrentPassword = typed->password;
    }

    // The lookup compares encrypted values only, so the typed password is never compared as plain
    // text.
    const QString passwordKey = EncryptText(CurrentUser, CurrentPassword);
    const QString userKey = EncryptText(QStringLiteral("*"), CurrentUser);
    QString fullName, homePage, role;
    if (!FindUser(userKey, passwordKey, &fullName, &homePage, &role)) {
        prompts().showMessage(kInvalidLoginText, MessageKind::Error);
        return false;
    }
    CurrentRole = role;

    // Checked only after the credentials match, so a missing script is not reported to someone
    // whose login failed.
    if (!CmdScript.isEmpty()) {
        const QString path = commandLineScriptPath();
        if (!QFileInfo(path).isFile()) {
            prompts().showMessage(QStringLiteral("Commandline Script ") + path + QStringLiteral(" does not exist."),
                                  MessageKind::Error);
            return false;
        }
    }

    CurrentFullName = fullName.isEmpty() ? QString() : DecryptText(CurrentUser, fullName);
    CurrentHomePage = homePage.isEmpty() ? QString() : DecryptText(CurrentUser, homePage);
    EnterUserSession();
    return true;
}

TdmQuillo& GetDataModule()
{
    // dmQuillo is set before DataModuleCreate runs, so code reached while the stores open can
    // already use it.
    if (!instance) {
        instance = std::make_unique<TdmQuillo>();
        dmQuillo = instance.get();
        instance->DataModuleCreate();
    }
    return *instance;
}

void FreeDataModule()
{
    instance.reset();
    dmQuillo = nullptr;
}

} // namespace quillo
