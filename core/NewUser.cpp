#include "core/NewUser.h"

#include "core/DataFolder.h"
#include "params/FieldText.h"

#include "params/EncDLL.h"
#include "platform/Prompts.h"
#include "core/QuilloDM.h"
#include "core/Session.h"

#include <QDir>

namespace quillo {

namespace {

bool lengthOk(const QString& s)
{
    return s.size() >= 5 && s.size() <= 10;
}

// Control characters (escape sequences among them) and the marks that turn
// text direction would make one name look like another in lists and folders.
bool hasHiddenCharacters(const QString& s)
{
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (c.category() == QChar::Other_Control || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) ||
            u == 0x200E || u == 0x200F || u == 0x061C)
            return true;
    }
    return false;
}

// Spaces other than the plain one (no-break, ideographic, ...) look like it.
bool hasOtherSpaces(const QString& s)
{
    for (const QChar c : s)
        if (c.isSpace() && c != QLatin1Char(' '))
            return true;
    return false;
}

} // namespace

std::optional<NewUserProblem> ValidateNewUser(const QString& userName, const QString& password, const QString& verify)
{
    if (userName.compare(QLatin1String("_Generic"), Qt::CaseInsensitive) == 0)
        return NewUserProblem {QStringLiteral("You cannot name the new user \"_Generic\"."), NewUserField::UserName};
    // The shared scripts' tree root carries that name.
    if (userName.compare(QLatin1String("Generic"), Qt::CaseInsensitive) == 0)
        return NewUserProblem {QStringLiteral("You cannot name the new user \"Generic\"."), NewUserField::UserName};
    if (verify.trimmed() != password.trimmed())
        return NewUserProblem {QStringLiteral("Password and verify password entered do not match."),
                               NewUserField::Verify};
    // The password's rule holds for what is stored: the trimmed text (blanks
    // alone have their own message below).
    if (!lengthOk(userName) || (!password.trimmed().isEmpty() && !lengthOk(password.trimmed())))
        return NewUserProblem {kUserLengthText, NewUserField::UserName};
    if (userName.contains(QLatin1Char('/')) || userName.contains(QLatin1Char('\\')) || userName.contains(QChar(0)))
        return NewUserProblem {QStringLiteral("A user name cannot contain \"/\" or \"\\\"."), NewUserField::UserName};
    if (hasHiddenCharacters(userName))
        return NewUserProblem {kUserHiddenCharactersText, NewUserField::UserName};
    // A name is kept in its NFKC form, so that no two names look alike
    // (full-width letters, ligatures, no-break spaces).
    if (hasOtherSpaces(userName))
        return NewUserProblem {kUserSpacesText, NewUserField::UserName};
    if (const QString plain = userName.normalized(QString::NormalizationForm_KC); plain != userName)
        return NewUserProblem {kUserNotPlainText.arg(plain), NewUserField::UserName};
    if (password.trimmed().isEmpty())
        return NewUserProblem {kBlankPasswordText, NewUserField::Verify};
    return std::nullopt;
}

bool AddNewUser(TdmQuillo& dm, const QString& userName, const QString& password, const QString& fullName,
                const QString& homePage, bool admin)
{
    RecordStore& users = dm.ClientDataSetCtrls;
    if (!users.isOpen())
        return false;
    const QString key = userName.toUpper();
    const QString owner = OwnerTag(key);
    if (owner.isEmpty())
        throw EncryptionError("Cannot add user: the encryption library libqilo32.so is not available");
    users.reloadIfChanged();
    if (users.locate(QStringLiteral("F1"), owner)) {
        prompts().showMessage(kUserNameUsedText);
        return false;
    }
    users.append();
    users.setFieldValue(QStringLiteral("F1"), owner);
    users.setFieldValue(QStringLiteral("F2"), EncryptText(key, password.trimmed()));
    users.setFieldValue(QStringLiteral("F3"), EncryptText(key, fullName));
    users.setFieldValue(QStringLiteral("F5"), EncryptText(key, homePage));
    users.setFieldValue(QStringLiteral("F4"),
                        EncryptText(key, admin ? QStringLiteral("ADMIN") : QStringLiteral("USER")));
    users.setFieldValue(QStringLiteral("F6"), EncryptText(key, QStringLiteral("0")));
    users.post();
    try {
        users.applyUpdates();
    } catch (const DuplicateRecordError&) {
        // Another program added the name since this one read the store.
        prompts().showMessage(kUserNameUsedText);
        return false;
    }
    // Named as UserDir names it: file names are case-sensitive here.
    QDir().mkpath(DataDir + key);
    SeedUserFolder(DataDir, key);
    return true;
}

} // namespace quillo
