// The calendar panel on its own: the tab change that checks the inbox, the
// failed Send/Receive, and the round trip through a real IMAP server and mbsync.
#include "tests/calendar/CalendarFixture.h"
#include "tests/calendar/ImapServer.h"

#include "tests/support/ScriptedPrompts.h"
#include "core/Settings.h"
#include "calendar/frOutlk.h"

#include <QApplication>
#include <QListWidget>
#include <QTabWidget>
#include <QToolButton>

#include <QLabel>

using namespace quillo;
using namespace quillo::test;

namespace {

QStringList lines(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out.append(list->item(i)->text());
    return out;
}

class OutlookPanelTest : public CalendarTest {
protected:
    void SetUp() override
    {
        CalendarTest::SetUp();
        maildir = path("Maildir");
        for (const char* sub : {"cur", "new", "tmp"})
            QDir().mkpath(maildir + "/" + sub);
        SettingsStore().writeString("OUTLOOK", "MAILDIR", maildir);
    }

    // The number of kOutlookClosedEvent the owner received.
    struct Owner : QObject {
        int closed = 0;
        bool event(QEvent* e) override
        {
            if (e->type() == QEvent::Type(kOutlookClosedEvent))
                ++closed;
            return QObject::event(e);
        }
    };

    QString maildir;
    ScriptedPrompts answers;
    PromptsScope scope {answers};
    Owner owner;
    QWidget browser;
    TfrOutlook panel {&owner, &browser};
};

TEST_F(OutlookPanelTest, TheUnreadTabChecksTheInboxAndTheOthersShowTheCalendarTitle)
{
    EXPECT_EQ(panel.pnlFrameTitle->text(), "Outlook Calendar");
    panel.PageControl1->setCurrentIndex(2);
    EXPECT_EQ(lines(panel.lstEmail), QStringList({"<No unread email>"}));
    EXPECT_EQ(panel.pnlFrameTitle->text(), "Outlook Emails");
    panel.PageControl1->setCurrentIndex(1);
    EXPECT_EQ(panel.pnlFrameTitle->text(), "Outlook Calendar");
    EXPECT_TRUE(answers.records().isEmpty());
}

TEST_F(OutlookPanelTest, AFailedSendReceiveIsReportedAndListsNothing)
{
    writeText(maildir + "/new/1.a.host", "From: Ann <a@example.org>\r\nSubject: Old\r\n\r\nx\r\n");
    SettingsStore().writeString("OUTLOOK", "SYNC COMMAND", "exit 1");
    panel.PageControl1->setCurrentIndex(2);
    EXPECT_EQ(answers.texts(), QStringList({"Unable to check Email in Outlook."}));
    EXPECT_EQ(panel.lstEmail->count(), 0);
    EXPECT_EQ(panel.pnlFrameTitle->text(), "Outlook Emails");
}

TEST_F(OutlookPanelTest, AMissingMaildirIsShownAsAnError)
{
    SettingsStore().writeString("OUTLOOK", "MAILDIR", path("gone"));
    panel.CheckInbox();
    ASSERT_EQ(answers.records().size(), 1);
    EXPECT_EQ(answers.records().first().messageKind, MessageKind::Error);
    EXPECT_TRUE(answers.records().first().text.contains("gone"));
}

TEST_F(OutlookPanelTest, TheCloseButtonHidesThePanelAndTellsItsOwner)
{
    browser.show();
    panel.show();
    panel.bnClose->click();
    EXPECT_FALSE(panel.isVisible());
    QApplication::processEvents();
    EXPECT_EQ(owner.closed, 1);
}

TEST_F(OutlookPanelTest, AMessageDeliveredToTheServerIsUnreadAfterSendReceive)
{
    ImapServer server;
    ASSERT_TRUE(server.start()) << server.log().toStdString();
    const QString local = path("local");
    QDir().mkpath(local);
    const QString inbox = local + "/Inbox";
    const QString config = WriteMbsyncConfig(local, server, inbox);
    ASSERT_FALSE(config.isEmpty());
    SettingsStore().writeString("OUTLOOK", "MAILDIR", inbox);
    SettingsStore().writeString("OUTLOOK", "SYNC COMMAND", QString("mbsync -q -c '%1' inbox").arg(config));
    SettingsStore().writeInteger("OUTLOOK", "SYNC TIMEOUT", 30);

    panel.CheckInbox();
    ASSERT_TRUE(answers.records().isEmpty()) << answers.texts().join("\n").toStdString() << server.log().toStdString()
                                             << panel.pnlFrameTitle->toolTip().toStdString();
    EXPECT_EQ(lines(panel.lstEmail), QStringList({"<No unread email>"}));

    const QString error = server.append("From: =?UTF-8?Q?Ren=C3=A9e_Dupont?= <renee@example.org>\r\n"
                                        "To: panel@example.org\r\nSubject: Quarterly figures\r\n"
                                        "Date: Wed, 11 Mar 2026 10:00:00 +0100\r\n"
                                        "Message-ID: <figures@example.org>\r\n\r\nSee attached.\r\n");
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    panel.PageControl1->setCurrentIndex(2);
    ASSERT_TRUE(answers.records().isEmpty())
        << answers.texts().join("\n").toStdString() << panel.pnlFrameTitle->toolTip().toStdString();
    EXPECT_EQ(lines(panel.lstEmail),
              QStringList({QString::fromUtf8("From: Renée Dupont - Subject: Quarterly figures")}));
    EXPECT_EQ(panel.pnlFrameTitle->text(), "Outlook Emails");
}

} // namespace
