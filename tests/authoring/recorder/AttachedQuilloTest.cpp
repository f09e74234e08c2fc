// quillo --headless /EXEC IE --browser-url: the unattended run drives a Chromium
// that runs already (the test starts it with a DevTools port on 127.0.0.1) rather
// than starting one of its own.
#include "browser/DevToolsBrowser.h"
#include "tests/authoring/recorder/PortChromium.h"
#include "tests/support/ScriptHarness.h"
#include "tests/support/TestDataFolder.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace quillo;
using namespace quillo::script::test;
using quillo::recorder::test::PortChromium;

namespace {

TEST(AttachedQuillo, HeadlessExecIeRunsInTheGivenBrowser)
{
    test::DataFolder folder;
    ASSERT_TRUE(folder.isValid());
    PortChromium chromium;
    const QString started = chromium.start();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    const QString& endpoint = chromium.endpoint;
    browser::DevToolsBrowser* mine = chromium.connection.get();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUILLO_DATA_DIR", folder.data());
    env.insert("QUILLO_CONFIG_DIR", folder.config());
    env.insert("XDG_CONFIG_HOME", folder.config());
    env.remove("DISPLAY");
    const auto quillo = [&](const QStringList& args, QString* out) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(qEnvironmentVariable("QUILLO_BIN_DIR") + "/quillo", args);
        // The test site answers from this process's event loop.
        EXPECT_TRUE(ScriptHarness::waitUntil([&] { return p.state() == QProcess::NotRunning; }, 90000));
        *out = QString::fromUtf8(p.readAll());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    QString out;
    ASSERT_EQ(quillo({"--add-user", "alice", "--password", "secret1"}, &out), 0) << out.toStdString();
    const QUrl welcome = ScriptHarness::page("welcome.html");
    QFile script(folder.data() + "ALICE/welcome.nbs");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(("program welcome;\n"
                  "procedure OnDocumentComplete(URL : string);\n"
                  "begin\n"
                  "  if IsPartOf('welcome.html', URL) then\n"
                  "  begin\n"
                  "    Writeln('arrived at ' + GetWebPageTitle);\n"
                  "    QuilloScriptEnd;\n"
                  "  end;\n"
                  "end;\n"
                  "begin\n"
                  "  Navigate('" +
                  welcome.toString() +
                  "');\n"
                  "end.\n")
                     .toUtf8());
    script.close();

    const QStringList run = {"--headless", "--timeout",   "60",         "/LOGIN", "alice", "/PASSWORD", "secret1",
                             "/SCRIPT",    "welcome.nbs", "/AUTOCLOSE", "TRUE",   "/EXEC", "IE"};
    EXPECT_EQ(quillo(run + QStringList {"--browser-url", endpoint}, &out), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("arrived at Welcome")) << out.toStdString();
    // The window it opened is in the test's browser, which runs on.
    bool found = false;
    for (const browser::PageTarget& t : mine->pageTargets())
        found = found || t.url == welcome;
    EXPECT_TRUE(found);
    EXPECT_TRUE(chromium.process.isRunning());

    // An endpoint where nothing listens is an error of its own, said before any run.
    const QString nobody = QStringLiteral("http://127.0.0.1:%1").arg(chromium.port == 1 ? 2 : 1);
    EXPECT_EQ(quillo(run + QStringList {"--browser-url", nobody}, &out), 4) << out.toStdString();
    EXPECT_TRUE(out.contains("cannot be used")) << out.toStdString();
    EXPECT_EQ(quillo(run + QStringList {"--browser-url", "ftp://x"}, &out), 64) << out.toStdString();
    mine->close();
    chromium.process.stop();
}

} // namespace
