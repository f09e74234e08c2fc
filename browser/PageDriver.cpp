/*
 * Implements the shared, non-virtual part of a browser page. Addresses and script languages are
 * checked here before they reach the subclass hooks startNavigation and runPageScript. Saving gets
 * the markup and its charset from the agent's "html" operation through callAgent, then writes them
 * to disk. Click reports are set for coming documents through applyClickReports and for the
 * current one through the agent. A process-wide dialog handler and interactive flag are shared by
 * every page.
 */
#include "browser/PageDriver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStringEncoder>

namespace quillo::browser {

PageDriver::PageDriver(QObject* parent) : QObject(parent) { }

PageDriver::~PageDriver() = default;

void PageDriver::navigate(const QUrl& url, DoneCallback accepted)
{
    // A missing callback becomes a no-op, so the failure path and startNavigation can call it
    // without checking.
    if (!accepted)
        accepted = [](const Outcome&) {};
    // An address with no scheme, such as "page.html", is relative and fails here without reaching
    // the browser.
    if (!url.isValid() || url.isRelative()) {
        accepted(Outcome::failure(QStringLiteral("not a valid address: %1").arg(url.toString())));
        return;
    }
    startNavigation(url, std::move(accepted));
}

void PageDriver::goHome()
{
    // With no home page set, goHome does nothing.
    if (m_homePage.isValid())
        navigate(m_homePage);
}

void PageDriver::hideBar(const QString& barId)
{
    emit barHideRequested(barId);
}

namespace {

// The markup in the character set the page declares and was read in, so that
// the saved file reads as the page did; a character that set lacks becomes a
// character reference.
QByteArray encodeDocument(const QString& html, const QString& charset)
{
    QStringEncoder encoder(charset.toLatin1().constData());
    // An unknown charset, or UTF-8 itself, is written as UTF-8 without going through the encoder.
    if (!encoder.isValid() || charset.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0)
        return html.toUtf8();
    QByteArray whole = encoder.encode(html);
    // Only when some character fails to encode does the slower per-character pass run.
    if (!encoder.hasError())
        return whole;
    QByteArray out;
    for (const uint cp : html.toUcs4()) {
        // A fresh encoder for each code point keeps one character's error state from marking the
        // next; code point 8364, when the set cannot encode it, is written as "&#8364;".
        QStringEncoder one(charset.toLatin1().constData());
        const QString ch = QString::fromUcs4(reinterpret_cast<const char32_t*>(&cp), 1);
        QByteArray bytes = one.encode(ch);
        out += one.hasError() ? QByteArray("&#") + QByteArray::number(cp) + ';' : bytes;
    }
    return out;
}

} // namespace

void PageDriver::saveDocument(const QString& filePath, DoneCallback done)
{
    callAgent(QJsonObject {{"op", "html"}}, [filePath, done](const AgentReply& reply) {
        if (!reply.ok) {
            done(Outcome::failure(reply.error));
            return;
        }
        // QSaveFile writes to a temporary file and replaces the target only at commit, so a failed
        // open, write or commit leaves any old file as it was.
        QSaveFile file(filePath);
        if (!file.open(QIODevice::WriteOnly)) {
            done(Outcome::failure(file.errorString()));
            return;
        }
        file.write(encodeDocument(reply.result.value("html").toString(), reply.result.value("charset").toString()));
        if (!file.commit()) {
            done(Outcome::failure(file.errorString()));
            return;
        }
        done(Outcome::success());
    });
}

void PageDriver::execScript(const QString& code, const QString& language, ScriptCallback done)
{
    // Trimming and lower-casing make " JScript " pass; "VBScript" fails here with an empty value;
    // an empty language passes.
    const QString lang = language.trimmed().toLower();
    if (!lang.isEmpty() && lang != "javascript" && lang != "jscript" && lang != "ecmascript" && lang != "js") {
        done(Outcome::failure(QStringLiteral("script language not supported: %1").arg(language)), {});
        return;
    }
    runPageScript(code, std::move(done));
}

void PageDriver::setReportsClicks(bool on)
{
    // An unchanged setting returns early, so the agent is neither reinstalled nor called again.
    if (on == m_reportsClicks)
        return;
    m_reportsClicks = on;
    applyClickReports(on);
    // The document shown now; one without the agent gets it first.
    callAgent({{"op", "clicks"}, {"on", on}}, [](const AgentReply&) {});
}

namespace {

// Process-wide, as the programs set them once: who answers page dialogs, and
// whether anyone watches.
PageDriver::DialogHandler& dialogHandler()
{
    // The handler is created on first use and starts empty.
    static PageDriver::DialogHandler handler;
    return handler;
}

bool g_interactive = true;

} // namespace

void PageDriver::setInteractive(bool on)
{
    g_interactive = on;
}

bool PageDriver::interactive()
{
    return g_interactive;
}

void PageDriver::setDialogHandler(DialogHandler handler)
{
    dialogHandler() = std::move(handler);
}

DialogAnswer PageDriver::answerDialog(const PageDialog& dialog)
{
    // An empty handler is false, so the dialog is accepted with its default text; for example, a
    // prompt with default "abc" gets {true, "abc"}.
    if (const DialogHandler& handler = dialogHandler())
        return handler(dialog);
    return {true, dialog.defaultText};
}

} // namespace quillo::browser
