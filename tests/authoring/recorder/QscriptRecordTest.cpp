// qscript --record attached to a Chromium this test started, with the clicks and
// typing sent over the test's own DevTools connection.
#include "browser/DevToolsBrowser.h"
#include "browser/DevToolsDriver.h"
#include "tests/authoring/recorder/PortChromium.h"
#include "tests/support/ScriptHarness.h"
#include "tests/authoring/recorder/UserInput.h"
#include "browser/Waiter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

using namespace quillo;
using namespace quillo::script::test;
using quillo::recorder::test::PortChromium;
using quillo::recorder::test::UserInput;

namespace {

// Starts its own Chromium, has qscript --record attach to it by its DevTools endpoint, drives a
// login through the test's separate DevTools session, ends the recording with SIGINT, and then
// checks the saved script, the planted link's target and that the browser is still running.
TEST(QscriptRecord, AttachedToARunningBrowserRecordsUntilSigint)
{
    PortChromium chromium;
    const QString started = chromium.start();
    // start() returns an empty string on success and otherwise a message, which is printed when
    // the assertion fails.
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    const QString& endpoint = chromium.endpoint;
    browser::DevToolsBrowser* mine = chromium.connection.get();
    QString error;

    const QUrl start = ScriptHarness::page("record.html");
    const QString out = chromium.profile.filePath("recorded.nbs");
    // A link planted at the name: replaced by the script, its target kept.
    const QString victim = chromium.profile.filePath("victim.txt");
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }
    // A symbolic link is placed at the output name and points to victim; the checks after the run
    // expect out to be no longer a link and victim to still read "kept".
    ASSERT_TRUE(QFile::link(victim, out));
    QProcess qscript;
    qscript.setProgram(qEnvironmentVariable("QUILLO_BIN_DIR") + "/qscript");
    qscript.setArguments({"--record", "--browser-url", endpoint, "--out", out, start.toString()});
    QString err;
    // Standard error is gathered as it arrives because the waits below look for the recorder's
    // "recorded page" lines in it.
    QObject::connect(&qscript, &QProcess::readyReadStandardError, [&] { err += qscript.readAllStandardError(); });
    qscript.start();

    // The window the recorder opened, once it shows the start page.
    browser::DevToolsDriver* page = nullptr;
    ASSERT_TRUE(ScriptHarness::waitUntil(
        [&] {
            // The recorder opens the page itself, so it is found among the browser's targets by
            // its URL; the wait succeeds only once the page is attached and qscript has also
            // reported recording it.
            for (const browser::PageTarget& t : mine->pageTargets())
                if (t.url == start)
                    page = mine->attach(t.id, &error);
            return page != nullptr && err.contains("recorded page " + start.toString());
        },
        30000))
        << err.toStdString();
    UserInput input(*page);
    ASSERT_TRUE(input.click("input[name=user]"));
    input.type("Ann");
    ASSERT_TRUE(input.click("input[type=submit]"));
    // The submit page is loaded with a query string, so the match includes the "?" after its
    // address.
    ASSERT_TRUE(ScriptHarness::waitUntil(
        [&] { return err.contains("recorded page " + ScriptHarness::site().url("/submit").toString() + "?"); }, 30000))
        << err.toStdString();

    ::kill(qint64(qscript.processId()), SIGINT);
    // SIGINT is what ends the recording; the exit status and code checks show that the signal led
    // to a normal exit with code 0.
    ASSERT_TRUE(ScriptHarness::waitUntil([&] { return qscript.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(qscript.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(qscript.exitCode(), 0) << err.toStdString();
    EXPECT_FALSE(QFileInfo(out).isSymLink());
    QFile kept(victim);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "kept");
    QFile script(out);
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(script.readAll()).split('\n');
    // The line is matched exactly, six-space indent included, and the click must come on the very
    // next line.
    const qsizetype fill = lines.indexOf("      Fill('user', 'Ann');");
    EXPECT_GE(fill, 0) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.value(fill + 1), "      ClickButtonValue('Login');");
    EXPECT_TRUE(lines.contains("      QuilloScriptEnd;"));
    EXPECT_TRUE(lines.contains("  Navigate('" + start.toString() + "');"));
    // The browser was the test's: it runs on.
    EXPECT_TRUE(chromium.process.isRunning());
    mine->close();
    chromium.process.stop();
}

} // namespace
