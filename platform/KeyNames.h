// The key names scripts use ("ENTER", "F5", "CONTROL", ...) and their virtual-key
// codes, with the X key symbol each stands for on this platform.
#pragma once

#include <string>

namespace quillo {

// The code of a key name, compared after upper-casing; 0 for any other word.
int VirtualKeyCode(const std::string& name);

// The X key symbol for a virtual-key code; 0 when the key has none here.
unsigned long KeySymForVirtualKey(int code);

// The number of key names known.
int KeyNameCount();

} // namespace quillo
