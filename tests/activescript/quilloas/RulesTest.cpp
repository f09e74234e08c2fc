// The editor window's rules: extensions, the language they choose, Save As names, error lines.

#include "activescript/ScriptEditorRules.h"

#include <gtest/gtest.h>

using namespace activescript;

// The table fixes how the extension is cut from a path. Only the text after the last dot of the
// last path part counts, with its case kept. Both '/' and '\' end a path part, so "/s/dir.d/noext"
// and "C:\dir.js\noext" have no extension. A trailing dot also gives an empty extension.
TEST(QuilloASRules, ExtensionAndLanguage)
{
    struct Case {
        const char* file;
        const char* extension;
        Language language;
    };
    // "JS" and "jse" both choose JScript, so the language check ignores case and takes both script
    // extensions. Any other extension, an empty one included, falls back to VBScript.
    const Case cases[] = {
        {"/s/a.vbs", "vbs", Language::VBScript},    {"/s/a.JS", "JS", Language::JScript},
        {"/s/a.b.jse", "jse", Language::JScript},   {"/s/noext", "", Language::VBScript},
        {"/s/dir.d/noext", "", Language::VBScript}, {"C:\\dir.js\\noext", "", Language::VBScript},
        {"/s/a.txt", "txt", Language::VBScript},    {"", "", Language::VBScript},
        {"/s/a.", "", Language::VBScript},          {"/s/.js", "js", Language::JScript},
    };
    for (const Case& c : cases) {
        const QString file = QString::fromLatin1(c.file);
        // Streaming the path into each expectation names the failing case in the output.
        EXPECT_EQ(scriptExtension(file), QString::fromLatin1(c.extension)) << c.file;
        EXPECT_EQ(scriptLanguage(file), c.language) << c.file;
    }
}

// The filter string holds five filters joined by ";;". Only the first two add an extension, and
// only to a name that has none.
TEST(QuilloASRules, SaveAsAppendsTheExtensionOfTheFirstTwoFilters)
{
    const QStringList filters = scriptFileFilter().split(QStringLiteral(";;"));
    ASSERT_EQ(filters.size(), 5);
    EXPECT_EQ(saveAsName("/s/a", filters[0]), "/s/a.vbs");
    EXPECT_EQ(saveAsName("/s/a", filters[1]), "/s/a.js");
    EXPECT_EQ(saveAsName("/s/a", filters[2]), "/s/a");
    EXPECT_EQ(saveAsName("/s/a", filters[3]), "/s/a");
    EXPECT_EQ(saveAsName("/s/a", filters[4]), "/s/a");
    // A name that already has an extension keeps it, even when the chosen filter is for another
    // language.
    EXPECT_EQ(saveAsName("/s/a.txt", filters[1]), "/s/a.txt");
    // The dot in "dir.d" belongs to a folder, so the file name still counts as having no
    // extension.
    EXPECT_EQ(saveAsName("/s/dir.d/a", filters[0]), "/s/dir.d/a.vbs");
}

// runKind is NoScript by default. IsNewScript makes it InProgram, and adding UseWSH makes it
// WshTemp. With a saved CurrentFile instead of a new script it becomes WshFile. The language then
// comes from that file's extension.
TEST(QuilloASRules, RunKindFollowsTheStateAndErrorsNameLineAndCharacter)
{
    ScriptEditorState s;
    EXPECT_EQ(s.runKind(), ScriptEditorState::RunKind::NoScript);
    s.IsNewScript = true;
    EXPECT_EQ(s.runKind(), ScriptEditorState::RunKind::InProgram);
    s.UseWSH = true;
    EXPECT_EQ(s.runKind(), ScriptEditorState::RunKind::WshTemp);
    s.IsNewScript = false;
    s.CurrentFile = "/s/a.js";
    EXPECT_EQ(s.runKind(), ScriptEditorState::RunKind::WshFile);
    EXPECT_EQ(s.language(), Language::JScript);
    EXPECT_EQ(scriptErrorLine(3, 5, "Division by zero"), "[Error] (3:5): Division by zero");
}
