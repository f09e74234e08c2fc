/*
 * Small text and address helpers for the page functions, plus two calls that wait on the browser.
 * The string helpers only compute on QString positions. The file-name helpers treat both "/" and
 * "\" as separators, so a dot before the last separator never starts an extension. GoToAddress and
 * DownloadInto block through the browser waiters and turn a refused request into a
 * std::runtime_error that carries the script-side text of the error.
 */
#include "functions/PageFunctionsCommon.h"
#include "functions/ScriptText.h"

#include "browser/PageDriver.h"
#include "browser/Waiter.h"

#include <QFileInfo>
#include <QUrl>

#include <stdexcept>

namespace quillo::script {

QString ArgText(const pascal::NativeCall& call, int index)
{
    // call.str gives UTF-8 bytes; fromStdString decodes them as UTF-8.
    return QString::fromStdString(call.str(index));
}


QString Quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString TrimBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Comparing the code unit with ' ' drops tabs, line breaks and every other control character
    // as well as spaces; an all-blank text gives an empty string.
    while (begin < end && text.at(begin).unicode() <= ' ')
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= ' ')
        --end;
    return text.mid(begin, end - begin);
}

QString LinkAddress(const QString& outerHtml)
{
    const qsizetype href = outerHtml.indexOf(QLatin1String("HREF="), 0, Qt::CaseInsensitive);
    if (href < 0)
        return {};
    // HREF= is five characters long, so the sixth position skips the opening quote: for <a
    // href="x.htm"> the value starts at x.
    const qsizetype start = href + 6;
    const qsizetype end = outerHtml.indexOf(QLatin1Char('"'), start);
    // start can pass the size only when HREF= ends the text, and then there is nothing to read.
    if (start > outerHtml.size() || end < 0)
        return {};
    // The browser writes attribute values with "&" and friends as character references.
    return outerHtml.mid(start, end - start)
        .replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&nbsp;"), QString(QChar(0xA0)))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
}

QString UrlParamValue(const QString& address, const QString& field, bool* found)
{
    *found = false;
    const QString key = field + QLatin1Char('=');
    for (qsizetype at = address.indexOf(key, 0, Qt::CaseInsensitive); at >= 0;
         at = address.indexOf(key, at + 1, Qt::CaseInsensitive)) {
        // A whole parameter name only: "id" is not found inside "userid".
        if (at == 0 || (address.at(at - 1) != QLatin1Char('?') && address.at(at - 1) != QLatin1Char('&')))
            continue;
        const qsizetype start = at + key.size();
        qsizetype end = start;
        while (end < address.size() && address.at(end) != QLatin1Char('&') && address.at(end) != QLatin1Char('#'))
            ++end;
        *found = true;
        // Only %2F is decoded; every other percent escape stays as it is.
        return address.mid(start, end - start).replace(QLatin1String("%2F"), QLatin1String("/"));
    }
    return {};
}

QString InsertDomain(const QString& domain, const QString& text)
{
    static const QString marker = QStringLiteral("href=\"");
    QString out = text;
    for (qsizetype at = out.indexOf(marker, 0, Qt::CaseInsensitive); at >= 0;) {
        const qsizetype insertAt = at + marker.size();
        out.insert(insertAt, domain);
        // Resuming after the inserted domain keeps an href=" inside the domain from being matched
        // again; an empty domain resumes at the insertion point.
        at = out.indexOf(marker, insertAt + domain.size(), Qt::CaseInsensitive);
    }
    return out;
}

QString AddressExtension(const QString& address)
{
    const qsizetype dot = address.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    const QString ext = address.mid(dot + 1);
    if (ext.contains(QLatin1Char('/')) || ext.contains(QLatin1Char('\\')))
        return {};
    return ext;
}

namespace {

qsizetype lastSeparator(const QString& fileName)
{
    // lastIndexOf gives -1 when a separator is absent, so without one any dot counts as an
    // extension dot.
    return std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
}

} // namespace

QString FileExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // For "dir.v2/readme" the dot (3) comes before the separator (6), so the name has no
    // extension.
    return dot > lastSeparator(fileName) ? fileName.mid(dot + 1) : QString();
}

bool HasFileExtension(const QString& fileName)
{
    return fileName.lastIndexOf(QLatin1Char('.')) > lastSeparator(fileName);
}

QString FreeNumberedName(const QString& fileName, const QString& fallbackExtension)
{
    // The name is tested as given, even when the numbered candidates get the fallback extension.
    if (!QFileInfo::exists(fileName))
        return fileName;
    const bool own = HasFileExtension(fileName);
    const QString ext = own ? FileExtension(fileName) : fallbackExtension;
    const QString base = own ? fileName.left(fileName.lastIndexOf(QLatin1Char('.'))) : fileName;
    const QString suffix = ext.isEmpty() ? QString() : QLatin1Char('.') + ext;
    // For an existing "out.txt" the candidates are out1.txt, out2.txt and so on; for an existing
    // "out" with fallback "pdf" they are out1.pdf, out2.pdf. The loop ends only at a name that
    // does not exist.
    for (int n = 1;; ++n) {
        const QString candidate = base + QString::number(n) + suffix;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

void GoToAddress(HostContext& host, const QString& address)
{
    browser::PageDriver* page = host.navigationPage();
    // Without a navigating page the call does nothing and raises no error.
    if (!page)
        return;
    // fromUserInput also accepts addresses typed without a scheme.
    const browser::Outcome accepted = browser::navigateAndWait(*page, QUrl::fromUserInput(address));
    if (!accepted.ok)
        throw std::runtime_error(toScript(accepted.error));
}

void DownloadInto(browser::PageDriver& page, const QString& address, const QString& fileName)
{
    // Unlike GoToAddress, the address is parsed by QUrl exactly as given, so it must already be
    // complete.
    const browser::Outcome done = browser::downloadAndWait(page, QUrl(address), fileName);
    if (!done.ok)
        throw std::runtime_error(toScript(QStringLiteral("Download of %1 failed: %2").arg(address, done.error)));
}

} // namespace quillo::script
