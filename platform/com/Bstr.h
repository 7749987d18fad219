#pragma once
// Automation strings: UTF-16 text behind a 32-bit byte length, always followed by a terminating
// 0. A null BSTR is the empty text. Strings that cross the automation layer are allocated and
// freed only by these functions.
#include "platform/com/ComTypes.h"

#include <string>
#include <string_view>

BSTR SysAllocString(const OLECHAR* text);                  // null text gives null
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);   // null text: length zeroed characters
BSTR SysAllocStringByteLen(const char* bytes, UINT length); // raw bytes, as they stand
BOOL SysReAllocString(BSTR* target, const OLECHAR* text);
void SysFreeString(BSTR text);                             // null is allowed
UINT SysStringLen(BSTR text);                              // characters; 0 for null
UINT SysStringByteLen(BSTR text);                          // bytes; 0 for null

namespace platform::com {

// UTF-8 <-> UTF-16. Malformed input becomes U+FFFD; nothing is dropped silently.
std::u16string Utf16FromUtf8(std::string_view text);
std::string Utf8FromUtf16(std::u16string_view text);

// A new BSTR holding the UTF-8 text (an empty text still gives a string, not null).
BSTR BstrFromUtf8(std::string_view text);
// The text of a BSTR as UTF-8 (null gives "").
std::string Utf8FromBstr(BSTR text);
inline std::u16string_view ViewOfBstr(BSTR text) { return {text ? text : u"", SysStringLen(text)}; }

// Owns one BSTR and frees it on destruction.
class Bstr {
public:
    Bstr() = default;
    explicit Bstr(std::string_view utf8) : m_str(BstrFromUtf8(utf8)) {}
    explicit Bstr(std::u16string_view text)
        : m_str(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    Bstr(const Bstr& other) : m_str(other.m_str ? SysAllocStringLen(other.m_str, SysStringLen(other.m_str)) : nullptr) {}
    Bstr(Bstr&& other) noexcept : m_str(other.m_str) { other.m_str = nullptr; }
    Bstr& operator=(Bstr other) noexcept { std::swap(m_str, other.m_str); return *this; }
    ~Bstr() { SysFreeString(m_str); }

    BSTR get() const { return m_str; }
    BSTR* out() { SysFreeString(m_str); m_str = nullptr; return &m_str; } // for by-reference outputs
    BSTR release() { BSTR s = m_str; m_str = nullptr; return s; }
    UINT length() const { return SysStringLen(m_str); }
    std::string utf8() const { return Utf8FromBstr(m_str); }

private:
    BSTR m_str = nullptr;
};

} // namespace platform::com
