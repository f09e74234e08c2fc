#include "authoring/WizardScript.h"

#include "platform/AtomicFile.h"
#include "platform/Prompts.h"
#include "browser/PageDriver.h" // RecordingEngine.h holds one
#include "recording/RecordingEngine.h"
#include "core/Session.h"

#include <QDir>
#include <QFileInfo>

namespace quillo::authoring {

QStringList WizardTemplate()
{
    return {QStringLiteral("program ;"),
            QString(),
            QStringLiteral("{ Process events here }"),
            QString(),
            QString(),
            QStringLiteral("{ This is the main program body. }"),
            QStringLiteral("begin"),
            QStringLiteral("  Navigate('');"),
            QStringLiteral("end.")};
}

void ReplaceLines(QStringList& lines, const QString& word, const QString& text)
{
    for (QString& line : lines)
        if (line.contains(word, Qt::CaseInsensitive) && !line.contains(QLatin1Char('{')))
            line = text;
}

void InsertLine(QStringList& lines, int index, const QString& text)
{
    lines.insert(qBound(0, index, int(lines.size())), text);
}

int FindLastLine(const QStringList& lines, const QString& text)
{
    for (int i = int(lines.size()) - 1; i >= 0; --i)
        if (lines[i].contains(text, Qt::CaseInsensitive))
            return i;
    return -1;
}

QString ProgramNameError(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.contains(QLatin1Char(' ')))
        return QStringLiteral("Spaces are not allowed in Program Name.");
    if (trimmed.contains(QLatin1Char('.')))
        return QStringLiteral("The period character is not allowed in Program Name.");
    return {};
}

void ApplyProgramName(QStringList& lines, const QString& name)
{
    const QString trimmed = name.trimmed();
    if (!trimmed.isEmpty())
        ReplaceLines(lines, QStringLiteral("program"), QStringLiteral("program ") + trimmed + QLatin1Char(';'));
}

void ApplyAddress(QStringList& lines, const QString& address)
{
    ReplaceLines(lines, QStringLiteral("navigate"),
                 QStringLiteral("  Navigate('") + address.trimmed() + QStringLiteral("');"));
}

void AddEventProcedure(QStringList& lines)
{
    InsertLine(lines, 3, QStringLiteral("procedure OnDocumentComplete(URL : string);"));
    InsertLine(lines, 4, QStringLiteral("begin"));
    InsertLine(lines, 5, QString());
    InsertLine(lines, 6, QStringLiteral("end;"));
}

void AddCondition(QStringList& lines, Condition kind, const QString& address)
{
    // The recorder's rule: each block acts on its step's page once.
    script::StringScriptLines text;
    text.setLines(lines);
    script::DeclareStepCounter(text);
    const int step = script::NextStep(text);
    script::MoveStepOnTo(text, step, QStringLiteral("    "));
    lines = text.lines();
    const int i = FindLastLine(lines, QStringLiteral("procedure OnDocumentComplete"));
    const QString literal = script::PascalString(address);
    const QString test = kind == Condition::IsPartOf ? QStringLiteral("IsPartOf(") + literal + QStringLiteral(", URL)")
                                                     : QStringLiteral("(URL = ") + literal + QLatin1Char(')');
    InsertLine(lines, i + 2, QStringLiteral("  ") + script::StepCondition(step, test));
    InsertLine(lines, i + 3, QStringLiteral("  begin"));
    InsertLine(lines, i + 4, QString());
    InsertLine(lines, i + 5, QStringLiteral("  end;"));
}

QString WizardScriptFile(const QString& name, ScriptAccess access, ScriptType type)
{
    const QString folder = access == ScriptAccess::User ? UserDir : GenericDir;
    if (name.contains(QStringLiteral(".nbl")) || name.contains(QStringLiteral(".nbs")))
        return folder + name;
    return folder + name + (type == ScriptType::Logon ? QStringLiteral(".nbl") : QStringLiteral(".nbs"));
}

QString SaveWizardScript(const QStringList& lines, const QString& name, ScriptAccess access, ScriptType type,
                         const std::function<void()>& rebuildTree)
{
    const QString file = WizardScriptFile(name.trimmed(), access, type);
    QDir().mkdir(access == ScriptAccess::User ? UserDir : GenericDir);
    if (QFileInfo::exists(file) &&
        !prompts().confirm(file + QStringLiteral(" already exists. Do you want to replace it?")))
        return {};
    writeSharedFileAtomically(file, (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8(), 0644);
    if (rebuildTree)
        rebuildTree();
    prompts().showMessage(QStringLiteral("Script saved as ") + file, MessageKind::Information);
    return file;
}

} // namespace quillo::authoring
