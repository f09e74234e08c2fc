// Replays every saved input (seeds and past findings) of one reader:
//   reader_fuzz_regression ics|maildir|native CORPUS_DIR
#include "tests/calendar/fuzz/FuzzOne.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s ics|maildir|native CORPUS_DIR\n", argv[0]);
        return 2;
    }
    // The first argument picks the reader; any other word leaves a null pointer and exit code 2.
    void (*one)(const uint8_t*, size_t) = std::strcmp(argv[1], "ics") == 0       ? reader_fuzz::readCalendar
                                          : std::strcmp(argv[1], "maildir") == 0 ? reader_fuzz::readMessage
                                          : std::strcmp(argv[1], "native") == 0  ? reader_fuzz::readNativeMessages
                                                                                 : nullptr;
    if (!one) {
        std::fprintf(stderr, "unknown reader %s\n", argv[1]);
        return 2;
    }
    int n = 0;
    // Only regular files are replayed, in whatever order the directory lists them.
    for (const auto& entry : std::filesystem::directory_iterator(argv[2])) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The name is printed and flushed before the run, so when an abort kills the process the
        // last name shown is the input that caused it.
        std::printf("%s\n", entry.path().filename().c_str());
        std::fflush(stdout);
        one(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ++n;
    }
    std::printf("%d inputs\n", n);
    // No inputs at all exits 1, so an empty corpus folder fails instead of passing.
    return n > 0 ? 0 : 1;
}
