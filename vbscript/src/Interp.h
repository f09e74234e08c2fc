#pragma once

// The interpreter's state around the VM (VM.cpp): frames, calls with ByRef
// arguments, named objects, late binding, steps, the Err object and instances
// of script classes.

#include "vbscript/src/Ast.h"
#include "vbscript/src/Locale.h"
#include "vbscript/Engine.h"

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <random>

namespace vbscript {

class ClassInstance;
class ErrObject;

enum class Flow : uint8_t {
    Normal,
    ExitDo,
    ExitFor,
    ExitProc,
};

struct Frame {
    Proc* proc = nullptr;
    std::vector<Variant> own;
    std::vector<Variant*> slots; // own values or the caller's variables (ByRef)
    bool rebound = false;        // a slot points at a caller's variable
    // The code whose other places (Code::places past the frame's slots)
    // follow the frame's slots, found as its call started.
    const void* placesOf = nullptr;
    std::shared_ptr<ClassInstance> me;
    std::vector<Variant> with;
    bool resumeNext = false;
};

// Global variables: they never move once made (ByRef arguments point at them),
// and reading one is two loads, not a deque's arithmetic.
class Slots {
public:
    [[gnu::always_inline]] Variant& operator[](size_t i) { return chunks_[i >> kShift][i & kMask]; }
    size_t size() const { return size_; }
    void emplace_back()
    {
        if ((size_ >> kShift) == chunks_.size())
            chunks_.push_back(std::make_unique<Variant[]>(kMask + 1));
        ++size_;
    }
    void resize(size_t n)
    {
        while (size_ < n)
            emplace_back();
    }

private:
    static constexpr size_t kShift = 8, kMask = (size_t(1) << kShift) - 1;
    std::vector<std::unique_ptr<Variant[]>> chunks_;
    size_t size_ = 0;
};

// What the engine's owner set: named objects, prompts, stop requests, limits.
struct RunControl {
    std::map<std::string, int> namedIndex;
    std::vector<std::shared_ptr<Object>> named;
    Prompter* prompter = nullptr;
    std::function<std::shared_ptr<Object>(const std::string&)> factory;
    std::atomic<bool> stopRequested {false};
    // The countdown of the interpreter that runs, which a stop request sets to
    // its last statement (Interp::step); the lock keeps the interpreter alive.
    std::mutex stopLock;
    std::atomic<uint32_t>* countdown = nullptr;
    std::function<bool()> hook;
    uint32_t hookInterval = 10000;
    uint64_t stepLimit = 0;
    int maxDepth = 2000;
    size_t memoryLimit = kDefaultMemoryLimit; // growth of the heap during a run; 0: none
    bool fastPaths = true; // the compiler's fast paths of statements (FastPaths.h)
};

struct VmState;

// The memory limit of the running script on this thread (Memory.cpp); runs
// nest (a host's script inside a script), each with its own.
class MemoryWatch {
public:
    MemoryWatch(size_t limit, const std::atomic<bool>& stop);
    ~MemoryWatch();
    MemoryWatch(const MemoryWatch&) = delete;
    MemoryWatch& operator=(const MemoryWatch&) = delete;
    void look(size_t coming);
    size_t pending_ = 0; // bytes noted since the last look

private:
    size_t limit_, baseline_;
    const std::atomic<bool>& stop_;
    MemoryWatch* outer_;
};

class Interp {
public:
    Interp(Program& program, RunControl& control);
    ~Interp();
    void runMain();
    // Execute: run-time code in the scope of the running code; ExecuteGlobal: at the top level.
    void runFragment(Block& block);
    void runGlobal(Block& block);
    // Globals declared by code compiled at run time get their slots.
    void syncGlobals();
    void dispose(ClassInstance* raw);
    const uint64_t id;      // tells interpreters apart, for code that holds their variables' addresses
    Frame* frame = nullptr; // the frame of the running procedure or global code

    // VM.cpp: compiled code (Bytecode.h), compiled on first use.
    Flow runCode(Block& block, Frame& f);
    Variant evalCode(Expr& e, Frame& f);
    // A call of p in the frame f, filled with its arguments (a pending call's
    // holds the arrays whose elements it passed ByRef); a Function's or
    // Property Get's result into out.
    void invoke(Proc& p, Frame& f, Variant& out);
    std::unique_ptr<VmState> vm;

    // Interp.cpp
    Variant callWithValues(Proc& p, Args& args, std::shared_ptr<ClassInstance> me);
    // holder: the name the target was read from, for "Object required" (else name).
    Variant callObject(const Variant& target, std::string_view name, Args& args, std::string_view holder = {});
    void putObject(const Variant& target, std::string_view name, Args& args, const Variant& value,
                   std::string_view holder = {});
    std::shared_ptr<ClassInstance> instantiate(ClassDef& cls);
    Variant& element(Variant& array, Args& index);           // raises 9/13
    Variant& element(Variant& array, const Variant& index);

    void bindDeferred(Expr& e, Frame& f);
    // Before each statement: the stop request, the step limit and the hook are
    // looked at when a countdown runs out, not at every statement. A stop
    // request sets the countdown to 1 (Engine::stop), so the next statement
    // looks at it. Only this thread counts down: a plain load and store.
    [[gnu::always_inline]] void step()
    {
        const uint32_t left = countdown_.load(std::memory_order_relaxed) - 1;
        countdown_.store(left, std::memory_order_relaxed);
        if (left == 0)
            checkpoint();
    }
    void checkpoint();
    // Breaks reference cycles between instances when the engine goes.
    void releaseAll();
    std::vector<std::weak_ptr<ClassInstance>> instances;

    Program& program;
    RunControl& control;
    Slots globals;
    std::shared_ptr<ErrObject> err;
    std::mt19937 random {12345};
    float lastRandom = 0;
    int depth = 0;
    const LocaleFormats* locale = &defaultLocale(); // SetLocale's, the thread's while the script runs

private:
    std::deque<ClassInstance*> disposing_;
    uint64_t steps_ = 0;     // statements up to the last checkpoint
    std::atomic<uint32_t> countdown_ {1}; // statements to the next checkpoint
    uint32_t hookDue_ = 0;   // statements to the next call of the hook
    uint32_t lastInterval_ = 1;
    uint32_t memoryDue_ = 0; // checkpoints, the memory looked at every 16th
    bool stopping_ = false;  // the run was told to stop
    static constexpr uint32_t kStopCheckInterval = 4096;
};

// An instance of a script class.
class ClassInstance : public Object, public std::enable_shared_from_this<ClassInstance> {
public:
    ClassInstance(Interp& interp, ClassDef& cls);
    ~ClassInstance() override;
    std::string typeName() const override { return cls.name; }
    bool call(std::string_view name, Args& args, Variant& result) override;
    bool put(std::string_view name, Args& args, const Variant& value) override;
    bool isMethod(std::string_view name) const override;
    // Access from inside the class: private members too.
    bool callMember(const std::string& lower, Args& args, Variant& result, bool inside);
    bool putMember(const std::string& lower, Args& args, const Variant& value, bool inside);
    Interp* interp;
    ClassDef& cls;
    std::vector<Variant> fields;
};

// The Err object.
class ErrObject : public Object {
public:
    std::string typeName() const override { return "ErrObject"; }
    bool call(std::string_view name, Args& args, Variant& result) override;
    bool put(std::string_view name, Args& args, const Variant& value) override;
    bool isMethod(std::string_view name) const override;
    void set(const ScriptError& e);
    void clear();
    int64_t number = 0;
    std::string description, source, helpFile;
    int64_t helpContext = 0;
};

// A shared array about to be changed gets its own copy, unless elements are passed ByRef.
void unshare(Variant& v);

// RegExp.cpp: the object of "New RegExp".
std::shared_ptr<Object> makeRegExp();

// Builtins.cpp: the standard functions and constants.
Builtin findBuiltin(const std::string& lower);
// Compiler.cpp: text functions that only read their arguments (Chr, Left,
// Mid, ...), which APPEND calls for a part when their arguments are quiet.
bool textFunction(Builtin fn);
const Variant* findConstant(const std::string& lower);
std::string lowerCase(std::string_view s);

} // namespace vbscript
