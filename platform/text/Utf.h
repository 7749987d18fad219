#pragma once
// Conversions between UTF-8 (the suite's 8-bit code page), UTF-16 (char16_t) and the DOS code
// page 850. Ill-formed input is replaced by U+FFFD (to UTF-8/UTF-16) or '?' (to code page 850).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform::text {

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// The number of UTF-16 units of text, without a terminator.
std::size_t Utf16Length(std::string_view text);
// Converts text into out, which holds outSize units: as many whole characters as fit before
// the NUL that ends it (Utf16Length(text) + 1 units hold all); a surrogate pair is never cut.
// Returns the units written without the NUL.
std::size_t Utf8ToUtf16(std::string_view text, char16_t* out, std::size_t outSize);

// The number of UTF-8 bytes of text.
std::size_t Utf8Length(std::u16string_view text);
// Converts text into out, which holds outSize bytes: as many whole characters as fit
// (Utf8Length(text) bytes hold all); no terminator. Returns the bytes written.
std::size_t Utf16ToUtf8(std::u16string_view text, char* out, std::size_t outSize);

// The number of code points of a UTF-8 text (what a person counts as characters); a byte that
// does not belong to a well-formed sequence counts as one.
std::size_t CodePointCount(std::string_view text);
// The byte length of the first n code points of text (all of text when it has fewer).
std::size_t CodePointPrefix(std::string_view text, std::size_t n);

// The offsets at which the code points of a UTF-8 text begin, followed by the text's size.
std::vector<std::size_t> CodePointOffsets(std::string_view text);
// The code points of text in reverse order (each one's bytes stay in their order).
std::string ReverseCodePoints(std::string_view text);

std::string Utf8ToOem(std::string_view text);
std::string OemToUtf8(std::string_view text);

} // namespace platform::text
