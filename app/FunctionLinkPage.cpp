/*
 * Writes the frame page and the function list for a script, in a folder given on construction.
 * write removes any earlier list and adds the frame page only when it is absent. It then builds
 * the list from the script's FindFunctionLinks results and returns the addresses in the order they
 * were found.
 */
#include "app/FunctionLinkPage.h"

#include "platform/RuntimeFolder.h"


#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <stdexcept>

namespace quillo {

FunctionLinkPage::FunctionLinkPage(const QString& dir) : m_dir(dir) { }

QString FunctionLinkPage::DefaultDir()
{
    return UserRuntimeFolder(QStringLiteral("quillo-pages"));
}

std::optional<QStringList> FunctionLinkPage::write(const QString& scriptFile) const
{
    const QString list = listPath();
    // Throws only when the old list exists, cannot be removed, still exists and is not writable.
    if (QFile::exists(list) && !QFile::remove(list) && QFile::exists(list) && !QFileInfo(list).isWritable())
        throw std::runtime_error(("Quillo Error: Unable to Delete " + list).toStdString());
    const QString frame = framePath();
    // An existing frame page is left as it is; if it cannot be opened, write goes on without one.
    if (!QFile::exists(frame)) {
        QFile out(frame);
        if (out.open(QIODevice::WriteOnly))
            out.write("<html><head><title>Script functions</title></head>\n"
                      "<body style=\"margin:0\"><iframe src=\"functemp.html\" "
                      "style=\"border:0;width:100%;height:100%\"></iframe></body></html>\n");
    }

    // The heading is the script's name without its last suffix: "/x/Login.qs" gives "Login".
    QString text = QStringLiteral("<b><font size=\"4\" face=\"Arial\" color=\"#800080\">") +
                   QFileInfo(scriptFile).completeBaseName() + QStringLiteral("</font></b>\n<BR><BR>\n");
    QStringList addresses;
    QFile in(scriptFile);
    // A script that cannot be opened gives a list with only the heading.
    if (in.open(QIODevice::ReadOnly | QIODevice::Text))
        for (const FunctionLink& link : FindFunctionLinks(QString::fromUtf8(in.readAll()).split(QLatin1Char('\n')))) {
            text += QStringLiteral("<a target=\"_parent\" href=") + link.address + QLatin1Char('>') + link.name +
                    QStringLiteral("</a><BR>\n");
            addresses.append(link.address);
        }
    QFile out(list);
    // The list is opened for appending; an open or write failure returns nothing.
    if (!out.open(QIODevice::Append | QIODevice::Text) || out.write(text.toUtf8()) < 0)
        return std::nullopt;
    return addresses;
}

} // namespace quillo
