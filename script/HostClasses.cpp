// TForm, TMemo and TApplication: the objects over the window's widgets and the
// registration of the classes.
#include "script/HostClasses.h"
#include "platform/NestedLoop.h"
#include "script/ScriptText.h"

#include "pascal/Engine.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QWidget>

#include <stdexcept>

namespace quillo::script {

namespace {

// Resolves Self of a TMemo call to its widget; throws when Self is not a MemoObject or the widget
// is gone, since edit is a QPointer that turns null when its widget is deleted.
QWidget& memo(pascal::NativeCall& c)
{
    auto* m = c.selfAs<MemoObject>();
    if (!m || !m->edit)
        throw std::runtime_error("Invalid object");
    return *m->edit;
}

// A memo is a plain-text box (the output pane) or the script editor.
QString memoText(QWidget& w)
{
    // The script editor is checked first; every other widget is treated as a QPlainTextEdit.
    if (auto* e = qobject_cast<QsciScintilla*>(&w))
        return e->text();
    return static_cast<QPlainTextEdit&>(w).toPlainText();
}

void setMemoText(QWidget& w, const QString& text)
{
    if (auto* e = qobject_cast<QsciScintilla*>(&w))
        e->setText(text);
    else
        static_cast<QPlainTextEdit&>(w).setPlainText(text);
}

void appendMemoLine(QWidget& w, const QString& line)
{
    // QsciScintilla::append adds no line break, so one goes before the line unless the editor is
    // empty: text "a" plus "b" gives "a\nb".
    if (auto* e = qobject_cast<QsciScintilla*>(&w))
        e->append(e->text().isEmpty() ? line : QLatin1Char('\n') + line);
    else
        static_cast<QPlainTextEdit&>(w).appendPlainText(line);
}

QWidget& form(pascal::NativeCall& c)
{
    auto* f = c.selfAs<FormObject>();
    if (!f || !f->widget)
        throw std::runtime_error("Invalid object");
    return *f->widget;
}

} // namespace

MemoLines::MemoLines(QWidget* edit, Appender append) : m_edit(edit), m_append(std::move(append)) { }

MemoObject::MemoObject(QWidget* edit, MemoLines::Appender append) : edit(edit), lines(edit, std::move(append)) { }

FormObject::FormObject(QWidget* widget) : widget(widget) { }

// Rereads the whole text on each call and splits it on newlines: empty text gives no lines, while
// "a\n" gives two, "a" and an empty last one.
QStringList MemoLines::lines() const
{
    if (!m_edit)
        throw std::runtime_error("Invalid object");
    const QString text = memoText(*m_edit);
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char('\n'));
}

void MemoLines::setLines(const QStringList& lines)
{
    if (!m_edit)
        throw std::runtime_error("Invalid object");
    setMemoText(*m_edit, lines.join(QLatin1Char('\n')));
}

// Valid indexes run from 0 to count - 1; any other index throws std::out_of_range with the index
// in its message.
static void checkIndex(int index, int count)
{
    if (index < 0 || index >= count)
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
}

int MemoLines::Count() const
{
    return int(lines().size());
}

std::string MemoLines::Get(int index) const
{
    const QStringList l = lines();
    checkIndex(index, int(l.size()));
    return toScript(l.at(index));
}

// Each edit rereads every line, changes the list and writes the whole text back, so even a
// one-line change rewrites the full text.
void MemoLines::Put(int index, const std::string& s)
{
    QStringList l = lines();
    checkIndex(index, int(l.size()));
    l[index] = fromScript(s);
    setLines(l);
}

void MemoLines::Insert(int index, const std::string& s)
{
    QStringList l = lines();
    // Unlike the other edits, Insert accepts index == count, which puts the line after the last
    // one.
    if (index < 0 || index > l.size())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    l.insert(index, fromScript(s));
    setLines(l);
}

void MemoLines::Delete(int index)
{
    QStringList l = lines();
    checkIndex(index, int(l.size()));
    l.removeAt(index);
    setLines(l);
}

void MemoLines::Clear()
{
    if (!m_edit)
        throw std::runtime_error("Invalid object");
    setMemoText(*m_edit, {});
}

int MemoLines::Add(const std::string& s)
{
    if (!m_edit)
        throw std::runtime_error("Invalid object");
    // The index returned is the count before adding, which is the new line's index when the append
    // adds exactly one line.
    const int index = Count();
    if (m_append)
        m_append(fromScript(s));
    else
        appendMemoLine(*m_edit, fromScript(s));
    return index;
}

void RegisterHostClasses(pascal::Engine& engine)
{
    // Caption and Visible read and set the form widget's window title and visibility; form throws
    // once that widget is gone.
    engine.RegisterClass("TForm", "TObject")
        .property(
            "property Caption: string;", [](pascal::NativeCall& c) { c.returnStr(toScript(form(c).windowTitle())); },
            [](pascal::NativeCall& c) { form(c).setWindowTitle(fromScript(c.str(0))); })
        .property(
            "property Visible: Boolean;", [](pascal::NativeCall& c) { c.returnBoolean(form(c).isVisible()); },
            [](pascal::NativeCall& c) { form(c).setVisible(c.boolean(0)); });

    engine.RegisterClass("TMemo", "TObject")
        .property("property Lines: TStrings;",
                  [](pascal::NativeCall& c) {
                      // Called only to throw on a missing or dead memo before Lines is handed out,
                      // so selfAs is known to be non-null on the next line.
                      memo(c);
                      // Hands out the MemoObject's own lines member, so the TStrings lives exactly
                      // as long as that object.
                      c.returnObject(&c.selfAs<MemoObject>()->lines, false);
                  })
        .property(
            "property Text: string;", [](pascal::NativeCall& c) { c.returnStr(toScript(memoText(memo(c)))); },
            [](pascal::NativeCall& c) { setMemoText(memo(c), fromScript(c.str(0))); })
        .method("procedure Clear;", [](pascal::NativeCall& c) { setMemoText(memo(c), {}); });

    // TApplication's members act on the whole process, not on Self: ProcessMessages runs pending
    // events through ProcessEventsNested, and Terminate asks the event loop to quit.
    engine.RegisterClass("TApplication", "TObject")
        .property(
            "property Title: string;",
            [](pascal::NativeCall& c) { c.returnStr(toScript(QGuiApplication::applicationDisplayName())); },
            [](pascal::NativeCall& c) { QGuiApplication::setApplicationDisplayName(fromScript(c.str(0))); })
        .property("property ExeName: string;",
                  [](pascal::NativeCall& c) { c.returnStr(toScript(QCoreApplication::applicationFilePath())); })
        .method("procedure ProcessMessages;", [](pascal::NativeCall&) { ProcessEventsNested(); })
        .method("procedure Terminate;", [](pascal::NativeCall&) { QCoreApplication::quit(); });
}

} // namespace quillo::script
