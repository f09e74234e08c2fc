// A private folder of the user's for files that live while a program runs
// (generated pages, temporary scripts): never the program folder, which the
// users of one installation share.
#pragma once

#include <QString>

namespace quillo {

// $XDG_RUNTIME_DIR/<name>/ when that is set, else <cache folder>/<name>/;
// created with mode 0700 when missing. Always with a closing "/".
QString UserRuntimeFolder(const QString& name);

} // namespace quillo
