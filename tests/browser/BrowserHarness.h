#pragma once

#include "browser/PageDriver.h"
#include "demo-site/DemoSite.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <ostream>

// Readable test failures for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace quillo::browser::test {

enum class DriverKind {
    Embedded,
    DevTools
};

// Browsers shared by every test of one run: started on first use, ended at exit.
class Harness {
public:
    static quillo::demosite::DemoSite& site();
    static PageDriver& driver(DriverKind kind);
    // A fresh page of the same kind showing the address, for tests that close their
    // page; null when it does not load.
    static std::unique_ptr<PageDriver> extraDriver(DriverKind kind, const QUrl& url);
    static void shutdown();
};

struct Event {
    QString kind; // before, complete, begin, end, newWindow, quit, click, title
    QUrl url;
    bool top = false;
    QJsonObject data;
};

// Records the driver's signals in order and waits for them without fixed sleeps.
class EventLog : public QObject {
    Q_OBJECT
public:
    explicit EventLog(PageDriver& driver);

    QList<Event> events;
    QList<Event> of(const QString& kind) const;
    // Waits until an event satisfies the predicate (also one already recorded).
    bool waitFor(const std::function<bool(const Event&)>& match, int timeoutMs = 15000);
    bool waitForTopComplete(int timeoutMs = 15000);
    void clear() { events.clear(); }

signals:
    void recorded();

private:
    void add(Event e);
};

// Navigates and waits for the top document's completion; returns the log of the load.
bool load(PageDriver& driver, const QUrl& url, QList<Event>* events = nullptr);

// Asks the page agent until the page shows the address and has finished loading; for
// pages that loaded before anyone listened.
bool waitUntilLoaded(PageDriver& driver, const QUrl& url);

// Local addresses of the listening TCP sockets of this process and its descendants.
QStringList listeningAddressesOfProcessTree();

} // namespace quillo::browser::test
