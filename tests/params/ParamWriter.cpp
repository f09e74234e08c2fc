// Sets parameters as SetParam does, from a process of its own: round by round
// each name gets the value "TAG:ROUND". Prints "done" at the end.
// Usage: param_writer DATADIR USER TAG ROUNDS NAME...
#include "params/ParamsDataModuleUnit.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 6) {
        std::fprintf(stderr, "usage: param_writer DATADIR USER TAG ROUNDS NAME...\n");
        return 2;
    }
    const QString tag = QString::fromLocal8Bit(argv[3]);
    const int rounds = std::atoi(argv[4]);
    try {
        quillo::SetParamStoreScope(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
        for (int round = 0; round < rounds; ++round)
            for (int i = 5; i < argc; ++i)
                quillo::WriteParameter(QString::fromLocal8Bit(argv[i]), QStringLiteral("%1:%2").arg(tag).arg(round));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("done\n");
    return 0;
}
