#pragma once
// The exception family of ksStandard. Every exception is thrown by value and caught by
// reference; a handler for KS::CKSBaseException& catches all of them, also across the shared
// libraries of the suite (the classes have their key functions in libksStandard.so).
#include "ksStandard/KSString.h"

namespace KS {

// Root of the family: a message text.
class CKSBaseException {
public:
    CKSBaseException(const CKSBaseException& other);
    CKSBaseException& operator=(const CKSBaseException& other);
    virtual ~CKSBaseException();

    // The message; the string exceptions compose it on demand and never throw from it.
    virtual CKSString Message() const;

protected:
    CKSBaseException();
    explicit CKSBaseException(const CKSString& message);
    void Append(const CKSString& text);

private:
    CKSString m_message;
};

// Adds the qualified name of the raising function and the class name:
// Message() = class name + " in " + function name + ": " + MessageText().
class CKSStringBaseException : public CKSBaseException {
public:
    CKSStringBaseException(const CKSString& functionName, const CKSString& className);
    CKSStringBaseException(const CKSStringBaseException& other);
    CKSStringBaseException& operator=(const CKSStringBaseException& other);
    ~CKSStringBaseException() override;

    CKSString Message() const override;

    const CKSString& FunctionName() const noexcept { return m_functionName; }
    const CKSString& ClassName() const noexcept { return m_className; }

private:
    virtual CKSString MessageText() const = 0;
    // What Message() shows when composing the message fails (the text before formatting).
    virtual CKSString RawText() const;

    CKSString m_functionName;
    CKSString m_className;
};

// Allocation and index errors, failures of the message formatter.
class CKSStringException : public CKSStringBaseException {
public:
    CKSStringException(const CKSString& functionName, const CKSString& text);
    CKSStringException(const CKSStringException& other);
    CKSStringException& operator=(const CKSStringException& other);
    ~CKSStringException() override;

private:
    CKSString MessageText() const override;
    CKSString RawText() const override;

    CKSString m_text;
};

// A text that does not convert to the value asked for. The message is the format run through
// the message formatter with the argument as its first insert ("String=%1!s!"); when that
// fails, Message() shows the format as it stands.
class CKSStringConvertException : public CKSStringBaseException {
public:
    CKSStringConvertException(const CKSString& functionName, const CKSString& format,
                              const CKSString& argument);
    CKSStringConvertException(const CKSStringConvertException& other);
    CKSStringConvertException& operator=(const CKSStringConvertException& other);
    ~CKSStringConvertException() override;

    const CKSString& FormatText() const noexcept { return m_format; }
    const CKSString& Argument() const noexcept { return m_argument; }

private:
    CKSString MessageText() const override;
    CKSString RawText() const override;

    CKSString m_format;
    CKSString m_argument;
};

} // namespace KS
