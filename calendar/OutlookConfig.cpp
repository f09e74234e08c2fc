// The settings dialog's OK rules.
#include "calendar/OutlookConfig.h"

#include "core/Settings.h"

namespace quillo::calendar {

int ReadDayCount(const QString& text)
{
    bool ok = false;
    // Surrounding spaces are ignored, so " 12 " gives 12; empty text or "abc" gives 0, and "-3"
    // stays -3.
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

bool ApplyOutlookConfig(const QString& upcoming, const QString& recent, bool atStartup)
{
    OutlookUpcomingDays = ReadDayCount(upcoming);
    OutlookRecentDays = ReadDayCount(recent);
    OutlookAtStartup = atStartup;
    return SaveOutlookSettings(OutlookUpcomingDays, OutlookRecentDays, OutlookAtStartup);
}

} // namespace quillo::calendar
