/*
 * Converts text between UTF-8, UTF-16 and code page 850 with ICU. Lengths are measured by running
 * a conversion that has no output buffer. The overloads returning strings measure first and then
 * call the buffer overloads; those, when the buffer is too small, work out how much of the input
 * fits and convert that part again. Code page 850 is reached through UTF-16 in both directions,
 * with a converter opened for each call. The code point functions walk the bytes with U8_NEXT and
 * build on the offsets at which characters begin.
 */
#include "platform/text/Utf.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <memory>

namespace platform::text {
namespace {

// Takes one UTF-16 unit but three UTF-8 bytes; the prefix functions below must count it with these
// sizes.
constexpr UChar32 kReplacement = 0xFFFD;

// ICU takes lengths as int32_t, so a size must not exceed 2147483647; the cast does not check it.
int32_t Int32Size(std::size_t n)
{
    return static_cast<int32_t>(n);
}

// Lets unique_ptr own an ICU converter, so that each return path closes it.
struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// Null when ICU cannot open the converter; the callers then return their input unchanged.
Converter OpenOem()
{
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open("ibm-850", &status));
    if (U_FAILURE(status))
        return nullptr;
    // Without this, a character that code page 850 lacks would become the converter's own
    // substitute instead of '?'.
    ucnv_setSubstChars(converter.get(), "?", 1, &status);
    return converter;
}

} // namespace

namespace {

// The length of text's other form, as the ICU conversion `convert` counts it without writing.
template <class Convert, class Text>
std::size_t ConvertedLength(Convert convert, Text text)
{
    if (text.empty())
        return 0;
    // With no buffer ICU reports an overflow in status but still stores the full length, so the
    // failure is expected and status is not examined.
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    convert(nullptr, 0, &length, text.data(), Int32Size(text.size()), kReplacement, nullptr,
            &status);
    return static_cast<std::size_t>(length);
}

} // namespace

std::size_t Utf16Length(std::string_view text)
{
    return ConvertedLength(u_strFromUTF8WithSub, text);
}

std::size_t Utf8Length(std::u16string_view text)
{
    return ConvertedLength(u_strToUTF8WithSub, text);
}

namespace {

// The longest beginning of a text of n units whose other form fits in `room` units; step(i)
// passes over the character at i and returns the size of its other form.
template <class Step>
std::size_t PrefixFitting(int32_t n, std::size_t room, Step step)
{
    std::size_t used = 0;
    int32_t i = 0;
    while (i < n) {
        // step moves a copy of the index, and i follows only when the output still fits, so the
        // result ends on a character boundary. With sizes 1 and 2 and room for 2, used reaches 3
        // at the second character and i stays behind the first.
        int32_t next = i;
        used += step(next);
        if (used > room)
            break;
        i = next;
    }
    return static_cast<std::size_t>(i);
}

// How many bytes of text can be converted into at most `units` UTF-16 units.
std::size_t Utf8PrefixFitting(std::string_view text, std::size_t units)
{
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t n = Int32Size(text.size());
    return PrefixFitting(n, units, [&](int32_t& i) {
        UChar32 c;
        U8_NEXT(s, i, n, c);
        // U8_NEXT gives a negative value for an ill-formed sequence, which the conversion writes
        // as one U+FFFD. The count must agree with the conversion, or the second pass would
        // overflow again.
        return c < 0 ? std::size_t{1} : static_cast<std::size_t>(U16_LENGTH(c));
    });
}

// How many units of text can be converted into at most `bytes` UTF-8 bytes.
std::size_t Utf16PrefixFitting(std::u16string_view text, std::size_t bytes)
{
    const int32_t n = Int32Size(text.size());
    return PrefixFitting(n, bytes, [&](int32_t& i) {
        UChar32 c;
        U16_NEXT(text.data(), i, n, c);
        // U16_NEXT returns a lone surrogate as it is, and U8_LENGTH gives 0 for it, while the
        // conversion writes the three bytes of U+FFFD.
        return static_cast<std::size_t>(U_IS_SURROGATE(c) ? U8_LENGTH(kReplacement) : U8_LENGTH(c));
    });
}

} // namespace

std::size_t Utf8ToUtf16(std::string_view text, char16_t* out, std::size_t outSize)
{
    // There is no room even for the NUL, so out is left untouched.
    if (outSize == 0)
        return 0;
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    if (!text.empty())
        u_strFromUTF8WithSub(out, Int32Size(outSize - 1), &length, text.data(),
                             Int32Size(text.size()), kReplacement, nullptr, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        // Only whole characters: the part of the text that fits is converted again.
        text = text.substr(0, Utf8PrefixFitting(text, outSize - 1));
        // ICU functions return at once when status already holds a failure, so it must be reset
        // before the second pass.
        status = U_ZERO_ERROR;
        u_strFromUTF8WithSub(out, Int32Size(outSize - 1), &length, text.data(),
                             Int32Size(text.size()), kReplacement, nullptr, &status);
    }
    // A text that fills the buffer exactly only sets a warning, which U_FAILURE does not count.
    // After a real failure length may exceed the buffer, so it is cleared before it is used as an
    // index.
    if (U_FAILURE(status))
        length = 0;
    out[length] = u'\0';
    return static_cast<std::size_t>(length);
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    // The string keeps a NUL behind its last unit; the size passed below includes that place, and
    // the conversion writes the same NUL there.
    std::u16string result(Utf16Length(text), u'\0');
    Utf8ToUtf16(text, result.data(), result.size() + 1);
    return result;
}

std::size_t Utf16ToUtf8(std::u16string_view text, char* out, std::size_t outSize)
{
    if (text.empty() || outSize == 0)
        return 0;
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out, Int32Size(outSize), &length, text.data(), Int32Size(text.size()),
                       kReplacement, nullptr, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        // Only whole characters: the part of the text that fits is converted again.
        text = text.substr(0, Utf16PrefixFitting(text, outSize));
        status = U_ZERO_ERROR;
        u_strToUTF8WithSub(out, Int32Size(outSize), &length, text.data(), Int32Size(text.size()),
                           kReplacement, nullptr, &status);
    }
    return U_FAILURE(status) ? 0 : static_cast<std::size_t>(length);
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string result(Utf8Length(text), '\0');
    // The sizes agree after a successful conversion; after a failed one this leaves an empty
    // string.
    result.resize(Utf16ToUtf8(text, result.data(), result.size()));
    return result;
}

std::size_t CodePointCount(std::string_view text)
{
    std::size_t count = 0;
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t n = Int32Size(text.size());
    // U8_NEXT advances i by at least one byte, even over ill-formed input, so the loop ends.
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
    // Enough for the longest case, a text of single-byte characters: one offset per byte and the
    // end.
    offsets.reserve(text.size() + 1);
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t n = Int32Size(text.size());
    for (int32_t i = 0; i < n;) {
        offsets.push_back(static_cast<std::size_t>(i));
        UChar32 c;
        U8_NEXT(s, i, n, c);
        (void)c;
    }
    // Closes the last character, so that entries k and k + 1 enclose character k. An empty text
    // gives just {0}.
    offsets.push_back(text.size());
    return offsets;
}

std::string ReverseCodePoints(std::string_view text)
{
    const std::vector<std::size_t> offsets = CodePointOffsets(text);
    std::string result;
    result.reserve(text.size());
    // For "aü€b" the offsets are 0, 1, 3, 6, 7, and the pieces 6-7, 3-6, 1-3, 0-1 are appended.
    // With the single offset of an empty text the loop does not run.
    for (std::size_t k = offsets.size() - 1; k > 0; --k)
        result.append(text.substr(offsets[k - 1], offsets[k] - offsets[k - 1]));
    return result;
}

std::string Utf8ToOem(std::string_view text)
{
    Converter converter = OpenOem();
    if (!converter)
        return std::string(text);
    // Ill-formed bytes become U+FFFD here, which code page 850 lacks, so they end as '?'.
    const std::u16string wide = Utf8ToUtf16(text);
    std::string result(wide.size() * 2 + 1, '\0');  // code page 850 has one byte per character
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucnv_fromUChars(converter.get(), result.data(), Int32Size(result.size()),
                                      wide.data(), Int32Size(wide.size()), &status);
    if (U_FAILURE(status))
        return std::string(text);
    // Cuts the spare room, including the NUL that ICU adds behind the n bytes.
    result.resize(static_cast<std::size_t>(n));
    return result;
}

std::string OemToUtf8(std::string_view text)
{
    Converter converter = OpenOem();
    if (!converter)
        return std::string(text);
    // One unit for each byte, since the code page has single-byte characters only, and one for the
    // NUL.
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
