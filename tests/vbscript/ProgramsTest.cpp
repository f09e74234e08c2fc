// Runs each programs/NAME.vbs and compares what it echoes (and the error that
// ends it, if any) with programs/NAME.out, with the compiler's fast paths of
// statements and with their general code only; likewise the cases of the
// conformance table.

#include "vbscript/src/FastPaths.h"
#include "vbscript/Engine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// The WScript object of the tests: Echo only.
class EchoObject : public vbscript::Object {
public:
    std::string typeName() const override { return "Object"; }
    // Arguments are joined with single spaces, a Null argument prints as Null, and each call ends
    // with a newline, so Echo 1, Null adds "1 Null\n". Any other member name returns false, so the
    // engine reports it as unknown.
    bool call(std::string_view name, vbscript::Args& args, vbscript::Variant&) override
    {
        if (!vbscript::sameName(name, "Echo"))
            return false;
        for (size_t i = 0; i < args.size(); ++i)
            out += (i ? " " : "") + (args[i].isNull() ? std::string("Null") : args[i].toString());
        out += "\n";
        return true;
    }
    std::string out;
};

// Binary mode keeps line endings exactly as written, which matters because the .out files are
// compared byte for byte.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Sorting gives a stable test order and stable test names whatever order the directory listing
// returns.
std::vector<std::string> programNames()
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(VBSCRIPT_PROGRAMS))
        if (entry.path().extension() == ".vbs")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The parameter is a program name plus whether the fast paths are on. TearDown turns them back on,
// so a general run cannot leak into the next test.
class Programs : public testing::TestWithParam<std::tuple<std::string, bool>> {
protected:
    void TearDown() override { vbscript::setFastPaths(true); }
};

// What a script echoes, then the error that ended it as wscript writes it for NAME.vbs.
std::string runEchoing(const std::string& source, const std::string& name)
{
    auto echo = std::make_shared<EchoObject>();
    vbscript::Engine engine;
    engine.addObject("WScript", echo);
    // A script that never ends is cut off as Stopped, and the EXPECT_NE below counts that as a
    // failure instead of a hang.
    engine.setStepLimit(10'000'000);
    const vbscript::Outcome outcome = engine.execute(source);
    EXPECT_NE(outcome, vbscript::Outcome::Stopped) << name;
    std::string out = echo->out;
    if (outcome == vbscript::Outcome::Error) {
        const vbscript::ScriptError& e = engine.error();
        out += name + ".vbs(" + std::to_string(e.line) + ", " + std::to_string(e.column) + ") " + e.message() + "\n";
    }
    return out;
}

TEST_P(Programs, EchoTheDocumentedOutput)
{
    const fs::path dir = VBSCRIPT_PROGRAMS;
    const std::string name = std::get<0>(GetParam());
    vbscript::setFastPaths(std::get<1>(GetParam()));
    EXPECT_EQ(runEchoing(readFile(dir / (name + ".vbs")), name), readFile(dir / (name + ".out")));
}

// The conformance table: files of cases, "=== name", the script, "---", the output.
struct Case {
    std::string file, name, script, expected;
};

// A "=== name" line opens a case. Lines before its first "---" form the script, and later lines,
// including any further "---", form the output. Lines are added only while the newest case belongs
// to the current file, so text before a file's first header is dropped.
std::vector<Case> conformanceCases()
{
    std::vector<Case> cases;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(VBSCRIPT_CONFORMANCE))
        if (entry.path().extension() == ".txt")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        std::istringstream in(readFile(file));
        std::string line;
        bool inOutput = false;
        while (std::getline(in, line)) {
            if (line.rfind("=== ", 0) == 0) {
                cases.push_back({file.filename().string(), line.substr(4), {}, {}});
                inOutput = false;
            } else if (!cases.empty() && cases.back().file == file.filename().string()) {
                if (!inOutput && line == "---")
                    inOutput = true;
                else
                    (inOutput ? cases.back().expected : cases.back().script) += line + "\n";
            }
        }
    }
    // Trailing blank lines are trimmed one newline at a time while two remain, so "a\n\n\n"
    // becomes "a\n". An output of a single blank line stays "\n".
    for (Case& c : cases)
        while (c.expected.size() >= 2 && c.expected.compare(c.expected.size() - 2, 2, "\n\n") == 0)
            c.expected.pop_back();
    return cases;
}

class Conformance : public testing::TestWithParam<bool> {
protected:
    void TearDown() override { vbscript::setFastPaths(true); }
};

TEST_P(Conformance, EveryCaseEchoesItsDocumentedOutput)
{
    vbscript::setFastPaths(GetParam());
    const std::vector<Case> cases = conformanceCases();
    // Stops a missing or mistyped conformance folder from passing with no cases.
    ASSERT_GT(cases.size(), 20u);
    for (const Case& c : cases)
        EXPECT_EQ(runEchoing(c.script, "case"), c.expected == "\n" ? "" : c.expected) << c.file << ": " << c.name;
}

INSTANTIATE_TEST_SUITE_P(Vbs, Conformance, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "fast" : "general");
});

INSTANTIATE_TEST_SUITE_P(Vbs, Programs, testing::Combine(testing::ValuesIn(programNames()), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<std::string, bool>>& info) {
                             // Names look like NAME_fast and NAME_general.
                             return std::get<0>(info.param) + (std::get<1>(info.param) ? "_fast" : "_general");
                         });

} // namespace
