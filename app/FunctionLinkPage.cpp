#include "app/FunctionLinkPage.h"

#include "platform/RuntimeFolder.h"


#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <stdexcept>

namespace quillo {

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

FunctionLinkPage::FunctionLinkPage(const QString& dir) : m_dir(dir) { }

QString FunctionLinkPage::DefaultDir()
{
    return UserRuntimeFolder(QStringLiteral("quillo-pages"));
}

std::optional<QStringList> FunctionLinkPage::write(const QString& scriptFile) const
{
    const QString list = listPath();
    if (QFile::exists(list) && !QFile::remove(list) && QFile::exists(list) && !QFileInfo(list).isWritable())
        throw std::runtime_error(("Quillo Error: Unable to Delete " + list).toStdString());
    const QString frame = framePath();
    if (!QFile::exists(frame)) {
        QFile out(frame);
        if (out.open(QIODevice::WriteOnly))
            out.write("<html><head><title>Script functions</title></head>\n"
                      "<body style=\"margin:0\"><iframe src=\"functemp.html\" "
                      "style=\"border:0;width:100%;height:100%\"></iframe></body></html>\n");
    }

    QString text = QStringLiteral("<b><font size=\"4\" face=\"Arial\" color=\"#800080\">") +
                   QFileInfo(scriptFile).completeBaseName() + QStringLiteral("</font></b>\n<BR><BR>\n");
    QStringList addresses;
    QFile in(scriptFile);
    if (in.open(QIODevice::ReadOnly | QIODevice::Text))
        for (const FunctionLink& link : FindFunctionLinks(QString::fromUtf8(in.readAll()).split(QLatin1Char('\n')))) {
            text += QStringLiteral("<a target=\"_parent\" href=") + link.address + QLatin1Char('>') + link.name +
                    QStringLiteral("</a><BR>\n");
            addresses.append(link.address);
        }
    QFile out(list);
    if (!out.open(QIODevice::Append | QIODevice::Text) || out.write(text.toUtf8()) < 0)
        return std::nullopt;
    return addresses;
}

} // namespace quillo
