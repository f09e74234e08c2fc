// What the plug-in tests share: the application, a fresh data folder with a
// session as the host starts it, a user, and a way to act on the login window
// once it is shown modally.
#pragma once

#include "app/Login.h"
#include "core/NewUser.h"
#include "core/QuilloDM.h"
#include "core/Session.h"
#include "tests/support/TestDataFolder.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace quillo::band::test {

inline QApplication& app()
{
    static int argc = 1;
    static char name[] = "test_band";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* instance = new QApplication(argc, argv); // lives until the process ends
    return *instance;
}

// A data folder of its own and a plug-in session on it (HostMode 1).
class BandSession {
public:
    BandSession()
    {
        app();
        qputenv("QUILLO_DATA_DIR", folder.data().toUtf8());
        qputenv("QUILLO_CONFIG_DIR", folder.config().toUtf8());
        FreeDataModule();
        StartSession(1, {});
        CurrentUser.clear();
        CurrentRole.clear();
        CurrentHomePage.clear();
    }
    ~BandSession() { FreeDataModule(); }
    bool addUser(const QString& name, const QString& password, const QString& homePage, bool admin)
    {
        return AddNewUser(GetDataModule(), name, password, name, homePage, admin);
    }
    QString userDir(const QString& name) const { return DataDir + name.toUpper() + QLatin1Char('/'); }

    quillo::test::DataFolder folder;
};

// Runs action on the login window as soon as it is shown modally.
inline void whenLoginShown(std::function<void(TLoginForm&)> action)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (auto* form = qobject_cast<TLoginForm*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            action(*form);
        }
    });
    timer->start(10);
}

// Dispatches events until done() holds (checked every few milliseconds) or the
// timeout passes; the last answer of done().
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 30000)
{
    bool held = done();
    if (held)
        return true;
    QEventLoop loop;
    QTimer check, limit;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        check.stop(); // done() may wait on the event loop itself
        held = done();
        if (held)
            loop.quit();
        else
            check.start(10);
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    check.start(10);
    limit.setSingleShot(true);
    limit.start(timeoutMs);
    loop.exec();
    return held;
}

} // namespace quillo::band::test
