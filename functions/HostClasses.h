// The host classes scripts see through their variables: TForm (Self), TMemo
// (Memo1, Memo2) and TApplication (Application). The runner registers the
// classes and owns the objects; they act on surfaces: a window that shows the
// run lends its own, otherwise they are held in memory.
#pragma once

#include "pascal/Strings.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace pascal {
class Engine;
}

namespace quillo::script {

// What a TMemo shows: a script's text or a run's output.
class TextSurface {
public:
    virtual ~TextSurface() = default;
    virtual QString text() const = 0;
    virtual void setText(const QString& text) = 0;
    virtual void appendLine(const QString& line) = 0;
};

// What a TForm stands for: the window that shows the run.
class WindowSurface {
public:
    virtual ~WindowSurface() = default;
    virtual QString caption() const = 0;
    virtual void setCaption(const QString& caption) = 0;
    virtual bool visible() const = 0;
    virtual void setVisible(bool visible) = 0;
};

// A text nobody sees.
class PlainTextSurface : public TextSurface {
public:
    QString text() const override { return m_text; }
    void setText(const QString& text) override { m_text = text; }
    void appendLine(const QString& line) override;

private:
    QString m_text;
};

// A window nobody sees: a caption, never visible.
class PlainWindowSurface : public WindowSurface {
public:
    QString caption() const override { return m_caption; }
    void setCaption(const QString& caption) override { m_caption = caption; }
    bool visible() const override { return false; }
    void setVisible(bool) override { }

private:
    QString m_caption;
};

// A surface's lines as a TStrings.
class MemoLines : public pascal::Strings {
public:
    using Appender = std::function<void(const QString&)>;
    // Add goes through append when given (the output's trace).
    MemoLines(TextSurface* surface, Appender append = {});
    void setSurface(TextSurface* surface) { m_surface = surface; }
    TextSurface& surface() const { return *m_surface; }
    int Count() const override;
    std::string Get(int index) const override;
    void Put(int index, const std::string& s) override;
    void Insert(int index, const std::string& s) override;
    void Delete(int index) override;
    void Clear() override;
    int Add(const std::string& s) override;

private:
    QStringList lines() const;
    void setLines(const QStringList& lines);
    TextSurface* m_surface;
    Appender m_append;
};

class MemoObject : public pascal::Object {
public:
    // own is the surface it has while no window lends one.
    explicit MemoObject(TextSurface* own, MemoLines::Appender append = {});
    // A window's surface, or null for its own again.
    void lend(TextSurface* surface) { lines.setSurface(surface ? surface : m_own); }
    TextSurface& surface() const { return lines.surface(); }
    MemoLines lines;

private:
    TextSurface* m_own;
};

class FormObject : public pascal::Object {
public:
    explicit FormObject(WindowSurface* own) : m_own(own), m_surface(own) { }
    void lend(WindowSurface* surface) { m_surface = surface ? surface : m_own; }
    WindowSurface& surface() const { return *m_surface; }

private:
    WindowSurface* m_own;
    WindowSurface* m_surface;
};

class ApplicationObject : public pascal::Object { };

// Registers TForm, TMemo and TApplication with the engine (once per engine).
void RegisterHostClasses(pascal::Engine& engine);

} // namespace quillo::script
