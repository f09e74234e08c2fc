// Starting programs detached and reporting why a start failed.
#include "platform/ProgramStart.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace quillo;
namespace fs = std::filesystem;

TEST(ProgramStart, SplitsCommandLines)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(SplitCommandLine("wscript \"/tmp/my file.vbs\"  x"), (V {"wscript", "/tmp/my file.vbs", "x"}));
    // Runs of spaces and tabs separate arguments. A quoted "" gives an empty argument, and a
    // doubled quote inside quotes gives one literal quote.
    EXPECT_EQ(SplitCommandLine("  a\t\"\" \"say \"\"hi\"\"\""), (V {"a", "", "say \"hi\""}));
    EXPECT_EQ(SplitCommandLine(""), V {});
}

TEST(ProgramStart, StartsOrSaysWhyNot)
{
    // The process id in the folder name keeps concurrent test runs apart.
    const fs::path dir = fs::temp_directory_path() / ("programstart-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path marker = dir / "ran";
    const fs::path script = dir / "run.sh";
    std::ofstream(script) << "#!/bin/sh\ntouch \"$1\"\n";
    // owner_all makes the script executable. data.txt keeps its created mode with no execute bit,
    // hence EACCES below. noShebang is executable but in no format the system runs, hence ENOEXEC.
    fs::permissions(script, fs::perms::owner_all);
    const fs::path data = dir / "data.txt";
    std::ofstream(data) << "not a program";
    const fs::path noShebang = dir / "noshebang";
    std::ofstream(noShebang) << "\x01\x02garbage";
    fs::permissions(noShebang, fs::perms::owner_all);

    // StartDetached returns 0 or an errno value. The child runs on its own, so the marker is
    // polled for up to 200 × 10 ms = 2 s.
    EXPECT_EQ(StartDetached({script.string(), marker.string()}), 0);
    for (int i = 0; i < 200 && !fs::exists(marker); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(fs::exists(marker));

    EXPECT_EQ(StartDetached({"true"}), 0); // found through PATH
    EXPECT_EQ(StartDetached({"no-such-program-anywhere"}), ENOENT);
    EXPECT_EQ(StartDetached({(dir / "missing").string()}), ENOENT);
    EXPECT_EQ(StartDetached({(dir / "missing-dir" / "prog").string()}), ENOENT);
    EXPECT_EQ(StartDetached({data.string()}), EACCES);
    EXPECT_EQ(StartDetached({noShebang.string()}), ENOEXEC);
    // An empty argument list is reported as ENOENT rather than started.
    EXPECT_EQ(StartDetached({}), ENOENT);
    fs::remove_all(dir);
}
