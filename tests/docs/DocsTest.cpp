// The documentation the build made: the function reference written from the
// catalogue, the samples page and the manual's PDF.
#include "runhost/Registration.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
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
                              "Batches on a cluster",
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

namespace {

QString menuCaption(QString text)
{
    static const QRegularExpression single(QStringLiteral("&(?!&)"));
    return text.remove(single).replace(QLatin1String("&&"), QLatin1String("&"));
}

// The items the main window's menu bar offers, as "Menu → Item" paths, read
// from the code that builds it; an item created hidden is not offered.
QSet<QString> mainMenuPaths(QSet<QString>* menus)
{
    const QString code = readText(QStringLiteral(QUILLO_SOURCE_DIR "/app/MainMenus.cpp"));
    QHash<QString, QString> path; // menu variable -> its path
    static const QRegularExpression menuRe(QStringLiteral(
        "QMenu\\*\\s+(\\w+)\\s*=\\s*(window\\.menuBar\\(\\)|\\w+)->addMenu\\(QStringLiteral\\(\"([^\"]+)\"\\)\\)"));
    for (auto it = menuRe.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        const QString caption = menuCaption(m.captured(3));
        if (m.captured(2).startsWith(QLatin1String("window"))) {
            path[m.captured(1)] = caption;
            menus->insert(caption);
        } else if (path.contains(m.captured(2))) {
            path[m.captured(1)] = path[m.captured(2)] + QStringLiteral(" → ") + caption;
        }
    }
    QSet<QString> paths(path.cbegin(), path.cend());
    // Helpers that add an item to one menu: auto checkItem = [&](...) { QAction* a = item(view, ...
    QHash<QString, QString> helperMenu;
    static const QRegularExpression helperRe(QStringLiteral(
        "auto\\s+(\\w+)\\s*=\\s*\\[[^\\]]*\\]\\([^)]*\\)\\s*\\{\\s*QAction\\*\\s*\\w+\\s*=\\s*item\\((\\w+),"));
    for (auto it = helperRe.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        helperMenu[m.captured(1)] = m.captured(2);
    }
    static const QRegularExpression itemRe(
        QStringLiteral("\\b(\\w+)\\((?:(\\w+),\\s*)?QStringLiteral\\(\"\\w+\"\\),\\s*(platformBrowserText\\()?\\s*"
                       "QStringLiteral\\(\"([^\"]+)\"\\)"));
    for (auto it = itemRe.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        const QString menu = m.captured(1) == QLatin1String("item") ? m.captured(2) : helperMenu.value(m.captured(1));
        if (!path.contains(menu))
            continue; // the script tree's pop-up menu, or no item at all
        const int end = code.indexOf(QLatin1Char(';'), m.capturedEnd());
        if (code.mid(m.capturedEnd(), end - m.capturedEnd()).contains(QLatin1String("setVisible(false)")))
            continue;
        QString caption = menuCaption(m.captured(4));
        if (!m.captured(3).isEmpty())
            caption
                .replace(QRegularExpression(QStringLiteral("\\bIE Toolbar\\b")), QStringLiteral("the Chromium Toolbar"))
                .replace(QRegularExpression(QStringLiteral("\\bIE\\b")), QStringLiteral("Chromium"));
        paths.insert(path[menu] + QStringLiteral(" → ") + caption);
    }
    return paths;
}

} // namespace

TEST(Docs, EveryMainMenuItemTheManualNamesIsInTheMenus)
{
    QSet<QString> menus;
    const QSet<QString> paths = mainMenuPaths(&menus);
    ASSERT_EQ(menus, (QSet<QString> {"File", "View", "User", "Tools", "Help"}));
    ASSERT_TRUE(paths.contains("Help → Customer Documentations → Pascal Functions & References"));
    ASSERT_TRUE(paths.contains("Tools → Add Quillo to the Chromium Toolbar"));
    ASSERT_TRUE(paths.contains("View → Outlook Bar"));     // shown once there is a calendar
    ASSERT_FALSE(paths.contains("User → Delete Current")); // created hidden

    // Menu items are named in bold as paths: **User → Change User Info**.
    static const QRegularExpression named(QStringLiteral("\\*\\*([^*]+ → [^*]+)\\*\\*"));
    int checked = 0;
    QDirIterator it(QStringLiteral(QUILLO_SOURCE_DIR "/docs/manual"), {"*.md"}, QDir::Files);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString text = readText(file).simplified();
        for (auto m = named.globalMatch(text); m.hasNext();) {
            const QString item = m.next().captured(1);
            if (!menus.contains(item.section(QStringLiteral(" → "), 0, 0)))
                continue; // another window's menu, such as the script editor's
            ++checked;
            EXPECT_TRUE(paths.contains(item)) << QFileInfo(file).fileName().toStdString() << ": " << item.toStdString();
        }
    }
    EXPECT_GE(checked, 10);
}

TEST(Docs, TheManualSetsApostrophesAgainstTheirWord)
{
    // Kerning once set "browser ’s" (a gap the PDF's text shows as a blank).
    const QString text = manualText();
    ASSERT_TRUE(text.contains(QStringLiteral("browser’s")));
    const QRegularExpression loose(QStringLiteral("\\w+ ’\\w*"));
    const QRegularExpressionMatch m = loose.match(text);
    EXPECT_FALSE(m.hasMatch()) << m.captured().toStdString();
}

// The pictures of the windows: each one a chapter names is there and shows
// something (not one colour), every window the manual describes has one, and
// both editions carry them.
TEST(Docs, TheManualShowsTheWindowsInBothEditions)
{
    static const QRegularExpression picture(QStringLiteral("!\\[([^\\]]+)\\]\\((pictures/[^)]+\\.png)\\)"));
    QSet<QString> named;
    QDirIterator chapters(QStringLiteral(QUILLO_SOURCE_DIR "/docs/manual"), {"*.md"});
    while (chapters.hasNext()) {
        const QString chapter = chapters.next();
        for (const QRegularExpressionMatch& m : picture.globalMatch(readText(chapter))) {
            const QString file = QStringLiteral(QUILLO_SOURCE_DIR "/docs/manual/") + m.captured(2);
            SCOPED_TRACE(file.toStdString());
            named.insert(m.captured(2).section('/', 1));
            const QImage image(file);
            ASSERT_FALSE(image.isNull());
            EXPECT_GE(image.width(), 200);
            EXPECT_GE(image.height(), 100);
            QHash<QRgb, int> colours;
            int samples = 0;
            for (int y = 0; y < image.height(); y += 3)
                for (int x = 0; x < image.width(); x += 3, ++samples)
                    ++colours[image.pixel(x, y)];
            int most = 0;
            for (int n : colours)
                most = std::max(most, n);
            EXPECT_GE(colours.size(), 16);
            EXPECT_LT(most, samples * 9 / 10);
        }
    }
    for (const char* window :
         {"main-window.png", "calendar-panel.png", "editor-completion.png", "debugger.png", "recorder.png",
          "wizard-1-address.png", "wizard-2-events.png", "wizard-3-page.png", "wizard-4-save.png", "users.png",
          "lock.png", "encryption.png", "language.png", "quilloas.png", "side-panel.png"})
        EXPECT_TRUE(named.contains(QString::fromLatin1(window))) << window;

    // The PDF holds a picture for each; the HTML edition each as a data: address.
    QProcess images;
    images.start(QStringLiteral(QUILLO_PDFIMAGES), {"-list", docPath("Quillo User's Manual.pdf")});
    ASSERT_TRUE(images.waitForFinished(60000));
    ASSERT_EQ(images.exitCode(), 0) << images.readAllStandardError().toStdString();
    const QStringList rows = QString::fromUtf8(images.readAllStandardOutput())
                                 .split('\n')
                                 .filter(QRegularExpression(QStringLiteral("^\\s*\\d+\\s+\\d+\\s+image\\s")));
    EXPECT_GE(rows.size(), named.size());
    const QString html = readText(docPath("Quillo User's Manual.html"));
    EXPECT_GE(html.count(QLatin1String("src=\"data:image/png;base64,")), named.size());
}
