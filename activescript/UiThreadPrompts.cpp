/*
 * Forwards every prompt to the wrapped Prompts object, running the call on the thread that owns
 * the Qt application object and blocking the caller until the answer is back. onUiThread does the
 * hop for each method, and when there is no application object or the caller is already on that
 * thread it calls straight through.
 */
#include "activescript/UiThreadPrompts.h"

#include <QCoreApplication>
#include <QThread>

namespace activescript {

namespace {

// Runs f on the application object's thread and returns its result. The queued call blocks, so the
// lambda can capture result, f and the caller's arguments by reference: the caller's frame stays
// alive until the UI thread is done.
template <class F> auto onUiThread(F&& f)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return f();
    // Value-initialised first and then overwritten on the UI thread, so the result type must be
    // default-constructible.
    decltype(f()) result {};
    QMetaObject::invokeMethod(
        app, [&] { result = f(); }, Qt::BlockingQueuedConnection);
    return result;
}

} // namespace

void UiThreadPrompts::showMessage(const QString& text, quillo::MessageKind kind, const QString& caption)
{
    // The lambda returns true only so that decltype(f()) is not void and onUiThread has a result
    // to hold.
    onUiThread([&] {
        target_.showMessage(text, kind, caption);
        return true;
    });
}

bool UiThreadPrompts::confirm(const QString& text, const QString& caption, bool defaultYes)
{
    return onUiThread([&] { return target_.confirm(text, caption, defaultYes); });
}

quillo::Answer UiThreadPrompts::ask(const QString& text, const QString& caption, quillo::Answer defaultAnswer)
{
    return onUiThread([&] { return target_.ask(text, caption, defaultAnswer); });
}

std::optional<QString> UiThreadPrompts::askText(const QString& caption, const QString& prompt, const QString& initial,
                                                bool hidden)
{
    return onUiThread([&] { return target_.askText(caption, prompt, initial, hidden); });
}

QString UiThreadPrompts::chooseDirectory(const QString& caption, const QString& start)
{
    return onUiThread([&] { return target_.chooseDirectory(caption, start); });
}

QString UiThreadPrompts::chooseOpenFile(const QString& caption, const QString& start, const QString& filter)
{
    return onUiThread([&] { return target_.chooseOpenFile(caption, start, filter); });
}

QString UiThreadPrompts::chooseSaveFile(const QString& caption, const QString& start, const QString& filter,
                                        QString* selectedFilter)
{
    return onUiThread([&] { return target_.chooseSaveFile(caption, start, filter, selectedFilter); });
}

} // namespace activescript
