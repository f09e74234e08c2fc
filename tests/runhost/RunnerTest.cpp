// The runner without a window: script lines in, output lines and placed errors
// out by its signals, and no widget made on the way.
#include "runhost/RunWatchdog.h"
#include "runhost/ScriptRunner.h"
#include "tests/support/ScriptHarness.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

using namespace quillo::script;

namespace {

struct Outputs {
    QStringList lines;
    QStringList errors;
    QList<int> errorPositions;
};

TEST(Runner, CompilesAndRunsLinesWithoutAWidget)
{
    struct Case {
        const char* name;
        QStringList script;
        bool compiles;
        bool runs;
        QStringList output;  // the first lines (all of them when the run succeeds)
        QString errorPrefix; // of the one placed error, "" for none
        int errorRow;        // the line (from 1) the error position falls in
    };
    const QList<Case> cases = {
        {"runs",
         {"program Demo;", "begin", "  Writeln('one');", "  Writeln('two');", "end."},
         true,
         true,
         {"Compiling...", "Compiled successfully", "one", "two", "Successfully executed"},
         "",
         0},
        {"does not compile",
         {"program Demo;", "begin", "  Writeln(NoSuchName);", "end."},
         false,
         false,
         {"Compiling..."},
         "Demo.nbs(3,",
         3},
        {"fails while running",
         {"program Demo;", "var n: Integer;", "begin", "  Writeln('before');", "  n := 0;", "  n := 10 div n;",
          "  Writeln('after');", "end."},
         true,
         false,
         {"Compiling...", "Compiled successfully", "before"},
         "Demo.nbs(6,",
         6},
    };
    const qsizetype widgets = QApplication::allWidgets().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptRunner runner;
        runner.ScriptFileName = QStringLiteral("/scripts/Demo.nbs");
        Outputs out;
        QObject::connect(&runner, &ScriptRunner::traced, [&out](const QString& line) { out.lines << line; });
        QObject::connect(&runner, &ScriptRunner::outputCleared, [&out] { out.lines.clear(); });
        QObject::connect(&runner, &ScriptRunner::errorPlaced, [&out](const QString& text) { out.errors << text; });
        QObject::connect(&runner, &ScriptRunner::errorAt, [&out](int pos) { out.errorPositions << pos; });

        const bool compiled = runner.CompileScript(c.script);
        EXPECT_EQ(compiled, c.compiles) << out.lines.join('\n').toStdString();
        const bool ran = compiled && runner.ExecuteScript();
        EXPECT_EQ(ran, c.runs) << out.lines.join('\n').toStdString();
        if (c.runs)
            EXPECT_EQ(out.lines, c.output);
        else
            EXPECT_EQ(out.lines.mid(0, c.output.size()), c.output);
        if (c.errorPrefix.isEmpty()) {
            EXPECT_TRUE(out.errors.isEmpty()) << out.errors.join('\n').toStdString();
            EXPECT_TRUE(out.errorPositions.isEmpty());
            continue;
        }
        ASSERT_EQ(out.errors.size(), 1);
        EXPECT_TRUE(out.errors.first().startsWith(c.errorPrefix)) << out.errors.first().toStdString();
        // The position is a byte offset in the lines joined by "\n", inside the error's line.
        ASSERT_EQ(out.errorPositions.size(), 1);
        const qsizetype start = c.script.mid(0, c.errorRow - 1).join('\n').size() + 1;
        EXPECT_GE(out.errorPositions.first(), start);
        EXPECT_LE(out.errorPositions.first(), start + c.script.at(c.errorRow - 1).size());
    }
    EXPECT_EQ(QApplication::allWidgets().size(), widgets);
}

TEST(Runner, ARunThatStartsAfterItsTimeOutStopsAtOnce)
{
    // Under load the clock can run out before the main block starts (while the
    // browser starts): the stop must hold for the block that starts afterwards.
    ScriptRunner runner;
    runner.ScriptFileName = QStringLiteral("/scripts/Loop.nbs");
    bool timedOut = false;
    RunWatchdog watchdog(runner, 1, [&timedOut] { timedOut = true; });
    ASSERT_TRUE(test::ScriptHarness::waitUntil([&timedOut] { return timedOut; }, 60000));
    QStringList lines;
    QObject::connect(&runner, &ScriptRunner::traced, [&lines](const QString& line) { lines << line; });
    ASSERT_TRUE(runner.CompileScript({"program Loop;", "var i: Integer;", "begin", "  while True do Inc(i);", "end."}));
    EXPECT_FALSE(runner.ExecuteScript());
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last(), "Script stopped") << lines.join('\n').toStdString();
}

} // namespace
