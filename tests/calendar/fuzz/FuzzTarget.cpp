// libFuzzer entry points (built with -DQUILLO_FUZZ=ON and clang), one program
// per reader: QUILLO_FUZZ_READER names the function.
#include "tests/calendar/fuzz/FuzzOne.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    reader_fuzz::QUILLO_FUZZ_READER(data, size);
    return 0;
}
