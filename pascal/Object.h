#pragma once

namespace pascal {

// Base of every class instance a script can hold: host objects and the
// engine's own (string lists, exceptions).
class Object {
public:
    virtual ~Object() = default;
};

} // namespace pascal
