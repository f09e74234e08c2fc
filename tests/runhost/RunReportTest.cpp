// qscript --browser --report: the JUnit XML, JSON and HTML reports of a run,
// read back as CI servers read them (junitparser, json) and as people see them
// (a photograph of the HTML report in headless Chromium), and the progress line
// that only a terminal gets.
#include "runhost/RunRecord.h"
#include "tests/support/ScriptHarness.h"

#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quillo::script::test;

namespace {

// status is the exit code only for a normal exit; a crash or a kill leaves it -1. out and err hold
// everything the child wrote to standard output and standard error.
struct Outcome {
    int status = -1;
    QByteArray out, err;
};

// Each test gets a new QTemporaryDir, so scripts, reports, pictures and the Chromium profile never
// carry over between tests.
class RunReport : public ::testing::Test {
protected:
    QTemporaryDir dir;

    // Every call writes to the same case.nbs and truncates it, so in a loop each case replaces the
    // previous script; this is also why reports name the case "case.nbs".
    QString scriptFile(const QString& text)
    {
        const QString file = dir.filePath("case.nbs");
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        return file;
    }

    // The program and its arguments, run while this process serves the site.
    Outcome run(const QString& program, const QStringList& args)
    {
        ScriptHarness::site();
        QProcess p;
        p.setProgram(program);
        p.setArguments(args);
        p.start();
        // The child gets end of input at once, so any read it makes from standard input cannot
        // wait forever.
        p.closeWriteChannel();
        Outcome r;
        // The wait goes through ScriptHarness::waitUntil with a limit of 90 000 ms, instead of
        // QProcess::waitForFinished.
        const bool finished = ScriptHarness::waitUntil([&] { return p.state() == QProcess::NotRunning; }, 90000);
        EXPECT_TRUE(finished);
        // A child still running after the limit is killed and reaped, so the reads below still get
        // what it wrote and the status becomes -1.
        if (!finished)
            p.kill(), p.waitForFinished();
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        return r;
    }
    Outcome qscript(const QStringList& args)
    {
        // The binary comes from QUILLO_BIN_DIR and --browser is always put first, so every run
        // made through here uses the browser.
        return run(qEnvironmentVariable("QUILLO_BIN_DIR") + "/qscript", QStringList {"--browser"} + args);
    }

    // The report as read_report.py found it.
    QJsonObject readBack(const QString& report)
    {
        // read_report.py prints the report as JSON on standard output; if that is not a JSON
        // object, object() is empty and the field checks that follow fail on default values.
        const Outcome r = run(QStringLiteral(QUILLO_PYTHON),
                              {QStringLiteral(QUILLO_SOURCE_DIR "/tests/runhost/read_report.py"), report});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        return QJsonDocument::fromJson(r.out).object();
    }
};

// %1 is the first address. The main block writes "starting", and each completion writes "at
// <address>". The script ends once the completion's address contains target.html.
const char* kPassing = "program Passes;\n"
                       "procedure OnDocumentComplete(URL : string);\n"
                       "begin\n"
                       "  Writeln('at ' + URL);\n"
                       "  if IsPartOf('target.html', URL) then QuilloScriptEnd;\n"
                       "end;\n"
                       "begin\n"
                       "  Writeln('starting');\n"
                       "  Navigate('%1');\n"
                       "end.\n";
// The division by zero is on script row 7, column 3 (after the two spaces of indent), which is the
// place the reports must give as "case.nbs(7,3)".
const char* kFailing = "program Fails;\n"
                       "procedure OnDocumentComplete(URL : string);\n"
                       "var n: Integer;\n"
                       "begin\n"
                       "  Writeln('at ' + URL);\n"
                       "  n := 0;\n"
                       "  n := 7 div n;\n"
                       "end;\n"
                       "begin\n"
                       "  Navigate('%1');\n"
                       "end.\n";

// The block of block.html, #1e90c8, and the error line's box, #fdecea.
const QRgb kBlock = qRgb(0x1e, 0x90, 0xc8);
const QRgb kErrorBox = qRgb(0xfd, 0xec, 0xea);

// Pixels of the picture within a few steps of the colour.
int pixelsOf(const QImage& picture, QRgb colour)
{
    // A pixel counts when each of its red, green and blue values is within 12 of the colour's. For
    // example, (0x28, 0x90, 0xc8) counts for kBlock because red is 10 away, but (0x2b, 0x90, 0xc8)
    // does not because red is 13 away.
    int n = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) <= 12 && std::abs(qGreen(p) - qGreen(colour)) <= 12 &&
                std::abs(qBlue(p) - qBlue(colour)) <= 12)
                ++n;
        }
    return n;
}

// Keeps the permission bits together with setuid, setgid and sticky. A failed stat gives 0, so a
// missing file never equals 0600.
mode_t modeOf(const QString& file)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// %1 is the first page and %2 the page each completion goes to next. Only a completion whose
// address contains block.html divides by zero, on row 7, and it does so before Navigate, so
// block.html is the page the run fails on.
const char* kFailsOnTheBlock = "program FailsOnTheBlock;\n"
                               "procedure OnDocumentComplete(URL : string);\n"
                               "var n: Integer;\n"
                               "begin\n"
                               "  Writeln('at ' + URL);\n"
                               "  n := 0;\n"
                               "  if IsPartOf('block.html', URL) then n := 7 div n;\n"
                               "  Navigate('%2');\n"
                               "end;\n"
                               "begin\n"
                               "  Navigate('%1');\n"
                               "end.\n";

// The extension of report is what selects the format, and status is the exit code qscript must
// return: 0 when passing, 2 for a runtime failure.
struct ReportCase {
    const char* script;
    const char* report;
    int status;
};

} // namespace

TEST_F(RunReport, JUnitAndJsonReportsOfAPassingAndAFailingRun)
{
    const QString target = ScriptHarness::page("target.html").toString();
    // "failing.report" goes to the JSON branch below, so a name that does not end in .xml is
    // expected to produce a JSON report.
    const ReportCase cases[] = {
        {kPassing, "passing.xml", 0},
        {kFailing, "failing.xml", 2},
        {kPassing, "passing.json", 0},
        {kFailing, "failing.report", 2},
    };
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.report);
        const QString file = scriptFile(QString::fromLatin1(c.script).arg(target));
        const QString report = dir.filePath(c.report);
        const Outcome r = qscript({"--report", report, file});
        // ASSERT stops the whole test, because a wrong status leaves no report whose contents are
        // worth checking.
        ASSERT_EQ(r.status, c.status) << r.out.toStdString();
        const QJsonObject found = readBack(report);
        const bool passed = c.status == 0;
        // The XML names come from read_report.py's mapping of junitparser: one test case, with one
        // Failure when the run failed and never an Error for a runtime failure.
        if (QString::fromLatin1(c.report).endsWith(".xml")) {
            EXPECT_EQ(found["failures"].toInt(), passed ? 0 : 1);
            EXPECT_EQ(found["errors"].toInt(), 0);
            const QJsonArray cases = found["cases"].toArray();
            ASSERT_EQ(cases.size(), 1);
            const QJsonObject tc = cases.first().toObject();
            EXPECT_EQ(tc["name"].toString(), "case.nbs");
            EXPECT_EQ(tc["file"].toString(), file);
            EXPECT_GT(tc["time"].toDouble(), 0.0);
            EXPECT_TRUE(tc["system_out"].toString().contains("at " + target))
                << tc["system_out"].toString().toStdString();
            const QJsonArray results = tc["results"].toArray();
            if (passed) {
                EXPECT_TRUE(results.isEmpty());
            } else {
                ASSERT_EQ(results.size(), 1);
                const QJsonObject failure = results.first().toObject();
                EXPECT_EQ(failure["kind"].toString(), "Failure");
                EXPECT_EQ(failure["type"].toString(), "Runtime error");
                EXPECT_EQ(failure["message"].toString(), "case.nbs(7,3) Runtime error: Division by zero");
            }
        } else {
            // The JSON report puts the exit status, the script's output lines and one entry per
            // page at the top level.
            EXPECT_EQ(found["status"].toInt(), c.status);
            EXPECT_EQ(found["passed"].toBool(), passed);
            EXPECT_EQ(found["name"].toString(), "case.nbs");
            EXPECT_TRUE(found["output"].toArray().contains(QJsonValue("at " + target)));
            const QJsonArray pages = found["pages"].toArray();
            ASSERT_FALSE(pages.isEmpty());
            // In the failing case the error happens on the completion of target.html, so
            // target.html is still the last page the JSON lists.
            EXPECT_EQ(pages.last().toObject()["address"].toString(), target);
            EXPECT_GE(pages.last().toObject()["time"].toDouble(), 0.0);
            // A page's time falls between 0 and the run's total time.
            EXPECT_LE(pages.last().toObject()["time"].toDouble(), found["time"].toDouble());
            const QJsonArray errors = found["errors"].toArray();
            if (passed) {
                EXPECT_TRUE(errors.isEmpty());
            } else {
                ASSERT_EQ(errors.size(), 1);
                const QJsonObject e = errors.first().toObject();
                EXPECT_EQ(e["file"].toString(), "case.nbs");
                EXPECT_EQ(e["row"].toInt(), 7);
                EXPECT_EQ(e["col"].toInt(), 3);
                EXPECT_EQ(e["text"].toString(), "Division by zero");
            }
        }
    }
}

// A call with the wrong number of arguments fails to compile. That gives exit status 1 instead of
// 2, and a failure of type "Error" placed on row 3; the column is not checked.
TEST_F(RunReport, ACompileErrorIsAFailureWithItsPlace)
{
    const QString file = scriptFile("program Broken;\nbegin\n  Navigate('x', 'y');\nend.\n");
    const QString report = dir.filePath("broken.xml");
    ASSERT_EQ(qscript({"--report", report, file}).status, 1);
    const QJsonObject tc = readBack(report)["cases"].toArray().first().toObject();
    const QJsonObject failure = tc["results"].toArray().first().toObject();
    EXPECT_EQ(failure["type"].toString(), "Error");
    EXPECT_TRUE(failure["message"].toString().startsWith("case.nbs(3,")) << failure["message"].toString().toStdString();
}

TEST_F(RunReport, AReportThatCannotBeWrittenIsAUsageError)
{
    // about:blank is used because the run must fail on the report option alone and needs no served
    // page.
    const QString file = scriptFile(QString::fromLatin1(kPassing).arg("about:blank"));
    const Outcome r = qscript({"--report", dir.filePath("no-such-folder/r.xml"), file});
    // 64 is the usage-error status. The missing folder is what makes the report impossible to
    // write.
    EXPECT_EQ(r.status, 64);
    EXPECT_TRUE(r.err.contains("--report")) << r.err.toStdString();
}

// The progress line: on a terminal the page and the last output line, rewritten
// in place; on anything else not a byte of it.
TEST_F(RunReport, ProgressGoesOnlyToATerminal)
{
    const QString target = ScriptHarness::page("target.html").toString();
    const QString file = scriptFile(QString::fromLatin1(kPassing).arg(target));

    // Here standard error is a pipe, so none of the progress line's parts may show up: no carriage
    // return, no erase-to-end-of-line and no "[N s]" timer.
    const Outcome piped = qscript({file});
    ASSERT_EQ(piped.status, 0);
    EXPECT_FALSE(piped.err.contains('\r'));
    EXPECT_FALSE(piped.err.contains("\033[K"));
    EXPECT_FALSE(piped.err.contains("[0 s]"));

    // stderr_on_pty.py runs qscript with standard error on a terminal; what it passes on as its
    // own standard error is read as what that terminal received.
    const Outcome onTerminal =
        run(QStringLiteral(QUILLO_PYTHON), {QStringLiteral(QUILLO_SOURCE_DIR "/tests/runhost/stderr_on_pty.py"),
                                            qEnvironmentVariable("QUILLO_BIN_DIR") + "/qscript", "--browser", file});
    ASSERT_EQ(onTerminal.status, 0) << onTerminal.err.toStdString();
    // Standard output is the same as without a terminal.
    EXPECT_EQ(onTerminal.out, piped.out);
    const QString terminal = QString::fromUtf8(onTerminal.err);
    // Each drawing of the progress line begins after a carriage return, so splitting on \r and
    // keeping the parts that start with the timer gives one entry per drawing.
    const QStringList drawn = terminal.split('\r').filter(QRegularExpression("^\\[\\d+ s\\]"));
    // The last output line before the page, then the page with the lines after it.
    EXPECT_TRUE(drawn.contains(QRegularExpression("^\\[\\d+ s\\] \\| starting\033\\[K$"))) << terminal.toStdString();
    EXPECT_TRUE(drawn.contains(
        QRegularExpression("^\\[\\d+ s\\] " + QRegularExpression::escape(target) + " \\| at http.*\033\\[K$")))
        << terminal.toStdString();
    // Each fits the 80 columns, and what is left at the end is a cleared line.
    for (const QString& line : drawn)
        EXPECT_LE(line.section("\033[K", 0, 0).size(), 79) << line.toStdString();
    // The last thing written is a carriage return followed by an erase, so the terminal is left on
    // an empty line.
    EXPECT_TRUE(terminal.endsWith("\r\033[K"));
}

// A failing run on either browser: the HTML report, photographed in headless
// Chromium, shows the page the run failed on and the error line; the JUnit and
// JSON reports name the failure picture written beside them.
class FailurePictures : public RunReport, public ::testing::WithParamInterface<bool> {
protected:
    // The true parameter adds --external; false adds no flag, which the instantiation below names
    // Embedded.
    QStringList browser() const { return GetParam() ? QStringList {"--external"} : QStringList {}; }

    // The report as headless Chromium shows it, photographed, and its text.
    QImage photograph(const QString& report, QString* text)
    {
        // The profile stays inside the temporary directory, so the viewer never uses or changes a
        // Chromium profile outside the test.
        const QString profile = dir.filePath("viewer");
        QStringList common {"--headless=new", "--no-first-run", "--disable-gpu", "--hide-scrollbars",
                            "--user-data-dir=" + profile, "--window-size=1400,2400"};
        // Chromium will not start its sandbox as root, so a run as root needs --no-sandbox.
        if (::geteuid() == 0)
            common << "--no-sandbox";
        const QString shot = dir.filePath("photograph.png");
        const QString address = QUrl::fromLocalFile(report).toString();
        // The screenshot and the DOM dump are two separate Chromium runs on the same file. If the
        // screenshot is never written, QImage(shot) is null, and the caller checks for that.
        const Outcome taken = run("chromium", common + QStringList {"--screenshot=" + shot, address});
        EXPECT_EQ(taken.status, 0) << taken.err.toStdString();
        const Outcome dom = run("chromium", common + QStringList {"--dump-dom", address});
        *text = QString::fromUtf8(dom.out);
        return QImage(shot);
    }
};

TEST_P(FailurePictures, TheReportsShowAndNameThePageTheRunFailedOn)
{
    const QString file =
        scriptFile(QString::fromLatin1(kFailsOnTheBlock).arg(ScriptHarness::page("target.html").toString(),
                                                               ScriptHarness::page("block.html").toString()));
    // The space in the name makes file names and file: addresses with a space go through qscript,
    // and the failure picture's name is derived from it below.
    const QString html = dir.filePath("night run.html");
    const Outcome r = qscript(browser() + QStringList {"--report", html, file});
    ASSERT_EQ(r.status, 2) << r.out.toStdString();
    // Only the column is left open, since the column of the failing division depends on how the
    // compiler places it.
    const QStringList errors =
        QString::fromUtf8(r.out).split('\n').filter(QRegularExpression("^case\\.nbs\\(7,\\d+\\) Runtime error: Division by zero$"));
    ASSERT_EQ(errors.size(), 1) << r.out.toStdString();
    const QString error = errors.first();
    EXPECT_EQ(modeOf(html), 0600u);
    QString text;
    const QImage photo = photograph(html, &text);
    ASSERT_FALSE(photo.isNull());
    // The picture of the failing page (and of its load in the timeline) and the error line.
    EXPECT_GT(pixelsOf(photo, kBlock), 50000);
    EXPECT_GT(pixelsOf(photo, kErrorBox), 2000);
    // The dumped DOM holds the error line in its escaped form, so the line from standard output is
    // escaped before it is searched for.
    EXPECT_TRUE(text.contains(error.toHtmlEscaped())) << text.left(4000).toStdString();
    // The pictures in the file: the failure's, then each top-level load's as
    // the script got it (target.html before the script went on to the block).
    EXPECT_TRUE(text.contains(ScriptHarness::page("target.html").toString()));
    EXPECT_FALSE(text.contains("No picture")) << text.left(4000).toStdString();
    QFile saved(html);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(saved.readAll());
    QList<QImage> pictures;
    // The HTML embeds its pictures as Base64 JPEG data, and the matches are collected in the order
    // they appear in the file.
    static const QRegularExpression img("<img src=\"data:image/jpeg;base64,([A-Za-z0-9+/=]+)\"");
    for (const QRegularExpressionMatch& m : img.globalMatch(page))
        pictures << QImage::fromData(QByteArray::fromBase64(m.captured(1).toLatin1()), "JPEG");
    // The first picture is the failure's. The second-to-last is the load of target.html, which has
    // none of the block's colour, and the last is the load of block.html.
    ASSERT_GE(pictures.size(), 3);
    EXPECT_GT(pixelsOf(pictures.first(), kBlock), 50000);
    EXPECT_EQ(pixelsOf(pictures.at(pictures.size() - 2), kBlock), 0);
    EXPECT_GT(pixelsOf(pictures.last(), kBlock), 50000);
    // The HTML report embeds its pictures, so it writes no separate failure picture beside itself.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("night run-failure.png")));

    // The XML and JSON reports each write "night run-failure.png" beside themselves. It is removed
    // after each check, so the JSON run cannot pass on the file the XML run left.
    for (const QString& name : {QStringLiteral("night run.xml"), QStringLiteral("night run.json")}) {
        SCOPED_TRACE(name.toStdString());
        const QString report = dir.filePath(name);
        ASSERT_EQ(qscript(browser() + QStringList {"--report", report, file}).status, 2);
        const QJsonObject found = readBack(report);
        const QString picture = dir.filePath("night run-failure.png");
        if (name.endsWith(".xml")) {
            const QJsonArray attachments = found["cases"].toArray().first().toObject()["attachments"].toArray();
            ASSERT_EQ(attachments.size(), 1) << QJsonDocument(found).toJson().toStdString();
            EXPECT_EQ(attachments.first().toString(), picture);
        } else {
            EXPECT_EQ(found["failurePicture"].toString(), picture);
        }
        EXPECT_EQ(modeOf(picture), 0600u);
        EXPECT_GT(pixelsOf(QImage(picture), kBlock), 50000);
        QFile::remove(picture);
    }
}

// A passing run's reports name no picture and none is written.
TEST_P(FailurePictures, APassingRunHasNoFailurePicture)
{
    const QString file = scriptFile(QString::fromLatin1(kPassing).arg(ScriptHarness::page("target.html").toString()));
    const QString report = dir.filePath("passed.json");
    ASSERT_EQ(qscript(browser() + QStringList {"--report", report, file}).status, 0);
    // A passing run's JSON has no failurePicture key at all, not even an empty one.
    EXPECT_FALSE(readBack(report).contains("failurePicture"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("passed-failure.png")));
}

INSTANTIATE_TEST_SUITE_P(Browsers, FailurePictures, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // These are the names shown in the test list, in place of 0 and 1.
                             return std::string(info.param ? "External" : "Embedded");
                         });

// The worst picture for its size, noise twice as wide as a report shows: it is
// scaled down and made to fit its share, so that 50 of them keep a report
// (Base64 adds a third) under 20 MB.
TEST(ReportPictures, ANoisyWidePictureFitsItsShareOfAReport)
{
    // The generator has a fixed seed, so every run encodes the same noise. state >> 8 gives a
    // 24-bit colour, and Format_RGB32 ignores the top byte in any case.
    QImage noise(2560, 1600, QImage::Format_RGB32);
    quint32 state = 12345;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            noise.setPixel(x, y, state >> 8);
        }
    // Each picture's share is the total picture budget divided by the default number of pictures.
    const qint64 share = quillo::script::kReportPictureBytes / quillo::script::kDefaultReportPictures;
    const quillo::script::ReportPicture p = quillo::script::EncodeReportPicture(noise, share);
    // When data is empty, missing holds the reason, and it is printed with the failure.
    ASSERT_FALSE(p.data.isEmpty()) << p.missing.toStdString();
    EXPECT_LE(p.width, 1280);
    EXPECT_LE(p.data.size(), share);
    // Base64 adds a third to each picture, and about 100 bytes per picture is left for the markup
    // around it; the default number of such pictures must still stay under 20 MB.
    EXPECT_LT(quillo::script::kDefaultReportPictures * (p.data.size() * 4 / 3 + 100), 20 * 1000 * 1000);
    EXPECT_FALSE(QImage::fromData(p.data, "JPEG").isNull());
}
