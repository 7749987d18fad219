#pragma once
// Text conversion between the suite's 8-bit texts (UTF-8) and the UTF-16 strings of the parser
// library, through platform/text and never through the C locale: invalid UTF-8 input and
// unpaired surrogates become U+FFFD, so every text converts and nothing is lost silently beyond
// the broken sequence itself.
#include <xercesc/util/XercesDefs.hpp>

#include <cstddef>
#include <memory>
#include <string>

// A UTF-16 copy of a UTF-8 text for one parser call. Short texts stay in the object itself.
class XML_XercesString {
public:
    // A null text gives a null string (get() returns nullptr).
    explicit XML_XercesString(const char* text);
    XML_XercesString(const char* text, std::size_t length);
    XML_XercesString(const XML_XercesString&) = delete;
    XML_XercesString& operator=(const XML_XercesString&) = delete;

    const XMLCh* get() const { return m_text; }
    std::size_t length() const { return m_length; }

private:
    void convert(const char* text, std::size_t length);

    static constexpr std::size_t SmallSize = 120;
    const XMLCh* m_text = nullptr;
    std::size_t m_length = 0;
    std::unique_ptr<XMLCh[]> m_large;
    XMLCh m_small[SmallSize];
};

namespace XML_Text {

// Number of UTF-16 code units in a NUL-terminated parser string (0 for null).
std::size_t Length(const XMLCh* text);

// Number of UTF-8 bytes that the first count code units of text need.
std::size_t Utf8Size(const XMLCh* text, std::size_t count);

// Writes the UTF-8 form of the first count code units of text to out, which holds size bytes
// (Utf8Size(text, count) hold all); no terminator. Returns the number of bytes written.
std::size_t ToUtf8(const XMLCh* text, std::size_t count, char* out, std::size_t size);

// The UTF-8 form of a NUL-terminated parser string (empty for null).
std::string ToUtf8(const XMLCh* text);

// The UTF-8 form of a NUL-terminated parser string, cut to at most max bytes without splitting
// a character; returns the number of bytes written to out (no terminator written).
std::size_t ToUtf8Bounded(const XMLCh* text, char* out, std::size_t max);

// The index of the first code unit of text that no document of the parser library can be
// written with, or length when there is none: the control characters other than tab, line feed
// and carriage return, U+FFFE, U+FFFF and unpaired surrogates; in XML 1.1 (xml11) also U+007F to
// U+009F, which that version only takes as references and the serializer refuses, and U+2028:
// U+0085 and U+2028 are line ends in XML 1.1, which the serializer writes as they are and a
// parser reads back as a line feed.
std::size_t FirstUnwritable(const XMLCh* text, std::size_t length, bool xml11);

// Whether a NUL-terminated text can be written (in a document of XML 1.1 when xml11).
bool Writable(const XMLCh* text, bool xml11);

} // namespace XML_Text
