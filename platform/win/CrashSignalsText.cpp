/*
 * Builds text and the local time without the heap, and writes it out with write(2). The number
 * formatters all end in Add, which keeps the bound and the terminating NUL, so the text stays
 * valid however much is appended. WriteTo goes through WriteAllSignalSafe to the loop in
 * WriteSignalSafe. LocalTimeOffset has to run before a crash; its result is then handed to
 * SignalSafeLocalTime.
 */
#include "platform/win/CrashSignalsText.h"

#include "platform/win/CrashSignals.h"

#include <cerrno>
#include <ctime>
#include <unistd.h>

namespace platform::win {

std::size_t SignalSafeLength(const char* text)
{
    std::size_t n = 0;
    while (text != nullptr && text[n] != '\0')
        ++n;
    return n;
}

CSignalSafeText& CSignalSafeText::Add(const char* text)
{
    return Add(std::string_view(text != nullptr ? text : "", SignalSafeLength(text)));
}

CSignalSafeText& CSignalSafeText::Add(std::string_view text)
{
    for (const char c : text) {
        // The buffer has one char more than kRoom, so the terminator below still fits; the rest of
        // a longer text is dropped without a report.
        if (m_size == kRoom)
            break;
        m_text[m_size++] = c;
    }
    m_text[m_size] = '\0';
    return *this;
}

CSignalSafeText& CSignalSafeText::Add(char c)
{
    return Add(std::string_view(&c, 1));
}

CSignalSafeText& CSignalSafeText::Unsigned(unsigned long long value, int width, char fill)
{
    // The largest 64-bit value has 20 digits. They come out lowest first, 407 as 7, 0, 4, and are
    // added in reverse; the do loop runs once for 0.
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = n; i < width; ++i)
        Add(fill);
    while (n > 0)
        Add(digits[--n]);
    return *this;
}

CSignalSafeText& CSignalSafeText::Decimal(long long value, int width, char fill)
{
    if (value >= 0)
        return Unsigned(static_cast<unsigned long long>(value), width, fill);
    // The magnitude without overflow at the smallest value.
    const unsigned long long magnitude = 0ULL - static_cast<unsigned long long>(value);
    // Zeros go after the sign, spaces before it: -5 at width 4 becomes -005 or, with a space fill,
    // two spaces and -5.
    if (fill == '0') {
        Add('-');
        return Unsigned(magnitude, width - 1, fill);
    }
    int length = 1;
    for (unsigned long long rest = magnitude; rest >= 10; rest /= 10)
        ++length;
    for (int i = length + 1; i < width; ++i)
        Add(' ');
    Add('-');
    return Unsigned(magnitude);
}

CSignalSafeText& CSignalSafeText::Hex(unsigned long long value, int width, bool upper)
{
    const char* const digitsOf = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char digits[20];
    int n = 0;
    do {
        digits[n++] = digitsOf[value & 0xF];
        value >>= 4;
    } while (value != 0);
    for (int i = n; i < width; ++i)
        Add('0');
    while (n > 0)
        Add(digits[--n]);
    return *this;
}

void CSignalSafeText::Clear()
{
    m_size = 0;
    m_text[0] = '\0';
}

CSignalSafeText& CSignalSafeText::Cut(std::size_t size)
{
    if (size < m_size) {
        m_size = size;
        m_text[m_size] = '\0';
    }
    return *this;
}

bool CSignalSafeText::WriteTo(int fd) const
{
    return WriteAllSignalSafe(fd, m_text, m_size);
}

bool WriteAllSignalSafe(int fd, const void* data, std::size_t size)
{
    return WriteSignalSafe(fd, data, size) == size;
}

std::size_t WriteSignalSafe(int fd, const void* data, std::size_t size)
{
    const char* p = static_cast<const char*>(data);
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, p + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 ends the loop too, since trying again might never make progress.
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
        NoteCrashReportStep();
    }
    return written;
}

long LocalTimeOffset()
{
    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    return ::localtime_r(&now, &local) != nullptr ? local.tm_gmtoff : 0;
}

SignalSafeTime SignalSafeLocalTime(long offset)
{
    timespec now = {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const long long seconds = static_cast<long long>(now.tv_sec) + offset;
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    // Division rounds toward zero, so a time before 1970 is moved to the day below: -3600 seconds
    // give day -1 and rest 82800, which is 23:00.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    SignalSafeTime t;
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest / 60 % 60);
    t.second = static_cast<int>(rest % 60);
    // Day 0 was a Thursday, 4; the second modulo keeps earlier days within 0 to 6.
    t.weekday = static_cast<int>(((days + 4) % 7 + 7) % 7);
    // The civil date of a day count (days from 1 March of year 0, in eras of 400 years).
    const long long z = days + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long dayOfEra = z - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March, so the leap day ends the year. Day 0 has dayOfYear 306: monthIndex
    // 10, day 1, month 1, and the year goes up by one to 1970.
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    t.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    t.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    t.year = static_cast<int>(yearOfEra + era * 400 + (t.month <= 2 ? 1 : 0));
    return t;
}

} // namespace platform::win
