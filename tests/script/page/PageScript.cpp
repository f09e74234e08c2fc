/*
 * Gives page tests a script runner that compiles Pascal scripts with the page functions and a few
 * host procedures, runs them against a page driver, and feeds page completions back into the
 * script. The constructor installs an OnCompile hook, so the functions are registered afresh on
 * each Compile. run compiles and executes the main block once. runUntilEnd also delivers each
 * documentComplete to the script's OnDocumentComplete until the script calls QuilloScriptEnd, an
 * error is raised or the time runs out. The PageScriptTest helpers evaluate page JavaScript, run a
 * script on the fixture's driver and log in through login.html.
 */
#include "tests/script/page/PageScript.h"

#include "browser/Waiter.h"

#include <QUrl>

namespace quillo::script::test {

namespace {

// The catalogue's declarations of the page functions.
constexpr const char* kDeclarations[] = {
    "function Fill(FieldName : string; Value : string): Boolean;",
    "procedure ClickButton(sButtonName : string);",
    "procedure ClickImageButton(sname : string);",
    "function ClickHyperLink(sKeyword : string): boolean;",
    "procedure ExtractHyperLinks(sOutputFile, sKeyword, sMarker: string);",
    "function HyperLinkExists(sLink: string): boolean;",
    "function ClickPartialHyperLink(sKeyword : string): boolean;",
    "procedure GetHyperLinkFile(sFileName, sHyperLink: string);",
    "procedure GetURLFile(sFileName, sURL: string);",
    "function ClickButtonUsingCaption(sCaptionText : string): boolean;",
    "function ClickMultiHyperLink(sKeyword : string): boolean;",
    "function CheckRadioValue(ControlName, sValue: string): boolean;",
    "function FillLogin(FieldName : string; sValue : string): Boolean;",
    "function FillFieldInFrame(FieldName : string; Value : string): Boolean;",
    "procedure ClickButtonInFrame(sButtonName : string);",
    "function ExecuteWebScript(sScript, sLanguage : string): boolean;",
    "procedure DeleteIECache;",
    "function SelectListItem(ControlName, sValue: string): boolean;",
    "procedure PrintWebPage(sPrintOption, sPrompt: string);",
    "function GetTableCell(TablePos, RowPos, CellPos : integer): string;",
    "function SubmitForm(FormName: string): boolean;",
    "function FillTextArea(FieldName : string; Value : string): Boolean;",
    "procedure SaveWebPageToFile(sFileName: string);",
    "function GetWebPageTitle: string;",
    "procedure ClickButtonValue(sValue : string);",
    "function ExtractURLParam(sField: string): string;",
    "function SelectListIndex(ControlName: string; nValue: integer): boolean;",
    "function GetTableCellURLS(TablePos, RowPos, CellPos : integer): string;",
    "function GetTopicURLS(sSearchStr: string): string;",
    "procedure InsertDomainToURLS(sDomain: string; var sText: string);",
    "function ClickHotSpot(MapName, AltText: string): Boolean;",
};

// The group entry declared by exactly this text.
LibraryFunction entryNamed(const QString& declaration)
{
    // The form functions are searched before the page-read functions, and the text must match
    // exactly, spacing and case included. The first match wins, and no match gives nullptr.
    for (auto group : {FormFunctions(), PageReadFunctions()})
        for (const LibraryEntry& e : group)
            if (declaration == QLatin1String(e.declaration))
                return e.function;
    return nullptr;
}

} // namespace

// host_ is built over engine_. The page may be null, and then Navigate and GoToURL do nothing.
ScriptRunner::ScriptRunner(browser::PageDriver* page) : host_(engine_)
{
    host_.page = page;
    engine_.OnCompile = [this](pascal::Engine& e) {
        for (const char* declaration : kDeclarations) {
            LibraryFunction fn = entryNamed(QString::fromLatin1(declaration));
            // A declaration with no catalogue entry throws out of Compile; it does not leave that
            // function unregistered.
            if (!fn)
                throw std::logic_error(std::string("no page function for ") + declaration);
            // Each native captures the catalogue function and calls it with this runner's host_.
            e.AddFunction([this, fn](pascal::NativeCall& call) { fn(host_, call); }, declaration);
        }
        e.AddFunction([this](pascal::NativeCall& c) { host_.trace(QString::fromStdString(c.str(0))); },
                      "procedure Writeln(s: string);");
        e.AddFunction(
            [this](pascal::NativeCall& c) {
                // Navigate clears the clicked links and ScriptEnded, so a new navigation restarts
                // a script that had ended; GoToURL changes neither of them.
                host_.hostState.ClickedLinks.clear();
                host_.hostState.ScriptEnded = false;
                if (host_.page)
                    host_.page->navigate(QUrl(QString::fromStdString(c.str(0))));
            },
            "procedure Navigate(URL : string);");
        e.AddFunction(
            [this](pascal::NativeCall& c) {
                if (host_.page)
                    host_.page->navigate(QUrl(QString::fromStdString(c.str(0))));
            },
            "procedure GoToURL(URL : string);");
        e.AddFunction([this](pascal::NativeCall&) { host_.hostState.ScriptEnded = true; },
                      "procedure QuilloScriptEnd;");
        e.AddFunction(
            [this](pascal::NativeCall& c) {
                const std::string sub = c.str(0);
                c.returnBoolean(!host_.hostState.ScriptEnded && !sub.empty() &&
                                c.str(1).find(sub) != std::string::npos);
            },
            "function IsPartOf(sSubStr, sStr : string): boolean;");
    };
}

bool ScriptRunner::run(const QString& script, QString* error)
{
    std::vector<std::string> lines;
    // Splitting keeps empty lines, so engine rows match the script's lines counted from 1.
    for (const QString& line : script.split('\n'))
        lines.push_back(line.toStdString());
    engine_.SetScript(std::move(lines));
    if (!engine_.Compile()) {
        QStringList messages;
        for (const auto& m : engine_.CompilerMessages())
            messages << QString::fromStdString(m.text) + QStringLiteral(" (%1:%2)").arg(m.row).arg(m.col);
        if (error)
            *error = "compile: " + messages.join("; ");
        return false;
    }
    if (!engine_.Execute()) {
        if (error)
            *error = QString::fromStdString(engine_.ExecError().text);
        return false;
    }
    return true;
}

bool ScriptRunner::runUntilEnd(const QString& script, int timeoutMs)
{
    // Every completion reaches OnDocumentComplete, as the main window delivers them.
    QObject context;
    QStringList pageErrors;
    // The handler is connected before the main block runs, so completions of navigations the block
    // starts are queued and delivered later. Exceptions from OnDocumentComplete are collected, not
    // passed on, and context ends both connections when the method returns.
    QObject::connect(
        host_.page, &browser::PageDriver::documentComplete, &context,
        [&](const QUrl& url, bool) {
            try {
                engine_.ExecuteFunction({pascal::ScriptValue::string(url.toString().toStdString())},
                                        "OnDocumentComplete");
            } catch (const std::exception& e) {
                pageErrors << QString::fromUtf8(e.what());
            }
        },
        Qt::QueuedConnection);
    QString error;
    if (!run(script, &error)) {
        ADD_FAILURE() << qPrintable(error);
        return false;
    }
    // No wait is needed when the main block has already ended the script.
    if (!host_.hostState.ScriptEnded) {
        browser::await<bool>(
            [&](std::function<void(const bool&)> done) {
                // This second queued connection on the same signal comes after the first one, so
                // for each completion OnDocumentComplete runs first and this check sees its
                // effect. A timeout is not reported here; the return value below shows it.
                QObject::connect(
                    host_.page, &browser::PageDriver::documentComplete, &context,
                    [&, done] {
                        if (host_.hostState.ScriptEnded || !pageErrors.isEmpty())
                            done(true);
                    },
                    Qt::QueuedConnection);
            },
            timeoutMs);
    }
    EXPECT_TRUE(pageErrors.isEmpty()) << qPrintable(pageErrors.join("; "));
    return host_.hostState.ScriptEnded && pageErrors.isEmpty();
}

QString PageScriptTest::eval(const QString& code)
{
    // A failed evaluation is recorded as a test failure, and its value is returned anyway.
    auto [outcome, value] = browser::execScriptAndWait(driver(), code);
    EXPECT_TRUE(outcome.ok) << qPrintable(outcome.error) << " in " << qPrintable(code);
    return value;
}

QStringList PageScriptTest::run(const QString& script)
{
    // Each call uses a new runner on the fixture's driver, and it returns the lines that runner
    // traced.
    ScriptRunner runner(&driver());
    QString error;
    EXPECT_TRUE(runner.run(script, &error)) << qPrintable(error);
    return runner.lines();
}

void PageScriptTest::logIn()
{
    open("login.html");
    // The log exists before the click, so the completion of welcome.html cannot be missed.
    browser::test::EventLog log(driver());
    EXPECT_EQ(run("begin FillLogin('alice', 'secret'); ClickButton('signin'); end."),
              QStringList {"ClickButton (INPUT): \"signin\""});
    ASSERT_TRUE(waitForPage(log, page("welcome.html")));
}

bool waitForPage(browser::test::EventLog& log, const QUrl& url)
{
    // Only the completion of the top frame at exactly this address counts.
    return log.waitFor([&](const browser::test::Event& e) { return e.kind == "complete" && e.top && e.url == url; });
}

std::string driverName(const ::testing::TestParamInfo<DriverKind>& info)
{
    // Every kind other than Embedded is named DevTools.
    return info.param == DriverKind::Embedded ? "Embedded" : "DevTools";
}

} // namespace quillo::script::test
