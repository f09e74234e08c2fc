#include "platform/Secrets.h"

#include <QMutex>
#include <QStringList>

#include <algorithm>

namespace quillo {

namespace {

QMutex lock;

// Longest first: a value that holds a shorter one is masked whole.
QStringList& held()
{
    static QStringList values;
    return values;
}

} // namespace

void AddSecret(const QString& value)
{
    if (value.size() < kShortestSecret)
        return;
    QMutexLocker guard(&lock);
    QStringList& values = held();
    if (values.contains(value))
        return;
    const auto at =
        std::find_if(values.begin(), values.end(), [&](const QString& v) { return v.size() < value.size(); });
    values.insert(at, value);
}

QString MaskSecrets(const QString& text)
{
    QMutexLocker guard(&lock);
    QString masked = text;
    for (const QString& value : std::as_const(held()))
        masked.replace(value, kSecretMask);
    return masked;
}

void ClearSecrets()
{
    QMutexLocker guard(&lock);
    held().clear();
}

} // namespace quillo
