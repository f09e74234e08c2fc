// Downloads an address into a file as the page would fetch it: with the
// browser's cookies of each address (asked anew at every redirect, so another
// site never gets this one's cookies), following at most ten redirects within
// the web, giving up after a minute without data, and replacing the file only
// when the whole body arrived.
#pragma once

#include "browser/PageDriver.h"

#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;

namespace quillo::browser {

// Gives the Cookie header value for an address (empty for none), or an error.
using CookieLookup =
    std::function<void(const QUrl& url, std::function<void(const QString& cookies, const QString& error)> reply)>;

// The manager must not follow redirects itself; it and the lookup must outlive
// the fetch (the callers own both for their lifetime and are its context).
void FetchToFile(QNetworkAccessManager* network, QObject* context, const CookieLookup& cookies, const QUrl& url,
                 const QString& filePath, PageDriver::DoneCallback done);

} // namespace quillo::browser
