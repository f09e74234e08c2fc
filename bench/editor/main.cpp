// The script editor (QScintilla with Pascal colouring and the gutter) opening a
// 20,000-line script — load, colour, first paint — and typing in its middle,
// each against a plain QPlainTextEdit doing the same in the same run. Typing is
// also measured in a bare QScintilla (no colouring, no gutter), and the bench
// shows how far the text is coloured after a key: only up to the visible end.
#include "authoring/EditorView.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextBlock>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kLines = 20000;
constexpr int kRuns = 7;
constexpr int kKeys = 200;

// Seven header lines, numbered statement lines up to kLines - 1, then "end.", giving exactly
// kLines lines.
QString bigScript()
{
    QStringList lines {"program Big;", "var Total: Integer;", "procedure OnDocumentComplete(URL : string);",
                       "begin",        "  QuilloScriptEnd;",  "end;",
                       "begin"};
    for (int i = 0; lines.size() < kLines - 1; ++i)
        lines << QStringLiteral("  Total := Total + %1; { step %1 } Writeln('line ' + IntToStr(%1.5));").arg(i);
    lines << "end.";
    return lines.join('\n');
}

// Milliseconds of the median run.
double median(const std::function<double()>& run)
{
    // The warm-up is discarded; with kRuns 7 the median is the fourth of the sorted times.
    run(); // warm-up
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i)
        times.push_back(run());
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

template <class Widget> double openTime(const std::function<Widget*()>& make, const std::function<void(Widget&)>& load)
{
    return median([&] {
        // The widget is made and shown before the clock starts, so only the load, the forced
        // repaint and the events it queued are timed; it is deleted each run.
        Widget* w = make();
        w->resize(733, 498);
        w->show();
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        load(*w);
        w->repaint();
        QCoreApplication::processEvents();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        delete w;
        return ms;
    });
}

template <class Widget> double typeTime(Widget& w, const std::function<void(Widget&)>& typeOne)
{
    return median([&] {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kKeys; ++i) {
            // Each key is repainted at once and pending events processed, so drawing is included;
            // the result is the mean per key over kKeys keys.
            typeOne(w);
            w.repaint();
            QCoreApplication::processEvents();
        }
        return double(t.nsecsElapsed()) / 1e6 / kKeys;
    });
}

} // namespace

int main(int argc, char** argv)
{
    // Without a chosen platform the offscreen one is used, so the bench needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString text = bigScript();

    const auto makeEditor = [] {
        auto* e = new QsciScintilla;
        e->setUtf8(true);
        quillo::authoring::SetupScriptEditor(*e);
        return e;
    };
    // Both open timings start from a new widget; only the script editor gets SetupScriptEditor.
    const double editorOpen = openTime<QsciScintilla>(makeEditor, [&](QsciScintilla& e) { e.setText(text); });
    const double plainOpen =
        openTime<QPlainTextEdit>([] { return new QPlainTextEdit; }, [&](QPlainTextEdit& p) { p.setPlainText(text); });

    // Typing in the middle of the file, each key painted.
    const auto keyTime = [&](QsciScintilla* e, long* styledTo) {
        e->resize(733, 498);
        e->show();
        e->setText(text);
        e->setCursorPosition(kLines / 2, 2);
        e->ensureCursorVisible();
        const double ms = typeTime<QsciScintilla>(
            *e, [](QsciScintilla& w) { w.SendScintilla(QsciScintillaBase::SCI_ADDTEXT, 1UL, "x"); });
        if (styledTo)
            *styledTo = long(e->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED));
        delete e;
        return ms;
    };
    long styledTo = 0;
    const double editorKey = keyTime(makeEditor(), &styledTo);
    const long length = long(text.toUtf8().size());
    // Without SetupScriptEditor this editor has neither colouring nor gutter, showing what they
    // add per key.
    auto* bare = new QsciScintilla;
    bare->setUtf8(true);
    const double bareKey = keyTime(bare, nullptr);
    QPlainTextEdit plain;
    plain.resize(733, 498);
    plain.show();
    plain.setPlainText(text);
    // The plain box types at the start of the same middle line, the nearest match to the editor's
    // caret.
    QTextCursor c(plain.document()->findBlockByNumber(kLines / 2));
    plain.setTextCursor(c);
    plain.ensureCursorVisible();
    const double plainKey = typeTime<QPlainTextEdit>(plain, [](QPlainTextEdit& p) { p.insertPlainText("x"); });

    std::printf("script editor, %d lines\n", kLines);
    std::printf("  open (load, colour, first paint): %8.2f ms   plain text box: %8.2f ms   ratio %.2f\n", editorOpen,
                plainOpen, editorOpen / plainOpen);
    std::printf("  one key typed and painted:        %8.3f ms   plain text box: %8.3f ms   ratio %.2f\n", editorKey,
                plainKey, editorKey / plainKey);
    std::printf("                                                bare QScintilla: %8.3f ms   ratio %.2f\n", bareKey,
                editorKey / bareKey);
    std::printf("  coloured after typing: up to byte %ld of %ld (the rest waits until it is shown)\n", styledTo,
                length);
    return 0;
}
