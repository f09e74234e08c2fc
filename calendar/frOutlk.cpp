/*
 * Builds the calendar panel's widgets and carries data between them and the background reads.
 * RefreshCalendar and CheckInbox read settings on the window's thread, then start a read through a
 * LatestRead. Each read returns a value even when it throws: the exception's message becomes an
 * error. The LatestRead hands that value to showCalendar or showInbox, which fill the lists, show
 * any errors and emit the matching signal. The shared m_closing flag goes to each inbox read and
 * is set by the destructor. Choosing the third tab starts an inbox check, and the close button
 * hides the panel and notifies the owner.
 */
#include "calendar/frOutlk.h"

#include "calendar/CalendarLists.h"
#include "calendar/Inbox.h"
#include "locale/Lang.h"
#include "core/Settings.h"
#include "platform/Prompts.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillo {

namespace {

// Gives sheet a layout with no margins that holds a new list named name. The list's parent is
// sheet, so it lives as long as that tab.
QListWidget* addList(QWidget* sheet, const QString& name)
{
    auto* list = new QListWidget(sheet);
    list->setObjectName(name);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list);
    return list;
}

// Replaces every item with lines; an empty lines leaves the list empty.
void fill(QListWidget* list, const QStringList& lines)
{
    list->clear();
    list->addItems(lines);
}

} // namespace

// Only the flag is set. The shared_ptr keeps it alive for an inbox read whose lambda still holds a
// copy after the panel is gone.
TfrOutlook::~TfrOutlook()
{
    m_closing->store(true);
}

// Tab indexes 0, 1 and 2 are Upcoming, Recent and Unread, in the order of the addTab calls below.
// ApplyPanelTexts, PageControl1Change and showInbox all depend on that order.
TfrOutlook::TfrOutlook(QObject* owner, QWidget* parent) : QFrame(parent), m_owner(owner)
{
    setObjectName(QStringLiteral("frOutlook"));
    setFrameShape(QFrame::Box);
    setFixedSize(490, 88);
    setAutoFillBackground(true);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setTabPosition(QTabWidget::South);
    PageControl1->setDocumentMode(true);
    // Created without a parent; addTab below makes the tab widget their owner.
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    TabSheet3 = new QWidget;
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    lstUpcoming = addList(TabSheet1, QStringLiteral("lstUpcoming"));
    lstRecent = addList(TabSheet2, QStringLiteral("lstRecent"));
    lstEmail = addList(TabSheet3, QStringLiteral("lstEmail"));
    PageControl1->addTab(TabSheet1, QStringLiteral("Upcoming"));
    PageControl1->addTab(TabSheet2, QStringLiteral("Recent"));
    PageControl1->addTab(TabSheet3, QStringLiteral("Unread"));

    // The title, its icon and the close button share the tab row, at its right.
    auto* corner = new QWidget(this);
    auto* title = new QHBoxLayout(corner);
    title->setContentsMargins(4, 0, 2, 0);
    title->setSpacing(4);
    imgFrameTitle = new QLabel(corner);
    imgFrameTitle->setObjectName(QStringLiteral("imgFrameTitle"));
    imgFrameTitle->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(16, 16));
    pnlFrameTitle = new QLabel(QStringLiteral("Outlook Calendar"), corner);
    pnlFrameTitle->setObjectName(QStringLiteral("pnlFrameTitle"));
    bnClose = new QToolButton(corner);
    bnClose->setObjectName(QStringLiteral("bnClose"));
    bnClose->setText(QStringLiteral("X"));
    bnClose->setToolTip(QStringLiteral("Close Outlook Bar"));
    bnClose->setAutoRaise(true);
    bnClose->setFixedSize(16, 16);
    title->addWidget(imgFrameTitle);
    title->addWidget(pnlFrameTitle);
    title->addWidget(bnClose);
    // The tabs sit at the South edge, so the bottom right corner is in the tab row.
    PageControl1->setCornerWidget(corner, Qt::BottomRightCorner);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(PageControl1);

    // Changing the tab calls PageControl1Change, including changes made in code with
    // setCurrentIndex.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) { PageControl1Change(index); });
    connect(bnClose, &QToolButton::clicked, this, [this] { bnCloseClick(); });
}

// Sets the tab texts by index, so it must follow the order of the addTab calls in the constructor.
void TfrOutlook::ApplyPanelTexts()
{
    PageControl1->setTabText(0, TranslateText(QStringLiteral("OUTLOOK_BAR_UPCOMING")));
    PageControl1->setTabText(1, TranslateText(QStringLiteral("OUTLOOK_BAR_RECENT")));
    PageControl1->setTabText(2, TranslateText(QStringLiteral("OUTLOOK_BAR_UNREAD")));
}

// If the Unread tab was showing, setCurrentIndex(0) emits currentChanged, and PageControl1Change
// sets the title back to Outlook Calendar.
void TfrOutlook::RefreshCalendar()
{
    PageControl1->setCurrentIndex(0);
    // Settings and the clock are read here, on the window's thread.
    const QString source = LoadMailSources().calendar;
    const QDateTime now = calendar::CalendarNow();
    const int upcomingDays = OutlookUpcomingDays;
    const int recentDays = OutlookRecentDays;
    // The lambda captures only copies, not this. A thrown std::exception becomes a CalendarLists
    // whose errors hold its message, so a result is returned either way.
    m_calendarRead.start([source, now, upcomingDays, recentDays] {
        try {
            return calendar::RefreshCalendar(source, now, upcomingDays, recentDays);
        } catch (const std::exception& e) {
            calendar::CalendarLists failed;
            failed.errors.append(QString::fromUtf8(e.what()));
            return failed;
        }
    });
}

// Receives the newest result from m_calendarRead. Both lists are filled first, then all errors are
// shown together as one message, one per line.
void TfrOutlook::showCalendar(const calendar::CalendarLists& lists)
{
    fill(lstUpcoming, lists.upcoming);
    fill(lstRecent, lists.recent);
    if (!lists.errors.isEmpty())
        prompts().showMessage(lists.errors.join(QLatin1Char('\n')), MessageKind::Error);
    emit calendarRefreshed();
}

// The title shows the check in progress, and any tooltip left by an earlier failure is cleared.
// The read gets its own shared_ptr copy of m_closing and passes the raw pointer to
// calendar::CheckInbox, so the flag outlives the panel while the read runs.
void TfrOutlook::CheckInbox()
{
    lstEmail->clear();
    pnlFrameTitle->setText(QStringLiteral("Outlook checking emails..."));
    pnlFrameTitle->setToolTip(QString());
    const MailSources sources = LoadMailSources();
    m_inboxRead.start([sources, closing = m_closing] {
        try {
            return calendar::CheckInbox(sources, closing.get());
        } catch (const std::exception& e) {
            calendar::InboxCheck failed;
            failed.errors.append(QString::fromUtf8(e.what()));
            return failed;
        }
    });
}

void TfrOutlook::showInbox(const calendar::InboxCheck& check)
{
    // The user may have gone to another tab meanwhile: the title is that tab's.
    pnlFrameTitle->setText(PageControl1->currentIndex() == 2 ? QStringLiteral("Outlook Emails")
                                                             : QStringLiteral("Outlook Calendar"));
    // On a failure the mail list stays as CheckInbox cleared it, and the failure is shown as a
    // plain message rather than an error. Otherwise the lines fill the list and any errors are
    // shown as one message.
    if (!check.failure.isEmpty()) {
        // Why the sync failed stays on the title for whoever looks.
        pnlFrameTitle->setToolTip(check.detail);
        prompts().showMessage(check.failure, MessageKind::Plain);
    } else {
        fill(lstEmail, check.lines);
        if (!check.errors.isEmpty())
            prompts().showMessage(check.errors.join(QLatin1Char('\n')), MessageKind::Error);
    }
    emit inboxChecked();
}

// Only index 2, the Unread tab, starts an inbox check, and it starts a new one each time that tab
// is chosen.
void TfrOutlook::PageControl1Change(int index)
{
    if (index == 2)
        CheckInbox();
    else
        pnlFrameTitle->setText(QStringLiteral("Outlook Calendar"));
}

// The event is posted, so the owner handles it later from its own event loop. The QPointer skips
// the post once the owner is destroyed, and postEvent takes ownership of the new event.
void TfrOutlook::bnCloseClick()
{
    hide();
    if (m_owner)
        QCoreApplication::postEvent(m_owner, new QEvent(QEvent::Type(kOutlookClosedEvent)));
}

} // namespace quillo
