// The stand-alone browser instances a script runner drives: those it started
// (each on a profile of its own), the one it found on the configured profile,
// and those it was given. The runner attaches to their windows.
#pragma once

#include "browser/ChromiumProcess.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class QTemporaryDir;

namespace quillo::browser {
class DevToolsBrowser;
}

namespace quillo::script {

// The profiles of the browsers this process starts live in one folder named by
// its pid, <cache>/quillo/browser-runs/<pid>, so that a run that was killed
// leaves them where the next one finds them. The first call removes the folders
// of processes that are gone and makes this process's one.
QString RunProfilesDir();
// The folder all processes' run folders are in.
QString RunProfilesRoot();

class StandaloneBrowsers {
public:
    StandaloneBrowsers();
    // Ends the instances it started before their profiles go.
    ~StandaloneBrowsers();
    StandaloneBrowsers(const StandaloneBrowsers&) = delete;
    StandaloneBrowsers& operator=(const StandaloneBrowsers&) = delete;

    // How instances are started.
    void setConfig(const browser::ChromiumConfig& config) { m_config = config; }
    const browser::ChromiumConfig& config() const { return m_config; }
    // Why the last start of an instance failed.
    QString lastError() const { return m_lastError; }

    // In the order they were started or connected.
    QList<browser::DevToolsBrowser*> instances() const;
    // Uses an instance that someone else owns (it must outlive this list).
    void add(browser::DevToolsBrowser* instance);
    // Starts another instance with a profile of its own.
    bool start();
    // Without any instance: connects to the one the user may have started on the
    // configured profile.
    void findRunning();
    // Opens the address in a new window of the last instance (connected to or
    // started on the configured profile when there is none) and waits until the
    // window shows its document.
    void openWindow(const QString& address);
    // Ends the instances it started and lets go of the others.
    void closeAll();

private:
    browser::DevToolsBrowser* connectOrLaunch();
    void keep(std::unique_ptr<browser::DevToolsBrowser> instance);

    browser::ChromiumConfig m_config;
    QString m_lastError;
    QList<QPointer<browser::DevToolsBrowser>> m_instances;
    std::vector<std::unique_ptr<browser::DevToolsBrowser>> m_owned;
    std::vector<std::unique_ptr<QTemporaryDir>> m_profiles;
    bool m_startedAny = false;
};

} // namespace quillo::script
