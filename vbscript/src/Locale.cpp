// The locales' formats, from CLDR (tools/vbscript-locale-table.cpp).

#include "vbscript/src/Locale.h"

#include <cstring>

namespace vbscript {

namespace {

const LocaleFormats table[] = {
#include "vbscript/src/LocaleTable.inc"
};

} // namespace

namespace detail {
thread_local const LocaleFormats* currentLocale = nullptr;
}

const LocaleFormats* findLocale(int32_t id)
{
    for (const LocaleFormats& l : table)
        if (l.id == id)
            return &l;
    return nullptr;
}

const LocaleFormats* findLocale(std::string_view tag)
{
    for (const LocaleFormats& l : table) {
        const size_t n = std::strlen(l.tag);
        bool same = n == tag.size();
        for (size_t i = 0; same && i < n; ++i)
            same = char(tag[i] | 0x20) == l.tag[i];
        if (same)
            return &l;
    }
    return nullptr;
}

const LocaleFormats& defaultLocale()
{
    static const LocaleFormats* const us = findLocale(1033);
    return *us;
}

void localizeDecimal(std::string& text)
{
    const char* decimal = locale().decimal;
    if (decimal[0] == '.' && decimal[1] == 0)
        return;
    if (const size_t point = text.find('.'); point != std::string::npos)
        text.replace(point, 1, decimal);
}

} // namespace vbscript
