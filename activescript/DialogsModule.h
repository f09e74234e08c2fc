// The dialogs of interactive use, in a module of their own: a program that only
// sometimes shows a dialog loads Qt Widgets when it does, not at every start.
#pragma once

#include <QString>

namespace quillo {
class Prompts;
}

namespace activescript {

class DialogsModule {
public:
    DialogsModule() = default;
    DialogsModule(const DialogsModule&) = delete;
    DialogsModule& operator=(const DialogsModule&) = delete;
    // Ends the dialogs' application object.
    ~DialogsModule();

    // Loads the module and starts its application object (none may exist yet;
    // argv[0] names the program). Returns the prompts that show real dialogs, or
    // null with error saying why.
    quillo::Prompts* open(char* programName, QString* error);

private:
    void (*close_)() = nullptr;
};

} // namespace activescript
