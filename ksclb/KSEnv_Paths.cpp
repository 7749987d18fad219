// Paths: parsing a path text into its elements, printing it, and building path texts.
#include "ksclb/KSEnv.h"
#include "ksclb/KSEnvInternal.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace KS {

using envdetail::kSource;

namespace {

// Turns a path text into a list of named, indexed elements and back, and joins separate texts into
// one path text in a caller's buffer. The constructor splits at the delimiter and folds a
// digits-only piece into the element before it as its index; Print reverses this and leaves out an
// index of 1. Both BuildPath forms hand their variable arguments to BuildPathVA and differ only in
// where the delimiter comes from.
bool IsDigits(const std::string& s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Paths

CKSEnv::CKSEnvPath::CKSEnvPath(const char* section, const char* path, char delimiter)
    : m_delimiter(delimiter)
{
    // A section text holding ']' is not taken over.
    if (section != nullptr && std::strchr(section, ']') == nullptr)
        m_section = section;
    if (path == nullptr)
        return;
    std::vector<std::string> pieces;
    const char* p = path;
    for (;;) {
        const char* d = std::strchr(p, delimiter);
        if (d == nullptr) {
            // A trailing delimiter adds no empty piece, but a leading or doubled one does.
            if (*p != '\0')
                pieces.emplace_back(p);
            break;
        }
        pieces.emplace_back(p, static_cast<size_t>(d - p));
        p = d + 1;
    }
    for (size_t i = 0; i < pieces.size(); ++i) {
        CKSEnvPathElem elem{pieces[i], 1};
        // With '/' as delimiter, "a/2/b" gives a with index 2 and b with index 1. Digits at the
        // very start have no element before them and are tried as a name.
        if (i + 1 < pieces.size() && IsDigits(pieces[i + 1])) {
            // strtoull reports overflow through errno but never clears it, so an old ERANGE would
            // spoil the test below.
            errno = 0;
            const unsigned long long v = std::strtoull(pieces[i + 1].c_str(), nullptr, 10);
            if (errno == ERANGE || v > INT32_MAX)
                m_valid = false;
            // The clamp keeps the index in range even when the path has just been marked invalid.
            elem.index = static_cast<long>(std::min<unsigned long long>(v, INT32_MAX));
            ++i;
        }
        if (CKSEnv::CheckElementName(elem.name.c_str(), delimiter))
            m_elems.push_back(std::move(elem));
    }
}

const CKSEnv::CKSEnvPath::CKSEnvPathElem& CKSEnv::CKSEnvPath::operator[](size_t i) const
{
    // Static, so the reference handed out for an index past the end stays valid.
    static const CKSEnvPathElem empty{};
    return i < m_elems.size() ? m_elems[i] : empty;
}

std::string CKSEnv::CKSEnvPath::Print() const
{
    std::string text;
    for (size_t i = 0; i < m_elems.size(); ++i) {
        if (i > 0)
            text += m_delimiter;
        text += m_elems[i].name;
        if (m_elems[i].index > 1) {
            text += m_delimiter;
            text += std::to_string(m_elems[i].index);
        }
    }
    return text;
}

// ---------------------------------------------------------------------------------------------
// Path texts

EKSEnvError CKSEnv::BuildPathVA(char delimiter, unsigned long size, char* buf, const char* first,
                                va_list args)
{
    if (size == 0)
        return KSENV_SMALL_BUFFER;
    if (first == nullptr)
        return KSENV_OK;
    size_t length = std::strlen(first);
    if (length + 1 > size || buf == nullptr)
        return KSENV_SMALL_BUFFER;
    std::memcpy(buf, first, length + 1);
    // The list ends at the first null pointer, so callers must close their arguments with one.
    while (const char* text = va_arg(args, const char*)) {
        const size_t n = std::strlen(text);
        // The 2 is for the delimiter and the terminator: "abc" plus "de" needs 3 + 2 + 2 = 7
        // bytes. On failure the buffer is emptied, so no half-built path is left.
        if (length + n + 2 > size) {
            buf[0] = '\0';
            return KSENV_SMALL_BUFFER;
        }
        buf[length++] = delimiter;
        std::memcpy(buf + length, text, n + 1);
        length += n;
    }
    return KSENV_OK;
}

EKSEnvError CKSEnv::BuildPath(char delimiter, unsigned long size, char* buf, const char* first, ...)
{
    va_list args;
    va_start(args, first);
    const EKSEnvError e = BuildPathVA(delimiter, size, buf, first, args);
    va_end(args);
    return e;
}

EKSEnvError CKSEnv::BuildPath(unsigned long size, char* buf, const char* first, ...) const
{
    va_list args;
    va_start(args, first);
    const EKSEnvError e = BuildPathVA(m_delimiter, size, buf, first, args);
    va_end(args);
    return e;
}

} // namespace KS
