// Filling and clicking through real scripts, on both browsers.
#include "tests/functions/page/PageScript.h"

#include "platform/Prompts.h"

namespace quillo::script::test {

namespace {

// One script body on a fresh page: its output lines, then a page expression and its value.
struct FormCase {
    const char* page;
    const char* script;
    QStringList lines;
    const char* check;
    const char* expected;
};

const FormCase kFormCases[] = {
    {"form.html",
     "if Fill('user', 'O''Neil') then Writeln('filled')",
     {"Fill: <param>", "filled"},
     "[document.getElementsByName('user')[0].value, document.activeElement.name, events.length].join('|')",
     "O'Neil|user|0"},
    // Names are compared exactly: another case finds nothing.
    {"form.html",
     "if not Fill('User', 'x') then Writeln('no field')",
     {"no field"},
     "document.getElementsByName('user')[0].value",
     ""},
    {"form.html",
     "if FillTextArea('comments', 'secret words') then Writeln('ok')",
     {"FillFormTextArea : <param>", "ok"},
     "document.getElementsByName('comments')[0].value",
     "secret words"},
    // An INPUT of that name wins over an earlier BUTTON; a BUTTON only when no INPUT has it.
    {"form.html",
     "ClickButton('onlybutton')",
     {"ClickButton (BUTTON): \"onlybutton\""},
     "document.getElementById('log').textContent",
     "onlybutton;"},
    {"form.html", "ClickButton('nothing')", {}, "document.getElementById('log').textContent", ""},
    // Every INPUT of the value is clicked, one line each.
    {"form.html",
     "ClickButtonValue('Same')",
     {"ClickButtonValue: \"Same\"", "ClickButtonValue: \"Same\""},
     "document.getElementById('log').textContent",
     "plain;plain2;"},
    {"form.html",
     "ClickImageButton('plain2')",
     {"ClickImageButton: plain2"},
     "document.getElementById('log').textContent",
     "plain2;"},
    // The caption matches in any letter case; the first match only.
    {"form.html",
     "if ClickButtonUsingCaption('sAME') then Writeln('clicked')",
     {"ClickButtonUsingCaption: Same", "clicked"},
     "document.getElementById('log').textContent",
     "plain;"},
    // The arguments are trimmed, the element's value is not ("L " never matches).
    {"form.html",
     "if CheckRadioValue(' size ', ' S ') then Writeln('S'); if not CheckRadioValue('size', 'L') then Writeln('no L')",
     {"CheckRadioValue: \" S \"", "S", "no L"},
     "document.querySelector('input[name=size]:checked').value + '|' + events.join(',')",
     "S|input:size,change:size"},
    {"form.html",
     "if SelectListItem(' country ', 'fr') then Writeln('fr')",
     {"SelectListItem: \"fr\"", "fr"},
     "document.getElementsByName('country')[0].value + '|' + events.length",
     "fr|0"},
    {"form.html",
     "if SelectListIndex('country', 2) then Writeln('2'); if not SelectListIndex('Country', 0) then Writeln('none')",
     {"SelectListIndex: \"2\"", "2", "none"},
     "document.getElementsByName('country')[0].value",
     "it"},
    // FillFieldInFrame searches the frames only, never the top document.
    {"form.html",
     "if not FillFieldInFrame('user', 'x') then Writeln('no frames')",
     {"no frames"},
     "document.getElementsByName('user')[0].value",
     ""},
    {"iframes.html",
     "if not FillFieldInFrame('topfield', 'x') then Writeln('top not searched');"
     " if FillFieldInFrame('bfield', 'in b') then Writeln('b')",
     {"top not searched", "FillFieldInFrame : <param>", "b"},
     "window.frames[0].document.getElementsByName('bfield')[0].value + '|' + "
     "document.getElementsByName('topfield')[0].value",
     "in b|"},
    {"frames.html",
     "if FillFieldInFrame('afield', 'in a') then Writeln('a')",
     {"FillFieldInFrame : <param>", "a"},
     "window.frames[0].document.getElementsByName('afield')[0].value",
     "in a"},
    // Every text field of every form gets the first argument, every password field the second.
    {"login.html",
     "if FillLogin('alice', 'secret') then Writeln('filled')",
     {"filled"},
     "['q', 'user', 'pass'].map(n => document.getElementsByName(n)[0].value).join('|')",
     "alice|alice|secret"},
    {"target.html", "if not FillLogin('alice', 'secret') then Writeln('no fields')", {"no fields"}, "1", "1"},
    {"map.html",
     "if not ClickHotSpot('nav', 'Nowhere') then Writeln('no area')",
     {"ClickHotSpot: Map found: nav", "no area"},
     "location.pathname",
     "/pages/map.html"},
};

TEST_P(PageScriptTest, FillAndClick)
{
    for (const FormCase& c : kFormCases) {
        SCOPED_TRACE(c.script);
        open(c.page);
        EXPECT_EQ(run(QStringLiteral("begin\n%1;\nend.").arg(c.script)), c.lines);
        EXPECT_EQ(eval(c.check), c.expected);
    }
}

TEST_P(PageScriptTest, ClicksAndSubmitsReachTheServer)
{
    const QUrl submitted = site().url("/submit");
    struct Case {
        const char* page;
        const char* script;
        QStringList lines;
        const char* field;
        const char* value;
    } cases[] = {
        {"form.html", "ClickButton('dup')", {"ClickButton (INPUT): \"dup\""}, "dup", "from-input"},
        {"form.html",
         "if SubmitForm('padded') then Writeln('sent')",
         {"SubmitForm: \" padded \"", "sent"},
         "padfield",
         "p"},
        {"frames.html",
         "FillFieldInFrame('afield', 'in frame+1'); ClickButtonInFrame('abutton')",
         {"FillFieldInFrame : <param>", "ClickButtonInFrame: \"abutton\""},
         "afield",
         "in frame+1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        open(c.page);
        site().clearSubmissions();
        browser::test::EventLog log(driver());
        const QStringList lines = run(QStringLiteral("begin %1; end.").arg(c.script));
        EXPECT_EQ(lines, c.lines);
        ASSERT_TRUE(log.waitFor(
            [&](const browser::test::Event& e) { return e.kind == "complete" && e.url.path() == submitted.path(); }));
        ASSERT_EQ(site().submissions().size(), 1);
        EXPECT_EQ(site().submissions().first().value(c.field), c.value);
    }
    // The argument itself is not trimmed.
    open("form.html");
    EXPECT_EQ(run("begin if not SubmitForm(' padded ') then Writeln('no form'); end."), QStringList {"no form"});
}

// Two areas of the map match: both are followed, the second one stays.
TEST_P(PageScriptTest, ClickHotSpotFollowsEveryMatchingArea)
{
    open("map.html");
    browser::test::EventLog log(driver());
    const QStringList lines = run("begin if ClickHotSpot('NAV', 'left') then Writeln('followed'); end.");
    ASSERT_TRUE(waitForPage(log, page("target.html?area=left2")));
    EXPECT_EQ(lines, (QStringList {"ClickHotSpot: Map found: NAV", "ClickHotSpot: Area Alt found: left",
                                   "ClickHotSpot: Area Alt found: left", "followed"}));
    EXPECT_EQ(driver().url(), page("target.html?area=left2"));
}

INSTANTIATE_TEST_SUITE_P(Drivers, PageScriptTest, ::testing::Values(DriverKind::Embedded, DriverKind::DevTools),
                         driverName);

} // namespace

} // namespace quillo::script::test
