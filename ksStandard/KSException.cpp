// The exception family of ksStandard: base, string base and the two string exceptions.
#include "ksStandard/KSException.h"

namespace KS {

// --- CKSBaseException ------------------------------------------------------------------------

CKSBaseException::CKSBaseException() = default;

CKSBaseException::CKSBaseException(const CKSString& message) : m_message(message) {}

CKSBaseException::CKSBaseException(const CKSBaseException& other) = default;

CKSBaseException& CKSBaseException::operator=(const CKSBaseException& other) = default;

// With the destructor defined out of line, it is the key function that ties the class's vtable and
// type information to this source file.
CKSBaseException::~CKSBaseException() = default;

CKSString CKSBaseException::Message() const
{
    return m_message;
}

// Extends the stored text that the base Message() returns. CKSStringBaseException::Message()
// composes its own text and does not read m_message.
void CKSBaseException::Append(const CKSString& text)
{
    m_message += text;
}

// --- CKSStringBaseException ------------------------------------------------------------------

CKSStringBaseException::CKSStringBaseException(const CKSString& functionName,
                                               const CKSString& className)
    : m_functionName(functionName), m_className(className)
{
}

CKSStringBaseException::CKSStringBaseException(const CKSStringBaseException& other) = default;

CKSStringBaseException&
CKSStringBaseException::operator=(const CKSStringBaseException& other) = default;

CKSStringBaseException::~CKSStringBaseException() = default;

// class name + " in " + function name + ": " + text. Never throws: when the text cannot be
// composed, the raw text stands in for it, and when even that fails the message is empty.
CKSString CKSStringBaseException::Message() const
{
    // The lambda lets head be const and still have a value when the concatenation throws: it is
    // then empty, and the attempts below go on without the prefix.
    const CKSString head = [this]() {
        try {
            return m_className + " in " + m_functionName + ": ";
        } catch (...) {
            return CKSString();
        }
    }();
    // MessageText() is virtual and may throw, for example from the formatter. The empty handler
    // lets control fall through to the attempt with RawText().
    try {
        return head + MessageText();
    } catch (...) {
    }
    try {
        return head + RawText();
    } catch (...) {
        // Last resort: the prefix alone, or an empty string if that could not be built either.
        return head;
    }
}

CKSString CKSStringBaseException::RawText() const
{
    // Default for classes without a raw text: the fallback message then consists of the prefix
    // alone.
    return CKSString();
}

// --- CKSStringException ------------------------------------------------------------------------

CKSStringException::CKSStringException(const CKSString& functionName, const CKSString& text)
    : CKSStringBaseException(functionName, "CKSStringException"), m_text(text)
{
}

CKSStringException::CKSStringException(const CKSStringException& other) = default;

CKSStringException& CKSStringException::operator=(const CKSStringException& other) = default;

CKSStringException::~CKSStringException() = default;

CKSString CKSStringException::MessageText() const
{
    return m_text;
}

// Same text as MessageText(), since nothing is formatted here; the fallback is simply a second try
// at joining it to the prefix.
CKSString CKSStringException::RawText() const
{
    return m_text;
}

// --- CKSStringConvertException ------------------------------------------------------------------

CKSStringConvertException::CKSStringConvertException(const CKSString& functionName,
                                                     const CKSString& format,
                                                     const CKSString& argument)
    : CKSStringBaseException(functionName, "CKSStringConvertException"), m_format(format),
      m_argument(argument)
{
}

CKSStringConvertException::CKSStringConvertException(const CKSStringConvertException& other) =
    default;

CKSStringConvertException&
CKSStringConvertException::operator=(const CKSStringConvertException& other) = default;

CKSStringConvertException::~CKSStringConvertException() = default;

CKSString CKSStringConvertException::MessageText() const
{
    CKSString text;
    // Format "String=%1!s!" with argument "12x" gives "String=12x". The insert is handed over as a
    // C string, the form that !s! expects. An exception raised here ends up in Message(), which
    // switches to RawText().
    text.FormatMessageA(m_format.c_str(), m_argument.c_str());
    return text;
}

CKSString CKSStringConvertException::RawText() const
{
    // The format is returned with its placeholders unfilled, so this path does not depend on the
    // formatter. The argument is missing from that message but stays available through Argument().
    return m_format;
}

} // namespace KS
