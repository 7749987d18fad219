// The exceptions of the automation layer and the texts of its status codes.
#include "platform/com/OleException.h"

#include "platform/com/Bstr.h"
#include "platform/com/Interfaces.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

namespace {

// Translates failures of the automation layer between three forms: status codes, C++ exceptions
// and the EXCEPINFO record that a server hands to its caller. DescribeHResult turns a code into
// text with the help of the table below, and the Message overrides build on it; what() and
// GetErrorMessage in turn deliver what Message returns. In the other direction, Process reduces an
// exception to one status code, and FillExcepInfo spreads it over the fields of an EXCEPINFO,
// using Process for exceptions that are not a COleDispatchException. A per-thread string, set and
// then taken once, carries a description where no EXCEPINFO is available.
const char* KnownStatusText(HRESULT hr)
{
    switch (hr) {
    case S_OK: return "success";
    case S_FALSE: return "false";
    case E_NOTIMPL: return "not implemented";
    case E_NOINTERFACE: return "interface not supported";
    case E_POINTER: return "invalid pointer";
    case E_ABORT: return "aborted";
    case E_FAIL: return "unspecified failure";
    case E_UNEXPECTED: return "unexpected failure";
    case E_ACCESSDENIED: return "access denied";
    case E_OUTOFMEMORY: return "out of memory";
    case E_INVALIDARG: return "invalid argument";
    case DISP_E_UNKNOWNINTERFACE: return "unknown interface";
    case DISP_E_MEMBERNOTFOUND: return "member not found";
    case DISP_E_PARAMNOTFOUND: return "parameter not found";
    case DISP_E_TYPEMISMATCH: return "type mismatch";
    case DISP_E_UNKNOWNNAME: return "unknown name";
    case DISP_E_NONAMEDARGS: return "no named arguments";
    case DISP_E_BADVARTYPE: return "bad variable type";
    case DISP_E_EXCEPTION: return "exception occurred";
    case DISP_E_OVERFLOW: return "out of present range";
    case DISP_E_BADINDEX: return "invalid index";
    case DISP_E_ARRAYISLOCKED: return "array is locked";
    case DISP_E_BADPARAMCOUNT: return "invalid number of parameters";
    case DISP_E_PARAMNOTOPTIONAL: return "parameter not optional";
    case CLASS_E_NOAGGREGATION: return "class does not support aggregation";
    case CLASS_E_CLASSNOTAVAILABLE: return "class not available";
    case REGDB_E_CLASSNOTREG: return "class not registered";
    case CO_E_NOTINITIALIZED: return "not initialised";
    case CO_E_CLASSSTRING: return "invalid class string";
    case CO_E_DLLNOTFOUND: return "server module not found";
    case CO_E_ERRORINDLL: return "error in server module";
    case CO_E_OBJNOTCONNECTED: return "object not connected to its server";
    case CONNECT_E_NOCONNECTION: return "no such connection";
    case CONNECT_E_ADVISELIMIT: return "advise limit reached";
    case CONNECT_E_CANNOTCONNECT: return "cannot connect";
    case RPC_E_DISCONNECTED: return "the object has disconnected from its clients";
    case RPC_E_SERVERFAULT: return "the server threw an exception";
    default: return nullptr;
    }
}

} // namespace

const char* CException::what() const noexcept
{
    // Message allocates and may throw. Since what() is noexcept, an escaping exception would end
    // the program, so a literal that needs no memory stands in.
    try {
        m_what = Message();
    } catch (...) {
        return "automation exception";
    }
    // The pointer leads into m_what, so it is good until the next what() on this object or the end
    // of the exception.
    return m_what.c_str();
}

BOOL CException::GetErrorMessage(char* buffer, UINT maxChars, UINT* helpContext) const
{
    // The help context is zeroed before the buffer is checked, so it is set even when the result
    // is FALSE.
    if (helpContext)
        *helpContext = 0;
    if (!buffer || maxChars == 0)
        return FALSE;
    std::string text = Message();
    // maxChars is at least 1 here, so the subtraction cannot wrap. With maxChars 8, at most 7
    // bytes are copied and the terminator takes the eighth.
    size_t n = std::min<size_t>(text.size(), maxChars - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return TRUE;
}

std::string COleException::Message() const
{
    return "automation call failed: " + platform::com::DescribeHResult(m_sc);
}

// A null e fails each of the casts and so yields E_UNEXPECTED.
SCODE COleException::Process(const std::exception* e)
{
    if (auto* ole = dynamic_cast<const COleException*>(e))
        return ole->m_sc;
    // An exception that carries only the server's own code has m_scError 0, which would read as
    // success, so DISP_E_EXCEPTION takes its place.
    if (auto* dispatch = dynamic_cast<const COleDispatchException*>(e))
        return dispatch->m_scError ? dispatch->m_scError : DISP_E_EXCEPTION;
    if (dynamic_cast<const std::bad_alloc*>(e))
        return E_OUTOFMEMORY;
    return E_UNEXPECTED;
}

COleDispatchException::COleDispatchException(std::string description, UINT helpContext, WORD code)
    : m_wCode(code), m_strDescription(std::move(description)), m_dwHelpContext(helpContext)
{
}

std::string COleDispatchException::Message() const
{
    // The most specific information wins: the description, then the server's code, then the
    // status.
    if (!m_strDescription.empty())
        return m_strDescription;
    if (m_wCode != 0)
        return "automation server exception, code " + std::to_string(m_wCode);
    return "automation server exception: " + platform::com::DescribeHResult(m_scError ? m_scError : DISP_E_EXCEPTION);
}

void AfxThrowOleException(SCODE sc) { throw COleException(sc); }

void AfxThrowOleDispatchException(WORD code, const char* description, UINT helpContext)
{
    // A std::string must not be built from a null pointer, so null becomes an empty description.
    // Message then falls back to the code: code 7 gives "automation server exception, code 7".
    throw COleDispatchException(description ? description : "", helpContext, code);
}

namespace platform::com {

std::string DescribeHResult(HRESULT hr)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(hr));
    std::string text = buffer;
    // A code missing from the table is described by its number alone.
    if (const char* known = KnownStatusText(hr))
        text += std::string(" (") + known + ")";
    return text;
}

HRESULT FillExcepInfo(EXCEPINFO* info, const std::exception& e, const char* source)
{
    if (!info)
        return DISP_E_EXCEPTION;
    *info = EXCEPINFO{};
    // For this layer's exceptions what() goes through Message, so a COleDispatchException without
    // a description still sends a readable text.
    std::string description = e.what();
    std::string helpFile;
    if (auto* dispatch = dynamic_cast<const COleDispatchException*>(&e)) {
        info->wCode = dispatch->m_wCode;
        // In this branch exactly one of wCode and scode is nonzero. A wCode of 5 gives scode 0;
        // with wCode 0 the status is sent, or E_FAIL when that is 0 too.
        info->scode = dispatch->m_wCode ? 0 : (dispatch->m_scError ? dispatch->m_scError : E_FAIL);
        info->dwHelpContext = dispatch->m_dwHelpContext;
        helpFile = dispatch->m_strHelpFile;
        if (!dispatch->m_strSource.empty())
            source = dispatch->m_strSource.c_str();
    } else {
        info->scode = COleException::Process(&e);
    }
    // These strings pass to the receiver of info, which frees them. bstrHelpFile stays null from
    // the zeroing above when there is no help file.
    info->bstrDescription = BstrFromUtf8(description);
    info->bstrSource = BstrFromUtf8(source ? source : "");
    if (!helpFile.empty())
        info->bstrHelpFile = BstrFromUtf8(helpFile);
    return DISP_E_EXCEPTION;
}

namespace {

std::string& ErrorDescription()
{
    // Each thread has its own string, so a description is visible only to the thread that set it.
    thread_local std::string description;
    return description;
}

} // namespace

void SetErrorDescription(std::string description)
{
    // An error object carries its description as UTF-16, so its caller always gets well-formed
    // text; this channel keeps that promise for a description made of a file's bytes.
    ErrorDescription() = Utf8FromUtf16(Utf16FromUtf8(description));
}

std::string TakeErrorDescription()
{
    // The exchange hands out the text and leaves an empty string, so a second call without a new
    // description returns "".
    return std::exchange(ErrorDescription(), std::string());
}

} // namespace platform::com
