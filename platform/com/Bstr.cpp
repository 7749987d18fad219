// Automation strings and the UTF-8 / UTF-16 conversions of the automation layer.
#include "platform/com/Bstr.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constexpr char32_t kReplacement = 0xFFFD;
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

// Decodes one code point at text[pos], advancing pos; malformed sequences give U+FFFD.
char32_t DecodeUtf8(std::string_view text, size_t& pos)
{
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(pos++);
    if (lead < 0x80)
        return lead;
    int extra = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1; cp = lead & 0x1F; min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2; cp = lead & 0x0F; min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3; cp = lead & 0x07; min = 0x10000;
    } else {
        return kReplacement;
    }
    for (int i = 0; i < extra; ++i) {
        if (pos >= text.size() || (byte(pos) & 0xC0) != 0x80)
            return kReplacement;
        cp = (cp << 6) | (byte(pos++) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return kReplacement;
    return cp;
}

// Calls put(unit) for each UTF-16 unit of the UTF-8 text.
template <typename Put>
void ForEachUtf16Unit(std::string_view text, Put put)
{
    size_t pos = 0;
    while (pos < text.size()) {
        char32_t cp = DecodeUtf8(text, pos);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(static_cast<char16_t>(0xD800 + (cp >> 10)));
            put(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            put(static_cast<char16_t>(cp));
        }
    }
}

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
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

std::u16string Utf16FromUtf8(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    ForEachUtf16Unit(text, [&](char16_t unit) { out += unit; });
    return out;
}

std::string Utf8FromUtf16(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

BSTR BstrFromUtf8(std::string_view text)
{
    // UTF-16 never needs more units than UTF-8 has bytes: decode straight into the string and
    // shorten its length to what was written.
    BSTR s = Allocate(text.size() * sizeof(OLECHAR));
    if (!s)
        return nullptr;
    size_t n = 0;
    ForEachUtf16Unit(text, [&](char16_t unit) { s[n++] = unit; });
    s[n] = 0;
    *Header(s) = static_cast<uint32_t>(n * sizeof(OLECHAR));
    return s;
}

std::string Utf8FromBstr(BSTR text) { return Utf8FromUtf16(ViewOfBstr(text)); }

} // namespace platform::com
