// What a JScript run gets from the program that loads the JScript module
// (JsRun.cpp): the module has its own copies of the libraries it links, so it
// uses none of the program's globals and takes all it needs of the host here.
#pragma once

#include "activescript/ScriptRun.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace activescript {

struct JsRunHost {
    const NamedObjects& objects;
    // new ActiveXObject(progId): raises as the program's CreateObject does.
    std::function<std::shared_ptr<vbscript::Object>(const std::string&)> createObject;
    std::atomic<bool>& stopRequested;
    // The engine of the current run while it runs, for JsInterruptFn.
    EngineSlot& engineSlot;
    // Bytes the process may grow by while the script runs; 0: no limit.
    int64_t memoryLimit = 0;
};

// The module's extern "C" entries: quillo_jscript_run and quillo_jscript_interrupt.
using JsRunFn = void (*)(const JsRunHost& host, const std::string& source, RunResult& result);
using JsInterruptFn = void (*)(void* engine);

} // namespace activescript
