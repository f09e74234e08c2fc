/*
 * Wraps the string field encryption for QString callers: ciphertext passes through Latin-1 byte
 * for byte, and plain text passes through UTF-8.
 */
#include "params/FieldText.h"

#include "params/EncDLL.h"

namespace quillo {

QString EncryptText(const QString& prefix, const QString& plain)
{
    return QString::fromLatin1(EncryptField(prefix.toStdString(), plain.toStdString()));
}

QString DecryptText(const QString& prefix, const QString& encrypted)
{
    return QString::fromStdString(DecryptField(prefix.toStdString(), encrypted.toLatin1().toStdString()));
}

QString OwnerTag(const QString& userName)
{
    // Upper-casing makes the tag the same whatever the case of the name.
    return EncryptText(QStringLiteral("*"), userName.toUpper());
}

} // namespace quillo
