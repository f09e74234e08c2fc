// Scripting.FileSystemObject: files, folders and text streams on the local file system.
#pragma once

#include "activescript/MemberObject.h"

#include <memory>

namespace activescript {

std::shared_ptr<vbscript::Object> createFileSystemObject();
// A text stream over a text already in memory (the output of WScript.Shell's Exec).
std::shared_ptr<vbscript::Object> createReadStream(std::string text);

} // namespace activescript
