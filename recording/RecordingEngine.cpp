/*
 * Turns a browser session into script lines. The first accepted page load fixes the start address
 * and adds an OnDocumentComplete procedure. Each top-level load then adds a block guarded by the
 * global Step and the page's address, and points InsertionLine at that block's closing "end;".
 * Clicks reported by the page agent are written at InsertionLine, so they stay in order inside the
 * current page's block. Typed field values are found when a button is clicked, by comparing the
 * fields listed at load (LoadSnapshot) with those in the click report (ClickSnapshot). A
 * generation counter drops snapshot replies that arrive after their page was cleared.
 */
#include "recording/RecordingEngine.h"

#include "browser/PageDriver.h"
#include "core/UrlText.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>

namespace quillo::script {

namespace {

// Trims every character up to and including the blank at both ends.
QString trimmed(const QString& s)
{
    // Both ends skip code points up to U+0020, so spaces, tabs and line breaks go: "  a b\t" gives
    // "a b".
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && s.at(end - 1).unicode() <= 0x20)
        --end;
    return s.mid(begin, end - begin);
}

// Returns a property's text whatever its JSON type: numbers through QString::number, Booleans as
// "true" or "false", and a missing, null, array or object value as an empty string.
QString textOf(const QJsonObject& element, const char* property)
{
    const QJsonValue v = element.value(QLatin1String(property));
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble());
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

// Characters that end a line, steer the terminal or turn text around: never
// written as they are.
bool needsCode(char32_t c)
{
    // Covers the C0 and C1 controls, the Arabic letter mark, LRM and RLM, the embedding, override
    // and isolate ranges, and the line and paragraph separators.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029;
}

const QString kIndent = QStringLiteral("      ");

} // namespace

QString PascalString(const QString& text)
{
    QString out;
    bool quoted = false;
    // toUcs4 yields whole code points, so a surrogate pair counts as one character here.
    for (const char32_t c : text.toUcs4()) {
        if (needsCode(c)) {
            if (quoted)
                out += QLatin1Char('\'');
            quoted = false;
            // A coded character closes any open quote and becomes one #n per UTF-8 byte, so U+200E
            // gives three codes. For "a'b" followed by a line feed, the result is 'a''b'#10.
            for (const char byte : QString::fromUcs4(&c, 1).toUtf8())
                out += QLatin1Char('#') + QString::number(uchar(byte));
            continue;
        }
        if (!quoted)
            out += QLatin1Char('\'');
        quoted = true;
        out += c == U'\'' ? QStringLiteral("''") : QString::fromUcs4(&c, 1);
    }
    if (quoted)
        out += QLatin1Char('\'');
    // Empty text yields '', so the result is always a literal.
    return out.isEmpty() ? QStringLiteral("''") : out;
}

QString CommentText(const QString& text)
{
    QString out;
    for (const char32_t c : text.toUcs4())
        out += needsCode(c) ? QStringLiteral(" ") : c == U'}' ? QStringLiteral(")") : QString::fromUcs4(&c, 1);
    return out;
}

QString PageAddress(const QString& url)
{
    const qsizetype end = url.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    return end < 0 ? url : url.left(end);
}

void DeclareStepCounter(ScriptLines& lines)
{
    // The var block goes just before "{ Process events here }". Without that marker it goes at
    // index 1, after the program line, or at index 0 in an empty script.
    if (FindLastLine(lines, QStringLiteral("Step : Integer;")) < 0) {
        const int events = FindLastLine(lines, QStringLiteral("{ Process events here }"));
        const int at = events >= 0 ? events : std::min(1, lines.count());
        InsertLine(lines, at, QStringLiteral("var"));
        InsertLine(lines, at + 1, QStringLiteral("  Step : Integer;"));
        InsertLine(lines, at + 2, QString());
    }
    if (FindLastLine(lines, QStringLiteral("Step := 1;")) < 0) {
        // "Step := 1" goes before the last line containing "Navigate(", otherwise before the last
        // "end.", otherwise at the end.
        int at = FindLastLine(lines, QStringLiteral("Navigate("));
        if (at < 0)
            at = FindLastLine(lines, QStringLiteral("end."));
        InsertLine(lines, at < 0 ? lines.count() : at, QStringLiteral("  Step := 1;"));
    }
}

int NextStep(const ScriptLines& lines)
{
    // The match ignores case, so a hand-written "(step = 2)" also counts.
    static const QRegularExpression condition(QStringLiteral("\\(Step = (\\d+)\\)"),
                                              QRegularExpression::CaseInsensitiveOption);
    int highest = 0;
    for (int i = 0; i < lines.count(); ++i) {
        const QRegularExpressionMatch m = condition.match(lines.line(i));
        if (m.hasMatch())
            highest = std::max(highest, m.captured(1).toInt());
    }
    // Lines holding (Step = 1) and (Step = 3) give 4; a script without any gives 1.
    return highest + 1;
}

QString StepCondition(int step, const QString& addressTest)
{
    // StepCondition(2, "IsPartOf('x', URL)") gives "if (Step = 2) and IsPartOf('x', URL) then".
    return QStringLiteral("if (Step = %1) and %2 then").arg(step).arg(addressTest);
}

int MoveStepOnTo(ScriptLines& lines, int step, const QString& indent)
{
    // For step 1 this searches for "(Step = 0)", which no block holds, so -1 is returned. The
    // closing ")" keeps "(Step = 1)" from matching "(Step = 10)".
    const int condition = FindLastLine(lines, QStringLiteral("(Step = %1)").arg(step - 1));
    if (condition < 0)
        return -1;
    int begin = condition + 1;
    // compare returns 0 on equality, so the loop stops at the first line after the condition that
    // is exactly "begin" once trimmed, in any case.
    while (begin < lines.count() && lines.line(begin).trimmed().compare(QLatin1String("begin"), Qt::CaseInsensitive))
        ++begin;
    if (begin >= lines.count())
        return -1;
    // Placed right after that begin, the assignment runs before every line recorded for that page.
    InsertLine(lines, begin + 1, indent + QStringLiteral("Step := %1;").arg(step));
    return begin + 1;
}

InputSnapshot SnapshotFromJson(const QJsonObject& withFields)
{
    InputSnapshot out;
    for (const QJsonValue& v : withFields.value(QLatin1String("fields")).toArray()) {
        const QJsonObject f = v.toObject();
        tInputElement e;
        // The cut lengths follow tInputElement's limits. The type is upper-cased so the tests
        // against "CHECKBOX" and "PASSWORD" hold.
        e.Name = textOf(f, "name").left(50);
        e.Value = textOf(f, "value").left(255);
        e.TagName = textOf(f, "tagName").left(30);
        e.InputType = textOf(f, "type").toUpper().left(30);
        // Checked is read only for INPUT check boxes; every other field gets false.
        e.Checked = e.TagName == QLatin1String("INPUT") && e.InputType == QLatin1String("CHECKBOX") &&
                    f.value(QLatin1String("checked")).toBool();
        out.append(e);
    }
    return out;
}

QString PasswordParameterName(const QUrl& page, const QString& field)
{
    // port() is -1 when the URL has none, so the colon appears only with an explicit port.
    const QString host = page.port() >= 0 ? page.host() + QLatin1Char(':') + QString::number(page.port()) : page.host();
    return host + QLatin1Char('/') + field;
}

RecordingEngine::RecordingEngine(ScriptLines& lines, QObject* parent) : QObject(parent), m_lines(lines) { }

void RecordingEngine::setBrowser(browser::PageDriver* page)
{
    // Detaching also turns the old page's click reports off. m_sinkAttached is reset so that
    // clicks wait for an accepted load of the new page.
    if (m_page) {
        disconnect(m_page, nullptr, this, nullptr);
        m_page->setReportsClicks(false);
    }
    m_page = page;
    m_sinkAttached = false;
    if (!page)
        return;
    connect(page, &browser::PageDriver::pageClicked, this, &RecordingEngine::BrowClick);
    page->setReportsClicks(true);
    // A new top document has not had the sink attached yet.
    connect(page, &browser::PageDriver::beforeNavigate, this, [this](const QUrl&, bool topLevel) {
        // Frame navigations leave the flag as it is.
        if (topLevel)
            m_sinkAttached = false;
    });
}

void RecordingEngine::ResetToTemplate()
{
    // RecordPageLoad relies on this layout: its procedure goes in at index 3, right after "{
    // Process events here }" at index 2, and ReplaceLines finds the Navigate('') line by the word
    // "navigate".
    m_lines.setLines({QStringLiteral("program Quillo_Script_Name;"), QString(),
                      QStringLiteral("{ Process events here }"), QString(),
                      QStringLiteral("{ This is the main program body. }"), QStringLiteral("begin"),
                      QStringLiteral("  Navigate('');"), QStringLiteral("end.")});
}

void RecordingEngine::BeginRecording()
{
    // Clearing StartAddress and InsertionLine makes the next accepted load count as the first page
    // again.
    ResetToTemplate();
    ClearSnapshots();
    StartAddress.clear();
    InsertionLine = 0;
    LastClickedElement.reset();
    Recording = true;
}

bool RecordingEngine::RecordPageLoad(const QUrl& url, bool topLevel)
{
    const QString address = url.toString();
    // Any address with no "http" in it, such as about:blank, is ignored. It neither sets
    // StartAddress nor marks the sink attached.
    if (!address.contains(QLatin1String("http")))
        return false;
    if (StartAddress.isEmpty()) {
        // Prefers the page's current URL, and falls back to the loaded one when the driver is gone
        // or its URL is empty.
        StartAddress = m_page ? m_page->url().toString() : address;
        if (StartAddress.isEmpty())
            StartAddress = address;
        // Every line with "navigate" and no "{" is rewritten, which in the template is only the
        // Navigate('') line.
        ReplaceLines(m_lines, QStringLiteral("navigate"),
                     QStringLiteral("  Navigate(") + PascalString(trimmed(StartAddress)) + QStringLiteral(");"));
        InsertLine(m_lines, 3, QStringLiteral("procedure OnDocumentComplete(URL : string);"));
        InsertLine(m_lines, 4, QStringLiteral("begin"));
        InsertLine(m_lines, 5, QStringLiteral("end;"));
    }
    // Only the top document's load starts a new snapshot and a new step: frames
    // that finish later would otherwise empty it.
    if (topLevel) {
        ClearSnapshots();
        m_boxes.clear();
        // The order matters: declare Step if needed, pick the new number, make the previous block
        // move on to it, and then insert the new block right after the procedure's begin, above
        // older blocks.
        DeclareStepCounter(m_lines);
        const int step = NextStep(m_lines);
        MoveStepOnTo(m_lines, step, kIndent);
        // MoveStepOnTo may have inserted a line, so the procedure's index is looked up only after
        // it runs.
        const int i = FindLastLine(m_lines, QStringLiteral("procedure OnDocumentComplete"));
        const QString test = QStringLiteral("IsPartOf(") + PascalString(PageAddress(address)) + QStringLiteral(", URL)");
        InsertLine(m_lines, i + 2, QStringLiteral("  ") + StepCondition(step, test));
        InsertLine(m_lines, i + 3, QStringLiteral("    begin"));
        InsertLine(m_lines, i + 4, QStringLiteral("    end;"));
        // i + 4 is the new block's "end;", so written lines land between its begin and end.
        InsertionLine = i + 4;
        m_pageAddress = url;
        takeLoadSnapshot();
    }
    // This is set for frame loads too, so clicks count after any accepted load of the page.
    m_sinkAttached = true;
    emit linesWritten();
    return true;
}

void RecordingEngine::takeLoadSnapshot()
{
    if (!m_page)
        return;
    // The reply carries the generation it was asked under. A later ClearSnapshots or load raises
    // m_loadGeneration, so the reply is discarded. QPointer covers the engine being destroyed
    // before the reply arrives.
    const quint64 generation = ++m_loadGeneration;
    QPointer<RecordingEngine> self(this);
    m_page->callAgent({{QStringLiteral("op"), QStringLiteral("snapshot")}},
                      [self, generation](const browser::AgentReply& reply) {
                          if (!self || generation != self->m_loadGeneration || !reply.ok)
                              return; // a later page, or a page without a document
                          // Appends to the list that ClearSnapshots emptied for this load.
                          self->LoadSnapshot.append(SnapshotFromJson(reply.result));
                      });
}

bool RecordingEngine::StopRecording()
{
    if (!Recording)
        return false;
    // After what was done on the last page.
    if (InsertionLine > 0) {
        // InsertionLine stays 0 until a top-level page block exists, so a recording without one
        // gets no end line.
        write(kIndent + QStringLiteral("QuilloScriptEnd;"));
        emit linesWritten();
    }
    Recording = false;
    return true;
}

void RecordingEngine::AddressTyped(const QString& address)
{
    if (!Recording || trimmed(address).isEmpty())
        return;
    const QString line = QStringLiteral("Navigate(") + PascalString(trimmed(address)) + QStringLiteral(");");
    // Before the first accepted load, the typed address replaces the main body's Navigate line.
    // Once a page block exists, the line is written there. With StartAddress set but no block yet,
    // nothing is written.
    if (StartAddress.isEmpty())
        ReplaceLines(m_lines, QStringLiteral("navigate"), QStringLiteral("  ") + line);
    else if (InsertionLine > 0)
        write(kIndent + line);
    else
        return;
    emit linesWritten();
}

void RecordingEngine::ClearSnapshots()
{
    ++m_loadGeneration; // a snapshot still on its way belongs to the cleared page
    LoadSnapshot.clear();
    ClickSnapshot.clear();
}

// Lines of one page stand in the order they were done.
void RecordingEngine::write(const QString& line)
{
    InsertLine(m_lines, InsertionLine, line);
    ++InsertionLine;
}

void RecordingEngine::recordCheckBox(const QString& name, bool checked, bool before)
{
    const QString key = name.left(50); // as the snapshots hold it
    // The stored state defaults to the load state `before`. A box unchecked at load and clicked to
    // checked writes ClickButton and stores true. Clicked back, the stored true differs from
    // false, so a second line is written. A later comparison that finds the box unchecked then
    // writes nothing.
    if (m_boxes.value(key, before) == checked)
        return;
    write(kIndent + QStringLiteral("ClickButton(") + PascalString(name) + QStringLiteral(");"));
    m_boxes.insert(key, checked);
}

void RecordingEngine::BrowClick(const QJsonObject& report)
{
    // Only what the user does: a click by the page's own scripts is not recorded.
    if (!Recording || !m_sinkAttached || InsertionLine <= 0 || !report.value(QLatin1String("trusted")).toBool())
        return;
    // Reading: the element that has the focus after the click.
    const QJsonValue activeValue = report.value(QLatin1String("active"));
    // A non-object "active" leaves every text below empty.
    const QJsonObject active = activeValue.toObject();
    QString text, tag, valueText, type, name;
    if (activeValue.isObject()) {
        text = trimmed(textOf(active, "outerText"));
        tag = trimmed(textOf(active, "tagName")).toUpper();
        type = trimmed(textOf(active, "type"));
        // A check box clicked again has changed again: its state decides.
        if (LastClickedElement && type.toUpper() != QLatin1String("CHECKBOX")) {
            // A click on an element whose texts and tag all equal the last one's is treated as a
            // repeat. Check boxes skip this test because each click flips them.
            const QJsonObject& last = *LastClickedElement;
            bool same = true;
            for (const char* p : {"outerText", "outerHTML", "innerHTML", "tagName"})
                same = same && textOf(last, p) == textOf(active, p);
            if (same)
                return; // a repetition
        }
        // A button's value is read only when it shows no outer text.
        if (text.isEmpty())
            valueText = textOf(active, "value");
        name = trimmed(textOf(active, "name"));
    }

    // Writing, in the order the user acted.
    const int before = m_lines.count();
    // Emits linesWritten only when this click added lines.
    const auto finish = [&] {
        if (m_lines.count() != before)
            emit linesWritten();
    };
    const QString upper = type.toUpper();
    // Until a top-level load's snapshot arrives, and after a button click clears it, only links
    // are recorded.
    if (LoadSnapshot.isEmpty() && tag != QLatin1String("A")) {
        // a page without fields: only links are recorded
    } else if (type.isEmpty() && !text.isEmpty()) {
        // An element with no type but with text is clicked by that text.
        write(kIndent + QStringLiteral("ClickHyperLink(") + PascalString(text) + QStringLiteral(");"));
    } else if (upper == QLatin1String("CHECKBOX")) {
        const bool checked = active.value(QLatin1String("checked")).toBool();
        // The last load entry with the same cut name gives the state at load.
        bool atLoad = !checked; // a box the page added since: the click changed it
        for (const tInputElement& e : std::as_const(LoadSnapshot))
            if (e.Name == name.left(50) && e.InputType == QLatin1String("CHECKBOX"))
                atLoad = e.Checked;
        recordCheckBox(name, checked, atLoad);
    } else if (upper == QLatin1String("SUBMIT") || upper == QLatin1String("IMAGE") ||
               upper == QLatin1String("BUTTON")) {
        // The report's fields become the click snapshot that compareSnapshots reads.
        ClickSnapshot.append(SnapshotFromJson(report));
        // Image and plain buttons are clicked by name. Submit buttons are clicked by value when
        // they have one, else by name.
        QString click;
        if (upper != QLatin1String("SUBMIT"))
            click = QStringLiteral("ClickImageButton(") + PascalString(name) + QStringLiteral(");");
        else if (!valueText.isEmpty())
            click = QStringLiteral("ClickButtonValue(") + PascalString(valueText) + QStringLiteral(");");
        else
            click = QStringLiteral("ClickButton(") + PascalString(name) + QStringLiteral(");");
        // The fields as the click found them go before it.
        const bool compared = compareSnapshots();
        write(kIndent + click);
        // When the comparison fails, only the click is written and LastClickedElement keeps its
        // earlier value.
        if (!compared) {
            finish();
            return;
        }
    } else if (tag == QLatin1String("AREA")) {
        // An image-map area is followed through its href instead of being clicked.
        write(kIndent + QStringLiteral("GotoURL(") + PascalString(trimmed(textOf(active, "href"))) +
              QStringLiteral(");"));
    }
    // Set even when nothing was written, so a repeat of this click is still skipped.
    LastClickedElement = activeValue.isObject() ? std::optional<QJsonObject>(active) : std::nullopt;
    finish();
}

bool RecordingEngine::compareSnapshots()
{
    // Matched by position: a field missing at the click ends the comparison.
    if (ClickSnapshot.size() < LoadSnapshot.size())
        return false;
    // Field i at load is paired with field i at the click and must have the same name. Click
    // fields past the load list's length are never examined.
    for (qsizetype i = 0; i < LoadSnapshot.size(); ++i) {
        const tInputElement& a = LoadSnapshot.at(i);
        const tInputElement& b = ClickSnapshot.at(i);
        if (a.Name == b.Name && a.Value != b.Value) {
            // A field "user" that is empty at load and holds "ann" at the click gives Fill('user',
            // 'ann'). A SELECT's value is its index, and text that is not a number gives 0.
            if (a.TagName == QLatin1String("INPUT") && b.InputType == QLatin1String("PASSWORD"))
                writePassword(b);
            else if (a.TagName == QLatin1String("INPUT"))
                write(kIndent + QStringLiteral("Fill(") + PascalString(b.Name) + QStringLiteral(", ") +
                      PascalString(b.Value) + QStringLiteral(");"));
            else if (a.TagName == QLatin1String("SELECT"))
                write(kIndent + QStringLiteral("SelectListIndex(") + PascalString(b.Name) + QStringLiteral(", ") +
                      QString::number(b.Value.toInt()) + QStringLiteral(");"));
        }
        // A box whose clicks were recorded is as the lines leave it.
        if (a.InputType == QLatin1String("CHECKBOX"))
            recordCheckBox(b.Name, b.Checked, a.Checked);
    }
    // Clearing also raises the generation, so any load snapshot still on its way is dropped.
    ClearSnapshots();
    return true;
}

// A password goes into a hidden parameter that the script reads; where it
// cannot, the script holds it and says so.
void RecordingEngine::writePassword(const tInputElement& field)
{
    // For a field "pw" on host:8080 the parameter name is "host:8080/pw". An unset callback or an
    // empty result leaves the typed value in the script.
    const QString parameter = keepPassword ? keepPassword(PasswordParameterName(m_pageAddress, field.Name), field.Value)
                                           : QString();
    const QString fill = kIndent + QStringLiteral("Fill(") + PascalString(field.Name) + QStringLiteral(", ");
    if (!parameter.isEmpty()) {
        write(fill + QStringLiteral("GetParam(") + PascalString(parameter) + QStringLiteral("));"));
        emit passwordKept(parameter);
        return;
    }
    write(fill + PascalString(field.Value) +
          QStringLiteral("); { a password as typed: keep it in a hidden parameter and read it with GetParam }"));
    emit passwordInClear(field.Name);
}

} // namespace quillo::script
