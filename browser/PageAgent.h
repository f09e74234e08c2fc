#pragma once

#include "browser/PageDriver.h"
#include "browser/Waiter.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace quillo::browser {

// A failed agent call (no page, a script error in the page, a timeout).
class AgentError : public std::runtime_error {
public:
    explicit AgentError(const QString& what) : std::runtime_error(what.toStdString()) { }
};

// A test on one element property. The property is trimmed (blanks and control
// characters) and upper-cased first when asked; the value is compared as given.
struct Condition {
    enum class Op {
        Equals,
        Contains,
        NotIn
    };
    QString property;
    Op op = Op::Equals;
    QString value;
    QStringList values; // NotIn
    bool trim = false;
    bool upper = false;
};

struct ElementAction {
    enum class Type {
        None,
        Click,
        Focus,
        SetValue,
        SelectValue,
        SelectIndex,
        Submit
    };
    Type type = Type::None;
    QString value;
    bool focusAfterSet = false;
};

// Elements searched in document order. Tags are tried in turn: the first tag that has a
// match gives the result. Scope Frames searches the documents of the top document's
// frames in frame order instead of the top document.
struct ElementQuery {
    enum class Scope {
        Top,
        Frames
    };
    QStringList tags;
    Scope scope = Scope::Top;
    QList<Condition> where;
    bool firstOnly = true;
    ElementAction action;
    QStringList read; // properties read from each match before the action
};

struct TableCell {
    QString innerText;
    QString outerHTML;
};

struct MapArea {
    QString alt;
    QString href;
};

struct ImageMap {
    QString name;
    QList<MapArea> areas;
};

// One form field as the recorder compares them.
struct FieldState {
    QString name;
    QString value;
    QString tagName;
    QString type;
    bool checked = false;
};

struct FrameInfo {
    QString url;
    bool reachable = false;
};

// Typed calls of the page agent that wait for the reply; failures throw AgentError.
class PageAgent {
public:
    explicit PageAgent(PageDriver& driver, int timeoutMs = kDefaultWaitMs);

    QList<QJsonObject> find(const ElementQuery& query);
    std::optional<TableCell> tableCell(int table, int row, int cell);
    QList<ImageMap> maps();
    // Sets every INPUT of every form whose type is a key of the map; returns how many.
    int fillForms(const QMap<QString, QString>& valueByType);
    std::optional<QJsonObject> activeElement();
    QList<FieldState> snapshot();
    bool setBodyZoom(const QString& zoom);
    QList<FrameInfo> frames();

    static QJsonObject toJson(const ElementQuery& query);

private:
    QJsonObject call(const QJsonObject& request);

    PageDriver& m_driver;
    int m_timeoutMs;
};

} // namespace quillo::browser
