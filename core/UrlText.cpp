/*
 * Pure string rules on addresses; none of them checks that the text is a valid address.
 */
#include "core/UrlText.h"

namespace quillo {

bool IsWebAddress(const QString& text)
{
    const QString u = text.toUpper();
    return u.contains(QLatin1String("HTTP://")) || u.contains(QLatin1String("HTTPS://")) ||
           u.contains(QLatin1String("WWW."));
}

QString UrlFolder(const QString& address)
{
    const qsizetype p = address.lastIndexOf(QLatin1Char('/'));
    if (address.isEmpty() || p < 0)
        return {};
    QString result = address.mid(p).contains(QLatin1Char('.')) ? address.left(p + 1) : address;
    if (!result.endsWith(QLatin1Char('/')))
        result += QLatin1Char('/');
    return result;
}

QString UrlExtension(const QString& address)
{
    // The last "." anywhere counts, so "a.b/c" gives "b/c".
    const qsizetype p = address.lastIndexOf(QLatin1Char('.'));
    return p < 0 ? QString() : address.mid(p + 1);
}

QString UrlWithoutLastPart(const QString& address)
{
    // Whichever of "/" and "?" comes later cuts: "a/b?x=1" gives "a/b?".
    const qsizetype p = std::max(address.lastIndexOf(QLatin1Char('/')), address.lastIndexOf(QLatin1Char('?')));
    return p < 0 ? address : address.left(p + 1);
}

QString DoubleQuotes(const QString& text)
{
    QString out = text;
    return out.replace(QLatin1Char('\''), QLatin1String("''"));
}

} // namespace quillo
