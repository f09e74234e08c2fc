// The host's end of the native-messaging channel: the browser writes to its
// standard input and reads its standard output. Nothing else may write to that
// output, so standard output is moved to standard error for the rest of the
// process and the channel keeps a descriptor of its own.
#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace quillo::band {

class StdioChannel : public QObject {
    Q_OBJECT
public:
    explicit StdioChannel(QObject* parent = nullptr);
    ~StdioChannel() override;

    // Writes all of it (the browser reads as it comes).
    void write(const QByteArray& bytes);

signals:
    void received(const QByteArray& bytes);
    void ended();

private:
    void onReadable();

    int m_out = -1;
    QSocketNotifier* m_in = nullptr;
};

} // namespace quillo::band
