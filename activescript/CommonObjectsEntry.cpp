// The common objects module (CommonObjectsModule.h): making the objects,
// waiting for what their asynchronous requests report, and a run's stop.

#include "activescript/CommonObjects.h"

extern "C" {

__attribute__((visibility("default"))) void quillo_commonobjects_make(const char* progId,
                                                                      std::shared_ptr<vbscript::Object>& made)
{
    made = activescript::makeCommonObject(progId);
}

__attribute__((visibility("default"))) void quillo_commonobjects_wait(int64_t ms)
{
    activescript::waitForCommonEvents(ms, false);
}

__attribute__((visibility("default"))) void quillo_commonobjects_cancel()
{
    activescript::cancelCommonTransfers();
}

} // extern "C"
