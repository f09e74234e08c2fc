#include "platform/StoreLayout.h"

#include "platform/AtomicFile.h"

#include <QDir>
#include <QMap>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace quillo {

namespace {

const char* directionName(TransformDirection d)
{
    return d == TransformDirection::Read ? "read" : "write";
}

[[noreturn]] void bad(const QString& path, const QString& why)
{
    throw StoreError(QStringLiteral("The transformation file \"%1\" is not valid: %2")
                         .arg(QDir::toNativeSeparators(path), why)
                         .toStdString());
}

bool isXmlName(const QString& s)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.-]*$"));
    return re.match(s).hasMatch();
}

int fieldNumber(const QString& s) // "F3" -> 3, else 0
{
    static const QRegularExpression re(QStringLiteral("^F([1-9][0-9]*)$"));
    const auto m = re.match(s);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

} // namespace

StoreLayout readTransformation(const QString& path, TransformDirection direction)
{
    QByteArray data;
    try {
        if (!readWholeFile(path, &data))
            throw StoreError(QStringLiteral("The transformation file \"%1\" is missing")
                                 .arg(QDir::toNativeSeparators(path))
                                 .toStdString());
    } catch (const FileError& e) {
        throw StoreError(e.what());
    }

    StoreLayout layout;
    QMap<int, QString> byField;
    QXmlStreamReader xml(data);
    int depth = 0;
    bool sawFile = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement())
            --depth;
        if (!xml.isStartElement())
            continue;
        ++depth;
        const auto name = xml.name();
        const auto attrs = xml.attributes();
        if (depth == 1) {
            if (name != QLatin1String("transform"))
                bad(path, QStringLiteral("the document element must be <transform>"));
            if (attrs.value(QLatin1String("direction")) != QLatin1String(directionName(direction)))
                bad(path, QStringLiteral("it is not a %1 transformation").arg(QLatin1String(directionName(direction))));
        } else if (depth == 2 && name == QLatin1String("file")) {
            layout.rootElement = attrs.value(QLatin1String("root")).toString();
            layout.recordElement = attrs.value(QLatin1String("record")).toString();
            if (!isXmlName(layout.rootElement) || !isXmlName(layout.recordElement))
                bad(path, QStringLiteral("<file> needs valid root and record element names"));
            sawFile = true;
        } else if (depth == 2 && name == QLatin1String("map")) {
            const QString from = attrs.value(QLatin1String("from")).toString();
            const QString to = attrs.value(QLatin1String("to")).toString();
            const QString field = direction == TransformDirection::Read ? to : from;
            const QString attribute = direction == TransformDirection::Read ? from : to;
            const int n = fieldNumber(field);
            if (n == 0)
                bad(path, QStringLiteral("\"%1\" is not a field name (F1, F2, ...)").arg(field));
            if (!isXmlName(attribute))
                bad(path, QStringLiteral("\"%1\" is not an attribute name").arg(attribute));
            if (byField.contains(n))
                bad(path, QStringLiteral("field %1 is mapped twice").arg(field));
            if (byField.values().contains(attribute))
                bad(path, QStringLiteral("attribute %1 is mapped twice").arg(attribute));
            byField.insert(n, attribute);
        } else {
            bad(path, QStringLiteral("unexpected element <%1>").arg(name.toString()));
        }
    }
    if (xml.hasError())
        bad(path, QStringLiteral("line %1, column %2: %3")
                      .arg(xml.lineNumber())
                      .arg(xml.columnNumber())
                      .arg(xml.errorString()));
    if (!sawFile)
        bad(path, QStringLiteral("the <file> element is missing"));
    if (byField.isEmpty())
        bad(path, QStringLiteral("it maps no fields"));
    for (int n = 1; n <= byField.size(); ++n) {
        if (!byField.contains(n))
            bad(path, QStringLiteral("field F%1 is not mapped").arg(n));
        layout.attributes.append(byField.value(n));
    }
    return layout;
}

QByteArray transformationText(const StoreLayout& layout, TransformDirection direction)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("transform"));
    xml.writeAttribute(QStringLiteral("direction"), QLatin1String(directionName(direction)));
    xml.writeEmptyElement(QStringLiteral("file"));
    xml.writeAttribute(QStringLiteral("root"), layout.rootElement);
    xml.writeAttribute(QStringLiteral("record"), layout.recordElement);
    for (int i = 0; i < layout.fieldCount(); ++i) {
        const QString field = QStringLiteral("F%1").arg(i + 1);
        xml.writeEmptyElement(QStringLiteral("map"));
        const bool read = direction == TransformDirection::Read;
        xml.writeAttribute(QStringLiteral("from"), read ? layout.attributes[i] : field);
        xml.writeAttribute(QStringLiteral("to"), read ? field : layout.attributes[i]);
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

} // namespace quillo
