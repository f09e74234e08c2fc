// wscript: runs .vbs, .js and .jse files. A plain run (batch use, then the
// file) starts here without Qt; options, --help and interactive use go to the
// rest of the program in its module (activescript/WScriptHost.h).

#include "activescript/ModuleLoader.h"
#include "activescript/ScriptFile.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

bool batchOption(const char* arg)
{
    return strcasecmp(arg, "//B") == 0 || std::strcmp(arg, "--batch") == 0;
}

// A word that no option reading would take for one.
bool plainWord(const char* arg)
{
    return arg[0] != '-' && std::strncmp(arg, "//", 2) != 0;
}

} // namespace

int main(int argc, char** argv)
{
    int first = 1;
    while (first < argc && batchOption(argv[first]))
        ++first;
    if (first < argc && plainWord(argv[first]))
        return activescript::runScriptFile(argv[first], std::vector<std::string>(argv + first + 1, argv + argc), false);

    std::string error;
    using MainFn = int (*)(int, char**);
    const auto wscriptMain =
        reinterpret_cast<MainFn>(activescript::moduleEntry(QUILLO_WSCRIPT_MODULE, "quillo_wscript_main", &error));
    if (!wscriptMain) {
        std::fprintf(stderr, "wscript: cannot load %s: %s\n", QUILLO_WSCRIPT_MODULE, error.c_str());
        return 2;
    }
    return wscriptMain(argc, argv);
}
