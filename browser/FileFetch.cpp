#include "browser/FileFetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSaveFile>

namespace quillo::browser {

namespace {

constexpr int kMaxRedirects = 10;
// A transfer that sends nothing for this long is given up; a slow one that goes
// on may take as long as it takes.
constexpr int kIdleTimeoutMs = 60000;

bool webAddress(const QUrl& url)
{
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

void fetchHop(QNetworkAccessManager* network, QObject* context, const CookieLookup& cookies, const QUrl& url,
              const QString& filePath, int hopsLeft, PageDriver::DoneCallback done)
{
    QPointer<QObject> alive(context);
    cookies(url, [=](const QString& cookieHeader, const QString& error) {
        if (!alive)
            return;
        if (!error.isEmpty()) {
            done(Outcome::failure(error));
            return;
        }
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setTransferTimeout(kIdleTimeoutMs);
        if (!cookieHeader.isEmpty())
            request.setRawHeader("Cookie", cookieHeader.toUtf8());
        QNetworkReply* reply = network->get(request);
        QObject::connect(reply, &QNetworkReply::finished, context, [=] {
            reply->deleteLater();
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (status >= 300 && status < 400) {
                const QUrl next = url.resolved(reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl());
                if (hopsLeft <= 0)
                    done(Outcome::failure(QStringLiteral("too many redirects for %1").arg(url.toString())));
                else if (!webAddress(next))
                    // A web redirect never leads into local files or other schemes.
                    done(Outcome::failure(
                        QStringLiteral("refused redirect from %1 to %2").arg(url.toString(), next.toString())));
                else
                    fetchHop(network, context, cookies, next, filePath, hopsLeft - 1, done);
                return;
            }
            if (reply->error() != QNetworkReply::NoError) {
                done(Outcome::failure(reply->errorString()));
                return;
            }
            QSaveFile file(filePath);
            if (!file.open(QIODevice::WriteOnly)) {
                done(Outcome::failure(file.errorString()));
                return;
            }
            file.write(reply->readAll());
            if (!file.commit()) {
                done(Outcome::failure(file.errorString()));
                return;
            }
            done(Outcome::success());
        });
    });
}

} // namespace

void FetchToFile(QNetworkAccessManager* network, QObject* context, const CookieLookup& cookies, const QUrl& url,
                 const QString& filePath, PageDriver::DoneCallback done)
{
    if (!webAddress(url) || filePath.isEmpty()) {
        done(Outcome::failure(QStringLiteral("bad download address or file name")));
        return;
    }
    fetchHop(network, context, cookies, url, filePath, kMaxRedirects, std::move(done));
}

} // namespace quillo::browser
