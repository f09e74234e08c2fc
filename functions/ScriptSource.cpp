// Script files, tree nodes, the template and script addresses.
#include "functions/ScriptSource.h"

#include "functions/ScriptText.h"
#include "core/Session.h"

#include "pascal/SourceLines.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>

namespace quillo::script {

QStringList ReadScriptFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(toScript(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString())));
    const QByteArray data = file.readAll();
    // readAll reports no error of its own, so a read that failed part way is caught here rather
    // than yielding a truncated script.
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(toScript(QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString())));
    QStringList lines;
    for (const std::string& line : pascal::SplitSourceLines(std::string_view(data.constData(), size_t(data.size()))))
        lines.append(QString::fromUtf8(line));
    return lines;
}

// Example: {"a.pas", "Tools", "Generic"} drops the root and reverses the rest to Tools, a.pas,
// giving GenericDir + "Tools/a.pas". A lone caption is taken as a file under UserDir, whatever it
// says. An empty list gives "".
QString NodeToPath(const QStringList& captionsUp)
{
    if (captionsUp.isEmpty())
        return {};
    if (captionsUp.size() == 1)
        return UserDir + captionsUp.first();
    // The root decides the folder; every caption below it names a folder or the
    // file, also one captioned "Generic" or like the user.
    QStringList below = captionsUp.mid(0, captionsUp.size() - 1);
    std::reverse(below.begin(), below.end());
    // Only the exact, case-sensitive root caption "Generic" selects GenericDir; any other root
    // means UserDir.
    const bool generic = captionsUp.last() == QLatin1String("Generic");
    return (generic ? GenericDir : UserDir) + below.join(QLatin1Char('/'));
}

QString FindStartAddress(const QStringList& lines)
{
    static const QString marker = QStringLiteral("NAVIGATE('");
    QString address;
    for (const QString& line : lines) {
        const qsizetype at = line.toUpper().indexOf(marker);
        if (at < 0)
            continue;
        const qsizetype start = at + marker.size();
        const qsizetype end = line.indexOf(QStringLiteral("')"));
        address = end >= start ? line.mid(start, end - start) : QString();
    }
    return address;
}

QList<FunctionLink> FindFunctionLinks(const QStringList& lines)
{
    static const QString marker = QStringLiteral("QUILLOFUNCTION('");
    QList<FunctionLink> links;
    for (const QString& line : lines) {
        const qsizetype at = line.toUpper().indexOf(marker);
        if (at < 0)
            continue;
        const qsizetype start = at + marker.size();
        const qsizetype end = line.indexOf(QStringLiteral("')"), start);
        const QString inner = (end < 0 ? line.mid(start) : line.mid(start, end - start)).trimmed();
        const qsizetype comma = inner.indexOf(QLatin1Char(','));
        FunctionLink link;
        link.name = (comma < 0 ? inner : inner.left(comma)).trimmed().remove(QLatin1Char('\''));
        link.address = (comma < 0 ? QString() : inner.mid(comma + 1)).trimmed().remove(QLatin1Char('\''));
        links.append(link);
    }
    return links;
}

QUrl ScriptAddress(const QString& text)
{
    const QString trimmed = text.trimmed();
    // Paths are resolved against the process's current directory at call time and then cleaned, so
    // "./a/../b.html" becomes <current>/b.html.
    if (trimmed.startsWith(QLatin1Char('/')) || trimmed.startsWith(QLatin1String("./")) ||
        trimmed.startsWith(QLatin1String("../")))
        return QUrl::fromLocalFile(QDir::cleanPath(QDir::current().absoluteFilePath(trimmed)));
    if (trimmed.startsWith(QLatin1String("~/")))
        return QUrl::fromLocalFile(QDir::home().absoluteFilePath(trimmed.mid(2)));
    // "localhost:8080/x" would read as the scheme "localhost".
    static const QRegularExpression hostAndPort(QStringLiteral("^[A-Za-z0-9.-]+:[0-9]+(/|\\?|#|$)"));
    const QUrl url(trimmed, QUrl::TolerantMode);
    // A one-letter scheme, or none, falls through to fromUserInput, and so does host:port text.
    // For example, "localhost:8080/x" parses with the scheme "localhost" but matches hostAndPort,
    // so it becomes an http address.
    if (url.scheme().size() > 1 && !hostAndPort.match(trimmed).hasMatch())
        return url;
    return QUrl::fromUserInput(trimmed);
}

QStringList TemplateLines()
{
    return {
        QStringLiteral("program Template;"),
        QString(),
        QStringLiteral("{ This is a callback procedure that gets triggered"),
        QStringLiteral("  when the document in the browser is completely loaded."),
        QStringLiteral("  You would typically want to fill in the web form fields"),
        QStringLiteral("  here, & click checkboxes or buttons. }"),
        QStringLiteral("procedure OnDocumentComplete(URL : string);"),
        QStringLiteral("begin"),
        QStringLiteral("  // ... add your code here"),
        QStringLiteral("end;"),
        QString(),
        QStringLiteral("begin"),
        QString(),
        QStringLiteral("end."),
        QString(),
        QStringLiteral("           "),
    };
}

} // namespace quillo::script
