/*
 * Answers the dialogs a page raises through the application's prompts, all under one caption, once
 * RoutePageDialogsToPrompts sets ask as the PageDriver's dialog handler.
 */
#include "PageDialogs.h"

#include "Prompts.h"
#include "PageDriver.h"

namespace quillo::script {

namespace {

const QString kCaption = QStringLiteral("Message from webpage");

browser::DialogAnswer ask(const browser::PageDialog& dialog)
{
    using Kind = browser::PageDialog::Kind;
    switch (dialog.kind) {
    case Kind::Alert:
        prompts().showMessage(dialog.message, MessageKind::Warning, kCaption);
        return {true, {}};
    case Kind::Confirm:
        return {prompts().confirm(dialog.message, kCaption, true), {}};
    case Kind::BeforeUnload:
        // The leave-page question uses fixed text rather than the page's message.
        return {prompts().confirm(QStringLiteral("Are you sure you want to leave this page?"), kCaption, true), {}};
    case Kind::Prompt: {
        // A cancelled prompt answers false with empty text, while an alert is always accepted.
        const std::optional<QString> text = prompts().askText(kCaption, dialog.message, dialog.defaultText);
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
