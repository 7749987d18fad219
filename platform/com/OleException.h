#pragma once
// The class library's exceptions of the automation layer. They are thrown by value and caught by
// reference: COleDispatchException when a server reports an exception of its own
// (DISP_E_EXCEPTION), COleException with the failing status code for every other failure of a
// call, and also when a result cannot be converted to the type asked for.
#include "platform/com/ComTypes.h"

#include <exception>
#include <string>

struct EXCEPINFO;

class CException : public std::exception {
public:
    ~CException() override = default;
    // Copies the message into buffer (at most maxChars - 1 characters and the terminator);
    // FALSE when there is no buffer.
    virtual BOOL GetErrorMessage(char* buffer, UINT maxChars, UINT* helpContext = nullptr) const;
    const char* what() const noexcept override;
    // The message of the exception.
    virtual std::string Message() const = 0;

private:
    mutable std::string m_what;
};

class COleException : public CException {
public:
    COleException() = default;
    explicit COleException(SCODE sc) : m_sc(sc) {}
    std::string Message() const override; // "automation call failed: 0x80020003 (member not found)"
    SCODE m_sc = S_OK;
    // The status code of an exception: m_sc of a COleException, the status of a
    // COleDispatchException, E_OUTOFMEMORY for std::bad_alloc, E_UNEXPECTED for anything else.
    static SCODE Process(const std::exception* e);
};

class COleDispatchException : public CException {
public:
    COleDispatchException(std::string description, UINT helpContext, WORD code);
    std::string Message() const override; // the description, or a text naming the code
    WORD m_wCode = 0;              // the server's error code (0 when it gave a status instead)
    SCODE m_scError = 0;           // the server's status code (0 when it gave m_wCode)
    std::string m_strDescription;  // UTF-8
    std::string m_strSource;
    std::string m_strHelpFile;
    DWORD m_dwHelpContext = 0;
};

[[noreturn]] void AfxThrowOleException(SCODE sc);
[[noreturn]] void AfxThrowOleDispatchException(WORD code, const char* description, UINT helpContext = 0);

namespace platform::com {
// A short text for a status code: "0x80020003 (member not found)".
std::string DescribeHResult(HRESULT hr);
// Fills an EXCEPINFO (all fields) from an exception caught by a server's Invoke, so that the
// caller receives a COleDispatchException with the same texts; returns DISP_E_EXCEPTION.
HRESULT FillExcepInfo(EXCEPINFO* info, const std::exception& e, const char* source);
// The description that a server leaves for its caller where a failure has no EXCEPINFO to carry
// it (a refused creation of an object): one per thread, kept as well-formed UTF-8 (ill-formed
// bytes become U+FFFD, as in a BSTR). Taking it clears it.
void SetErrorDescription(std::string description);
std::string TakeErrorDescription();
} // namespace platform::com
