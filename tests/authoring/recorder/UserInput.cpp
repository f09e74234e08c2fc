#include "tests/authoring/recorder/UserInput.h"

#include "browser/DevToolsBrowser.h"
#include "browser/DevToolsConnection.h"
#include "browser/DevToolsDriver.h"
#include "browser/Waiter.h"
#include "browser/WebEngineDriver.h"
#include "widgets/BrowserView.h"

#include <QTest>

namespace quillo::recorder::test {

namespace {

QJsonObject call(browser::DevToolsDriver* page, const QString& method, const QJsonObject& params)
{
    QString error;
    const QJsonObject result = page->owner()->connection()->call(method, params, page->sessionId(), &error);
    if (!error.isEmpty())
        qWarning("%s: %s", qPrintable(method), qPrintable(error));
    return result;
}

QWidget* target(browser::PageDriver& page)
{
    auto* embedded = qobject_cast<browser::WebEngineDriver*>(&page);
    QWidget* view = embedded ? BrowserView::of(*embedded) : nullptr;
    if (!view)
        return nullptr;
    QWidget* proxy = view->focusProxy();
    return proxy ? proxy : view;
}

} // namespace

UserInput::UserInput(browser::PageDriver& page) : m_page(page)
{
    if (auto* devtools = qobject_cast<browser::DevToolsDriver*>(&page))
        call(devtools, QStringLiteral("Emulation.setFocusEmulationEnabled"), {{"enabled", true}});
}

QPoint UserInput::centreOf(const QString& selector)
{
    const auto [outcome, value] = browser::execScriptAndWait(
        m_page,
        QStringLiteral("(function () { var e = document.querySelector(%1); if (!e) return '-1,-1';"
                       " e.scrollIntoView({block: 'center'}); var r = e.getBoundingClientRect();"
                       " return Math.round(r.left + r.width / 2) + ',' + Math.round(r.top + r.height / 2); })()")
            .arg(QStringLiteral("'") + QString(selector).replace(QLatin1Char('\''), QStringLiteral("\\'")) +
                 QStringLiteral("'")));
    const QStringList xy = value.split(QLatin1Char(','));
    if (!outcome.ok || xy.size() != 2)
        return {-1, -1};
    return {xy.at(0).toInt(), xy.at(1).toInt()};
}

bool UserInput::click(const QString& selector)
{
    const QPoint at = centreOf(selector);
    if (at.x() < 0)
        return false;
    if (QWidget* w = target(m_page)) {
        QTest::mouseMove(w, at);
        QTest::mouseClick(w, Qt::LeftButton, {}, at);
        return true;
    }
    auto* devtools = qobject_cast<browser::DevToolsDriver*>(&m_page);
    for (const char* type : {"mouseMoved", "mousePressed", "mouseReleased"})
        call(devtools, QStringLiteral("Input.dispatchMouseEvent"),
             {{"type", type}, {"x", at.x()}, {"y", at.y()}, {"button", "left"}, {"clickCount", 1}});
    return true;
}

void UserInput::type(const QString& text)
{
    if (QWidget* w = target(m_page)) {
        QTest::keyClicks(w, text);
        return;
    }
    auto* devtools = qobject_cast<browser::DevToolsDriver*>(&m_page);
    for (const QChar c : text) {
        call(devtools, QStringLiteral("Input.dispatchKeyEvent"),
             {{"type", "keyDown"}, {"text", QString(c)}, {"key", QString(c)}});
        call(devtools, QStringLiteral("Input.dispatchKeyEvent"), {{"type", "keyUp"}, {"key", QString(c)}});
    }
}

void UserInput::tab()
{
    key(QStringLiteral("Tab"), 9, Qt::Key_Tab);
}

void UserInput::arrowDown()
{
    key(QStringLiteral("ArrowDown"), 40, Qt::Key_Down);
}

void UserInput::key(const QString& key, int virtualKey, Qt::Key qtKey)
{
    if (QWidget* w = target(m_page)) {
        QTest::keyClick(w, qtKey);
        return;
    }
    auto* devtools = qobject_cast<browser::DevToolsDriver*>(&m_page);
    for (const char* type : {"rawKeyDown", "keyUp"})
        call(devtools, QStringLiteral("Input.dispatchKeyEvent"),
             {{"type", type},
              {"key", key},
              {"code", key},
              {"windowsVirtualKeyCode", virtualKey},
              {"nativeVirtualKeyCode", virtualKey}});
}

} // namespace quillo::recorder::test
