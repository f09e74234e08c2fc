// Field encryption for the texts of the stores: EncryptField and DecryptField on
// QStrings, and the owner tag that marks a user's records.
#pragma once

#include <QString>

namespace quillo {

// Encrypted texts map byte for byte to characters U+0000..U+00FF.
QString EncryptText(const QString& prefix, const QString& plain);
QString DecryptText(const QString& prefix, const QString& encrypted);

// The owner tag of a user: F1 of the user's records in every store.
QString OwnerTag(const QString& userName);

} // namespace quillo
