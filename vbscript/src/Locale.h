#pragma once

// The number and date formats of the locales SetLocale accepts (CLDR data:
// LocaleTable.inc), and the one the running script uses on this thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace vbscript {

struct LocaleFormats {
    int32_t id;
    const char* tag;
    const char* decimal;
    const char* group;
    const char *percentPrefix, *percentSuffix;   // around the number, sign outside
    const char *currencyPrefix, *currencySuffix; // the locale's currency symbol in place
    bool currencyParens;                         // negative amounts in parentheses
    // CLDR date patterns: the short date (its year is written in full), the
    // long date and the time.
    const char *shortDate, *longDate, *time;
    const char *am, *pm;
    const char* months[12];
    const char* days[7]; // Sunday first
};

// By locale ID or tag ("de-de", any case); nullptr for one not in the table.
const LocaleFormats* findLocale(int32_t id);
const LocaleFormats* findLocale(std::string_view tag);
// The default: US English, the formats the engine writes without SetLocale.
const LocaleFormats& defaultLocale();

namespace detail {
extern thread_local const LocaleFormats* currentLocale;
}
// The formats of the script running on this thread (the default outside one).
inline const LocaleFormats& locale()
{
    return detail::currentLocale ? *detail::currentLocale : defaultLocale();
}
// Sets this thread's locale while it lives (a run, SetLocale's scope; the
// source text's literals are read with the default's).
class LocaleScope {
public:
    explicit LocaleScope(const LocaleFormats* formats) : outer_(detail::currentLocale)
    {
        detail::currentLocale = formats;
    }
    ~LocaleScope() { detail::currentLocale = outer_; }
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;

private:
    const LocaleFormats* outer_;
};
// SetLocale: the running script's locale from here on.
inline void setThreadLocale(const LocaleFormats* formats)
{
    detail::currentLocale = formats;
}

// Replaces '.' in text written with a point by the locale's decimal separator.
void localizeDecimal(std::string& text);

} // namespace vbscript
