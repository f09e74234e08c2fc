/*
 * Turns a RunRecord into a JUnit-style XML or a JSON report and writes it to a file.
 * WriteRunReport first masks every text of the record with MaskSecrets, picks the format by the
 * path's extension and replaces the file atomically. WriteUnstartedRunReport builds a minimal
 * record for a run whose script never started. Both formats take the result's name and failure
 * text from outcome and failureMessage. ParsePlacedError and PlacedError::line move between a
 * placed error and its one-line form.
 */
#include "RunRecord.h"

#include "AtomicFile.h"
#include "Secrets.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamWriter>

namespace quillo::script {

namespace {

QString seconds(double s)
{
    // Three decimals, so 1.5 gives "1.500".
    return QString::number(s, 'f', 3);
}

// XML 1.0 cannot carry most C0 controls, not even escaped.
QString xmlText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const ushort u = c.unicode();
        // Newline, carriage return and tab are kept; other controls become a visible escape, so
        // the code 0x1b becomes the four characters \x1b.
        if (u < 0x20 && u != '\n' && u != '\r' && u != '\t')
            out += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString outcome(const RunRecord& r)
{
    // A record whose script never started is "not started", whatever its status.
    return r.scriptStarted ? OutcomeName(r.status) : QStringLiteral("not started");
}

bool isError(run::Status status)
{
    // These three statuses count as errors; every other status that does not pass counts as a
    // failure.
    return status == run::CannotRun || status == run::Signalled || status == run::UsageError;
}

// The failure's one-line message: the first placed error, else the program's last word.
QString failureMessage(const RunRecord& r)
{
    if (!r.errors.isEmpty())
        return r.errors.first().line();
    if (!r.messages.isEmpty())
        return r.messages.last();
    return outcome(r);
}

QString failureType(const RunRecord& r)
{
    if (!r.errors.isEmpty())
        return r.errors.first().kind;
    return outcome(r);
}

// An address with the values a run must not show masked, also where the
// address holds them percent-encoded or with "+" for blanks: then it is shown
// decoded.
QString maskedAddress(const QString& address)
{
    // The plain text is tried first, then the percent-decoded text, then that text again with '+'
    // read as a blank. Example: if MaskSecrets masks "a b" and the address holds "a+b", only the
    // last try changes it, and the decoded text with blanks is returned. When no form changes, the
    // original address comes back undecoded.
    const QString masked = MaskSecrets(address);
    if (masked != address)
        return masked;
    QString decoded = QUrl::fromPercentEncoding(address.toUtf8());
    for (int pass = 0; pass < 2; ++pass) {
        const QString maskedDecoded = MaskSecrets(decoded);
        if (maskedDecoded != decoded)
            return maskedDecoded;
        decoded.replace(QLatin1Char('+'), QLatin1Char(' '));
    }
    return address;
}

QStringList masked(const QStringList& lines)
{
    QStringList out;
    out.reserve(lines.size());
    for (const QString& line : lines)
        out << MaskSecrets(line);
    return out;
}

// Every text of the record with the run's secrets masked.
RunRecord maskedRecord(const RunRecord& r)
{
    // The copy keeps numbers, times and statuses, and only texts are masked. Error kinds are
    // masked too, so failureType reports the masked kind.
    RunRecord m = r;
    m.name = MaskSecrets(r.name);
    m.file = MaskSecrets(r.file);
    m.output = masked(r.output);
    m.messages = masked(r.messages);
    for (PlacedError& e : m.errors) {
        e.file = MaskSecrets(e.file);
        e.kind = MaskSecrets(e.kind);
        e.text = MaskSecrets(e.text);
    }
    for (PageLoad& p : m.pages)
        p.address = maskedAddress(p.address);
    return m;
}

} // namespace

QString PlacedError::line() const
{
    return QString::fromStdString(run::ErrorLine(file.toStdString(), row, col, kind.toStdString(), text.toStdString()));
}

std::optional<PlacedError> ParsePlacedError(const QString& line)
{
    // The file part is greedy, so with several "(row,col) Kind: " markers the last one splits the
    // line, and DotMatchesEverythingOption lets the message run over line breaks. Example:
    // "a.pas(12,5) Error: x" gives file a.pas, row 12, col 5, kind Error and text x.
    static const QRegularExpression re(
        QStringLiteral("^(.*)\\((\\d+),(\\d+)\\) (Error|Warning|Hint|Runtime error): (.*)$"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = re.match(line);
    if (!m.hasMatch())
        return std::nullopt;
    return PlacedError {m.captured(1), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4), m.captured(5)};
}

QString OutcomeName(run::Status status)
{
    switch (status) {
    case run::Ended:
        return QStringLiteral("passed");
    case run::CompileError:
        return QStringLiteral("compile error");
    case run::RuntimeError:
        return QStringLiteral("runtime error");
    case run::TimedOut:
        return QStringLiteral("time-out");
    case run::CannotRun:
        return QStringLiteral("cannot run");
    case run::Signalled:
        return QStringLiteral("signalled");
    case run::UsageError:
        return QStringLiteral("usage error");
    }
    // A value outside the listed cases is named by its number, as in "status 9".
    return QStringLiteral("status %1").arg(int(status));
}

QByteArray JUnitReport(const RunRecord& r)
{
    // failures and errors are each 0 or 1 and never both 1. A time-out, for example, gives
    // failures 1 and errors 0, while a passed run gives 0 and 0.
    const bool passed = r.status == run::Ended;
    const QString failures = QString::number(!passed && !isError(r.status) ? 1 : 0);
    const QString errors = QString::number(isError(r.status) ? 1 : 0);
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("testsuites"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("quillo"));
    xml.writeAttribute(QStringLiteral("tests"), QStringLiteral("1"));
    xml.writeAttribute(QStringLiteral("failures"), failures);
    xml.writeAttribute(QStringLiteral("errors"), errors);
    xml.writeAttribute(QStringLiteral("time"), seconds(r.seconds));

    xml.writeStartElement(QStringLiteral("testsuite"));
    xml.writeAttribute(QStringLiteral("name"), xmlText(r.name));
    xml.writeAttribute(QStringLiteral("tests"), QStringLiteral("1"));
    xml.writeAttribute(QStringLiteral("failures"), failures);
    xml.writeAttribute(QStringLiteral("errors"), errors);
    xml.writeAttribute(QStringLiteral("skipped"), QStringLiteral("0"));
    xml.writeAttribute(QStringLiteral("time"), seconds(r.seconds));
    xml.writeAttribute(QStringLiteral("timestamp"), r.started.toUTC().toString(Qt::ISODate));
    xml.writeStartElement(QStringLiteral("properties"));
    xml.writeStartElement(QStringLiteral("property"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("exit-status"));
    xml.writeAttribute(QStringLiteral("value"), QString::number(int(r.status)));
    xml.writeEndElement();
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("testcase"));
    xml.writeAttribute(QStringLiteral("name"), xmlText(r.name));
    xml.writeAttribute(QStringLiteral("classname"), QStringLiteral("quillo.script"));
    if (!r.file.isEmpty())
        xml.writeAttribute(QStringLiteral("file"), xmlText(r.file));
    // The line attribute is the first placed error's row and is left out when there is none.
    if (!r.errors.isEmpty())
        xml.writeAttribute(QStringLiteral("line"), QString::number(r.errors.first().row));
    xml.writeAttribute(QStringLiteral("time"), seconds(r.seconds));
    if (!passed) {
        // The element's text lists every placed error line, then every message, one per line.
        xml.writeStartElement(isError(r.status) ? QStringLiteral("error") : QStringLiteral("failure"));
        xml.writeAttribute(QStringLiteral("message"), xmlText(failureMessage(r)));
        xml.writeAttribute(QStringLiteral("type"), xmlText(failureType(r)));
        QStringList detail;
        for (const PlacedError& e : r.errors)
            detail << e.line();
        detail << r.messages;
        xml.writeCharacters(xmlText(detail.join(QLatin1Char('\n'))));
        xml.writeEndElement();
    }
    // system-out is always written, empty when there was no output; system-err is written only
    // when there are messages.
    xml.writeTextElement(QStringLiteral("system-out"), xmlText(r.output.join(QLatin1Char('\n'))));
    if (!r.messages.isEmpty())
        xml.writeTextElement(QStringLiteral("system-err"), xmlText(r.messages.join(QLatin1Char('\n'))));
    xml.writeEndElement(); // testcase
    xml.writeEndElement(); // testsuite
    xml.writeEndElement(); // testsuites
    xml.writeEndDocument();
    return out;
}

QByteArray JsonReport(const RunRecord& r)
{
    QJsonArray errors;
    for (const PlacedError& e : r.errors)
        errors.append(QJsonObject {
            {"file", e.file}, {"row", e.row}, {"col", e.col}, {"kind", e.kind}, {"text", e.text}, {"line", e.line()}});
    QJsonArray pages;
    for (const PageLoad& p : r.pages)
        pages.append(QJsonObject {{"address", p.address}, {"time", p.seconds}});
    QJsonObject o {
        {"name", r.name},
        {"file", r.file},
        {"started", r.started.toUTC().toString(Qt::ISODateWithMs)},
        {"time", r.seconds},
        {"status", int(r.status)},
        {"outcome", outcome(r)},
        {"passed", r.status == run::Ended},
        {"output", QJsonArray::fromStringList(r.output)},
        {"messages", QJsonArray::fromStringList(r.messages)},
        {"errors", errors},
        {"pages", pages},
    };
    // The failure key appears only for a run that did not pass.
    if (r.status != run::Ended)
        o.insert(QStringLiteral("failure"), failureMessage(r));
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

bool WriteUnstartedRunReport(const QString& path, const QString& name, run::Status status, const QString& message,
                             QString* error)
{
    RunRecord r;
    r.name = name;
    r.started = QDateTime::currentDateTimeUtc();
    // With scriptStarted false, both formats name the outcome "not started", while the failure
    // counts still follow status.
    r.scriptStarted = false;
    r.status = status;
    r.messages << message;
    return WriteRunReport(path, r, error);
}

bool WriteRunReport(const QString& path, const RunRecord& record, QString* error)
{
    const RunRecord shown = maskedRecord(record);
    // A path ending in .xml, in any case, gets the JUnit form; every other path gets JSON.
    const QByteArray text =
        path.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) ? JUnitReport(shown) : JsonReport(shown);
    try {
        // A link at the report's name is replaced, not written through.
        replaceFileAtomically(path, text, 0600);
    } catch (const FileError& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

} // namespace quillo::script
