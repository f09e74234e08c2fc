/*
 * Connects the script host's MsgBox, InputBox and CreateObject to this program's Qt prompts and
 * its linked objects. askWithButtons turns a button code into a prompt call and an answer code.
 * PromptsPrompter passes both prompts through to it and to askText. useLinkedHostObjects registers
 * makeLinkedObject and one static prompter with setHostObjects.
 */
#include "activescript/LinkedObjects.h"

#include "activescript/FileSystemObject.h"
#include "platform/Prompts.h"

namespace activescript {

namespace {

// Takes the length from the std::string, so embedded zero bytes are kept.
QString q(const std::string& s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

} // namespace

int askWithButtons(const std::string& text, int buttons, const std::string& title)
{
    using quillo::MessageKind;
    // Bits 0x70 choose the icon kind: 16, 48 and 64 map to Error, Warning and Information, and any
    // other value is Plain.
    const int kind = buttons & 0x70;
    const MessageKind messageKind = kind == 16   ? MessageKind::Error
                                    : kind == 48 ? MessageKind::Warning
                                    : kind == 64 ? MessageKind::Information
                                                 : MessageKind::Plain;
    switch (buttons & 7) {
    case 1: // OK/Cancel
        return quillo::prompts().confirm(q(text), q(title), true) ? 1 : 2;
    case 3: // Yes/No/Cancel
    case 4: // Yes/No
        // The third argument is true only when none of the 0x300 bits are set. For example, 0x104
        // takes this case with false.
        return quillo::prompts().confirm(q(text), q(title), (buttons & 0x300) == 0) ? 6 : 7;
    case 5: // Retry/Cancel
        return quillo::prompts().confirm(q(text), q(title), true) ? 4 : 2;
    // Any low-bits value without its own case, 0, 2, 6 and 7 included, shows a message and answers
    // 1.
    default:
        quillo::prompts().showMessage(q(text), messageKind, q(title));
        return 1;
    }
}

int PromptsPrompter::msgBox(const std::string& text, int buttons, const std::string& title)
{
    return askWithButtons(text, buttons, title);
}

bool PromptsPrompter::inputBox(const std::string& prompt, const std::string& title, std::string& value)
{
    const auto answer = quillo::prompts().askText(q(title), q(prompt), q(value));
    if (!answer)
        return false;
    // The value is written back only when the prompt returned an answer, so a cancel leaves the
    // caller's text as it was.
    value = answer->toUtf8().toStdString();
    return true;
}

std::shared_ptr<vbscript::Object> makeLinkedObject(const std::string& progId)
{
    if (vbscript::sameName(progId, "Scripting.FileSystemObject"))
        return createFileSystemObject();
    if (vbscript::sameName(progId, "WScript.Shell"))
        return createShellObject();
    return nullptr;
}

void useLinkedHostObjects()
{
    // The prompter is static because setHostObjects keeps its address after this returns.
    static PromptsPrompter prompter;
    setHostObjects(makeLinkedObject, &prompter);
}

} // namespace activescript
