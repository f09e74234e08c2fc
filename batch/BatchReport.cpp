#include "batch/BatchReport.h"

#include "platform/AtomicFile.h"
#include "runhost/RunRecord.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <functional>
#include <utility>

namespace quillo::script {

namespace {

QString secondsText(double s)
{
    return QString::number(s, 'f', 3);
}


QStringList stringList(const QJsonValue& v)
{
    QStringList out;
    for (const QJsonValue& line : v.toArray())
        out << line.toString();
    return out;
}

bool isError(run::Status status)
{
    return status == run::CannotRun || status == run::Signalled || status == run::UsageError;
}

// The row's failure in one line: its run's own, else the batch's last word on it.
QString failureOf(const BatchRowResult& r)
{
    if (!r.ran)
        return QStringLiteral("not run: the batch ended before this row's turn");
    const QString own = r.run.value(QLatin1String("failure")).toString();
    if (!own.isEmpty())
        return own;
    if (!r.messages.isEmpty())
        return r.messages.last();
    return r.outcome();
}

struct Counts {
    int tests = 0, failures = 0, errors = 0, skipped = 0;
};

Counts countsOf(const QList<BatchRowResult>& rows)
{
    Counts c;
    for (const BatchRowResult& r : rows) {
        ++c.tests;
        if (!r.ran)
            ++c.skipped;
        else if (r.status != run::Ended)
            ++(isError(r.status) ? c.errors : c.failures);
    }
    return c;
}

void writeCounts(QXmlStreamWriter& xml, const Counts& c, double seconds)
{
    xml.writeAttribute(QStringLiteral("tests"), QString::number(c.tests));
    xml.writeAttribute(QStringLiteral("failures"), QString::number(c.failures));
    xml.writeAttribute(QStringLiteral("errors"), QString::number(c.errors));
    xml.writeAttribute(QStringLiteral("skipped"), QString::number(c.skipped));
    xml.writeAttribute(QStringLiteral("time"), secondsText(seconds));
}

bool readFile(const QString& path, QByteArray& data, QString& error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: %2").arg(path, f.errorString());
        return false;
    }
    data = f.readAll();
    return true;
}

bool writeFile(const QString& path, const QByteArray& text, QString* error)
{
    try {
        replaceFileAtomically(path, text, 0600);
    } catch (const FileError& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

// One test case of a JUnit input, copied as it stands.
struct Case {
    int row = 0;
    QByteArray xml;
    QString kind;    // "failure", "error", "skipped" or empty
    int status = -1; // its exit-status property
    double seconds = 0;
};

// Copies the element the reader stands on, with everything inside it, to the
// writer; seen gets each start element inside with its depth (1 for the element).
void copyElement(QXmlStreamReader& in, QXmlStreamWriter& out,
                 const std::function<void(int, const QXmlStreamReader&)>& seen = {})
{
    int depth = 0;
    do {
        if (in.isStartElement()) {
            ++depth;
            if (seen)
                seen(depth, in);
        } else if (in.isEndElement()) {
            --depth;
        }
        out.writeCurrentToken(in);
        if (depth == 0)
            return;
    } while (!in.atEnd() && (in.readNext(), !in.hasError()));
}

bool readJUnitCases(const QString& path, const QByteArray& data, QString& suite, QDateTime& started, QList<Case>& cases,
                    QString& error)
{
    static const QRegularExpression rowName(QStringLiteral("^row (\\d+)"));
    QXmlStreamReader in(data);
    bool sawSuite = false;
    while (!in.atEnd()) {
        in.readNext();
        if (!in.isStartElement())
            continue;
        if (in.name() == QLatin1String("testsuite")) {
            sawSuite = true;
            if (suite.isEmpty())
                suite = in.attributes().value(QLatin1String("name")).toString();
            const QDateTime t =
                QDateTime::fromString(in.attributes().value(QLatin1String("timestamp")).toString(), Qt::ISODate);
            if (t.isValid() && (!started.isValid() || t < started))
                started = t;
        } else if (in.name() == QLatin1String("testcase")) {
            Case c;
            const QString name = in.attributes().value(QLatin1String("name")).toString();
            const QRegularExpressionMatch m = rowName.match(name);
            if (!m.hasMatch()) {
                error = QStringLiteral("%1: the test case \"%2\" is not a batch row").arg(path, name);
                return false;
            }
            c.row = m.captured(1).toInt();
            c.seconds = in.attributes().value(QLatin1String("time")).toDouble();
            QXmlStreamWriter out(&c.xml);
            copyElement(in, out, [&c](int depth, const QXmlStreamReader& r) {
                const QStringView n = r.name();
                if (depth == 2 && c.kind.isEmpty() &&
                    (n == QLatin1String("failure") || n == QLatin1String("error") || n == QLatin1String("skipped")))
                    c.kind = n.toString();
                if (depth == 3 && n == QLatin1String("property") &&
                    r.attributes().value(QLatin1String("name")) == QLatin1String("exit-status"))
                    c.status = r.attributes().value(QLatin1String("value")).toInt();
            });
            cases << c;
        }
    }
    if (in.hasError() || !sawSuite) {
        error = QStringLiteral("%1: not a JUnit report%2")
                    .arg(path, in.hasError() ? QStringLiteral(" (") + in.errorString() + QLatin1Char(')') : QString());
        return false;
    }
    return true;
}

bool mergeJUnit(const QString& out, const QStringList& inputs, run::Status& status, QString& error)
{
    QString suite;
    QDateTime started;
    QList<Case> cases;
    QMap<int, QString> seen;
    for (const QString& path : inputs) {
        QByteArray data;
        if (!readFile(path, data, error))
            return false;
        QList<Case> own;
        if (!readJUnitCases(path, data, suite, started, own, error))
            return false;
        for (const Case& c : own) {
            if (seen.contains(c.row)) {
                error = QStringLiteral("row %1 is in both %2 and %3").arg(c.row).arg(seen.value(c.row), path);
                return false;
            }
            seen.insert(c.row, path);
        }
        cases << own;
    }
    std::stable_sort(cases.begin(), cases.end(), [](const Case& a, const Case& b) { return a.row < b.row; });
    Counts counts;
    double seconds = 0;
    status = run::Ended;
    for (const Case& c : cases) {
        ++counts.tests;
        seconds += c.seconds;
        if (c.kind == QLatin1String("failure"))
            ++counts.failures;
        else if (c.kind == QLatin1String("error"))
            ++counts.errors;
        else if (c.kind == QLatin1String("skipped"))
            ++counts.skipped;
    }
    int worst = run::Ended;
    for (const Case& c : cases) {
        // A case without its status: the worst its kind can stand for.
        const int fallback = c.kind == QLatin1String("failure") ? int(run::TimedOut)
                             : c.kind.isEmpty()                 ? int(run::Ended)
                                                                : int(run::Signalled);
        worst = std::max(worst, c.status >= 0 ? c.status : fallback);
    }
    status = run::Status(worst);
    QByteArray text;
    QXmlStreamWriter xml(&text);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("testsuites"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("quillo"));
    writeCounts(xml, counts, seconds);
    xml.writeStartElement(QStringLiteral("testsuite"));
    xml.writeAttribute(QStringLiteral("name"), suite);
    writeCounts(xml, counts, seconds);
    if (started.isValid())
        xml.writeAttribute(QStringLiteral("timestamp"), started.toUTC().toString(Qt::ISODate));
    for (const Case& c : cases) {
        QXmlStreamReader in(c.xml);
        while (!in.atEnd()) {
            in.readNext();
            if (in.isStartElement()) {
                copyElement(in, xml);
                break;
            }
        }
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return writeFile(out, text, &error);
}

bool mergeJson(const QString& out, const QStringList& inputs, run::Status& status, QString& error)
{
    QString name;
    QDateTime started;
    double seconds = 0;
    QList<QJsonObject> rows;
    QMap<int, QString> seen;
    for (const QString& path : inputs) {
        QByteArray data;
        if (!readFile(path, data, error))
            return false;
        QJsonParseError parse;
        const QJsonObject o = QJsonDocument::fromJson(data, &parse).object();
        if (parse.error != QJsonParseError::NoError || !o.value(QLatin1String("rows")).isArray()) {
            error = QStringLiteral("%1: not a JSON batch report").arg(path);
            return false;
        }
        if (name.isEmpty())
            name = o.value(QLatin1String("name")).toString();
        const QDateTime t = QDateTime::fromString(o.value(QLatin1String("started")).toString(), Qt::ISODateWithMs);
        if (t.isValid() && (!started.isValid() || t < started))
            started = t;
        seconds += o.value(QLatin1String("time")).toDouble();
        for (const QJsonValue& v : o.value(QLatin1String("rows")).toArray()) {
            const QJsonObject row = v.toObject();
            const int n = row.value(QLatin1String("row")).toInt();
            if (seen.contains(n)) {
                error = QStringLiteral("row %1 is in both %2 and %3").arg(n).arg(seen.value(n), path);
                return false;
            }
            seen.insert(n, path);
            rows << row;
        }
    }
    std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return a.value(QLatin1String("row")).toInt() < b.value(QLatin1String("row")).toInt();
    });
    int passed = 0, failed = 0, notRun = 0;
    int worst = run::Ended;
    QJsonArray array;
    for (const QJsonObject& row : rows) {
        array.append(row);
        const bool ran = row.value(QLatin1String("ran")).toBool(true);
        const int s = ran ? row.value(QLatin1String("status")).toInt() : int(run::Signalled);
        worst = std::max(worst, s);
        if (!ran)
            ++notRun;
        else if (s == run::Ended)
            ++passed;
        else
            ++failed;
    }
    status = run::Status(worst);
    const QJsonObject merged {
        {"name", name},
        {"started", started.isValid() ? started.toUTC().toString(Qt::ISODateWithMs) : QString()},
        {"time", seconds},
        {"status", worst},
        {"passed", worst == run::Ended},
        {"counts",
         QJsonObject {{"rows", int(rows.size())}, {"passed", passed}, {"failed", failed}, {"notRun", notRun}}},
        {"rows", array},
    };
    return writeFile(out, QJsonDocument(merged).toJson(QJsonDocument::Indented), &error);
}

} // namespace

QString BatchRowResult::name() const
{
    const QString first = label.simplified();
    return first.isEmpty() ? QStringLiteral("row %1").arg(row) : QStringLiteral("row %1: %2").arg(row).arg(first);
}

QString BatchRowResult::outcome() const
{
    return ran ? OutcomeName(status) : QStringLiteral("not run");
}

run::Status BatchStatus(const QList<BatchRowResult>& rows)
{
    int worst = run::Ended;
    for (const BatchRowResult& r : rows)
        worst = std::max(worst, int(r.ran ? r.status : run::Signalled));
    return run::Status(worst);
}

QByteArray BatchJUnitReport(const BatchRecord& record)
{
    const Counts counts = countsOf(record.rows);
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("testsuites"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("quillo"));
    writeCounts(xml, counts, record.seconds);
    xml.writeStartElement(QStringLiteral("testsuite"));
    xml.writeAttribute(QStringLiteral("name"), XmlSafeText(record.name));
    writeCounts(xml, counts, record.seconds);
    xml.writeAttribute(QStringLiteral("timestamp"), record.started.toUTC().toString(Qt::ISODate));
    xml.writeStartElement(QStringLiteral("properties"));
    xml.writeStartElement(QStringLiteral("property"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("exit-status"));
    xml.writeAttribute(QStringLiteral("value"), QString::number(int(BatchStatus(record.rows))));
    xml.writeEndElement();
    xml.writeEndElement();
    for (const BatchRowResult& r : record.rows) {
        xml.writeStartElement(QStringLiteral("testcase"));
        xml.writeAttribute(QStringLiteral("name"), XmlSafeText(r.name()));
        xml.writeAttribute(QStringLiteral("classname"), QStringLiteral("quillo.batch"));
        xml.writeAttribute(QStringLiteral("time"), secondsText(r.seconds));
        xml.writeStartElement(QStringLiteral("properties"));
        for (const auto& [property, value] :
             {std::pair {"exit-status", int(r.ran ? r.status : run::Signalled)}, std::pair {"line", r.line}}) {
            xml.writeStartElement(QStringLiteral("property"));
            xml.writeAttribute(QStringLiteral("name"), QString::fromLatin1(property));
            xml.writeAttribute(QStringLiteral("value"), QString::number(value));
            xml.writeEndElement();
        }
        xml.writeEndElement();
        if (!r.ran) {
            xml.writeStartElement(QStringLiteral("skipped"));
            xml.writeAttribute(QStringLiteral("message"), failureOf(r));
            xml.writeEndElement();
        } else if (r.status != run::Ended) {
            xml.writeStartElement(isError(r.status) ? QStringLiteral("error") : QStringLiteral("failure"));
            xml.writeAttribute(QStringLiteral("message"), XmlSafeText(failureOf(r)));
            xml.writeAttribute(QStringLiteral("type"), XmlSafeText(r.outcome()));
            QStringList detail = stringList(r.run.value(QLatin1String("messages")));
            detail << r.messages;
            xml.writeCharacters(XmlSafeText(detail.join(QLatin1Char('\n'))));
            xml.writeEndElement();
        }
        QStringList systemOut = stringList(r.run.value(QLatin1String("output")));
        const QString picture = r.run.value(QLatin1String("failurePicture")).toString();
        if (!picture.isEmpty())
            systemOut << QStringLiteral("[[ATTACHMENT|%1]]").arg(picture);
        xml.writeTextElement(QStringLiteral("system-out"), XmlSafeText(systemOut.join(QLatin1Char('\n'))));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

QByteArray BatchJsonReport(const BatchRecord& record)
{
    QJsonArray rows;
    int passed = 0, failed = 0, notRun = 0;
    for (const BatchRowResult& r : record.rows) {
        QJsonObject o {
            {"row", r.row},
            {"line", r.line},
            {"label", r.label},
            {"name", r.name()},
            {"ran", r.ran},
            {"status", int(r.ran ? r.status : run::Signalled)},
            {"outcome", r.outcome()},
            {"passed", r.ran && r.status == run::Ended},
            {"started", r.started.isValid() ? r.started.toUTC().toString(Qt::ISODateWithMs) : QString()},
            {"time", r.seconds},
            {"worker", r.worker},
            {"output", r.run.value(QLatin1String("output")).toArray()},
            {"messages", QJsonArray::fromStringList(stringList(r.run.value(QLatin1String("messages"))) + r.messages)},
            {"errors", r.run.value(QLatin1String("errors")).toArray()},
            {"pages", r.run.value(QLatin1String("pages")).toArray()},
        };
        if (!r.ran || r.status != run::Ended)
            o.insert(QStringLiteral("failure"), failureOf(r));
        if (r.run.contains(QLatin1String("failurePicture")))
            o.insert(QStringLiteral("failurePicture"), r.run.value(QLatin1String("failurePicture")));
        rows.append(o);
        if (!r.ran)
            ++notRun;
        else if (r.status == run::Ended)
            ++passed;
        else
            ++failed;
    }
    const run::Status status = BatchStatus(record.rows);
    const QJsonObject o {
        {"name", record.name},
        {"started", record.started.toUTC().toString(Qt::ISODateWithMs)},
        {"time", record.seconds},
        {"status", int(status)},
        {"passed", status == run::Ended},
        {"counts",
         QJsonObject {{"rows", int(record.rows.size())}, {"passed", passed}, {"failed", failed}, {"notRun", notRun}}},
        {"rows", rows},
    };
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

QByteArray BatchHtmlReport(const BatchRecord& record, const QString& folder)
{
    const auto html = [](const QString& text) { return XmlSafeText(text).toHtmlEscaped(); };
    const run::Status status = BatchStatus(record.rows);
    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n");
    h += QStringLiteral("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src 'self' data:; "
                        "style-src 'unsafe-inline'\">\n");
    h += QStringLiteral("<title>%1: batch</title>\n").arg(html(record.name));
    h += QStringLiteral("<style>\n"
                        "body { font: 15px/1.4 sans-serif; margin: 1.5em auto; max-width: 1320px; padding: 0 1em; }\n"
                        "table { border-collapse: collapse; width: 100%; }\n"
                        "th, td { text-align: left; padding: .3em .6em; border-bottom: 1px solid #ddd; "
                        "vertical-align: top; }\n"
                        "td.failure { font-family: monospace; word-break: break-all; }\n"
                        "tr.passed td.outcome { color: #2e7d32; } tr.failed td.outcome { color: #b3261e; "
                        "font-weight: bold; }\n"
                        "</style>\n</head>\n<body>\n");
    h += QStringLiteral("<h1>%1</h1>\n").arg(html(record.name));
    int passed = 0;
    for (const BatchRowResult& r : record.rows)
        passed += r.ran && r.status == run::Ended;
    h += QStringLiteral("<p id=\"summary\">%1 of %2 rows passed; status %3; started %4; %5 s.</p>\n")
             .arg(passed)
             .arg(record.rows.size())
             .arg(int(status))
             .arg(record.started.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'")),
                  secondsText(record.seconds));
    h += QStringLiteral("<table>\n<tr><th>Row</th><th>Outcome</th><th>Time</th><th>Failure</th>"
                        "<th>Picture</th></tr>\n");
    for (const BatchRowResult& r : record.rows) {
        const bool ok = r.ran && r.status == run::Ended;
        QString picture;
        const QString file = r.run.value(QLatin1String("failurePicture")).toString();
        if (!file.isEmpty()) {
            // Linked by its name: the pictures lie beside the report.
            const QString name = QFileInfo(file).fileName();
            const QString target = QFileInfo(file).absolutePath() == folder ? name : QUrl::fromLocalFile(file).toString();
            picture = QStringLiteral("<a href=\"%1\">%2</a>").arg(html(target), html(name));
        }
        h += QStringLiteral("<tr id=\"row-%1\" class=\"%2\"><td>%3</td><td class=\"outcome\">%4</td><td>%5 s</td>"
                            "<td class=\"failure\">%6</td><td>%7</td></tr>\n")
                 .arg(r.row)
                 .arg(ok ? QStringLiteral("passed") : QStringLiteral("failed"), html(r.name()), html(r.outcome()),
                      secondsText(r.seconds), ok ? QString() : html(failureOf(r)), picture);
    }
    h += QStringLiteral("</table>\n</body>\n</html>\n");
    return h.toUtf8();
}

QString BatchFailurePicturePath(const QString& reportPath, int row)
{
    const QFileInfo report(reportPath);
    return report.absoluteDir().filePath(report.completeBaseName() + QStringLiteral("-row-%1-failure.png").arg(row));
}

bool WriteBatchReport(const QString& path, const BatchRecord& record, QString* error)
{
    if (IsHtmlReport(path))
        return writeFile(path, BatchHtmlReport(record, QFileInfo(path).absolutePath()), error);
    const bool xml = path.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive);
    return writeFile(path, xml ? BatchJUnitReport(record) : BatchJsonReport(record), error);
}

bool MergeBatchReports(const QString& out, const QStringList& inputs, run::Status& status, QString& error)
{
    if (inputs.isEmpty()) {
        error = QStringLiteral("--merge-reports needs the report to write and at least one report to read");
        return false;
    }
    if (IsHtmlReport(out)) {
        error = QStringLiteral("%1: HTML batch reports are not merged; merge the slices' JUnit or JSON reports").arg(out);
        return false;
    }
    const bool xml = out.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive);
    for (const QString& in : inputs)
        if (in.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) != xml) {
            error = QStringLiteral("%1 is not a %2 report, as %3 is").arg(in, xml ? "JUnit" : "JSON", out);
            return false;
        }
    return xml ? mergeJUnit(out, inputs, status, error) : mergeJson(out, inputs, status, error);
}

} // namespace quillo::script
