// The native-messaging channel between the browser extension and the host:
// each message is UTF-8 JSON after a 32-bit length in the machine's byte order.
// The reader takes bytes as they come and hands out whole messages, refusing
// what is not one (bad JSON, not an object, over the limit, cut short).
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace quillo::band {

// Messages from the browser larger than this are refused (CDP replies with page
// data stay well below it).
inline constexpr quint32 kMaxIncomingBytes = 8u * 1024 * 1024;
// The browser takes at most 1 MiB from a host.
inline constexpr quint32 kMaxOutgoingBytes = 1024u * 1024;

struct ChannelItem {
    QJsonObject message; // when error is empty
    QString error;       // why the bytes were refused
};

class MessageReader {
public:
    // The whole messages and refusals the bytes complete, in order.
    QList<ChannelItem> feed(const QByteArray& bytes);
    // The input ended: a refusal when it ended inside a message.
    QList<ChannelItem> finish();

private:
    QByteArray m_buffer;
    quint64 m_skip = 0; // bytes of a refused message still to drop
};

// The framed bytes of one message; empty when it is over the browser's limit.
QByteArray frameMessage(const QJsonObject& message);

} // namespace quillo::band
