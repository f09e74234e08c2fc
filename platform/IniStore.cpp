#include "platform/IniStore.h"

#include "platform/AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace quillo {

namespace {

// A line keeps its bytes as read (any encoding); only its structure is decoded.
struct Line {
    QByteArray raw;
    QString section; // for a section header: its name
    QString key;     // for an entry: its key
    bool isSection = false;
    bool isEntry = false;
};

struct Parsed {
    QList<Line> lines;
};

bool isIntegerText(const QString& s)
{
    static const QRegularExpression re(QStringLiteral("^-?[0-9]+$"));
    return re.match(s).hasMatch();
}

QString quote(const QString& s)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '"':
            out += QStringLiteral("\\\"");
            break;
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + QLatin1Char('"');
}

QString unquote(const QString& s) // s starts with a quote
{
    QString out;
    for (qsizetype i = 1; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('"'))
            break;
        if (c != QLatin1Char('\\') || i + 1 >= s.size()) {
            out += c;
            continue;
        }
        const QChar e = s[++i];
        switch (e.unicode()) {
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'x': {
            bool ok = false;
            const int code = s.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 2;
            } else {
                out += e;
            }
            break;
        }
        default:
            out += e;
        }
    }
    return out;
}

IniValue decode(const QString& rawValue)
{
    const QString v = rawValue.trimmed();
    IniValue value;
    if (v.startsWith(QLatin1Char('"'))) {
        value.text = unquote(v);
    } else if (isIntegerText(v)) {
        bool ok = false;
        value.integer = v.toLongLong(&ok);
        value.isInteger = ok;
        value.text = v;
    } else {
        value.text = v;
    }
    return value;
}

Parsed parse(const QByteArray& data)
{
    Parsed p;
    QString section;
    for (const QByteArray& raw : data.split('\n')) {
        Line line;
        line.raw = raw;
        const QString t = QString::fromUtf8(raw).trimmed();
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            section = t.mid(1, t.size() - 2).trimmed();
            line.isSection = true;
            line.section = section;
        } else if (!t.startsWith(QLatin1Char(';')) && !t.startsWith(QLatin1Char('#')) && t.contains(QLatin1Char('='))) {
            line.isEntry = true;
            line.section = section;
            line.key = t.left(t.indexOf(QLatin1Char('='))).trimmed();
        }
        p.lines.append(line);
    }
    if (!p.lines.isEmpty() && p.lines.last().raw.isEmpty())
        p.lines.removeLast(); // the final newline
    return p;
}

Parsed load(const QString& path)
{
    QByteArray data;
    if (!readWholeFile(path, &data))
        return {};
    return parse(data);
}

bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

qsizetype findEntry(const Parsed& p, const QString& section, const QString& key)
{
    for (qsizetype i = 0; i < p.lines.size(); ++i)
        if (p.lines[i].isEntry && same(p.lines[i].section, section) && same(p.lines[i].key, key))
            return i;
    return -1;
}

QString valueOf(const Line& line)
{
    return QString::fromUtf8(line.raw.mid(line.raw.indexOf('=') + 1));
}

} // namespace

std::optional<IniValue> IniStore::read(const QString& section, const QString& key) const
{
    const Parsed p = load(path_);
    const qsizetype i = findEntry(p, section, key);
    if (i < 0)
        return std::nullopt;
    return decode(valueOf(p.lines[i]));
}

int IniStore::readInteger(const QString& section, const QString& key, int def) const
{
    const auto v = read(section, key);
    if (!v)
        return def;
    if (v->isInteger)
        return int(v->integer);
    bool ok = false;
    const int n = v->text.trimmed().toInt(&ok);
    return ok ? n : def;
}

QString IniStore::readString(const QString& section, const QString& key, const QString& def) const
{
    const auto v = read(section, key);
    return v ? v->text : def;
}

bool IniStore::readBool(const QString& section, const QString& key, bool def) const
{
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniStore::writeInteger(const QString& section, const QString& key, int value)
{
    IniValue v;
    v.isInteger = true;
    v.integer = value;
    v.text = QString::number(value);
    write(section, key, v, true);
}

void IniStore::writeString(const QString& section, const QString& key, const QString& value)
{
    IniValue v;
    v.text = value;
    write(section, key, v, false);
}

void IniStore::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniStore::write(const QString& section, const QString& key, const IniValue& value, bool keepStringType)
{
    const QString folder = QFileInfo(path_).absolutePath();
    if (!QDir().mkpath(folder))
        throw FileError(QStringLiteral("Cannot create folder \"%1\"").arg(folder).toStdString());
    removeStaleTemporaryFiles(path_);
    FileLock lock(path_);
    Parsed p = load(path_);

    const qsizetype at = findEntry(p, section, key);
    bool asInteger = value.isInteger;
    if (asInteger && keepStringType && at >= 0 && !decode(valueOf(p.lines[at])).isInteger)
        asInteger = false;
    const QString encoded = asInteger ? value.text : quote(value.text);

    if (at >= 0) {
        // The key and the blanks around "=" as written, and a line end of "\r\n", stay.
        Line& line = p.lines[at];
        qsizetype keep = line.raw.indexOf('=') + 1;
        while (keep < line.raw.size() && (line.raw[keep] == ' ' || line.raw[keep] == '\t'))
            ++keep;
        const bool crlf = line.raw.endsWith('\r');
        line.raw = line.raw.left(keep) + encoded.toUtf8() + (crlf ? "\r" : "");
    } else {
        Line entry;
        entry.isEntry = true;
        entry.section = section;
        entry.key = key;
        entry.raw = key.toUtf8() + '=' + encoded.toUtf8();
        // After the last line of the section, or in a new section at the end.
        qsizetype insertAt = -1;
        for (qsizetype i = 0; i < p.lines.size(); ++i) {
            const Line& l = p.lines[i];
            if ((l.isSection || l.isEntry) && same(l.section, section))
                insertAt = i + 1;
        }
        if (insertAt < 0) {
            if (!p.lines.isEmpty() && !p.lines.last().raw.trimmed().isEmpty())
                p.lines.append(Line {});
            Line header;
            header.isSection = true;
            header.section = section;
            header.raw = '[' + section.toUtf8() + ']';
            p.lines.append(header);
            insertAt = p.lines.size();
        }
        p.lines.insert(insertAt, entry);
    }

    QByteArray out;
    for (const Line& l : p.lines)
        out += l.raw + '\n';
    writeFileAtomically(path_, out);
}

} // namespace quillo
