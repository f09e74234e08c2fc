// TForm, TMemo and TApplication: the objects over their surfaces and the
// registration of the classes.
#include "functions/HostClasses.h"
#include "platform/NestedLoop.h"
#include "functions/ScriptText.h"

#include "pascal/Engine.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <stdexcept>

namespace quillo::script {

namespace {

TextSurface& memo(pascal::NativeCall& c)
{
    auto* m = c.selfAs<MemoObject>();
    if (!m)
        throw std::runtime_error("Invalid object");
    return m->surface();
}

WindowSurface& form(pascal::NativeCall& c)
{
    auto* f = c.selfAs<FormObject>();
    if (!f)
        throw std::runtime_error("Invalid object");
    return f->surface();
}

} // namespace

void PlainTextSurface::appendLine(const QString& line)
{
    m_text += m_text.isEmpty() ? line : QLatin1Char('\n') + line;
}

MemoLines::MemoLines(TextSurface* surface, Appender append) : m_surface(surface), m_append(std::move(append)) { }

MemoObject::MemoObject(TextSurface* own, MemoLines::Appender append) : lines(own, std::move(append)), m_own(own) { }

QStringList MemoLines::lines() const
{
    const QString text = m_surface->text();
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char('\n'));
}

void MemoLines::setLines(const QStringList& lines)
{
    m_surface->setText(lines.join(QLatin1Char('\n')));
}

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
    m_surface->setText({});
}

int MemoLines::Add(const std::string& s)
{
    const int index = Count();
    if (m_append)
        m_append(fromScript(s));
    else
        m_surface->appendLine(fromScript(s));
    return index;
}

void RegisterHostClasses(pascal::Engine& engine)
{
    engine.RegisterClass("TForm", "TObject")
        .property(
            "property Caption: string;", [](pascal::NativeCall& c) { c.returnStr(toScript(form(c).caption())); },
            [](pascal::NativeCall& c) { form(c).setCaption(fromScript(c.str(0))); })
        .property(
            "property Visible: Boolean;", [](pascal::NativeCall& c) { c.returnBoolean(form(c).visible()); },
            [](pascal::NativeCall& c) { form(c).setVisible(c.boolean(0)); });

    engine.RegisterClass("TMemo", "TObject")
        .property("property Lines: TStrings;",
                  [](pascal::NativeCall& c) {
                      c.returnObject(&c.selfAs<MemoObject>()->lines, false);
                  })
        .property(
            "property Text: string;", [](pascal::NativeCall& c) { c.returnStr(toScript(memo(c).text())); },
            [](pascal::NativeCall& c) { memo(c).setText(fromScript(c.str(0))); })
        .method("procedure Clear;", [](pascal::NativeCall& c) { memo(c).setText({}); });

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
