// The documentation the build made: the function reference written from the
// catalogue, the samples page and the manual's PDF.
#include "Registration.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace quillo::script;

namespace {

QString readText(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(f.readAll());
}

QString docPath(const char* name)
{
    return QStringLiteral(QUILLO_DOC_DIR "/") + QString::fromUtf8(name);
}

// An HTML page's text as a reader sees it: one blank for each run of white
// space, quotes as themselves, <, > and & still escaped.
QString pageText(const QString& html)
{
    QString text = html.simplified();
    text.replace(QLatin1String("&#39;"), QLatin1String("'")).replace(QLatin1String("&quot;"), QLatin1String("\""));
    return text;
}

QString escaped(const QString& text)
{
    QString out = text;
    return out.replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;");
}

// The manual's text, lines joined by blanks where the typesetter broke them.
QString manualText()
{
    QProcess p;
    p.start(QStringLiteral(QUILLO_PDFTOTEXT), {docPath("Quillo User's Manual.pdf"), "-"});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST(Docs, TheReferenceHoldsEveryDeclarationOfTheCatalogueWithItsDescription)
{
    const QString html = pageText(readText(docPath("functions.html")));
    ASSERT_EQ(CatalogueEntries().size(), 90u);
    for (const LibraryEntry* e : CatalogueEntries()) {
        const QString declaration = QString::fromUtf8(e->declaration).trimmed();
        const QString description = QString::fromUtf8(e->description);
        EXPECT_FALSE(description.isEmpty()) << declaration.toStdString();
        EXPECT_TRUE(html.contains(escaped(declaration))) << declaration.toStdString();
        EXPECT_TRUE(html.contains(escaped(description))) << description.toStdString();
        EXPECT_TRUE(html.contains("id=\"fn-" + DeclarationName(e->declaration).toLower() + "\""));
    }
}

TEST(Docs, TheSamplesPageListsEveryShippedScript)
{
    const QString html = readText(docPath("samples.html"));
    int scripts = 0;
    QDirIterator it(QStringLiteral(QUILLO_SOURCE_DIR "/data"), {"*.nbs", "*.nbl"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        ++scripts;
        EXPECT_TRUE(html.contains(QFileInfo(file).fileName())) << file.toStdString();
    }
    EXPECT_GT(scripts, 0);
    // The functions a sample calls link to the reference.
    EXPECT_TRUE(html.contains("href=\"functions.html#fn-quilloscriptend\""));
}

TEST(Docs, TheManualHasEveryChapterAndTheWholeReference)
{
    const QString text = manualText();
    const char* chapters[] = {"Getting started",
                              "The main window",
                              "Writing scripts",
                              "Recording, the wizard and debugging",
                              "Unattended runs",
                              "Parameters and encryption",
                              "Users",
                              "Translation",
                              "The browser plug-in",
                              "Troubleshooting",
                              "Function reference",
                              "Sample scripts"};
    int number = 0;
    for (const char* chapter : chapters) {
        ++number;
        // The chapter's numbered heading on a line of its own (the table of
        // contents adds leader dots and a page number to its line; a page
        // starts with a form feed).
        const QRegularExpression heading(QStringLiteral("^\\f?%1 %2$").arg(number).arg(QString::fromUtf8(chapter)),
                                         QRegularExpression::MultilineOption);
        EXPECT_TRUE(heading.match(text).hasMatch()) << chapter;
    }
    for (const LibraryEntry* e : CatalogueEntries())
        EXPECT_TRUE(text.contains(QRegularExpression("^\\f?\\d+\\.\\d+\\.\\d+ " + DeclarationName(e->declaration) + "$",
                                                     QRegularExpression::MultilineOption)))
            << e->declaration;
}
