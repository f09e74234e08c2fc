// A private Dovecot IMAP server on 127.0.0.1 for the tests: its own
// configuration, a passwd-file user and mail under a temporary folder, started
// as the current user (as root, its login and mail processes take Dovecot's
// unprivileged accounts). No system service is used.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace quillo::test {

class ImapServer {
public:
    ImapServer();
    ~ImapServer();

    // Starts the server and waits until it answers; false with log() on failure.
    bool start();
    int port() const { return m_port; }
    QString user() const { return QStringLiteral("panel"); }
    QString password() const { return QStringLiteral("s3cret"); }
    QString log() const;

    // Stores a message in the user's INBOX with IMAP APPEND; the error text on failure.
    QString append(const QByteArray& message);

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};

// An mbsync configuration that syncs the server's INBOX into maildir; returns its path.
QString WriteMbsyncConfig(const QString& folder, const ImapServer& server, const QString& maildir);

} // namespace quillo::test
