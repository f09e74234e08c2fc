// Prompts for unattended runs: messages go to standard output, questions take
// their default answer, choosers return nothing.
#pragma once

#include "platform/Prompts.h"

#include <cstdio>

namespace quillo {

class ConsolePrompts : public Prompts {
public:
    explicit ConsolePrompts(std::FILE* out = stdout) : out_(out) { }

    void showMessage(const QString& text, MessageKind kind, const QString& caption) override;
    bool confirm(const QString& text, const QString& caption, bool defaultYes) override;
    Answer ask(const QString& text, const QString& caption, Answer defaultAnswer) override;
    std::optional<QString> askText(const QString& caption, const QString& prompt, const QString& initial,
                                   bool hidden) override;
    QString chooseDirectory(const QString& caption, const QString& start) override;
    QString chooseOpenFile(const QString& caption, const QString& start, const QString& filter) override;
    QString chooseSaveFile(const QString& caption, const QString& start, const QString& filter,
                           QString* selectedFilter) override;

private:
    void print(const QString& line);
    std::FILE* out_;
};

} // namespace quillo
