// The data module dmQuillo: the users store and the links store, and the login
// step that checks the user against the users store before any window is shown.
#pragma once

#include "platform/RecordStore.h"
#include "platform/StoreLayout.h"

#include <QString>
#include <functional>
#include <optional>

namespace quillo {

struct LoginCredentials {
    QString userName;
    QString password;
};

// Shows the login window modally: the typed name and password on OK, nothing
// otherwise. Unset, a login can only come from the command line.
using LoginWindow = std::function<std::optional<LoginCredentials>()>;
void SetLoginWindow(LoginWindow window);

class TdmQuillo {
public:
    XMLTransformProvider XMLTransformProviderCtrls;
    RecordStore ClientDataSetCtrls; // users: F1 login, F2 password, F3 full name, F4 role, F5 home page, F6 timeout
    XMLTransformProvider XMLTransformProviderLinks;
    RecordStore ClientDataSetLinks; // quick links: F1 owner, F2 caption, F3 address

    // Opens the users store, then the links store, from DataDir. A store that
    // cannot be opened is reported with its file name and stays closed.
    void DataModuleCreate();

    // The whole login step; true lets start-up go on. LoginCancelled tells a
    // login window closed without OK from a refused login.
    bool LoginUser();
    bool LoginCancelled = false;

    // The users-store record with F1 = userKey and F2 = passwordKey (exact).
    // The out-values are the record's encrypted F3, F5 and F4.
    bool FindUser(const QString& userKey, const QString& passwordKey, QString* fullName, QString* homePage,
                  QString* role);
};

// dmQuillo, created (and its stores opened) on first use.
TdmQuillo& GetDataModule();
extern TdmQuillo* dmQuillo;
void FreeDataModule();

// Texts of the login step.
inline const QString kInvalidLoginText =
    QStringLiteral("The User Name and Password you entered is not valid. Terminating...");

} // namespace quillo
