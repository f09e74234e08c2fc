/*
 * Gives blocking forms of the driver's callback operations, all built on await from Waiter.h,
 * which runs a nested event loop until the callback fires or the timeout passes. A timeout comes
 * back from await as an empty optional. Each wrapper turns that into a failed result that names
 * the operation, so callers always get an Outcome, an AgentReply or a pair. The start lambdas
 * capture their arguments by reference, since await calls them before it returns.
 */
#include "browser/Waiter.h"

namespace quillo::browser {

namespace {

Outcome timedOut(const char* what)
{
    // timedOut("download") gives "download timed out".
    return Outcome::failure(QStringLiteral("%1 timed out").arg(QLatin1String(what)));
}

Outcome awaitOutcome(const std::function<void(PageDriver::DoneCallback)>& start, int timeoutMs, const char* what)
{
    // Adapts a start that takes a DoneCallback to await's generic form; an empty r means the
    // timeout passed first.
    auto r = await<Outcome>([&](std::function<void(const Outcome&)> done) { start(std::move(done)); }, timeoutMs);
    return r ? *r : timedOut(what);
}

} // namespace

AgentReply callAgentAndWait(PageDriver& driver, const QJsonObject& request, int timeoutMs)
{
    auto r = await<AgentReply>(
        [&](std::function<void(const AgentReply&)> done) { driver.callAgent(request, std::move(done)); }, timeoutMs);
    // On timeout the reply has ok false, an empty result and the timeout text as its error.
    if (r)
        return *r;
    return AgentReply {false, {}, QStringLiteral("page agent call timed out")};
}

Outcome navigateAndWait(PageDriver& driver, const QUrl& url, int timeoutMs)
{
    return awaitOutcome([&](PageDriver::DoneCallback done) { driver.navigate(url, std::move(done)); }, timeoutMs,
                        "navigation request");
}

Outcome downloadAndWait(PageDriver& driver, const QUrl& url, const QString& filePath, int timeoutMs)
{
    return awaitOutcome([&](PageDriver::DoneCallback done) { driver.download(url, filePath, std::move(done)); },
                        timeoutMs, "download");
}

Outcome saveDocumentAndWait(PageDriver& driver, const QString& filePath, int timeoutMs)
{
    return awaitOutcome([&](PageDriver::DoneCallback done) { driver.saveDocument(filePath, std::move(done)); },
                        timeoutMs, "saving the document");
}

Outcome clearCacheAndWait(PageDriver& driver, int timeoutMs)
{
    return awaitOutcome([&](PageDriver::DoneCallback done) { driver.clearCache(std::move(done)); }, timeoutMs,
                        "clearing the cache");
}

Outcome printAndWait(PageDriver& driver, PrintCommand command, PromptOption prompt, int timeoutMs)
{
    return awaitOutcome([&](PageDriver::DoneCallback done) { driver.print(command, prompt, std::move(done)); },
                        timeoutMs, "printing");
}

std::pair<QImage, QString> captureAndWait(PageDriver& driver, int timeoutMs)
{
    using Result = std::pair<QImage, QString>;
    auto r = await<Result>(
        [&](std::function<void(const Result&)> done) {
            // Capture's two-argument callback is packed into one pair, so await's single-value
            // form can carry it.
            driver.capture([done](const QImage& picture, const QString& error) { done({picture, error}); });
        },
        timeoutMs);
    // A timeout gives a null image, the same form capture itself uses for a failure.
    return r ? *r : Result {QImage(), QStringLiteral("taking a picture of the page timed out")};
}

std::pair<Outcome, QString> execScriptAndWait(PageDriver& driver, const QString& code, const QString& language,
                                              int timeoutMs)
{
    using Result = std::pair<Outcome, QString>;
    auto r = await<Result>(
        [&](std::function<void(const Result&)> done) {
            driver.execScript(code, language, [done](const Outcome& o, const QString& v) { done({o, v}); });
        },
        timeoutMs);
    // A timeout gives the failure "page script timed out" and an empty value.
    return r ? *r : Result {timedOut("page script"), {}};
}

} // namespace quillo::browser
