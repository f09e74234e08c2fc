#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace quillo::browser {

class DevToolsTransport;

// How DevTools is reached: a pipe only this program holds, or a port on 127.0.0.1
// that a later program attaches to (the user's own browser).
enum class DevToolsEndpoint {
    Pipe,
    Port
};

// How the stand-alone browser is started; the settings store fills it (section BROWSER,
// keys BINARY, PORT, PROFILE).
struct ChromiumConfig {
    QString binary = QStringLiteral("chromium");
    DevToolsEndpoint endpoint = DevToolsEndpoint::Pipe;
    quint16 port = 0; // with a port: 0 for any free one, read back from the profile
    QString profileDir = defaultProfileDir();
    bool headless = false;
    QStringList extraArguments;
    QString startAddress = QStringLiteral("about:blank"); // the first window's page

    static QString defaultProfileDir();
};

// A Chromium process with its own profile and its DevTools on a pipe (or a port on
// 127.0.0.1).
class ChromiumProcess : public QObject {
    Q_OBJECT
public:
    explicit ChromiumProcess(QObject* parent = nullptr);
    ~ChromiumProcess() override;

    // Starts the browser; with a port, waits until it announces its endpoint.
    bool start(const ChromiumConfig& config, QString* error, int timeoutMs = 30000);
    bool isRunning() const;
    qint64 processId() const;
    // Asks the process to end and kills it when it does not within the timeout.
    void stop(int timeoutMs = 5000);
    bool waitForExit(int timeoutMs);

    // The browser-level DevTools WebSocket address, when started with a port.
    QUrl webSocketUrl() const { return m_webSocketUrl; }
    // The DevTools pipe, when started with one; once.
    std::unique_ptr<DevToolsTransport> takePipe();

    static QStringList arguments(const ChromiumConfig& config);
    // Reads the profile's DevToolsActivePort file into a ws:// address.
    static QUrl readActivePort(const QString& profileDir);

signals:
    void exited();

private:
    bool waitForActivePort(const ChromiumConfig& config, QString* error, int timeoutMs);

    QProcess m_process;
    QUrl m_webSocketUrl;
    int m_commandFd = -1; // the browser reads its fd 3
    int m_replyFd = -1;   // the browser writes its fd 4
};

} // namespace quillo::browser
