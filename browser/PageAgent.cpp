#include "browser/PageAgent.h"

#include <QJsonArray>

namespace quillo::browser {

namespace {

QString opName(Condition::Op op)
{
    switch (op) {
    case Condition::Op::Equals:
        return QStringLiteral("eq");
    case Condition::Op::Contains:
        return QStringLiteral("contains");
    case Condition::Op::NotIn:
        return QStringLiteral("notIn");
    }
    return {};
}

QString actionName(ElementAction::Type type)
{
    switch (type) {
    case ElementAction::Type::None:
        return QStringLiteral("none");
    case ElementAction::Type::Click:
        return QStringLiteral("click");
    case ElementAction::Type::Focus:
        return QStringLiteral("focus");
    case ElementAction::Type::SetValue:
        return QStringLiteral("setValue");
    case ElementAction::Type::SelectValue:
        return QStringLiteral("selectValue");
    case ElementAction::Type::SelectIndex:
        return QStringLiteral("selectIndex");
    case ElementAction::Type::Submit:
        return QStringLiteral("submit");
    }
    return {};
}

} // namespace

PageAgent::PageAgent(PageDriver& driver, int timeoutMs) : m_driver(driver), m_timeoutMs(timeoutMs) { }

QJsonObject PageAgent::toJson(const ElementQuery& query)
{
    QJsonArray where;
    for (const Condition& c : query.where) {
        QJsonObject o {{"prop", c.property}, {"op", opName(c.op)}, {"trim", c.trim}, {"upper", c.upper}};
        if (c.op == Condition::Op::NotIn)
            o.insert("values", QJsonArray::fromStringList(c.values));
        else
            o.insert("value", c.value);
        where.append(o);
    }
    QJsonObject action {{"type", actionName(query.action.type)}, {"focus", query.action.focusAfterSet}};
    if (query.action.type == ElementAction::Type::SelectIndex)
        action.insert("value", query.action.value.toInt());
    else
        action.insert("value", query.action.value);
    return QJsonObject {{"op", "find"},
                        {"tags", QJsonArray::fromStringList(query.tags)},
                        {"scope", query.scope == ElementQuery::Scope::Frames ? "frames" : "top"},
                        {"where", where},
                        {"first", query.firstOnly},
                        {"action", action},
                        {"read", QJsonArray::fromStringList(query.read)}};
}

QJsonObject PageAgent::call(const QJsonObject& request)
{
    const AgentReply reply = callAgentAndWait(m_driver, request, m_timeoutMs);
    if (!reply.ok)
        throw AgentError(reply.error);
    return reply.result;
}

QList<QJsonObject> PageAgent::find(const ElementQuery& query)
{
    QList<QJsonObject> out;
    for (const QJsonValue& v : call(toJson(query)).value("matches").toArray())
        out.append(v.toObject());
    return out;
}

std::optional<TableCell> PageAgent::tableCell(int table, int row, int cell)
{
    const QJsonObject r = call({{"op", "tableCell"}, {"table", table}, {"row", row}, {"cell", cell}});
    if (!r.value("found").toBool())
        return std::nullopt;
    return TableCell {r.value("innerText").toString(), r.value("outerHTML").toString()};
}

QList<ImageMap> PageAgent::maps()
{
    QList<ImageMap> out;
    for (const QJsonValue& m : call({{"op", "maps"}}).value("maps").toArray()) {
        ImageMap map {m["name"].toString(), {}};
        for (const QJsonValue& a : m["areas"].toArray())
            map.areas.append({a["alt"].toString(), a["href"].toString()});
        out.append(map);
    }
    return out;
}

int PageAgent::fillForms(const QMap<QString, QString>& valueByType)
{
    QJsonObject byType;
    for (auto it = valueByType.begin(); it != valueByType.end(); ++it)
        byType.insert(it.key(), it.value());
    return call({{"op", "fillForms"}, {"byType", byType}}).value("count").toInt();
}

std::optional<QJsonObject> PageAgent::activeElement()
{
    const QJsonValue e = call({{"op", "active"}}).value("element");
    if (!e.isObject())
        return std::nullopt;
    return e.toObject();
}

QList<FieldState> PageAgent::snapshot()
{
    QList<FieldState> out;
    for (const QJsonValue& f : call({{"op", "snapshot"}}).value("fields").toArray())
        out.append({f["name"].toString(), f["value"].toString(), f["tagName"].toString(), f["type"].toString(),
                    f["checked"].toBool()});
    return out;
}

bool PageAgent::setBodyZoom(const QString& zoom)
{
    return call({{"op", "bodyZoom"}, {"zoom", zoom}}).value("done").toBool();
}

QList<FrameInfo> PageAgent::frames()
{
    QList<FrameInfo> out;
    for (const QJsonValue& f : call({{"op", "frames"}}).value("frames").toArray())
        out.append({f["url"].toString(), f["reachable"].toBool()});
    return out;
}

} // namespace quillo::browser
