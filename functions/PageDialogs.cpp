#include "functions/PageDialogs.h"

#include "platform/ConsoleOutput.h"
#include "platform/ConsolePrompts.h"
#include "browser/PageDriver.h"
#include "platform/Prompts.h"

namespace quillo::script {

namespace {

const QString kCaption = QStringLiteral("Message from webpage");

// A page writes what it likes: on a console its text is one line with its
// control characters escaped, so that it can neither move the cursor nor start
// a line that looks like the program's. A dialog box shows it as it is.
browser::PageDialog forPrompts(browser::PageDialog dialog)
{
    if (dynamic_cast<ConsolePrompts*>(&prompts())) {
        dialog.message = EscapeControls(dialog.message);
        dialog.defaultText = EscapeControls(dialog.defaultText);
    }
    return dialog;
}

browser::DialogAnswer ask(const browser::PageDialog& page)
{
    using Kind = browser::PageDialog::Kind;
    const browser::PageDialog dialog = forPrompts(page);
    switch (dialog.kind) {
    case Kind::Alert:
        prompts().showMessage(dialog.message, MessageKind::Warning, kCaption);
        return {true, {}};
    case Kind::Confirm:
        return {prompts().confirm(dialog.message, kCaption, true), {}};
    case Kind::BeforeUnload:
        return {prompts().confirm(QStringLiteral("Are you sure you want to leave this page?"), kCaption, true), {}};
    case Kind::Prompt: {
        std::optional<QString> text = prompts().askText(kCaption, dialog.message, dialog.defaultText);
        if (text && *text == dialog.defaultText)
            text = page.defaultText; // the default answer as the page gave it
        return {text.has_value(), text.value_or(QString())};
    }
    }
    return {true, {}};
}

} // namespace

void RoutePageDialogsToPrompts()
{
    browser::PageDriver::setDialogHandler(ask);
}

} // namespace quillo::script
