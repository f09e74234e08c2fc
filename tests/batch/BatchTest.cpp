// Batches: the CSV reader, slices, the reports and their merge, and whole
// batches of quillo --headless and qscript --browser against the test site.
#include "batch/BatchCsv.h"
#include "batch/BatchReport.h"
#include "batch/BatchRun.h"
#include "batch/BatchWorker.h"
#include "browser/DevToolsBrowser.h"
#include "browser/DevToolsConnection.h"
#include "functions/StandaloneBrowsers.h"
#include "platform/RecordStore.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestDataFolder.h"
#include "demo-site/DemoSite.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

using namespace quillo::script;
namespace run = quillo::run;

namespace {

// ---- the CSV reader ----------------------------------------------------------

struct CsvCase {
    const char* what;
    QByteArray text;
    QList<QStringList> rows; // the fields of each row, when it reads
    QString error;           // the start of the error, when it does not
};

TEST(BatchCsv, ReadsRfc4180AndRefusesWhatIsMalformedNamingTheLine)
{
    const QList<CsvCase> cases = {
        {"plain, CRLF", "PARAM1,PARAM2\r\na,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}, {}},
        {"byte-order mark, no last line end", "\xEF\xBB\xBFPARAM1\nx", {{"x"}}, {}},
        {"quoted comma, quote and line break",
         "PARAM1,PARAM2\n\"a,b\",\"say \"\"hi\"\"\nthere\"\n",
         {{"a,b", "say \"hi\"\nthere"}},
         {}},
        {"empty fields and blank lines", "name,PARAM1\n\n,\n\nz,\"\"\n", {{"", ""}, {"z", ""}}, {}},
        {"UTF-8", "PARAM1\n\xC3\xA9t\xC3\xA9\n", {{QStringLiteral("\u00e9t\u00e9")}}, {}},
        {"a quote not closed", "PARAM1\nok\n\"open\nstill\n", {}, "line 3: a quoted field is not closed"},
        {"text after a closing quote", "PARAM1\n\"a\"b\n", {}, "line 2: text after the closing quote"},
        {"a bare quote", "PARAM1,PARAM2\nx,a\"b\n", {}, "line 2: a quote inside a field"},
        {"too few fields, after a quoted line break",
         "PARAM1,PARAM2\n\"a\nb\",c\nd\n",
         {},
         "line 4: 1 fields, the header has 2"},
        {"too many fields", "PARAM1\na,b\n", {}, "line 2: 2 fields, the header has 1"},
        {"not UTF-8", "PARAM1\nok\n\xFF\n", {}, "line 3: the text is not UTF-8"},
        {"empty", "", {}, "line 1: no header line"},
        {"parameter named twice", "param1,PARAM1\na,b\n", {}, "line 1: PARAM1 is named twice"},
        {"no such parameter", "PARAM11\na\n", {}, "line 1: column PARAM11"},
        {"a NUL", QByteArray("PARAM1\na\0b\n", 11), {}, "line 2: a field holds a NUL"},
    };
    for (const CsvCase& c : cases) {
        SCOPED_TRACE(c.what);
        BatchTable table;
        QString error;
        const bool read = ReadBatchCsv(c.text, table, error);
        if (!c.error.isEmpty()) {
            EXPECT_FALSE(read);
            EXPECT_TRUE(error.startsWith(c.error)) << error.toStdString();
            continue;
        }
        ASSERT_TRUE(read) << error.toStdString();
        ASSERT_EQ(table.rows.size(), c.rows.size());
        for (qsizetype i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ(table.rows.at(i).fields, c.rows.at(i));
    }
}

TEST(BatchCsv, ParametersComeFromTheirColumnsByHeaderAndRowsKnowTheirLines)
{
    BatchTable table;
    QString error;
    ASSERT_TRUE(ReadBatchCsv("name,Param3,PARAM1\nann,\"x\ny\",one\nbob,,two\n", table, error));
    ASSERT_EQ(table.rows.size(), 2);
    const BatchRow& ann = table.rows.at(0);
    EXPECT_EQ(ann.number, 1);
    EXPECT_EQ(ann.line, 2);
    EXPECT_EQ(ann.label(), "ann");
    EXPECT_EQ(ann.params[1], "one");
    EXPECT_EQ(ann.params[3], "x\ny");
    EXPECT_FALSE(ann.hasParam(2));
    const BatchRow& bob = table.rows.at(1);
    EXPECT_EQ(bob.line, 4);
    EXPECT_TRUE(bob.hasParam(3)); // an empty field still gives the parameter, empty
    EXPECT_EQ(bob.params[3], "");
}

TEST(BatchCsv, SlicesTakeEveryRowExactlyOnce)
{
    for (const int total : {0, 1, 7, 12}) {
        QList<BatchRow> rows;
        for (int i = 1; i <= total; ++i)
            rows << BatchRow {i, i + 1, {}, {}};
        for (const int count : {1, 3, 4, 5}) {
            QList<int> seen;
            qsizetype least = total, most = 0;
            for (int k = 0; k < count; ++k) {
                const QList<BatchRow> slice = SliceRows(rows, k, count);
                least = std::min(least, slice.size());
                most = std::max(most, slice.size());
                for (const BatchRow& r : slice)
                    seen << r.number;
            }
            QList<int> all;
            for (int i = 1; i <= total; ++i)
                all << i;
            EXPECT_EQ(seen, all) << total << " rows, " << count << " slices";
            EXPECT_LE(most - least, 1);
        }
    }
}

// ---- the options -------------------------------------------------------------

TEST(BatchOptions, SlicesComeFromTheCommandLineOrTheScheduler)
{
    struct Case {
        QStringList args;
        QList<QPair<const char*, const char*>> env;
        int slice, slices;
        QString error;
    };
    const QList<Case> cases = {
        {{"--batch", "r.csv", "--slice", "2/4"}, {}, 2, 4, {}},
        {{"--batch", "r.csv", "--slice", "4"}, {{"SLURM_ARRAY_TASK_ID", "7"}, {"SLURM_ARRAY_TASK_MIN", "5"}}, 2, 4, {}},
        {{"--batch", "r.csv", "--slice", "3"}, {{"JOB_COMPLETION_INDEX", "0"}}, 0, 3, {}},
        {{"--batch", "r.csv", "--slice", "4"},
         {{"SLURM_ARRAY_TASK_ID", "6"}, {"SLURM_ARRAY_TASK_MIN", "0"}, {"SLURM_ARRAY_TASK_STEP", "2"}},
         3,
         4,
         {}},
        {{"--batch", "r.csv", "--slice", "3"}, {}, 0, 0, "--slice 3 takes the slice from"},
        {{"--batch", "r.csv", "--slice", "4/4"}, {}, 0, 0, "--slice: slice 4 of 4 does not exist"},
        {{"--batch", "r.csv", "--slice", "1/x"}, {}, 0, 0, "--slice needs K/N"},
        {{"--batch", "r.csv", "--jobs", "0"}, {}, 0, 0, "--jobs needs a number"},
        {{"--jobs", "2"}, {}, 0, 0, "--jobs goes with --batch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        for (const char* name :
             {"SLURM_ARRAY_TASK_ID", "SLURM_ARRAY_TASK_MIN", "SLURM_ARRAY_TASK_STEP", "JOB_COMPLETION_INDEX"})
            qunsetenv(name);
        for (const auto& [name, value] : c.env)
            qputenv(name, value);
        QStringList args = c.args + QStringList {"/SCRIPT", "x.nbs"};
        BatchOptions options;
        QString error;
        const bool ok = TakeBatchOptions(args, options, error);
        if (!c.error.isEmpty()) {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(error.startsWith(c.error)) << error.toStdString();
            continue;
        }
        ASSERT_TRUE(ok) << error.toStdString();
        EXPECT_EQ(options.slice, c.slice);
        EXPECT_EQ(options.slices, c.slices);
        EXPECT_EQ(args, (QStringList {"/SCRIPT", "x.nbs"}));
    }
    for (const char* name :
         {"SLURM_ARRAY_TASK_ID", "SLURM_ARRAY_TASK_MIN", "SLURM_ARRAY_TASK_STEP", "JOB_COMPLETION_INDEX"})
        qunsetenv(name);
}

// ---- reports and their merge -------------------------------------------------

BatchRecord slice(std::initializer_list<std::pair<int, run::Status>> rows, bool allRan = true)
{
    BatchRecord record;
    record.name = "Flow.nbs";
    record.started = QDateTime::currentDateTimeUtc();
    record.seconds = 2;
    for (const auto& [n, status] : rows) {
        BatchRowResult r;
        r.row = n;
        r.line = n + 1;
        r.label = QStringLiteral("user%1").arg(n);
        r.ran = allRan;
        r.status = status;
        r.seconds = 0.5;
        r.run = QJsonObject {{"output", QJsonArray {QStringLiteral("row %1 out").arg(n)}}};
        if (status != run::Ended)
            r.run.insert("failure", QStringLiteral("failed %1").arg(n));
        record.rows << r;
    }
    return record;
}

TEST(BatchReports, MergeKeepsRowOrderCountsAndTheWorstStatusAndRefusesARowTwice)
{
    QTemporaryDir dir;
    for (const QString ext : {"json", "xml"}) {
        SCOPED_TRACE(ext.toStdString());
        const QString a = dir.filePath("a." + ext), b = dir.filePath("b." + ext), c = dir.filePath("c." + ext);
        QString error;
        ASSERT_TRUE(WriteBatchReport(a, slice({{3, run::Ended}, {4, run::TimedOut}}), &error));
        ASSERT_TRUE(WriteBatchReport(b, slice({{1, run::Ended}, {2, run::RuntimeError}}), &error));
        ASSERT_TRUE(WriteBatchReport(c, slice({{2, run::Ended}}), &error));
        const QString out = dir.filePath("out." + ext);
        run::Status status = run::Ended;
        ASSERT_TRUE(MergeBatchReports(out, {a, b}, status, error)) << error.toStdString();
        EXPECT_EQ(status, run::TimedOut);
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QStringList order;
        for (int n = 1; n <= 4; ++n)
            order << QString::number(text.indexOf(QStringLiteral("user%1").arg(n)));
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end(), [](const QString& x, const QString& y) {
            return x.toInt() < y.toInt();
        })) << text.toStdString();
        EXPECT_FALSE(order.contains("-1"));
        if (ext == "json") {
            const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
            EXPECT_EQ(o["counts"].toObject()["rows"].toInt(), 4);
            EXPECT_EQ(o["counts"].toObject()["failed"].toInt(), 2);
            EXPECT_EQ(o["status"].toInt(), 3);
        } else {
            EXPECT_TRUE(text.contains("tests=\"4\" failures=\"2\" errors=\"0\"")) << text.toStdString();
        }
        EXPECT_FALSE(MergeBatchReports(out, {a, b, c}, status, error));
        EXPECT_TRUE(error.startsWith("row 2 is in both")) << error.toStdString();
        EXPECT_FALSE(MergeBatchReports(
            out, {a, dir.filePath("a.xml") == a ? dir.filePath("a.json") : dir.filePath("a.xml")}, status, error));
    }
}

TEST(BatchReports, RowsNotRunAreSkippedAndCountAsSignalled)
{
    BatchRecord record = slice({{1, run::Ended}});
    record.rows << slice({{2, run::Ended}}, false).rows;
    EXPECT_EQ(BatchStatus(record.rows), run::Signalled);
    const QString xml = QString::fromUtf8(BatchJUnitReport(record));
    EXPECT_TRUE(xml.contains("skipped=\"1\"")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<skipped message=\"not run")) << xml.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(BatchJsonReport(record)).object();
    EXPECT_EQ(json["rows"].toArray()[1].toObject()["outcome"].toString(), "not run");
}

// ---- what a worker puts back between rows --------------------------------------

TEST(BatchWorker, ARowsFolderAndEnvironmentDoNotReachTheNextRow)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString folder = QDir::currentPath();
    qputenv("QUILLO_ROW_KEPT", "kept");
    qputenv("QUILLO_ROW_CHANGED", "before");
    qunsetenv("QUILLO_ROW_ADDED");
    {
        const ProcessState before;
        // What a row does: another folder, a variable changed, one added, one removed.
        ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
        qputenv("QUILLO_ROW_CHANGED", "by the row");
        qputenv("QUILLO_ROW_ADDED", "by the row");
        qunsetenv("QUILLO_ROW_KEPT");
        QString error;
        EXPECT_TRUE(before.restore(&error)) << error.toStdString();
    }
    EXPECT_EQ(QDir::currentPath(), folder);
    EXPECT_EQ(qgetenv("QUILLO_ROW_KEPT"), "kept");
    EXPECT_EQ(qgetenv("QUILLO_ROW_CHANGED"), "before");
    EXPECT_FALSE(qEnvironmentVariableIsSet("QUILLO_ROW_ADDED"));
    qunsetenv("QUILLO_ROW_KEPT");
    qunsetenv("QUILLO_ROW_CHANGED");
}

// A row's browser context holds the row's page and nothing else: no page of
// the browser's own (its address bar's suggestion popup, which each window
// of a new context would load, each in a renderer of its own) costs a row.
TEST(KeptBrowsers, ARowsContextHoldsItsPageAndNothingElse)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    qputenv("XDG_CACHE_HOME", home.filePath("cache").toUtf8());
    qputenv("QUILLO_CONFIG_DIR", home.filePath("config").toUtf8());
    {
        KeptBrowser kept({});
        for (int row = 1; row <= 2; ++row) {
            SCOPED_TRACE(row);
            QString error;
            quillo::browser::DevToolsBrowser* browser = kept.forRow(&error);
            ASSERT_NE(browser, nullptr) << error.toStdString();
            // As a row's run opens its window: in the blank one made ready for it, if any.
            QString page = browser->takeSpareWindow();
            if (page.isEmpty())
                page = browser->openPage(QUrl("about:blank"), &error);
            ASSERT_FALSE(page.isEmpty()) << error.toStdString();
            const QJsonObject all = browser->connection()->call("Target.getTargets", {}, {}, &error);
            ASSERT_TRUE(error.isEmpty()) << error.toStdString();
            QString context;
            for (const QJsonValue& t : all["targetInfos"].toArray())
                if (t["targetId"].toString() == page)
                    context = t["browserContextId"].toString();
            ASSERT_FALSE(context.isEmpty());
            QStringList inContext;
            for (const QJsonValue& t : all["targetInfos"].toArray())
                if (t["browserContextId"].toString() == context)
                    inContext << t["type"].toString() + " " + t["targetId"].toString();
            EXPECT_EQ(inContext, QStringList {"page " + page}) << inContext.join(", ").toStdString();
            kept.endRow();
        }
    }
    QDir().rmdir(RunProfilesDir());
    EXPECT_TRUE(QDir(RunProfilesRoot()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
}

// ---- whole batches -------------------------------------------------------------

const QString kBin = qEnvironmentVariable("QUILLO_BIN_DIR");

struct Ran {
    int status = -1;
    QString out;
};

class Batches : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(site.start());
        ASSERT_TRUE(folder.isValid());
        env.insert("QUILLO_DATA_DIR", folder.data());
        env.insert("QUILLO_CONFIG_DIR", folder.config());
        env.insert("XDG_CACHE_HOME", dir.filePath("cache"));
        const Ran added = start("quillo", {"--add-user", "tester", "--password", "Secret1"});
        ASSERT_EQ(added.status, 0) << added.out.toStdString();
        QDir().mkpath(folder.data() + "TESTER");
    }

    // Starts the program and runs the event loop (the site answers meanwhile)
    // until it ends; whenRunning is called once it started.
    Ran start(const QString& program, const QStringList& args, const QByteArray& input = {},
              const std::function<void(QProcess&)>& whenRunning = {})
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        QEventLoop loop;
        QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(&p, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        QTimer bound;
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
        bound.start(300000);
        p.start(kBin + "/" + program, args);
        p.write(input);
        p.closeWriteChannel();
        if (whenRunning)
            QTimer::singleShot(0, &p, [&] { whenRunning(p); });
        if (p.state() != QProcess::NotRunning)
            loop.exec();
        EXPECT_TRUE(bound.isActive()) << "the program did not end";
        if (p.state() != QProcess::NotRunning)
            p.kill(), p.waitForFinished();
        Ran r;
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAll());
        return r;
    }

    // The event loop runs until ready() holds (or a bound passes: false).
    bool waitFor(const std::function<bool()>& ready)
    {
        QEventLoop loop;
        QTimer poll, bound;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (ready())
                loop.quit();
        });
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
        poll.start(20);
        bound.start(120000);
        if (!ready())
            loop.exec();
        return ready();
    }

    void writeFile(const QString& path, const QByteArray& text)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QString script(const QString& name, const QString& text)
    {
        writeFile(folder.data() + "TESTER/" + name, text.toUtf8());
        return name;
    }
    QString csv(const QByteArray& text)
    {
        const QString path = dir.filePath("rows.csv");
        writeFile(path, text);
        return path;
    }
    QString site_() { return site.url("/").toString(); }
    QJsonObject json(const QString& path)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    QStringList quillo(const QString& file, const QStringList& more)
    {
        return QStringList {"--headless",  "--login",   "tester", "--password-stdin", "--script", file,
                            "--autoclose", "--timeout", "60"} +
               more;
    }
    // The run folders the batch and its rows leave in the cache.
    std::string leftovers()
    {
        QStringList out;
        QDirIterator it(dir.filePath("cache/quillo/browser-runs"),
                        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next();
        return out.join('\n').toStdString();
    }
    // Processes whose command line or environment names the text (this test's
    // own files, its cache folder).
    QStringList processesNaming(const QString& text)
    {
        QStringList out;
        for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
            if (pid.toInt() <= 0 || pid.toInt() == QCoreApplication::applicationPid())
                continue;
            for (const char* what : {"/cmdline", "/environ"}) {
                QFile f("/proc/" + pid + what);
                if (f.open(QIODevice::ReadOnly) && f.readAll().contains(text.toUtf8())) {
                    out << pid;
                    break;
                }
            }
        }
        return out;
    }

    quillo::demosite::DemoSite site;
    quillo::test::DataFolder folder;
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
};

// Logs in on the site with /PARAM2 as its password, stores the row's name in a
// parameter and prints what it saw; /PARAM3 "fail" fails the row.
const QString kLogin = QStringLiteral(R"(program RowLogin;
procedure OnDocumentComplete(URL : string);
var n : integer;
begin
  if IsExecuteScriptIE then GetActiveBrowserWindow;
  if IsPartOf('failed=1', URL) then
  begin
    Writeln('refused');
    QuilloScriptEnd;
  end
  else if IsPartOf('login.html', URL) then
  begin
    Fill('user', 'alice');
    Fill('pass', GetArrayParam(2));
    ClickButton('signin');
  end
  else if IsPartOf('welcome.html', URL) then
  begin
    SetParam('BATCH_LAST_ROW', GetArrayParam(4));
    SetParam('BATCH_SITE', GetArrayParam(1));
    Writeln('welcome ' + GetArrayParam(4));
    if GetArrayParam(3) = 'fail' then
    begin
      n := 0;
      n := 1 div n;
    end;
    QuilloScriptEnd;
  end;
end;
begin
  Navigate(GetArrayParam(1) + 'pages/login.html');
end.
)");

TEST_F(Batches, EveryRowRunsWithItsParametersAndAFailedRowStopsNoOther)
{
    const QString s = site_();
    const QString rows = csv(QStringLiteral("name,PARAM4,PARAM1,PARAM2,PARAM3\n"
                                            "ann,ann,%1,secret,\n"
                                            "\"bob, \"\"the second\"\"\",bob,%1,secret,fail\n"
                                            "cy,cy,%1,wrong,\n"
                                            "dee,dee,%1,secret,\n"
                                            "eve,\"e\nve\",%1,secret,\n")
                                 .arg(s)
                                 .toUtf8());
    const QString report = dir.filePath("report.json");
    const Ran r = start("quillo",
                        quillo(script("RowLogin.nbs", kLogin),
                               {"--batch", rows, "--jobs", "2", "--report", report, "/PARAM3", "shared"}),
                        "Secret1\n");
    EXPECT_EQ(r.status, 2) << r.out.toStdString(); // the worst row: a runtime error
    EXPECT_TRUE(r.out.contains("quillo: row 2: bob, \"the second\": runtime error")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("quillo: 5 rows: 4 passed, 1 failed, 0 not run")) << r.out.toStdString();

    const QJsonObject o = json(report);
    const QJsonArray out = o["rows"].toArray();
    ASSERT_EQ(out.size(), 5);
    const QStringList outcomes = {"passed", "runtime error", "passed", "passed", "passed"};
    const QStringList seen = {"welcome ann", "welcome bob", "refused", "welcome dee", "welcome e\nve"};
    for (int i = 0; i < 5; ++i) {
        const QJsonObject row = out[i].toObject();
        SCOPED_TRACE(i);
        EXPECT_EQ(row["row"].toInt(), i + 1);
        EXPECT_EQ(row["outcome"].toString(), outcomes[i]);
        EXPECT_TRUE(row["output"].toArray().contains(seen[i])) << QJsonDocument(row).toJson().toStdString();
        EXPECT_GT(row["time"].toDouble(), 0);
    }
    EXPECT_EQ(out[2].toObject()["line"].toInt(), 4);
    EXPECT_TRUE(out[1].toObject()["failure"].toString().contains("Division by zero", Qt::CaseInsensitive) ||
                out[1].toObject()["failure"].toString().contains("div", Qt::CaseInsensitive))
        << out[1].toObject()["failure"].toString().toStdString();
    // The site saw the four logins with the right password and one refused.
    int good = 0, bad = 0;
    for (const auto& sub : site.submissions())
        (sub.value("pass") == "secret" ? good : bad) += sub.path == "/login";
    EXPECT_EQ(good, 4);
    EXPECT_EQ(bad, 1);
    // Rows writing the same parameters at once leave one record for each name.
    quillo::RecordStore store;
    store.setFiles(folder.data() + "param.nbi", folder.data() + "paramDp.xtr", folder.data() + "paramXl.xtr");
    store.open();
    QStringList names;
    for (store.first(); !store.eof(); store.next())
        names << store.fieldValue("F1") + "/" + store.fieldValue("F2");
    EXPECT_EQ(names.size(), 2);
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size());
    EXPECT_EQ(leftovers(), "");
}

// A wrong password is every row's: the batch is refused before any row runs,
// with what a single run of the program says and its status.
TEST_F(Batches, AWrongLoginIsRefusedOnceBeforeAnyRowRuns)
{
    const QString rows = csv(QStringLiteral("PARAM1,PARAM2\n%1,secret\n%1,secret\n").arg(site_()).toUtf8());
    const QString file = script("RowLogin.nbs", kLogin);
    const QString report = dir.filePath("refused.json");
    const QString refusal = "The User Name and Password you entered is not valid";
    for (const QString program : {"quillo", "qscript"}) {
        SCOPED_TRACE(program.toStdString());
        const QStringList batch = {"--batch", rows, "--jobs", "2", "--report", report};
        const auto args = [&](const QStringList& more) {
            return program == "quillo" ? quillo(file, more)
                                       : QStringList {"--browser"} + more +
                                             QStringList {folder.data() + "TESTER/" + file, "/LOGIN", "tester",
                                                          "/PASSWORD", "Wrong99", "/PARAM1", site_()};
        };
        const Ran single = start(program, args({}), "Wrong99\n");
        const Ran refused = start(program, args(batch), "Wrong99\n");
        EXPECT_EQ(single.status, 1) << single.out.toStdString();
        EXPECT_EQ(refused.status, single.status) << refused.out.toStdString();
        EXPECT_EQ(single.out.count(refusal), 1) << single.out.toStdString();
        EXPECT_EQ(refused.out.count(refusal), 1) << refused.out.toStdString();
        EXPECT_FALSE(refused.out.contains(program + ": 2 rows")) << refused.out.toStdString();
        EXPECT_FALSE(refused.out.contains("row 1")) << refused.out.toStdString();
        EXPECT_FALSE(QFile::exists(report));
    }
    EXPECT_EQ(site.requestCount("/pages/login.html"), 0);
    EXPECT_EQ(leftovers(), "");
}

// Prints the current folder, then moves to the folder /PARAM1 names, if any.
const QString kFolder = QStringLiteral(R"(program Folder;
begin
  Writeln('folder ' + GetCurrentDir);
  if GetArrayParam(1) <> '' then
    if SetCurrentDir(GetArrayParam(1)) then
      Writeln('moved ' + GetCurrentDir);
  QuilloScriptEnd;
end.
)");

// The rows of one worker share its process: the folder the first moves to is
// not where the second starts.
TEST_F(Batches, ARowStartsInTheFolderTheWorkerStartedIn)
{
    const QString elsewhere = QDir(dir.path()).absoluteFilePath("elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString rows = csv(QStringLiteral("PARAM1\n%1\n\"\"\n").arg(elsewhere).toUtf8());
    const QString file = script("Folder.nbs", kFolder);
    for (const QString program : {"quillo", "qscript"}) {
        SCOPED_TRACE(program.toStdString());
        const QString report = dir.filePath("folder.json");
        const QStringList batch = {"--batch", rows, "--jobs", "1", "--report", report};
        const Ran r = program == "quillo" ? start("quillo", quillo(file, batch), "Secret1\n")
                                          : start("qscript", QStringList {"--browser"} + batch +
                                                                 QStringList {folder.data() + "TESTER/" + file});
        EXPECT_EQ(r.status, 0) << r.out.toStdString();
        const QJsonArray out = json(report)["rows"].toArray();
        ASSERT_EQ(out.size(), 2);
        const QJsonArray first = out[0].toObject()["output"].toArray();
        const QJsonArray second = out[1].toObject()["output"].toArray();
        ASSERT_TRUE(first.contains("moved " + elsewhere)) << QJsonDocument(first).toJson().toStdString();
        const QStringList started = {QJsonDocument(first).toVariant().toStringList().filter("folder ").value(0),
                                     QJsonDocument(second).toVariant().toStringList().filter("folder ").value(0)};
        EXPECT_TRUE(started[0].startsWith("folder /")) << started[0].toStdString();
        EXPECT_EQ(started[1], started[0]);
        EXPECT_NE(started[1], "folder " + elsewhere);
    }
}

TEST_F(Batches, AMalformedFileIsRefusedBeforeAnyRowRuns)
{
    const QString rows = csv(QStringLiteral("PARAM1,PARAM2\n%1,secret\n%1,\"secret\n").arg(site_()).toUtf8());
    const Ran r = start("quillo", quillo(script("RowLogin.nbs", kLogin), {"--batch", rows}), "Secret1\n");
    EXPECT_EQ(r.status, 64);
    EXPECT_TRUE(r.out.contains(rows + " line 3: a quoted field is not closed")) << r.out.toStdString();
    EXPECT_EQ(site.requestCount("/pages/login.html"), 0);
}

TEST_F(Batches, OnATerminalAProgressLineCountsTheRows)
{
    const QString s = site_();
    const QString rows =
        csv(QStringLiteral("name,PARAM1,PARAM2,PARAM3\nann,%1,secret,\nbob,%1,secret,fail\n").arg(s).toUtf8());
    const QString password = dir.filePath("pw");
    writeFile(password, "Secret1\n");
    QFile::setPermissions(password, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QStringList args = quillo(script("RowLogin.nbs", kLogin), {"--batch", rows, "--jobs", "2"});
    args.replaceInStrings("--password-stdin", "--password-file");
    args.insert(args.indexOf("--password-file") + 1, password);
    QProcess p;
    p.setProcessEnvironment(env);
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    p.start(QStringLiteral(QUILLO_PYTHON),
            QStringList {QStringLiteral(QUILLO_SOURCE_DIR "/tests/runhost/stderr_on_pty.py"), kBin + "/quillo"} +
                args);
    loop.exec();
    EXPECT_EQ(p.exitCode(), 2);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString terminal = QString::fromUtf8(p.readAllStandardError());
    // The rows' lines go to standard output, the progress line only to the terminal.
    EXPECT_TRUE(out.contains("quillo: row 1: ann: passed")) << out.toStdString();
    EXPECT_FALSE(out.contains("running")) << out.toStdString();
    const QStringList drawn = terminal.split('\r').filter("rows ");
    EXPECT_TRUE(drawn.contains(QRegularExpression("^rows 2/2 done, 1 failed, 0 running, about 0 s left\033\\[K$")))
        << terminal.toStdString();
    for (const QString& line : drawn)
        EXPECT_LE(line.section("\033[K", 0, 0).size(), 79) << line.toStdString();
    EXPECT_TRUE(terminal.endsWith("\r\033[K")) << terminal.toStdString();
}

// A row that fails on the block page: the batch's HTML report lists every row
// and links the failed one to the picture of its page, which lies beside the
// report; the JUnit report attaches it to that row's case.
TEST_F(Batches, AFailedRowIsLinkedToThePictureOfItsPage)
{
    const QString file = dir.filePath("Block.nbs");
    writeFile(file, QByteArrayLiteral("program Block;\n"
                                      "procedure OnDocumentComplete(URL : string);\n"
                                      "var n : integer;\n"
                                      "begin\n"
                                      "  n := 0;\n"
                                      "  if GetArrayParam(3) = 'fail' then n := 1 div n;\n"
                                      "  QuilloScriptEnd;\n"
                                      "end;\n"
                                      "begin\n"
                                      "  Navigate(GetArrayParam(1) + 'pages/block.html');\n"
                                      "end.\n"));
    const QString rows = csv(QStringLiteral("name,PARAM1,PARAM3\nann,%1,\nbob,%1,fail\n").arg(site_()).toUtf8());
    for (const QString name : {"night.html", "night.xml"}) {
        SCOPED_TRACE(name.toStdString());
        const QString report = dir.filePath(name);
        const QString picture = dir.filePath("night-row-2-failure.png");
        QFile::remove(picture);
        const Ran r = start("qscript", {"--browser", "--batch", rows, "--jobs", "1", "--report", report, file});
        ASSERT_EQ(r.status, 2) << r.out.toStdString();
        QFile f(report);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        if (name.endsWith(".html")) {
            EXPECT_TRUE(text.contains(QRegularExpression("<tr id=\"row-1\" class=\"passed\"><td>row 1: ann</td>")))
                << text.toStdString();
            EXPECT_TRUE(text.contains(QRegularExpression("<tr id=\"row-2\" class=\"failed\"><td>row 2: bob</td>"
                                                         "<td class=\"outcome\">runtime error</td>.*"
                                                         "Division by zero.*<a href=\"night-row-2-failure.png\">")))
                << text.toStdString();
        } else {
            EXPECT_EQ(text.count("[[ATTACHMENT|"), 1) << text.toStdString();
            EXPECT_TRUE(text.contains("[[ATTACHMENT|" + picture + "]]")) << text.toStdString();
        }
        const QImage shot(picture);
        ASSERT_FALSE(shot.isNull());
        int block = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                block += shot.pixel(x, y) == qRgb(0x1e, 0x90, 0xc8);
        EXPECT_GT(block, 50000);
        EXPECT_EQ(QFile(picture).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("night-row-1-failure.png")));
    }
    EXPECT_EQ(leftovers(), "");
}

// Two rows on one browser: what the first stores must not reach the second.
const QString kCookies = QStringLiteral(R"(program Cookies;
var Loads : integer;
procedure OnDocumentComplete(URL : string);
begin
  if IsExecuteScriptIE then GetActiveBrowserWindow;
  if IsPartOf('cookies.html', URL) then
  begin
    Writeln('seen ' + GetWebPageTitle);
    Loads := Loads + 1;
    if Loads = 1 then
      Navigate(GetArrayParam(1) + 'pages/cookies.html')
    else
      QuilloScriptEnd;
  end;
end;
begin
  Loads := 0;
  Navigate(GetArrayParam(1) + 'pages/cookies.html?set=' + GetArrayParam(2));
end.
)");

// The rows of one worker run in one process, one after another: still each
// with its own profile or browser context.
TEST_F(Batches, EachRowHasCookiesAndStorageOfItsOwn)
{
    const QString file = dir.filePath("Cookies.nbs");
    writeFile(file, kCookies.toUtf8());
    script("Cookies.nbs", kCookies);
    const QString rows = csv(QStringLiteral("PARAM2,PARAM1\nfirst,%1\nsecond,%1\n").arg(site_()).toUtf8());
    for (const QString program : {"qscript", "quillo"})
        for (const bool external : {false, true}) {
            SCOPED_TRACE(program.toStdString() + (external ? " stand-alone" : " embedded"));
            const QString report = dir.filePath("cookies.json");
            const Ran r =
                program == "qscript"
                    ? start("qscript", QStringList {"--browser", "--batch", rows, "--jobs", "1", "--report", report} +
                                           (external ? QStringList {"--external"} : QStringList()) + QStringList {file})
                    : start("quillo",
                            quillo("Cookies.nbs", QStringList {"--batch", rows, "--jobs", "1", "--report", report} +
                                                      (external ? QStringList {"--exec-ie"} : QStringList())),
                            "Secret1\n");
            EXPECT_EQ(r.status, 0) << r.out.toStdString();
            const QJsonArray out = json(report)["rows"].toArray();
            ASSERT_EQ(out.size(), 2);
            for (int i = 0; i < 2; ++i) {
                const QJsonArray lines = out[i].toObject()["output"].toArray();
                const QString value = i == 0 ? "first" : "second";
                SCOPED_TRACE(QJsonDocument(lines).toJson().toStdString());
                // Nothing before the row set its own; its own within the row.
                EXPECT_TRUE(lines.contains("seen cookies: | storage:"));
                EXPECT_TRUE(lines.contains(QStringLiteral("seen cookies: row=%1 | storage: %1").arg(value)));
            }
            EXPECT_EQ(leftovers(), "");
        }
}

// Waits for the file /PARAM2 names, after saying so in the file /PARAM1 names.
const QString kWaits = QStringLiteral(R"(program Waits;
begin
  TextAppendToFile(GetArrayParam(1), 'started');
  while not FileExists(GetArrayParam(2)) do
    Sleep(20);
  Writeln('went on');
  QuilloScriptEnd;
end.
)");

// A row that times out ends as timed out; the next row in line runs and passes.
TEST_F(Batches, ARowThatTimesOutLeavesTheNextToRun)
{
    const QString go = dir.filePath("go");
    writeFile(go, "");
    const QString rows = csv(QStringLiteral("PARAM1,PARAM2\n%1,%2\n%3,%4\n")
                                 .arg(dir.filePath("started-1"), dir.filePath("never"), dir.filePath("started-2"), go)
                                 .toUtf8());
    const QString file = script("Waits.nbs", kWaits);
    for (const bool external : {false, true}) {
        SCOPED_TRACE(external ? "stand-alone" : "embedded");
        const QString report = dir.filePath("timeout.json");
        QStringList args = quillo(file, {"--batch", rows, "--jobs", "1", "--report", report, "--timeout", "4"});
        if (external)
            args << "--exec-ie";
        const Ran r = start("quillo", args, "Secret1\n");
        EXPECT_EQ(r.status, 3) << r.out.toStdString();
        const QJsonArray out = json(report)["rows"].toArray();
        ASSERT_EQ(out.size(), 2);
        EXPECT_EQ(out[0].toObject()["outcome"].toString(), "time-out");
        EXPECT_EQ(out[1].toObject()["outcome"].toString(), "passed");
        EXPECT_TRUE(out[1].toObject()["output"].toArray().contains("went on"));
        EXPECT_EQ(leftovers(), "");
    }
}

// Whether a process of the embedded browser engine runs among these.
bool engineAmong(const QStringList& pids)
{
    for (const QString& pid : pids)
        if (QFileInfo(QFile::symLinkTarget("/proc/" + pid + "/exe")).fileName() == "QtWebEngineProcess")
            return true;
    return false;
}

// A run on the stand-alone browser starts no embedded browser engine: not in a
// batch's worker, nor in a single run. The embedded row, which uses it, does.
TEST_F(Batches, AStandAloneRunStartsNoEmbeddedBrowser)
{
    const QString go = dir.filePath("go");
    const QString started = dir.filePath("started-1");
    const QString rows = csv(QStringLiteral("PARAM1,PARAM2\n%1,%2\n").arg(started, go).toUtf8());
    const QString file = script("Waits.nbs", kWaits);
    const struct {
        const char* what;
        QString program;
        QStringList args;
        bool engine;
    } cases[] = {
        {"quillo batch, stand-alone", "quillo", quillo(file, {"--batch", rows, "--exec-ie"}), false},
        {"quillo, stand-alone", "quillo", quillo(file, {"--exec-ie", "/PARAM1", started, "/PARAM2", go}), false},
        {"qscript batch, stand-alone",
         "qscript",
         {"--browser", "--batch", rows, "--external", folder.data() + "TESTER/" + file},
         false},
        {"quillo batch, embedded", "quillo", quillo(file, {"--batch", rows}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(go);
        QFile::remove(started);
        bool engine = !c.engine;
        const Ran r = start(c.program, c.args, "Secret1\n", [&](QProcess&) {
            EXPECT_TRUE(waitFor([&] { return QFile::exists(started); }));
            engine = engineAmong(processesNaming(dir.path()));
            writeFile(go, "");
        });
        EXPECT_EQ(r.status, 0) << r.out.toStdString();
        EXPECT_EQ(engine, c.engine);
    }
    EXPECT_EQ(leftovers(), "");
}

TEST_F(Batches, SigintEndsTheRunningRowsAndLeavesTheOthersNotRun)
{
    const QString go = dir.filePath("go");
    QByteArray text = "PARAM1,PARAM2\n";
    for (int i = 1; i <= 4; ++i)
        text += dir.filePath(QStringLiteral("started-%1").arg(i)).toUtf8() + "," + go.toUtf8() + "\n";
    const QString rows = csv(text);
    const QString report = dir.filePath("sigint.xml");
    const Ran r =
        start("quillo", quillo(script("Waits.nbs", kWaits), {"--batch", rows, "--jobs", "2", "--report", report}),
              "Secret1\n", [&](QProcess& p) {
                  EXPECT_TRUE(waitFor([&] {
                      return QFile::exists(dir.filePath("started-1")) && QFile::exists(dir.filePath("started-2"));
                  }));
                  ::kill(pid_t(p.processId()), SIGINT);
              });
    EXPECT_EQ(r.status, 5) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("quillo: ended by SIGINT: 2 running rows end, 2 rows not run")) << r.out.toStdString();
    QFile f(report);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(xml.contains("tests=\"4\" failures=\"0\" errors=\"2\" skipped=\"2\"")) << xml.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("started-3")));
    EXPECT_EQ(processesNaming(dir.path()), QStringList());
    EXPECT_EQ(leftovers(), "");
}

TEST_F(Batches, KilledHalfwayAndRunAgainEveryRowIsReportedOnce)
{
    const QString go = dir.filePath("go");
    QByteArray text = "PARAM1,PARAM2\n";
    for (int i = 1; i <= 6; ++i)
        text += dir.filePath(QStringLiteral("started-%1").arg(i)).toUtf8() + "," + go.toUtf8() + "\n";
    const QString rows = csv(text);
    const QString report = dir.filePath("killed.json");
    const QString file = script("Waits.nbs", kWaits);
    const Ran killed = start("quillo", quillo(file, {"--batch", rows, "--jobs", "2", "--report", report, "--exec-ie"}),
                             "Secret1\n", [&](QProcess& p) {
                                 EXPECT_TRUE(waitFor([&] { return QFile::exists(dir.filePath("started-2")); }));
                                 ::kill(pid_t(p.processId()), SIGKILL);
                             });
    EXPECT_EQ(killed.status, -1);
    EXPECT_FALSE(QFile::exists(report));
    // The rows and their browsers end with the batch.
    EXPECT_TRUE(waitFor([&] { return processesNaming(dir.path()).isEmpty(); }))
        << processesNaming(dir.path()).join(' ').toStdString();

    writeFile(go, "");
    const Ran again =
        start("quillo", quillo(file, {"--batch", rows, "--jobs", "2", "--report", report, "--exec-ie"}), "Secret1\n");
    EXPECT_EQ(again.status, 0) << again.out.toStdString();
    const QJsonArray out = json(report)["rows"].toArray();
    ASSERT_EQ(out.size(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(out[i].toObject()["row"].toInt(), i + 1);
        EXPECT_EQ(out[i].toObject()["outcome"].toString(), "passed");
    }
    EXPECT_EQ(leftovers(), ""); // the killed batch's folders went too
}

TEST_F(Batches, SlicesOfOneFileMergeIntoOneReport)
{
    const QString s = site_();
    QByteArray text = "name,PARAM1,PARAM2,PARAM4\n";
    for (int i = 1; i <= 7; ++i)
        text += QStringLiteral("user%1,%2,secret,u%1\n").arg(i).arg(s).toUtf8();
    const QString rows = csv(text);
    const QString file = script("RowLogin.nbs", kLogin);
    QStringList reports;
    for (int k = 0; k < 3; ++k) {
        reports << dir.filePath(QStringLiteral("slice-%1.xml").arg(k));
        QStringList args = quillo(file, {"--batch", rows, "--report", reports.last()});
        if (k == 1) {
            env.insert("SLURM_ARRAY_TASK_ID", "1");
            args << "--slice"
                 << "3";
        } else {
            args << "--slice" << QStringLiteral("%1/3").arg(k);
        }
        const Ran r = start("quillo", args, "Secret1\n");
        env.remove("SLURM_ARRAY_TASK_ID");
        EXPECT_EQ(r.status, 0) << r.out.toStdString();
    }
    const QString merged = dir.filePath("merged.xml");
    const Ran m = start("quillo", QStringList {"--merge-reports", merged} + reports);
    ASSERT_EQ(m.status, 0) << m.out.toStdString();
    // As a CI server reads it.
    QProcess py;
    py.start(QStringLiteral(QUILLO_PYTHON),
             {"-c",
              "import sys\nfrom junitparser import JUnitXml\nx = JUnitXml.fromfile(sys.argv[1])\n"
              "for s in x:\n  for c in s:\n    print(c.name, 'ok' if c.is_passed else 'failed')\n",
              merged});
    ASSERT_TRUE(py.waitForFinished(30000));
    QStringList expected;
    for (int i = 1; i <= 7; ++i)
        expected << QStringLiteral("row %1: user%1 ok").arg(i);
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed().split('\n'), expected)
        << py.readAllStandardError().toStdString();
    int logins = 0;
    for (const auto& sub : site.submissions())
        logins += sub.path == "/login";
    EXPECT_EQ(logins, 7);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
