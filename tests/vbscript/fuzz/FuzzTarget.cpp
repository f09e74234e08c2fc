// libFuzzer entry point (built with -DQUILLO_FUZZ=ON and clang).

#include "tests/vbscript/fuzz/FuzzOne.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vbscript_fuzz::compileAndRun(data, size);
    return 0;
}
