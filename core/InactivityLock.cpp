/*
 * Implements the lock's time checks and password verdicts: activity is kept as a Julian day plus
 * seconds since midnight, and TimedOut subtracts both parts from the clock's current reading.
 */
#include "core/InactivityLock.h"

namespace quillo {

void TInactivityLock::StartTimeout(int seconds, const QString& password)
{
    RecordActivity();
    TimeoutSeconds = seconds;
    ExpectedPassword = password;
}

void TInactivityLock::RecordActivity()
{
    const QDateTime t = now();
    LastActivityDay = t.date().toJulianDay();
    LastActivitySeconds = t.time().msecsSinceStartOfDay() / 1000;
}

bool TInactivityLock::TimedOut() const
{
    if (TimeoutSeconds <= 0)
        return false;
    const QDateTime t = now();
    qint64 days = t.date().toJulianDay() - LastActivityDay;
    int seconds = t.time().msecsSinceStartOfDay() / 1000 - LastActivitySeconds;
    // Borrows a day when midnight has passed: last activity at 86390 s and now 10 s into the next
    // day gives days 1 and seconds -86380, hence days 0 and seconds 20.
    if (seconds < 0) {
        --days;
        seconds += 86400;
    }
    return days > 0 || seconds >= TimeoutSeconds;
}

TInactivityLock::Verdict TInactivityLock::Verify(const QString& typed)
{
    if (typed == ExpectedPassword)
        return Verdict::Unlocked;
    ++Attempts;
    return Attempts >= kMaxAttempts ? Verdict::Terminate : Verdict::Refused;
}

} // namespace quillo
