// The listening TCP sockets of a process and its descendants, read from /proc:
// their socket inodes (/proc/<pid>/fd) looked up in /proc/net/tcp and tcp6.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSet>
#include <QStringList>
#include <QtEndian>

#include <algorithm>

namespace quillo::browser::test {

// Local addresses ("127.0.0.1:port") of the LISTEN sockets.
inline QStringList listeningAddressesOf(qint64 root)
{
    // The process and every descendant.
    QSet<QString> pids {QString::number(root)};
    // Whole /proc scans are repeated until a pass adds no pid, because a child may be listed
    // before its parent joins the set.
    for (bool grew = true; grew;) {
        grew = false;
        for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
            // Non-numeric entries such as self give toInt() == 0 and are skipped, along with pids
            // already collected.
            if (pid.toInt() == 0 || pids.contains(pid))
                continue;
            QFile stat("/proc/" + pid + "/stat");
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray text = stat.readAll();
            // The command name in parentheses may contain spaces, so fields are split after the
            // last ')' plus its following space. Index 0 is then the state and index 1 the parent
            // pid.
            const QList<QByteArray> rest = text.mid(text.lastIndexOf(')') + 2).split(' ');
            if (pids.contains(QString::fromLatin1(rest.value(1)))) {
                pids.insert(pid);
                grew = true;
            }
        }
    }
    QSet<QString> inodes;
    for (const QString& pid : pids) {
        QDir fds("/proc/" + pid + "/fd");
        for (const QFileInfo& fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
            const QString target =
                fd.symLinkTarget().isEmpty() ? QFile::symLinkTarget(fd.filePath()) : fd.symLinkTarget();
            const QString name = QFileInfo(target).fileName();
            // For example, socket:[12345] has size 14, and mid(8, 14 - 9) takes 5 characters,
            // giving 12345 without the prefix and the closing bracket.
            if (name.startsWith("socket:["))
                inodes.insert(name.mid(8, name.size() - 9));
        }
    }
    QStringList out;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(table);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = file.readAll().split('\n');
        // Starts at 1 to skip the header row.
        for (int i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> cols = lines[i].simplified().split(' ');
            // Column 3 is the state, where 0A means LISTEN, and column 9 is the inode that must
            // belong to one of the collected processes.
            if (cols.size() < 10 || cols[3] != "0A" || !inodes.contains(QString::fromLatin1(cols[9])))
                continue;
            const QByteArray hex = cols[1].split(':').value(0);
            QHostAddress address;
            if (hex.size() == 8) {
                const quint32 v = hex.toUInt(nullptr, 16);
                address = QHostAddress(
                    qFromBigEndian(v)); // the kernel prints the address in network order read as a host word
            } else {
                // The 16 bytes are treated as four 32-bit words, each reversed the same way as the
                // single IPv4 word.
                QByteArray bytes = QByteArray::fromHex(hex);
                for (int w = 0; w < 16; w += 4)
                    std::reverse(bytes.begin() + w, bytes.begin() + w + 4);
                address = QHostAddress(reinterpret_cast<const quint8*>(bytes.constData()));
            }
            // The port after the colon is hex, so for example 1F90 becomes 8080.
            out << address.toString() + ':' + QString::number(cols[1].split(':').value(1).toUInt(nullptr, 16));
        }
    }
    return out;
}

} // namespace quillo::browser::test
