// Scripting.Dictionary: keys and items in the order they were added, keys of
// any scalar subtype or objects, compared as text or binary (CompareMode).
#pragma once

#include "vbscript/Object.h"

#include <memory>

namespace activescript {

std::shared_ptr<vbscript::Object> createDictionary();

} // namespace activescript
