/*
 * Runs one fuzz input through differences as program text; when the two runs disagree, it prints
 * the program and the report to stderr and aborts, so the fuzzer or the regression runner stops on
 * that input.
 */
#include "tests/vbscript/fuzz/FuzzOne.h"

#include "tests/vbscript/fuzz/Differential.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vbscript_fuzz {

void compileAndRun(const uint8_t* data, size_t size)
{
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    const std::string report = differences(source);
    if (report.empty())
        return;
    std::fprintf(stderr, "The fast paths and the general code differ on this program:\n%.*s\n%s", int(size), source.data(), report.c_str());
    std::abort();
}

} // namespace vbscript_fuzz
