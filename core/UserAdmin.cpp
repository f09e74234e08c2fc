/*
 * Works on dmQuillo's users store and links store. Each user's records carry OwnerTag(login) in
 * their first field; the other users-store fields are encrypted with the upper-case login as key,
 * so reads decrypt with it and writes encrypt with it. Reads reload the store when it changed and
 * locate the record; changes go through transact with a callback that edits the record list in
 * memory and returns whether anything changed. Writes address fields by list index: 1 password, 2
 * full name, 4 home page, 5 time-out.
 */
#include "core/UserAdmin.h"

#include "params/FieldText.h"

#include "core/NewUser.h"
#include "params/ParamsDataModuleUnit.h"
#include "platform/Prompts.h"
#include "core/QuilloDM.h"
#include "core/Session.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace quillo {

namespace {

const QString kF1 = QStringLiteral("F1");

// A password's length rule holds for what is stored, the trimmed text;
// blanks alone are left to the blank-password check.
bool lengthOk(const QString& password)
{
    const QString stored = password.trimmed();
    // "  abc  " trims to 3 characters and fails, as does an 11-character password; blanks alone
    // pass here.
    return stored.isEmpty() || (stored.size() >= 5 && stored.size() <= 10);
}

// Removes what name names inside the open folder dir: a folder with its
// content, anything else (a symbolic link among them) by unlinking it.
bool removeEntry(int dir, const char* name)
{
    struct stat st { };
    // AT_SYMLINK_NOFOLLOW makes a link report as itself, so it takes the unlink branch and its
    // target is left alone.
    if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(dir, name, 0) == 0;
    // O_NOFOLLOW: a folder swapped for a link meanwhile is not entered.
    const int sub = ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0)
        return false;
    DIR* listing = ::fdopendir(sub);
    if (!listing) {
        ::close(sub);
        return false;
    }
    // All names are read before any is removed, so removals do not change the listing while it is
    // being read.
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(listing)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..")
            names.push_back(n);
    }
    // Failures inside are ignored; a leftover entry makes the final AT_REMOVEDIR fail, and that is
    // what the result reports. closedir also closes sub.
    for (const std::string& n : names)
        removeEntry(::dirfd(listing), n.c_str());
    ::closedir(listing);
    return ::unlinkat(dir, name, AT_REMOVEDIR) == 0;
}

// Runs change on the users-store record of the user; false when there is none.
bool changeUserRecord(TdmQuillo& dm, const QString& user, const std::function<void(QStringList&)>& change)
{
    const QString owner = OwnerTag(user);
    // An empty tag or a closed store leaves the store untouched and reports no user.
    if (owner.isEmpty() || !dm.ClientDataSetCtrls.isOpen())
        return false;
    bool found = false;
    dm.ClientDataSetCtrls.transact([&](QList<RecordStore::Record>& records) {
        for (RecordStore::Record& r : records) {
            if (r.fields.value(0) == owner) {
                change(r.fields);
                found = true;
                // Only the first record with the tag is changed; returning true tells transact
                // that the list changed.
                return true;
            }
        }
        return false;
    });
    return found;
}

// The user's record, fields decrypted with the user's name; nothing when missing.
std::optional<QStringList> userRecord(TdmQuillo& dm, const QString& user)
{
    RecordStore& users = dm.ClientDataSetCtrls;
    const QString owner = OwnerTag(user);
    if (owner.isEmpty() || !users.isOpen())
        return std::nullopt;
    users.reloadIfChanged();
    if (!users.locate(kF1, owner))
        return std::nullopt;
    QStringList fields;
    for (int i = 1; i <= users.fieldCount(); ++i) {
        const QString stored = users.fieldValue(QStringLiteral("F%1").arg(i));
        // The list index is the field number minus one; F1 stays as stored and empty fields stay
        // empty, because neither is decrypted.
        fields << (i == 1 || stored.isEmpty() ? stored : DecryptText(user.toUpper(), stored));
    }
    return fields;
}

} // namespace

QList<UserRow> ListUsers(TdmQuillo& dm)
{
    QList<UserRow> rows;
    RecordStore& users = dm.ClientDataSetCtrls;
    if (!users.isOpen())
        return rows;
    users.reloadIfChanged();
    for (users.first(); !users.eof(); users.next()) {
        // F1 is decrypted with the "*" key to get the login, which then keys the decryption of the
        // other fields.
        const QString login = DecryptText(QStringLiteral("*"), users.fieldValue(kF1));
        const auto field = [&](const char* f) { return DecryptText(login, users.fieldValue(QLatin1String(f))); };
        rows.append({login, field("F3"), field("F5"), field("F4")});
    }
    return rows;
}

void DeleteUser(TdmQuillo& dm, const QString& login)
{
    const QString owner = OwnerTag(login);
    if (owner.isEmpty())
        return; // without the encryption library no record can be told apart
    const auto removeOwned = [&](QList<RecordStore::Record>& records) {
        return records.removeIf([&](const RecordStore::Record& r) { return r.fields.value(0) == owner; }) > 0;
    };
    // Parameters go first; a closed store is skipped without error, and the folder is removed
    // under the upper-case login, the name UserDir uses.
    DeleteUserParameters(login);
    if (dm.ClientDataSetCtrls.isOpen())
        dm.ClientDataSetCtrls.transact(removeOwned);
    if (dm.ClientDataSetLinks.isOpen())
        dm.ClientDataSetLinks.transact(removeOwned);
    RemoveUserFolder(DataDir, login.toUpper());
}

bool RemoveUserFolder(const QString& dataDir, const QString& name)
{
    // These checks keep name to a single entry below dataDir; "_Generic" in any letter case is
    // refused because it is the shared GenericDir.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QChar(0)) ||
        name.compare(QLatin1String("_Generic"), Qt::CaseInsensitive) == 0)
        return false;
    const int dir = ::open(QFile::encodeName(dataDir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    const bool removed = removeEntry(dir, QFile::encodeName(name).constData());
    ::close(dir);
    return removed;
}

bool SetUserPassword(TdmQuillo& dm, const QString& login, const QString& password)
{
    // The length check runs first, so "  ab  " gets the length message while "     " passes it and
    // gets the blank message.
    if (!lengthOk(password)) {
        prompts().showMessage(kUserLengthText);
        return false;
    }
    if (password.trimmed().isEmpty()) {
        prompts().showMessage(kBlankPasswordText);
        return false;
    }
    const QString key = login.toUpper();
    const QString encrypted = EncryptText(key, password.trimmed());
    return changeUserRecord(dm, key, [&](QStringList& f) { f[1] = encrypted; });
}

std::optional<UserInfo> LoadUserInfo(TdmQuillo& dm, const QString& user)
{
    const std::optional<QStringList> f = userRecord(dm, user);
    if (!f)
        return std::nullopt;
    // Index 1 is F2, 4 is F5, 5 is F6 and 2 is F3; the role is not part of UserInfo.
    return UserInfo {f->value(1), f->value(4), f->value(5), f->value(2)};
}

std::optional<UserInfoProblem> ValidateUserInfo(const QString& password, const QString& verify, const QString& timeout)
{
    if (!lengthOk(password))
        return UserInfoProblem {kUserInfoLengthText, UserInfoField::Password};
    if (password.trimmed() != verify.trimmed())
        return UserInfoProblem {kPasswordMismatchText, UserInfoField::Verify};
    if (password.trimmed().isEmpty())
        return UserInfoProblem {kBlankPasswordText, UserInfoField::Password};
    bool ok = false;
    // " 15 " passes as 15; "", "abc" and "-1" give the time-out problem.
    const int minutes = timeout.trimmed().toInt(&ok);
    if (!ok || minutes < 0)
        return UserInfoProblem {kTimeoutNumberText, UserInfoField::Timeout};
    return std::nullopt;
}

bool SaveUserInfo(TdmQuillo& dm, const QString& user, const UserInfo& info)
{
    const QString key = user.toUpper();
    // Every value is encrypted before the transaction, so the callback only assigns.
    const QString password = EncryptText(key, info.password.trimmed());
    const QString homePage = EncryptText(key, info.homePage.trimmed());
    const QString timeout = EncryptText(key, info.timeout.trimmed());
    const std::optional<QString> fullName =
        info.fullName ? std::optional<QString>(EncryptText(key, info.fullName->trimmed())) : std::nullopt;
    return changeUserRecord(dm, key, [&](QStringList& f) {
        f[1] = password;
        f[4] = homePage;
        f[5] = timeout;
        if (fullName)
            f[2] = *fullName;
    });
}

int UserTimeoutMinutes(TdmQuillo& dm, const QString& user)
{
    const std::optional<QStringList> f = userRecord(dm, user);
    // " 30 " gives 30; a missing record or text that is not a number gives 0.
    return f ? f->value(5).trimmed().toInt() : 0;
}

} // namespace quillo
