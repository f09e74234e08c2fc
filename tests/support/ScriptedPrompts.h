// Prompts for tests: records every prompt in order and answers from a queue.
// A question with no queued answer takes its default, as an unattended run would.
#pragma once

#include "platform/Prompts.h"

#include <QList>
#include <QVariant>

namespace quillo {

struct PromptRecord {
    enum Kind {
        Message,
        Confirm,
        Question,
        Text,
        Directory,
        OpenFile,
        SaveFile
    };
    Kind kind;
    QString text; // message text, question or prompt
    QString caption;
    MessageKind messageKind = MessageKind::Plain;
    bool hidden = false; // a line of input whose characters are not shown
};

class ScriptedPrompts : public Prompts {
public:
    // Queued answers: bool for confirm and for Yes/No of ask, QString for text
    // and choosers, a QStringList {file, filter entry} for a save chooser that
    // reports its filter, an invalid QVariant for "cancel".
    void answer(const QVariant& value) { answers_.append(value); }

    const QList<PromptRecord>& records() const { return records_; }
    // The start folder and the filters the last save chooser was given.
    QString lastSaveStart() const { return saveStart_; }
    QString lastSaveFilter() const { return saveFilter_; }
    // The texts of every prompt so far, in order.
    QStringList texts() const;
    void clear()
    {
        records_.clear();
        answers_.clear();
    }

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
    std::optional<QVariant> next();
    QString chooser(PromptRecord::Kind kind, const QString& caption);

    QList<PromptRecord> records_;
    QList<QVariant> answers_;
    QString saveStart_;
    QString saveFilter_;
};

} // namespace quillo
