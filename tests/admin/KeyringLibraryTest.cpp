// The keyring customer library under a real Secret Service: gnome-keyring in a
// private D-Bus session that the test starts, unlocked with a known password.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

namespace {

const QString kLibrary = QStringLiteral(QUILLO_KEYRING_LIBRARY);
const QString kProbe = QStringLiteral(QUILLO_KEYRING_PROBE);

// A session bus and a keyring daemon of their own, with their own keyring files.
class KeyringSession {
public:
    KeyringSession()
    {
        QDir(dir_.path()).mkpath("run");
        QDir(dir_.path()).mkpath("data");
        QFile::setPermissions(dir_.path() + "/run",
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert("HOME", dir_.path());
        env_.insert("XDG_RUNTIME_DIR", dir_.path() + "/run");
        env_.insert("XDG_DATA_HOME", dir_.path() + "/data");
        env_.remove("DISPLAY");
        bus_.setProcessEnvironment(env_);
        bus_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        lastError_ = "no session bus";
        if (!bus_.waitForStarted(10000))
            return;
        while (!bus_.canReadLine() && bus_.waitForReadyRead(10000)) { }
        if (!bus_.canReadLine())
            return;
        env_.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromUtf8(bus_.readLine()).trimmed());
        lastError_ = "no keyring daemon";
        keyring_.setProcessEnvironment(env_);
        keyring_.start("gnome-keyring-daemon", {"--foreground", "--unlock", "--components=secrets"});
        if (!keyring_.waitForStarted(10000))
            return;
        keyring_.write("known-password");
        keyring_.waitForBytesWritten(5000); // written only when waited for, without an event loop
        keyring_.closeWriteChannel();
        // Asking the service before the daemon owns its name would have the bus
        // start another daemon (the service's activation file), one without the
        // password and so without a login keyring.
        for (int i = 0; i < 400 && !serviceHasOwner(); ++i)
            QThread::msleep(50);
        // The login keyring is made from the password a moment after start;
        // a key stored before that finds no collection.
        for (int i = 0; i < 200 && !hasLoginCollection(); ++i)
            QThread::msleep(50);
        // Ready once the first encryption works (it also makes the key).
        for (int i = 0; i < 100 && !ready_; ++i) {
            const auto [ok, why] = call("encrypt", "probe");
            ready_ = ok;
            lastError_ = why;
            if (!ready_)
                QThread::msleep(100);
        }
    }
    ~KeyringSession()
    {
        for (QProcess* p : {&keyring_, &bus_}) {
            p->terminate();
            if (!p->waitForFinished(5000))
                p->kill();
            p->waitForFinished(5000);
        }
    }
    bool ready() const { return ready_; }
    // Why it is not ready: the last error of the library and the daemon's output.
    std::string failure() { return (lastError_ + " | " + QString::fromUtf8(keyring_.readAll())).toStdString(); }
    const QProcessEnvironment& environment() const { return env_; }

    // (success, printed result or error) of one call of the library.
    std::pair<bool, QString> call(const QString& operation, const QString& text,
                                  const QProcessEnvironment* env = nullptr) const
    {
        QProcess probe;
        probe.setProcessEnvironment(env ? *env : env_);
        probe.start(kProbe, {kLibrary, operation, text});
        probe.waitForFinished(30000);
        const QString out = QString::fromUtf8(probe.readAllStandardOutput()).chopped(1) +
                            QString::fromUtf8(probe.readAllStandardError());
        const bool ok = probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
        return {ok, ok ? out : QString("exit %1: %2").arg(probe.exitCode()).arg(out)};
    }

private:
    // Asks the bus itself, which starts nothing.
    bool serviceHasOwner() const
    {
        QProcess ask;
        ask.setProcessEnvironment(env_);
        ask.start("dbus-send", {"--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"});
        ask.waitForFinished(5000);
        return ask.readAllStandardOutput().contains("boolean true");
    }

    bool hasLoginCollection() const
    {
        QProcess ask;
        ask.setProcessEnvironment(env_);
        ask.start("dbus-send", {"--session", "--print-reply", "--dest=org.freedesktop.secrets",
                                "/org/freedesktop/secrets", "org.freedesktop.DBus.Properties.Get",
                                "string:org.freedesktop.Secret.Service", "string:Collections"});
        ask.waitForFinished(5000);
        return ask.readAllStandardOutput().contains("/collection/login");
    }

    QTemporaryDir dir_;
    QProcessEnvironment env_;
    QProcess bus_, keyring_;
    bool ready_ = false;
    QString lastError_;
};

TEST(KeyringLibrary, RoundTripsUnderTheUsersKeyringOnly)
{
    KeyringSession mine;
    ASSERT_TRUE(mine.ready()) << mine.failure();
    const QStringList values = {"alpha", "a longer value with blanks, 1234567890 and more than one block",
                                QString::fromUtf8("caf\xc3\xa9"), "x"};
    QStringList sealed;
    for (const QString& v : values) {
        SCOPED_TRACE(v.toStdString());
        const auto [ok, text] = mine.call("encrypt", v);
        ASSERT_TRUE(ok) << text.toStdString();
        EXPECT_NE(text, v);
        for (const QChar c : text)
            EXPECT_TRUE(c.unicode() > 0x20 && c.unicode() < 0x7f); // the store can keep it
        EXPECT_EQ(mine.call("encrypt", v).second, text);           // the same every time
        EXPECT_EQ(mine.call("decrypt", text), std::make_pair(true, v));
        sealed << text;
    }
    // A text changed in the file is refused, not decrypted to something else.
    QString changed = sealed[0];
    changed[2] = changed[2] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(mine.call("decrypt", changed).first);

    // Without a keyring: no session bus.
    QProcessEnvironment none = mine.environment();
    none.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    const auto [noBus, why] = mine.call("decrypt", sealed[0], &none);
    EXPECT_FALSE(noBus);
    EXPECT_TRUE(why.contains("cannot be read from the keyring")) << why.toStdString();

    // Another user's keyring: the key is not there, and decrypting makes none.
    KeyringSession theirs;
    ASSERT_TRUE(theirs.ready()) << theirs.failure();
    EXPECT_NE(theirs.call("encrypt", values[0]).second, sealed[0]); // its own key
    EXPECT_FALSE(theirs.call("decrypt", sealed[0]).first);
    EXPECT_EQ(mine.call("decrypt", sealed[0]), std::make_pair(true, values[0]));
}

TEST(KeyringLibrary, DecryptingNeverMakesAKey)
{
    KeyringSession empty;
    ASSERT_TRUE(empty.ready()) << empty.failure(); // has made its key with the probe encryption
    KeyringSession other;
    ASSERT_TRUE(other.ready()) << other.failure();
    const QString sealed = other.call("encrypt", "secret").second;
    const auto [ok, why] = empty.call("decrypt", sealed);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(why.contains("not encrypted with the key in this keyring")) << why.toStdString();
}

} // namespace
