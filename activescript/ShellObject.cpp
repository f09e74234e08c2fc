// WScript.Shell: running commands (through /bin/sh), their output, the
// environment, the special folders (the XDG user folders) and pop-up
// messages. There is no registry: its calls are run-time errors that say so.

#include "activescript/FileSystemObject.h"
#include "activescript/LinkedObjects.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

namespace activescript {

namespace {

using vbscript::raise;

QString q(const std::string& s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

std::string expand(const std::string& text)
{
    static const QRegularExpression var(QStringLiteral("%([^%]+)%"));
    QString s = q(text);
    QString out;
    qsizetype last = 0;
    auto it = var.globalMatch(s);
    while (it.hasNext()) {
        const auto m = it.next();
        out += s.mid(last, m.capturedStart() - last);
        const QByteArray value = qgetenv(m.captured(1).toUtf8().constData());
        out += value.isNull() ? m.captured(0) : QString::fromLocal8Bit(value);
        last = m.capturedEnd();
    }
    out += s.mid(last);
    return out.toUtf8().toStdString();
}

std::shared_ptr<vbscript::Object> execObject(const std::string& command)
{
    // The command runs to its end before Exec returns; its input is closed.
    QProcess p;
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), q(command)});
    if (!p.waitForStarted())
        raise(53);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    auto exec = std::make_shared<MemberObject>("WshExec");
    const auto out = createReadStream(p.readAllStandardOutput().toStdString());
    const auto err = createReadStream(p.readAllStandardError().toStdString());
    const int code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    const int64_t pid = p.processId();
    exec->property("StdOut", [out](Args&) { return Variant::object(out); });
    exec->property("StdErr", [err](Args&) { return Variant::object(err); });
    exec->property("Status", [](Args&) { return Variant::integer(1); });
    exec->property("ExitCode", [code](Args&) { return Variant::integer(code); });
    exec->property("ProcessID", [pid](Args&) { return Variant::integer(pid); });
    exec->method("Terminate", [](Args&) { return Variant(); });
    return exec;
}

std::shared_ptr<vbscript::Object> environmentObject()
{
    auto env = std::make_shared<MemberObject>("WshEnvironment");
    env->property(
        "Item",
        [](Args& a) {
            requireArgs(a, 1, 1);
            return Variant::string(qgetenv(a[0].toString().c_str()).toStdString());
        },
        [](Args& a, const Variant& v) {
            requireArgs(a, 1, 1);
            qputenv(a[0].toString().c_str(), QByteArray::fromStdString(v.toString()));
        },
        true);
    env->property("Count", [](Args&) {
        return Variant::integer(int64_t(QProcessEnvironment::systemEnvironment().keys().size()));
    });
    env->method("Remove", [](Args& a) {
        requireArgs(a, 1, 1);
        qunsetenv(a[0].toString().c_str());
        return Variant();
    });
    env->defaultMember("Item");
    env->enumerate = [] {
        std::vector<Variant> items;
        for (const QString& entry : QProcessEnvironment::systemEnvironment().toStringList())
            items.push_back(Variant::string(entry.toUtf8().toStdString()));
        return items;
    };
    return env;
}

QString home()
{
    return QDir::homePath();
}

// A folder of $XDG_CONFIG_HOME/user-dirs.dirs (XDG_DESKTOP_DIR="$HOME/Desktop"), or its default.
QString userDir(const QString& key, const QString& fallback)
{
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    const QString config =
        configHome.isEmpty() ? home() + QStringLiteral("/.config") : QString::fromLocal8Bit(configHome);
    QFile file(config + QStringLiteral("/user-dirs.dirs"));
    if (file.open(QIODevice::ReadOnly)) {
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (!line.startsWith(key + QLatin1Char('=')))
                continue;
            QString value = line.mid(key.size() + 1);
            if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
                value = value.mid(1, value.size() - 2);
            value.replace(QStringLiteral("$HOME"), home());
            if (value.startsWith(QLatin1Char('/')))
                return value;
        }
    }
    return home() + QLatin1Char('/') + fallback;
}

QString xdgBase(const char* variable, const QString& fallback)
{
    const QByteArray value = qgetenv(variable);
    return value.startsWith('/') ? QString::fromLocal8Bit(value) : home() + QLatin1Char('/') + fallback;
}

// The special folders by their Windows names; what Linux lacks is "".
QString specialFolder(const QString& name)
{
    const QString n = name.toLower();
    if (n == QLatin1String("desktop"))
        return userDir(QStringLiteral("XDG_DESKTOP_DIR"), QStringLiteral("Desktop"));
    if (n == QLatin1String("mydocuments"))
        return userDir(QStringLiteral("XDG_DOCUMENTS_DIR"), QStringLiteral("Documents"));
    if (n == QLatin1String("templates"))
        return userDir(QStringLiteral("XDG_TEMPLATES_DIR"), QStringLiteral("Templates"));
    if (n == QLatin1String("appdata"))
        return xdgBase("XDG_CONFIG_HOME", QStringLiteral(".config"));
    if (n == QLatin1String("localappdata"))
        return xdgBase("XDG_DATA_HOME", QStringLiteral(".local/share"));
    if (n == QLatin1String("programs") || n == QLatin1String("startmenu"))
        return xdgBase("XDG_DATA_HOME", QStringLiteral(".local/share")) + QStringLiteral("/applications");
    if (n == QLatin1String("startup"))
        return xdgBase("XDG_CONFIG_HOME", QStringLiteral(".config")) + QStringLiteral("/autostart");
    if (n == QLatin1String("fonts"))
        return xdgBase("XDG_DATA_HOME", QStringLiteral(".local/share")) + QStringLiteral("/fonts");
    if (n == QLatin1String("allusersprograms") || n == QLatin1String("allusersstartmenu"))
        return QStringLiteral("/usr/share/applications");
    if (n == QLatin1String("allusersstartup"))
        return QStringLiteral("/etc/xdg/autostart");
    return {};
}

std::shared_ptr<vbscript::Object> specialFoldersObject()
{
    static const char* const names[] = {"Desktop",      "MyDocuments",      "Templates",         "AppData",
                                        "LocalAppData", "Programs",         "StartMenu",         "Startup",
                                        "Fonts",        "AllUsersPrograms", "AllUsersStartMenu", "AllUsersStartup"};
    auto folders = std::make_shared<MemberObject>("IWshCollection");
    folders->method("Item", [](Args& a) {
        requireArgs(a, 1, 1);
        if (a[0].isNumeric()) {
            const int64_t i = a[0].toLong();
            if (i < 0 || i >= int64_t(std::size(names)))
                raise(9);
            return Variant::string(specialFolder(QString::fromLatin1(names[i])).toUtf8().toStdString());
        }
        return Variant::string(specialFolder(q(a[0].toString())).toUtf8().toStdString());
    });
    folders->property("Count", [](Args&) { return Variant::integer(int64_t(std::size(names))); });
    folders->property("length", [](Args&) { return Variant::integer(int64_t(std::size(names))); });
    folders->defaultMember("Item");
    folders->enumerate = [] {
        std::vector<Variant> items;
        for (const char* name : names)
            items.push_back(Variant::string(specialFolder(QString::fromLatin1(name)).toUtf8().toStdString()));
        return items;
    };
    return folders;
}

[[noreturn]] void noRegistry(const char* call)
{
    throw vbscript::ScriptError(445, "Object doesn't support this action: there is no registry on this system", call);
}

} // namespace

std::shared_ptr<vbscript::Object> createShellObject()
{
    auto shell = std::make_shared<MemberObject>("IWshShell3");
    shell->method("Run", [](Args& a) {
        requireArgs(a, 1, 3);
        const QString command = q(a[0].toString());
        if (boolArg(a, 2, false)) {
            QProcess p;
            p.setProcessChannelMode(QProcess::ForwardedChannels);
            p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
            if (!p.waitForStarted())
                raise(53);
            p.waitForFinished(-1);
            return Variant::integer(p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1);
        }
        if (!QProcess::startDetached(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command}))
            raise(53);
        return Variant::integer(0);
    });
    shell->method("Exec", [](Args& a) {
        requireArgs(a, 1, 1);
        return Variant::object(execObject(a[0].toString()));
    });
    shell->method("Environment", [](Args& a) {
        requireArgs(a, 0, 1);
        // One environment, the process's, whichever of the four a script names.
        const std::string kind = strArg(a, 0, "System");
        if (!vbscript::sameName(kind, "System") && !vbscript::sameName(kind, "User") &&
            !vbscript::sameName(kind, "Process") && !vbscript::sameName(kind, "Volatile"))
            raise(5, kind);
        return Variant::object(environmentObject());
    });
    shell->method("ExpandEnvironmentStrings", [](Args& a) {
        requireArgs(a, 1, 1);
        return Variant::string(expand(a[0].toString()));
    });
    shell->method("Popup", [](Args& a) {
        requireArgs(a, 1, 4);
        return Variant::integer(
            askWithButtons(a[0].toString(), int(intArg(a, 3, 0)), strArg(a, 2, "Windows Script Host")));
    });
    shell->property("SpecialFolders", [](Args&) { return Variant::object(specialFoldersObject()); });
    shell->method("RegRead", [](Args&) -> Variant { noRegistry("RegRead"); });
    shell->method("RegWrite", [](Args&) -> Variant { noRegistry("RegWrite"); });
    shell->method("RegDelete", [](Args&) -> Variant { noRegistry("RegDelete"); });
    shell->property(
        "CurrentDirectory", [](Args&) { return Variant::string(QDir::currentPath().toUtf8().toStdString()); },
        [](Args&, const Variant& v) {
            if (!QDir::setCurrent(q(v.toString())))
                raise(76);
        });
    return shell;
}

} // namespace activescript
