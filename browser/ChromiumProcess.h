#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace quillo::browser {

// How the stand-alone browser is started; the settings store fills it (section BROWSER,
// keys BINARY, PORT, PROFILE).
struct ChromiumConfig {
    QString binary = QStringLiteral("chromium");
    quint16 port = 0; // 0: any free port, read back from the profile
    QString profileDir = defaultProfileDir();
    bool headless = false;
    QStringList extraArguments;
    QString startAddress = QStringLiteral("about:blank"); // the first window's page

    static QString defaultProfileDir();
};

// A Chromium process with its DevTools endpoint on 127.0.0.1 and its own profile.
class ChromiumProcess : public QObject {
    Q_OBJECT
public:
    explicit ChromiumProcess(QObject* parent = nullptr);
    ~ChromiumProcess() override;

    // Starts the browser and waits until it announces its DevTools endpoint.
    bool start(const ChromiumConfig& config, QString* error, int timeoutMs = 30000);
    bool isRunning() const;
    qint64 processId() const;
    // Asks the process to end and kills it when it does not within the timeout.
    void stop(int timeoutMs = 5000);
    bool waitForExit(int timeoutMs);

    // The browser-level DevTools WebSocket address.
    QUrl webSocketUrl() const { return m_webSocketUrl; }

    static QStringList arguments(const ChromiumConfig& config);
    // Reads the profile's DevToolsActivePort file into a ws:// address.
    static QUrl readActivePort(const QString& profileDir);

signals:
    void exited();

private:
    QProcess m_process;
    QUrl m_webSocketUrl;
};

} // namespace quillo::browser
