#include "chromium-panel/NativeMessaging.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cstring>

namespace quillo::band {

QList<ChannelItem> MessageReader::feed(const QByteArray& bytes)
{
    QList<ChannelItem> items;
    m_buffer += bytes;
    for (;;) {
        if (m_skip > 0) {
            const qsizetype n = qsizetype(std::min<quint64>(m_skip, quint64(m_buffer.size())));
            m_buffer.remove(0, n);
            m_skip -= quint64(n);
            if (m_skip > 0)
                break;
        }
        if (m_buffer.size() < 4)
            break;
        quint32 length = 0;
        std::memcpy(&length, m_buffer.constData(), 4);
        if (length > kMaxIncomingBytes) {
            // Refused at once, without waiting for (or keeping) its bytes.
            items.append(
                {{}, QStringLiteral("message of %1 bytes is over the limit of %2").arg(length).arg(kMaxIncomingBytes)});
            m_buffer.remove(0, 4);
            m_skip = length;
            continue;
        }
        if (quint64(m_buffer.size()) < 4 + quint64(length))
            break;
        const QByteArray body = m_buffer.mid(4, length);
        m_buffer.remove(0, 4 + qsizetype(length));
        QJsonParseError parse;
        const QJsonDocument doc = QJsonDocument::fromJson(body, &parse);
        if (parse.error != QJsonParseError::NoError)
            items.append({{}, QStringLiteral("malformed JSON: %1 at %2").arg(parse.errorString()).arg(parse.offset)});
        else if (!doc.isObject())
            items.append({{}, QStringLiteral("a message must be a JSON object")});
        else
            items.append({doc.object(), {}});
    }
    return items;
}

QList<ChannelItem> MessageReader::finish()
{
    QList<ChannelItem> items;
    if (m_skip == 0 && m_buffer.size() >= 4) {
        quint32 length = 0;
        std::memcpy(&length, m_buffer.constData(), 4);
        items.append({{},
                      QStringLiteral("the input ended inside a message: %1 bytes announced, %2 came")
                          .arg(length)
                          .arg(m_buffer.size() - 4)});
    } else if (m_skip == 0 && !m_buffer.isEmpty()) {
        items.append({{}, QStringLiteral("the input ended inside a length prefix")});
    }
    m_buffer.clear();
    m_skip = 0;
    return items;
}

QByteArray frameMessage(const QJsonObject& message)
{
    const QByteArray body = QJsonDocument(message).toJson(QJsonDocument::Compact);
    if (quint64(body.size()) > kMaxOutgoingBytes)
        return {};
    const quint32 length = quint32(body.size());
    QByteArray framed(4, Qt::Uninitialized);
    std::memcpy(framed.data(), &length, 4);
    return framed + body;
}

} // namespace quillo::band
