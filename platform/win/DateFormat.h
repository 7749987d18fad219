#pragma once
// The locale's date and time formats, in place of the system's: ICU's short and long date
// patterns and its short (without seconds) and medium (with seconds) time patterns of the
// process locale (platform/text/Locale.h). The fields are given as local calendar time.
#include <ctime>
#include <optional>
#include <string>

namespace platform::win {

std::optional<std::string> FormatLocalDate(const std::tm& local, bool longForm);
std::optional<std::string> FormatLocalTime(const std::tm& local, bool withSeconds);

} // namespace platform::win
