/*
 * Adds child elements and attributes to the current element of a document, turning numbers into
 * text with printf-style formats. Text values go straight to the element. Numbers pass through
 * putFormatted, which has Format check the format and build the text and then calls appendText or
 * setText. A new filer starts at the root element, and setCurrentNode chooses the element that
 * later calls write to. A format that does not fit gives 5 and changes nothing.
 */
#include "KSXML/XML_DOMFiler.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>

XML_DOMElement XML_DOMFiler::InvalidElement;

namespace {

enum class ValueKind { Integer, Floating };

// Checks that format holds at most one conversion, of the given kind, and nothing else (a "%%"
// is text), and returns it with the length modifier that the value's type needs, so that the
// value is always read as the type it has. A format without a conversion is plain text. Nothing
// when the format does not fit.
std::optional<std::string> FittedFormat(const char* format, ValueKind kind)
{
    std::string fitted;
    bool converted = false;
    // For an integer, "%05d" becomes "%05ld" and "%hd" becomes "%ld"; for a floating value, "%lf"
    // becomes "%f". "%s", "%*d" and a single "%" at the end are refused.
    for (const char* c = format; *c; ++c) {
        fitted += *c;
        if (*c != '%')
            continue;
        if (c[1] == '%') {
            fitted += *++c;
            continue;
        }
        if (converted)
            return std::nullopt;
        ++c;
        // Testing *c first is needed because strchr also finds the terminator; without it the
        // loops would run past the end of format.
        while (*c && std::strchr("-+ #0'", *c))
            fitted += *c++;
        while (*c && std::strchr("0123456789.", *c))
            fitted += *c++;
        while (*c && std::strchr("hlLqjzt", *c))
            ++c;
        const bool integer = *c && std::strchr("diouxX", *c);
        const bool floating = *c && std::strchr("fFeEgGaA", *c);
        if ((kind == ValueKind::Integer && !integer) || (kind == ValueKind::Floating && !floating))
            return std::nullopt;
        if (kind == ValueKind::Integer)
            fitted += 'l';
        fitted += *c;
        converted = true;
    }
    return fitted;
}

template <class Value>
bool Format(const char* format, const char* standard, ValueKind kind, Value value, std::string& text)
{
    const std::optional<std::string> fitted = FittedFormat(format ? format : standard, kind);
    if (!fitted)
        return false;
    // The first call just counts: 42 with "%05ld" gives 5. The text is then made 6 bytes long for
    // the terminator, which the last resize cuts off.
    const int size = std::snprintf(nullptr, 0, fitted->c_str(), value);
    if (size < 0)
        return false;
    text.assign(static_cast<std::size_t>(size) + 1, '\0');
    std::snprintf(text.data(), text.size(), fitted->c_str(), value);
    text.resize(static_cast<std::size_t>(size));
    return true;
}

} // namespace

// A document without a root leaves the current element null, and writes then give 5.
XML_DOMFiler::XML_DOMFiler(const XML_DOMDocument& document)
    : m_document(document), m_currentNode(document), m_currentElement(document.getDocumentElement())
{
}

XML_DOMFiler::~XML_DOMFiler() = default;

// A node that is not an element becomes the current node but leaves the current element alone, so
// later writes still go to the element chosen before.
int XML_DOMFiler::setCurrentNode(const XML_DOMNode& node)
{
    m_currentNode = node;
    if (node.getNodeType() == XML_DOM::ELEMENT_NODE)
        m_currentElement = node;
    return 0;
}

XML_DOM::Error XML_DOMFiler::appendElement(const char* name, const char* text)
{
    return appendText(name, text);
}

XML_DOM::Error XML_DOMFiler::appendElement(const char* name, long value, const char* format)
{
    return putFormatted(&XML_DOMFiler::appendText, name, value, format);
}

XML_DOM::Error XML_DOMFiler::appendElement(const char* name, int value, const char* format)
{
    // The cast is required, as the fitted format reads a long.
    return putFormatted(&XML_DOMFiler::appendText, name, static_cast<long>(value), format);
}

XML_DOM::Error XML_DOMFiler::appendElement(const char* name, double value, const char* format)
{
    return putFormatted(&XML_DOMFiler::appendText, name, value, format);
}

XML_DOM::Error XML_DOMFiler::setAttribute(const char* name, const char* value)
{
    return m_currentElement.setAttribute(name, value);
}

XML_DOM::Error XML_DOMFiler::setAttribute(const char* name, long value, const char* format)
{
    return putFormatted(&XML_DOMFiler::setText, name, value, format);
}

XML_DOM::Error XML_DOMFiler::setAttribute(const char* name, int value, const char* format)
{
    return putFormatted(&XML_DOMFiler::setText, name, static_cast<long>(value), format);
}

XML_DOM::Error XML_DOMFiler::setAttribute(const char* name, double value, const char* format)
{
    return putFormatted(&XML_DOMFiler::setText, name, value, format);
}

XML_DOM::Error XML_DOMFiler::appendText(const char* name, const char* text)
{
    return m_currentElement.appendTextElement(name, text);
}

XML_DOM::Error XML_DOMFiler::setText(const char* name, const char* text)
{
    return m_currentElement.setAttribute(name, text);
}

template <class Value>
XML_DOM::Error XML_DOMFiler::putFormatted(Put put, const char* name, Value value, const char* format)
{
    std::string text;
    // Without a format, 1.5 becomes "1.500000" and 42 becomes "42". Both calls are compiled for
    // each Value, but the type selects the one that runs.
    const bool formatted = std::is_integral_v<Value> ? Format(format, "%ld", ValueKind::Integer, value, text)
                                                     : Format(format, "%lf", ValueKind::Floating, value, text);
    if (!formatted)
        return XML_DOM::InvalidArgument;
    return (this->*put)(name, text.c_str());
}
