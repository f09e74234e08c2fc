#pragma once

// qscript --debug: a line-oriented debugger on a stream pair, built only on
// pascal::DebugEngine. Commands: break [FILE:]ROW, clear [FILE:]ROW, step,
// next, continue, print NAME, locals, globals, quit.

#include "qscript/Runner.h"

#include <iosfwd>

namespace qscript {

// Same exit status as run(); quitting is a normal end (0).
int debug(const Options& opts, std::istream& in, std::ostream& out, std::ostream& err);

} // namespace qscript
