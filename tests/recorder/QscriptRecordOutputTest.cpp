// qscript --record writing to standard output, as a terminal shows it: what a
// page makes up (line breaks, escape sequences, direction marks) arrives as
// character codes, never as the characters themselves.
#include "DevToolsBrowser.h"
#include "DevToolsDriver.h"
#include "PortChromium.h"
#include "ScriptHarness.h"
#include "UserInput.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

using namespace quillo;
using namespace quillo::script::test;
using quillo::recorder::test::PortChromium;
using quillo::recorder::test::UserInput;

namespace {

TEST(QscriptRecord, StandardOutputHoldsNoControlCharactersFromThePage)
{
    PortChromium chromium;
    const QString started = chromium.start();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    const QUrl start = ScriptHarness::page("unruly.html");
    QProcess qscript;
    qscript.setProgram(qEnvironmentVariable("QUILLO_BIN_DIR") + "/qscript");
    qscript.setArguments({"--record", "--browser-url", chromium.endpoint, start.toString()});
    QString err;
    QObject::connect(&qscript, &QProcess::readyReadStandardError, [&] { err += qscript.readAllStandardError(); });
    qscript.start();

    QString error;
    browser::DevToolsDriver* page = nullptr;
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
    EXPECT_TRUE(out.contains("      Fill('line'#10'break'#27'[31m'#226#128#174'evil', 'x');")) << out.toStdString();
    for (const char c : out)
        EXPECT_TRUE(uchar(c) >= 0x20 ? uchar(c) != 0x7F : c == '\n') << int(uchar(c));
    EXPECT_FALSE(out.contains("\xE2\x80\xAE")); // the direction mark itself
    chromium.connection->close();
    chromium.process.stop();
}

} // namespace
