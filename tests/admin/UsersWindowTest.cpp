// The user windows driven as a user does: Add New User, User Management
// (delete, new password) and Change User Info, against real stores.
#include "admin/AddUser.h"
#include "tests/admin/AdminFixture.h"
#include "admin/ChangeCUD.h"
#include "core/UserAdmin.h"
#include "admin/Users.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace quillo;
using namespace quillo::test;

namespace {

// Test fixture over AdminFixture that adds helpers to check a login through the data module and to
// read and select rows of the Users window's grid.
class UsersWindowTest : public AdminFixture {
protected:
    // Frees the shared Users window first, then lets AdminFixture tear down the rest.
    void TearDown() override
    {
        FreeUsersForm();
        AdminFixture::TearDown();
    }
    // Asks FindUser for the owner tag of the name and the password encrypted under the upper-cased
    // name, so "alice" and "ALICE" give the same key; the three strings it fills are not checked.
    bool canLogIn(const QString& user, const QString& password)
    {
        QString a, b, c;
        return GetDataModule().FindUser(OwnerTag(user), EncryptText(user.toUpper(), password), &a, &b, &c);
    }
    // Reads column 0 of every row of StringGrid1 in row order; each row needs an item there, since
    // item() gives null for an empty cell.
    QStringList gridLogins()
    {
        QStringList out;
        QTableWidget* grid = UsersForm().StringGrid1;
        for (int r = 0; r < grid->rowCount(); ++r)
            out << grid->item(r, 0)->text();
        return out;
    }
    // indexOf gives -1 for a login that is not in the grid, and the ASSERT then fails the test; in
    // a void helper it returns only from the helper.
    void selectLogin(const QString& login)
    {
        const int row = int(gridLogins().indexOf(login));
        ASSERT_GE(row, 0);
        UsersForm().StringGrid1->selectRow(row);
    }
};

// Each case types into one reused Add New User form and presses Return, then expects either
// exactly one message with the form left open, or an accepted form, no message and a working new
// user.
TEST_F(UsersWindowTest, NewUserLengthAndCaseRules)
{
    struct Case {
        QString name, password, verify;
        QString message; // empty: the window closes with OK and the user is added
    };
    // Worked bounds: a 4-letter name ("carl") and an 11-character password ("password123") are
    // both refused with the length text, while a 5-letter name with a 6- or 7-character password
    // passes.
    const QList<Case> cases = {
        {"carl", "secret1", "secret1", kUserLengthText},
        {"carla", "password123", "password123", kUserLengthText},
        {"carla", "secret1", "secret2", "Password and verify password entered do not match."},
        {"_GENERIC", "secret1", "secret1", "You cannot name the new user \"_Generic\"."},
        {"Alice", "secret9", "secret9", kUserNameUsedText}, // another letter case of ALICE
        {"carla", "pass5 ", "pass5", {}},                   // six characters as typed, stored trimmed
    };
    // The form is reused across all cases, which is why each pass first checks that showing it
    // cleared the user name.
    TAddUserForm form;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " / " + c.password.toStdString());
        // Cleared per case so that each case sees only the messages of its own OK.
        prompts.clear();
        form.show();
        EXPECT_TRUE(form.UserNameEdit->text().isEmpty()); // cleared on every show
        QTest::keyClicks(form.UserNameEdit, c.name);
        QTest::keyClicks(form.PasswordEdit, c.password);
        QTest::keyClicks(form.PaswordVerify, c.verify);
        QTest::keyClick(form.PaswordVerify, Qt::Key_Return); // Enter clicks OK
        // A refused entry leaves the form visible, so closed is true only when it was hidden and
        // accepted.
        const bool closed = !form.isVisible() && form.result() == QDialog::Accepted;
        // The accepted form is passed to AddUserFromForm here; the checks below then see the
        // result in the stores, the folder and the grid.
        if (closed)
            AddUserFromForm(form);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(closed);
            EXPECT_TRUE(prompts.texts().isEmpty()) << prompts.texts().join("|").toStdString();
            // The stored password is the trimmed "pass5", so the six characters as typed no longer
            // log in.
            EXPECT_TRUE(canLogIn(c.name, "pass5"));
            EXPECT_FALSE(canLogIn(c.name, "pass5 "));
            // The new user's folder and grid row both use the upper-cased name, CARLA.
            EXPECT_TRUE(QFileInfo(DataDir + c.name.toUpper()).isDir());
            EXPECT_TRUE(gridLogins().contains(c.name.toUpper()));
        } else {
            EXPECT_EQ(prompts.texts(), QStringList {c.message});
        }
        // Hidden so that the next show() starts the next case from a closed form.
        form.hide();
    }
    // None of the refused cases, including "Alice", may have touched the existing ALICE account.
    EXPECT_TRUE(canLogIn("alice", "secret1")); // the existing user is unchanged
}

// Deletes BOBBY through the Users window and checks that his parameters, links, record and folder
// go while ALICE's stay and nothing outside the data folder is touched; then a No answer must
// leave the grid as it was.
TEST_F(UsersWindowTest, DeletingAUserRemovesEverythingOfHisAndNothingElse)
{
    // Bobby's parameters, quick links and folder with sub-folders; a link in
    // it points at a folder outside the data folder.
    FreeParamsDataModule();
    // CurrentUser and EnterUserSession are set before each WriteParameter so that the parameters
    // are owned by that user.
    CurrentUser = "BOBBY";
    EnterUserSession();
    WriteParameter("site", "one");
    WriteParameter("pin", "1234");
    CurrentUser = "ALICE";
    EnterUserSession();
    WriteParameter("mine", "keep");
    // Appends a link record straight into the links store, with the owner tag and the caption and
    // address each encrypted under the user's name.
    const auto addLink = [&](const QString& user, const QString& caption) {
        GetDataModule().ClientDataSetLinks.transact([&](QList<RecordStore::Record>& records) {
            records.append({{OwnerTag(user), EncryptText(user, caption), EncryptText(user, "http://127.0.0.1/")}, {}});
            return true;
        });
    };
    addLink("BOBBY", "b1");
    addLink("BOBBY", "b2");
    addLink("ALICE", "a1");
    const QString bobby = DataDir + "BOBBY/";
    // Sites/Deep makes the folder at least two levels deep, so removal has to go below the first
    // level.
    ASSERT_TRUE(QDir().mkpath(bobby + "Sites/Deep"));
    QFile(bobby + "Sites/Deep/x.nbs").open(QIODevice::WriteOnly);
    QFile(bobby + "top.nbl").open(QIODevice::WriteOnly);
    QTemporaryDir outside;
    QFile(outside.path() + "/precious.txt").open(QIODevice::WriteOnly);
    // One link to a folder and one to a file, both outside; removing BOBBY's folder must remove
    // the links and keep what they point at.
    ASSERT_TRUE(QFile::link(outside.path(), bobby + "Sites/outside"));
    ASSERT_TRUE(QFile::link(outside.path() + "/precious.txt", bobby + "precious-link"));

    UsersForm().show();
    ASSERT_EQ(gridLogins(), (QStringList {"ALICE", "BOBBY"}));
    selectLogin("BOBBY");
    // Queues Yes for the confirmation question asked by bnDelete.
    prompts.answer(true);
    QTest::mouseClick(UsersForm().bnDelete, Qt::LeftButton);

    // Exactly two messages: the question naming BOBBY, then the notice that he is deleted.
    EXPECT_EQ(prompts.texts(), (QStringList {"Are you sure you want to delete user \"BOBBY\"?", kUserDeletedText}));
    EXPECT_EQ(gridLogins(), (QStringList {"ALICE"}));
    // BOBBY's records must be gone from every store, while ALICE keeps her one parameter and one
    // link.
    EXPECT_EQ(ownedRecords("param", "BOBBY"), 0);
    EXPECT_EQ(ownedRecords("param", "ALICE"), 1);
    EXPECT_EQ(ownedRecords("Links", "BOBBY"), 0);
    EXPECT_EQ(ownedRecords("Links", "ALICE"), 1);
    EXPECT_EQ(ownedRecords("Ctrls", "BOBBY"), 0);
    EXPECT_FALSE(QFileInfo::exists(bobby));
    EXPECT_TRUE(QFileInfo::exists(outside.path() + "/precious.txt"));
    EXPECT_TRUE(QFileInfo(DataDir + "ALICE").isDir());
    EXPECT_TRUE(canLogIn("alice", "secret1"));

    // No answers Yes: nothing happens.
    prompts.clear();
    // A No answer to the question must leave ALICE in place.
    selectLogin("ALICE");
    prompts.answer(false);
    QTest::mouseClick(UsersForm().bnDelete, Qt::LeftButton);
    EXPECT_EQ(gridLogins(), (QStringList {"ALICE"}));
}

// RemoveUserFolder must refuse any name that is not a single folder name below the data folder,
// and a folder that is a link must go as a link.
TEST_F(UsersWindowTest, FolderRemovalNeverLeavesTheDataFolder)
{
    QTemporaryDir outside;
    QFile(outside.path() + "/keep.txt").open(QIODevice::WriteOnly);
    // A user folder that is itself a link goes as a link.
    ASSERT_TRUE(QFile::link(outside.path(), DataDir + "LINKED"));
    EXPECT_TRUE(RemoveUserFolder(DataDir, "LINKED"));
    // The link itself is gone, while the file in the folder it pointed at stays.
    EXPECT_FALSE(QFileInfo(DataDir + "LINKED").isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside.path() + "/keep.txt"));
    // Names that are not one folder below the data folder are refused.
    QDir().mkpath(DataDir + "ALICE/sub");
    // Empty, ".", "..", a nested path, a path that climbs out and the _Generic template folder are
    // each refused with false.
    for (const QString name : {"", ".", "..", "ALICE/sub", "../Data", "_Generic"})
        EXPECT_FALSE(RemoveUserFolder(DataDir, name)) << name.toStdString();
    // The refusals must leave the nested folder and the template file in place.
    EXPECT_TRUE(QFileInfo(DataDir + "ALICE/sub").isDir());
    EXPECT_TRUE(QFileInfo(DataDir + "_Generic/Template.nbs").isFile());
}

// New Password asks twice with the characters hidden, under a title that names
// the user, and says when it is changed.
TEST_F(UsersWindowTest, NewPasswordIsTypedTwiceHidden)
{
    // BOBBY is selected once; every case changes the password of that same row.
    UsersForm().show();
    selectLogin("BOBBY");
    const QString title = "New Password for BOBBY";
    struct Case {
        QVariant first, second; // an invalid QVariant cancels
        QStringList says;       // after the two questions
        QString password;       // the one that logs in afterwards
    };
    // Traced: "abc" is too short; newpass1 and newpass2 differ; a cancelled second question says
    // nothing; " newpass1 " is trimmed to newpass1 and then matches, and only that case changes
    // the password away from secret2.
    const QList<Case> cases = {
        {QString("abc"), QString("abc"), {kUserLengthText}, "secret2"},
        {QString("newpass1"), QString("newpass2"), {kPasswordMismatchText}, "secret2"},
        {QString("newpass1"), QVariant(), {}, "secret2"},
        {QString(" newpass1 "), QString("newpass1"), {"The password of BOBBY is changed."}, "newpass1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first.toString().toStdString() + " / " + c.second.toString().toStdString());
        prompts.clear();
        // One queued answer per question, in the order the two questions are asked.
        prompts.answer(c.first);
        prompts.answer(c.second);
        QTest::mouseClick(UsersForm().bnNewPassword, Qt::LeftButton);
        const QList<PromptRecord>& asked = prompts.records();
        // The two questions are always recorded, even when the second one is cancelled.
        ASSERT_GE(asked.size(), 2);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(asked[i].kind, PromptRecord::Text);
            EXPECT_EQ(asked[i].caption, title);
            EXPECT_TRUE(asked[i].hidden);
        }
        // texts() holds the two questions first, so mid(2) leaves only what is said after them.
        EXPECT_EQ(prompts.texts().mid(2), c.says);
        EXPECT_TRUE(canLogIn("bobby", c.password));
    }
    // After the last case the old password no longer logs in, and ALICE's is untouched.
    EXPECT_FALSE(canLogIn("bobby", "secret2"));
    EXPECT_TRUE(canLogIn("alice", "secret1"));
}

// Change User Info on ALICE: each case but the last is refused with one message and the form left
// open; only the last is saved.
TEST_F(UsersWindowTest, ChangeUserInfoChecksAndSaves)
{
    struct Case {
        QString password, verify, timeout;
        QString message;
    };
    const QList<Case> cases = {
        {"abcd", "abcd", "5", kUserInfoLengthText},
        {"abcdef", "abcdeg", "5", kPasswordMismatchText},
        {"abcdef", "abcdef", "x", kTimeoutNumberText},
        {"abcdef", "abcdef", "-1", kTimeoutNumberText},
        {"newpass", "newpass", " 2 ", {}},
    };
    TChangeUserInfo form;
    // LoadCurrentUser fills the form from ALICE's stored record, with the password shown as plain
    // text.
    ASSERT_TRUE(form.LoadCurrentUser());
    EXPECT_EQ(form.PasswordEdit->text(), "secret1");
    EXPECT_EQ(form.HomepageEdit->text(), "http://127.0.0.1/a");
    EXPECT_EQ(form.TimeoutEdit->text(), "0");
    // Traced: "abcd" is too short; abcdef and abcdeg differ; "x" is not a number and "-1" is
    // refused; " 2 " is read as 2 minutes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password.toStdString() + " " + c.timeout.toStdString());
        prompts.clear();
        form.show();
        // Only the verify box is cleared on each show, so password and timeout are set directly
        // and verify is typed, and Return is pressed in that box.
        EXPECT_TRUE(form.PasswordVerify->text().isEmpty());
        form.PasswordEdit->setText(c.password);
        form.TimeoutEdit->setText(c.timeout);
        QTest::keyClicks(form.PasswordVerify, c.verify);
        QTest::keyClick(form.PasswordVerify, Qt::Key_Return);
        if (c.message.isEmpty()) {
            EXPECT_EQ(form.result(), QDialog::Accepted);
            EXPECT_TRUE(prompts.texts().isEmpty());
        } else {
            EXPECT_EQ(prompts.texts(), QStringList {c.message});
            EXPECT_TRUE(form.isVisible());
        }
        form.hide();
    }
    // Only the last case saved anything, and BOBBY's timeout stays at its 0.
    EXPECT_TRUE(canLogIn("alice", "newpass"));
    EXPECT_EQ(UserTimeoutMinutes(GetDataModule(), "ALICE"), 2);
    EXPECT_EQ(UserTimeoutMinutes(GetDataModule(), "BOBBY"), 0);
}

// Only a new password is typed twice; the full name is the user's to change.
TEST_F(UsersWindowTest, ChangeUserInfoAsksForTheVerificationOnlyOfANewPassword)
{
    // With the loaded password left unchanged, OK must not ask for a verification; a changed home
    // page, full name and timeout are saved.
    TChangeUserInfo form;
    ASSERT_TRUE(form.LoadCurrentUser());
    EXPECT_EQ(form.FullNameEdit->text(), "Alice Smith");
    form.show();
    form.HomepageEdit->setText("http://127.0.0.1/new");
    form.FullNameEdit->setText(" Alice Jones ");
    form.TimeoutEdit->setText("3");
    QTest::mouseClick(form.OKButton, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(prompts.texts().isEmpty()) << prompts.texts().join("|").toStdString();
    const std::optional<UserInfo> info = LoadUserInfo(GetDataModule(), "ALICE");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->homePage, "http://127.0.0.1/new");
    // The full name is stored trimmed, and the session's CurrentFullName follows it.
    EXPECT_EQ(info->fullName, "Alice Jones");
    EXPECT_EQ(CurrentFullName, "Alice Jones");
    EXPECT_EQ(UserTimeoutMinutes(GetDataModule(), "ALICE"), 3);
    EXPECT_TRUE(canLogIn("alice", "secret1"));
    // ListUsers sees the new name too; ALICE is its first entry.
    EXPECT_EQ(ListUsers(GetDataModule()).first().fullName, "Alice Jones");
}

} // namespace
