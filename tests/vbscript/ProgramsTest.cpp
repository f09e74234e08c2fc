// Runs each programs/NAME.vbs and compares what it echoes (and the error that
// ends it, if any) with programs/NAME.out, under the tree walker and the
// compiled engine.

#include "EngineChoice.h"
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

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> programNames()
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(VBSCRIPT_PROGRAMS))
        if (entry.path().extension() == ".vbs")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

class Programs : public testing::TestWithParam<std::tuple<std::string, bool>> {
protected:
    void TearDown() override { vbscript::setCompiledEngine(false); }
};

TEST_P(Programs, EchoTheDocumentedOutput)
{
    const fs::path dir = VBSCRIPT_PROGRAMS;
    const std::string name = std::get<0>(GetParam());
    vbscript::setCompiledEngine(std::get<1>(GetParam()));
    auto echo = std::make_shared<EchoObject>();
    vbscript::Engine engine;
    engine.addObject("WScript", echo);
    engine.setStepLimit(10'000'000);
    const vbscript::Outcome outcome = engine.execute(readFile(dir / (name + ".vbs")));
    ASSERT_NE(outcome, vbscript::Outcome::Stopped);
    std::string out = echo->out;
    if (outcome == vbscript::Outcome::Error) {
        const vbscript::ScriptError& e = engine.error();
        out += name + ".vbs(" + std::to_string(e.line) + ", " + std::to_string(e.column) + ") " + e.message() + "\n";
    }
    EXPECT_EQ(out, readFile(dir / (name + ".out")));
}

INSTANTIATE_TEST_SUITE_P(Vbs, Programs, testing::Combine(testing::ValuesIn(programNames()), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<std::string, bool>>& info) {
                             return std::get<0>(info.param) + (std::get<1>(info.param) ? "_compiled" : "_tree");
                         });

} // namespace
