// The differential runner: generated programs, and the .vbs files of the
// folders given, each run with the compiler's fast paths of statements and with
// their general code only; every
// difference is printed with its program.
//
// Usage: vbscript_differential [--generate N] [--seed S] [--save DIR] [FOLDER...]
//        vbscript_differential --run fast|general FILE  (one run, output on stdout)

#include "tests/vbscript/fuzz/Differential.h"
#include "tests/vbscript/fuzz/Generate.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

int differing = 0;
int outcomes[3] = {0, 0, 0}; // finished, error, stopped

void check(const std::string& name, const std::string& source)
{
    int outcome = 0;
    const std::string report = vbscript_fuzz::differences(source, &outcome);
    ++outcomes[outcome % 3];
    if (report.empty())
        return;
    ++differing;
    std::printf("=== %s\n%s\n%s\n", name.c_str(), source.c_str(), report.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && !std::strcmp(argv[1], "--run")) {
        std::ifstream in(argv[3], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", argv[3]);
            return 2;
        }
        return vbscript_fuzz::runForTiming(
            std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
            std::strcmp(argv[2], "general") != 0);
    }
    int generate = 0;
    uint32_t seed = 1;
    std::string save;
    std::vector<std::string> folders;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--generate") && i + 1 < argc)
            generate = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc)
            seed = uint32_t(std::strtoul(argv[++i], nullptr, 10));
        else if (!std::strcmp(argv[i], "--save") && i + 1 < argc)
            save = argv[++i];
        else
            folders.push_back(argv[i]);
    }
    int n = 0;
    for (int k = 0; k < generate; ++k, ++n) {
        const std::string source = vbscript_fuzz::generateProgram(seed + uint32_t(k));
        if (!save.empty())
            std::ofstream(save + "/gen" + std::to_string(seed + uint32_t(k)) + ".vbs") << source;
        check("generated, seed " + std::to_string(seed + uint32_t(k)), source);
    }
    for (const std::string& folder : folders)
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".vbs")
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            check(entry.path().string(),
                  std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
            ++n;
        }
    std::printf("%d programs (%d finished, %d ended by an error, %d stopped), %d differ\n", n, outcomes[0], outcomes[1],
                outcomes[2], differing);
    return differing == 0 && n > 0 ? 0 : 1;
}
