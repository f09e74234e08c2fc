// What OK in the dialog "Outlook Bar Configuration" does with its boxes: each
// day count read as a whole number (0 when it is not one), stored with the
// start-up choice when both counts are 0 or more.
#pragma once

#include <QString>

namespace quillo::calendar {

int ReadDayCount(const QString& text);
// Sets the process-wide values; true when they were written to the settings store.
bool ApplyOutlookConfig(const QString& upcoming, const QString& recent, bool atStartup);

} // namespace quillo::calendar
