// Keyboard synthesis and window activation on a real X server (Xvfb), typing into
// a window of another process found by its title.
#include "platform/KeyboardSynth.h"
#include "platform/KeyNames.h"

#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <cstdlib>

#include <X11/Xlib.h>

using namespace quillo;

namespace {

class XServer : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty())
            return;
        // -noreset: the server must not restart when the last client (a target
        // window) goes, or the next test finds no display for a moment.
        xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", "800x600x24", "-nolisten", "tcp", "-noreset"});
        if (!xvfb.waitForStarted() || !xvfb.waitForReadyRead(10000))
            return;
        display = ":" + QString::fromLatin1(xvfb.readLine()).trimmed();
        qputenv("DISPLAY", display.toLatin1());
    }
    void TearDown() override
    {
        xvfb.terminate();
        xvfb.waitForFinished(3000);
    }
    QProcess xvfb;
    QString display;
};

XServer* server = nullptr;

// The target window in its own process, and what it has received.
class Target {
public:
    explicit Target(const QString& title)
    {
        proc.start(QStringLiteral(KEY_TARGET), {"-platform", "xcb", title});
        EXPECT_TRUE(waitFor("READY"));
    }
    ~Target()
    {
        proc.kill();
        proc.waitForFinished(3000);
    }

    bool waitFor(const QString& line, int ms = 10000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            while (proc.canReadLine()) {
                QString l = QString::fromUtf8(proc.readLine());
                l.chop(1);
                log << l;
                if (l == line)
                    return true;
            }
            proc.waitForReadyRead(100);
        }
        return false;
    }

    // Typed text and key combinations received so far, after a marker key.
    QString received()
    {
        EXPECT_TRUE(waitFor("K:F12")) << log.join(' ').toStdString();
        QString out;
        for (const QString& l : log) {
            if (l == "K:F12")
                break;
            if (l.startsWith("T:"))
                out += l.mid(2);
            else if (l.startsWith("K:"))
                out += "<" + l.mid(2) + ">";
        }
        log.clear();
        return out;
    }

    QProcess proc;
    QStringList log;
};

class Keyboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!server || server->display.isEmpty())
            GTEST_SKIP() << "Xvfb is not available";
        std::string why;
        synth = KeyboardSynth::open(&why);
        ASSERT_TRUE(synth) << why;
    }
    // The window of the other process may reach the X server a moment after it
    // says it is ready; a busy machine can delay it.
    bool activate(const std::string& title)
    {
        QElapsedTimer t;
        t.start();
        while (!synth->GetActiveWindow(title)) {
            if (t.elapsed() > 5000)
                return false;
            QThread::msleep(50);
        }
        return true;
    }

    std::unique_ptr<KeyboardSynth> synth;
};

TEST(KeyNames, CodesOfTheNames)
{
    EXPECT_EQ(KeyNameCount(), 112);
    struct Case {
        const char* name;
        int code;
    };
    const Case cases[] = {
        {"ENTER", 13},    {"enter", 13},    {"Esc", 27},    {"CAPITAL", 20}, {"F24", 135},
        {"NUMPAD9", 105}, {"DECIMAL", 110}, {"RMENU", 165}, {"ZOOM", 251},   {"Z", 90},
        {"0", 48},        {"CTRL", 0},      {"ENTER ", 0},  {"", 0},         {"F25", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VirtualKeyCode(c.name), c.code) << c.name;
}

TEST(KeyboardWithoutDisplay, OpenSaysWhy)
{
    const QByteArray saved = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":4711");
    std::string why;
    EXPECT_FALSE(KeyboardSynth::open(&why));
    EXPECT_EQ(why, "no X display");
    qputenv("DISPLAY", saved);
}

TEST_F(Keyboard, TypesIntoTheWindowFoundByItsTitle)
{
    Target target("Quillo Key Target");
    EXPECT_FALSE(synth->GetActiveWindow("No Such Window"));
    ASSERT_TRUE(activate("quillo KEY target")) << target.log.join(' ').toStdString();
    ASSERT_TRUE(target.waitFor("FOCUS"));

    EXPECT_TRUE(synth->SendString("Hello World, 42! (a+b)"));
    EXPECT_TRUE(synth->SendKeyPress("CONTROL + B"));
    EXPECT_TRUE(synth->SendKeyPress("F12"));
    EXPECT_EQ(target.received(), "Hello World, 42! (a+b)<Ctrl+B>");

    // CTRL is no key name: only B is pressed. A name with a blank matches nothing.
    EXPECT_TRUE(synth->SendKeyPress("CTRL+B"));
    EXPECT_FALSE(synth->SendKeyPress("ENTER "));
    EXPECT_TRUE(synth->SendKeyPress("SHIFT+A+"));
    EXPECT_TRUE(synth->SendKeyPress("F12"));
    EXPECT_EQ(target.received(), "bA");
}

TEST_F(Keyboard, CapsLockIsRespectedAndRestored)
{
    Target target("Caps Target");
    ASSERT_TRUE(activate("Caps Target")) << target.log.join(' ').toStdString();
    ASSERT_TRUE(target.waitFor("FOCUS"));
    synth->tap(20);
    ASSERT_TRUE(synth->capsLockOn());
    EXPECT_TRUE(synth->SendString("AbC dE"));
    EXPECT_TRUE(synth->capsLockOn());
    synth->tap(20);
    EXPECT_FALSE(synth->capsLockOn());
    EXPECT_TRUE(synth->SendKeyPress("F12"));
    EXPECT_EQ(target.received(), "AbC dE");
}

TEST_F(Keyboard, AKeyTheLayoutLacksLeavesTheLayoutAsItWas)
{
    // A fresh connection each time: a client caches the layout it first read.
    const auto attnKeycode = [] {
        Display* dpy = XOpenDisplay(nullptr);
        if (!dpy)
            return -1;
        const int kc = XKeysymToKeycode(dpy, KeySymForVirtualKey(VirtualKeyCode("ATTN")));
        XCloseDisplay(dpy);
        return kc;
    };
    ASSERT_EQ(attnKeycode(), 0); // the layout has no such key
    EXPECT_TRUE(synth->SendKeyPress("ATTN"));
    EXPECT_TRUE(synth->SendKeyPress("SHIFT+ATTN"));
    EXPECT_EQ(attnKeycode(), 0);
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    server = new XServer;
    ::testing::AddGlobalTestEnvironment(server);
    return RUN_ALL_TESTS();
}
