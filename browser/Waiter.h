#pragma once

#include "browser/PageDriver.h"
#include "platform/NestedLoop.h"

#include <QEventLoop>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace quillo::browser {

// Default wait for page operations, in milliseconds.
inline constexpr int kDefaultWaitMs = 15000;

// Starts an operation that reports through a callback and dispatches events in a
// nested loop until it reports or the timeout passes. A late report is dropped.
template <class T>
std::optional<T> await(const std::function<void(std::function<void(const T&)>)>& start, int timeoutMs = kDefaultWaitMs)
{
    struct State {
        std::optional<T> value;
        QEventLoop* loop = nullptr;
    };
    auto state = std::make_shared<State>();
    QEventLoop loop;
    start([state](const T& v) {
        if (state->value)
            return;
        state->value = v;
        if (state->loop)
            state->loop->quit();
    });
    if (!state->value) {
        state->loop = &loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(timeoutMs);
        ExecNested(loop);
        state->loop = nullptr;
    }
    return state->value;
}

// Blocking forms of the driver's callback operations; a timeout is a failure.
AgentReply callAgentAndWait(PageDriver& driver, const QJsonObject& request, int timeoutMs = kDefaultWaitMs);
Outcome navigateAndWait(PageDriver& driver, const QUrl& url, int timeoutMs = kDefaultWaitMs);
// A download gives up by itself when no data comes for a minute; the wait here
// only bounds a transfer that trickles on.
Outcome downloadAndWait(PageDriver& driver, const QUrl& url, const QString& filePath, int timeoutMs = 3600000);
Outcome saveDocumentAndWait(PageDriver& driver, const QString& filePath, int timeoutMs = kDefaultWaitMs);
Outcome clearCacheAndWait(PageDriver& driver, int timeoutMs = kDefaultWaitMs);
Outcome printAndWait(PageDriver& driver, PrintCommand command, PromptOption prompt, int timeoutMs = 60000);
// A picture of the page (PageDriver::capture); a null image with the reason when there is none.
std::pair<QImage, QString> captureAndWait(PageDriver& driver, int timeoutMs = kDefaultWaitMs);
// Outcome and text value of page-world code.
std::pair<Outcome, QString> execScriptAndWait(PageDriver& driver, const QString& code,
                                              const QString& language = QStringLiteral("JavaScript"),
                                              int timeoutMs = kDefaultWaitMs);

} // namespace quillo::browser
