#include "activescript/ScriptEditorRules.h"

#include "platform/RuntimeFolder.h"

#include <QFile>

namespace activescript {

QString scriptFileFilter()
{
    return QStringLiteral("VB Script Files (*.vbs);;JScript Files (*.js *.jse);;Script Host Files (*.wsh);;"
                          "Text Files (*.txt);;All Files (*)");
}

QString scriptExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    const QString tail = fileName.mid(dot + 1);
    if (tail.contains(QLatin1Char('/')) || tail.contains(QLatin1Char('\\')))
        return {};
    return tail;
}

Language scriptLanguage(const QString& fileName)
{
    const QString ext = scriptExtension(fileName).toLower();
    return ext == QLatin1String("js") || ext == QLatin1String("jse") ? Language::JScript : Language::VBScript;
}

QString saveAsName(const QString& chosen, const QString& selectedFilter)
{
    if (!scriptExtension(chosen).isEmpty())
        return chosen;
    const QStringList filters = scriptFileFilter().split(QStringLiteral(";;"));
    const qsizetype index = filters.indexOf(selectedFilter);
    if (index == 0)
        return chosen + QStringLiteral(".vbs");
    if (index == 1)
        return chosen + QStringLiteral(".js");
    return chosen;
}

QString scriptErrorLine(int line, int column, const QString& description)
{
    return QStringLiteral("[Error] (%1:%2): %3").arg(line).arg(column).arg(description);
}

ScriptEditorState::RunKind ScriptEditorState::runKind() const
{
    if (CurrentFile.isEmpty() && !IsNewScript)
        return RunKind::NoScript;
    if (!UseWSH)
        return RunKind::InProgram;
    return IsNewScript ? RunKind::WshTemp : RunKind::WshFile;
}

QString ScriptEditorState::tempScriptPath()
{
    // A per-user folder, as the program folder is shared and may be read-only.
    return quillo::UserRuntimeFolder(QStringLiteral("quilloas")) + QStringLiteral("TmpActiveScript.vbs");
}

void ScriptEditorState::removeTempFiles()
{
    for (const QString& file : RunTempFiles)
        if (QFile::exists(file))
            QFile::remove(file);
    RunTempFiles.clear();
}

} // namespace activescript
