/*
 * Turns what a user does in a watched PageDriver into Pascal script lines in the shared
 * ScriptLines. The caller passes top-level page loads to RecordPageLoad, which adds an IsPartOf
 * block to an OnDocumentComplete handler and asks the page agent for a snapshot of the form
 * fields. Clicks arrive through pageClicked at BrowClick, which writes click lines and, for
 * buttons, the field changes found by comparing the click report's fields with that snapshot.
 * Every write goes to InsertionLine, and BeginRecording must run first, since clicks are ignored
 * while Recording is false or before a load was seen.
 */
#include "RecordingEngine.h"

#include "PageDriver.h"
#include "UrlText.h"

#include <QJsonArray>

namespace quillo::script {

namespace {

// Trims every character up to and including the blank at both ends.
QString trimmed(const QString& s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && s.at(end - 1).unicode() <= 0x20)
        --end;
    return s.mid(begin, end - begin);
}

// Gives strings as they are, numbers in QString::number's default form (3.0 becomes "3") and
// booleans as "true" or "false". Missing, null, array and object values give an empty string.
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

// A string literal's contents: quotes doubled so that every recorded line compiles.
QString literal(const QString& text)
{
    return DoubleQuotes(text);
}

} // namespace

// A missing or non-array "fields" gives an empty snapshot. The type is upper-cased before cutting
// but the tag is kept as sent, so Checked is set only when the agent reports tagName exactly as
// "INPUT" with a checkbox type.
InputSnapshot SnapshotFromJson(const QJsonObject& withFields)
{
    InputSnapshot out;
    for (const QJsonValue& v : withFields.value(QLatin1String("fields")).toArray()) {
        const QJsonObject f = v.toObject();
        tInputElement e;
        e.Name = textOf(f, "name").left(50);
        e.Value = textOf(f, "value").left(255);
        e.TagName = textOf(f, "tagName").left(30);
        e.InputType = textOf(f, "type").toUpper().left(30);
        e.Checked = e.TagName == QLatin1String("INPUT") && e.InputType == QLatin1String("CHECKBOX") &&
                    f.value(QLatin1String("checked")).toBool();
        out.append(e);
    }
    return out;
}

RecordingEngine::RecordingEngine(ScriptLines& lines, QObject* parent) : QObject(parent), m_lines(lines) { }

void RecordingEngine::setBrowser(browser::PageDriver* page)
{
    // Old connections are dropped first so clicks from a previous page no longer arrive.
    // m_sinkAttached restarts false, so clicks are ignored until the next load reaches
    // RecordPageLoad.
    if (m_page)
        disconnect(m_page, nullptr, this, nullptr);
    m_page = page;
    m_sinkAttached = false;
    if (!page)
        return;
    connect(page, &browser::PageDriver::pageClicked, this, &RecordingEngine::BrowClick);
    // A new top document has not had the sink attached yet.
    connect(page, &browser::PageDriver::beforeNavigate, this, [this](const QUrl&, bool topLevel) {
        if (topLevel)
            m_sinkAttached = false;
    });
}

void RecordingEngine::ResetToTemplate()
{
    // RecordPageLoad later replaces the line matched by "navigate" and inserts the handler at
    // positions 3 to 5, so these lines and their order must stay in step with it.
    m_lines.setLines({QStringLiteral("program Quillo_Script_Name;"), QString(),
                      QStringLiteral("{ Process events here }"), QString(),
                      QStringLiteral("{ This is the main program body. }"), QStringLiteral("begin"),
                      QStringLiteral("  Navigate('');"), QStringLiteral("end.")});
}

void RecordingEngine::BeginRecording()
{
    // The template is reset before InsertionLine returns to 0, so StopRecording writes nothing
    // unless a top-level load is recorded after this.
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
    if (!address.contains(QLatin1String("http")))
        return false;
    // Only the first accepted load fills StartAddress (the page's own URL when it has one) and
    // adds the empty OnDocumentComplete handler. Addresses without "http" anywhere never get this
    // far.
    if (StartAddress.isEmpty()) {
        StartAddress = m_page ? m_page->url().toString() : address;
        if (StartAddress.isEmpty())
            StartAddress = address;
        ReplaceLines(m_lines, QStringLiteral("navigate"),
                     QStringLiteral("  Navigate('") + literal(trimmed(StartAddress)) + QStringLiteral("');"));
        InsertLine(m_lines, 3, QStringLiteral("procedure OnDocumentComplete(URL : string);"));
        InsertLine(m_lines, 4, QStringLiteral("begin"));
        InsertLine(m_lines, 5, QStringLiteral("end;"));
    }
    // Only the top document's load starts a new snapshot: frames that finish
    // later would otherwise empty it.
    if (topLevel) {
        ClearSnapshots();
        const int i = FindLastLine(m_lines, QStringLiteral("procedure OnDocumentComplete"));
        // Each new block goes right after the handler's begin, at i + 2, above the blocks of
        // earlier pages. With the handler header at index 3, the lines land at 5, 6 and 7, and
        // InsertionLine becomes 7, the block's end line, so writes fall inside its begin..end.
        InsertLine(m_lines, i + 2,
                   QStringLiteral("  if IsPartOf('") + literal(UrlWithoutLastPart(address)) +
                       QStringLiteral("', URL) then"));
        InsertLine(m_lines, i + 3, QStringLiteral("    begin"));
        InsertLine(m_lines, i + 4, QStringLiteral("    end;"));
        InsertionLine = i + 4;
        takeLoadSnapshot();
    }
    // Set for frame loads too, so clicks are heard from the first accepted load on.
    m_sinkAttached = true;
    emit linesWritten();
    return true;
}

void RecordingEngine::takeLoadSnapshot()
{
    if (!m_page)
        return;
    // The generation taken here lets the reply be dropped if ClearSnapshots or a newer load ran
    // meanwhile. QPointer covers an engine destroyed before the reply arrives.
    const quint64 generation = ++m_loadGeneration;
    QPointer<RecordingEngine> self(this);
    m_page->callAgent({{QStringLiteral("op"), QStringLiteral("snapshot")}},
                      [self, generation](const browser::AgentReply& reply) {
                          if (!self || generation != self->m_loadGeneration || !reply.ok)
                              return; // a later page, or a page without a document
                          self->LoadSnapshot.append(SnapshotFromJson(reply.result));
                      });
}

bool RecordingEngine::StopRecording()
{
    if (!Recording)
        return false;
    // InsertionLine stays 0 until a top-level load was recorded, so a recording without one gets
    // no QuilloScriptEnd line. The end line goes into the latest page's block.
    if (InsertionLine > 0) {
        InsertLine(m_lines, InsertionLine, QStringLiteral("      QuilloScriptEnd;"));
        emit linesWritten();
    }
    Recording = false;
    return true;
}

void RecordingEngine::ClearSnapshots()
{
    ++m_loadGeneration; // a snapshot still on its way belongs to the cleared page
    LoadSnapshot.clear();
    ClickSnapshot.clear();
}

void RecordingEngine::write(const QString& line)
{
    InsertLine(m_lines, InsertionLine, line);
}

void RecordingEngine::BrowClick(const QJsonObject& report)
{
    if (!Recording || !m_sinkAttached)
        return;
    // Reading: the element that has the focus after the click.
    const QJsonValue activeValue = report.value(QLatin1String("active"));
    const QJsonObject active = activeValue.toObject();
    QString text, tag, valueText, type, name;
    if (activeValue.isObject()) {
        text = trimmed(textOf(active, "outerText"));
        tag = trimmed(textOf(active, "tagName")).toUpper();
        // A click whose focused element matches the last recorded one in outer text, outer and
        // inner HTML and tag is dropped before anything is written.
        if (LastClickedElement) {
            const QJsonObject& last = *LastClickedElement;
            bool same = true;
            for (const char* p : {"outerText", "outerHTML", "innerHTML", "tagName"})
                same = same && textOf(last, p) == textOf(active, p);
            if (same)
                return; // a repetition
        }
        // The value is read only for elements without trimmed text, so a submit button that shows
        // text is recorded by its name instead.
        if (text.isEmpty())
            valueText = textOf(active, "value");
        type = trimmed(textOf(active, "type"));
        name = trimmed(textOf(active, "name"));
    }

    // Writing: every line goes to the insertion line, so later lines stand above.
    const int before = m_lines.count();
    if (LoadSnapshot.isEmpty() && tag != QLatin1String("A")) {
        // a page without fields: only links are recorded
    } else if (type.isEmpty() && !text.isEmpty()) {
        write(QStringLiteral("      ClickHyperLink('") + literal(text) + QStringLiteral("');"));
    } else {
        const QString upper = type.toUpper();
        if (upper == QLatin1String("CHECKBOX")) {
            write(QStringLiteral("      ClickButton('") + literal(name) + QStringLiteral("');"));
        } else if (upper == QLatin1String("SUBMIT") || upper == QLatin1String("IMAGE") ||
                   upper == QLatin1String("BUTTON")) {
            // The click report's own fields form ClickSnapshot. Because writes insert at the same
            // line, the field lines that compareSnapshots writes after the button line end up
            // above it and run first.
            ClickSnapshot.append(SnapshotFromJson(report));
            if (upper != QLatin1String("SUBMIT"))
                write(QStringLiteral("      ClickImageButton('") + literal(name) + QStringLiteral("');"));
            else if (!valueText.isEmpty())
                write(QStringLiteral("      ClickButtonValue('") + literal(valueText) + QStringLiteral("');"));
            else
                write(QStringLiteral("      ClickButton('") + literal(name) + QStringLiteral("');"));
            // On a failed comparison the snapshots and LastClickedElement are kept as they were.
            if (!compareSnapshots()) {
                if (m_lines.count() != before)
                    emit linesWritten();
                return;
            }
        } else if (tag == QLatin1String("AREA")) {
            write(QStringLiteral("      GotoURL('") + literal(trimmed(textOf(active, "href"))) + QStringLiteral("');"));
        }
    }
    // A report without an active object resets LastClickedElement, so the next click is never
    // taken as a repetition.
    LastClickedElement = activeValue.isObject() ? std::optional<QJsonObject>(active) : std::nullopt;
    if (m_lines.count() != before)
        emit linesWritten();
}

bool RecordingEngine::compareSnapshots()
{
    // Walks the fields from last to first, and each line is inserted above the previous one, so
    // the lines end up in page order. Example: fields A and B changed, so B is written, then A
    // above it, giving A, B and then the button line.
    for (qsizetype i = LoadSnapshot.size() - 1; i >= 0; --i) {
        if (i >= ClickSnapshot.size())
            return false; // matched by position: a field is missing
        const tInputElement& a = LoadSnapshot.at(i);
        const tInputElement& b = ClickSnapshot.at(i);
        // Only fields with the same name at the same position count. A SELECT's value is the
        // selected index and is written without quotes.
        if (a.Name == b.Name && a.Value != b.Value) {
            if (a.TagName == QLatin1String("INPUT"))
                write(QStringLiteral("      Fill('") + literal(b.Name) + QStringLiteral("', '") + literal(b.Value) +
                      QStringLiteral("');"));
            else if (a.TagName == QLatin1String("SELECT"))
                write(QStringLiteral("      SelectListIndex('") + literal(b.Name) + QStringLiteral("', ") + b.Value +
                      QStringLiteral(");"));
        }
        if (a.InputType == QLatin1String("CHECKBOX") && a.Checked != b.Checked)
            write(QStringLiteral("      ClickButton('") + literal(b.Name) + QStringLiteral("');"));
    }
    // Clearing the load snapshot too means later non-link clicks write nothing until the next
    // top-level load takes a new snapshot.
    ClearSnapshots();
    return true;
}

} // namespace quillo::script
