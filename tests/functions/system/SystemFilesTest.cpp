// Whole-text files, the shared script text file and the wait arithmetic.
#include "functions/SystemFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace quillo;
namespace fs = std::filesystem;

namespace {

// Reads the raw bytes, so the newline that each write adds shows up in the comparison.
std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A folder named after the process is cleared first, so nothing left from an earlier run
        // changes the results.
        dir = fs::temp_directory_path() / ("systemfiles-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(FilesTest, SaveThenAppendGivesTwoLines)
{
    const std::string f = (dir / "t.txt").string();
    // Each write ends its text with "\n". TextSaveToFile replaces the content, while
    // TextAppendToFile adds to it or creates the file.
    EXPECT_TRUE(TextSaveToFile(f, "first"));
    EXPECT_TRUE(TextAppendToFile(f, "second"));
    EXPECT_EQ(slurp(f), "first\nsecond\n");
    EXPECT_TRUE(TextSaveToFile(f, "again"));
    EXPECT_EQ(slurp(f), "again\n");
    EXPECT_TRUE(TextAppendToFile((dir / "new.txt").string(), "x")); // created when missing

    // Missing parent folders are not created, so both calls fail, and so does an empty file name.
    EXPECT_FALSE(TextSaveToFile((dir / "no" / "such" / "x.txt").string(), "x"));
    EXPECT_FALSE(TextAppendToFile((dir / "no" / "x.txt").string(), "x"));
    EXPECT_FALSE(TextSaveToFile("", "x"));

    DeleteFile(f);
    EXPECT_FALSE(fs::exists(f));
    DeleteFile(f); // missing: nothing happens
}

TEST_F(FilesTest, LogLinesWithAndWithoutTime)
{
    const std::string f = (dir / "run.log").string();
    const double noon = 46003.5; // 2025-12-12 12:00
    EXPECT_TRUE(AppendLogLine(f, "yyyy-mm-dd", "started", noon));
    // A format made only of spaces counts as no format, so the line is written with no time in
    // front.
    EXPECT_TRUE(AppendLogLine(f, "  ", "plain", noon));
    EXPECT_TRUE(AppendLogLine(f, "hh:nn", "done", noon));
    EXPECT_EQ(slurp(f), "2025-12-12 started\nplain\n12:00 done\n");
    EXPECT_FALSE(AppendLogLine((dir / "missing" / "x.log").string(), "", "x", noon));
}

TEST_F(FilesTest, SharedTextFileWritesAndReadsLines)
{
    // ScriptTextFile holds one file that is open either for writing (Rewrite) or for reading
    // (Reset). Using it in the other mode, or with no file open, throws ScriptFileError.
    ScriptTextFile file;
    const std::string f = (dir / "shared.txt").string();
    file.Rewrite(f);
    file.Writefl("one");
    file.Writefl("");
    file.Writefl("three");
    EXPECT_THROW(file.Readfl(), ScriptFileError);
    file.CloseFile();

    file.Reset(f);
    std::string lines;
    while (!file.EndOfFile())
        lines += "[" + file.Readfl() + "]";
    EXPECT_EQ(lines, "[one][][three]");
    // Reading past the end gives the empty string instead of throwing.
    EXPECT_EQ(file.Readfl(), ""); // at the end
    EXPECT_THROW(file.Writefl("x"), ScriptFileError);
    file.CloseFile();

    // After CloseFile no file is open, so closing again or asking for EndOfFile throws.
    EXPECT_THROW(file.CloseFile(), ScriptFileError);
    EXPECT_THROW(file.EndOfFile(), ScriptFileError);
    EXPECT_THROW(file.Reset((dir / "missing.txt").string()), ScriptFileError);
    try {
        file.Reset((dir / "missing.txt").string());
    } catch (const ScriptFileError& e) {
        // The error text names the file, so a script's runtime error shows which file failed.
        EXPECT_NE(std::string(e.what()).find("missing.txt"), std::string::npos);
    }
}

TEST(Sleep, TicksOf55Milliseconds)
{
    struct Case {
        int64_t ms;
        int64_t ticks;
    };
    const Case cases[] = {
        {0, 0}, {-5, 0}, {50, 0}, {54, 0}, {55, 1}, {100, 1}, {110, 2}, {1000, 18}, {int64_t(1) << 40, 39045157}};
    for (const auto& c : cases)
        EXPECT_EQ(SleepTicks(c.ms), c.ticks) << c.ms;
}

} // namespace
