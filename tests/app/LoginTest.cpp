// The login step with the real login window, driven in-process (offscreen).
#include "params/FieldText.h"
#include "locale/Lang.h"
#include "app/Login.h"
#include "core/NewUser.h"
#include "core/QuilloDM.h"
#include "tests/support/ScriptedPrompts.h"
#include "core/Session.h"
#include "core/Settings.h"
#include "tests/support/TestDataFolder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace quillo;
using namespace quillo::test;

namespace {

// Makes one QApplication on first use and never deletes it; argc and argv are static because Qt
// keeps referring to them for the life of the application.
QApplication& app()
{
    static int argc = 1;
    static char name[] = "test_login";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv); // lives until the process ends
    return *instance;
}

// Runs action on the login window as soon as it is shown modally.
void whenLoginShown(std::function<void(TLoginForm&)> action)
{
    // Polls every 10 ms because LoginUser blocks in the modal window's loop; the timer fires
    // inside that loop, then stops and deletes itself so the action runs once.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (auto* form = qobject_cast<TLoginForm*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            action(*form);
        }
    });
    timer->start(10);
}

class LoginTest : public ::testing::Test {
protected:
    // Each test gets its own config and data folders, empty session values, the user alice and the
    // real login window.
    void SetUp() override
    {
        app();
        ASSERT_TRUE(folder.isValid());
        qputenv("QUILLO_CONFIG_DIR", folder.config().toUtf8());
        DataDir = folder.data();
        CurrentFullName.clear();
        CurrentHomePage.clear();
        CurrentRole.clear();
        ASSERT_TRUE(AddNewUser(GetDataModule(), "alice", "secret1", "Alice Smith", "http://127.0.0.1/", false));
        SetLoginWindow(ShowLoginForm);
    }
    void TearDown() override
    {
        // Resetting the login window keeps ShowLoginForm from reaching a later test.
        FreeDataModule();
        SetLoginWindow({});
    }

    // PromptsScope sends every message during the login to the scripted prompts, so tests can
    // count them.
    bool login(const QStringList& args)
    {
        CommandLineArguments = args;
        PromptsScope scope(prompts);
        return GetDataModule().LoginUser();
    }

    DataFolder folder;
    ScriptedPrompts prompts;
};

// The name is stored upper-cased and the role decrypts under ALICE to "USER", with no message
// shown.
TEST_F(LoginTest, EnterInTheUserNameFieldLogsIn)
{
    bool shown = false;
    whenLoginShown([&](TLoginForm& form) {
        shown = true;
        form.UserNameEdit->setText("Alice");
        form.PasswordEdit->setText("secret1");
        QTest::keyClick(form.UserNameEdit, Qt::Key_Return);
    });
    EXPECT_TRUE(login({}));
    EXPECT_TRUE(shown);
    EXPECT_EQ(CurrentUser, "ALICE");
    EXPECT_EQ(CurrentPassword, "secret1");
    EXPECT_EQ(CurrentFullName, "Alice Smith");
    EXPECT_EQ(CurrentHomePage, "http://127.0.0.1/");
    EXPECT_EQ(DecryptText("ALICE", CurrentRole), "USER");
    EXPECT_TRUE(prompts.records().isEmpty());
}

// A /LOGIN name without a password still opens the window, with the name box empty, and the typed
// name wins.
TEST_F(LoginTest, TheWindowReplacesANameGivenWithoutPassword)
{
    whenLoginShown([](TLoginForm& form) {
        EXPECT_EQ(form.UserNameEdit->text(), "");
        QTest::keyClicks(form.UserNameEdit, "alice");
        QTest::keyClicks(form.PasswordEdit, "secret1");
        QTest::keyClick(form.PasswordEdit, Qt::Key_Enter);
    });
    EXPECT_TRUE(login({"/LOGIN", "bob"}));
    EXPECT_EQ(CurrentUser, "ALICE");
}

// The trailing blank is kept, so the login fails with one error message, and LoginCancelled stays
// false, unlike Cancel.
TEST_F(LoginTest, APasswordTypedWithATrailingBlankIsNotTrimmed)
{
    whenLoginShown([](TLoginForm& form) {
        form.UserNameEdit->setText("alice");
        form.PasswordEdit->setText("secret1 ");
        form.bnOK->click();
    });
    EXPECT_FALSE(login({}));
    EXPECT_FALSE(GetDataModule().LoginCancelled);
    EXPECT_EQ(CurrentPassword, "secret1 ");
    ASSERT_EQ(prompts.records().size(), 1);
    EXPECT_EQ(prompts.records()[0].text, kInvalidLoginText);
    EXPECT_EQ(prompts.records()[0].messageKind, MessageKind::Error);
}

// Cancel sets LoginCancelled and shows nothing.
TEST_F(LoginTest, CancelEndsWithoutAMessage)
{
    whenLoginShown([](TLoginForm& form) {
        form.UserNameEdit->setText("alice");
        form.PasswordEdit->setText("secret1");
        form.BitBtn1->click();
    });
    EXPECT_FALSE(login({}));
    EXPECT_TRUE(GetDataModule().LoginCancelled);
    EXPECT_TRUE(prompts.records().isEmpty());
}

// Checks the title, frame, field and button names, echo mode and first focus, then cancels so that
// login returns.
TEST_F(LoginTest, TheLoginWindowLooksAsDescribed)
{
    whenLoginShown([](TLoginForm& form) {
        EXPECT_EQ(form.windowTitle(), "Quillo Login");
        EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(form.UserNameEdit->objectName(), "UserNameEdit");
        EXPECT_EQ(form.PasswordEdit->objectName(), "PasswordEdit");
        EXPECT_EQ(form.PasswordEdit->echoMode(), QLineEdit::Password);
        EXPECT_EQ(form.bnOK->objectName(), "bnOK");
        EXPECT_EQ(form.bnOK->text(), "&OK");
        EXPECT_EQ(form.BitBtn1->objectName(), "BitBtn1");
        EXPECT_EQ(form.BitBtn1->text(), "&Cancel");
        EXPECT_EQ(form.focusWidget(), form.UserNameEdit);
        QTest::keyClicks(form.UserNameEdit, "alice");
        QTest::keyClicks(form.PasswordEdit, "secret1");
        form.grab().save("/tmp/quillo-login.png");
        form.BitBtn1->click();
    });
    login({});
}

// In German the labels are as wide as their texts and end where the boxes start.
TEST_F(LoginTest, GermanLabelsFit)
{
    // UserLanguageDir() is read only after XDG_DATA_HOME is set, so the German file is copied into
    // the folder it names then.
    QTemporaryDir share;
    qputenv("XDG_DATA_HOME", share.path().toUtf8());
    QDir().mkpath(UserLanguageDir());
    ASSERT_TRUE(QFile::copy(kSourceDir + "/locale/Language/Deutsch.lng", UserLanguageDir() + "Deutsch.lng"));
    LanguageFile = "Deutsch.lng";
    TLoginForm form;
    form.show();
    for (const char* name : {"lbUserName", "lbPassword"}) {
        const QLabel* label = form.findChild<QLabel*>(name);
        ASSERT_NE(label, nullptr);
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        // QRect::right() is left + width - 1, so the +1 gives the x where the label ends, 146.
        EXPECT_EQ(label->geometry().right() + 1, 146) << name;
    }
    EXPECT_EQ(form.findChild<QLabel*>("lbUserName")->text(), "Benutzername");
    LanguageFile.clear();
    qunsetenv("XDG_DATA_HOME");
}

// A blank record is added and saved, and a lookup with an empty tag and key must still find no
// user.
TEST_F(LoginTest, WithoutTheEncryptionLibraryNoKeyMatches)
{
    // A record whose fields were written empty must not let anybody in.
    RecordStore& users = GetDataModule().ClientDataSetCtrls;
    users.append();
    users.post();
    users.applyUpdates();
    QString a, b, c;
    EXPECT_FALSE(GetDataModule().FindUser("", "", &a, &b, &c));
}

} // namespace
