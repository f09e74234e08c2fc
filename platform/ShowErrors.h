// Commands and event handlers whose errors go to the user as an error box and
// leave the program running, instead of leaving the event loop.
#pragma once

#include "platform/Prompts.h"

#include <QString>

#include <exception>

namespace quillo {

inline void ShowError(const std::exception& e)
{
    prompts().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
}

template <class Operation> auto ShowingErrors(Operation operation)
{
    return [operation] {
        try {
            operation();
        } catch (const std::exception& e) {
            ShowError(e);
        }
    };
}

} // namespace quillo
