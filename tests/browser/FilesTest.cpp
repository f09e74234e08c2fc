// Downloads, saving, the cache and printing.
#include "tests/browser/DriverTest.h"

#include "browser/Waiter.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

namespace quillo::browser::test {

namespace {

// Returns an empty array when the file cannot be opened, so a missing file reads as empty content
// in the checks.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// On a failed open the ASSERT leaves only this helper, and the calling test goes on with the file
// unwritten.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Fetches the address with a bare network manager that has none of the browser's cookies. It waits
// through await for the reply's finished signal before reading the status, so the result is what
// an anonymous client gets.
int plainStatus(const QUrl& url)
{
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(url));
    await<bool>([&](std::function<void(const bool&)> done) {
        QObject::connect(reply, &QNetworkReply::finished, [done] { done(true); });
    });
    // toInt of a missing status attribute is 0, for example when no HTTP response arrived at all.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    delete reply;
    return status;
}

// First proves the file is refused without a session. It then signs in through the page and checks
// that the driver's download carries the login and overwrites the existing file.
TEST_P(DriverTest, DownloadSharesThePageCookies)
{
    const QUrl report = site().url("/download/report.txt");
    ASSERT_EQ(plainStatus(report), 403); // the file needs the login cookie
    open("login.html");
    PageAgent a = agent();
    a.fillForms({{"text", QString(quillo::demosite::DemoSite::kUser)},
                 {"password", QString(quillo::demosite::DemoSite::kPassword)}});
    ElementQuery signIn;
    signIn.tags = {"INPUT"};
    signIn.where = {{"name", Condition::Op::Equals, "signin", {}, false, false}};
    signIn.action.type = ElementAction::Type::Click;
    // The log is created before the click so the navigation's top completion cannot be missed.
    EventLog log(driver());
    // The Click action runs on the matches, and exactly one sign-in input must match.
    ASSERT_EQ(a.find(signIn).size(), 1);
    ASSERT_TRUE(log.waitForTopComplete());
    ASSERT_EQ(driver().url(), page("welcome.html"));

    QTemporaryDir dir;
    const QString file = dir.filePath("report.txt");
    // Old content in place beforehand shows that the download replaced the file rather than
    // skipping it.
    writeFile(file, "old content");
    const Outcome done = downloadAndWait(driver(), report, file);
    ASSERT_TRUE(done.ok) << qPrintable(done.error);
    EXPECT_TRUE(readFile(file).startsWith("Quillo report for alice")) << readFile(file).constData();

    // Through a redirect as well.
    const QString second = dir.filePath("second.txt");
    // The second download reaches its file only through a server redirect.
    ASSERT_TRUE(downloadAndWait(driver(), site().url("/redirect?to=/download/second.txt"), second).ok);
    EXPECT_TRUE(readFile(second).contains("file second.txt"));
}

// A failed download must not touch the target. A 404 keeps the old content, and a missing folder
// creates nothing.
TEST_P(DriverTest, FailedDownloadLeavesTheFileAlone)
{
    open("index.html");
    QTemporaryDir dir;
    const QString file = dir.filePath("kept.txt");
    writeFile(file, "keep me");
    const Outcome missing = downloadAndWait(driver(), site().url("/no/such/file"), file);
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(readFile(file), "keep me");
    const Outcome noFolder = downloadAndWait(driver(), site().url("/pages/target.html"), dir.filePath("none/x.html"));
    EXPECT_FALSE(noFolder.ok);
    // Hidden files are counted too, so a leftover partial file would also raise the count above
    // kept.txt alone.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1); // no leftovers

    // A web redirect into a local file is refused, whatever the server says.
    const QString secret = dir.filePath("secret.txt");
    writeFile(secret, "local secret");
    QUrl intoFile = site().url("/redirect");
    intoFile.setQuery("to=" + QUrl::toPercentEncoding(QUrl::fromLocalFile(secret).toString()));
    const Outcome refused = downloadAndWait(driver(), intoFile, dir.filePath("got.txt"));
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.error.contains("refused redirect")) << qPrintable(refused.error);
    // The refused download must not even create an empty got.txt.
    EXPECT_FALSE(QFile::exists(dir.filePath("got.txt")));
}

// The saved file must hold the live DOM, including text changed by script after load. Saving into
// a missing folder must fail.
TEST_P(DriverTest, SaveWritesTheCurrentDocument)
{
    open("form.html");
    eval("document.getElementById('log').textContent = 'changed by the page'");
    QTemporaryDir dir;
    const QString file = dir.filePath("saved.html");
    const Outcome saved = saveDocumentAndWait(driver(), file);
    ASSERT_TRUE(saved.ok) << qPrintable(saved.error);
    const QByteArray html = readFile(file);
    EXPECT_TRUE(html.startsWith("<!DOCTYPE html>"));
    EXPECT_TRUE(html.contains("name=\"order\""));
    EXPECT_TRUE(html.contains("changed by the page"));
    EXPECT_FALSE(saveDocumentAndWait(driver(), dir.filePath("none/saved.html")).ok);
}

TEST_P(DriverTest, SaveKeepsThePagesCharacterSet)
{
    QTemporaryDir dir;
    const QString page = dir.filePath("latin1.html");
    // The accented letters are written as single bytes in the declared set, and the page is loaded
    // from disk, not from the site.
    writeFile(page, "<!DOCTYPE html><html><head><meta charset=\"iso-8859-1\"><title>L</title></head>"
                    "<body><p id=\"p\">Caf\xe9 cr\xe8me</p></body></html>");
    ASSERT_TRUE(load(driver(), QUrl::fromLocalFile(page)));
    eval("document.getElementById('p').textContent += ' \\u2603'"); // a sign the page's set lacks
    const QString file = dir.filePath("saved.html");
    ASSERT_TRUE(saveDocumentAndWait(driver(), file).ok);
    const QByteArray html = readFile(file);
    // A character the set cannot hold is saved as a numeric reference: U+2603 is 0x2603 = 9731,
    // giving &#9731;. The original bytes stay single bytes.
    EXPECT_TRUE(html.contains("Caf\xe9 cr\xe8me &#9731;")) << html.constData();
    // This two-byte sequence would appear if the text had been converted to UTF-8, so its absence
    // shows the page's own set was kept.
    EXPECT_FALSE(html.contains("\xc3\xa9"));
}

// Counts server hits for the stylesheet. Revisiting serves it from the cache, and after clearing,
// one more visit fetches it exactly once more.
TEST_P(DriverTest, ClearingTheCacheRefetches)
{
    const QString sheet = "/cached/style.css";
    open("cached.html");
    const int first = site().requestCount(sheet);
    ASSERT_GE(first, 1);
    open("target.html");
    open("cached.html");
    EXPECT_EQ(site().requestCount(sheet), first); // served from the cache
    const Outcome cleared = clearCacheAndWait(driver());
    ASSERT_TRUE(cleared.ok) << qPrintable(cleared.error);
    open("target.html");
    open("cached.html");
    // With first = 1, the count must now be exactly 2.
    EXPECT_EQ(site().requestCount(sheet), first + 1);
}

TEST_P(DriverTest, PrintWithoutPromptWritesPdf)
{
    open("tables.html");
    QTemporaryDir dir;
    const QString pdf = dir.filePath("page.pdf");
    driver().setPrintOutputFile(pdf);
    const Outcome printed = printAndWait(driver(), PrintCommand::Print, PromptOption::DontPromptUser);
    // The output file is reset before the assert, so later tests on the shared driver do not
    // inherit it even when printing failed.
    driver().setPrintOutputFile({});
    ASSERT_TRUE(printed.ok) << qPrintable(printed.error);
    EXPECT_TRUE(readFile(pdf).startsWith("%PDF"));
}

// Closes each modal dialog as soon as it shows and remembers its kind.
class DialogCloser : public QObject {
public:
    // Class names in the order the dialogs were closed.
    QStringList seen;
    DialogCloser()
    {
        // Polls every 20 ms. A modal dialog runs a nested event loop in which this timer still
        // fires, so it sees dialogs shown by blocking calls.
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                seen << dialog->metaObject()->className();
                // Rejecting closes the dialog as cancelled and lets the blocked print call return.
                dialog->reject();
            }
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

TEST(EmbeddedPrintTest, PromptsShowTheirDialogs)
{
    PageDriver& driver = Harness::driver(DriverKind::Embedded);
    ASSERT_TRUE(load(driver, Harness::site().url("/pages/tables.html")));
    DialogCloser closer;
    // Each command must open exactly one dialog of the expected class, even PrintPreview with
    // DontPromptUser and PageSetup with Default.
    EXPECT_TRUE(printAndWait(driver, PrintCommand::Print, PromptOption::PromptUser).ok);
    EXPECT_TRUE(printAndWait(driver, PrintCommand::PrintPreview, PromptOption::DontPromptUser).ok);
    EXPECT_TRUE(printAndWait(driver, PrintCommand::PageSetup, PromptOption::Default).ok);
    EXPECT_EQ(closer.seen, (QStringList {"QPrintDialog", "QPrintPreviewDialog", "QPageSetupDialog"}));
}

TEST(DevToolsPrintTest, PromptsOpenTheBrowsersPrintDialog)
{
    PageDriver& driver = Harness::driver(DriverKind::DevTools);
    ASSERT_TRUE(load(driver, Harness::site().url("/pages/tables.html")));
    // The page stands in for the dialog and counts the requests.
    ASSERT_TRUE(
        execScriptAndWait(driver, "window.printCalls = 0; window.print = function () { ++printCalls; }").first.ok);
    // Each prompting command should call window.print, which now only increments the counter.
    EXPECT_TRUE(printAndWait(driver, PrintCommand::Print, PromptOption::PromptUser).ok);
    EXPECT_TRUE(printAndWait(driver, PrintCommand::PrintPreview, PromptOption::Default).ok);
    // Two prompting commands must give a counter of 2, read back as the script's text result.
    EXPECT_EQ(execScriptAndWait(driver, "printCalls").second, "2");
    // With no output file set, the non-prompting print below has nowhere to go.
    driver.setPrintOutputFile({});
    EXPECT_FALSE(printAndWait(driver, PrintCommand::Print, PromptOption::DontPromptUser).ok); // no printer, no file
}

} // namespace

} // namespace quillo::browser::test
