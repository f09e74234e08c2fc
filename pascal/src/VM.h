#pragma once

// The byte-code interpreter. One VM per engine; it keeps the loaded
// program's globals between calls and allows nested calls from natives.

#include "pascal/src/Bytecode.h"
#include "pascal/src/Preprocess.h"

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace pascal {

// Exceptions raised by scripts and by the engine itself.
class ExceptionObject : public Object {
public:
    explicit ExceptionObject(std::string msg) : message(std::move(msg)) { }
    std::string message;
    bool located = false;
    int procNo = -1, pc = -1, pos = -1;
};

// Thrown by built-in routines to raise a script exception of a given class.
enum class ErrClass {
    Exception,
    Convert,
    Range,
    DivByZero,
    List
};
struct ScriptRaise : std::runtime_error {
    ScriptRaise(ErrClass c, const std::string& msg) : std::runtime_error(msg), cls(c) { }
    ErrClass cls;
};

// A script exception that left the outermost frame of a run.
struct Uncaught {
    ObjBox* box; // holds one reference
};
// The run was stopped.
struct Aborted { };

struct CallFrame {
    const Function* fn;
    const Ins* ip; // the instruction being executed (the CALL while a callee runs)
    Value* base;
    size_t pinBase; // height of the pin stack when the frame was entered
    int64_t held;   // bytes of slots and local blocks of this frame and those below it
};

struct StdClasses {
    const ClassInfo *tobject = nullptr, *exception = nullptr, *convertError = nullptr, *divByZero = nullptr,
                    *rangeError = nullptr, *listError = nullptr;
};

class VM {
public:
    VM(Engine& engine, const StdClasses& classes);
    ~VM();

    void load(Program* prog);
    void unload();
    void resetGlobals();

    // Runs the main block / a routine; script errors leave as Uncaught, a stop as Aborted.
    void runMain();
    Value callFunction(const Function* f, const std::vector<Value>& args, const std::vector<uint8_t>& owned);

    ObjBox* makeException(const ClassInfo* cls, const std::string& msg);
    const ClassInfo* errClass(ErrClass c) const;
    std::string exceptionText(ObjBox* box) const;
    void locate(ObjBox* box, const CallFrame& f) const;
    RuntimeErrorInfo errorInfo(ObjBox* box) const;

    Engine& engine;
    const StdClasses& classes;
    std::atomic<bool> stopFlag {false};
    // A halt keeps stopFlag set across runs (Engine::Halt).
    std::atomic<bool> halted {false};
    // Set about every Engine::YieldIntervalMs while the outermost run goes on and
    // Engine::OnYield is set; the next jump or call hands control to OnYield.
    std::atomic<bool> yieldFlag {false};
    // Where an offset of the compiled text comes from: file number, offset there, row, column.
    void place(int pos, int& file, int& filePos, int& row, int& col) const;
    SourceMap sourceMap; // files[0] is the main text
    int activeRuns() const { return runDepth_; }
    const std::vector<CallFrame>& frames() const { return frames_; }
    Value* globals() { return stack_.get(); }

private:
    void execute(size_t entry);
    void executeLoop(size_t entry);
    // The bytes the frames would hold with a frame of f on top.
    int64_t heldWith(const Function* f) const;
    Value* topOfStack() const;
    void releaseFrame(const CallFrame& f, bool keepResult);
    void unwindTo(size_t entry);
    // After a callee frame at calleeBase is gone: the caller's managed slots it
    // overlapped hold values the callee already released or raw data.
    static void scrubCaller(const CallFrame& caller, const Value* calleeBase, bool keepResult);

    void unpinTo(size_t height);

    Program* prog_ = nullptr;
    // Blocks kept alive while a var argument points into them.
    std::vector<RcObj*> pins_;
    std::unique_ptr<Value[]> stack_;
    Value* stackEnd_ = nullptr;
    std::vector<CallFrame> frames_;
    size_t maxFrames_;
    int runDepth_ = 0;
};

} // namespace pascal
