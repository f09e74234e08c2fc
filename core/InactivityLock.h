// The rules of the inactivity lock: when the last activity is too long ago,
// and whether a typed password unlocks. The lock window (TTimeoutForm) holds
// one and asks it at every tick of the main window's timer.
#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace quillo {

class TInactivityLock {
public:
    using Clock = std::function<QDateTime()>;

    enum class Verdict {
        Unlocked,
        Refused,
        Terminate // the third refusal since the window was shown
    };

    static constexpr int kMaxAttempts = 3;

    // Time is read from clock; the system clock when none is given.
    void SetClock(Clock clock) { clock_ = std::move(clock); }

    // Starts watching: activity now, the time-out, the password (compared
    // exactly, as the login compares it).
    void StartTimeout(int seconds, const QString& password);
    void RecordActivity();

    // True when TimeoutSeconds > 0 and at least that many seconds have passed
    // since the last activity (whole days count as passed too).
    bool TimedOut() const;

    // A new showing of the lock window: no attempts yet.
    void ResetAttempts() { Attempts = 0; }
    Verdict Verify(const QString& typed);

    int TimeoutSeconds = 30;
    qint64 LastActivityDay = 0;  // Julian day number
    int LastActivitySeconds = 0; // since midnight
    QString ExpectedPassword;
    int Attempts = 0;

private:
    QDateTime now() const { return clock_ ? clock_() : QDateTime::currentDateTime(); }
    Clock clock_;
};

} // namespace quillo
