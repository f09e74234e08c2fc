// Small rules on addresses and texts that scripts and windows share.
#pragma once

#include <QString>

namespace quillo {

// Contains "http://", "https://" or "www." (any letter case).
bool IsWebAddress(const QString& text);
// The address up to its last "/" when the last part names a file, else the
// address; always with a closing "/" ("" for an address without "/").
QString UrlFolder(const QString& address);
// The text after the last ".", or "".
QString UrlExtension(const QString& address);
// The address up to and with its last "/" or "?".
QString UrlWithoutLastPart(const QString& address);
// Each single quote doubled, as a Pascal string literal needs.
QString DoubleQuotes(const QString& text);

} // namespace quillo
