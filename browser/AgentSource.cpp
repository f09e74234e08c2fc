/*
 * Supplies the page agent script, read once from the Qt resource and fatal if absent, and builds
 * the expression that calls it.
 */
#include "browser/AgentSource.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace quillo::browser {

const QString& agentSource()
{
    static const QString source = [] {
        QFile file(QStringLiteral(":/quillo/browser/agent.js"));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("page agent resource missing");
        return QString::fromUtf8(file.readAll());
    }();
    return source;
}

QString agentCallExpression(const QByteArray& requestJson)
{
    // Wrapping the request text in a JSON array turns it into a quoted, escaped JavaScript
    // literal; [0] takes the string back out.
    const QString literal =
        QString::fromUtf8(QJsonDocument(QJsonArray {QString::fromUtf8(requestJson)}).toJson(QJsonDocument::Compact));
    return QStringLiteral("(globalThis.QuilloAgent ? globalThis.QuilloAgent.call(%1[0]) : null)").arg(literal);
}

} // namespace quillo::browser
