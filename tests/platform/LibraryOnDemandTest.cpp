/*
 * Checks that LibraryOnDemand resolves named functions from a shared library into pointer slots
 * the caller supplies. It also checks that load returns false with an error naming either the
 * library that could not be loaded or the function it lacks.
 */
#include "platform/LibraryOnDemand.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace quillo {

TEST(LibraryOnDemand, ResolvesItsFunctionsOrSaysWhatIsMissing)
{
    decltype(&::getpid) pid = nullptr;
    LibraryOnDemand libc("libc.so.6");
    ASSERT_TRUE(libc.load({{"getpid", SymbolSlot(pid)}})) << libc.error();
    EXPECT_EQ(pid(), ::getpid());

    LibraryOnDemand missing("libquillo-no-such-library.so.1");
    EXPECT_FALSE(missing.load({{"getpid", SymbolSlot(pid)}}));
    EXPECT_NE(missing.error().find("libquillo-no-such-library.so.1 could not be loaded"), std::string::npos)
        << missing.error();

    LibraryOnDemand lacking("libc.so.6");
    // The pair fails as a whole, even though getpid alone resolves.
    EXPECT_FALSE(lacking.load({{"getpid", SymbolSlot(pid)}, {"quillo_no_such_function", SymbolSlot(pid)}}));
    EXPECT_EQ(lacking.error(), "libc.so.6 has no function quillo_no_such_function");
}

} // namespace quillo
