// The calendar panel shown over the top right corner of the main window's
// browser: upcoming and recent appointments and the unread mail, each on a tab.
// Its lists come from CalendarLists.h and Inbox.h; the main window creates,
// places and refreshes it.
#pragma once

#include <QFrame>
#include <QPointer>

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
    void RefreshCalendar();
    void CheckInbox();
    void PageControl1Change(int index);
    void bnCloseClick();

private:
    QPointer<QObject> m_owner;
};

} // namespace quillo
