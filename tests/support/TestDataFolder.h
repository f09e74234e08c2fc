// A fresh copy of the shipped Data folder (from the sources, so that users made
// in build/bin/Data do not leak in) and an empty settings folder.
#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

namespace quillo::test {

inline const QString kBuildDir = QStringLiteral(QUILLO_BUILD_DIR);
inline const QString kSourceDir = QStringLiteral(QUILLO_SOURCE_DIR);

class DataFolder {
public:
    DataFolder()
    {
        const QString from = kSourceDir + QStringLiteral("/data");
        QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString to = data() + file.mid(from.size() + 1);
            QDir().mkpath(QFileInfo(to).absolutePath());
            QFile::copy(file, to);
        }
        QDir().mkpath(config());
    }
    bool isValid() const { return dir_.isValid() && QFile::exists(data() + QStringLiteral("paramDp.xtr")); }
    QString data() const { return dir_.path() + QStringLiteral("/Data/"); }
    QString config() const { return dir_.path() + QStringLiteral("/config"); }

private:
    QTemporaryDir dir_;
};

} // namespace quillo::test
