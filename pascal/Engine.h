#pragma once

// Embedding interface of the script engine: compile a script given as lines,
// run its main block, call its routines later by name, register native
// routines, variables and classes, and stop it from anywhere.

#include "pascal/Object.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pascal {

struct CompilerMessage {
    enum class Kind {
        Error,
        Warning,
        Hint
    };
    Kind kind = Kind::Error;
    std::string text;
    int row = 0;      // 1-based
    int col = 0;      // 1-based
    int pos = 0;      // 0-based character offset in the script text (lines joined by '\n')
    std::string file; // the main file's name or an include file's name as written
    bool isError() const { return kind == Kind::Error; }
};

struct RuntimeErrorInfo {
    std::string text;
    int procNo = -1;      // routine number in the program, 0 = main block
    int bytecodePos = -1; // instruction index within that routine
    int charPos = -1;
    int row = 0;
    int col = 0;
    std::string file;
};

// An argument or result of ExecuteFunction.
class ScriptValue {
public:
    enum class Kind {
        None,
        Integer,
        Real,
        Boolean,
        String
    };
    ScriptValue() = default;
    static ScriptValue integer(int64_t v)
    {
        ScriptValue s;
        s.kind_ = Kind::Integer;
        s.i_ = v;
        return s;
    }
    static ScriptValue real(double v)
    {
        ScriptValue s;
        s.kind_ = Kind::Real;
        s.r_ = v;
        return s;
    }
    static ScriptValue boolean(bool v)
    {
        ScriptValue s;
        s.kind_ = Kind::Boolean;
        s.i_ = v;
        return s;
    }
    static ScriptValue string(std::string v)
    {
        ScriptValue s;
        s.kind_ = Kind::String;
        s.s_ = std::move(v);
        return s;
    }
    Kind kind() const { return kind_; }
    int64_t asInteger() const { return kind_ == Kind::Real ? int64_t(r_) : i_; }
    double asReal() const { return kind_ == Kind::Real ? r_ : double(i_); }
    bool asBoolean() const { return kind_ == Kind::Real ? r_ != 0 : i_ != 0; }
    const std::string& asString() const { return s_; }

private:
    Kind kind_ = Kind::None;
    int64_t i_ = 0;
    double r_ = 0;
    std::string s_;
};

// Raised by Execute-like calls of the host interface; carries the position.
class ScriptError : public std::runtime_error {
public:
    explicit ScriptError(const RuntimeErrorInfo& info) : std::runtime_error(info.text), info_(info) { }
    const RuntimeErrorInfo& info() const { return info_; }

private:
    RuntimeErrorInfo info_;
};

class Engine;
class VM;
union Value;
struct NativeEntry;
struct ClassInfo;

// The arguments and result of one call of a native routine. Parameter
// indexes are 0-based and exclude Self. A thrown std::exception becomes a
// runtime error of the script with the exception's text. (src/NativeCall.cpp)
class NativeCall {
public:
    int count() const;
    std::string str(int i) const;
    int64_t integer(int i) const;
    bool boolean(int i) const;
    double real(int i) const;
    Object* object(int i) const;
    // Writes a var parameter back.
    void setStr(int i, std::string_view v);
    void setInteger(int i, int64_t v);
    void setBoolean(int i, bool v);
    void setReal(int i, double v);
    void returnStr(std::string_view v);
    void returnInteger(int64_t v);
    void returnBoolean(bool v);
    void returnReal(double v);
    // Result of a function of class type; owned instances are freed by the script.
    void returnObject(Object* obj, bool owned);
    // Self of a method or property accessor.
    Object* self() const;
    template <class T> T* selfAs() const { return dynamic_cast<T*>(self()); }
    Engine& engine() const;

private:
    friend class VM; // builds one per call
    NativeCall(VM& vm, Value* slots, const NativeEntry& entry);
    Value* slot(int i) const;
    VM& vm_;
    Value* slots_;
    const NativeEntry& entry_;
};

using NativeFunction = std::function<void(NativeCall&)>;

// Registers one host class; declarations are Pascal texts. (src/ClassRegistry.cpp)
class ClassBuilder {
public:
    // "constructor Create(AOwner: TObject);" — the routine returns the instance with returnObject.
    ClassBuilder& constructor(std::string_view decl, NativeFunction fn);
    // "function Add(const S: string): Integer;"
    ClassBuilder& method(std::string_view decl, NativeFunction fn);
    // "property Count: Integer;" or "property Strings[Index: Integer]: string; default;"
    // A missing setter makes the property read-only. Index parameters come first.
    ClassBuilder& property(std::string_view decl, NativeFunction getter, NativeFunction setter = {});

private:
    friend class Engine; // RegisterClass builds it
    ClassBuilder(Engine& e, ClassInfo& c) : engine_(e), cls_(c) { }
    Engine& engine_;
    ClassInfo& cls_;
};

struct EngineOptions {
    // Compile a line event before every statement (debug runs); normal runs
    // carry no such instruction and pay nothing for it.
    bool lineEvents = false;
    // Expand {$DEFINE}, {$IFDEF}, {$I file} and friends; otherwise directives are comments.
    bool preprocess = false;
    // Name of the script text in messages and positions.
    std::string mainFileName = "Unnamed";
    // Include files of the main text are looked up here (empty: the working directory).
    std::string includeDir;
    // Reads an include file; empty means from disk.
    std::function<bool(const std::string& path, std::string& text)> readInclude;
    // Bytes the script's strings, arrays, records and objects may hold
    // together; beyond it the statement that allocates raises "Out of memory"
    // (naming the limit). 0: no limit. Read when a run starts.
    int64_t memoryLimit = int64_t(1) << 30;
};

// Called before each statement of a program compiled with line events.
struct LineEvent {
    int procNo;
    int bytecodePos;
    int row;
    int col;
    int charPos; // in the file below
    std::string_view file;
};

// The engine (src/Engine.cpp; RegisterClass in src/ClassRegistry.cpp,
// Disassemble in src/Disasm.cpp).
class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    void SetScript(std::vector<std::string> lines);
    const std::vector<std::string>& Script() const;
    EngineOptions& Options();

    bool Compile();
    // A program from the last Compile is there to run (false after a failed one).
    bool Compiled() const;
    bool Execute();
    const std::vector<CompilerMessage>& CompilerMessages() const;
    int CompilerMessageCount() const { return int(CompilerMessages().size()); }

    // Registration from the compile event. A declaration that cannot be parsed
    // throws std::invalid_argument; a call outside the event throws std::logic_error.
    void AddFunction(NativeFunction fn, std::string_view declaration);
    void AddRegisteredVariable(std::string_view name, std::string_view typeName);
    // From the execute event (or later): binds a registered variable; the engine does not own obj.
    bool SetVarToInstance(std::string_view name, Object* obj);

    // Calls a routine of the loaded program. Throws ScriptError with
    // "Unknown Procedure", "Too many parameters", "Not enough parameters" or
    // the runtime error of the call.
    ScriptValue ExecuteFunction(const std::vector<ScriptValue>& args, std::string_view name);
    // The loaded program declares a routine of this name (any letter case).
    bool HasFunction(std::string_view name) const;

    bool HasRuntimeError() const;
    const RuntimeErrorInfo& ExecError() const;
    // Ends the running script as soon as possible; callable from any thread
    // and from native routines.
    void Stop();
    // Stops the running script and refuses every later Execute and
    // ExecuteFunction with "Script stopped" until Resume: for a host whose run
    // ended (a time-out, a signal) between two calls into the script.
    // Callable from any thread.
    void Halt();
    void Resume();
    bool Running() const;
    // A run is still unwinding after Stop.
    bool Stopping() const;

    // Classes persist across compilations. parent may be empty (TObject).
    ClassBuilder RegisterClass(std::string_view name, std::string_view parent = "TObject");

    std::function<void(Engine&)> OnCompile;
    std::function<void(Engine&)> OnExecute;
    std::function<void(Engine&)> OnAfterExecute;
    std::function<void(Engine&, const LineEvent&)> OnLine;
    // Called about every YieldIntervalMs from a running script, between two
    // instructions (at a jump or a call), so that a host keeps its windows alive
    // and can Stop a script that never waits. The host's events may run other
    // routines of the script there, as during a waiting native routine.
    std::function<void(Engine&)> OnYield;
    int YieldIntervalMs = 50;
    // The host's events ran (a waiting routine's loop): no yield is due yet.
    // Any thread may call it.
    void EventsProcessed();

    // The compiled program's instructions as text, for engine developers.
    std::string Disassemble() const;

private:
    // The engine's state, defined in src/EngineImpl.h. Only the engine's own
    // classes reach it.
    struct Impl;
    friend class DebugEngine;
    friend class ClassBuilder;
    Impl& impl() { return *impl_; }
    const Impl& impl() const { return *impl_; }
    std::unique_ptr<Impl> impl_;
};

} // namespace pascal
