// qscript --browser's command line as the program reads it: the long options
// first become switches (ReadCommandLine), then parseBrowserArgs sorts them.
#include "qscript/BrowserRunner.h"

#include "core/CommandLine.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    QStringList args; // after "--browser"
    QString error;    // empty when the command line is good
    QStringList switches {};
    QString file = QStringLiteral("a.nbs");
    int timeout = 60;
};

TEST(QscriptBrowserArgs, SwitchesGoBeforeOrAfterTheFile)
{
    const Case cases[] = {
        {{"--login", "ann", "--password", "pw", "a.nbs"}, {}, {"/LOGIN", "ann", "/PASSWORD", "pw"}},
        {{"a.nbs", "--login", "ann", "--password", "pw"}, {}, {"/LOGIN", "ann", "/PASSWORD", "pw"}},
        {{"--login=ann", "a.nbs", "--param1", "x"}, {}, {"/LOGIN", "ann", "/PARAM1", "x"}},
        {{"/login", "ann", "--timeout", "5", "a.nbs", "/PARAM10", "v"}, {}, {"/login", "ann", "/PARAM10", "v"}, "a.nbs", 5},
        {{"--param2", "/LOGIN", "a.nbs"}, {}, {"/PARAM2", "/LOGIN"}}, // a switch's value is a value
        {{"/PASSWORD"}, "the switch /PASSWORD needs a value"},
        {{"--login", "ann"}, "no script file given"},
        {{"a.nbs", "ann"}, "unknown switch ann"},
        {{"a.nbs", "/LOGIN"}, "the switch /LOGIN needs a value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const quillo::CommandLineRead read = quillo::ReadCommandLine(c.args, qscript::browserOptions());
        ASSERT_EQ(read.error, QString());
        qscript::BrowserOptions opts;
        QString error;
        const bool ok = qscript::parseBrowserArgs(read.arguments, opts, error);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(ok, c.error.isEmpty());
        if (!ok)
            continue;
        EXPECT_EQ(opts.file, c.file);
        EXPECT_EQ(opts.switches, c.switches);
        EXPECT_EQ(opts.timeoutSeconds, c.timeout);
    }
}

} // namespace
