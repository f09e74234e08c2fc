/*
 * Runs a private IMAP server for the tests on a loopback port, with its configuration,
 * passwd-file, log and mail all under one temporary folder. start() must come first: it picks the
 * port, writes the files, launches the server in the foreground and polls until it sends its
 * greeting. port(), append() and WriteMbsyncConfig only work after that. append() speaks just
 * enough IMAP to log in and store one message, and the destructor stops the process if it is still
 * running.
 */
#include "tests/calendar/ImapServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace quillo::test {

namespace {

// The system picks an unused port for a listen on port 0. The probe closes when it goes out of
// scope, so the port is only known to have been free at that moment. The server binds it later.
int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool write(const QString& path, const QByteArray& text)
{
    QFile f(path);
    // True only when the file opened and every byte was written. A short write counts as a
    // failure.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

QByteArray accountName(uid_t uid)
{
    const passwd* pw = getpwuid(uid);
    // An account with no passwd entry is written by number instead of by name.
    return pw ? QByteArray(pw->pw_name) : QByteArray::number(uid);
}

QByteArray groupName(gid_t gid)
{
    const group* gr = getgrgid(gid);
    return gr ? QByteArray(gr->gr_name) : QByteArray::number(gid);
}

// Reads lines until one starts with prefix; false on time-out or a failed reply.
bool await(QTcpSocket& socket, const QByteArray& prefix, QString& error)
{
    // One 10-second limit covers the whole exchange, not each line. Each poll waits at most 200 ms
    // for more data.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        while (socket.canReadLine()) {
            const QByteArray line = socket.readLine();
            if (line.startsWith(prefix))
                return true;
            // A tagged NO or BAD reply ends the wait at once, and its text becomes the error.
            if (line.contains(" NO ") || line.contains(" BAD ")) {
                error = QString::fromUtf8(line.trimmed());
                return false;
            }
        }
        socket.waitForReadyRead(200);
    }
    error = QStringLiteral("no reply starting with ") + QString::fromLatin1(prefix);
    return false;
}

} // namespace

ImapServer::ImapServer() = default;

ImapServer::~ImapServer()
{
    // Asks the server to stop, then kills it if it has not exited within 10 s. The last wait reaps
    // the killed process.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString ImapServer::log() const
{
    // dovecot.log is the log_path that start() writes into the configuration.
    QFile f(m_dir.filePath(QStringLiteral("dovecot.log")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("(no log)");
}

bool ImapServer::start()
{
    if (!m_dir.isValid())
        return false;
    const QString root = m_dir.path();
    // Dovecot's own processes never run as root: as root, its accounts serve.
    QByteArray loginUser = accountName(getuid());
    QByteArray internalUser = loginUser;
    QByteArray internalGroup = groupName(getgid());
    uid_t mailUid = getuid();
    gid_t mailGid = getgid();
    if (getuid() == 0) {
        const passwd* login = getpwnam("dovenull");
        const passwd* internal = getpwnam("dovecot");
        if (!login || !internal)
            return false;
        loginUser = "dovenull";
        internalUser = "dovecot";
        internalGroup = groupName(internal->pw_gid);
        mailUid = login->pw_uid;
        mailGid = login->pw_gid;
        // Makes the folder readable and traversable by everyone (rwxr-xr-x). A temporary folder is
        // owner-only, and the server's unprivileged processes must reach the files inside it.
        QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                        QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    }
    QDir(root).mkpath(QStringLiteral("run"));
    QDir(root).mkpath(QStringLiteral("state"));
    QDir(root).mkpath(QStringLiteral("home"));
    // Mail is stored under home as the mail user, so that user must own it.
    if (chown(QFile::encodeName(root + QStringLiteral("/home")).constData(), mailUid, mailGid) != 0)
        return false;
    m_port = freePort();
    const QByteArray r = QFile::encodeName(root);
    // One passwd-file line: user, {PLAIN} password, uid, gid, an empty field, the home folder, and
    // two empty fields.
    const QByteArray passwd = user().toUtf8() + ":{PLAIN}" + password().toUtf8() + ":" + QByteArray::number(mailUid) +
                              ":" + QByteArray::number(mailGid) + "::" + r + "/home/" + user().toUtf8() + "::\n";
    // first_valid_uid and first_valid_gid are set to the mail user's own ids so that user is never
    // refused. Port 0 turns off the imaps listener. The stats sockets belong to the internal user
    // so its processes can open them.
    const QByteArray config =
        "base_dir = " + r + "/run\nstate_dir = " + r + "/state\nlog_path = " + r +
        "/dovecot.log\n"
        "protocols = imap\nlisten = 127.0.0.1\nssl = no\ndisable_plaintext_auth = no\n"
        "auth_mechanisms = plain login\n"
        "default_internal_user = " +
        internalUser + "\ndefault_internal_group = " + internalGroup + "\ndefault_login_user = " + loginUser +
        "\nfirst_valid_uid = " + QByteArray::number(mailUid) + "\nfirst_valid_gid = " + QByteArray::number(mailGid) +
        "\nmail_location = maildir:~/Maildir\n"
        "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u " +
        r + "/passwd\n}\nuserdb {\n  driver = passwd-file\n  args = username_format=%u " + r +
        "/passwd\n}\n"
        "service imap-login {\n  inet_listener imap {\n    address = 127.0.0.1\n    port = " +
        QByteArray::number(m_port) +
        "\n  }\n  inet_listener imaps {\n    port = 0\n  }\n}\n"
        "service stats {\n  unix_listener stats-reader {\n    user = " +
        internalUser + "\n  }\n  unix_listener stats-writer {\n    user = " + internalUser + "\n  }\n}\n";
    if (!write(root + QStringLiteral("/passwd"), passwd) || !write(root + QStringLiteral("/dovecot.conf"), config))
        return false;
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // -F keeps the server in the foreground as this QProcess's child, so the destructor can stop
    // it and its output lands in the merged channel.
    m_process.start(QStringLiteral("dovecot"), {QStringLiteral("-F"), QStringLiteral("-c"), root + "/dovecot.conf"});
    if (!m_process.waitForStarted(5000))
        return false;
    QElapsedTimer clock;
    clock.start();
    // Retries every 100 ms for up to 15 s, and stops early if the process exits. Success needs a
    // connection plus a first line starting with "* OK".
    while (clock.elapsed() < 15000 && m_process.state() == QProcess::Running) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(m_port));
        if (socket.waitForConnected(500) && socket.waitForReadyRead(2000) && socket.readLine().startsWith("* OK"))
            return true;
        QThread::msleep(100);
    }
    return false;
}

QString ImapServer::append(const QByteArray& message)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(m_port));
    QString error;
    if (!socket.waitForConnected(5000))
        return socket.errorString();
    if (!await(socket, "* OK", error))
        return error;
    socket.write("a1 LOGIN " + user().toUtf8() + " " + password().toUtf8() + "\r\n");
    if (!await(socket, "a1 OK", error))
        return error;
    // The message goes as a literal: the size in braces, then the "+" continuation, then exactly
    // that many bytes. The CRLF that follows ends the command.
    socket.write("a2 APPEND INBOX {" + QByteArray::number(message.size()) + "}\r\n");
    if (!await(socket, "+", error))
        return error;
    socket.write(message + "\r\n");
    if (!await(socket, "a2 OK", error))
        return error;
    // LOGOUT is sent but its reply is not awaited. The message is already stored at "a2 OK".
    socket.write("a3 LOGOUT\r\n");
    socket.waitForBytesWritten(2000);
    return {};
}

QString WriteMbsyncConfig(const QString& folder, const ImapServer& server, const QString& maildir)
{
    const QString path = folder + QStringLiteral("/mbsyncrc");
    // One channel maps the server's INBOX onto maildir as the local inbox. Create Near makes that
    // Maildir if it is missing. SyncState * keeps the sync state inside the mailbox.
    const QByteArray config = "IMAPAccount quillo\nHost 127.0.0.1\nPort " + QByteArray::number(server.port()) +
                              "\nUser " + server.user().toUtf8() + "\nPass " + server.password().toUtf8() +
                              "\nSSLType None\nAuthMechs LOGIN\n\n"
                              "IMAPStore remote\nAccount quillo\n\n"
                              "MaildirStore local\nPath " +
                              QFile::encodeName(folder) + "/\nInbox " + QFile::encodeName(maildir) +
                              "\n\n"
                              "Channel inbox\nFar :remote:INBOX\nNear :local:INBOX\nCreate Near\nSyncState *\n";
    // An empty path means the file could not be written.
    return write(path, config) ? path : QString();
}

} // namespace quillo::test
