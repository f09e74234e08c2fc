// JScript assigns to a host object's parameterized property through a call:
// d.Item("a") = 2, d("a") = 2. The script engine takes no call as an
// assignment's target, so such targets are rewritten before it compiles the
// text into a reference the prelude provides:
//   __quilloPutRef(d, "Item", ["a"]).value = 2
// The rest of the text, its lines and every other character stay as written.
#pragma once

#include <string>

namespace activescript {

std::string RewriteCallAssignments(const std::string& source);

} // namespace activescript
