// The common objects (HTTP, XML, ADODB.Stream, WScript.Network) live in a
// module (libquillo-commonobjects.so, CommonObjects.h) loaded the first time
// a script creates one: a run that uses none does not load libcurl or libxml2.
#pragma once

#include "vbscript/Object.h"

#include <cstdint>
#include <memory>
#include <string>

namespace activescript {

// One of the module's ProgIDs (MSXML2.XMLHTTP, ADODB.Stream, ...).
bool isCommonProgId(const std::string& progId);
// Its object; raises 429 naming the module when the module cannot be loaded.
std::shared_ptr<vbscript::Object> createCommonObject(const std::string& progId);
// WScript.Sleep: waits ms milliseconds; once the module is loaded, the
// asynchronous requests' events are delivered meanwhile.
void sleepDeliveringEvents(int64_t ms);
// Thread-safe, for a stop of the run: the module's transfers under way end
// as canceled and its waits return. Nothing when the module is not loaded.
void cancelCommonObjects();

using CommonObjectsMakeFn = void (*)(const char* progId, std::shared_ptr<vbscript::Object>& made);
using CommonObjectsWaitFn = void (*)(int64_t ms);
using CommonObjectsCancelFn = void (*)();

} // namespace activescript
