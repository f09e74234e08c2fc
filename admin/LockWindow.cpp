/*
 * Locks the program after inactivity and unlocks it only with the user's password. TTimeoutForm
 * wraps a TInactivityLock. StartTimeout arms the lock and RecordActivity feeds it, while the main
 * window's timer calls TimeoutTick. Once the lock reports a time-out, the other top-level windows
 * get opaque child covers, the dialog runs modally, and the covers are removed when exec returns.
 * Every way of dismissing the window goes through bnVerifyClick, which acts on the lock's verdict:
 * unlock, show the attempts left, or end through m_endProgram.
 */
#include "admin/LockWindow.h"

#include "platform/ConsoleOutput.h"
#include "locale/Lang.h"
#include "platform/Prompts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <memory>

namespace quillo {

namespace {

// The one window, created without a parent by GetTimeoutForm on first use and destroyed by
// FreeTimeoutForm.
std::unique_ptr<TTimeoutForm> instance;

// Every store write returns only after its file is flushed and renamed into
// place, and the lock runs between events, never inside a write: ending here
// loses nothing that was reported as written.
void endAtOnce()
{
    // Ends the process with exit code 0, the default for "End Program" until SetEndProgram
    // replaces it.
    TerminateProgram(0);
}

} // namespace

// CustomizeWindowHint with only title, system menu and close hints leaves out the minimize and
// maximize buttons.
TTimeoutForm::TTimeoutForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_endProgram(endAtOnce)
{
    setObjectName(QStringLiteral("TimeoutForm"));
    setWindowTitle(QStringLiteral("Inactivity Time Out"));
    setModal(true);
    // showEvent replaces these captions with translated ones each time the window is shown.
    lbDesc =
        new QLabel(QStringLiteral("Quillo has timed out. This is to protect unauthorized access when Quillo is not "
                                  "being used. Please enter your password."),
                   this);
    lbDesc->setObjectName(QStringLiteral("lbDesc"));
    lbDesc->setWordWrap(true);
    pnUser = new QLabel(this);
    pnUser->setObjectName(QStringLiteral("pnUser"));
    pnUser->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnUser->setMinimumHeight(24);
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    edPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // "*"
    // At most 15 characters can be typed.
    edPassword->setMaxLength(15);
    bnVerify = new QPushButton(QStringLiteral("Enter password and click here to continue"), this);
    bnVerify->setObjectName(QStringLiteral("bnVerify"));
    // As the default button, Enter in the password field runs the verification.
    bnVerify->setDefault(true);
    lbRefused = new QLabel(this);
    lbRefused->setObjectName(QStringLiteral("lbRefused"));
    lbRefused->setWordWrap(true);
    lbRefused->setStyleSheet(QStringLiteral("color: #b00000;"));
    // Stays hidden until a password is refused, and is hidden again on each showing.
    lbRefused->hide();
    bnLogOff = new QPushButton(QStringLiteral("End Program"), this);
    bnLogOff->setObjectName(QStringLiteral("bnLogOff"));
    // Not auto-default, so Enter never ends the program even while this button has focus.
    bnLogOff->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(lbDesc, 0, 0, 1, 2);
    auto* userLabel = new QLabel(QStringLiteral("Current User"), this);
    userLabel->setObjectName(QStringLiteral("lbUser"));
    auto* passwordLabel = new QLabel(QStringLiteral("Password"), this);
    passwordLabel->setObjectName(QStringLiteral("lbPassword"));
    grid->addWidget(userLabel, 1, 0);
    grid->addWidget(pnUser, 1, 1);
    grid->addWidget(passwordLabel, 2, 0);
    grid->addWidget(edPassword, 2, 1);
    grid->addWidget(lbRefused, 3, 0, 1, 2);
    grid->addWidget(bnVerify, 4, 0, 1, 2);
    grid->addWidget(bnLogOff, 5, 1, Qt::AlignRight);
    // The width is fixed; adjustSize later sets only the height that the wrapped texts need.
    setFixedWidth(400);

    connect(bnVerify, &QPushButton::clicked, this, &TTimeoutForm::bnVerifyClick);
    connect(bnLogOff, &QPushButton::clicked, this, &TTimeoutForm::bnLogOffClick);
}

// The lock keeps the time-out and password; the full name only fills the Current User panel.
void TTimeoutForm::StartTimeout(int seconds, const QString&, const QString& password, const QString& fullName)
{
    m_lock.StartTimeout(seconds, password);
    pnUser->setText(fullName);
}

void TTimeoutForm::RecordActivity()
{
    m_lock.RecordActivity();
}

void TTimeoutForm::TimeoutTick()
{
    // exec runs a nested event loop in which the timer keeps ticking, so the isVisible check stops
    // a second, nested showing.
    if (isVisible() || !m_lock.TimedOut())
        return;
    coverWindows();
    // Blocks until the dialog is accepted; reject and closeEvent are redirected to verification,
    // so dismissing it does not return here.
    exec();
    uncoverWindows();
}

// Every other window of the program gets an opaque panel over its contents,
// so that the page, the tree and the scripts are not seen while locked.
void TTimeoutForm::coverWindows()
{
    // This dialog, hidden windows, popups and tooltips are left uncovered.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window == this || !window->isVisible() || window->windowType() == Qt::Popup ||
            window->windowType() == Qt::ToolTip)
            continue;
        // As a child filling the window's rect, with its background auto-filled and raised above
        // its siblings, the cover hides every widget of the window.
        auto* cover = new QWidget(window);
        cover->setObjectName(QStringLiteral("LockCover"));
        cover->setAutoFillBackground(true);
        cover->setGeometry(window->rect());
        cover->show();
        cover->raise();
        // The filter lets eventFilter keep the cover in size and on top while the window is
        // locked.
        window->installEventFilter(this);
        // Held through QPointer, so a cover destroyed along with its window reads as null later.
        m_covers.append(cover);
    }
}

void TTimeoutForm::uncoverWindows()
{
    for (const QPointer<QWidget>& cover : std::as_const(m_covers)) {
        // A window closed while locked has already taken its cover with it.
        if (!cover)
            continue;
        // The filter is removed before the cover goes, so the window is no longer watched after
        // unlocking.
        cover->parentWidget()->removeEventFilter(this);
        delete cover.data();
    }
    m_covers.clear();
}

bool TTimeoutForm::eventFilter(QObject* watched, QEvent* event)
{
    // Resize refits the cover to the window, and ChildAdded re-raises it so that a widget added
    // while locked does not show above it.
    if (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded) {
        for (const QPointer<QWidget>& cover : std::as_const(m_covers))
            if (cover && cover->parentWidget() == watched) {
                cover->setGeometry(cover->parentWidget()->rect());
                cover->raise();
            }
    }
    // Only observes: each event is passed on unchanged.
    return QDialog::eventFilter(watched, event);
}

void TTimeoutForm::showEvent(QShowEvent* event)
{
    // Captions are set here rather than in the constructor, so a language changed since the last
    // showing appears.
    setWindowTitle(TranslateText(QStringLiteral("FORM_CAPTION_TIMEOUT")));
    lbDesc->setText(TranslateText(QStringLiteral("TIMEOUT_LABEL_DESC")));
    // These lookups depend on the object names given in the constructor.
    findChild<QLabel*>(QStringLiteral("lbUser"))->setText(TranslateText(QStringLiteral("TIMEOUT_LABEL_USER")));
    findChild<QLabel*>(QStringLiteral("lbPassword"))->setText(TranslateText(QStringLiteral("TIMEOUT_LABEL_PASSWORD")));
    bnVerify->setText(TranslateText(QStringLiteral("TIMEOUT_BTN_VERIFY")));
    bnLogOff->setText(TranslateText(QStringLiteral("TIMEOUT_BTN_END")));
    edPassword->clear();
    lbRefused->hide();
    adjustSize();
    // Each showing starts with a fresh count of password attempts.
    m_lock.ResetAttempts();
    // Centres on the parent's window, or else on the primary screen: with an available area
    // centred at (960,540) and a dialog rect centred at (200,100), the dialog moves to (760,440).
    if (const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr)
        move(owner->geometry().center() - rect().center());
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
    edPassword->setFocus();
}

void TTimeoutForm::bnVerifyClick()
{
    // The typed text is judged first and only then cleared, so a password is never left in the
    // field.
    const TInactivityLock::Verdict verdict = m_lock.Verify(edPassword->text());
    edPassword->clear();
    edPassword->setFocus();
    switch (verdict) {
    case TInactivityLock::Verdict::Unlocked:
        // After the modal loop ends, the main window is brought forward so typing resumes there.
        QDialog::accept();
        if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr) {
            main->raise();
            main->activateWindow();
        }
        break;
    case TInactivityLock::Verdict::Refused: {
        lbRefused->setText(
            TranslateText(QStringLiteral("TIMEOUT_MSG_REFUSED")).arg(TInactivityLock::kMaxAttempts - m_lock.Attempts));
        lbRefused->show();
        adjustSize(); // room for the reason
        break;
    }
    case TInactivityLock::Verdict::Terminate:
        prompts().showMessage(kAttemptsExceededText);
        // Going through the button runs bnLogOffClick, so an end function set by SetEndProgram
        // applies here too.
        bnLogOff->click();
        break;
    }
}

void TTimeoutForm::bnLogOffClick()
{
    // With an empty function, the click does nothing.
    if (m_endProgram)
        m_endProgram();
}

// Closing from the title bar or with Escape is an attempt to verify.
void TTimeoutForm::closeEvent(QCloseEvent* event)
{
    // The close is always ignored; while shown, the attempt counts as a verification.
    event->ignore();
    if (isVisible())
        bnVerifyClick();
}

void TTimeoutForm::reject()
{
    // Escape ends up here, so it too needs the password rather than dismissing the lock.
    bnVerifyClick();
}

TTimeoutForm& GetTimeoutForm()
{
    if (!instance)
        instance = std::make_unique<TTimeoutForm>();
    return *instance;
}

bool TimeoutFormExists()
{
    // Lets callers check for the window without creating it.
    return instance != nullptr;
}

void FreeTimeoutForm()
{
    // The next GetTimeoutForm call builds a new window.
    instance.reset();
}

} // namespace quillo
