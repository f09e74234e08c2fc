// qscript --record writing to standard output, as a terminal shows it: what a
// page makes up (line breaks, escape sequences, direction marks) arrives as
// character codes, never as the characters themselves; and a typed password,
// kept in a hidden parameter of the user logged in, or left in the script with
// a warning.
#include "browser/DevToolsBrowser.h"
#include "browser/DevToolsDriver.h"
#include "tests/authoring/recorder/PortChromium.h"
#include "tests/support/ScriptHarness.h"
#include "tests/support/TestDataFolder.h"
#include "tests/authoring/recorder/UserInput.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using namespace quillo;
using namespace quillo::script::test;
using quillo::recorder::test::PortChromium;
using quillo::recorder::test::UserInput;

namespace {

// Clicks the #odd field, types x and submits, then checks how that field's name appears in the
// recorded Fill line.
TEST(QscriptRecord, StandardOutputHoldsNoControlCharactersFromThePage)
{
    PortChromium chromium;
    const QString started = chromium.start();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    const QUrl start = ScriptHarness::page("unruly.html");
    QProcess qscript;
    qscript.setProgram(qEnvironmentVariable("QUILLO_BIN_DIR") + "/qscript");
    // With --browser-url, qscript records in the test's browser, so the test can drive the same
    // tab.
    qscript.setArguments({"--record", "--browser-url", chromium.endpoint, start.toString()});
    QString err;
    // stderr is gathered as it arrives; the waits below look for its "recorded page" lines.
    QObject::connect(&qscript, &QProcess::readyReadStandardError, [&] { err += qscript.readAllStandardError(); });
    qscript.start();

    QString error;
    browser::DevToolsDriver* page = nullptr;
    // Attaches once to the tab showing the start page. It is ready only when qscript has also
    // reported recording that page, so no input is sent before recording begins.
    ASSERT_TRUE(ScriptHarness::waitUntil(
        [&] {
            for (const browser::PageTarget& t : chromium.connection->pageTargets())
                if (!page && t.url == start)
                    page = chromium.connection->attach(t.id, &error);
            return page != nullptr && err.contains("recorded page " + start.toString());
        },
        30000))
        << err.toStdString();
    UserInput input(*page);
    ASSERT_TRUE(input.click("#odd"));
    input.type("x");
    ASSERT_TRUE(input.click("#send"));
    ASSERT_TRUE(ScriptHarness::waitUntil(
        [&] { return err.contains("recorded page " + ScriptHarness::site().url("/submit").toString()); }, 30000))
        << err.toStdString();
    ::kill(qint64(qscript.processId()), SIGINT);
    ASSERT_TRUE(ScriptHarness::waitUntil([&] { return qscript.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(qscript.exitCode(), 0) << err.toStdString();

    const QByteArray out = qscript.readAllStandardOutput();
    // The field's line break, escape and direction mark appear as # codes joined to the quoted
    // text.
    EXPECT_TRUE(out.contains("      Fill('line'#10'break'#27'[31m'#226#128#174'evil', 'x');")) << out.toStdString();
    // Each byte must be printable ASCII other than DEL, or a newline. Bytes from 0x80 up also pass
    // this check, which is why the direction mark is checked separately below.
    for (const char c : out)
        EXPECT_TRUE(uchar(c) >= 0x20 ? uchar(c) != 0x7F : c == '\n') << int(uchar(c));
    EXPECT_FALSE(out.contains("\xE2\x80\xAE")); // the direction mark itself
    chromium.connection->close();
    chromium.process.stop();
}

// Records login.html (user alice, password secret, Log In) with qscript
// --record and the extra arguments, attached to a Chromium of the test.
struct Recorded {
    int status = -1;
    QString out;
    QString err;
};
// On a failed start it returns status -1 with empty output. EXPECT is used instead of ASSERT
// because ASSERT can only be used in functions returning void.
Recorded recordLogin(const QStringList& extra, const QProcessEnvironment& env)
{
    Recorded r;
    PortChromium chromium;
    const QString started = chromium.start();
    EXPECT_TRUE(started.isEmpty()) << started.toStdString();
    if (!started.isEmpty())
        return r;
    const QUrl start = ScriptHarness::page("login.html");
    QProcess qscript;
    qscript.setProcessEnvironment(env);
    qscript.setProgram(qEnvironmentVariable("QUILLO_BIN_DIR") + "/qscript");
    // The extra arguments go between the endpoint and the start URL, which stays last.
    qscript.setArguments(QStringList {"--record", "--browser-url", chromium.endpoint} << extra << start.toString());
    QObject::connect(&qscript, &QProcess::readyReadStandardError, [&] { r.err += qscript.readAllStandardError(); });
    qscript.start();
    QString error;
    browser::DevToolsDriver* page = nullptr;
    const bool shown = ScriptHarness::waitUntil(
        [&] {
            for (const browser::PageTarget& t : chromium.connection->pageTargets())
                if (!page && t.url == start)
                    page = chromium.connection->attach(t.id, &error);
            return page != nullptr && r.err.contains("recorded page " + start.toString());
        },
        30000);
    EXPECT_TRUE(shown) << r.err.toStdString();
    // Input is sent only when the page was seen. qscript is stopped and the browser closed either
    // way.
    if (shown) {
        UserInput input(*page);
        EXPECT_TRUE(input.click("input[name=user]"));
        input.type("alice");
        EXPECT_TRUE(input.click("input[name=pass]"));
        input.type("secret");
        EXPECT_TRUE(input.click("input[name=signin]"));
        EXPECT_TRUE(ScriptHarness::waitUntil(
            [&] { return r.err.contains("recorded page " + ScriptHarness::page("welcome.html").toString()); }, 30000))
            << r.err.toStdString();
    }
    ::kill(qint64(qscript.processId()), SIGINT);
    EXPECT_TRUE(ScriptHarness::waitUntil([&] { return qscript.state() == QProcess::NotRunning; }, 30000));
    // The exit code is read only after the wait for the process to end.
    r.status = qscript.exitCode();
    r.out = QString::fromUtf8(qscript.readAllStandardOutput());
    chromium.connection->close();
    chromium.process.stop();
    return r;
}

TEST(QscriptRecord, WithoutALoginAPasswordStaysInTheScriptWithAWarning)
{
    const Recorded r = recordLogin({}, QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    // Without a login, the password is recorded as typed, with a trailing comment on its line.
    EXPECT_TRUE(r.out.contains("      Fill('pass', 'secret'); { a password as typed:")) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains("warning: the password typed into pass stands in the script as typed"))
        << r.err.toStdString();
}

// With --login, the password goes into the user's hidden parameter and the
// script reads it: replayed as that user it logs in again.
TEST(QscriptRecord, WithALoginAPasswordGoesIntoAHiddenParameter)
{
    quillo::test::DataFolder folder;
    ASSERT_TRUE(folder.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUILLO_DATA_DIR", folder.data());
    env.insert("QUILLO_CONFIG_DIR", folder.config());
    QProcess add;
    add.setProcessEnvironment(env);
    // The user is created with quillo --add-user in the copied folders, which the recording and
    // the replay then share.
    add.start(qEnvironmentVariable("QUILLO_BIN_DIR") + "/quillo", {"--add-user", "tester", "--password", "Secret1"});
    ASSERT_TRUE(add.waitForFinished(30000));
    ASSERT_EQ(add.exitCode(), 0) << add.readAll().toStdString();
    QTemporaryDir dir;
    QFile password(dir.filePath("password"));
    ASSERT_TRUE(password.open(QIODevice::WriteOnly));
    password.write("Secret1\n");
    password.close();
    // The password file is made readable and writable by its owner only.
    password.setPermissions(QFile::ReadOwner | QFile::WriteOwner);

    const Recorded r = recordLogin({"--login", "tester", "--password-file", password.fileName()}, env);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    const QUrl site = ScriptHarness::site().url("/");
    const QString parameter = site.host() + ":" + QString::number(site.port()) + "/pass";
    EXPECT_TRUE(r.out.contains("      Fill('pass', GetParam('" + parameter + "'));")) << r.out.toStdString();
    // The typed password must not appear anywhere in the recorded script.
    EXPECT_FALSE(r.out.contains("secret")) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains("the typed password is kept in the hidden parameter " + parameter))
        << r.err.toStdString();

    QFile script(dir.filePath("login.nbl"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(r.out.toUtf8());
    script.close();
    // Submissions are counted before the replay, so only the ones it makes are checked.
    const qsizetype before = ScriptHarness::site().submissions().size();
    QProcess replay;
    env.insert("HOME", dir.filePath("home"));
    replay.setProcessEnvironment(env);
    replay.setProcessChannelMode(QProcess::MergedChannels);
    replay.start(qEnvironmentVariable("QUILLO_BIN_DIR") + "/qscript",
                 {"--browser", "--timeout", "60", script.fileName(), "/LOGIN", "tester", "/PASSWORD", "Secret1"});
    ASSERT_TRUE(ScriptHarness::waitUntil([&] { return replay.state() == QProcess::NotRunning; }, 90000));
    EXPECT_EQ(replay.exitCode(), 0) << replay.readAll().toStdString();
    // Exactly one post is made, carrying the typed password that the script read back from the
    // hidden parameter.
    const QList<demosite::Submission> posts = ScriptHarness::site().submissions().mid(before);
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts.first().value("pass"), "secret");
}

} // namespace
