// Prompts: every question or message to the user goes through this seam.
// Windows show real dialogs; tests use scripted answers; unattended runs use
// ConsolePrompts, which prints each message and takes the default answer.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace quillo {

// The answer to a Yes/No/Cancel question.
enum class Answer {
    Yes,
    No,
    Cancel
};

enum class MessageKind {
    Plain,
    Information,
    Warning,
    Error
};

class Prompts {
public:
    virtual ~Prompts() = default;

    // A message box with an OK button.
    virtual void showMessage(const QString& text, MessageKind kind = MessageKind::Plain,
                             const QString& caption = {}) = 0;
    // A Yes/No confirmation; true for Yes.
    virtual bool confirm(const QString& text, const QString& caption = {}, bool defaultYes = false) = 0;
    // A Yes/No/Cancel question.
    virtual Answer ask(const QString& text, const QString& caption = {}, Answer defaultAnswer = Answer::Cancel) = 0;
    // A line of input; nothing when cancelled.
    virtual std::optional<QString> askText(const QString& caption, const QString& prompt, const QString& initial = {},
                                           bool hidden = false) = 0;
    // File and folder choosers; empty when cancelled.
    virtual QString chooseDirectory(const QString& caption, const QString& start = {}) = 0;
    virtual QString chooseOpenFile(const QString& caption, const QString& start = {}, const QString& filter = {}) = 0;
    // filter lists entries separated by ";;"; selectedFilter, when given, receives the
    // entry the user chose.
    virtual QString chooseSaveFile(const QString& caption, const QString& start = {}, const QString& filter = {},
                                   QString* selectedFilter = nullptr) = 0;
};

// The process-wide prompts; ConsolePrompts until a program installs its own.
Prompts& prompts();
// Installs p (not owned); nullptr restores the console prompts.
void setPrompts(Prompts* p);

// Scoped replacement, for tests and nested hosts.
class PromptsScope {
public:
    explicit PromptsScope(Prompts& p);
    ~PromptsScope();
    PromptsScope(const PromptsScope&) = delete;
    PromptsScope& operator=(const PromptsScope&) = delete;

private:
    Prompts* previous_;
};

} // namespace quillo
