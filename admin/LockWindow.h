// The inactivity lock window "Inactivity Time Out": shown modally over the
// program when no key or mouse movement came for the user's time-out, closed
// only by the user's password; "End Program" or a third wrong password ends
// the process.
#pragma once

#include "core/InactivityLock.h"

#include <QDialog>
#include <QList>
#include <QPointer>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quillo {

class TTimeoutForm : public QDialog {
    Q_OBJECT
public:
    explicit TTimeoutForm(QWidget* parent = nullptr);

    QLabel* lbDesc;
    QLabel* pnUser;
    QLineEdit* edPassword;
    QLabel* lbRefused; // why the last password did not unlock
    QPushButton* bnVerify;
    QPushButton* bnLogOff;

    // The user name is not used: the lock asks for the password only.
    void StartTimeout(int seconds, const QString& userName, const QString& password, const QString& fullName);
    void RecordActivity();
    // One tick of the main window's timer: shows the window modally (and
    // returns when it is unlocked) once the time-out has passed. While it is
    // shown, the program's other windows are covered.
    void TimeoutTick();

    TInactivityLock& lock() { return m_lock; }
    // What "End Program" does; by default the process ends at once.
    void SetEndProgram(std::function<void()> end) { m_endProgram = std::move(end); }

    void bnVerifyClick();
    void bnLogOffClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void coverWindows();
    void uncoverWindows();

    TInactivityLock m_lock;
    QList<QPointer<QWidget>> m_covers;
    std::function<void()> m_endProgram;
};

// The single lock window, created on first use.
TTimeoutForm& GetTimeoutForm();
bool TimeoutFormExists();
void FreeTimeoutForm();

inline const QString kAttemptsExceededText =
    QStringLiteral("Password verification is limited to 3 attempts. Quillo will terminate!");

} // namespace quillo
