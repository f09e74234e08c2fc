#include "tests/support/ScriptedPrompts.h"

namespace quillo {

QStringList ScriptedPrompts::texts() const
{
    QStringList out;
    for (const auto& r : records_)
        out << r.text;
    return out;
}

std::optional<QVariant> ScriptedPrompts::next()
{
    if (answers_.isEmpty())
        return std::nullopt;
    return answers_.takeFirst();
}

void ScriptedPrompts::showMessage(const QString& text, MessageKind kind, const QString& caption)
{
    records_.append({PromptRecord::Message, text, caption, kind});
}

bool ScriptedPrompts::confirm(const QString& text, const QString& caption, bool defaultYes)
{
    records_.append({PromptRecord::Confirm, text, caption});
    const auto a = next();
    return a ? a->toBool() : defaultYes;
}

Answer ScriptedPrompts::ask(const QString& text, const QString& caption, Answer defaultAnswer)
{
    records_.append({PromptRecord::Question, text, caption});
    const auto a = next();
    if (!a)
        return defaultAnswer;
    if (!a->isValid())
        return Answer::Cancel;
    return a->toBool() ? Answer::Yes : Answer::No;
}

std::optional<QString> ScriptedPrompts::askText(const QString& caption, const QString& prompt, const QString& initial,
                                                bool hidden)
{
    records_.append({PromptRecord::Text, prompt, caption, MessageKind::Plain, hidden});
    const auto a = next();
    if (!a)
        return initial;
    if (!a->isValid())
        return std::nullopt;
    return a->toString();
}

QString ScriptedPrompts::chooser(PromptRecord::Kind kind, const QString& caption)
{
    records_.append({kind, caption, caption});
    const auto a = next();
    return a && a->isValid() ? a->toString() : QString();
}

QString ScriptedPrompts::chooseDirectory(const QString& caption, const QString&)
{
    return chooser(PromptRecord::Directory, caption);
}

QString ScriptedPrompts::chooseOpenFile(const QString& caption, const QString&, const QString&)
{
    return chooser(PromptRecord::OpenFile, caption);
}

QString ScriptedPrompts::chooseSaveFile(const QString& caption, const QString& start, const QString& filter,
                                        QString* selectedFilter)
{
    records_.append({PromptRecord::SaveFile, caption, caption});
    saveStart_ = start;
    saveFilter_ = filter;
    const auto a = next();
    if (!a || !a->isValid())
        return {};
    if (a->typeId() == QMetaType::QStringList) {
        const QStringList pair = a->toStringList();
        if (selectedFilter)
            *selectedFilter = pair.value(1);
        return pair.value(0);
    }
    // A plain name: the dialog's first filter stays chosen.
    if (selectedFilter)
        *selectedFilter = filter.section(QStringLiteral(";;"), 0, 0);
    return a->toString();
}

} // namespace quillo
