/*
 * Turns calendar fields into text with ICU's patterns for the process locale. The two public
 * functions pick a date or time style and hand a newly created formatter to Format, which owns it
 * from then on. A formatter that could not be created, or a failed calendar step, gives nullopt.
 */
#include "platform/win/DateFormat.h"

#include "platform/text/Locale.h"

#include <memory>
#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

namespace platform::win {
namespace {

// The fields are taken as they stand: the formatter works in GMT on a date made of them, so
// that ICU's idea of the time zone plays no part.
std::optional<std::string> Format(icu::DateFormat* format, const std::tm& local)
{
    if (format == nullptr)
        return std::nullopt;
    const std::unique_ptr<icu::DateFormat> owned(format);
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(*icu::TimeZone::getGMT(), status);
    if (U_FAILURE(status))
        return std::nullopt;
    // A new calendar holds the current time; without this its milliseconds would stay in the date.
    calendar.clear();
    // tm counts years from 1900, so 124 is 2024; months start at 0 in both tm and ICU.
    calendar.set(local.tm_year + 1900, local.tm_mon, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    const UDate date = calendar.getTime(status);
    if (U_FAILURE(status))
        return std::nullopt;
    owned->setTimeZone(*icu::TimeZone::getGMT());
    icu::UnicodeString text;
    owned->format(date, text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

icu::Locale ProcessLocale()
{
    const std::string& name = platform::text::CurrentLocale().Name();
    // For "C" ICU gets its root locale, not one looked up by that name.
    return name == "C" ? icu::Locale::getRoot() : icu::Locale(name.c_str());
}

} // namespace

std::optional<std::string> FormatLocalDate(const std::tm& local, bool longForm)
{
    return Format(icu::DateFormat::createDateInstance(longForm ? icu::DateFormat::kLong : icu::DateFormat::kShort,
                                                      ProcessLocale()),
                  local);
}

std::optional<std::string> FormatLocalTime(const std::tm& local, bool withSeconds)
{
    return Format(icu::DateFormat::createTimeInstance(withSeconds ? icu::DateFormat::kMedium : icu::DateFormat::kShort,
                                                      ProcessLocale()),
                  local);
}

} // namespace platform::win
