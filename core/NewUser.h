// Adding a user to the users store: the checks of the Add New User window and
// the record it writes. The window and the command line both use these.
#pragma once

#include <QString>
#include <optional>

namespace quillo {

class TdmQuillo;

enum class NewUserField {
    UserName,
    Verify
};

struct NewUserProblem {
    QString message;
    NewUserField focus; // the field that gets the focus
};

// The checks, in order: not "_Generic", password and verification equal
// (trimmed), both name and password 5 to 10 characters as typed, no folder
// separator in the name (the name becomes a folder), no control character or
// text-direction mark in the name, and a password that is not only blanks (it
// is stored trimmed).
std::optional<NewUserProblem> ValidateNewUser(const QString& userName, const QString& password, const QString& verify);

// Appends the user's record (password trimmed, role ADMIN or USER, no
// inactivity lock) and writes it at once, then creates the user's folder
// (DataDir + the name in upper case, as UserDir names it), seeded by SeedUserFolder.
// Shows "Cannot add user because this user name is already used" and returns
// false when the name is taken; false without a message when the users store
// is not open (its open already said why).
bool AddNewUser(TdmQuillo& dm, const QString& userName, const QString& password, const QString& fullName,
                const QString& homePage, bool admin);

inline const QString kUserNameUsedText = QStringLiteral("Cannot add user because this user name is already used");
inline const QString kUserLengthText = QStringLiteral("User name and password should both be 5 to 10 characters");
inline const QString kUserHiddenCharactersText =
    QStringLiteral("A user name cannot contain control characters or text-direction marks.");
inline const QString kBlankPasswordText = QStringLiteral("A password cannot be only blanks.");
inline const QString kUserSpacesText = QStringLiteral("A user name cannot contain spaces other than the plain space.");
inline const QString kUserNotPlainText =
    QStringLiteral("A user name must be written in plain characters: type \"%1\" instead.");

} // namespace quillo
