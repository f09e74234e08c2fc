#pragma once

// Objects the script reaches by name: host objects implement this; the
// engine's own classes (script classes, Err) do too. Member names arrive as
// written by the script; compare them case-insensitively (sameName).

#include "vbscript/Variant.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vbscript {

using Args = std::vector<Variant>;

class Object {
public:
    virtual ~Object() = default;
    // TypeName of the object.
    virtual std::string typeName() const = 0;
    // A method call or property read (the language does not tell them apart);
    // name "" is the default member. False: the object has no such member.
    virtual bool call(std::string_view name, Args& args, Variant& result) = 0;
    // A property assignment. False: no such property.
    virtual bool put(std::string_view name, Args& args, const Variant& value);
    // For hosts that must tell methods from properties (JScript bridges).
    virtual bool isMethod(std::string_view name) const;
    // The items a For Each visits. False: the object is not a collection.
    virtual bool items(std::vector<Variant>& out);
};

bool sameName(std::string_view a, std::string_view b);

// An error of the language (or raised by a host member): number, description
// and, once known, the position (1-based line and column).
class ScriptError : public std::runtime_error {
public:
    ScriptError(int number, std::string description, std::string name = {});
    int number = 0;
    std::string description;
    std::string name;   // the identifier the error is about, if any
    std::string source; // "Microsoft VBScript runtime error", ...
    std::string helpFile; // Err.Raise's help file and context
    int helpContext = 0;
    int line = 0;
    int column = 0;
    bool compilation = false;
    // "Microsoft VBScript runtime error 13: Type mismatch: 'x'"
    std::string message() const;
};

// Raises the language's error of this number with its standard description.
[[noreturn]] void raise(int number, std::string name = {});
// The standard description of an error number ("Unknown runtime error" when none).
std::string errorDescription(int number);

// Thrown by a host member to end the run (WScript.Quit); not an error.
struct StopRun {
    int exitCode = 0;
};

} // namespace vbscript
