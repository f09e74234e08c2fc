// The host classes scripts see through their variables: TForm (Self), TMemo
// (Memo1, Memo2) and TApplication (Application). The runner registers the
// classes; the window that shows a script makes the TForm and TMemo objects.
#pragma once

#include "pascal/Strings.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

namespace pascal {
class Engine;
}

namespace quillo::script {

// A text widget's lines as a TStrings: a plain-text box or the script editor.
class MemoLines : public pascal::Strings {
public:
    using Appender = std::function<void(const QString&)>;
    // Add goes through append when given (the output pane's trace).
    explicit MemoLines(QWidget* edit, Appender append = {});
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
    QPointer<QWidget> m_edit;
    Appender m_append;
};

class MemoObject : public pascal::Object {
public:
    explicit MemoObject(QWidget* edit, MemoLines::Appender append = {});
    QPointer<QWidget> edit;
    MemoLines lines;
};

class FormObject : public pascal::Object {
public:
    explicit FormObject(QWidget* widget);
    QPointer<QWidget> widget;
};

class ApplicationObject : public pascal::Object { };

// Registers TForm, TMemo and TApplication with the engine (once per engine).
void RegisterHostClasses(pascal::Engine& engine);

} // namespace quillo::script
