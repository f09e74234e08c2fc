// Appends records to a store one by one, writing each at once, and prints
// "ok N" after each write has returned. Usage: store_writer FOLDER TAG COUNT
#include "RecordStore.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: store_writer FOLDER TAG COUNT\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString tag = QString::fromLocal8Bit(argv[2]);
    const int count = std::atoi(argv[3]);
    try {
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
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
