// A small typed INI file: sections of named values, each an integer (written
// bare: WIDTH=800) or a string (written quoted: WIDTH="800"). Every access opens
// the file, reads or changes it, and closes it again; writes are atomic (through
// a symbolic link to the file it names) and serialised between processes, and
// every line a write does not change keeps its bytes, whatever their encoding.
#pragma once

#include <QString>
#include <optional>

namespace quillo {

struct IniValue {
    bool isInteger = false;
    qint64 integer = 0;
    QString text; // the string, or the integer's decimal text
};

class IniStore {
public:
    explicit IniStore(QString path) : path_(std::move(path)) { }

    const QString& path() const { return path_; }

    // Section and key names match without regard to letter case.
    std::optional<IniValue> read(const QString& section, const QString& key) const;
    // An integer value, or a string converted; the default when missing or not a number.
    int readInteger(const QString& section, const QString& key, int def) const;
    // A string value, or an integer's decimal text; the default when missing.
    QString readString(const QString& section, const QString& key, const QString& def = {}) const;
    // Read as an integer, non-zero meaning true.
    bool readBool(const QString& section, const QString& key, bool def) const;

    // Writes an integer; where the value exists as a string it stays a string.
    void writeInteger(const QString& section, const QString& key, int value);
    void writeString(const QString& section, const QString& key, const QString& value);
    // Booleans are written as the strings "0" and "1".
    void writeBool(const QString& section, const QString& key, bool value);

private:
    void write(const QString& section, const QString& key, const IniValue& value, bool keepStringType);
    QString path_;
};

} // namespace quillo
