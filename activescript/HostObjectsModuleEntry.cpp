// The host objects module (HostObjectsModule.h): the linked host objects, and
// the process prompts of the module, which are those of a batch run.

#include "activescript/HostObjectsModule.h"
#include "activescript/LinkedObjects.h"
#include "activescript/ModuleApplication.h"

extern "C" {

__attribute__((visibility("default"))) void quillo_hostobjects_make(const char* progId,
                                                                    std::shared_ptr<vbscript::Object>& made)
{
    activescript::ensureApplication();
    made = activescript::makeLinkedObject(progId);
}

__attribute__((visibility("default"))) vbscript::Prompter* quillo_hostobjects_prompter()
{
    static activescript::PromptsPrompter prompter;
    return &prompter;
}

} // extern "C"
