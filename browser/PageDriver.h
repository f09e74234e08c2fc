#pragma once

#include <QImage>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

namespace quillo::browser {

// Print commands and their prompt options, numbered as the scripts name them.
enum class PrintCommand {
    Print = 6,
    PrintPreview = 7,
    PageSetup = 8
};
enum class PromptOption {
    Default = 0,
    PromptUser = 1,
    DontPromptUser = 2
};

// Result of an operation that completes later.
struct Outcome {
    bool ok = false;
    QString error;
    static Outcome success() { return {true, {}}; }
    static Outcome failure(const QString& why) { return {false, why}; }
};

// Reply of the page agent: its JSON result, or why the call failed.
struct AgentReply {
    bool ok = false;
    QJsonObject result;
    QString error;
};

// A dialog a page opened with alert(), confirm(), prompt() or onbeforeunload.
struct PageDialog {
    enum class Kind {
        Alert,
        Confirm,
        Prompt,
        BeforeUnload
    };
    Kind kind = Kind::Alert;
    QString message;
    QString defaultText; // prompt() only
    QUrl page;
};

// How the dialog was closed: OK (with the text for prompt()) or Cancel.
struct DialogAnswer {
    bool accepted = true;
    QString text;
};

// One browser page as the script functions, the recorder and the windows see it.
// Everything happens on the UI thread; operations that finish later report through a
// callback, and the helpers in waiter.h turn them into waits on a nested event loop.
class PageDriver : public QObject {
    Q_OBJECT
public:
    using DoneCallback = std::function<void(const Outcome&)>;
    using AgentCallback = std::function<void(const AgentReply&)>;
    // Outcome of the code, and the text form of its value (empty for undefined/null).
    using ScriptCallback = std::function<void(const Outcome&, const QString& value)>;
    // A picture of the page, or why there is none (a null image).
    using CaptureCallback = std::function<void(const QImage& picture, const QString& error)>;

    explicit PageDriver(QObject* parent = nullptr);
    ~PageDriver() override;

    // Starts a load. The callback, when given, learns whether the browser took the
    // request (a malformed address or a refused navigation is a failure); the load
    // itself reports through the events.
    void navigate(const QUrl& url, DoneCallback accepted = {});
    virtual QUrl url() const = 0;
    virtual QString title() const = 0;
    virtual bool isBusy() const = 0;
    virtual void stop() = 0;
    virtual void refresh() = 0;
    virtual void back() = 0;
    virtual void forward() = 0;

    QUrl homePage() const { return m_homePage; }
    void setHomePage(const QUrl& url) { m_homePage = url; }
    void goHome();

    // Prints, previews or sets up the page. Without a prompt, output goes to the
    // printer, or to the PDF file set with setPrintOutputFile when one is set.
    // In a run nobody watches (setInteractive(false)) no print dialog opens:
    // preview and page setup do nothing, and printing goes on without a prompt.
    virtual void print(PrintCommand command, PromptOption prompt, DoneCallback done) = 0;
    // Whether printing without a prompt reaches a printer; else only a PDF file
    // set with setPrintOutputFile takes it.
    virtual bool printsOnPaper() const { return false; }
    void setPrintOutputFile(const QString& pdfPath) { m_printOutputFile = pdfPath; }
    QString printOutputFile() const { return m_printOutputFile; }
    static void setInteractive(bool on);
    static bool interactive();

    // Asks whoever shows the named bar beside this page to hide it.
    void hideBar(const QString& barId);

    // Writes the current document's markup to the file (replaced atomically).
    void saveDocument(const QString& filePath, DoneCallback done);

    virtual void clearCache(DoneCallback done) = 0;

    // A picture of the page's visible part as it is now, at its own size.
    virtual void capture(CaptureCallback done) = 0;

    // Fetches the address into the file with the page's cookies; done once the file is
    // complete on disk. An existing file is replaced only by a complete download.
    virtual void download(const QUrl& url, const QString& filePath, DoneCallback done) = 0;

    // Runs code in the page's own world, as the page's scripts would. The language is
    // JavaScript (also named JScript, ECMAScript or left empty); others are refused.
    void execScript(const QString& code, const QString& language, ScriptCallback done);

    // Sends one request to the page agent in the top document's isolated world.
    virtual void callAgent(const QJsonObject& request, AgentCallback done) = 0;

    // Clicks are reported (pageClicked) only while asked for, in this document and
    // the next ones: a report reads the page's fields and text on every click.
    void setReportsClicks(bool on);
    bool reportsClicks() const { return m_reportsClicks; }

    // Who answers page dialogs, for every page of both browsers. Without one a
    // dialog is accepted at once (prompt() with its default text), so that no page
    // waits for an answer nobody can give.
    using DialogHandler = std::function<DialogAnswer(const PageDialog&)>;
    static void setDialogHandler(DialogHandler handler);
    static DialogAnswer answerDialog(const PageDialog& dialog);

signals:
    // A document is about to load: the top page or a frame.
    void beforeNavigate(const QUrl& url, bool topLevel);
    // A document finished loading: once per frame, then once for the top document.
    void documentComplete(const QUrl& url, bool topLevel);
    // The top document could not be loaded (the browser shows its error page).
    void loadFailed(const QUrl& url, const QString& reason);
    // The page started or stopped loading (busy state changes).
    void downloadBegin();
    void downloadComplete();
    void titleChanged(const QString& title);
    // The page asked for a new window showing the address.
    void newWindow(const QUrl& url);
    // The page's window closed (by the page, or the browser went away).
    void quit();
    // A click in the top document, while reported: "active", the element that has the focus after it,
    // "target", the element clicked, and "fields", the page's form fields at that
    // moment as the agent's "snapshot" operation lists them.
    void pageClicked(const QJsonObject& report);
    void barHideRequested(const QString& barId);

protected:
    virtual void startNavigation(const QUrl& url, DoneCallback accepted) = 0;
    virtual void runPageScript(const QString& code, ScriptCallback done) = 0;
    // Makes the agents of documents still to come report clicks, or not.
    virtual void applyClickReports(bool on) = 0;

private:
    bool m_reportsClicks = false;
    QUrl m_homePage;
    QString m_printOutputFile;
};

} // namespace quillo::browser
