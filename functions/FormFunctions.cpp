// Form filling and clicking: each function finds elements by tag and one
// attribute through the page agent, acts on the first or on every match and
// writes its trace line. Filled values never reach the output pane.
#include "functions/PageFunctionsCommon.h"

#include "browser/PageAgent.h"

#include <QMap>

#include <array>

namespace quillo::script {

namespace {

using browser::Condition;
using browser::ElementAction;
using browser::ElementQuery;

Condition equals(const QString& property, const QString& value, bool trim = false, bool upper = false)
{
    Condition c;
    c.property = property;
    c.value = value;
    c.trim = trim;
    c.upper = upper;
    return c;
}

ElementQuery query(QStringList tags, QList<Condition> where, ElementAction::Type action, bool firstOnly = true)
{
    ElementQuery q;
    q.tags = std::move(tags);
    q.where = std::move(where);
    q.action.type = action;
    q.firstOnly = firstOnly;
    return q;
}

// Runs the query on the document the page functions use; no document, no match.
QList<QJsonObject> run(HostContext& host, const ElementQuery& q)
{
    browser::PageDriver* page = host.documentPage();
    if (!page)
        return {};
    return browser::PageAgent(*page).find(q);
}

// Sets the value of the first element of the tag with that name.
bool setByName(HostContext& host, const QString& tag, const QString& name, const QString& value,
               ElementQuery::Scope scope, bool focus, const QString& traceLine)
{
    ElementQuery q = query({tag}, {equals("name", name)}, ElementAction::Type::SetValue);
    q.scope = scope;
    q.action.value = value;
    q.action.focusAfterSet = focus;
    if (run(host, q).isEmpty())
        return false;
    host.trace(traceLine);
    return true;
}

void Fill(HostContext& host, pascal::NativeCall& call)
{
    call.returnBoolean(
        setByName(host, "INPUT", ArgText(call, 0), ArgText(call, 1), ElementQuery::Scope::Top, true, "Fill: <param>"));
}

void FillFieldInFrame(HostContext& host, pascal::NativeCall& call)
{
    call.returnBoolean(setByName(host, "INPUT", ArgText(call, 0), ArgText(call, 1), ElementQuery::Scope::Frames, false,
                                 "FillFieldInFrame : <param>"));
}

void FillTextArea(HostContext& host, pascal::NativeCall& call)
{
    call.returnBoolean(setByName(host, "TEXTAREA", ArgText(call, 0), ArgText(call, 1), ElementQuery::Scope::Top, false,
                                 "FillFormTextArea : <param>"));
}

void ClickButton(HostContext& host, pascal::NativeCall& call)
{
    // INPUT first; BUTTON elements only when no INPUT has the name.
    ElementQuery q = query({"INPUT", "BUTTON"}, {equals("name", ArgText(call, 0))}, ElementAction::Type::Click);
    q.read = QStringList {"tagName", "name"};
    for (const QJsonObject& m : run(host, q))
        host.trace(QStringLiteral("ClickButton (%1): ").arg(m["tagName"].toString()) + Quoted(m["name"].toString()));
}

void ClickImageButton(HostContext& host, pascal::NativeCall& call)
{
    ElementQuery q = query({"INPUT"}, {equals("name", ArgText(call, 0))}, ElementAction::Type::Click, false);
    q.read = QStringList {"name"};
    for (const QJsonObject& m : run(host, q))
        host.trace("ClickImageButton: " + m["name"].toString());
}

void ClickButtonValue(HostContext& host, pascal::NativeCall& call)
{
    const QString value = ArgText(call, 0);
    const auto matches = run(host, query({"INPUT"}, {equals("value", value)}, ElementAction::Type::Click, false));
    for (qsizetype i = 0; i < matches.size(); ++i)
        host.trace("ClickButtonValue: " + Quoted(value));
}

void ClickButtonInFrame(HostContext& host, pascal::NativeCall& call)
{
    ElementQuery q = query({"INPUT"}, {equals("name", ArgText(call, 0))}, ElementAction::Type::Click);
    q.scope = ElementQuery::Scope::Frames;
    q.read = QStringList {"name"};
    for (const QJsonObject& m : run(host, q))
        host.trace("ClickButtonInFrame: " + Quoted(m["name"].toString()));
}

void ClickButtonUsingCaption(HostContext& host, pascal::NativeCall& call)
{
    ElementQuery q =
        query({"INPUT"}, {equals("value", ArgText(call, 0).toUpper(), false, true)}, ElementAction::Type::Click);
    q.read = QStringList {"value"};
    const auto matches = run(host, q);
    for (const QJsonObject& m : matches)
        host.trace("ClickButtonUsingCaption: " + m["value"].toString());
    call.returnBoolean(!matches.isEmpty());
}

void CheckRadioValue(HostContext& host, pascal::NativeCall& call)
{
    const QString value = ArgText(call, 1);
    const auto matches =
        run(host, query({"INPUT"}, {equals("name", TrimBlanks(ArgText(call, 0))), equals("value", TrimBlanks(value))},
                        ElementAction::Type::Click));
    if (!matches.isEmpty())
        host.trace("CheckRadioValue: " + Quoted(value));
    call.returnBoolean(!matches.isEmpty());
}

void SelectListItem(HostContext& host, pascal::NativeCall& call)
{
    const QString value = ArgText(call, 1);
    ElementQuery q =
        query({"SELECT"}, {equals("name", TrimBlanks(ArgText(call, 0)))}, ElementAction::Type::SelectValue);
    q.action.value = value;
    const bool found = !run(host, q).isEmpty();
    if (found)
        host.trace("SelectListItem: " + Quoted(value));
    call.returnBoolean(found);
}

void SelectListIndex(HostContext& host, pascal::NativeCall& call)
{
    const QString index = QString::number(call.integer(1));
    ElementQuery q =
        query({"SELECT"}, {equals("name", TrimBlanks(ArgText(call, 0)))}, ElementAction::Type::SelectIndex);
    q.action.value = index;
    const bool found = !run(host, q).isEmpty();
    if (found)
        host.trace("SelectListIndex: " + Quoted(index));
    call.returnBoolean(found);
}

void SubmitForm(HostContext& host, pascal::NativeCall& call)
{
    // The form's name is trimmed before the comparison, the argument is not.
    ElementQuery q = query({"FORM"}, {equals("name", ArgText(call, 0), true)}, ElementAction::Type::Submit);
    q.read = QStringList {"name"};
    const auto matches = run(host, q);
    for (const QJsonObject& m : matches)
        host.trace("SubmitForm: " + Quoted(m["name"].toString()));
    call.returnBoolean(!matches.isEmpty());
}

// Every text field of every form gets the first argument, every password field the
// second; always on the script's own browser. No trace line.
void FillLogin(HostContext& host, pascal::NativeCall& call)
{
    browser::PageDriver* page = host.scriptBrowser();
    if (!page) {
        call.returnBoolean(false);
        return;
    }
    const QMap<QString, QString> byType {{"text", ArgText(call, 0)}, {"password", ArgText(call, 1)}};
    call.returnBoolean(browser::PageAgent(*page).fillForms(byType) > 0);
}

// Follows every area whose alt text matches in every map of that name.
void ClickHotSpot(HostContext& host, pascal::NativeCall& call)
{
    const QString mapName = ArgText(call, 0);
    const QString altText = ArgText(call, 1);
    browser::PageDriver* page = host.documentPage();
    bool followed = false;
    const QList<browser::ImageMap> maps = page ? browser::PageAgent(*page).maps() : QList<browser::ImageMap>();
    for (const browser::ImageMap& map : maps) {
        if (map.name.toUpper() != mapName.toUpper())
            continue;
        host.trace("ClickHotSpot: Map found: " + mapName);
        for (const browser::MapArea& area : map.areas) {
            if (area.alt.toUpper() != altText.toUpper())
                continue;
            host.trace("ClickHotSpot: Area Alt found: " + altText);
            GoToAddress(host, area.href);
            followed = true;
        }
    }
    call.returnBoolean(followed);
}

// Position in the catalogue (the registration order), declaration, code.
constexpr LibraryEntry kFormFunctions[] = {
    {3, "function Fill(FieldName : string; Value : string): Boolean;",
     "Sets the value of the first input field of that name on the page; true when one was found.", Fill},
    {4, "procedure ClickButton(sButtonName : string);",
     "Clicks the first input of that name, or else the first button element of that name.", ClickButton},
    {5, "procedure ClickImageButton(sname : string);",
     "Clicks every input of that name (image buttons often repeat their name).", ClickImageButton},
    {24, "function ClickButtonUsingCaption(sCaptionText : string): boolean;",
     "Clicks the first input button whose caption is the text.", ClickButtonUsingCaption},
    {27, "function CheckRadioValue(ControlName, sValue: string): boolean;",
     "Checks the radio button or check box with that name and value.", CheckRadioValue},
    {29, "function FillLogin(FieldName : string; sValue : string): Boolean;",
     "Fills every text and password field of the page with the value (a login form in one call).", FillLogin},
    {30, "function FillFieldInFrame(FieldName : string; Value : string): Boolean;",
     "Like Fill, looking into every frame of the page as well.", FillFieldInFrame},
    {31, "procedure ClickButtonInFrame(sButtonName : string);",
     "Like ClickButton, looking into every frame of the page as well.", ClickButtonInFrame},
    {34, "function SelectListItem(ControlName, sValue: string): boolean;",
     "Selects the entry with that value in the drop-down list of that name.", SelectListItem},
    {38, "function SubmitForm(FormName: string): boolean;", "Submits the form of that name.", SubmitForm},
    {39, "function FillTextArea(FieldName : string; Value : string): Boolean;",
     "Sets the text of the text area of that name.", FillTextArea},
    {44, "procedure ClickButtonValue(sValue : string);", "Clicks every input button whose value is the text.",
     ClickButtonValue},
    {47, "function SelectListIndex(ControlName: string; nValue: integer): boolean;",
     "Selects the entry with that index (from 0) in the drop-down list of that name.", SelectListIndex},
    {75, "function ClickHotSpot(MapName, AltText: string): Boolean;",
     "Follows the area of the image map of that name whose alternative text is given.", ClickHotSpot},
};

} // namespace

std::span<const LibraryEntry> FormFunctions()
{
    return kFormFunctions;
}

} // namespace quillo::script
