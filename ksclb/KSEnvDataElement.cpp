// The leaf of the env tree: one value kept as text, converted on each access.
#include "ksclb/KSEnv.h"
#include "ksclb/KSEnvDataConvert.h"
#include "ksclb/KSEnvInternal.h"

#include "ksclb/Ks.h"

#include <cstring>
#include <new>
#include <string>

namespace KS {
namespace {
// Holds one value as NUL-terminated text in m_value, with m_room as its buffer size, and converts
// it on each typed read or write. The number setters format their input and pass it through
// TakeFormatted to SetString, which checks it and copies it into the buffer from GetBuffer.
// SetStrings and SetBinary build their text first and store it themselves. The typed getters parse
// the stored text again on each call, so a null m_value, meaning no value, has to be tested before
// any of them reads it.
constexpr const char* kSource = "KSEnvDataElement";
} // namespace

// A null text still gets its comma, so {"a", null, "b"} becomes "a,,b" and keeps its three
// positions. A comma inside a text is not escaped and splits it on reading.
std::string envdetail::JoinTexts(long count, const char** texts)
{
    std::string joined;
    for (long i = 0; i < count; ++i) {
        if (i > 0)
            joined += ',';
        if (texts[i] != nullptr)
            joined += texts[i];
    }
    return joined;
}

// The result of SetString is dropped, so a refused text leaves the element without a value.
CKSEnvDataElement::CKSEnvDataElement(const char* name, const char* text) : CKSEnvElement(name)
{
    if (text != nullptr)
        SetString(text);
}

CKSEnvDataElement::CKSEnvDataElement(const char* name, long value) : CKSEnvElement(name)
{
    SetLong(value);
}

CKSEnvDataElement::CKSEnvDataElement(const char* name, double value) : CKSEnvElement(name)
{
    SetDouble(value);
}

CKSEnvDataElement::CKSEnvDataElement(const char* name, float value) : CKSEnvElement(name)
{
    SetFloat(value);
}

CKSEnvDataElement::~CKSEnvDataElement() { FreeText(m_value); }

// Takes over `text`, which must hold length + 1 bytes. The reader passes text lying inside the
// node's own allocation, which is why old values are released through FreeText and not a plain
// delete[].
void CKSEnvDataElement::PutData(char* text, size_t length)
{
    FreeText(m_value);
    m_value = text;
    m_room = text != nullptr ? length + 1 : 0;
}

// Reuses the buffer when it is large enough; otherwise the old value is released before the new
// allocation, so a failure leaves no value. Callers must not pass on a source that still points
// into m_value.
char* CKSEnvDataElement::GetBuffer(size_t size)
{
    if (m_value != nullptr && m_room >= size)
        return m_value;
    FreeText(m_value);
    m_value = new (std::nothrow) char[size];
    m_room = m_value != nullptr ? size : 0;
    return m_value;
}

EKSEnvError CKSEnvDataElement::TakeFormatted(const std::string& text)
{
    return SetString(text.c_str());
}

EKSEnvError CKSEnvDataElement::GetString(unsigned long size, char* buf) const
{
    if (m_value == nullptr || buf == nullptr)
        return KSENV_FAILED;
    const size_t n = std::strlen(m_value);
    // `size` counts the terminator: "abc" needs 4.
    if (n >= size)
        return KSENV_SMALL_BUFFER;
    std::memcpy(buf, m_value, n + 1);
    return KSENV_OK;
}

unsigned long CKSEnvDataElement::GetDataLength() const
{
    return m_value != nullptr ? std::strlen(m_value) : 0;
}

EKSEnvError CKSEnvDataElement::GetLong(long& value) const
{
    if (m_value == nullptr)
        return KSENV_FAILED;
    return envconvert::ParseLong(m_value, value);
}

// The error is dropped. Since the parser stores the number before checking what follows, "12x"
// yields 12 here, while "x" yields 0.
long CKSEnvDataElement::GetLong() const
{
    long value = 0;
    GetLong(value);
    return value;
}

EKSEnvError CKSEnvDataElement::GetDouble(double& value) const
{
    if (m_value == nullptr)
        return KSENV_FAILED;
    return envconvert::ParseDouble(m_value, value);
}

double CKSEnvDataElement::GetDouble() const
{
    double value = 0.0;
    GetDouble(value);
    return value;
}

EKSEnvError CKSEnvDataElement::GetFloat(float& value) const
{
    double d = 0.0;
    const EKSEnvError e = GetDouble(d);
    // Unlike the long and double getters, `value` is set only on full success, so "1.5x" leaves it
    // unchanged.
    if (e == KSENV_OK)
        value = static_cast<float>(d);
    return e;
}

float CKSEnvDataElement::GetFloat() const
{
    float value = 0.0f;
    GetFloat(value);
    return value;
}

EKSEnvError CKSEnvDataElement::GetLongs(long& count, long* out) const
{
    if (m_value == nullptr) {
        count = 0;
        return KSENV_FAILED;
    }
    return envconvert::ParseLongs(m_value, count, out);
}

EKSEnvError CKSEnvDataElement::GetDoubles(long& count, double* out) const
{
    if (m_value == nullptr) {
        count = 0;
        return KSENV_FAILED;
    }
    return envconvert::ParseDoubles(m_value, count, out);
}

// `count` is the number of buffers on entry and of pieces on success. On an error it stays as it
// was, though earlier buffers may already be filled.
EKSEnvError CKSEnvDataElement::GetStrings(long& count, long size, char** out) const
{
    if (m_value == nullptr || out == nullptr || count < 1 || size < 1)
        return KSENV_FAILED;
    long pieces = 0;
    const char* p = m_value;
    for (;;) {
        const char* comma = std::strchr(p, ',');
        const size_t n = comma != nullptr ? static_cast<size_t>(comma - p) : std::strlen(p);
        // A piece of n characters needs n + 1 bytes, hence >= for `size`.
        if (pieces >= count || n >= static_cast<unsigned long>(size))
            return KSENV_SMALL_BUFFER;
        if (out[pieces] == nullptr)
            return KSENV_FAILED;
        std::memcpy(out[pieces], p, n);
        out[pieces][n] = '\0';
        ++pieces;
        if (comma == nullptr)
            break;
        p = comma + 1;
    }
    count = pieces;
    return KSENV_OK;
}

// Measures for GetStrings: "ab,,cde" gives count 3 and maxLen 3, so buffers need maxLen + 1 bytes.
// An empty value counts as one empty piece.
EKSEnvError CKSEnvDataElement::GetArraySize(long& count, long& maxLen) const
{
    count = 0;
    maxLen = 0;
    if (m_value == nullptr)
        return KSENV_FAILED;
    const char* p = m_value;
    for (;;) {
        const char* comma = std::strchr(p, ',');
        const long n = static_cast<long>(comma != nullptr ? comma - p : static_cast<long>(std::strlen(p)));
        ++count;
        if (n > maxLen)
            maxLen = n;
        if (comma == nullptr)
            break;
        p = comma + 1;
    }
    return KSENV_OK;
}

EKSEnvError CKSEnvDataElement::GetBinary(long* len, char* buf) const
{
    if (m_value == nullptr)
        return KSENV_FAILED;
    // The decoder wants room for one byte more than it returns: three bytes need *len of at least
    // 4. Text without the binary mark is copied as it stands.
    return envconvert::DecodeBinary(m_value, len, buf);
}

EKSEnvError CKSEnvDataElement::SetLong(long value)
{
    // ParseLong saturates at the 32-bit limits, so a wider value would read back changed.
    if (!envconvert::FitsLong32(value))
        return KSENV_FAILED;
    return TakeFormatted(envconvert::FormatLong(value));
}

EKSEnvError CKSEnvDataElement::SetDouble(double value)
{
    // Thirteen significant digits are kept, so a double may read back slightly different.
    return TakeFormatted(envconvert::FormatDouble(value));
}

EKSEnvError CKSEnvDataElement::SetFloat(float value)
{
    return TakeFormatted(envconvert::FormatFloat(value));
}

EKSEnvError CKSEnvDataElement::SetString(const char* text)
{
    if (text == nullptr)
        return KSENV_FAILED;
    if (!envdetail::ValueFits(text))
        return KSENV_SYNTAX;
    const size_t n = std::strlen(text);
    // GetBuffer could free the source, and memcpy does not allow overlap. The copy lies outside
    // this buffer, so the nested call goes straight on.
    if (text >= m_value && m_value != nullptr && text < m_value + m_room) {
        // A text out of this value's own buffer: copy it first.
        std::string copy(text, n);
        return SetString(copy.c_str());
    }
    char* buffer = GetBuffer(n + 1);
    if (buffer == nullptr) {
        ks_message("Out of memory", nullptr, nullptr, kSource, __LINE__);
        return KSENV_FAILED;
    }
    std::memcpy(buffer, text, n + 1);
    return KSENV_OK;
}

EKSEnvError CKSEnvDataElement::SetLongs(long count, const long* values)
{
    if (count < 1 || values == nullptr)
        return KSENV_FAILED;
    // Checked in full before formatting, so one value out of range leaves the old array in place.
    for (long i = 0; i < count; ++i) {
        if (!envconvert::FitsLong32(values[i]))
            return KSENV_FAILED;
    }
    return TakeFormatted(envconvert::FormatLongs(count, values));
}

EKSEnvError CKSEnvDataElement::SetDoubles(long count, const double* values)
{
    if (count < 1 || values == nullptr)
        return KSENV_FAILED;
    return TakeFormatted(envconvert::FormatDoubles(count, values));
}

EKSEnvError CKSEnvDataElement::SetStrings(long count, const char** texts)
{
    if (count < 1 || texts == nullptr)
        return KSENV_FAILED;
    const std::string joined = envdetail::JoinTexts(count, texts);
    // The check covers the joined text, so blanks next to an inner comma pass where blanks at
    // either end do not.
    if (!envdetail::ValueFits(joined))
        return KSENV_SYNTAX;
    char* buffer = GetBuffer(joined.size() + 1);
    if (buffer == nullptr) {
        ks_error("Out of memory", nullptr, nullptr, kSource, __LINE__);
        return KSENV_FAILED;
    }
    std::memcpy(buffer, joined.c_str(), joined.size() + 1);
    return KSENV_OK;
}

EKSEnvError CKSEnvDataElement::SetBinary(unsigned long len, const char* data)
{
    if (len > 0x7FFFFFFFUL || (data == nullptr && len > 0))
        return KSENV_FAILED;
    // A fresh buffer is filled before the old one goes, so `data` may point into the current
    // value, and a failed allocation keeps that value. ValueFits is not needed: the text starts
    // with a digit, and blanks and a final tab are escaped.
    char* buffer = new (std::nothrow) char[envconvert::BinaryRoom(len)];
    if (buffer == nullptr) {
        ks_message("Out of memory", nullptr, nullptr, kSource, __LINE__);
        return KSENV_FAILED;
    }
    envconvert::EncodeBinary(data, len, buffer);
    FreeText(m_value);
    m_value = buffer;
    m_room = envconvert::BinaryRoom(len);
    return KSENV_OK;
}

} // namespace KS
