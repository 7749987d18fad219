// Automation strings and the UTF-8 / UTF-16 conversions of the automation layer.
#include "platform/com/Bstr.h"

#include "platform/text/Utf.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constexpr size_t kMaxBstrBytes = std::numeric_limits<uint32_t>::max() - 16;

// The 32-bit byte length sits right before the characters.
uint32_t* Header(BSTR text) { return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(text) - sizeof(uint32_t)); }

BSTR Allocate(size_t bytes)
{
    if (bytes > kMaxBstrBytes)
        return nullptr;
    auto* block = static_cast<char*>(std::malloc(sizeof(uint32_t) + bytes + sizeof(OLECHAR)));
    if (!block)
        return nullptr;
    uint32_t length = static_cast<uint32_t>(bytes);
    std::memcpy(block, &length, sizeof length);
    std::memset(block + sizeof(uint32_t) + bytes, 0, sizeof(OLECHAR));
    return reinterpret_cast<BSTR>(block + sizeof(uint32_t));
}

size_t Length(const OLECHAR* text)
{
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

} // namespace

BSTR SysAllocString(const OLECHAR* text)
{
    if (!text)
        return nullptr;
    return SysAllocStringLen(text, static_cast<UINT>(Length(text)));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length)
{
    BSTR s = Allocate(static_cast<size_t>(length) * sizeof(OLECHAR));
    if (!s)
        return nullptr;
    if (text)
        std::memcpy(s, text, static_cast<size_t>(length) * sizeof(OLECHAR));
    else
        std::memset(s, 0, static_cast<size_t>(length) * sizeof(OLECHAR));
    return s;
}

BSTR SysAllocStringByteLen(const char* bytes, UINT length)
{
    BSTR s = Allocate(length);
    if (!s)
        return nullptr;
    auto* target = reinterpret_cast<char*>(s);
    if (bytes)
        std::memcpy(target, bytes, length);
    else
        std::memset(target, 0, length);
    target[length] = 0; // the terminator after an odd byte count
    return s;
}

BOOL SysReAllocString(BSTR* target, const OLECHAR* text)
{
    if (!target)
        return FALSE;
    BSTR s = SysAllocString(text);
    if (text && !s)
        return FALSE;
    SysFreeString(*target);
    *target = s;
    return TRUE;
}

void SysFreeString(BSTR text)
{
    if (text)
        std::free(Header(text));
}

UINT SysStringLen(BSTR text) { return text ? *Header(text) / sizeof(OLECHAR) : 0; }

UINT SysStringByteLen(BSTR text) { return text ? *Header(text) : 0; }

namespace platform::com {

std::u16string Utf16FromUtf8(std::string_view text) { return platform::text::Utf8ToUtf16(text); }

std::string Utf8FromUtf16(std::u16string_view text) { return platform::text::Utf16ToUtf8(text); }

BSTR BstrFromUtf8(std::string_view text)
{
    const size_t units = platform::text::Utf16Length(text);
    BSTR s = Allocate(units * sizeof(OLECHAR));
    if (!s)
        return nullptr;
    platform::text::Utf8ToUtf16(text, s, units + 1);
    return s;
}

std::string Utf8FromBstr(BSTR text) { return Utf8FromUtf16(ViewOfBstr(text)); }

} // namespace platform::com
