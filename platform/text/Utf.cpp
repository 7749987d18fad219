#include "platform/text/Utf.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <memory>

namespace platform::text {
namespace {

constexpr UChar32 kReplacement = 0xFFFD;

int32_t Int32Size(std::size_t n)
{
    return static_cast<int32_t>(n);
}

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter OpenOem()
{
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open("ibm-850", &status));
    if (U_FAILURE(status))
        return nullptr;
    ucnv_setSubstChars(converter.get(), "?", 1, &status);
    return converter;
}

} // namespace

std::size_t Utf16Length(std::string_view text)
{
    if (text.empty())
        return 0;
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(nullptr, 0, &length, text.data(), Int32Size(text.size()), kReplacement,
                         nullptr, &status);
    return static_cast<std::size_t>(length);
}

void Utf8ToUtf16(std::string_view text, char16_t* out, std::size_t outSize)
{
    if (outSize == 0)
        return;
    if (text.empty()) {
        out[0] = u'\0';
        return;
    }
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(out, Int32Size(outSize - 1), &length, text.data(),
                         Int32Size(text.size()), kReplacement, nullptr, &status);
    if (U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR)
        length = 0;
    out[std::min<std::size_t>(static_cast<std::size_t>(length), outSize - 1)] = u'\0';
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string result(Utf16Length(text), u'\0');
    Utf8ToUtf16(text, result.data(), result.size() + 1);
    return result;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    if (text.empty())
        return {};
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(nullptr, 0, &length, text.data(), Int32Size(text.size()), kReplacement,
                       nullptr, &status);
    std::string result(static_cast<std::size_t>(length), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8WithSub(result.data(), length + 1, &length, text.data(), Int32Size(text.size()),
                       kReplacement, nullptr, &status);
    if (U_FAILURE(status))
        return {};
    result.resize(static_cast<std::size_t>(length));
    return result;
}

std::size_t CodePointCount(std::string_view text)
{
    std::size_t count = 0;
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t n = Int32Size(text.size());
    for (int32_t i = 0; i < n; ++count) {
        UChar32 c;
        U8_NEXT(s, i, n, c);
        (void)c;
    }
    return count;
}

std::size_t CodePointPrefix(std::string_view text, std::size_t n)
{
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t size = Int32Size(text.size());
    int32_t i = 0;
    for (std::size_t k = 0; k < n && i < size; ++k) {
        UChar32 c;
        U8_NEXT(s, i, size, c);
        (void)c;
    }
    return static_cast<std::size_t>(i);
}

std::vector<std::size_t> CodePointOffsets(std::string_view text)
{
    std::vector<std::size_t> offsets;
    offsets.reserve(text.size() + 1);
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t n = Int32Size(text.size());
    for (int32_t i = 0; i < n;) {
        offsets.push_back(static_cast<std::size_t>(i));
        UChar32 c;
        U8_NEXT(s, i, n, c);
        (void)c;
    }
    offsets.push_back(text.size());
    return offsets;
}

std::string ReverseCodePoints(std::string_view text)
{
    const std::vector<std::size_t> offsets = CodePointOffsets(text);
    std::string result;
    result.reserve(text.size());
    for (std::size_t k = offsets.size() - 1; k > 0; --k)
        result.append(text.substr(offsets[k - 1], offsets[k] - offsets[k - 1]));
    return result;
}

std::string Utf8ToOem(std::string_view text)
{
    Converter converter = OpenOem();
    if (!converter)
        return std::string(text);
    const std::u16string wide = Utf8ToUtf16(text);
    std::string result(wide.size() * 2 + 1, '\0');  // code page 850 has one byte per character
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucnv_fromUChars(converter.get(), result.data(), Int32Size(result.size()),
                                      wide.data(), Int32Size(wide.size()), &status);
    if (U_FAILURE(status))
        return std::string(text);
    result.resize(static_cast<std::size_t>(n));
    return result;
}

std::string OemToUtf8(std::string_view text)
{
    Converter converter = OpenOem();
    if (!converter)
        return std::string(text);
    std::u16string wide(text.size() + 1, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(converter.get(), wide.data(), Int32Size(wide.size()),
                                    text.data(), Int32Size(text.size()), &status);
    if (U_FAILURE(status))
        return std::string(text);
    wide.resize(static_cast<std::size_t>(n));
    return Utf16ToUtf8(wide);
}

} // namespace platform::text
