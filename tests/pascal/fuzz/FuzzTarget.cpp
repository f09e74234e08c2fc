// libFuzzer entry point (built with -DQUILLO_FUZZ=ON and clang).

#include "tests/pascal/fuzz/FuzzOne.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pascal_fuzz::compileAndRun(data, size);
    return 0;
}
