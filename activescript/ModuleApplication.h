// For a module that a program without Qt loads: Qt's application object.
#pragma once

namespace activescript {

// Makes one for the rest of the process unless there is one: QJSEngine and
// QProcess want it.
void ensureApplication();

} // namespace activescript
