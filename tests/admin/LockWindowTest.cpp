// The inactivity lock: its window on an injected clock, the password compared
// exactly, the program's windows covered, and three wrong passwords ending a
// real process.
#include "tests/admin/AdminFixture.h"
#include "admin/LockWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QTest>

using namespace quillo;
using namespace quillo::test;

namespace {

class LockWindowTest : public AdminFixture {
protected:
    void SetUp() override
    {
        AdminFixture::SetUp();
        now = QDateTime(QDate(2024, 3, 1), QTime(10, 0, 0));
        form = std::make_unique<TTimeoutForm>();
        form->lock().SetClock([this] { return now; });
        form->SetEndProgram([this] {
            ++ended;
            form->hide();
        });
        form->StartTimeout(60, "ALICE", "Secret1", "Alice Smith");
    }
    void TearDown() override
    {
        form.reset();
        AdminFixture::TearDown();
    }
    // Runs one tick; true when it showed the lock window (action runs on it).
    bool tick(std::function<void(TTimeoutForm&)> action)
    {
        bool shown = false;
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            if (QApplication::activeModalWidget() == form.get()) {
                watcher.stop();
                shown = true;
                action(*form);
            }
        });
        watcher.start(10);
        form->TimeoutTick();
        QTest::qWait(30); // time for the watcher to see a window that did not come
        return shown;
    }
    void type(TTimeoutForm& f, const QString& password)
    {
        QTest::keyClicks(f.edPassword, password);
        QTest::keyClick(f.edPassword, Qt::Key_Return);
    }

    QDateTime now;
    std::unique_ptr<TTimeoutForm> form;
    int ended = 0;
};

TEST(InactivityLock, TimedOutCountsDaysAndSeconds)
{
    struct Case {
        QDateTime last, now;
        int timeout;
        bool timedOut;
    };
    const QDate d(2024, 3, 1);
    const QList<Case> cases = {
        {QDateTime(d, QTime(10, 0, 0)), QDateTime(d, QTime(10, 0, 59)), 60, false},
        {QDateTime(d, QTime(10, 0, 0)), QDateTime(d, QTime(10, 1, 0)), 60, true},
        {QDateTime(d, QTime(23, 59, 30)), QDateTime(d.addDays(1), QTime(0, 0, 29)), 60, false}, // over midnight
        {QDateTime(d, QTime(23, 59, 30)), QDateTime(d.addDays(1), QTime(0, 0, 30)), 60, true},
        {QDateTime(d, QTime(10, 0, 0)), QDateTime(d.addDays(1), QTime(9, 0, 0)), 86399, false}, // 23 hours
        {QDateTime(d, QTime(10, 0, 0)), QDateTime(d.addDays(1), QTime(10, 0, 0)), 86399, true}, // a whole day
        {QDateTime(d, QTime(10, 0, 0)), QDateTime(d.addDays(2), QTime(10, 0, 0)), 60, true},
        {QDateTime(d, QTime(10, 0, 0)), QDateTime(d, QTime(11, 0, 0)), 0, false}, // no time-out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now.toString().toStdString());
        TInactivityLock lock;
        QDateTime clock = c.last;
        lock.SetClock([&] { return clock; });
        lock.StartTimeout(c.timeout, "pw");
        clock = c.now;
        EXPECT_EQ(lock.TimedOut(), c.timedOut);
    }
}

TEST_F(LockWindowTest, ShownAtTheFirstTickAfterAMinuteWithoutInputAndUnlockedByTheExactPassword)
{
    QMainWindow program; // the main window, with what it shows
    auto* secret = new QLabel("the page and the tree", &program);
    program.setCentralWidget(secret);
    program.resize(500, 300);
    program.show();
    now = now.addSecs(57);
    EXPECT_FALSE(tick([](TTimeoutForm&) {}));
    form->RecordActivity(); // activity at 10:00:57
    now = now.addSecs(57);
    EXPECT_FALSE(tick([](TTimeoutForm&) {}));
    now = now.addSecs(3); // a minute since the activity
    bool wasEmpty = false;
    EXPECT_TRUE(tick([&](TTimeoutForm& f) {
        EXPECT_EQ(f.pnUser->text(), "Alice Smith");
        EXPECT_EQ(f.focusWidget(), f.edPassword);
        wasEmpty = f.edPassword->text().isEmpty();
        // The program's window is covered while locked.
        auto* cover = program.findChild<QWidget*>("LockCover");
        ASSERT_NE(cover, nullptr);
        EXPECT_TRUE(cover->isVisible());
        EXPECT_EQ(cover->geometry(), program.rect());
        EXPECT_TRUE(cover->geometry().contains(secret->geometry()));
        EXPECT_FALSE(f.lbRefused->isVisible());
        type(f, "sECRET1"); // letter case counts
        EXPECT_TRUE(f.isVisible());
        EXPECT_TRUE(f.lbRefused->isVisible());
        EXPECT_EQ(f.lbRefused->text(),
                  "That is not your password (letter case counts). Tries left before Quillo ends: 2.");
        type(f, "Secret1");
    }));
    EXPECT_TRUE(wasEmpty);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(program.findChild<QWidget*>("LockCover"), nullptr);
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(prompts.texts().isEmpty());
}

TEST_F(LockWindowTest, ClosingIsAVerificationAndThreeWrongPasswordsEnd)
{
    now = now.addSecs(61);
    EXPECT_TRUE(tick([&](TTimeoutForm& f) {
        type(f, "wrong1");
        EXPECT_TRUE(f.isVisible());
        EXPECT_TRUE(f.edPassword->text().isEmpty());
        f.edPassword->setText("secret1 ");
        f.close(); // the title bar's close: a verification that fails
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.lock().Attempts, 2);
        type(f, "Secret1"); // right before the third failure
    }));
    EXPECT_EQ(ended, 0);
    // A new showing counts from 0 again.
    EXPECT_TRUE(tick([&](TTimeoutForm& f) {
        EXPECT_EQ(f.lock().Attempts, 0);
        type(f, "a");
        type(f, "b");
        QTest::keyClick(f.edPassword, Qt::Key_Escape);
    }));
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(prompts.texts(), QStringList {kAttemptsExceededText});
}

TEST_F(LockWindowTest, ThreeWrongPasswordsEndTheProcessKeepingWhatWasWritten)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral(QUILLO_LOCK_CHILD), {DataDir, folder.config()});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString out = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(kAttemptsExceededText)) << out.toStdString();
    EXPECT_FALSE(out.contains("unlocked")) << out.toStdString();
    // The parameter the child wrote before the lock is on disk.
    FreeParamsDataModule();
    EnterUserSession();
    EXPECT_EQ(ReadParameter("written"), "before the lock");
}

} // namespace
