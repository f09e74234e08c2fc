// The recording engine: turns a user's page loads, clicks and typing in a browser
// into script lines (the recorder window and "qscript --record" use it). Clicks come
// from the page agent's click report, which carries the focused element and the
// form fields as they were at the click.
#pragma once

#include "ScriptLines.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <optional>

namespace quillo::browser {
class PageDriver;
}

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
    void ClearSnapshots();
    // One click report of the page agent.
    void BrowClick(const QJsonObject& report);

    bool Recording = false;
    QString StartAddress;
    int InsertionLine = 0;
    InputSnapshot LoadSnapshot;
    InputSnapshot ClickSnapshot;
    std::optional<QJsonObject> LastClickedElement;

signals:
    // Lines were written (the window scrolls to them, qscript reports activity).
    void linesWritten();

private:
    void takeLoadSnapshot();
    void write(const QString& line);
    // False when the click snapshot is shorter than the load snapshot.
    bool compareSnapshots();

    ScriptLines& m_lines;
    QPointer<browser::PageDriver> m_page;
    // Clicks are heard on a top document once a load of it reached the engine.
    bool m_sinkAttached = false;
    quint64 m_loadGeneration = 0;
};

} // namespace quillo::script
