// WScript.Shell: running commands (through /bin/sh), their output, the
// environment and pop-up messages.

#include "FileSystemObject.h"
#include "LinkedObjects.h"

#include <QDir>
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
    shell->property(
        "CurrentDirectory", [](Args&) { return Variant::string(QDir::currentPath().toUtf8().toStdString()); },
        [](Args&, const Variant& v) {
            if (!QDir::setCurrent(q(v.toString())))
                raise(76);
        });
    return shell;
}

} // namespace activescript
