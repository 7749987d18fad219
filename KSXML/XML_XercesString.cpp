#include "KSXML/XML_XercesString.h"

#include <cstring>

namespace {

constexpr XMLCh Replacement = 0xFFFD;

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

bool IsHighSurrogate(XMLCh unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(XMLCh unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Decodes one multi-byte sequence at in[0..available); returns the bytes taken and stores the
// code point, or U+FFFD for a broken sequence (then only its valid beginning is taken).
std::size_t DecodeSequence(const unsigned char* in, std::size_t available, char32_t& codePoint)
{
    const unsigned char lead = in[0];
    std::size_t need = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    char32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        value = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        value = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        codePoint = Replacement;
        return 1;
    }
    std::size_t taken = 1;
    for (; taken <= need; ++taken) {
        if (taken >= available) {
            codePoint = Replacement;
            return taken;
        }
        const unsigned char byte = in[taken];
        const bool fits = taken == 1 ? (byte >= low && byte <= high) : IsContinuation(byte);
        if (!fits) {
            codePoint = Replacement;
            return taken;
        }
        value = (value << 6) | (byte & 0x3F);
    }
    codePoint = value;
    return taken;
}

// Converts length bytes of UTF-8 into out (room for length units); returns the units written.
std::size_t DecodeUtf8(const char* text, std::size_t length, XMLCh* out)
{
    const auto* in = reinterpret_cast<const unsigned char*>(text);
    std::size_t i = 0;
    std::size_t written = 0;
    while (i < length) {
        const unsigned char byte = in[i];
        if (byte < 0x80) {
            out[written++] = byte;
            ++i;
            continue;
        }
        char32_t codePoint = 0;
        i += DecodeSequence(in + i, length - i, codePoint);
        if (codePoint >= 0x10000) {
            codePoint -= 0x10000;
            out[written++] = static_cast<XMLCh>(0xD800 + (codePoint >> 10));
            out[written++] = static_cast<XMLCh>(0xDC00 + (codePoint & 0x3FF));
        } else {
            out[written++] = static_cast<XMLCh>(codePoint);
        }
    }
    return written;
}

// The code point at text[i] (count units in all) and the units it takes.
char32_t CodePointAt(const XMLCh* text, std::size_t i, std::size_t count, std::size_t& units)
{
    const XMLCh unit = text[i];
    units = 1;
    if (IsHighSurrogate(unit) && i + 1 < count && IsLowSurrogate(text[i + 1])) {
        units = 2;
        return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
    }
    if (IsHighSurrogate(unit) || IsLowSurrogate(unit))
        return Replacement;
    return unit;
}

std::size_t EncodedSize(char32_t codePoint)
{
    if (codePoint < 0x80)
        return 1;
    if (codePoint < 0x800)
        return 2;
    if (codePoint < 0x10000)
        return 3;
    return 4;
}

std::size_t Encode(char32_t codePoint, char* out)
{
    auto* o = reinterpret_cast<unsigned char*>(out);
    if (codePoint < 0x80) {
        o[0] = static_cast<unsigned char>(codePoint);
        return 1;
    }
    if (codePoint < 0x800) {
        o[0] = static_cast<unsigned char>(0xC0 | (codePoint >> 6));
        o[1] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
        return 2;
    }
    if (codePoint < 0x10000) {
        o[0] = static_cast<unsigned char>(0xE0 | (codePoint >> 12));
        o[1] = static_cast<unsigned char>(0x80 | ((codePoint >> 6) & 0x3F));
        o[2] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
        return 3;
    }
    o[0] = static_cast<unsigned char>(0xF0 | (codePoint >> 18));
    o[1] = static_cast<unsigned char>(0x80 | ((codePoint >> 12) & 0x3F));
    o[2] = static_cast<unsigned char>(0x80 | ((codePoint >> 6) & 0x3F));
    o[3] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
    return 4;
}

} // namespace

XML_XercesString::XML_XercesString(const char* text)
{
    if (text)
        convert(text, std::strlen(text));
}

XML_XercesString::XML_XercesString(const char* text, std::size_t length)
{
    if (text)
        convert(text, length);
}

void XML_XercesString::convert(const char* text, std::size_t length)
{
    XMLCh* out = m_small;
    if (length + 1 > SmallSize) {
        m_large = std::make_unique_for_overwrite<XMLCh[]>(length + 1);
        out = m_large.get();
    }
    m_length = DecodeUtf8(text, length, out);
    out[m_length] = 0;
    m_text = out;
}

namespace XML_Text {

std::size_t Length(const XMLCh* text)
{
    if (!text)
        return 0;
    return std::char_traits<XMLCh>::length(text);
}

std::size_t Utf8Size(const XMLCh* text, std::size_t count)
{
    std::size_t size = 0;
    for (std::size_t i = 0; i < count;) {
        if (text[i] < 0x80) {
            ++size;
            ++i;
            continue;
        }
        std::size_t units = 0;
        size += EncodedSize(CodePointAt(text, i, count, units));
        i += units;
    }
    return size;
}

std::size_t ToUtf8(const XMLCh* text, std::size_t count, char* out)
{
    std::size_t written = 0;
    for (std::size_t i = 0; i < count;) {
        if (text[i] < 0x80) {
            out[written++] = static_cast<char>(text[i]);
            ++i;
            continue;
        }
        std::size_t units = 0;
        written += Encode(CodePointAt(text, i, count, units), out + written);
        i += units;
    }
    return written;
}

std::string ToUtf8(const XMLCh* text)
{
    const std::size_t count = Length(text);
    std::string result(Utf8Size(text, count), '\0');
    ToUtf8(text, count, result.data());
    return result;
}

std::size_t ToUtf8Bounded(const XMLCh* text, char* out, std::size_t max)
{
    const std::size_t count = Length(text);
    std::size_t written = 0;
    for (std::size_t i = 0; i < count;) {
        std::size_t units = 0;
        const char32_t codePoint = CodePointAt(text, i, count, units);
        if (written + EncodedSize(codePoint) > max)
            break;
        written += Encode(codePoint, out + written);
        i += units;
    }
    return written;
}

} // namespace XML_Text
