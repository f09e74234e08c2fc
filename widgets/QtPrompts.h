// Prompts as real dialogs: message boxes, Yes/No questions, input boxes and the
// file and folder choosers of Qt Widgets.
#pragma once

#include "platform/Prompts.h"

class QWidget;

namespace quillo {

class QtPrompts : public Prompts {
public:
    // Dialogs open over the active window, else over parent, else free.
    explicit QtPrompts(QWidget* parent = nullptr) : parent_(parent) { }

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
    QWidget* owner() const;
    QWidget* parent_;
};

} // namespace quillo
