#pragma once
// Texts made while a crash is handled. A crash may come while another thread - or the crashing
// code itself - holds the heap's lock, the locale's or stdio's: the crash path then uses nothing
// but this. The text lives in a buffer of fixed size (on the stack of the handler); numbers are
// formatted by hand; what does not fit is cut off. Everything here is async-signal-safe.
#include <cstddef>
#include <string_view>

namespace platform::win {

class CSignalSafeText {
public:
    // A null text adds nothing.
    CSignalSafeText& Add(const char* text);
    CSignalSafeText& Add(std::string_view text);
    CSignalSafeText& Add(char c);
    // Decimal, at least `width` characters wide, filled on the left with `fill` (' ' or '0').
    CSignalSafeText& Decimal(long long value, int width = 0, char fill = ' ');
    CSignalSafeText& Unsigned(unsigned long long value, int width = 0, char fill = ' ');
    // Hexadecimal without "0x", at least `width` digits (filled with '0').
    CSignalSafeText& Hex(unsigned long long value, int width = 0, bool upper = false);

    const char* Text() const { return m_text; }
    std::size_t Size() const { return m_size; }
    void Clear();
    // Keeps the first `size` characters.
    CSignalSafeText& Cut(std::size_t size);
    // Writes the text with write(2): true when all of it was written.
    bool WriteTo(int fd) const;

private:
    static constexpr std::size_t kRoom = 4096;
    char m_text[kRoom + 1] = {};
    std::size_t m_size = 0;
};

// Writes all bytes with write(2), again after an interruption: true when all were written. A
// source that is not mapped makes write fail (EFAULT) instead of faulting.
bool WriteAllSignalSafe(int fd, const void* data, std::size_t size);
// The same, giving the number of bytes written (all of them, or those before the failure).
std::size_t WriteSignalSafe(int fd, const void* data, std::size_t size);

// The local time of a crash. The offset from UTC is settled before (LocalTimeOffset, which is not
// async-signal-safe: the time zone is read under a lock); a change of daylight saving time since
// then is not seen.
struct SignalSafeTime {
    int year = 1970, month = 1, day = 1; // month 1 to 12
    int hour = 0, minute = 0, second = 0;
    int weekday = 4;                     // 0 Sunday
};
long LocalTimeOffset();
SignalSafeTime SignalSafeLocalTime(long offset);

// The length of a NUL-terminated text, 0 for null.
std::size_t SignalSafeLength(const char* text);

} // namespace platform::win
