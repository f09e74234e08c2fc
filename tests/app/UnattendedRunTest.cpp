// quillo --headless as a server runs it: the command-line script in the
// offscreen window, its output pane on standard output, the exit status.
#include "tests/support/AddressLimit.h"

#include "tests/support/TestDataFolder.h"
#include "tests/browser/ListeningSockets.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPrinterInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <functional>

using namespace quillo::test;
using quillo::browser::test::listeningAddressesOf;

namespace {

// An address space the program with its browser runs in, far below the
// machine's memory and swap.
constexpr long kCappedAddressSpaceKB = 8L << 20;

// status is the exit code when the program exited normally, and -1 when it crashed or was killed.
struct Outcome {
    int status = -1;
    QString out;
    QString err;
};

// The demo site program, on a free port of 127.0.0.1, for the life of the object.
class DemoSite {
public:
    // Port 0 lets the site choose a free port. Its first line of output is read as that port. If
    // nothing comes within 10 s, port stays 0, which every test using the site checks with
    // ASSERT_NE.
    DemoSite()
    {
        process.start(kBuildDir + "/bin/quillo-demo-site", {"--port", "0"});
        if (process.waitForReadyRead(10000))
            port = process.readLine().trimmed().toUInt();
    }
    ~DemoSite()
    {
        // kill ends the process at once, and the wait collects it before the QProcess is
        // destroyed.
        process.kill();
        process.waitForFinished();
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port); }
    QProcess process;
    uint port = 0;
};

// Each test gets a fresh data and configuration folder, with the user alice added as an
// administrator before any run.
class UnattendedRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // The user is added through the program itself, so it is stored where the runs will look
        // for it.
        ASSERT_EQ(quillo({"--add-user", "alice", "--password", "secret1", "--admin"}).status, 0);
    }

    Outcome quillo(const QStringList& args, int waitMs = 60000) { return program("quillo", args, waitMs); }

    // Runs one of the built programs and waits for it to end. Its environment points it at this
    // test's folder, and its output and status are returned.
    Outcome program(const QString& name, const QStringList& args, int waitMs = 60000)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QUILLO_DATA_DIR", folder.data());
        env.insert("QUILLO_CONFIG_DIR", folder.config());
        env.insert("XDG_CONFIG_HOME", folder.config());
        // Removing DISPLAY and QT_QPA_PLATFORM runs the program as on a server without a display,
        // leaving the choice of platform to the program.
        env.remove("DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        if (!scriptMemoryMB.isEmpty())
            env.insert("QUILLO_SCRIPT_MEMORY_MB", scriptMemoryMB);
        // A null value in extraEnv removes the variable, and any other value sets it. An empty but
        // non-null string is set as an empty value.
        for (auto it = extraEnv.cbegin(); it != extraEnv.cend(); ++it)
            if (it.value().isNull())
                env.remove(it.key());
            else
                env.insert(it.key(), it.value());
        if (!widgetWatch.isEmpty()) {
            env.insert("LD_PRELOAD", QUILLO_WIDGET_WATCH_LIB);
            env.insert("QUILLO_WIDGET_WATCH", widgetWatch);
        }
        p.setProcessEnvironment(env);
        // The program is started through sh with the text addressLimit returns put in front. exec
        // "$0" "$@" then replaces the shell with the program, whose path is $0 and whose arguments
        // follow, so the cap applies to the program itself.
        if (addressSpaceKB > 0)
            p.start("/bin/sh",
                    QStringList {"-c", QString::fromStdString(quillo::test::addressLimit(addressSpaceKB) + "exec \"$0\" \"$@\""),
                                 kBuildDir + "/bin/" + name} +
                        args);
        else
            p.start(kBuildDir + "/bin/" + name, args);
        // A run that is still going when waitMs ends fails this EXPECT. Its status is then
        // whatever QProcess reports for it.
        EXPECT_TRUE(p.waitForFinished(waitMs));
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }

    void script(const QString& name, const QByteArray& text)
    {
        // Scripts go in the user's folder under the data folder, named with the user name in
        // capitals.
        QFile f(folder.data() + "ALICE/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    Outcome run(const QString& name, const QStringList& extra = {})
    {
        // The options of a scheduled run: log in, run the named script and close when it ends. The
        // extra arguments come after these.
        return quillo(QStringList {"--headless", "/LOGIN", "alice", "/PASSWORD", "secret1", "/SCRIPT", name,
                                   "/AUTOCLOSE", "TRUE"} +
                      extra);
    }

    // A folder that exists for this test only, holding the data and configuration the programs are
    // pointed at.
    DataFolder folder;
    // QUILLO_SCRIPT_MEMORY_MB of the programs run (unset when empty), and a cap
    // on their address space (none at 0).
    QString scriptMemoryMB;
    long addressSpaceKB = 0;
    // Where the programs run note each QApplication and QWidget they make
    // (WidgetWatch.cpp); none noted when empty.
    QString widgetWatch;
    // Variables set for the programs run (removed where the value is null).
    QMap<QString, QString> extraEnv;
};

// One script for each way a run can end. Status 0 means the script ended itself, 1 a compile error
// or a missing script, 2 a runtime error and 3 the time-out. waits.nbs never ends itself, so it
// reaches the time-out like the two loops.
TEST_F(UnattendedRun, ExitStatusTellsHowTheScriptEnded)
{
    script("ends.nbs", "program a; begin Writeln('hello from the script'); QuilloScriptEnd; end.");
    script("broken.nbs", "program b; begin Writeln( end.");
    script("fails.nbs", "program c; var i: integer; begin i := 0; Writeln('before'); i := 10 div i; end.");
    script("waits.nbs", "program d; begin Writeln('waiting'); end.");
    script("loops.nbs", "program e; var i: integer; begin Writeln('looping'); while True do i := i + 1; end.");
    script("pageloops.nbs", "program f; var i: integer;\n"
                            "procedure OnDocumentComplete(URL : string);\n"
                            "begin Writeln('page'); while True do i := i + 1; end;\n"
                            "begin Navigate('about:blank'); end.");
    struct Case {
        QString script;
        QStringList extra;
        int status;
        QString output;
    };
    // The column in broken.nbs is where "end" stands: "program b; " has 11 characters, "begin " 6
    // more and "Writeln( " 9 more, so "end" starts at column 27.
    const QList<Case> cases = {
        {"ends.nbs", {}, 0, "hello from the script"},
        {"broken.nbs", {}, 1, "broken.nbs(1,27) Error: Expression expected but 'end' found"},
        {"fails.nbs", {}, 2, "fails.nbs(1,"},
        {"waits.nbs", {"--timeout", "3"}, 3, "time-out"},
        {"loops.nbs", {"--timeout", "3"}, 3, "quillo: time-out, the script did not end within 3 s"},
        {"pageloops.nbs", {"--timeout", "3"}, 3, "quillo: time-out, the script did not end within 3 s"},
        {"nothere.nbs", {}, 1, "does not exist."},
    };
    for (const Case& c : cases) {
        const Outcome o = run(c.script, c.extra);
        EXPECT_EQ(o.status, c.status) << c.script.toStdString() << "\n" << o.out.toStdString();
        EXPECT_TRUE(o.out.contains(c.output)) << c.script.toStdString() << "\n" << o.out.toStdString();
    }
}

TEST_F(UnattendedRun, AScriptThatAllocatesWithoutBoundEndsAtItsMemoryLimit)
{
    // grows.nbs doubles its string on every pass, so it must reach the 32 MB limit. busy.nbs
    // builds strings of about 2 MB and 8 MB again and again, so it never exceeds the limit and
    // runs until the time-out.
    script("grows.nbs", "program g;\nvar s: string;\nbegin\n  s := 'x';\n  while True do\n    s := s + s;\nend.\n");
    script("busy.nbs", "program b;\nvar s, t: string;\nbegin\n  while True do begin\n"
                       "    s := StringOfChar('x', 2000000);\n    t := s + s + s + s;\n  end;\nend.\n");
    // A limit that did not hold ends the run at the address space's cap, not
    // at the machine's memory.
    scriptMemoryMB = "32";
    // 8L << 20 KB is 8 GiB of address space for the program and its browser.
    addressSpaceKB = kCappedAddressSpaceKB;
    const Outcome grows = run("grows.nbs");
    EXPECT_EQ(grows.status, 2) << grows.out.toStdString() << grows.err.toStdString();
    EXPECT_TRUE(
        grows.out.contains("grows.nbs(6,5) Runtime error: Out of memory: the script reached its memory limit of 32 MB"))
        << grows.out.toStdString();
    const Outcome busy = run("busy.nbs", {"--timeout", "3"});
    EXPECT_EQ(busy.status, 3) << busy.out.toStdString() << busy.err.toStdString();
    EXPECT_TRUE(busy.out.contains("quillo: time-out, the script did not end within 3 s")) << busy.out.toStdString();
}

// A run that cannot start its stand-alone browser says why, on the terminal
// and in its report.
TEST_F(UnattendedRun, AStandAloneBrowserThatCannotStartIsNamedWithItsReason)
{
    {
        // The appended section names a browser program that does not exist. Its path must then
        // appear in the output and as the report's failure.
        QFile ini(folder.config() + "/QUILLO.INI");
        ASSERT_TRUE(ini.open(QIODevice::Append));
        ini.write("[BROWSER]\nBINARY=" + folder.config().toUtf8() + "/no-such-browser\n");
    }
    script("ext.nbs", "program e; begin Navigate('about:blank'); end.");
    const QString path = folder.data() + "ext.json";
    const Outcome o = run("ext.nbs", {"/EXEC", "IE", "--report", path});
    // Status 4 is the status of a run whose browser could not start, and the report calls it
    // "cannot run".
    EXPECT_EQ(o.status, 4) << o.out.toStdString() << o.err.toStdString();
    EXPECT_TRUE((o.out + o.err).contains("no-such-browser")) << o.out.toStdString() << o.err.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject report = QJsonDocument::fromJson(f.readAll()).object();
    EXPECT_EQ(report["outcome"].toString(), "cannot run");
    EXPECT_TRUE(report["failure"].toString().contains("no-such-browser")) << report["failure"].toString().toStdString();
}

TEST_F(UnattendedRun, HeadlessRunsWriteTheReportAskedFor)
{
    script("ends.nbs", "program a; begin Writeln('hello from the script'); QuilloScriptEnd; end.");
    script("fails.nbs", "program c; var i: integer; begin i := 0; Writeln('before'); i := 10 div i; end.");
    script("waits.nbs", "program d; begin Writeln('waiting'); end.");
    struct Case {
        QString script;
        QStringList extra;
        int status;
        QString outcome, output, failure;
    };
    // fails.nbs places its runtime error at column 61, the position of "div" on its only line.
    const QList<Case> cases = {
        {"ends.nbs", {}, 0, "passed", "hello from the script", ""},
        {"fails.nbs", {}, 2, "runtime error", "before", "fails.nbs(1,61) Runtime error: Division by zero"},
        {"waits.nbs",
         {"--timeout", "2"},
         3,
         "time-out",
         "waiting",
         "quillo: time-out, the script did not end within 2 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        const QString path = folder.data() + "report.json";
        // The report of the previous case is removed first, so each case must write its own.
        QFile::remove(path);
        const Outcome o = run(c.script, c.extra + QStringList {"--report", path});
        EXPECT_EQ(o.status, c.status) << o.out.toStdString();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QJsonObject report = QJsonDocument::fromJson(f.readAll()).object();
        EXPECT_EQ(report["name"].toString(), c.script);
        // The report gives the script's file as an absolute path in the user's folder.
        EXPECT_EQ(report["file"].toString(), QFileInfo(folder.data() + "ALICE/" + c.script).absoluteFilePath());
        EXPECT_EQ(report["status"].toInt(), c.status);
        EXPECT_EQ(report["outcome"].toString(), c.outcome);
        EXPECT_TRUE(report["output"].toArray().contains(QJsonValue(c.output))) << o.out.toStdString();
        EXPECT_EQ(report["failure"].toString(), c.failure);
    }

    // A run that never started (the login was refused) still leaves its report.
    const QString path = folder.data() + "refused.json";
    // A wrong password ends the run before the script starts. The report is still written, with
    // status 1 and the outcome "not started".
    const Outcome o =
        quillo({"--headless", "/LOGIN", "alice", "/PASSWORD", "wrong-pw", "/SCRIPT", "ends.nbs", "--report", path});
    EXPECT_EQ(o.status, 1);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject report = QJsonDocument::fromJson(f.readAll()).object();
    EXPECT_EQ(report["name"].toString(), "ends.nbs");
    EXPECT_EQ(report["status"].toInt(), 1);
    EXPECT_EQ(report["outcome"].toString(), "not started");
    EXPECT_EQ(report["failure"].toString(), "quillo: the user could not log in");
}

// The HTML report of a run that timed out on a page: the page at that moment,
// and pictures of the page loads up to the settings' REPORT/PICTURES.
TEST_F(UnattendedRun, AnHtmlReportShowsThePageTheRunTimedOutOn)
{
    const QString first = folder.data() + "first.html";
    const QString block = folder.data() + "block.html";
    // The second page is a block of 600 by 400 pixels in a single colour, so pictures of it can be
    // told from pictures of the first page by counting pixels.
    for (const auto& [file, body] : {std::pair {first, QByteArray("<h1>First</h1>")},
                                     std::pair {block, QByteArray("<div style='width:600px;height:400px;"
                                                                  "background:#1e90c8'></div>")}}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<!DOCTYPE html><html><body style='margin:0'>" + body + "</body></html>");
    }
    // On the first page the script goes on to the block page. It never ends itself, so the run
    // times out while the block page is showing.
    script("stays.nbs", QStringLiteral("program s;\n"
                                       "procedure OnDocumentComplete(URL : string);\n"
                                       "begin\n"
                                       "  Writeln('at ' + URL);\n"
                                       "  if IsPartOf('first.html', URL) then Navigate('%2');\n"
                                       "end;\n"
                                       "begin Navigate('%1'); end.\n")
                            .arg(QUrl::fromLocalFile(first).toString(), QUrl::fromLocalFile(block).toString())
                            .toUtf8());
    QFile ini(folder.config() + "/QUILLO.INI");
    ASSERT_TRUE(ini.open(QIODevice::Append));
    // One picture of a page load is allowed, besides the picture taken at the failure.
    ini.write("\n[REPORT]\nPICTURES=1\n");
    ini.close();

    const QString path = folder.data() + "report.html";
    const Outcome o = run("stays.nbs", {"--timeout", "4", "--report", path});
    ASSERT_EQ(o.status, 3) << o.out.toStdString();
    ASSERT_TRUE(o.out.contains("at " + QUrl::fromLocalFile(block).toString())) << o.out.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The report must not be readable by the group or by others.
    EXPECT_EQ(f.permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    const QString page = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(page.contains("quillo: time-out, the script did not end within 4 s")) << page.toStdString();
    // The failure's picture and the first load's; the second load is over the limit.
    static const QRegularExpression img("<img src=\"data:image/jpeg;base64,([A-Za-z0-9+/=]+)\"");
    QList<QImage> pictures;
    for (const QRegularExpressionMatch& m : img.globalMatch(page))
        pictures << QImage::fromData(QByteArray::fromBase64(m.captured(1).toLatin1()), "JPEG");
    ASSERT_EQ(pictures.size(), 2) << page.left(3000).toStdString();
    // Counts the pixels within 12 of the block's colour in each channel, since JPEG does not keep
    // colours exact. The whole block is 240000 pixels, so more than 50000 shows it, while the page
    // with the heading has none.
    const auto blockPixels = [](const QImage& picture) {
        int n = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb p = picture.pixel(x, y);
                n += std::abs(qRed(p) - 0x1e) <= 12 && std::abs(qGreen(p) - 0x90) <= 12 &&
                     std::abs(qBlue(p) - 0xc8) <= 12;
            }
        return n;
    };
    EXPECT_GT(blockPixels(pictures.at(0)), 50000);
    EXPECT_EQ(blockPixels(pictures.at(1)), 0);
    EXPECT_TRUE(page.contains("No picture: the report's limit of 1 pictures was reached (setting REPORT/PICTURES)"))
        << page.left(3000).toStdString();
}

// The line that places an error, or says the time-out, without the program's name.
QString outcomeLine(const QString& out)
{
    // Matches either a line that places an error, such as "x.nbs(4,3) Error: ...", or a time-out
    // line, such as "quillo: time-out ...". The multiline option anchors ^ and $ at each line.
    // When nothing matches, captured(1) is empty.
    static const QRegularExpression line(
        QStringLiteral("^(\\S+\\(\\d+,\\d+\\) (Runtime e|E)rror: .*|\\w+: time-out.*)$"),
        QRegularExpression::MultilineOption);
    const QString found = line.match(out).captured(1);
    // "quillo: time-out, ..." and "qscript: time-out, ..." say the same.
    return found.contains(QLatin1String(": time-out")) ? found.section(QLatin1Char(':'), 1) : found;
}

TEST_F(UnattendedRun, QuilloAndQscriptTellTheSameOutcomeTheSameWay)
{
    script("ends.nbs", "program a; begin Writeln('done'); QuilloScriptEnd; end.");
    script("broken.nbs", "program b; begin Writeln( end.");
    script("fails.nbs", "program c; var i: integer; begin i := 0; i := 10 div i; end.");
    script("loops.nbs", "program e; var i: integer; begin while True do i := i + 1; end.");
    script("pagefails.nbs", "program f; var i: integer;\n"
                            "procedure OnDocumentComplete(URL : string);\n"
                            "begin i := 0; i := 10 div i; end;\n"
                            "begin Navigate('about:blank'); end.");
    // One file, one row for its error, whatever ends its lines.
    const QByteArray rows[] = {"program g;", "begin", "  Writeln('a');", "  Writeln( ;", "end."};
    const auto joined = [&](const QByteArray& end) {
        QByteArray text;
        for (const QByteArray& row : rows)
            text += row + end;
        return text;
    };
    script("crlf.nbs", joined("\r\n"));
    script("cr.nbs", joined("\r"));
    script("separator.nbs", joined("\xE2\x80\xA9"));
    struct Case {
        QString script;
        QStringList options;
        int status;
        QString placed; // the start of the error or time-out line, if one is expected
    };
    const QList<Case> cases = {
        {"ends.nbs", {}, 0, ""},
        {"broken.nbs", {}, 1, "broken.nbs(1,27) Error:"},
        {"fails.nbs", {}, 2, "fails.nbs(1,"},
        {"pagefails.nbs", {}, 2, "pagefails.nbs(3,"},
        {"loops.nbs", {"--timeout", "3"}, 3, " time-out"},
        {"ends.nbs", {"--timeout", "zero"}, 64, ""},
        {"crlf.nbs", {}, 1, "crlf.nbs(4,"},
        {"cr.nbs", {}, 1, "cr.nbs(4,"},
        {"separator.nbs", {}, 1, "separator.nbs(4,"},
    };
    const QStringList login {"/LOGIN", "alice", "/PASSWORD", "secret1"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script.toStdString() + " " + c.options.join(' ').toStdString());
        // The same case runs in both programs: quillo headless with its slash options, and qscript
        // with the script's path. Their outcome lines must match once the program name is dropped.
        const Outcome q = quillo(QStringList {"--headless"} + c.options + login +
                                 QStringList {"/SCRIPT", c.script, "/AUTOCLOSE", "TRUE"});
        const Outcome s = program("qscript", QStringList {"--browser"} + c.options +
                                                 QStringList {folder.data() + "ALICE/" + c.script} + login);
        EXPECT_EQ(q.status, c.status) << q.out.toStdString();
        EXPECT_EQ(s.status, c.status) << s.out.toStdString();
        EXPECT_EQ(outcomeLine(q.out), outcomeLine(s.out)) << q.out.toStdString() << "\n" << s.out.toStdString();
        if (c.placed.isEmpty())
            EXPECT_EQ(outcomeLine(q.out), "") << q.out.toStdString();
        else
            EXPECT_TRUE(outcomeLine(q.out).startsWith(c.placed)) << q.out.toStdString();
    }
}

// A headless run builds no widget and no application that could hold one: the
// programs run with a library that notes each QApplication and QWidget made.
// The runs go through page loads, a page's dialogs and a script's message
// answered unattended, Self, Memo1 and Memo2 with no window to lend them,
// errors, the time-out and a batch's workers. Only a report with pictures of
// the page needs a view, and so widgets: quillo-windows takes that run over.
TEST_F(UnattendedRun, AHeadlessRunMakesNoWidget)
{
    // quillo links no window library at all: the windows are quillo-windows'.
    QProcess ldd;
    // ldd lists the shared libraries the quillo binary loads at start.
    ldd.start("ldd", {kBuildDir + "/bin/quillo"});
    ASSERT_TRUE(ldd.waitForFinished(30000));
    const QString libraries = QString::fromUtf8(ldd.readAllStandardOutput());
    // WebEngineCore must be in the list, which shows the ldd output is complete enough that a
    // missing entry means something.
    ASSERT_TRUE(libraries.contains("libQt6WebEngineCore")) << libraries.toStdString();
    for (const char* window : {"libQt6Widgets", "libQt6WebEngineWidgets", "libqscintilla2", "libQt6PrintSupport"})
        EXPECT_FALSE(libraries.contains(window)) << window;
    // Nor the printing and keyboard libraries, loaded when first used.
    for (const char* onDemand : {"libcups", "libxdo"})
        EXPECT_FALSE(libraries.contains(onDemand)) << onDemand;
    DemoSite site;
    ASSERT_NE(site.port, 0u);
    // The dialogs page and the ShowMessage at its end must all be answered without a window.
    script("pages.nbs", "program pages;\n"
                        "procedure OnDocumentComplete(URL : string);\n"
                        "begin\n"
                        "  if IsPartOf('dialogs.html', URL) then\n"
                        "  begin\n"
                        "    Writeln('title ' + GetWebPageTitle);\n"
                        "    ShowMessage('all seen');\n"
                        "    QuilloScriptEnd;\n"
                        "  end;\n"
                        "end;\n"
                        "begin\n"
                        "  Navigate(GetArrayParam(1) + 'pages/dialogs.html');\n"
                        "end.\n");
    // Memo1 holds the script's own text, so its first line is "program vars;" and its line count
    // is the script's 7 lines. Self's caption names the script.
    script("vars.nbs", "program vars;\n"
                       "begin\n"
                       "  Memo2.Lines.Add('first ' + Memo1.Lines[0] + ' of ' + IntToStr(Memo1.Lines.Count));\n"
                       "  Memo2.Lines.Add('self ' + Self.Caption);\n"
                       "  Writeln('output ' + IntToStr(Memo2.Lines.Count));\n"
                       "  QuilloScriptEnd;\n"
                       "end.\n");
    script("broken.nbs", "program b; begin Writeln( end.");
    script("fails.nbs", "program c; var i: integer; begin i := 0; i := 10 div i; end.");
    script("loops.nbs", "program e; var i: integer; begin while True do i := i + 1; end.");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString rows = dir.filePath("rows.csv");
    {
        QFile f(rows);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A header PARAM1 and two rows that are each the site's address: a batch of 2 rows, run by
        // 2 workers.
        f.write(("PARAM1\n" + site.base() + "\n" + site.base() + "\n").toUtf8());
    }
    const QString pictures = dir.filePath("report.html");
    const struct {
        QString script;
        QStringList extra;
        int status;
        QStringList said;
        bool widgets;
    } cases[] = {
        {"pages.nbs",
         {"/PARAM1", site.base(), "--timeout", "40"},
         0,
         {"Warning (Message from webpage): Welcome aboard", "Question: Proceed? -> Yes", "title Confirmed",
          "all seen"},
         false},
        {"vars.nbs", {}, 0, {"first program vars; of 7", "self Quillo Script Editor - vars.nbs", "output 4"}, false},
        {"broken.nbs", {}, 1, {"broken.nbs(1,27) Error:"}, false},
        {"fails.nbs", {}, 2, {"fails.nbs(1,"}, false},
        {"loops.nbs", {"--timeout", "3"}, 3, {"quillo: time-out"}, false},
        {"pages.nbs", {"--batch", rows, "--jobs", "2", "--timeout", "40"}, 0, {"2 rows: 2 passed"}, false},
        // The pictures of the pages are taken from a view.
        {"pages.nbs", {"/PARAM1", site.base(), "--timeout", "40", "--report", pictures}, 0, {"all seen"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.script + " " + c.extra.join(' ')).toStdString());
        // Each case gets a fresh notes file. A run that notes nothing leaves no file, and the open
        // below then fails and gives an empty list.
        widgetWatch = dir.filePath("made");
        QFile::remove(widgetWatch);
        const Outcome o = run(c.script, c.extra);
        EXPECT_EQ(o.status, c.status) << o.out.toStdString() << o.err.toStdString();
        for (const QString& line : c.said)
            EXPECT_TRUE(o.out.contains(line)) << line.toStdString() << "\n" << o.out.toStdString();
        QFile made(widgetWatch);
        const QStringList seen =
            made.open(QIODevice::ReadOnly) ? QString::fromUtf8(made.readAll()).split('\n', Qt::SkipEmptyParts)
                                           : QStringList();
        // Only the run whose report has pictures of the page may make an application and a widget.
        if (c.widgets) {
            EXPECT_TRUE(seen.contains("QApplication")) << seen.join(' ').toStdString();
            EXPECT_TRUE(seen.contains("QWidget")) << seen.join(' ').toStdString();
        } else {
            EXPECT_EQ(seen, QStringList()) << o.out.toStdString();
        }
    }
    // qscript --browser's runs as well.
    QFile::remove(widgetWatch);
    const Outcome q = program("qscript", {"--browser", "--timeout", "40", folder.data() + "ALICE/pages.nbs", "/LOGIN",
                                          "alice", "/PASSWORD", "secret1", "/PARAM1", site.base()});
    EXPECT_EQ(q.status, 0) << q.out.toStdString() << q.err.toStdString();
    EXPECT_TRUE(q.out.contains("all seen")) << q.out.toStdString();
    // qscript --browser notes nothing either, so its notes file is never created.
    EXPECT_FALSE(QFile::exists(widgetWatch));
    // Cleared so that any later run of this fixture starts without the preloaded library.
    widgetWatch.clear();
}

TEST_F(UnattendedRun, StandardErrorKeepsOnlyWhatTheUserMustRead)
{
    script("ends.nbs", "program a; begin Writeln('hello'); QuilloScriptEnd; end.");
    const Outcome q = run("ends.nbs");
    EXPECT_EQ(q.status, 0) << q.out.toStdString();
    // A run that succeeds writes nothing at all to standard error, from either program.
    EXPECT_EQ(q.err, "");
    const Outcome s = program("qscript", {"--browser", folder.data() + "ALICE/ends.nbs"});
    EXPECT_EQ(s.status, 0) << s.out.toStdString();
    EXPECT_EQ(s.err, "");
}

TEST_F(UnattendedRun, AMainBlockThatWaitsRunsOnce)
{
    script("sleeps.nbs", "program s; begin Writeln('started'); Sleep(3000); Writeln('woke'); QuilloScriptEnd; end.");
    const Outcome o = run("sleeps.nbs");
    EXPECT_EQ(o.status, 0) << o.out.toStdString();
    // "started" appears once, so the main block was not run again while it slept.
    EXPECT_EQ(o.out.count("started"), 1) << o.out.toStdString();
    EXPECT_TRUE(o.out.contains("woke")) << o.out.toStdString();
}

TEST_F(UnattendedRun, AutoCloseWhileTheScriptSleepsLetsItGoOn)
{
    // The end comes from a page load while the main block sleeps, or the page
    // load itself sleeps after ending: either way the code after the Sleep runs.
    script("mainsleeps.nbs", "program m;\n"
                             "procedure OnDocumentComplete(URL : string);\n"
                             "begin\n  Writeln('page'); QuilloScriptEnd;\nend;\n"
                             "begin\n  Navigate('about:blank');\n  Sleep(60000);\n  Writeln('main woke');\nend.\n");
    script("pagesleeps.nbs", "program p;\n"
                             "procedure OnDocumentComplete(URL : string);\n"
                             "begin\n"
                             "  if IsPartOf('data:', URL) then begin\n"
                             "    QuilloScriptEnd;\n"
                             "    Sleep(60000);\n"
                             "    Writeln('page woke on ' + GetWebPageTitle);\n"
                             "    Sleep(60000);\n"
                             "    Writeln('second sleep returned');\n"
                             "  end;\n"
                             "end;\n"
                             "begin\n  Navigate('data:text/html,<title>Tee</title>');\nend.\n");
    const struct {
        QString script;
        QStringList last;
    } cases[] = {
        {"mainsleeps.nbs", {"page", "main woke", "Successfully executed"}},
        {"pagesleeps.nbs", {"page woke on Tee", "second sleep returned"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        const Outcome o = run(c.script, {"--timeout", "50"});
        EXPECT_EQ(o.status, 0) << o.out.toStdString();
        const QStringList lines = o.out.trimmed().split('\n');
        EXPECT_EQ(lines.mid(lines.size() - c.last.size()), c.last) << o.out.toStdString();
        // Neither run may report that the script was stopped.
        EXPECT_FALSE(o.out.contains("Script stopped")) << o.out.toStdString();
    }
}

TEST_F(UnattendedRun, RefusedLoginFails)
{
    script("ends.nbs", "program a; begin QuilloScriptEnd; end.");
    // Without /AUTOCLOSE, a refused login still ends the program, with status 1 and the refusal on
    // its output.
    const Outcome o = quillo({"--headless", "/LOGIN", "alice", "/PASSWORD", "wrong", "/SCRIPT", "ends.nbs"});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.out.contains("The User Name and Password you entered is not valid. Terminating..."))
        << o.out.toStdString();
}

TEST_F(UnattendedRun, ScriptLogsInOnAPageAndEnds)
{
    DemoSite site;
    ASSERT_NE(site.port, 0u);
    // On the login page the script fills the form and clicks sign in. The welcome page that
    // follows ends the script.
    script("weblogin.nbl", "program weblogin;\n"
                           "procedure OnDocumentComplete(URL : string);\n"
                           "begin\n"
                           "  if IsPartOf('login.html', URL) then\n"
                           "  begin\n"
                           "    FillLogin('alice', GetArrayParam(2));\n"
                           "    ClickButton('signin');\n"
                           "  end\n"
                           "  else if IsPartOf('welcome.html', URL) then\n"
                           "  begin\n"
                           "    Writeln('arrived at ' + GetWebPageTitle);\n"
                           "    QuilloScriptEnd;\n"
                           "  end;\n"
                           "end;\n"
                           "begin\n"
                           "  Navigate(GetArrayParam(1) + 'pages/login.html');\n"
                           "end.\n");
    script("welcome.nbs", "program welcome;\n"
                          "procedure OnDocumentComplete(URL : string);\n"
                          "begin\n"
                          "  if IsPartOf('welcome.html', URL) then\n"
                          "  begin\n"
                          "    Writeln('arrived at ' + GetWebPageTitle);\n"
                          "    QuilloScriptEnd;\n"
                          "  end;\n"
                          "end;\n"
                          "begin\n"
                          "  Navigate(GetArrayParam(1) + 'pages/welcome.html');\n"
                          "end.\n");
    // A login in the window's own browser; a page in a stand-alone one (/EXEC IE).
    const QList<QPair<QString, QStringList>> cases = {{"weblogin.nbl", {}}, {"welcome.nbs", {"/EXEC", "IE"}}};
    for (const auto& [name, exec] : cases) {
        const Outcome o =
            run(name, QStringList {"/PARAM1", site.base(), "/PARAM2", "secret", "--timeout", "40"} + exec);
        EXPECT_EQ(o.status, 0) << name.toStdString() << "\n" << o.out.toStdString();
        EXPECT_TRUE(o.out.contains("arrived at Welcome")) << o.out.toStdString();
        // The password passed as /PARAM2 never appears as a line of its own in the output.
        EXPECT_FALSE(o.out.contains("secret\n")) << o.out.toStdString();
    }
}

TEST_F(UnattendedRun, ScriptStartsOnceTheHomePageHasLoadedNotAfterTheStartTimer)
{
    DemoSite site;
    ASSERT_NE(site.port, 0u);
    // A start timer nobody would wait for: the run must not depend on it.
    QFile ini(folder.config() + "/QUILLO.INI");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // WriteOnly replaces the whole INI. The start timer is 600 s, far beyond the run's 60 s
    // time-out, so a run that waited for it would time out.
    ini.write("[TIMER]\nCMDLN_EXEC_TIME=600000\n");
    ini.close();
    // homer gets a home page, which the window loads before the script starts.
    ASSERT_EQ(quillo({"--add-user", "homer", "--password", "secret2", "--home-page", site.base() + "pages/index.html"})
                  .status,
              0);
    QFile f(folder.data() + "HOMER/start.nbs");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("program start;\n"
            "procedure OnDocumentComplete(URL : string);\n"
            "begin\n"
            "  Writeln('page ' + URL);\n"
            "  if IsPartOf('welcome.html', URL) then QuilloScriptEnd;\n"
            "end;\n"
            "begin\n"
            "  Writeln('started on ' + GetWebPageTitle);\n"
            "  Navigate(GetArrayParam(1) + 'pages/welcome.html');\n"
            "end.\n");
    f.close();
    const Outcome o = quillo({"--headless", "--timeout", "60", "/LOGIN", "homer", "/PASSWORD", "secret2", "/SCRIPT",
                              "start.nbs", "/AUTOCLOSE", "TRUE", "/PARAM1", site.base()});
    EXPECT_EQ(o.status, 0) << o.out.toStdString();
    // The home page had loaded, and reached the window before the script was loaded.
    EXPECT_TRUE(o.out.contains("started on Quillo Test Site")) << o.out.toStdString();
    EXPECT_FALSE(o.out.contains("index.html")) << o.out.toStdString();
    EXPECT_TRUE(o.out.contains("page " + site.base() + "pages/welcome.html")) << o.out.toStdString();
}

TEST_F(UnattendedRun, ScriptThatNavigatesAfterEndingGoesOn)
{
    DemoSite site;
    ASSERT_NE(site.port, 0u);
    // Navigating after QuilloScriptEnd keeps the run going, so the handler of the next page still
    // runs and ends it again.
    script("twice.nbs", "program twice;\n"
                        "procedure OnDocumentComplete(URL : string);\n"
                        "begin\n"
                        "  if IsPartOf('welcome.html', URL) then\n"
                        "  begin\n"
                        "    QuilloScriptEnd;\n"
                        "    Navigate(GetArrayParam(1) + 'pages/order.html');\n"
                        "  end\n"
                        "  else if IsPartOf('order.html', URL) then\n"
                        "  begin\n"
                        "    Writeln('went on to ' + GetWebPageTitle);\n"
                        "    QuilloScriptEnd;\n"
                        "  end;\n"
                        "end;\n"
                        "begin\n"
                        "  Navigate(GetArrayParam(1) + 'pages/welcome.html');\n"
                        "end.\n");
    const Outcome o = run("twice.nbs", {"/PARAM1", site.base(), "--timeout", "40"});
    EXPECT_EQ(o.status, 0) << o.out.toStdString();
    EXPECT_TRUE(o.out.contains("went on to Order")) << o.out.toStdString();
}

TEST_F(UnattendedRun, PageDialogsArePrintedAndAnsweredWithTheirDefault)
{
    DemoSite site;
    ASSERT_NE(site.port, 0u);
    script("dialogs.nbs", "program dialogs;\n"
                          "procedure OnDocumentComplete(URL : string);\n"
                          "begin\n"
                          "  if IsPartOf('dialogs.html', URL) then\n"
                          "  begin\n"
                          "    Writeln('title ' + GetWebPageTitle);\n"
                          "    QuilloScriptEnd;\n"
                          "  end;\n"
                          "end;\n"
                          "begin\n"
                          "  Navigate(GetArrayParam(1) + 'pages/dialogs.html');\n"
                          "end.\n");
    // The same checks for the window's own browser and for the stand-alone one.
    for (const QStringList& exec : {QStringList {}, QStringList {"/EXEC", "IE"}}) {
        const Outcome o = run("dialogs.nbs", QStringList {"/PARAM1", site.base(), "--timeout", "40"} + exec);
        EXPECT_EQ(o.status, 0) << o.out.toStdString();
        // The alert is printed as a warning and the confirm as a question answered Yes. The page's
        // title then shows the confirm was accepted.
        EXPECT_TRUE(o.out.contains("Warning (Message from webpage): Welcome aboard")) << o.out.toStdString();
        EXPECT_TRUE(o.out.contains("Question: Proceed? -> Yes")) << o.out.toStdString();
        EXPECT_TRUE(o.out.contains("title Confirmed")) << o.out.toStdString();
    }
}

TEST_F(UnattendedRun, PrintingOpensNoDialogAndWithoutAPrinterWritesAPdf)
{
    // With a printer installed the page would go to it and no PDF would be written, so the test
    // cannot check anything.
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "a printer is installed: the page would go to it";
    DemoSite site;
    ASSERT_NE(site.port, 0u);
    script("prints.nbs", "program prints;\n"
                         "procedure OnDocumentComplete(URL : string);\n"
                         "begin\n"
                         "  if IsExecuteScriptIE then GetActiveBrowserWindow;\n"
                         "  if IsPartOf('tables.html', URL) then\n"
                         "  begin\n"
                         "    PrintWebPage('PrintPreview', 'PromptUser');\n"
                         "    PrintWebPage('PageSetup', 'DoDefault');\n"
                         "    PrintWebPage('Print', 'PromptUser');\n"
                         "    QuilloScriptEnd;\n"
                         "  end;\n"
                         "end;\n"
                         "begin\n"
                         "  Navigate(GetArrayParam(1) + 'pages/tables.html');\n"
                         "end.\n");
    // Without /AUTOCLOSE: each print would otherwise wait ten seconds for its job.
    for (const QStringList& exec : {QStringList {}, QStringList {"/EXEC", "IE"}}) {
        // The Printed folder is emptied before each run, so exactly one PDF must come from it.
        QDir(folder.data() + "ALICE/Printed").removeRecursively();
        const Outcome o = quillo(QStringList {"--headless", "--timeout", "60", "/LOGIN", "alice", "/PASSWORD",
                                              "secret1", "/SCRIPT", "prints.nbs", "/PARAM1", site.base()} +
                                 exec);
        EXPECT_EQ(o.status, 0) << o.out.toStdString();
        EXPECT_TRUE(o.out.contains("PrintWebPage: PrintPreview PromptUser")) << o.out.toStdString();
        EXPECT_TRUE(o.out.contains("PrintWebPage: PageSetup DoDefault")) << o.out.toStdString();
        // The one Print call writes one PDF. The preview and page setup calls write none and are
        // only noted in the output.
        const QStringList pdfs = QDir(folder.data() + "ALICE/Printed").entryList({"*.pdf"}, QDir::Files);
        ASSERT_EQ(pdfs.size(), 1) << o.out.toStdString();
        EXPECT_TRUE(o.out.contains("PrintWebPage: no printer, the page went to " + folder.data() + "ALICE/Printed/" +
                                   pdfs.first()))
            << o.out.toStdString();
        QFile pdf(folder.data() + "ALICE/Printed/" + pdfs.first());
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
        // "%PDF-" is how every PDF file begins.
        EXPECT_TRUE(pdf.read(5) == "%PDF-");
    }
}

// A CUPS server of the test's own on 127.0.0.1, in a temporary folder: two
// printers whose pages go to files, "pages" (the default) and "closed", which
// takes no jobs. Each page passes unchanged (a filter that copies it) into
// out/<printer>. Needs cupsd, which tools/setup installs (cups-daemon).
class CupsServer {
public:
    CupsServer()
    {
        // cupsd usually lives in an sbin folder, which may not be on the PATH, so both are
        // searched. Without it the constructor returns with ready still false.
        const QString cupsd = QStandardPaths::findExecutable("cupsd", {"/usr/sbin", "/sbin"});
        if (cupsd.isEmpty() || !dir.isValid())
            return;
        const QString root = dir.path();
        // The filters run as the spooler's user, which must reach them.
        QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                        QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                        QFileDevice::ExeOther);
        for (const char* sub : {"state", "cache", "spool", "tmp", "log", "ppd", "out", "bin/daemon", "bin/filter"})
            QDir().mkpath(root + "/" + sub);
        // cupsd runs its helpers through cups-exec found under ServerBin, so the system's copy is
        // linked into this server's bin folder.
        QFile::link("/usr/lib/cups/daemon/cups-exec", root + "/bin/daemon/cups-exec");
        // The filter copies the file named in its sixth argument, or its standard input when there
        // is none, unchanged to its output.
        write("bin/filter/copy", "#!/bin/sh\nexec cat ${6:+\"$6\"}\n");
        QFile::setPermissions(root + "/bin/filter/copy", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                             QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                             QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                             QFileDevice::ExeOther);
        {
            // Listening on port 0 gets a port the system has free. The probe is closed at the end
            // of the block so cupsd can take the port.
            QTcpServer probe; // a free port, given back for the server
            probe.listen(QHostAddress::LocalHost);
            port = probe.serverPort();
        }
        write("cups-files.conf", QStringLiteral("ServerRoot %1\nServerBin %1/bin\nStateDir %1/state\n"
                                                "CacheDir %1/cache\nRequestRoot %1/spool\nTempDir %1/tmp\n"
                                                "AccessLog %1/log/access_log\nErrorLog %1/log/error_log\n"
                                                "PageLog %1/log/page_log\nPrintcap %1/printcap\nFileDevice Yes\n")
                                     .arg(root)
                                     .toUtf8());
        write("cupsd.conf", QStringLiteral("Listen 127.0.0.1:%1\nBrowsing Off\nWebInterface No\nLogLevel warn\n"
                                           "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n"
                                           "</Location>\n<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                           "  </Limit>\n</Policy>\n")
                                .arg(port)
                                .toUtf8());
        QByteArray printers;
        for (const QString& name : {QStringLiteral("pages"), QStringLiteral("closed")}) {
            // pages is the default printer and accepts jobs. closed is a plain printer that
            // accepts none, so a job sent to it is refused.
            const bool isDefault = name == "pages";
            printers += QStringLiteral("<%1 %2>\nDeviceURI file://%3/out/%2\nState Idle\nAccepting %4\n"
                                       "Shared No\n</%1>\n")
                            .arg(isDefault ? "DefaultPrinter" : "Printer", name, root, isDefault ? "Yes" : "No")
                            .toUtf8();
            // The cupsFilter2 line sends a PDF through the copy filter, at cost 0, so each
            // printer's output file is the PDF as it was sent.
            write("ppd/" + name + ".ppd",
                  "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
                  "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"PAGES.PPD\"\n"
                  "*Manufacturer: \"Test\"\n*Product: \"(Pages)\"\n*ModelName: \"Pages\"\n"
                  "*ShortNickName: \"Pages\"\n*NickName: \"Pages\"\n*PSVersion: \"(3010.000) 0\"\n"
                  "*LanguageLevel: \"3\"\n*ColorDevice: False\n*DefaultColorSpace: Gray\n*FileSystem: False\n"
                  "*cupsFilter2: \"application/pdf application/vnd.cups-pdf 0 copy\"\n"
                  "*OpenUI *PageSize/Media Size: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n"
                  "*DefaultPageSize: A4\n*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
                  "*CloseUI: *PageSize\n*DefaultImageableArea: A4\n*ImageableArea A4/A4: \"0 0 595 842\"\n"
                  "*DefaultPaperDimension: A4\n*PaperDimension A4/A4: \"595 842\"\n");
        }
        write("printers.conf", printers);
        // Standard output and standard error are merged, so log() returns everything cupsd said.
        process.setProcessChannelMode(QProcess::MergedChannels);
        // -f keeps cupsd in the foreground as the QProcess's child. -c and -s give it the two
        // configuration files written above.
        process.start(cupsd, {"-f", "-c", root + "/cupsd.conf", "-s", root + "/cups-files.conf"});
        if (!process.waitForStarted())
            return;
        // Until it takes connections (or ends, having said why).
        QElapsedTimer clock;
        clock.start();
        // Tries to connect, at most once a second, until the port answers or 30 s pass. The short
        // waitForFinished pauses between tries and notices a cupsd that has already ended.
        while (process.state() == QProcess::Running && clock.elapsed() < 30000) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            if (socket.waitForConnected(1000)) {
                ready = true;
                return;
            }
            process.waitForFinished(50);
        }
    }
    ~CupsServer()
    {
        // terminate asks cupsd to stop. kill follows if it has not ended within 10 s.
        process.terminate();
        if (!process.waitForFinished(10000))
            process.kill();
        process.waitForFinished();
    }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port); }
    QString output(const QString& printer) const { return dir.filePath("out/" + printer); }
    // Reads what has come in since the last call, so each call returns only new output.
    QString log() { return QString::fromUtf8(process.readAll()); }

    QTemporaryDir dir;
    QProcess process;
    quint16 port = 0;
    bool ready = false;

private:
    void write(const QString& name, const QByteArray& text)
    {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(text);
    }
};

// Until the condition holds, looked at every 20 ms; false after the bound.
bool waitUntil(const std::function<bool()>& done, int boundMs = 30000)
{
    // Checks the condition first, so a condition that already holds returns true without waiting.
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > boundMs)
            return false;
        QThread::msleep(20);
    }
    return true;
}

// Without a view to print from, the page goes to a PDF in the user's folder
// and from there to the default printer, which takes it as it is; a printer
// that takes no job is an error that names it, and the PDF stays.
TEST_F(UnattendedRun, PrintingWithAPrinterSendsThePdfToIt)
{
    CupsServer cups;
    // A missing cupsd skips the test. A cupsd that is installed but never answered fails the
    // ASSERT after this, with its log.
    if (!cups.dir.isValid() || QStandardPaths::findExecutable("cupsd", {"/usr/sbin", "/sbin"}).isEmpty())
        GTEST_SKIP() << "cupsd is not installed (tools/setup installs cups-daemon)";
    ASSERT_TRUE(cups.ready) << cups.log().toStdString();
    DemoSite site;
    ASSERT_NE(site.port, 0u);
    script("printer.nbs", "program printer;\n"
                          "procedure OnDocumentComplete(URL : string);\n"
                          "begin\n"
                          "  if IsExecuteScriptIE then GetActiveBrowserWindow;\n"
                          "  if IsPartOf('tables.html', URL) then\n"
                          "  begin\n"
                          "    PrintWebPage('Print', 'DontPromptUser');\n"
                          "    Writeln('printed');\n"
                          "    QuilloScriptEnd;\n"
                          "  end;\n"
                          "end;\n"
                          "begin\n"
                          "  Navigate(GetArrayParam(1) + 'pages/tables.html');\n"
                          "end.\n");
    extraEnv.insert("CUPS_SERVER", cups.address());
    // A null value removes LPDEST from the runs' environment, so only CUPS_SERVER and PRINTER
    // choose the printer.
    extraEnv.insert("LPDEST", QString());
    const struct {
        const char* what;
        QString printer; // PRINTER for the run; none: the server's default
        bool taken;
    } cases[] = {{"the default printer", {}, true}, {"a printer that takes no jobs", "closed", false}};
    for (const auto& c : cases)
        for (const QStringList& exec : {QStringList {}, QStringList {"/EXEC", "IE"}}) {
            SCOPED_TRACE(std::string(c.what) + (exec.isEmpty() ? ", embedded" : ", stand-alone"));
            // The first case's printer is a null QString, so PRINTER is removed and the server's
            // default, pages, takes the job. The second sets PRINTER to closed.
            extraEnv.insert("PRINTER", c.printer);
            const QString printer = c.printer.isEmpty() ? "pages" : c.printer;
            QFile::remove(cups.output(printer));
            QDir(folder.data() + "ALICE/Printed").removeRecursively();
            const Outcome o = quillo(QStringList {"--headless", "--timeout", "60", "/LOGIN", "alice", "/PASSWORD",
                                                  "secret1", "/SCRIPT", "printer.nbs", "/PARAM1", site.base()} +
                                     exec);
            const QStringList pdfs = QDir(folder.data() + "ALICE/Printed").entryList({"*.pdf"}, QDir::Files);
            ASSERT_EQ(pdfs.size(), 1) << o.out.toStdString();
            const QString pdf = folder.data() + "ALICE/Printed/" + pdfs.first();
            QFile written(pdf);
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            const QByteArray document = written.readAll();
            EXPECT_TRUE(document.startsWith("%PDF-"));
            if (c.taken) {
                EXPECT_EQ(o.status, 0) << o.out.toStdString();
                EXPECT_TRUE(o.out.contains("printed")) << o.out.toStdString();
                // The path is escaped, since it contains characters such as '.' and '/', which
                // must be matched as they stand.
                const QRegularExpression said("PrintWebPage: the page went to the printer pages as job (\\d+) "
                                              "\\(a copy is in " +
                                              QRegularExpression::escape(pdf) + "\\)");
                EXPECT_TRUE(said.match(o.out).hasMatch()) << o.out.toStdString();
                // The printer gets the document the run wrote, whole.
                QByteArray printed;
                // The filter writes the job some time after the run ends, so the file is read
                // again until it is at least as long as the PDF, for at most 30 s.
                EXPECT_TRUE(waitUntil([&] {
                    QFile out(cups.output(printer));
                    printed = out.open(QIODevice::ReadOnly) ? out.readAll() : QByteArray();
                    return printed.size() >= document.size();
                })) << cups.log().toStdString();
                EXPECT_TRUE(printed == document) << printed.size() << " bytes printed of " << document.size();
            } else {
                EXPECT_NE(o.status, 0) << o.out.toStdString();
                // A refused job ends the run with a failing status. The PDF stays in the user's
                // folder, and the closed printer's output file is never created.
                EXPECT_FALSE(o.out.contains("printed\n")) << o.out.toStdString();
                EXPECT_TRUE(o.out.contains("PrintWebPage: the printer closed did not take the page ("))
                    << o.out.toStdString();
                EXPECT_TRUE(o.out.contains("it is in " + pdf)) << o.out.toStdString();
                EXPECT_FALSE(QFile::exists(cups.output(printer)));
            }
        }
}

TEST_F(UnattendedRun, APageThatCannotBeLoadedIsSaid)
{
    // A port nothing listens on: taken, then given back.
    quint16 port = 0;
    {
        // The probe takes a free port and closes it at the end of the block, so a connection to
        // that port is refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    const QString address = QStringLiteral("http://127.0.0.1:%1/nothing.html").arg(port);
    script("nowhere.nbs", "program nowhere;\n"
                          "procedure OnDocumentComplete(URL : string);\n"
                          "begin\n"
                          "  { Both browsers report the address asked for, not their error page's. }\n"
                          "  if IsPartOf('nothing.html', URL) then\n"
                          "  begin\n"
                          "    Sleep(1000); { the browser says why a moment later }\n"
                          "    QuilloScriptEnd;\n"
                          "  end;\n"
                          "end;\n"
                          "begin\n"
                          "  Navigate(GetArrayParam(1));\n"
                          "end.\n");
    for (const QStringList& exec : {QStringList {}, QStringList {"/EXEC", "IE"}}) {
        const Outcome o = run("nowhere.nbs", QStringList {"/PARAM1", address, "--timeout", "40"} + exec);
        // The script ends itself once the address is reported, so the run succeeds. The load
        // failure is said in the output, with the browser's error name.
        EXPECT_EQ(o.status, 0) << o.out.toStdString();
        EXPECT_TRUE(o.out.contains("quillo: the page " + address + " could not be loaded: net::ERR_CONNECTION_REFUSED"))
            << o.out.toStdString();
    }
}

} // namespace

// A run with a stand-alone browser that is still running: its program, the
// folder its browser profiles live in, and the browser processes.
class RunningBrowserRun {
public:
    // Starts the program with the same environment as the fixture's program(), plus its own cache
    // folder, and does not wait for it to end.
    RunningBrowserRun(const QString& name, const QStringList& args, const DataFolder& folder, const QString& cache)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QUILLO_DATA_DIR", folder.data());
        env.insert("QUILLO_CONFIG_DIR", folder.config());
        env.insert("XDG_CONFIG_HOME", folder.config());
        env.insert("XDG_CACHE_HOME", cache);
        env.remove("DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        process.setProcessEnvironment(env);
        process.start(kBuildDir + "/bin/" + name, args);
    }
    ~RunningBrowserRun()
    {
        // A program still running when the object goes is killed and collected, so no run outlives
        // its test.
        if (process.state() != QProcess::NotRunning)
            process.kill(), process.waitForFinished();
    }
    // Waits until the output has the line; false when the program ended first.
    bool waitForLine(const QString& line)
    {
        // Output is gathered as it comes, and only a whole line equal to the one asked for counts.
        // The 60 s limit counts from the object's construction, not from this call.
        while (process.state() != QProcess::NotRunning && !out.split('\n').contains(line)) {
            process.waitForReadyRead(1000);
            out += QString::fromUtf8(process.readAllStandardOutput());
            if (clock.hasExpired(60000))
                return false;
        }
        return out.split('\n').contains(line);
    }
    // The pids of the program's descendants that are Chromium.
    QStringList browserPids() const
    {
        // Each pass over /proc adds every process whose parent is already in the tree. Passes
        // repeat until one adds nothing, since a child can be listed before its parent has been
        // added.
        QStringList tree {QString::number(process.processId())};
        QStringList browsers;
        for (bool grew = true; grew;) {
            grew = false;
            for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
                if (pid.toInt() == 0 || tree.contains(pid))
                    continue;
                QFile stat("/proc/" + pid + "/stat");
                if (!stat.open(QIODevice::ReadOnly))
                    continue;
                const QByteArray text = stat.readAll();
                // The command name is the text between the first '(' and the last ')'. The last
                // ')' is used because a name may itself contain a parenthesis.
                const QByteArray comm = text.mid(text.indexOf('(') + 1, text.lastIndexOf(')') - text.indexOf('(') - 1);
                // After the last ")" and a space come the state and then the parent's pid, so
                // field 1 of what follows is the parent.
                if (tree.contains(QString::fromLatin1(text.mid(text.lastIndexOf(')') + 2).split(' ').value(1)))) {
                    tree << pid;
                    grew = true;
                    if (comm.startsWith("chrom"))
                        browsers << pid;
                }
            }
        }
        return browsers;
    }
    int finish()
    {
        // Collects whatever output the program wrote after the last waitForLine.
        EXPECT_TRUE(process.waitForFinished(60000));
        out += QString::fromUtf8(process.readAllStandardOutput());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QProcess process;
    QString out;
    // The clock is started when the object is built, which is what waitForLine's 60 s limit counts
    // from.
    QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
};

// Waits (bounded) until none of the processes runs any more (an unreaped one
// has ended too).
bool allGone(const QStringList& pids)
{
    // A pid whose stat file cannot be read has ended. One whose state field is 'Z' has ended but
    // not yet been collected, and counts as gone as well.
    const auto runs = [](const QString& pid) {
        QFile stat("/proc/" + pid + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray text = stat.readAll();
        return text.mid(text.lastIndexOf(')') + 2, 1) != "Z";
    };
    // At most 1000 checks 20 ms apart, so about 20 s in all.
    for (int i = 0; i < 1000; ++i) {
        if (std::none_of(pids.begin(), pids.end(), runs))
            return true;
        QThread::msleep(20);
    }
    return false;
}

// A script that shows a page in the stand-alone browser and then waits.
const QByteArray kShowsAPageAndWaits = "program shows;\n"
                                       "procedure OnDocumentComplete(URL : string);\n"
                                       "begin\n"
                                       "  if IsPartOf('welcome.html', URL) then Writeln('arrived');\n"
                                       "end;\n"
                                       "begin\n"
                                       "  Navigate(GetArrayParam(1) + 'pages/welcome.html');\n"
                                       "end.\n";

// Both programs get the same login and the same site address. qscript runs the script's path in a
// stand-alone browser with --external. quillo runs it headless by name with /EXEC IE.
QStringList browserRunArgs(const QString& program, const DataFolder& folder, const QString& base)
{
    const QStringList login {"/LOGIN", "alice", "/PASSWORD", "secret1", "/PARAM1", base};
    if (program == "qscript")
        return QStringList {"--browser", "--external", "--timeout", "120", folder.data() + "ALICE/shows.nbs"} + login;
    return QStringList {"--headless", "--timeout", "120"} + login +
           QStringList {"/SCRIPT", "shows.nbs", "/AUTOCLOSE", "TRUE", "/EXEC", "IE"};
}

TEST_F(UnattendedRun, TheStandaloneBrowserListensOnNoPortAndASignalEndsTheRunCleanly)
{
    DemoSite site;
    ASSERT_NE(site.port, 0u);
    script("shows.nbs", kShowsAPageAndWaits);
    const struct {
        QString program;
        int signal;
        QString said;
    } cases[] = {{"qscript", SIGTERM, "qscript: ended by SIGTERM"},
                 {"quillo", SIGTERM, "quillo: ended by SIGTERM"},
                 {"qscript", SIGINT, "qscript: ended by SIGINT"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said.toStdString());
        QTemporaryDir cache;
        // Each case gets its own cache folder, so the run folder checked below belongs to this run
        // only.
        RunningBrowserRun r(c.program, browserRunArgs(c.program, folder, site.base()), folder, cache.path());
        ASSERT_TRUE(r.waitForLine("arrived")) << r.out.toStdString();
        const QStringList browsers = r.browserPids();
        ASSERT_FALSE(browsers.isEmpty());
        // No TCP endpoint anyone could reach the browser's DevTools through.
        const QStringList listening = listeningAddressesOf(r.process.processId());
        EXPECT_TRUE(listening.isEmpty()) << listening.join(' ').toStdString();
        // A run keeps its browser profiles in a folder named for the program's pid.
        const QString runFolder = cache.filePath("quillo/browser-runs/" + QString::number(r.process.processId()));
        EXPECT_FALSE(QDir(runFolder).isEmpty(QDir::Dirs | QDir::NoDotAndDotDot)); // the run's profile
        ::kill(pid_t(r.process.processId()), c.signal);
        // A run ended by a signal exits with status 5 and names the signal on its output. Its
        // browsers end with it, and its run folder is removed.
        EXPECT_EQ(r.finish(), 5) << r.out.toStdString();
        EXPECT_TRUE(r.out.split('\n').contains(c.said)) << r.out.toStdString();
        EXPECT_TRUE(allGone(browsers));
        EXPECT_FALSE(QFile::exists(runFolder));
    }
}

TEST_F(UnattendedRun, ProfilesOfAKilledRunAreRemovedAtTheNextStart)
{
    DemoSite site;
    ASSERT_NE(site.port, 0u);
    script("shows.nbs", kShowsAPageAndWaits);
    script("ends.nbs", "program a; begin QuilloScriptEnd; end.");
    QTemporaryDir cache;
    // A run folder of a process that still runs (this one) stays.
    const QString living = cache.filePath("quillo/browser-runs/" + QString::number(QCoreApplication::applicationPid()));
    ASSERT_TRUE(QDir().mkpath(living + "/run-a/Default"));
    for (const QString& program : {QStringLiteral("qscript"), QStringLiteral("quillo")}) {
        SCOPED_TRACE(program.toStdString());
        QString leftover;
        {
            RunningBrowserRun r(program, browserRunArgs(program, folder, site.base()), folder, cache.path());
            ASSERT_TRUE(r.waitForLine("arrived")) << r.out.toStdString();
            const QStringList browsers = r.browserPids();
            leftover = cache.filePath("quillo/browser-runs/" + QString::number(r.process.processId()));
            // SIGKILL gives the program no chance to remove its run folder, which is why the
            // folder must still exist after the browsers are gone.
            r.process.kill();
            r.finish();
            ASSERT_TRUE(allGone(browsers));
        }
        ASSERT_TRUE(QDir(leftover).exists()); // nobody could clean up after SIGKILL
        // The next run of qscript removes folders left by processes that no longer run, even
        // though that run needs no stand-alone browser.
        RunningBrowserRun next(
            "qscript", {"--browser", folder.data() + "ALICE/ends.nbs", "/LOGIN", "alice", "/PASSWORD", "secret1"},
            folder, cache.path());
        EXPECT_EQ(next.finish(), 0) << next.out.toStdString();
        EXPECT_FALSE(QDir(leftover).exists());
        EXPECT_TRUE(QDir(living).exists());
    }
}
