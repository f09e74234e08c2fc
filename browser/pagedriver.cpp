/*
 * Shared page-driver logic that checks requests before handing them to the subclass's
 * startNavigation, runPageScript and callAgent. Saving a document asks the agent for the page's
 * HTML and writes it as UTF-8. Script and dialog settings are process-wide, held in file-level
 * state shared by every driver.
 */
#include "pagedriver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

namespace quillo::browser {

PageDriver::PageDriver(QObject *parent) : QObject(parent) {}

PageDriver::~PageDriver() = default;

void PageDriver::navigate(const QUrl &url, DoneCallback accepted)
{
    // An empty callback becomes a no-op, so later steps can call it without checking.
    if (!accepted)
        accepted = [](const Outcome &) {};
    // Only absolute addresses go on; for example "page.html" fails here and startNavigation is
    // never called.
    if (!url.isValid() || url.isRelative()) {
        accepted(Outcome::failure(QStringLiteral("not a valid address: %1").arg(url.toString())));
        return;
    }
    startNavigation(url, std::move(accepted));
}

void PageDriver::goHome()
{
    if (m_homePage.isValid())
        navigate(m_homePage);
}

void PageDriver::hideBar(const QString &barId)
{
    emit barHideRequested(barId);
}

void PageDriver::saveDocument(const QString &filePath, DoneCallback done)
{
    callAgent(QJsonObject{{"op", "html"}}, [filePath, done](const AgentReply &reply) {
        if (!reply.ok) {
            done(Outcome::failure(reply.error));
            return;
        }
        // QSaveFile replaces the target only on commit, so a failed write leaves any existing file
        // as it was.
        QSaveFile file(filePath);
        if (!file.open(QIODevice::WriteOnly)) {
            done(Outcome::failure(file.errorString()));
            return;
        }
        file.write(reply.result.value("html").toString().toUtf8());
        if (!file.commit()) {
            done(Outcome::failure(file.errorString()));
            return;
        }
        done(Outcome::success());
    });
}

void PageDriver::execScript(const QString &code, const QString &language, ScriptCallback done)
{
    const QString lang = language.trimmed().toLower();
    // No language means JavaScript; the name is trimmed and lowercased first, so " JScript "
    // passes.
    if (!lang.isEmpty() && lang != "javascript" && lang != "jscript" && lang != "ecmascript" && lang != "js") {
        done(Outcome::failure(QStringLiteral("script language not supported: %1").arg(language)), {});
        return;
    }
    runPageScript(code, std::move(done));
}

namespace {
PageDriver::DialogHandler &dialogHandler()
{
    // One function-local static handler serves all drivers, made on first use.
    static PageDriver::DialogHandler handler;
    return handler;
}
} // namespace

namespace {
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

DialogAnswer PageDriver::answerDialog(const PageDialog &dialog)
{
    if (const DialogHandler &handler = dialogHandler())
        return handler(dialog);
    // With no handler set, every dialog is accepted with its default text.
    return {true, dialog.defaultText};
}

} // namespace quillo::browser
