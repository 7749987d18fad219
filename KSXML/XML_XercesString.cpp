/*
 * Converts 8-bit text to NUL-terminated UTF-16 for parser calls and back, and finds code units
 * that a document cannot be written with. Both constructors hand a non-null text to convert, which
 * fills the object's own buffer or a heap block. The XML_Text functions keep no state; those given
 * no count measure the string with Length first.
 */
#include "KSXML/XML_XercesString.h"

#include "platform/text/Utf.h"

#include <cstring>

namespace {

std::u16string_view View(const XMLCh* text, std::size_t count)
{
    return {text, count};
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
    // A UTF-16 form never has more units than the UTF-8 form has bytes.
    XMLCh* out = m_small;
    // The extra unit is the terminator: 119 bytes still fit in the object, 120 go to the heap.
    if (length + 1 > SmallSize) {
        m_large = std::make_unique_for_overwrite<XMLCh[]>(length + 1);
        out = m_large.get();
    }
    m_text = out;
    // Names and most values are plain ASCII: those widen byte by byte; a text with any other
    // byte takes the full conversion.
    for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x80) {
            // The conversion starts again at the first byte, so units already widened are written
            // over.
            m_length = platform::text::Utf8ToUtf16(std::string_view(text, length), out, length + 1);
            return;
        }
        out[i] = byte;
    }
    out[length] = 0;
    m_length = length;
}

namespace XML_Text {

std::size_t Length(const XMLCh* text)
{
    // The length scan would read through a null pointer; 0 gives callers an empty view instead.
    if (!text)
        return 0;
    return std::char_traits<XMLCh>::length(text);
}

std::size_t Utf8Size(const XMLCh* text, std::size_t count)
{
    return platform::text::Utf8Length(View(text, count));
}

std::size_t ToUtf8(const XMLCh* text, std::size_t count, char* out, std::size_t size)
{
    return platform::text::Utf16ToUtf8(View(text, count), out, size);
}

std::string ToUtf8(const XMLCh* text)
{
    return platform::text::Utf16ToUtf8(View(text, Length(text)));
}

std::size_t ToUtf8Bounded(const XMLCh* text, char* out, std::size_t max)
{
    return platform::text::Utf16ToUtf8(View(text, Length(text)), out, max);
}

std::size_t FirstUnwritable(const XMLCh* text, std::size_t length, bool xml11)
{
    for (std::size_t i = 0; i < length; ++i) {
        const XMLCh c = text[i];
        if (c >= 0x20 && c < 0x7F)
            continue;
        if (c < 0x20) {
            if (c != u'\t' && c != u'\n' && c != u'\r')
                return i;
        } else if (c <= 0x9F || c == 0x2028) {
            // Printable ASCII was passed above, so the range here starts at U+007F.
            if (xml11)
                return i;
        } else if (c >= 0xD800 && c <= 0xDBFF) {
            // A high surrogate in the last place counts as unpaired, and text[length] is not read.
            if (i + 1 == length || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                return i;
            // Steps over the low half, which the next branch would otherwise report as unpaired.
            ++i;
        } else if ((c >= 0xDC00 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF) {
            return i;
        }
    }
    return length;
}

bool Writable(const XMLCh* text, bool xml11)
{
    const std::size_t length = Length(text);
    return FirstUnwritable(text, length, xml11) == length;
}

} // namespace XML_Text
