// The calendar panel shown over the top right corner of the main window's
// browser: upcoming and recent appointments and the unread mail, each on a tab.
// Its lists come from CalendarLists.h and Inbox.h, read on a thread of their
// own so that the window never waits for a source; the main window creates,
// places and refreshes it.
#pragma once

#include "calendar/CalendarLists.h"
#include "calendar/Inbox.h"
#include "calendar/LatestRead.h"

#include <QFrame>
#include <QPointer>

#include <atomic>
#include <memory>

class QLabel;
class QListWidget;
class QTabWidget;
class QToolButton;

namespace quillo {

// A custom event standing for the window message 5121 (the calendar panel closed).
inline constexpr int kOutlookClosedEvent = 5121 + 1000;

class TfrOutlook : public QFrame {
    Q_OBJECT
public:
    // owner receives kOutlookClosedEvent when the close button hides the panel.
    TfrOutlook(QObject* owner, QWidget* parent);
    // A Send/Receive still running is ended.
    ~TfrOutlook() override;

    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    QWidget* TabSheet3;
    QListWidget* lstUpcoming;
    QListWidget* lstRecent;
    QListWidget* lstEmail;
    QLabel* pnlFrameTitle;
    QLabel* imgFrameTitle;
    QToolButton* bnClose;

    void ApplyPanelTexts();
    // Both start a read and return; the lists follow when it is done (the
    // signals below). A read asked for while another runs replaces it.
    void RefreshCalendar();
    void CheckInbox();
    void PageControl1Change(int index);
    void bnCloseClick();

    bool calendarReading() const { return m_calendarRead.running(); }
    bool inboxReading() const { return m_inboxRead.running(); }

signals:
    // The lists show the newest read, and its errors were shown.
    void calendarRefreshed();
    void inboxChecked();

private:
    void showCalendar(const calendar::CalendarLists& lists);
    void showInbox(const calendar::InboxCheck& check);

    QPointer<QObject> m_owner;
    // Set when the panel goes: a Send/Receive that still runs is ended.
    std::shared_ptr<std::atomic<bool>> m_closing = std::make_shared<std::atomic<bool>>(false);
    calendar::LatestRead<calendar::CalendarLists> m_calendarRead {
        this, [this](const calendar::CalendarLists& lists) { showCalendar(lists); }};
    calendar::LatestRead<calendar::InboxCheck> m_inboxRead {
        this, [this](const calendar::InboxCheck& check) { showInbox(check); }};
};

} // namespace quillo
