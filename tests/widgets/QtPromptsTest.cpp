// The dialogs behind Prompts in the windows (offscreen).
#include "widgets/QtPrompts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

using namespace quillo;

namespace {

// One QApplication serves every test: it is made on the first call and never deleted. argc and
// argv are static because QApplication keeps references to them for its whole life.
QApplication& app()
{
    static int argc = 1;
    static char name[] = "test_qtprompts";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv); // lives until the process ends
    return *instance;
}

// Arms a timer that checks every 10 ms for an active modal dialog of type Dialog; on finding one,
// it stops, schedules its own deletion and runs action. Call it before the prompt: the timer fires
// from the event loop that the modal dialog runs while the prompt blocks.
template <typename Dialog> void whenShown(std::function<void(Dialog&)> action)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            action(*d);
        }
    });
    timer->start(10);
}

TEST(QtPrompts, MessagesShowTheirTextIconAndTitle)
{
    app();
    QApplication::setApplicationDisplayName("Quillo");
    QtPrompts p;
    struct Case {
        MessageKind kind;
        QMessageBox::Icon icon;
        QString caption, title;
    };
    const Case cases[] = {
        {MessageKind::Plain, QMessageBox::NoIcon, "", "Quillo"},
        {MessageKind::Information, QMessageBox::Information, "", "Quillo"},
        {MessageKind::Error, QMessageBox::Critical, "Login", "Login"},
    };
    for (const Case& c : cases) {
        // seen shows that the callback ran before showMessage returned. With an empty caption, the
        // title is expected to begin with the display name set above.
        bool seen = false;
        whenShown<QMessageBox>([&](QMessageBox& box) {
            seen = true;
            EXPECT_EQ(box.text(), "Line one\nline two");
            EXPECT_EQ(box.icon(), c.icon);
            EXPECT_TRUE(box.windowTitle().startsWith(c.title)) << box.windowTitle().toStdString();
            box.button(QMessageBox::Ok)->click();
        });
        p.showMessage("Line one\nline two", c.kind, c.caption);
        EXPECT_TRUE(seen);
    }
}

TEST(QtPrompts, ConfirmationAnswersAndItsDefault)
{
    app();
    QtPrompts p;
    for (bool defaultYes : {false, true}) {
        whenShown<QMessageBox>([&](QMessageBox& box) {
            EXPECT_EQ(box.defaultButton(), box.button(defaultYes ? QMessageBox::Yes : QMessageBox::No));
            // Clicking the default button makes confirm return the answer that the default stands
            // for.
            box.defaultButton()->click();
        });
        EXPECT_EQ(p.confirm("Delete?", {}, defaultYes), defaultYes);
    }
}

TEST(QtPrompts, InputBoxesHideTheirTextWhenAskedAndCancelGivesNothing)
{
    app();
    QtPrompts p;
    whenShown<QInputDialog>([](QInputDialog& d) {
        EXPECT_EQ(d.labelText(), "New password:");
        EXPECT_EQ(d.textEchoMode(), QLineEdit::Password);
        d.setTextValue("abcdef");
        d.accept();
    });
    EXPECT_EQ(p.askText("Enter new password: ", "New password:", {}, true), std::optional<QString>("abcdef"));
    // Rejecting the dialog is a cancel, which askText reports as nullopt.
    whenShown<QInputDialog>([](QInputDialog& d) { d.reject(); });
    EXPECT_EQ(p.askText("Title", "Prompt", "x", false), std::nullopt);
}

} // namespace
