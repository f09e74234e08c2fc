// Runs every saved fuzz input (seeds and past findings) through the fuzz target's code.

#include "tests/vbscript/fuzz/FuzzOne.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Reads each .vbs regular file in every directory given and hands its bytes to compileAndRun,
// which aborts on the first difference. The name is printed and flushed first, so it shows which
// input was running. Exits with 1 when no input was found.
int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR...\n", argv[0]);
        return 2;
    }
    int n = 0;
    for (int d = 1; d < argc; ++d)
        for (const auto& entry : std::filesystem::directory_iterator(argv[d])) {
            if (!entry.is_regular_file() || entry.path().extension() != ".vbs")
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::printf("%s\n", entry.path().filename().c_str());
            std::fflush(stdout);
            vbscript_fuzz::compileAndRun(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            ++n;
        }
    std::printf("%d inputs\n", n);
    return n > 0 ? 0 : 1;
}
