// The recording engine: turns a user's page loads, clicks and typing in a browser
// into script lines (the recorder window and "qscript --record" use it). Clicks come
// from the page agent's click report, which carries the focused element and the
// form fields as they were at the click.
#pragma once

#include "browser/PageDriver.h"
#include "recording/ScriptLines.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace quillo::script {

// One form field; texts are cut to these lengths when stored.
struct tInputElement {
    QString Name;      // 50
    QString Value;     // 255; for SELECT the selected index
    QString TagName;   // 30: "INPUT" or "SELECT"
    QString InputType; // 30, upper case
    bool Checked = false;
};
using InputSnapshot = QList<tInputElement>;

// Fields as the agent lists them ("fields" of its snapshot and click report).
InputSnapshot SnapshotFromJson(const QJsonObject& withFields);

// A Pascal string literal of text, quotes included: quotes doubled, and every
// character that could break the line or mislead a reader (control characters,
// direction marks) written as the character codes of its UTF-8 bytes.
QString PascalString(const QString& text);
// Text that stays on its line inside a { } comment.
QString CommentText(const QString& text);

// Recorded and wizard-made scripts act on each page once and in the order the
// pages came: the global Step names the page the script waits for, and each
// page's block tests it beside the page's address. Blocks of later pages stand
// above earlier ones, so one page load never runs two blocks.
//
// The address a page's block tests: the page's address without its query and
// fragment, which change from run to run and may hold typed values.
QString PageAddress(const QString& url);
// Declares Step before "{ Process events here }" and starts it at 1 before the
// main block's Navigate, unless the script does so already.
void DeclareStepCounter(ScriptLines& lines);
// The number of a new page block: one more than the highest "(Step = n)".
int NextStep(const ScriptLines& lines);
// The condition of step n's block, with the test of the address after it.
QString StepCondition(int step, const QString& addressTest);
// Makes the block of step n - 1 move Step on to n first thing; the index of the
// line written, or -1 when there is no such block.
int MoveStepOnTo(ScriptLines& lines, int step, const QString& indent);

// The parameter that keeps a password typed on a page: the page's host (with
// its port when it has one), "/" and the field's name.
QString PasswordParameterName(const QUrl& page, const QString& field);

class RecordingEngine : public QObject {
    Q_OBJECT
public:
    explicit RecordingEngine(ScriptLines& lines, QObject* parent = nullptr);

    // The browser whose clicks reach BrowClick and whose loads the caller passes to
    // RecordPageLoad.
    void setBrowser(browser::PageDriver* page);
    browser::PageDriver* browser() const { return m_page; }

    void ResetToTemplate();
    void BeginRecording();
    // For every document-complete event while Recording; false when the address
    // was ignored.
    bool RecordPageLoad(const QUrl& url, bool topLevel);
    bool StopRecording();
    // An address the user typed to load while Recording: the start address until
    // a page of it completes, a Navigate line of the current page after that.
    void AddressTyped(const QString& address);
    void ClearSnapshots();
    // One click report of the page agent.
    void BrowClick(const QJsonObject& report);

    // Keeps a value typed into a password field out of the script: the name of
    // the hidden parameter that now holds it, or empty when it cannot be kept
    // (the value then stands in the script, with a comment). Unset: never kept.
    std::function<QString(const QString& parameter, const QString& value)> keepPassword;

    bool Recording = false;
    QString StartAddress;
    int InsertionLine = 0;
    InputSnapshot LoadSnapshot;
    InputSnapshot ClickSnapshot;
    std::optional<QJsonObject> LastClickedElement;

signals:
    // Lines were written (the window scrolls to them, qscript reports activity).
    void linesWritten();
    // A typed password went into the parameter, or stayed in the script as typed.
    void passwordKept(const QString& parameter);
    void passwordInClear(const QString& field);

private:
    void takeLoadSnapshot();
    void write(const QString& line);
    // False when the click snapshot is shorter than the load snapshot.
    bool compareSnapshots();
    // A check box's line when its state differs from what the lines so far give it.
    void recordCheckBox(const QString& name, bool checked, bool before);
    void writePassword(const tInputElement& field);

    ScriptLines& m_lines;
    QPointer<browser::PageDriver> m_page;
    // Clicks are heard on a top document once a load of it reached the engine.
    bool m_sinkAttached = false;
    quint64 m_loadGeneration = 0;
    // Each check box's state as the recorded lines leave it on this page.
    QHash<QString, bool> m_boxes;
    QUrl m_pageAddress; // of the page whose block takes the lines
};

} // namespace quillo::script
