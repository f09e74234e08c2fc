/*
 * Feeds one fuzz input to the VBScript engine as a whole program. The WScript object's Echo
 * formats its arguments and then discards them. The statement budget turns endless loops into a
 * Stopped outcome. On an error, the message is still built, so error formatting is exercised too.
 */
#include "FuzzOne.h"

#include "vbscript/Engine.h"

#include <string>

namespace vbscript_fuzz {

namespace {

// Statements allowed before the engine stops the run.
constexpr uint64_t kStepBudget = 20000;

// WScript.Echo that formats its arguments as wscript does and throws the text away.
class Sink : public vbscript::Object {
public:
    std::string typeName() const override { return "Object"; }
    bool call(std::string_view name, vbscript::Args& args, vbscript::Variant&) override
    {
        if (!vbscript::sameName(name, "Echo"))
            return false;
        std::string text;
        for (const vbscript::Variant& a : args)
            text += a.isNull() ? std::string("Null") : a.toString();
        return true;
    }
};

} // namespace

void compileAndRun(const uint8_t* data, size_t size)
{
    vbscript::Engine engine;
    engine.addObject("WScript", std::make_shared<Sink>());
    engine.setStepLimit(kStepBudget);
    // The raw bytes are used as they stand, and size alone bounds the view.
    const vbscript::Outcome outcome = engine.execute(std::string_view(reinterpret_cast<const char*>(data), size));
    if (outcome == vbscript::Outcome::Error)
        (void)engine.error().message();
}

} // namespace vbscript_fuzz
