/*
 * Runs a small HTTP/1.1 test site on loopback over raw TCP sockets. onConnection wires each
 * accepted socket to onReadyRead, which gathers bytes in a socket property until the headers and
 * the Content-Length body are complete, then passes method, target, lower-cased headers and body
 * to handle. handle counts the path, answers a dynamic route or a file from the Qt resources under
 * :/site, and send writes one reply and closes the connection. Recorded submissions, per-path
 * counts and the per-instance session token live in DemoSite members.
 */
#include "demo-site/DemoSite.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

namespace quillo::demosite {

namespace {

// Caps both the buffered request and the declared Content-Length at 1048576 bytes.
constexpr int kMaxRequestBytes = 1 << 20;

// Goes by the lower-cased suffix only, so "A.HTML" is served as HTML; unknown suffixes fall back
// to UTF-8 plain text.
QByteArray mimeFor(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == "html" || suffix == "htm")
        return "text/html; charset=utf-8";
    if (suffix == "css")
        return "text/css";
    if (suffix == "js")
        return "application/javascript";
    if (suffix == "svg")
        return "image/svg+xml";
    if (suffix == "png")
        return "image/png";
    return "text/plain; charset=utf-8";
}

// Any status not listed gets the phrase "Status"; it only appears in the status line.
QByteArray reasonFor(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}

QString htmlEscape(const QString& text)
{
    return text.toHtmlEscaped();
}

// Turns '+' into a space before percent-decoding, so "a+b%2B" yields "a b+"; field order and
// repeated names are kept.
QList<QPair<QString, QString>> parseForm(const QByteArray& encoded)
{
    QString text = QString::fromUtf8(encoded);
    text.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrlQuery(text).queryItems(QUrl::FullyDecoded);
}

// Returns the value of the first pair whose name matches exactly and case-sensitively, else an
// empty array; "x=1; quillo_session=ab" gives "ab" for quillo_session.
QByteArray cookieValue(const QByteArray& header, const QByteArray& name)
{
    for (const QByteArray& part : header.split(';')) {
        const QByteArray item = part.trimmed();
        const int eq = item.indexOf('=');
        if (eq > 0 && item.left(eq) == name)
            return item.mid(eq + 1);
    }
    return {};
}

struct Response {
    int status = 200;
    QByteArray contentType = "text/html; charset=utf-8";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

// Content-Length is always the body size, also for HEAD, where the body itself is left out.
// Cache-Control: no-store is added unless the caller supplied a Cache-Control header in any letter
// case. Every reply closes the connection, so each socket carries one request.
void send(QTcpSocket* socket, const Response& r, bool headOnly)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + reasonFor(r.status) + "\r\n";
    out += "Content-Type: " + r.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
    out += "Connection: close\r\n";
    bool cacheHeader = false;
    for (const auto& h : r.headers) {
        out += h.first + ": " + h.second + "\r\n";
        cacheHeader = cacheHeader || h.first.compare("Cache-Control", Qt::CaseInsensitive) == 0;
    }
    if (!cacheHeader)
        out += "Cache-Control: no-store\r\n";
    out += "\r\n";
    if (!headOnly)
        out += r.body;
    socket->write(out);
    socket->disconnectFromHost();
}

Response redirect(const QByteArray& location, int status = 302)
{
    Response r;
    r.status = status;
    r.headers.append({"Location", location});
    r.body = "<html><body>Moved</body></html>";
    return r;
}

// Only the title is escaped; bodyHtml goes in as given, so callers escape their own values.
Response page(const QString& title, const QString& bodyHtml)
{
    Response r;
    r.body = QStringLiteral("<!DOCTYPE html><html><head><title>%1</title></head><body>%2</body></html>")
                 .arg(htmlEscape(title), bodyHtml)
                 .toUtf8();
    return r;
}

} // namespace

// Returns the first match; an absent field and an empty one both give an empty string, which has()
// tells apart.
QString Submission::value(const QString& name) const
{
    for (const auto& f : fields)
        if (f.first == name)
            return f.second;
    return {};
}

QStringList Submission::values(const QString& name) const
{
    QStringList out;
    for (const auto& f : fields)
        if (f.first == name)
            out << f.second;
    return out;
}

bool Submission::has(const QString& name) const
{
    for (const auto& f : fields)
        if (f.first == name)
            return true;
    return false;
}

DemoSite::DemoSite(QObject* parent) : QObject(parent), m_server(new QTcpServer(this))
{
    // A random 64-bit number in hexadecimal, new for each instance, so a cookie from another
    // instance never counts as logged in.
    m_sessionToken = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    connect(m_server, &QTcpServer::newConnection, this, &DemoSite::onConnection);
}

DemoSite::~DemoSite() = default;

bool DemoSite::start(quint16 port)
{
    // Loopback only; port 0 lets the system pick one, read back through port().
    return m_server->listen(QHostAddress::LocalHost, port);
}

quint16 DemoSite::port() const
{
    return m_server->serverPort();
}

QUrl DemoSite::url(const QString& pathAndQuery) const
{
    // Uses port(), which is 0 until start has succeeded.
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(pathAndQuery));
}

QList<Submission> DemoSite::submissions() const
{
    return m_submissions;
}

void DemoSite::clearSubmissions()
{
    m_submissions.clear();
}

int DemoSite::requestCount(const QString& path) const
{
    return m_counts.value(path);
}

void DemoSite::onConnection()
{
    // Drains every pending connection, since one signal can stand for several; each socket deletes
    // itself once disconnected.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    }
}

void DemoSite::onReadyRead(QTcpSocket* socket)
{
    // The buffer property holds what arrived so far. After the request is handled, later data is
    // still read but dropped.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    if (socket->property("handled").toBool())
        return;
    if (buffer.size() > kMaxRequestBytes) {
        send(socket, Response {400, "text/plain", {}, "request too large"}, false);
        return;
    }
    socket->setProperty("buffer", buffer);
    // Nothing happens until the blank line ending the headers has arrived.
    const int headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    // Splitting on '\n' leaves '\r' at each line end; trimmed() removes it from the request line
    // and from header names and values.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() != 3) {
        socket->setProperty("handled", true);
        send(socket, Response {400, "text/plain", {}, "bad request line"}, false);
        return;
    }
    QHash<QByteArray, QByteArray> headers;
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        if (colon > 0)
            headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // A missing header means 0, and so does a value that is not a number.
    const qsizetype length = headers.value("content-length", "0").toLongLong();
    if (length < 0 || length > kMaxRequestBytes) {
        socket->setProperty("handled", true);
        send(socket, Response {400, "text/plain", {}, "bad length"}, false);
        return;
    }
    // Waits for the full body; bytes beyond the declared length are ignored.
    if (buffer.size() - (headerEnd + 4) < length)
        return;
    // Set before handle, so data arriving while a /slow reply is pending is not taken as a new
    // request.
    socket->setProperty("handled", true);
    handle(socket, requestLine[0], requestLine[1], headers, buffer.mid(headerEnd + 4, length));
}

void DemoSite::handle(QTcpSocket* socket, const QByteArray& method, const QByteArray& target,
                      const QHash<QByteArray, QByteArray>& headers, const QByteArray& body)
{
    // The target is only a path and query; prefixing a host lets QUrl split them.
    const QUrl url = QUrl::fromEncoded("http://127.0.0.1" + target);
    const QString path = url.path();
    const QUrlQuery query(url);
    const bool head = method == "HEAD";
    // Counted before routing, so 404s count too; the key is the decoded path without its query.
    m_counts[path] += 1;
    const bool loggedIn = cookieValue(headers.value("cookie"), kSessionCookie) == m_sessionToken;

    if (path == "/") {
        send(socket, redirect("/pages/index.html"), head);
        return;
    }
    if (path == "/submit") {
        Submission s;
        s.method = QString::fromLatin1(method);
        s.path = path;
        // A POST takes its fields from the body, any other method from the query string.
        s.fields = parseForm(method == "POST" ? body : url.query(QUrl::FullyEncoded).toUtf8());
        m_submissions.append(s);
        QString list;
        for (const auto& f : s.fields)
            list += QStringLiteral("<li>%1=%2</li>").arg(htmlEscape(f.first), htmlEscape(f.second));
        send(socket,
             page(QStringLiteral("Submitted"), QStringLiteral("<h1>Submitted</h1><ul id=\"fields\">%1</ul>").arg(list)),
             head);
        emit submitted(s);
        return;
    }
    if (path == "/login") {
        // Fields always come from the body. Any non-POST or wrong pair redirects to
        // login.html?failed=1, and the attempt is recorded and signalled either way.
        const auto fields = parseForm(body);
        Submission s {QString::fromLatin1(method), path, fields};
        m_submissions.append(s);
        if (method == "POST" && s.value("user") == kUser && s.value("pass") == kPassword) {
            Response r = redirect("/pages/welcome.html");
            r.headers.append({"Set-Cookie", QByteArray(kSessionCookie) + '=' + m_sessionToken + "; Path=/; HttpOnly"});
            send(socket, r, head);
        } else {
            send(socket, redirect("/pages/login.html?failed=1"), head);
        }
        emit submitted(s);
        return;
    }
    if (path.startsWith("/download/")) {
        if (!loggedIn) {
            send(socket, Response {403, "text/plain", {}, "login required\n"}, head);
            return;
        }
        Response r;
        r.contentType = "text/plain; charset=utf-8";
        // mid(10) strips "/download/", so /download/r.txt becomes the file name "r.txt".
        r.headers.append({"Content-Disposition", "attachment; filename=\"" + path.mid(10).toUtf8() + '"'});
        r.body = "Quillo report for " + QByteArray(kUser) + "\nfile " + path.mid(10).toUtf8() + "\n";
        send(socket, r, head);
        return;
    }
    if (path == "/redirect") {
        const QByteArray to = query.queryItemValue("to", QUrl::FullyDecoded).toUtf8();
        send(socket,
             redirect(to.isEmpty() ? "/pages/index.html" : to, query.queryItemValue("code") == "301" ? 301 : 302),
             head);
        return;
    }
    if (path == "/slow") {
        // Clamped to 0..30000, so ms=50000 waits 30000. The socket is the timer's context, so the
        // reply is dropped if the socket is deleted first.
        const int ms = qBound(0, query.queryItemValue("ms").toInt(), 30000);
        QTimer::singleShot(ms, socket, [socket, head, ms] {
            send(socket, page(QStringLiteral("Slow"), QStringLiteral("<p id=\"slow\">after %1 ms</p>").arg(ms)), head);
        });
        return;
    }
    QString resource;
    // /pages/x and /cached/x both read :/site/pages/x; only the cached form adds max-age=3600.
    if (path.startsWith("/pages/"))
        resource = ":/site" + path;
    else if (path.startsWith("/cached/"))
        resource = ":/site/pages/" + path.mid(8);
    if (!resource.isEmpty() && !path.contains("..")) {
        QFile file(resource);
        if (file.open(QIODevice::ReadOnly)) {
            Response r;
            r.contentType = mimeFor(resource);
            r.body = file.readAll();
            if (path.startsWith("/cached/"))
                r.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("max-age=3600")));
            send(socket, r, head);
            return;
        }
    }
    // Reached by unknown paths, paths containing "..", and resources that fail to open.
    send(socket, Response {404, "text/plain", {}, "not found\n"}, head);
}

} // namespace quillo::demosite
