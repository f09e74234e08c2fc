#pragma once

// Engine::Impl, the engine's state behind pascal/Engine.h: scopes, natives,
// classes, the compiled program and the VM.

#include "pascal/src/Compiler.h"
#include "pascal/src/StdLib.h"
#include "pascal/src/VM.h"

#include "pascal/Engine.h"

namespace pascal {

struct Engine::Impl {
    Impl();
    ~Impl();

    // Before the VM and the program, whose frees it counts.
    HeapAccount account;
    std::vector<std::string> lines;
    EngineOptions options;

    TypePool sysTypes;
    StdTypes std;
    Scope system;
    Scope classScope; // host classes, persistent
    Scope host;       // rebuilt for every compilation
    OuterScopes outer;
    std::vector<std::unique_ptr<NativeEntry>> stdNatives;
    std::vector<std::unique_ptr<ClassInfo>> classes;
    StdClasses stdClasses;

    std::vector<std::unique_ptr<NativeEntry>> hostNatives; // from the compile event
    std::vector<std::pair<std::string, Type*>> regVars;
    bool inCompileEvent = false;
    bool registeringStd = false;

    std::unique_ptr<Program> prog;
    std::unique_ptr<VM> vm;
    std::vector<CompilerMessage> messages;
    RuntimeErrorInfo error;
    bool hasError = false;

    ClassInfo& newClass(Scope& scope, std::string_view name, std::string_view parent);
    // Sets the file, file offset, row and column of a message from an offset of the compiled text.
    void place(int pos, CompilerMessage& m) const;
    // Clears the last run's stop for a new run; false (with "Script stopped"
    // as the error) while the engine is halted.
    bool beginRun();
};

} // namespace pascal
