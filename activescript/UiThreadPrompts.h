// Prompts that may be called from a script's worker thread: each question is
// asked by the wrapped prompts on the user-interface thread, and the worker
// waits for the answer.
#pragma once

#include "platform/Prompts.h"

namespace activescript {

class UiThreadPrompts : public quillo::Prompts {
public:
    explicit UiThreadPrompts(quillo::Prompts& target) : target_(target) { }
    void showMessage(const QString& text, quillo::MessageKind kind, const QString& caption) override;
    bool confirm(const QString& text, const QString& caption, bool defaultYes) override;
    quillo::Answer ask(const QString& text, const QString& caption, quillo::Answer defaultAnswer) override;
    std::optional<QString> askText(const QString& caption, const QString& prompt, const QString& initial,
                                   bool hidden) override;
    QString chooseDirectory(const QString& caption, const QString& start) override;
    QString chooseOpenFile(const QString& caption, const QString& start, const QString& filter) override;
    QString chooseSaveFile(const QString& caption, const QString& start, const QString& filter,
                           QString* selectedFilter) override;

private:
    quillo::Prompts& target_;
};

} // namespace activescript
