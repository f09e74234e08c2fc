// The page agent's searches and actions, run over both drivers.
#include "tests/browser/DriverTest.h"

#include "browser/Waiter.h"

namespace quillo::browser::test {

namespace {

using Op = Condition::Op;
using Action = ElementAction::Type;

// byName builds a one-condition query in which the element's name must equal the given name. The
// two trailing flags are off, and the SetValue test shows such a match is case-sensitive. The
// action and its value are passed through unchanged, and firstOnly is not set here. Every result
// reads name, value, tagName and type, so a test can tell which element matched and what it held.
ElementQuery byName(const QStringList& tags, const QString& name, Action action = Action::None,
                    const QString& value = {})
{
    ElementQuery q;
    q.tags = tags;
    q.where = {{"name", Op::Equals, name, {}, false, false}};
    q.action.type = action;
    q.action.value = value;
    // Each returned record holds these properties as they were before the action ran, which is why
    // the SetValue test sees an empty value.
    q.read = {"name", "value", "tagName", "type"};
    return q;
}

// SetValue writes the field's value directly. The returned record still shows the old value, the
// DOM shows the new one, the page's events array stays empty, and focusAfterSet leaves the field
// as the active element.
TEST_P(DriverTest, SetValueWritesWithoutEventsAndFocuses)
{
    open("form.html");
    ElementQuery q = byName({"INPUT"}, "user", Action::SetValue, "O'Neil");
    q.action.focusAfterSet = true;
    const auto found = agent().find(q);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].value("value").toString(), ""); // read before the action
    // The value is read through the page's own DOM rather than the agent's record, so this checks
    // the write itself, apostrophe included.
    EXPECT_EQ(eval("document.getElementsByName('user')[0].value"), "O'Neil");
    EXPECT_EQ(eval("events.join(',')"), ""); // no input or change events
    EXPECT_EQ(agent().activeElement()->value("name").toString(), "user");
    // Names match exactly: another case finds nothing.
    EXPECT_TRUE(agent().find(byName({"INPUT"}, "User", Action::SetValue, "x")).isEmpty());
}

// Fills each kind of control with its own find on one agent, then clicks the submit input and
// checks what the demo site received.
TEST_P(DriverTest, FormActionsReachTheServer)
{
    open("form.html");
    site().clearSubmissions();
    PageAgent a = agent();
    a.find(byName({"INPUT"}, "user", Action::SetValue, "alice"));
    a.find(byName({"TEXTAREA"}, "comments", Action::SetValue, "two\nlines"));
    a.find(byName({"INPUT"}, "news", Action::Click));
    ElementQuery radio = byName({"INPUT"}, "size", Action::Click);
    // All the radio buttons share the name size, so a second condition on value narrows the match
    // to one. Both conditions must hold for a match.
    radio.where.append({"value", Op::Equals, "S", {}, false, false});
    ASSERT_EQ(a.find(radio).size(), 1);
    a.find(byName({"SELECT"}, "country", Action::SelectValue, "it"));
    // Only the two clicked fields appear. user, comments and country were written by SetValue and
    // SelectValue, which fired no events.
    EXPECT_EQ(eval("events.join(',')"), "input:news,change:news,input:size,change:size"); // clicks act as a user's
    // The log is made after form.html finished loading, so waitForTopComplete can only be
    // satisfied by the navigation the submit click starts.
    EventLog log(driver());
    ASSERT_EQ(a.find(byName({"INPUT"}, "go", Action::Click)).size(), 1);
    ASSERT_TRUE(log.waitForTopComplete());
    ASSERT_EQ(site().submissions().size(), 1);
    const auto s = site().submissions().first();
    EXPECT_EQ(s.value("user"), "alice");
    // The textarea's newline arrives as CR LF, since browsers normalise line breaks in submitted
    // form data.
    EXPECT_EQ(s.value("comments"), "two\r\nlines");
    EXPECT_EQ(s.value("news"), "yes");
    EXPECT_EQ(s.value("size"), "S");
    EXPECT_EQ(s.value("country"), "it");
    // go is present because the form was sent by clicking that button, so the button's name and
    // value are submitted with it.
    EXPECT_EQ(s.value("go"), "Send");
    // token is sent although the snapshot test shows it is a hidden field.
    EXPECT_EQ(s.value("token"), "h1");
    EXPECT_FALSE(s.has("dup"));
}

// SelectIndex "1" picks the option at index 1, whose value the server receives as fr. The form
// itself is found by its name and sent with the Submit action rather than a click.
TEST_P(DriverTest, SelectByIndexAndSubmitByFormName)
{
    open("form.html");
    site().clearSubmissions();
    PageAgent a = agent();
    ElementQuery select = byName({"SELECT"}, "country", Action::SelectIndex, "1");
    ASSERT_EQ(a.find(select).size(), 1);
    ElementQuery form;
    form.tags = {"FORM"};
    form.where = {{"name", Op::Equals, "order", {}, true, false}};
    form.action.type = Action::Submit;
    EventLog log(driver());
    ASSERT_EQ(a.find(form).size(), 1);
    ASSERT_TRUE(log.waitForTopComplete());
    ASSERT_EQ(site().submissions().size(), 1);
    EXPECT_EQ(site().submissions().first().value("country"), "fr");
    EXPECT_FALSE(site().submissions().first().has("go")); // submit() sends no button
}

// The form named second holds a field named submit, which in the DOM hides the form's own submit
// method. The test passes only if the Submit action still reaches the server and sends that form's
// field other.
TEST_P(DriverTest, SubmitWorksWhenAFieldIsNamedSubmit)
{
    open("form.html");
    site().clearSubmissions();
    ElementQuery form;
    form.tags = {"FORM"};
    form.where = {{"name", Op::Equals, "second", {}, true, false}};
    form.action.type = Action::Submit;
    EventLog log(driver());
    ASSERT_EQ(agent().find(form).size(), 1);
    ASSERT_TRUE(log.waitForTopComplete());
    ASSERT_EQ(site().submissions().size(), 1);
    EXPECT_EQ(site().submissions().first().value("other"), "x");
}

// Tags are tried in list order, and the next tag is searched only when the earlier ones match
// nothing. The onlybutton half shows BUTTON being reached that way.
TEST_P(DriverTest, TagsAreTriedInTurn)
{
    open("form.html");
    site().clearSubmissions();
    // An INPUT of the name wins although a BUTTON of that name comes first.
    ElementQuery q = byName({"INPUT", "BUTTON"}, "dup", Action::Click);
    EventLog log(driver());
    auto found = agent().find(q);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].value("tagName").toString(), "INPUT");
    ASSERT_TRUE(log.waitForTopComplete());
    // The submitted dup value shows which of the two same-named controls was clicked.
    EXPECT_EQ(site().submissions().first().value("dup"), "from-input");

    // Reopening the page is needed because the click above navigated to the submission result.
    open("form.html");
    found = agent().find(byName({"INPUT", "BUTTON"}, "onlybutton", Action::Click));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].value("tagName").toString(), "BUTTON");
    // The page's log element records each clicked name, so a single entry proves exactly one
    // click.
    EXPECT_EQ(eval("document.getElementById('log').textContent"), "onlybutton;");
}

// With firstOnly false, every match is acted on. Both the returned records and the clicks follow
// document order, as the log text plain;plain2; shows.
TEST_P(DriverTest, EveryMatchIsActedOnInOrder)
{
    open("form.html");
    ElementQuery q;
    q.tags = {"INPUT"};
    q.where = {{"value", Op::Equals, "Same", {}, false, false}};
    q.firstOnly = false;
    q.action.type = Action::Click;
    q.read = {"name"};
    const auto found = agent().find(q);
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].value("name").toString(), "plain");
    EXPECT_EQ(found[1].value("name").toString(), "plain2");
    EXPECT_EQ(eval("document.getElementById('log').textContent"), "plain;plain2;");
}

// One case of the link rules: the condition under test, how many links must match, and how the
// first match's href must end.
struct LinkCase {
    const char* name;
    Condition condition;
    QStringList excluded; // outer HTML already visited
    int expected;         // matches in document order, all of them
    const char* firstHref;
};

// Trace of the cases: "LOG IN" with both flags on matches one link. "log in" with only the first
// flag matches the same link, while "Log In" with that flag matches nothing. So with the second
// flag off, text is compared case-sensitively.
TEST_P(DriverTest, LinkMatchingRules)
{
    open("links.html");
    const LinkCase cases[] = {
        {"trimmed upper-case equality", {"innerText", Op::Equals, "LOG IN", {}, true, true}, {}, 1, "login=1"},
        {"exact text is case-sensitive", {"innerText", Op::Equals, "log in", {}, true, false}, {}, 1, "login=1"},
        {"another case does not match", {"innerText", Op::Equals, "Log In", {}, true, false}, {}, 0, ""},
        {"equal texts all match", {"innerText", Op::Equals, "NEXT", {}, true, true}, {}, 3, "n=1"},
        {"partial text", {"innerText", Op::Contains, "ABOUT", {}, true, true}, {}, 1, "about=1"},
        {"link without address", {"innerText", Op::Equals, "No address", {}, false, false}, {}, 1, ""},
    };
    for (const LinkCase& c : cases) {
        ElementQuery q;
        q.tags = {"a"}; // tag names ignore case
        q.where = {c.condition};
        q.firstOnly = false;
        q.read = {"href", "outerHTML", "outerText"};
        const auto found = agent().find(q);
        ASSERT_EQ(found.size(), c.expected) << c.name;
        // Cases expecting no match skip the href check, because found[0] would be out of range.
        if (c.expected) {
            EXPECT_TRUE(found[0].value("href").toString().endsWith(c.firstHref)) << c.name;
        }
    }
}

// Walks the NEXT links one at a time. Each round adds the found link's outerHTML to a NotIn list,
// so the next search skips it. Round 1 gives n=1, round 2 gives n=2, round 3 gives n=3, and round
// 4 finds nothing and breaks.
TEST_P(DriverTest, VisitedLinksAreSkippedByOuterHtml)
{
    open("links.html");
    QStringList visited;
    QStringList hrefs;
    // Four rounds for three links, so the final empty search is exercised too.
    for (int i = 0; i < 4; ++i) {
        ElementQuery q;
        q.tags = {"A"};
        q.where = {{"innerText", Op::Equals, "NEXT", {}, true, true},
                   {"outerHTML", Op::NotIn, {}, visited, false, false}};
        q.read = {"outerHTML", "href"};
        const auto found = agent().find(q);
        if (found.isEmpty())
            break;
        visited << found[0].value("outerHTML").toString();
        // Only the query of each href is kept, so the check does not depend on the site's host and
        // port.
        hrefs << QUrl(found[0].value("href").toString()).query();
    }
    EXPECT_EQ(hrefs, (QStringList {"n=1", "n=2", "n=3"}));
}

// Frames scope searches only the documents of direct child frames. A field in the top document is
// missed, and so is one in a grandchild frame, while afield in a child frame is found and set.
TEST_P(DriverTest, FramesScopeSearchesOnlyChildFrameDocuments)
{
    open("iframes.html");
    ElementQuery top = byName({"INPUT"}, "topfield", Action::SetValue, "t");
    top.scope = ElementQuery::Scope::Frames;
    EXPECT_TRUE(agent().find(top).isEmpty());
    ElementQuery inFrame = byName({"INPUT"}, "afield", Action::SetValue, "in frame");
    inFrame.scope = ElementQuery::Scope::Frames;
    ASSERT_EQ(agent().find(inFrame).size(), 1);
    // afield lives in the second child frame of iframes.html, hence frames[1].
    EXPECT_EQ(eval("frames[1].document.getElementsByName('afield')[0].value"), "in frame");

    open("frames.html");
    ElementQuery grandChild = byName({"INPUT"}, "bfield", Action::None);
    grandChild.scope = ElementQuery::Scope::Frames;
    EXPECT_TRUE(agent().find(grandChild).isEmpty()); // lives in a frame of a frame
    // frames() lists frames.html's two frames; the first is reachable and shows frame_a.html.
    const QList<FrameInfo> frames = agent().frames();
    ASSERT_EQ(frames.size(), 2);
    EXPECT_TRUE(frames[0].reachable);
    EXPECT_TRUE(frames[0].url.endsWith("frame_a.html"));
}

// tableCell takes table, row and column indexes. Tables are counted in document order, nested ones
// included, so a table inside the first counts as the second. Any index out of range, negative or
// too large, yields an empty result.
TEST_P(DriverTest, TableCellsInDocumentOrder)
{
    open("tables.html");
    PageAgent a = agent();
    ASSERT_TRUE(a.tableCell(0, 1, 0));
    EXPECT_EQ(a.tableCell(0, 1, 0)->innerText.trimmed(), "Apple");
    EXPECT_EQ(a.tableCell(1, 0, 0)->innerText, "inner 0 0"); // the nested table is second
    EXPECT_TRUE(a.tableCell(1, 0, 1)->outerHTML.contains("cell=1"));
    EXPECT_EQ(a.tableCell(2, 0, 0)->innerText, "last");
    // Each tuple puts exactly one coordinate out of range while the other two stay valid.
    for (auto [t, r, c] : {std::tuple {3, 0, 0}, {0, 5, 0}, {0, 0, 9}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}})
        EXPECT_FALSE(a.tableCell(t, r, c)) << t << ' ' << r << ' ' << c;
}

// maps() returns the page's image maps in document order, each with its areas. An area's href
// compares equal to the address page() builds for the same relative path.
TEST_P(DriverTest, ImageMapsAndAreas)
{
    open("map.html");
    const QList<ImageMap> maps = agent().maps();
    ASSERT_EQ(maps.size(), 2);
    EXPECT_EQ(maps[0].name, "nav");
    ASSERT_EQ(maps[0].areas.size(), 3);
    EXPECT_EQ(maps[0].areas[2].alt, "left");
    EXPECT_EQ(QUrl(maps[0].areas[0].href), page("target.html?area=left"));
    EXPECT_EQ(maps[1].name, "other");
}

// fillForms maps an input type to the value to write and returns how many fields it filled. The
// search box on login.html is also of type text, so it receives the user name too, giving three.
TEST_P(DriverTest, FormWalkFillsTextAndPasswordFields)
{
    open("login.html");
    const int count = agent().fillForms({{"text", QString(quillo::demosite::DemoSite::kUser)},
                                         {"password", QString(quillo::demosite::DemoSite::kPassword)}});
    EXPECT_EQ(count, 3); // the search box too
    EXPECT_EQ(eval("document.getElementsByName('q')[0].value"), QString(quillo::demosite::DemoSite::kUser));
    EXPECT_EQ(eval("document.getElementsByName('pass')[0].value"), QString(quillo::demosite::DemoSite::kPassword));
}

// snapshot lists INPUT fields before SELECT fields and leaves out hidden inputs. Types come back
// upper-case, SELECT-ONE for a single select, and the untouched country select reports value 0.
TEST_P(DriverTest, SnapshotOfInputAndSelectFields)
{
    open("form.html");
    const QList<FieldState> fields = agent().snapshot();
    QStringList names;
    for (const FieldState& f : fields)
        names << f.name;
    EXPECT_FALSE(names.contains("token")); // hidden
    // A missing name returns a default-constructed FieldState, so the member checks fail cleanly
    // instead of crashing.
    const auto field = [&](const QString& name) {
        for (const FieldState& f : fields)
            if (f.name == name)
                return f;
        return FieldState {};
    };
    EXPECT_EQ(field("user").type, "TEXT");
    EXPECT_TRUE(field("terms").checked);
    EXPECT_FALSE(field("news").checked);
    EXPECT_EQ(field("country").tagName, "SELECT");
    EXPECT_EQ(field("country").value, "0");
    EXPECT_EQ(field("country").type, "SELECT-ONE");
    EXPECT_EQ(field("count").value, "1");
    // INPUT fields come first, then SELECT fields.
    EXPECT_LT(names.indexOf("clear"), names.indexOf("country"));
}

// setBodyZoom writes document.body.style.zoom and reports success. An unknown op makes the agent
// reply not ok, with an error that names the op.
TEST_P(DriverTest, BodyZoomAndErrors)
{
    open("target.html");
    EXPECT_TRUE(agent().setBodyZoom("50%"));
    EXPECT_EQ(eval("document.body.style.zoom"), "50%");
    const AgentReply bad = callAgentAndWait(driver(), {{"op", "nonsense"}});
    EXPECT_FALSE(bad.ok);
    EXPECT_TRUE(bad.error.contains("nonsense"));
}

// hostile.html leaves its probe empty, and the agent's names are undefined to page scripts.
// SetValue, a read and a link click must still work despite the page's overrides.
TEST_P(DriverTest, PageScriptsCannotSeeOrBreakTheAgent)
{
    open("hostile.html");
    EXPECT_EQ(eval("window.agentProbe"), "");
    EXPECT_EQ(eval("typeof QuilloAgent + typeof __quilloNotify + typeof __quilloConsoleKey"),
              "undefinedundefinedundefined");
    // The page replaced DOM and JSON functions in its own world; the agent is unaffected.
    PageAgent a = agent();
    ASSERT_EQ(a.find(byName({"INPUT"}, "victim", Action::SetValue, "typed")).size(), 1);
    ElementQuery read = byName({"INPUT"}, "victim");
    // QList::value(0) returns an empty record when nothing was found, so an empty result fails the
    // comparison instead of indexing out of range.
    EXPECT_EQ(a.find(read).value(0).value("value").toString(), "typed");
    ElementQuery link;
    link.tags = {"A"};
    link.where = {{"innerText", Op::Equals, "Follow me", {}, true, false}};
    link.action.type = Action::Click;
    EventLog log(driver());
    ASSERT_EQ(a.find(link).size(), 1);
    ASSERT_TRUE(log.waitForTopComplete());
    // The click followed the link, so the top document's query becomes hostile=1.
    EXPECT_EQ(driver().url().query(), "hostile=1");
}

// eval runs code as a page script: a var becomes a window property, and page globals such as
// events are visible. A thrown error comes back as not ok with its message. The VBScript language
// is refused, while lower-case jscript is accepted.
TEST_P(DriverTest, ExecScriptRunsInThePageWorld)
{
    open("form.html");
    EXPECT_EQ(eval("var fromScript = 6 * 7; Array.isArray(events) ? fromScript : -1"), "42");
    EXPECT_EQ(eval("window.fromScript"), "42"); // global scope, as a page script
    auto [error, none] = execScriptAndWait(driver(), "throw new Error('boom')");
    EXPECT_FALSE(error.ok);
    EXPECT_TRUE(error.error.contains("boom"));
    auto [vb, nothing] = execScriptAndWait(driver(), "MsgBox 1", "VBScript");
    EXPECT_FALSE(vb.ok);
    EXPECT_TRUE(execScriptAndWait(driver(), "1", "jscript").first.ok);
    // Code that leads the page elsewhere ran, though its page is gone.
    EventLog log(driver());
    const auto [away, value] = execScriptAndWait(driver(), "location.replace('about:blank'); 'left'");
    EXPECT_TRUE(away.ok) << qPrintable(away.error);
    ASSERT_TRUE(log.waitForTopComplete());
}

// csp.html's policy forbids eval, yet code still runs and its globals persist across calls. The
// table pins how results become text: as JavaScript's String() does, except that null and
// undefined give an empty string.
TEST_P(DriverTest, ExecScriptRunsUnderAPolicyThatForbidsEvalAndWritesValuesAsStringDoes)
{
    open("csp.html");
    EXPECT_EQ(eval("var n = 6 * 7; document.getElementById('note').textContent = 'changed'; n"), "42");
    EXPECT_EQ(eval("document.getElementById('note').textContent + ' ' + n"), "changed 42");
    const struct {
        QString code, text;
    } values[] = {{"0.1 + 0.2", "0.30000000000000004"},
                  {"[1, 'a', true]", "1,a,true"},
                  {"({a: 1})", "[object Object]"},
                  {"null", ""},
                  {"undefined", ""},
                  {"'x' + 1", "x1"},
                  {"2 > 1", "true"}};
    for (const auto& v : values)
        EXPECT_EQ(eval(v.code), v.text) << v.code.toStdString();
    auto [thrown, none] = execScriptAndWait(driver(), "throw new TypeError('bad type')");
    EXPECT_FALSE(thrown.ok);
    EXPECT_TRUE(thrown.error.contains("bad type")) << thrown.error.toStdString();
    // A syntax error is reported as not ok, just like a thrown exception.
    auto [syntax, nothing] = execScriptAndWait(driver(), "var = ;");
    EXPECT_FALSE(syntax.ok);
}

// The handler is set on PageDriver as a whole. It gets each alert, confirm and prompt with its
// kind, message, default text and page, and its DialogAnswer gives the accept flag and the
// prompt's text. Here "no?" rejects a confirm, and "cancel?" cancels a prompt, so prompt returns
// null.
TEST_P(DriverTest, PageDialogsAreAnsweredByTheHandlerAndNeverWait)
{
    open("form.html");
    QList<PageDialog> seen;
    PageDriver::setDialogHandler([&seen](const PageDialog& d) {
        seen.append(d);
        if (d.kind == PageDialog::Kind::Prompt)
            return DialogAnswer {d.message != "cancel?", "typed " + d.defaultText};
        return DialogAnswer {d.message != "no?", {}};
    });
    // alert returns at once, so the expression after it becomes the result.
    EXPECT_EQ(eval("alert('hello'); 'after'"), "after");
    EXPECT_EQ(eval("String(confirm('yes?'))"), "true");
    EXPECT_EQ(eval("String(confirm('no?'))"), "false");
    EXPECT_EQ(eval("prompt('name?', 'x')"), "typed x");
    EXPECT_EQ(eval("String(prompt('cancel?', 'x'))"), "null");
    // Five dialog calls reached the handler exactly five times, in call order.
    ASSERT_EQ(seen.size(), 5);
    EXPECT_EQ(seen[0].kind, PageDialog::Kind::Alert);
    EXPECT_EQ(seen[0].message, "hello");
    EXPECT_EQ(seen[1].kind, PageDialog::Kind::Confirm);
    EXPECT_EQ(seen[3].kind, PageDialog::Kind::Prompt);
    EXPECT_EQ(seen[3].defaultText, "x");
    EXPECT_EQ(seen[0].page.path(), page("form.html").path());
    // Without a handler: accepted at once, prompt() answers its default text.
    PageDriver::setDialogHandler({});
    EXPECT_EQ(eval("String(confirm('q'))"), "true");
    EXPECT_EQ(eval("prompt('p', 'dflt')"), "dflt");
}

} // namespace

} // namespace quillo::browser::test
