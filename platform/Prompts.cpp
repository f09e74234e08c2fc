/*
 * Holds the process-wide Prompts pointer and a console fallback, and implements ConsolePrompts,
 * which prints each request as one line and answers with the given default. prompts() returns the
 * installed object when there is one, else the console instance. setPrompts replaces the pointer
 * outright. PromptsScope saves the current pointer when built and puts it back when destroyed, so
 * nested scopes must end in reverse order of creation. The pointer is not owned, so an installed
 * object must outlive its use.
 */
#include "platform/Prompts.h"

#include "platform/ConsoleOutput.h"
#include "platform/ConsolePrompts.h"

namespace quillo {

namespace {
Prompts* current = nullptr;

Prompts& consolePrompts()
{
    // A function-local static is built on first use only, so a program that installs its own
    // prompts before any call never constructs it.
    static ConsolePrompts console;
    return console;
}
} // namespace

Prompts& prompts()
{
    return current ? *current : consolePrompts();
}
void setPrompts(Prompts* p)
{
    current = p;
}

// Captures the outgoing pointer, null included, so the destructor restores exactly what was
// active, the console fallback too.
PromptsScope::PromptsScope(Prompts& p) : previous_(current)
{
    current = &p;
}
PromptsScope::~PromptsScope()
{
    current = previous_;
}

// ---- ConsolePrompts ----

void ConsolePrompts::print(const QString& line)
{
    PrintLine(line, out_);
}

void ConsolePrompts::showMessage(const QString& text, MessageKind kind, const QString& caption)
{
    // Indexed by the enum value, so the order must match MessageKind. E.g. Warning with caption
    // "Save" prints "Warning (Save): text".
    static const char* const labels[] = {"Message", "Information", "Warning", "Error"};
    QString head = QString::fromLatin1(labels[int(kind)]);
    if (!caption.isEmpty())
        head += QStringLiteral(" (%1)").arg(caption);
    print(head + QStringLiteral(": ") + text);
}

bool ConsolePrompts::confirm(const QString& text, const QString& caption, bool defaultYes)
{
    Q_UNUSED(caption);
    // The line records both the question and the answer taken, so a log of an unattended run shows
    // what was decided.
    print(QStringLiteral("Question: %1 -> %2").arg(text, defaultYes ? QStringLiteral("Yes") : QStringLiteral("No")));
    return defaultYes;
}

Answer ConsolePrompts::ask(const QString& text, const QString& caption, Answer defaultAnswer)
{
    Q_UNUSED(caption);
    // Indexed by the Answer value; the order must stay Yes, No, Cancel.
    static const char* const names[] = {"Yes", "No", "Cancel"};
    print(QStringLiteral("Question: %1 -> %2").arg(text, QLatin1String(names[int(defaultAnswer)])));
    return defaultAnswer;
}

std::optional<QString> ConsolePrompts::askText(const QString& caption, const QString& prompt, const QString& initial,
                                               bool hidden)
{
    // A box with only a caption (Readln's question) says the caption.
    print(QStringLiteral("Input: %1 -> %2")
              .arg(prompt.isEmpty() ? caption : prompt, hidden ? QStringLiteral("(hidden)") : initial));
    // Hidden input only masks the printed line; the initial value is still returned, and this
    // never yields nullopt.
    return initial;
}

QString ConsolePrompts::chooseDirectory(const QString& caption, const QString&)
{
    // An empty string is the same result a cancelled chooser gives.
    print(QStringLiteral("Folder: %1 -> (none)").arg(caption));
    return {};
}

QString ConsolePrompts::chooseOpenFile(const QString& caption, const QString&, const QString&)
{
    print(QStringLiteral("Open file: %1 -> (none)").arg(caption));
    return {};
}

QString ConsolePrompts::chooseSaveFile(const QString& caption, const QString&, const QString&, QString*)
{
    print(QStringLiteral("Save file: %1 -> (none)").arg(caption));
    return {};
}

} // namespace quillo
