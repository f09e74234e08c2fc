// System and keyboard functions in the real script host: page loads during
// Sleep, and typing into a window of another process on an X server (Xvfb)
// that the keyboard cases start themselves.
#include "params/ParamsDataModuleUnit.h"
#include "runhost/Registration.h"
#include "tests/support/ScriptHarness.h"
#include "core/Session.h"
#include "core/Settings.h"
#include "tests/support/TestDataFolder.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

using namespace quillo::script;
using namespace quillo::authoring;
using namespace quillo::script::test;

namespace {

TEST(SystemScripts, PageLoadsReachOnDocumentCompleteDuringSleep)
{
    ScriptHarness h;
    const QString url = ScriptHarness::page("welcome.html").toString();
    ASSERT_TRUE(h.run(QStringLiteral(R"(program SleepWhileLoading;
var Loads, Waits: integer;

procedure OnDocumentComplete(URL : string);
begin
  Loads := Loads + 1;
  Writeln('complete ' + URL);
end;

begin
  Navigate('%1');
  while (Loads = 0) and (Waits < 150) do
  begin
    Sleep(100);
    Waits := Waits + 1;
  end;
  Writeln('loads seen while waiting: ' + IntToStr(Loads));
end.)")
                          .arg(url)));
    const QStringList out = h.output();
    const qsizetype complete = out.indexOf("complete " + url);
    const qsizetype seen = out.indexOf(QRegularExpression("^loads seen while waiting: [1-9]"));
    ASSERT_GE(complete, 0) << out.join('\n').toStdString();
    ASSERT_GE(seen, 0) << out.join('\n').toStdString();
    EXPECT_LT(complete, seen);
    EXPECT_TRUE(h.errors().isEmpty()) << h.errors().join('\n').toStdString();
}

// A call of the routine with harmless arguments: '' for texts, 0 for numbers,
// the variable v for var parameters.
QString CallOf(const char* declaration)
{
    const QString text = QString::fromLatin1(declaration);
    const QString name = DeclarationName(declaration);
    if (name == "GetActiveWindow")
        return name + "('No Window Has This Title')";
    const qsizetype open = text.indexOf('('), close = text.indexOf(')');
    if (open < 0 || close < open)
        return name;
    QStringList args;
    for (const QString& group : text.mid(open + 1, close - open - 1).split(';')) {
        const QString names = group.section(':', 0, 0).trimmed();
        const QString type = group.section(':', 1).trimmed().toLower();
        const bool byRef = names.startsWith("var ");
        for (qsizetype n = names.split(',').size(); n > 0; --n)
            args << (byRef ? "v" : type == "integer" ? "0" : "''");
    }
    return name + "(" + args.join(", ") + ")";
}

TEST(Catalogue, EveryRoutineIsThereAndRuns)
{
    // Starting a stand-alone browser is left out of the run; its entry is checked.
    const QStringList notRun {"OpenInternetExplorer"};
    QStringList body;
    int count = 0;
    for (const char* declaration : CatalogueDeclarations()) {
        const QString name = DeclarationName(declaration);
        EXPECT_TRUE(FindLibraryEntry(name)) << declaration;
        ++count;
        if (notRun.contains(name))
            continue;
        body << "  try " + CallOf(declaration) + "; except on E: Exception do Writeln('" + name +
                    " raised ' + E.Message); end;";
    }
    EXPECT_EQ(count, 90);

    // The parameter functions need a parameter store (the program ends without one).
    quillo::test::DataFolder folder;
    ASSERT_TRUE(folder.isValid());
    qputenv("QUILLO_CONFIG_DIR", folder.config().toUtf8());
    quillo::DataDir = folder.data();
    quillo::CurrentUser = "ALICE";
    quillo::EnterUserSession();

    ScriptHarness h;
    const bool ran =
        h.run("program EveryRoutine;\nvar v: string;\nbegin\n" + body.join('\n') + "\n  Writeln('all called');\nend.");
    for (const QString& file : h.host().state().TempFiles)
        QFile::remove(file);
    ASSERT_TRUE(ran) << h.output().join('\n').toStdString();
    EXPECT_TRUE(h.output().contains("all called"));
    quillo::FreeParamsDataModule();
    for (const QString& line : h.output())
        EXPECT_FALSE(line.contains("not available")) << line.toStdString();
}

// ---- Keyboard and windows on an X server ----

// The key_target window in its own process, and what it has received: typed
// text as is, other keys as <combination>.
class Target {
public:
    explicit Target(const QString& title)
    {
        proc.start(QStringLiteral(KEY_TARGET), {"-platform", "xcb", title});
        ready = waitForLine("READY");
    }
    ~Target()
    {
        proc.kill();
        proc.waitForFinished(3000);
    }

    void read()
    {
        while (proc.canReadLine()) {
            QString l = QString::fromUtf8(proc.readLine());
            l.chop(1);
            log << l;
            if (l.startsWith("T:"))
                received += l.mid(2);
            else if (l.startsWith("K:"))
                received += "<" + l.mid(2) + ">";
        }
    }
    bool waitForLine(const QString& line, int ms = 10000)
    {
        return waitUntil([&] { return log.contains(line); }, ms);
    }
    // Waits until the received keys are at least as long as expected.
    QString receivedAtLeast(const QString& expected, int ms = 10000)
    {
        waitUntil([&] { return received.size() >= expected.size(); }, ms);
        proc.waitForReadyRead(200); // anything typed beyond it
        read();
        return received;
    }

    QProcess proc;
    QStringList log;
    QString received;
    bool ready = false;

private:
    bool waitUntil(const std::function<bool()>& done, int ms)
    {
        QElapsedTimer t;
        t.start();
        for (read(); !done(); read()) {
            if (t.elapsed() > ms)
                return false;
            proc.waitForReadyRead(50);
        }
        return true;
    }
};

class KeyboardScripts : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty())
            return;
        xvfb = new QProcess;
        xvfb->start("Xvfb", {"-displayfd", "1", "-screen", "0", "800x600x24", "-nolisten", "tcp", "-noreset"});
        if (!xvfb->waitForStarted() || !xvfb->waitForReadyRead(10000))
            return;
        display = ":" + QString::fromLatin1(xvfb->readLine()).trimmed();
        hadDisplay = qEnvironmentVariableIsSet("DISPLAY");
        savedDisplay = qgetenv("DISPLAY");
        qputenv("DISPLAY", display.toLatin1());
    }
    static void TearDownTestSuite()
    {
        if (!display.isEmpty() && hadDisplay)
            qputenv("DISPLAY", savedDisplay);
        else if (!display.isEmpty())
            qunsetenv("DISPLAY");
        if (xvfb) {
            xvfb->terminate();
            xvfb->waitForFinished(3000);
            delete xvfb;
            xvfb = nullptr;
        }
    }
    void SetUp() override
    {
        if (display.isEmpty())
            GTEST_SKIP() << "Xvfb is not available";
    }

    // Notes the deferred requests the host takes from its queue, and the output
    // pane at that moment.
    struct RequestSpy : QObject {
        explicit RequestSpy(TScriptForm& host) : host(host) { host.hostObject()->installEventFilter(this); }
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (int(e->type()) == kDeferredKeysEvent)
                outputAtRequest << host.outputLines().join('|');
            return false;
        }
        TScriptForm& host;
        QStringList outputAtRequest;
    };

    static inline QProcess* xvfb = nullptr;
    static inline QString display;
    static inline QByteArray savedDisplay;
    static inline bool hadDisplay = false;
};

TEST_F(KeyboardScripts, TypesIntoTheWindowFoundByItsTitle)
{
    Target target("Quillo Script Target");
    ASSERT_TRUE(target.ready);
    ScriptHarness h;
    ASSERT_TRUE(h.run(R"(program Typing;
begin
  if not GetActiveWindow('No Such Window Here') then Writeln('no such window');
  if GetActiveWindow('Quillo Script Target') then Writeln('window found');
  SendString('Hello World, MiXeD Case 42!');
  SendKeyPress('CONTROL + B');
  if not SendKeyPress('ENTER ') then Writeln('no key named so');
  SendKeyPress('F12');
end.)")) << h.output().join('\n').toStdString();
    EXPECT_TRUE(h.output().contains("no such window"));
    EXPECT_TRUE(h.output().contains("window found"));
    EXPECT_TRUE(h.output().contains("no key named so"));
    const QString expected = "Hello World, MiXeD Case 42!<Ctrl+B><F12>";
    EXPECT_EQ(target.receivedAtLeast(expected), expected);
}

TEST_F(KeyboardScripts, DeferredTypingHappensWhileTheScriptSleeps)
{
    Target target("Deferred Target");
    ASSERT_TRUE(target.ready);
    ScriptHarness h;
    RequestSpy spy(h.host());
    ASSERT_TRUE(h.run(R"(program Later;
begin
  SendStringToWindow('Deferred Target', 'Typed Later', 0);
  Writeln('posted');
  Sleep(300);
  SendKeyPressToWindow('Deferred Target', 'SHIFT+Z', 10);
  Writeln('posted key');
  Sleep(300);
  Writeln('slept');
end.)")) << h.output().join('\n').toStdString();
    // Each request was taken from the queue during the Sleep after its call.
    ASSERT_EQ(spy.outputAtRequest.size(), 2);
    EXPECT_TRUE(spy.outputAtRequest[0].endsWith("|posted")) << spy.outputAtRequest[0].toStdString();
    EXPECT_TRUE(spy.outputAtRequest[1].endsWith("|posted key")) << spy.outputAtRequest[1].toStdString();
    EXPECT_EQ(target.receivedAtLeast("Typed LaterZ"), "Typed LaterZ");
}

TEST_F(KeyboardScripts, DeferredTitleAndTextAreCutTo100Characters)
{
    Target target("Cut Target");
    ASSERT_TRUE(target.ready);
    ScriptHarness h;
    // The title matches no window: the keys go to the window that has the focus.
    ASSERT_TRUE(h.run(R"(program Cut;
var s: string; i: integer;
begin
  GetActiveWindow('Cut Target');
  for i := 1 to 150 do s := s + 'x';
  SendStringToWindow(s, s, 0);
  Sleep(200);
end.)")) << h.output().join('\n').toStdString();
    EXPECT_EQ(target.receivedAtLeast(QString(100, 'x')), QString(100, 'x'));
}

} // namespace
