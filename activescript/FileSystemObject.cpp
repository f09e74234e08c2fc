#include "activescript/FileSystemObject.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace activescript {

namespace {

using vbscript::raise;

QString q(const std::string& s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

std::string s8(const QString& s)
{
    return s.toUtf8().toStdString();
}

// Paths may use "\" as scripts written for other systems do.
QString path(const Args& args, size_t i)
{
    if (i >= args.size())
        raise(449);
    QString p = q(args[i].toString());
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

Variant dateOf(const QDateTime& t)
{
    const QDate d = t.date();
    const QTime tm = t.time();
    const qint64 days = QDate(1899, 12, 30).daysTo(d);
    return Variant::date(double(days) + (tm.hour() * 3600 + tm.minute() * 60 + tm.second()) / 86400.0);
}

class TextStream : public MemberObject {
public:
    // Reading: the whole text is read at once; writing goes to the open file.
    TextStream(std::string text) : MemberObject("TextStream"), text_(std::move(text)) { init(); }
    TextStream(const QString& file, QIODevice::OpenMode mode) : MemberObject("TextStream"), file_(file)
    {
        if (!file_.open(mode))
            raise(QFileInfo::exists(file) ? 70 : 76);
        writing_ = true;
        init();
    }

private:
    void init()
    {
        auto reading = [this] {
            if (writing_)
                raise(54);
        };
        auto writing = [this] {
            if (!writing_ || !file_.isOpen())
                raise(54);
        };
        property("AtEndOfStream", [this, reading](Args&) { return reading(), Variant::boolean(pos_ >= text_.size()); });
        property("AtEndOfLine", [this, reading](Args&) {
            reading();
            return Variant::boolean(pos_ >= text_.size() || text_[pos_] == '\n' || text_[pos_] == '\r');
        });
        property("Line", [this](Args&) { return Variant::integer(line_); });
        method("ReadLine", [this, reading](Args& a) {
            requireArgs(a, 0, 0);
            reading();
            if (pos_ >= text_.size())
                raise(62);
            size_t end = text_.find('\n', pos_);
            if (end == std::string::npos)
                end = text_.size();
            std::string l = text_.substr(pos_, end - pos_);
            if (!l.empty() && l.back() == '\r')
                l.pop_back();
            pos_ = std::min(end + 1, text_.size());
            ++line_;
            return Variant::string(l);
        });
        method("ReadAll", [this, reading](Args& a) {
            requireArgs(a, 0, 0);
            reading();
            std::string rest = text_.substr(std::min(pos_, text_.size()));
            pos_ = text_.size();
            return Variant::string(rest);
        });
        method("Read", [this, reading](Args& a) {
            requireArgs(a, 1, 1);
            reading();
            const int64_t n = a[0].toLong();
            if (n < 0)
                raise(5);
            // n characters, not bytes: continuation bytes go with their character
            const size_t from = std::min(pos_, text_.size());
            size_t end = from;
            for (int64_t k = 0; k < n && end < text_.size(); ++k)
                do
                    ++end;
                while (end < text_.size() && (static_cast<unsigned char>(text_[end]) & 0xC0) == 0x80);
            std::string part = text_.substr(from, end - from);
            pos_ = end;
            return Variant::string(part);
        });
        method("SkipLine", [this, reading](Args&) {
            reading();
            const size_t end = text_.find('\n', pos_);
            pos_ = end == std::string::npos ? text_.size() : end + 1;
            ++line_;
            return Variant();
        });
        method("Write", [this, writing](Args& a) {
            requireArgs(a, 1, 1);
            writing();
            file_.write(QByteArray::fromStdString(a[0].toString()));
            return Variant();
        });
        method("WriteLine", [this, writing](Args& a) {
            requireArgs(a, 0, 1);
            writing();
            file_.write(QByteArray::fromStdString(strArg(a, 0) + "\n"));
            return Variant();
        });
        method("WriteBlankLines", [this, writing](Args& a) {
            requireArgs(a, 1, 1);
            writing();
            file_.write(QByteArray(qsizetype(std::max<int64_t>(0, a[0].toLong())), '\n'));
            return Variant();
        });
        method("Close", [this](Args&) {
            if (file_.isOpen() && !file_.flush())
                raise(57);
            file_.close();
            return Variant();
        });
    }

    std::string text_;
    size_t pos_ = 0;
    int64_t line_ = 1;
    QFile file_;
    bool writing_ = false;
};

std::shared_ptr<vbscript::Object> openText(const QString& name, int64_t mode, bool create)
{
    const bool exists = QFileInfo(name).isFile();
    if (mode == 1) {
        if (!exists)
            raise(53);
        QFile f(name);
        if (!f.open(QIODevice::ReadOnly))
            raise(70);
        return std::make_shared<TextStream>(f.readAll().toStdString());
    }
    if (mode != 2 && mode != 8)
        raise(5);
    if (!exists && !create)
        raise(53);
    return std::make_shared<TextStream>(name, mode == 2 ? QIODevice::WriteOnly | QIODevice::Truncate
                                                        : QIODevice::WriteOnly | QIODevice::Append);
}

std::shared_ptr<vbscript::Object> folderObject(const QString& dir);

std::shared_ptr<vbscript::Object> fileObject(const QString& name)
{
    auto file = std::make_shared<MemberObject>("File");
    MemberObject* b = file.get();
    const QFileInfo info(name);
    const QString full = info.absoluteFilePath();
    b->property("Path", [full](Args&) { return Variant::string(s8(full)); });
    b->property("Name", [info](Args&) { return Variant::string(s8(info.fileName())); });
    b->property("Size", [full](Args&) { return Variant::number(double(QFileInfo(full).size())); });
    b->property("DateLastModified", [full](Args&) { return dateOf(QFileInfo(full).lastModified()); });
    b->property("ParentFolder",
                [full](Args&) { return Variant::object(folderObject(QFileInfo(full).absolutePath())); });
    b->method("Delete", [full](Args&) {
        if (!QFile::remove(full))
            raise(70);
        return Variant();
    });
    b->method("OpenAsTextStream", [full](Args& a) { return Variant::object(openText(full, intArg(a, 0, 1), false)); });
    b->defaultMember("Path");
    return file;
}

std::shared_ptr<vbscript::Object> collection(const std::string& type, std::vector<Variant> items)
{
    struct Collection : MemberObject {
        Collection(const std::string& t, std::vector<Variant> list) : MemberObject(t), items_(std::move(list))
        {
            property("Count", [this](Args&) { return Variant::integer(int64_t(items_.size())); });
            enumerate = [this] { return items_; };
        }
        std::vector<Variant> items_;
    };
    return std::make_shared<Collection>(type, std::move(items));
}

std::shared_ptr<vbscript::Object> folderObject(const QString& dir)
{
    struct Folder : MemberObject {
        explicit Folder(const QString& d) : MemberObject("Folder"), path_(QDir(d).absolutePath())
        {
            property("Path", [this](Args&) { return Variant::string(s8(path_)); });
            property("Name", [this](Args&) { return Variant::string(s8(QFileInfo(path_).fileName())); });
            property("Files", [this](Args&) {
                std::vector<Variant> files;
                for (const QFileInfo& f : QDir(path_).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
                    files.push_back(Variant::object(fileObject(f.absoluteFilePath())));
                return Variant::object(collection("Files", std::move(files)));
            });
            property("SubFolders", [this](Args&) {
                std::vector<Variant> dirs;
                for (const QFileInfo& f :
                     QDir(path_).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name))
                    dirs.push_back(Variant::object(folderObject(f.absoluteFilePath())));
                return Variant::object(collection("Folders", std::move(dirs)));
            });
            defaultMember("Path");
        }
        QString path_;
    };
    return std::make_shared<Folder>(dir);
}

class FileSystemObject : public MemberObject {
public:
    FileSystemObject() : MemberObject("FileSystemObject")
    {
        method("FileExists",
               [](Args& a) { return requireArgs(a, 1, 1), Variant::boolean(QFileInfo(path(a, 0)).isFile()); });
        method("FolderExists",
               [](Args& a) { return requireArgs(a, 1, 1), Variant::boolean(QFileInfo(path(a, 0)).isDir()); });
        method("CreateTextFile", [](Args& a) {
            requireArgs(a, 1, 3);
            const QString name = path(a, 0);
            if (QFileInfo::exists(name) && !boolArg(a, 1, true))
                raise(58);
            return Variant::object(openText(name, 2, true));
        });
        method("OpenTextFile", [](Args& a) {
            requireArgs(a, 1, 4);
            return Variant::object(openText(path(a, 0), intArg(a, 1, 1), boolArg(a, 2, false)));
        });
        method("GetFile", [](Args& a) {
            requireArgs(a, 1, 1);
            if (!QFileInfo(path(a, 0)).isFile())
                raise(53);
            return Variant::object(fileObject(path(a, 0)));
        });
        method("GetFolder", [](Args& a) {
            requireArgs(a, 1, 1);
            if (!QFileInfo(path(a, 0)).isDir())
                raise(76);
            return Variant::object(folderObject(path(a, 0)));
        });
        method("CreateFolder", [](Args& a) {
            requireArgs(a, 1, 1);
            const QString name = path(a, 0);
            if (QFileInfo::exists(name))
                raise(58);
            if (!QDir().mkdir(name))
                raise(76);
            return Variant::object(folderObject(name));
        });
        method("DeleteFile", [](Args& a) {
            requireArgs(a, 1, 2);
            const QString name = path(a, 0);
            if (!QFileInfo(name).isFile())
                raise(53);
            if (!QFile::remove(name))
                raise(70);
            return Variant();
        });
        method("DeleteFolder", [](Args& a) {
            requireArgs(a, 1, 2);
            const QString name = path(a, 0);
            if (!QFileInfo(name).isDir())
                raise(76);
            if (!QDir(name).removeRecursively())
                raise(70);
            return Variant();
        });
        method("CopyFile", [](Args& a) {
            requireArgs(a, 2, 3);
            QString from = path(a, 0), to = path(a, 1);
            if (!QFileInfo(from).isFile())
                raise(53);
            if (to.endsWith(QLatin1Char('/')) || QFileInfo(to).isDir())
                to = QDir(to).filePath(QFileInfo(from).fileName());
            if (QFileInfo::exists(to)) {
                if (!boolArg(a, 2, true))
                    raise(58);
                QFile::remove(to);
            }
            if (!QFile::copy(from, to))
                raise(70);
            return Variant();
        });
        method("MoveFile", [](Args& a) {
            requireArgs(a, 2, 2);
            QString from = path(a, 0), to = path(a, 1);
            if (!QFileInfo::exists(from))
                raise(53);
            if (to.endsWith(QLatin1Char('/')) || QFileInfo(to).isDir())
                to = QDir(to).filePath(QFileInfo(from).fileName());
            if (QFileInfo::exists(to))
                raise(58);
            if (!QFile::rename(from, to))
                raise(70);
            return Variant();
        });
        method("GetFileName", [](Args& a) { return Variant::string(s8(QFileInfo(path(a, 0)).fileName())); });
        method("GetBaseName", [](Args& a) { return Variant::string(s8(QFileInfo(path(a, 0)).completeBaseName())); });
        method("GetExtensionName", [](Args& a) { return Variant::string(s8(QFileInfo(path(a, 0)).suffix())); });
        method("GetParentFolderName", [](Args& a) {
            const QString p = path(a, 0);
            const int slash = int(p.lastIndexOf(QLatin1Char('/')));
            return Variant::string(slash < 0 ? std::string() : s8(p.left(slash == 0 ? 1 : slash)));
        });
        method("GetAbsolutePathName",
               [](Args& a) { return Variant::string(s8(QFileInfo(path(a, 0)).absoluteFilePath())); });
        method("BuildPath", [](Args& a) {
            requireArgs(a, 2, 2);
            QString p = path(a, 0);
            if (!p.isEmpty() && !p.endsWith(QLatin1Char('/')))
                p += QLatin1Char('/');
            return Variant::string(s8(p + path(a, 1)));
        });
        method("GetTempName", [](Args&) {
            return Variant::string("rad" + s8(QUuid::createUuid().toString(QUuid::Id128).left(5).toUpper()) + ".tmp");
        });
    }
};

} // namespace

std::shared_ptr<vbscript::Object> createFileSystemObject()
{
    return std::make_shared<FileSystemObject>();
}

std::shared_ptr<vbscript::Object> createReadStream(std::string text)
{
    return std::make_shared<TextStream>(std::move(text));
}

} // namespace activescript
