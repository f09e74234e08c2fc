/*
 * Builds two Markdown pages from the registered function catalogue. The reference lists each
 * group's entries by catalogue position and ends with a table in registration order. The samples
 * page covers the .nbs and .nbl files under a data folder. Both pages use anchor(), so a sample's
 * "functions.html#fn-name" link points at that function's heading.
 */
#include "runhost/FunctionReference.h"

#include "runhost/Registration.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace quillo::script {

namespace {

QString anchor(const QString& name)
{
    // Lower-cased so the link matches however the name is spelled: "GotoURL" gives "fn-gotourl".
    return QStringLiteral("fn-") + name.toLower();
}

// Markdown text that shows as written (declarations hold "*" and "_" rarely,
// descriptions quotes and brackets).
QString escaped(const QString& text)
{
    QString out;
    for (QChar c : text) {
        // Each Markdown-special character gets a backslash: "a_b" becomes "a\_b".
        if (QStringLiteral("\\`*_[]<>|#").contains(c))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// The comment that opens a script: the first { ... } block or run of // lines
// after its program line.
QString openingComment(const QString& text)
{
    // Found only when whitespace alone separates the program line and "{". The capture ends at the
    // first "}", and simplified() folds line breaks and runs of spaces into single spaces.
    static const QRegularExpression block(QStringLiteral("^\\s*program[^;]*;\\s*\\{([^}]*)\\}"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = block.match(text);
    if (!m.hasMatch())
        return {};
    return m.captured(1).simplified();
}

QStringList calledFunctions(const QString& text)
{
    QStringList names;
    for (const LibraryEntry* entry : CatalogueEntries()) {
        const QString name = DeclarationName(entry->declaration);
        // Whole-word and case-insensitive, so "gotourl(" counts but "MyGotoURL" does not. Names
        // come out in catalogue order.
        const QRegularExpression call(QStringLiteral("\\b%1\\b").arg(name), QRegularExpression::CaseInsensitiveOption);
        if (call.match(text).hasMatch())
            names << name;
    }
    return names;
}

} // namespace

QString FunctionReferenceMarkdown()
{
    QString md;
    md += QStringLiteral("# Function reference\n\n");
    // The count covers the whole catalogue, not one group.
    md += QStringLiteral("Scripts call these %1 functions and procedures besides the language's own. "
                         "The declarations are the ones the script engine registers, character for character; "
                         "a call must match its parameter list. Functions with a Boolean result return True "
                         "when they acted and False when nothing on the page or disk matched. "
                         "Functions that act write one line to the output pane; values that may be "
                         "passwords are written as `<param>`.\n\n")
              .arg(CatalogueEntries().size());
    for (const LibraryGroup& group : LibraryGroups()) {
        md += QStringLiteral("## %1\n\n").arg(QString::fromUtf8(group.title));
        std::vector<const LibraryEntry*> entries;
        for (const LibraryEntry& e : group.entries)
            entries.push_back(&e);
        // Within a group, entries go by catalogue position whatever order the group lists them in.
        std::sort(entries.begin(), entries.end(),
                  [](const LibraryEntry* a, const LibraryEntry* b) { return a->position < b->position; });
        for (const LibraryEntry* e : entries) {
            const QString name = DeclarationName(e->declaration);
            // The {#...} attribute gives the heading the anchor that the index table and the
            // samples page link to.
            md += QStringLiteral("### %1 {#%2}\n\n").arg(name, anchor(name));
            md += QStringLiteral("```pascal\n%1\n```\n\n").arg(QString::fromUtf8(e->declaration).trimmed());
            // Descriptions are escaped; the declaration inside the code block is not.
            md += escaped(QString::fromUtf8(e->description)) +
                  QStringLiteral(" (number %1 of the catalogue)\n\n").arg(e->position);
        }
    }
    md += QStringLiteral("## In registration order\n\n| # | Function |\n|---:|:---|\n");
    for (const LibraryEntry* e : CatalogueEntries()) {
        const QString name = DeclarationName(e->declaration);
        md += QStringLiteral("| %1 | [%2](#%3) |\n").arg(e->position).arg(name, anchor(name));
    }
    md += QLatin1Char('\n');
    return md;
}

QString SamplesMarkdown(const QString& dataDir)
{
    QStringList files;
    QDirIterator it(dataDir, {QStringLiteral("*.nbs"), QStringLiteral("*.nbl")}, QDir::Files,
                    QDirIterator::Subdirectories);
    // Paths are made relative to dataDir and then sorted, so the page order does not depend on
    // listing order.
    while (it.hasNext())
        files << QDir(dataDir).relativeFilePath(it.next());
    files.sort();

    QString md = QStringLiteral("# Sample scripts\n\n"
                                "The Data folder ships these scripts. Scripts in _Generic are offered to every "
                                "user; the others belong to the user whose folder holds them (the demo "
                                "administrator, DEMOADMIN). The demo scripts run against the demo site "
                                "(quillo-demo-site) and take its address as /PARAM1.\n\n");
    for (const QString& relative : files) {
        QFile f(QDir(dataDir).filePath(relative));
        // An unreadable file is left off the page.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        md += QStringLiteral("## %1\n\n").arg(escaped(relative));
        const QString about = openingComment(text);
        if (!about.isEmpty())
            md += escaped(about) + QStringLiteral("\n\n");
        const QStringList calls = calledFunctions(text);
        if (!calls.isEmpty()) {
            QStringList links;
            for (const QString& name : calls)
                links << QStringLiteral("[%1](functions.html#%2)").arg(name, anchor(name));
            md += QStringLiteral("Library functions it calls: %1.\n\n").arg(links.join(QStringLiteral(", ")));
        }
        md += QStringLiteral("```pascal\n%1\n```\n\n").arg(text.trimmed());
    }
    return md;
}

} // namespace quillo::script
