/*
 * Builds the report of a run nobody watched and writes it to disk. WriteRunReport first masks
 * secrets in every text of a copy of the record. For a path that is not HTML, it then writes the
 * failure picture as a PNG beside the report and notes either its path or why it is missing. It
 * then picks HtmlReport, JUnitReport or JsonReport from the path's ending and replaces the file in
 * one piece. outcome, failureMessage and failureType give all three forms the same wording, and
 * XmlSafeText keeps control characters out of the XML and HTML text.
 */
#include "runhost/RunRecord.h"

#include "platform/AtomicFile.h"
#include "platform/Secrets.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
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
    // Always three decimals, so 1.5 seconds becomes "1.500" and 0.0004 becomes "0.000".
    return QString::number(s, 'f', 3);
}


QString outcome(const RunRecord& r)
{
    // A run whose script never started reads "not started" whatever its status, in all three
    // report forms alike.
    return r.scriptStarted ? OutcomeName(r.status) : QStringLiteral("not started");
}

bool isError(run::Status status)
{
    // These statuses count as JUnit errors, and any other status but Ended counts as a failure:
    // TimedOut (3) is a failure, CannotRun (4) an error.
    return status == run::CannotRun || status == run::Signalled || status == run::UsageError;
}

// The failure's one-line message: the first placed error, else the program's last word.
QString failureMessage(const RunRecord& r)
{
    if (!r.errors.isEmpty())
        return r.errors.first().line();
    if (!r.messages.isEmpty())
        return r.messages.last();
    // With no placed error and no message the outcome name stands in, so a time-out with nothing
    // said reads "time-out".
    return outcome(r);
}

QString failureType(const RunRecord& r)
{
    // The first error's kind, such as "Runtime error", or else the outcome name, as failureMessage
    // does.
    if (!r.errors.isEmpty())
        return r.errors.first().kind;
    return outcome(r);
}

// An address with the values a run must not show masked, also where the
// address holds them percent-encoded or with "+" for blanks: then it is shown
// decoded.
QString maskedAddress(const QString& address)
{
    const QString masked = MaskSecrets(address);
    // A secret found in the raw form keeps the address as written, only masked.
    if (masked != address)
        return masked;
    // Decoded once. Pass 0 tries the percent-decoded text, and pass 1 also turns "+" into blanks.
    // So "q=a%20b" with the secret "a b" comes back decoded and masked.
    QString decoded = QUrl::fromPercentEncoding(address.toUtf8());
    for (int pass = 0; pass < 2; ++pass) {
        const QString maskedDecoded = MaskSecrets(decoded);
        if (maskedDecoded != decoded)
            return maskedDecoded;
        decoded.replace(QLatin1Char('+'), QLatin1Char(' '));
    }
    // No form holds a secret: the address is returned unchanged, still encoded.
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
    // The copy keeps numbers, times, status and pictures; only the texts below are replaced.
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
    m.failurePictureMissing = MaskSecrets(r.failurePictureMissing);
    return m;
}

// An empty array means the writer failed, and every caller takes empty as "could not be encoded".
QByteArray encoded(const QImage& picture, const char* format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(picture))
        return {};
    return bytes;
}

QString html(const QString& text)
{
    // Control characters become \xNN first, then the text is HTML-escaped, so the page shows them
    // as the XML report does.
    return XmlSafeText(text).toHtmlEscaped();
}

QString dataAddress(const ReportPicture& p)
{
    // Gives "data:image/jpeg;base64,…", which the page's content policy allows as the only image
    // source.
    return QStringLiteral("data:") + QString::fromLatin1(p.type) + QStringLiteral(";base64,") +
           QString::fromLatin1(p.data.toBase64());
}

// An <img> of the picture, or why there is none.
QString pictureHtml(const ReportPicture& p, const QString& alt)
{
    // No bytes means no picture, and the stored reason is shown instead, escaped.
    if (p.data.isEmpty())
        return QStringLiteral("<p class=\"missing\">No picture: %1</p>\n").arg(html(p.missing));
    return QStringLiteral("<img src=\"%1\" width=\"%2\" height=\"%3\" alt=\"%4\">\n")
        .arg(dataAddress(p))
        .arg(p.width)
        .arg(p.height)
        .arg(html(alt));
}

QString preHtml(const QStringList& lines)
{
    // All lines go into one block joined by newlines; an empty list gives an empty block.
    return QStringLiteral("<pre>") + html(lines.join(QLatin1Char('\n'))) + QStringLiteral("</pre>\n");
}

// Inlined into the page's <style>, which the page's style-src 'unsafe-inline' policy permits.
const char* kHtmlStyle = R"(
body { font: 15px/1.4 sans-serif; margin: 1.5em auto; max-width: 1320px; padding: 0 1em; color: #1d1d1d; background: #fff; }
h1 { font-size: 1.6em; margin-bottom: .2em; word-break: break-all; }
h2 { font-size: 1.2em; margin-top: 1.6em; border-bottom: 1px solid #ccc; }
.outcome { display: inline-block; padding: .2em .7em; border-radius: 4px; font-weight: bold; color: #fff; }
.outcome.passed { background: #2e7d32; }
.outcome.failed { background: #b3261e; }
table.facts th { text-align: left; padding-right: 1.5em; font-weight: normal; color: #555; }
table.facts td { word-break: break-all; }
.error { font: 14px/1.4 monospace; background: #fdecea; border-left: 5px solid #b3261e; padding: .5em .8em; white-space: pre-wrap; word-break: break-all; }
pre { background: #f6f6f6; padding: .6em .8em; white-space: pre-wrap; word-break: break-all; }
ol.timeline { list-style: none; padding: 0; }
ol.timeline li { margin: 0 0 1.5em; }
.when { color: #555; font-variant-numeric: tabular-nums; }
.address { font-family: monospace; word-break: break-all; margin: .2em 0 .4em; }
img { display: block; max-width: 100%; height: auto; border: 1px solid #999; }
.missing { color: #777; font-style: italic; }
)";

} // namespace

// XML 1.0 cannot carry most C0 controls, not even escaped.
QString XmlSafeText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const ushort u = c.unicode();
        // Tab, LF and CR pass; any other code below 0x20 becomes "\x" and two lowercase hex
        // digits, so U+001B becomes "\x1b". DEL and everything above 0x1F pass as they are.
        if (u < 0x20 && u != '\n' && u != '\r' && u != '\t')
            out += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

ReportPicture EncodeReportPicture(const QImage& picture, qint64 budget)
{
    ReportPicture p;
    // A null picture gets a reason but no bytes and no size.
    if (picture.isNull()) {
        p.missing = QStringLiteral("the browser gave no picture");
        return p;
    }
    // Anything wider than kReportPictureWidth is scaled to that width with its aspect kept;
    // narrower pictures keep their size.
    QImage shown = picture.width() > kReportPictureWidth
                       ? picture.scaledToWidth(kReportPictureWidth, Qt::SmoothTransformation)
                       : picture;
    // RGB32 drops any alpha channel before the JPEG encoding.
    shown = shown.convertToFormat(QImage::Format_RGB32);
    // A plainer picture first, then a smaller one, until it fits.
    for (int step = 0; step < 6; ++step) {
        // Step 0 tries quality 85 and step 1 tries 55 at the same size. Steps 2 to 5 each shrink
        // the width by a quarter at 55, never below 160: 1280 goes to 960, 720, 540, 405.
        const int quality = step == 0 ? 85 : 55;
        if (step > 1)
            shown = shown.scaledToWidth(std::max(160, shown.width() * 3 / 4), Qt::SmoothTransformation);
        p.data = encoded(shown, "jpeg", quality);
        // A failed encode ends the tries, with empty data.
        if (p.data.isEmpty())
            break;
        p.type = "image/jpeg";
        p.width = shown.width();
        p.height = shown.height();
        // A picture that fits is returned, and so is one already at 160 pixels even above budget.
        if (p.data.size() <= budget || shown.width() <= 160)
            return p;
    }
    // Reached with data only when all six tries stayed above budget, so those bytes are dropped
    // and a reason is given.
    if (p.data.isEmpty())
        p.missing = QStringLiteral("the picture could not be encoded");
    else if (p.data.size() > budget) {
        p.data.clear();
        p.missing = QStringLiteral("the report's room for pictures is used up");
    }
    return p;
}

bool IsHtmlReport(const QString& path)
{
    // Case does not matter, so "REPORT.HTM" is HTML too.
    return path.endsWith(QLatin1String(".html"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive);
}

QString FailurePicturePath(const QString& path)
{
    const QFileInfo report(path);
    // completeBaseName drops only the last suffix: "out/run.report.xml" gives the absolute path
    // ".../out/run.report-failure.png".
    return report.absoluteDir().filePath(report.completeBaseName() + QStringLiteral("-failure.png"));
}


QString PlacedError::line() const
{
    // Goes through std::string so that the Qt-free programs and this one format the line the same
    // way.
    return QString::fromStdString(run::ErrorLine(file.toStdString(), row, col, kind.toStdString(), text.toStdString()));
}

std::optional<PlacedError> ParsePlacedError(const QString& line)
{
    // DotMatchesEverythingOption lets the text span several lines. "a.pas(3,7) Error: x" gives
    // file "a.pas", row 3, col 7, kind "Error" and text "x".
    static const QRegularExpression re(
        QStringLiteral("^(.*)\\((\\d+),(\\d+)\\) (Error|Warning|Hint|Runtime error): (.*)$"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = re.match(line);
    if (!m.hasMatch())
        return std::nullopt;
    // Each digit group goes through toInt, which gives 0 when the number is too large for an int.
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
    // A value outside the enum, such as 9, reads "status 9".
    return QStringLiteral("status %1").arg(int(status));
}

QByteArray JUnitReport(const RunRecord& r)
{
    const bool passed = r.status == run::Ended;
    // TimedOut gives failures 1 and errors 0, Signalled gives failures 0 and errors 1, and Ended
    // gives 0 for both.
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
    xml.writeAttribute(QStringLiteral("name"), XmlSafeText(r.name));
    xml.writeAttribute(QStringLiteral("tests"), QStringLiteral("1"));
    xml.writeAttribute(QStringLiteral("failures"), failures);
    xml.writeAttribute(QStringLiteral("errors"), errors);
    xml.writeAttribute(QStringLiteral("skipped"), QStringLiteral("0"));
    xml.writeAttribute(QStringLiteral("time"), seconds(r.seconds));
    // An ISO timestamp in UTC, whatever the local zone.
    xml.writeAttribute(QStringLiteral("timestamp"), r.started.toUTC().toString(Qt::ISODate));
    xml.writeStartElement(QStringLiteral("properties"));
    xml.writeStartElement(QStringLiteral("property"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("exit-status"));
    // The numeric status, such as 3 for a time-out, so a CI server can read the exit status.
    xml.writeAttribute(QStringLiteral("value"), QString::number(int(r.status)));
    xml.writeEndElement();
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("testcase"));
    xml.writeAttribute(QStringLiteral("name"), XmlSafeText(r.name));
    xml.writeAttribute(QStringLiteral("classname"), QStringLiteral("quillo.script"));
    if (!r.file.isEmpty())
        xml.writeAttribute(QStringLiteral("file"), XmlSafeText(r.file));
    if (!r.errors.isEmpty())
        xml.writeAttribute(QStringLiteral("line"), QString::number(r.errors.first().row));
    xml.writeAttribute(QStringLiteral("time"), seconds(r.seconds));
    if (!passed) {
        // The element's name agrees with the failures and errors counts written above.
        xml.writeStartElement(isError(r.status) ? QStringLiteral("error") : QStringLiteral("failure"));
        xml.writeAttribute(QStringLiteral("message"), XmlSafeText(failureMessage(r)));
        xml.writeAttribute(QStringLiteral("type"), XmlSafeText(failureType(r)));
        QStringList detail;
        for (const PlacedError& e : r.errors)
            detail << e.line();
        // The detail lists every placed error line first, then the program's messages.
        detail << r.messages;
        xml.writeCharacters(XmlSafeText(detail.join(QLatin1Char('\n'))));
        xml.writeEndElement();
    }
    // CI servers take "[[ATTACHMENT|path]]" in system-out as a file that belongs to the case.
    QStringList systemOut = r.output;
    if (!r.failurePicturePath.isEmpty())
        systemOut << QStringLiteral("[[ATTACHMENT|%1]]").arg(r.failurePicturePath);
    xml.writeTextElement(QStringLiteral("system-out"), XmlSafeText(systemOut.join(QLatin1Char('\n'))));
    // system-err is left out when the program said nothing.
    if (!r.messages.isEmpty())
        xml.writeTextElement(QStringLiteral("system-err"), XmlSafeText(r.messages.join(QLatin1Char('\n'))));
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
    // "failure" is present only when the run did not pass.
    if (r.status != run::Ended)
        o.insert(QStringLiteral("failure"), failureMessage(r));
    // A written picture's path takes precedence, and the reason for a missing one appears only
    // when there is no path.
    if (!r.failurePicturePath.isEmpty())
        o.insert(QStringLiteral("failurePicture"), r.failurePicturePath);
    else if (!r.failurePictureMissing.isEmpty())
        o.insert(QStringLiteral("failurePictureMissing"), r.failurePictureMissing);
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

QByteArray HtmlReport(const RunRecord& r)
{
    const bool passed = r.status == run::Ended;
    // Without a name, the run file's name stands in: "/s/login.nbs" gives "login.nbs".
    const QString name = r.name.isEmpty() ? QFileInfo(r.file).fileName() : r.name;
    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n");
    // Opened from disk it fetches nothing: pictures are data: addresses and the page has no scripts.
    h += QStringLiteral("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src data:; "
                        "style-src 'unsafe-inline'\">\n");
    h += QStringLiteral("<meta name=\"generator\" content=\"Quillo\">\n");
    h += QStringLiteral("<title>%1: %2</title>\n").arg(html(name), html(outcome(r)));
    h += QStringLiteral("<style>") + QLatin1String(kHtmlStyle) + QStringLiteral("</style>\n</head>\n<body>\n");
    h += QStringLiteral("<h1>%1</h1>\n").arg(html(name));
    // The class picks the green or red badge from the style sheet, and the numeric status is shown
    // beside the outcome.
    h += QStringLiteral("<p class=\"outcome %1\" id=\"outcome\">%2 (status %3)</p>\n")
             .arg(passed ? QStringLiteral("passed") : QStringLiteral("failed"), html(outcome(r)))
             .arg(int(r.status));
    h += QStringLiteral("<table class=\"facts\">\n");
    // Only the value is escaped, since the labels passed below are fixed literals.
    const auto fact = [&h](const QString& what, const QString& value) {
        h += QStringLiteral("<tr><th>%1</th><td>%2</td></tr>\n").arg(what, html(value));
    };
    if (!r.file.isEmpty())
        fact(QStringLiteral("Script"), r.file);
    // A fixed format in UTC, such as "2000-01-01 12:00:00 UTC".
    fact(QStringLiteral("Started"), r.started.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'")));
    fact(QStringLiteral("Duration"), seconds(r.seconds) + QStringLiteral(" s"));
    fact(QStringLiteral("Pages loaded"), QString::number(r.pages.size()));
    h += QStringLiteral("</table>\n");

    if (!passed) {
        h += QStringLiteral("<h2>Failure</h2>\n<section id=\"failure\">\n");
        QStringList lines;
        for (const PlacedError& e : r.errors)
            lines << e.line();
        // With no placed error, one line from failureMessage stands in.
        if (lines.isEmpty())
            lines << failureMessage(r);
        for (const QString& line : lines)
            h += QStringLiteral("<p class=\"error\">%1</p>\n").arg(html(line));
        if (!r.failurePicture.isNull()) {
            h += QStringLiteral("<p>The page at that moment:</p>\n");
            // The failure picture is encoded here with the whole kReportPictureBytes budget, apart
            // from the pictures of the pages.
            h += pictureHtml(EncodeReportPicture(r.failurePicture, kReportPictureBytes),
                             QStringLiteral("The page at the failure"));
        } else if (!r.failurePictureMissing.isEmpty()) {
            // A picture that was asked for but not taken shows only its reason.
            ReportPicture none;
            none.missing = r.failurePictureMissing;
            h += pictureHtml(none, {});
        }
        h += QStringLiteral("</section>\n");
    }

    h += QStringLiteral("<h2>Output</h2>\n") + preHtml(r.output);
    if (!r.messages.isEmpty())
        h += QStringLiteral("<h2>Messages</h2>\n") + preHtml(r.messages);

    h += QStringLiteral("<h2>Pages</h2>\n");
    // The list opens only when there are pages, and the check below closes it under the same rule.
    if (r.pages.isEmpty())
        h += QStringLiteral("<p class=\"missing\">The run loaded no page.</p>\n");
    else
        h += QStringLiteral("<ol class=\"timeline\">\n");
    for (qsizetype i = 0; i < r.pages.size(); ++i) {
        const PageLoad& p = r.pages.at(i);
        // Pages are numbered from 1 in the text and in the id, so the first is "page-1".
        h += QStringLiteral("<li id=\"page-%1\">\n<div class=\"when\">%2. at %3 s</div>\n")
                 .arg(i + 1)
                 .arg(i + 1)
                 .arg(seconds(p.seconds));
        h += QStringLiteral("<div class=\"address\">%1</div>\n").arg(html(p.address));
        // Page pictures arrive already encoded in the record and are embedded as they are.
        h += pictureHtml(p.picture, QStringLiteral("The page as the script saw it"));
        h += QStringLiteral("</li>\n");
    }
    if (!r.pages.isEmpty())
        h += QStringLiteral("</ol>\n");
    h += QStringLiteral("</body>\n</html>\n");
    // UTF-8, as the page's meta charset declares.
    return h.toUtf8();
}

bool WriteUnstartedRunReport(const QString& path, const QString& name, run::Status status, const QString& message,
                             QString* error)
{
    // Defaults leave the duration at 0, with no output, errors or pages.
    RunRecord r;
    r.name = name;
    // The time of the report stands in for the start, since the script never began.
    r.started = QDateTime::currentDateTimeUtc();
    r.scriptStarted = false;
    r.status = status;
    r.messages << message;
    return WriteRunReport(path, r, error);
}

bool WriteRunReport(const QString& path, const RunRecord& record, QString* error)
{
    // The record is masked before anything is chosen or written, so every form and every picture
    // reason sees masked text only.
    RunRecord shown = maskedRecord(record);
    const bool htmlReport = IsHtmlReport(path);
    // HTML embeds the picture itself, so only the other forms get a PNG beside them.
    if (!htmlReport && !shown.failurePicture.isNull()) {
        // Written before the report that names it, as a file of its own.
        const QString picture = FailurePicturePath(path);
        try {
            // A quality of -1 leaves the PNG writer at its default.
            const QByteArray png = encoded(shown.failurePicture, "png", -1);
            if (png.isEmpty())
                throw FileError("the picture could not be encoded");
            // Mode 0600 leaves the picture readable by its owner only, like the report.
            replaceFileAtomically(picture, png, 0600);
            shown.failurePicturePath = picture;
        } catch (const FileError& e) {
            // A picture that cannot be written does not fail the report; the reason is named
            // inside it.
            shown.failurePictureMissing =
                QStringLiteral("%1 could not be written: %2").arg(picture, QString::fromUtf8(e.what()));
        }
    }
    // ".xml" in any case gives JUnit, and any other ending gives JSON, so "run.txt" becomes JSON.
    const QByteArray text = htmlReport ? HtmlReport(shown)
                            : path.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) ? JUnitReport(shown)
                                                                                         : JsonReport(shown);
    try {
        // A link at the report's name is replaced, not written through.
        replaceFileAtomically(path, text, 0600);
    } catch (const FileError& e) {
        // error may be null; then only false tells of the failure.
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

} // namespace quillo::script
