// The module the wscript program leaves all but its plain runs to (WScriptHost.h).

#include "activescript/WScriptHost.h"

extern "C" __attribute__((visibility("default"))) int quillo_wscript_main(int argc, char** argv)
{
    return activescript::wscriptMain(argc, argv);
}
