// A second process on a test store.
//   store_writer FOLDER TAG COUNT  appends records one by one, writing each at
//                                  once, and prints "ok N" after each write.
//   store_writer --dying FOLDER    takes the store's lock and starts replacing
//                                  the file as a writer does (a temporary file
//                                  beside it), prints "writing" and waits to be
//                                  killed there.
#include "platform/AtomicFile.h"
#include "platform/RecordStore.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

int appendRecords(const QString& folder, const QString& tag, int count)
{
    quillo::RecordStore store;
    store.setFiles(folder + "/items.xml", folder + "/itemsDp.xtr", folder + "/itemsXl.xtr");
    store.open();
    for (int i = 0; i < count; ++i) {
        store.append();
        store.setFieldValue("F1", tag);
        store.setFieldValue("F2", QString::number(i));
        store.setFieldValue("F3", QString(200, QLatin1Char('x')));
        store.post();
        store.applyUpdates();
        std::printf("ok %d\n", i);
        std::fflush(stdout);
    }
    return 0;
}

int dieWhileWriting(const QString& folder)
{
    quillo::FileLock lock(folder + "/items.xml");
    QByteArray name = QFile::encodeName(folder + "/.items.xml.XXXXXX");
    const int fd = ::mkstemp(name.data());
    if (fd < 0 || ::write(fd, "<items>", 7) != 7)
        return 1;
    std::printf("writing\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}

} // namespace

int main(int argc, char** argv)
{
    try {
        if (argc == 3 && std::strcmp(argv[1], "--dying") == 0)
            return dieWhileWriting(QString::fromLocal8Bit(argv[2]));
        if (argc == 4)
            return appendRecords(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: store_writer FOLDER TAG COUNT | store_writer --dying FOLDER\n");
    return 2;
}
