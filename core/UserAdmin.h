// Managing the users of the users store: the list the user management window
// shows, deleting a user with everything that is his, a new password, and the
// logged-in user's own information (password, home page, inactivity time-out).
#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace quillo {

class TdmQuillo;

struct UserRow {
    QString login; // upper case
    QString fullName;
    QString homePage;
    QString role;
};

// Every user of the users store, in store order, decrypted.
QList<UserRow> ListUsers(TdmQuillo& dm);

// Deletes the user in this order: his parameters, his record in the users
// store, his quick links, then his folder below DataDir. Each store is
// replaced whole by one atomic write, so a store is either as before or
// without the user's records. Throws StoreError when a store cannot be written
// (later steps are then not done).
void DeleteUser(TdmQuillo& dm, const QString& login);

// Removes the folder dataDir + name with everything in it, never leaving
// dataDir: symbolic links are removed as links, never followed, and a name
// that is not a single folder name below dataDir is refused. Failures of
// single entries are not reported; false when the folder could not be
// removed whole.
bool RemoveUserFolder(const QString& dataDir, const QString& name);

// Sets the user's password (trimmed). Shows the length message and returns
// false unless it has 5 to 10 characters; false when the user is unknown.
bool SetUserPassword(TdmQuillo& dm, const QString& login, const QString& password);

struct UserInfo {
    QString password;
    QString homePage;
    QString timeout;                 // minutes, as stored
    std::optional<QString> fullName; // saving without one keeps the stored one
};

// The logged-in user's own values; nothing when his record is missing.
std::optional<UserInfo> LoadUserInfo(TdmQuillo& dm, const QString& user);

enum class UserInfoField {
    Password,
    Verify,
    Timeout
};
struct UserInfoProblem {
    QString message;
    UserInfoField focus;
};
// The checks of Change User Info, in order.
std::optional<UserInfoProblem> ValidateUserInfo(const QString& password, const QString& verify, const QString& timeout);
// Writes the trimmed password, home page, time-out and full name; false when the record is gone.
bool SaveUserInfo(TdmQuillo& dm, const QString& user, const UserInfo& info);

// The user's inactivity time-out in minutes: 0 when missing or not a number.
int UserTimeoutMinutes(TdmQuillo& dm, const QString& user);

inline const QString kUserInfoLengthText = QStringLiteral("Password should both be 5 to 10 characters");
inline const QString kPasswordMismatchText = QStringLiteral("Password and verify password entered do not match.");
inline const QString kTimeoutNumberText = QStringLiteral("Please specify the number of minutes for Timeout.");

} // namespace quillo
