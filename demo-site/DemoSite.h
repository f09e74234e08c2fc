#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

class QTcpServer;
class QTcpSocket;

namespace quillo::demosite {

// One form submission the site received at /submit (GET query or POST body).
struct Submission {
    QString method;
    QString path;
    QList<QPair<QString, QString>> fields; // in the order the browser sent them
    QString value(const QString& name) const;
    QStringList values(const QString& name) const;
    bool has(const QString& name) const;
};

// A small HTTP/1.1 server on 127.0.0.1 serving the pages under pages/ and a few
// dynamic routes: /submit records forms, /login sets a session cookie, /download/*
// needs that cookie, /redirect?to= redirects, /cached/* is cacheable and counted,
// /slow?ms= answers late.
class DemoSite : public QObject {
    Q_OBJECT
public:
    explicit DemoSite(QObject* parent = nullptr);
    ~DemoSite() override;

    bool start(quint16 port = 0);
    quint16 port() const;
    QUrl url(const QString& pathAndQuery) const;

    QList<Submission> submissions() const;
    void clearSubmissions();
    int requestCount(const QString& path) const;

    static constexpr const char* kUser = "alice";
    static constexpr const char* kPassword = "secret";
    static constexpr const char* kSessionCookie = "quillo_session";

signals:
    void submitted(const quillo::demosite::Submission& submission);

private:
    void onConnection();
    void onReadyRead(QTcpSocket* socket);
    void handle(QTcpSocket* socket, const QByteArray& method, const QByteArray& target,
                const QHash<QByteArray, QByteArray>& headers, const QByteArray& body);

    QTcpServer* m_server;
    QList<Submission> m_submissions;
    QHash<QString, int> m_counts;
    QByteArray m_sessionToken;
};

} // namespace quillo::demosite
