// The checks of a new user, in their order, as the Add New User window and
// quillo --add-user make them.
#include "core/NewUser.h"

#include <gtest/gtest.h>

#include <QList>

using namespace quillo;

namespace {

TEST(ValidateNewUser, ChecksInOrder)
{
    const QString slash = QStringLiteral("A user name cannot contain \"/\" or \"\\\".");
    struct Case {
        QString name, password, verify;
        QString message; // empty: accepted
        NewUserField focus = NewUserField::UserName;
    };
    const QList<Case> cases = {
        {"alice", "secret1", "secret1", {}},
        {QString::fromUtf8("\xc3\x89milie"), "secret1", "secret1", {}}, // letters of any script
        {"bob smith", "pass word", "pass word", {}},
        // The earlier checks come first.
        {"_generic", "     ", "     ", "You cannot name the new user \"_Generic\"."},
        {QString("al\x1b") + "ice", "secret1", "secret2", "Password and verify password entered do not match.",
         NewUserField::Verify},
        {QString("a\x1b") + "b", "secret1", "secret1", kUserLengthText},
        {QString("a/\x1b") + "bc", "secret1", "secret1", slash},
        // Characters that hide what a name is.
        {QString("ev\x1b[0mil"), "secret1", "secret1", kUserHiddenCharactersText},
        {"al\tice", "secret1", "secret1", kUserHiddenCharactersText},
        {QString("bob\x7f\x7f"), "secret1", "secret1", kUserHiddenCharactersText},
        {QString("ro") + QChar(0x85) + "bert", "secret1", "secret1", kUserHiddenCharactersText},
        {QChar(0x202E) + QString("ecila"), "secret1", "secret1", kUserHiddenCharactersText},
        {QString("ad") + QChar(0x202A) + "min", "secret1", "secret1", kUserHiddenCharactersText},
        {QString("ad") + QChar(0x2066) + "min" + QChar(0x2069), "secret1", "secret1", kUserHiddenCharactersText},
        // The length rule holds for the password as stored, trimmed.
        {"alice", "  a  ", "  a  ", kUserLengthText},
        {"alice", " secret1 ", " secret1 ", {}},
        // Names that look like others: no-break and other spaces, compatibility forms.
        {QString("bob") + QChar(0x00A0) + "smith", "secret1", "secret1", kUserSpacesText},
        {QString("bob") + QChar(0x3000) + "smith", "secret1", "secret1", kUserSpacesText},
        {QString::fromUtf8("\xef\xbd\x81lice"), "secret1", "secret1", kUserNotPlainText.arg("alice")}, // full-width a
        {QString::fromUtf8("\xef\xac\x81nance"), "secret1", "secret1", kUserNotPlainText.arg("finance")}, // ligature fi
        {QString::fromUtf8("Emilie\xcc\x81"), "secret1", "secret1", kUserNotPlainText.arg(QString::fromUtf8("Emili\xc3\xa9"))},
        // A password of blanks is stored empty and could never log in.
        {"alice", "     ", "     ", kBlankPasswordText, NewUserField::Verify},
        {"alice", "\t \t  ", "\t \t  ", kBlankPasswordText, NewUserField::Verify},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " / [" + c.password.toStdString() + "]");
        const auto problem = ValidateNewUser(c.name, c.password, c.verify);
        if (c.message.isEmpty()) {
            EXPECT_FALSE(problem) << problem->message.toStdString();
            continue;
        }
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->message, c.message) << problem->message.toStdString();
        EXPECT_EQ(problem->focus, c.focus);
    }
}

} // namespace
