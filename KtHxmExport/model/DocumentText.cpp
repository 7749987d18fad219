/*
 * Replaces characters the export document cannot hold by blanks. One group of functions handles
 * control bytes and keeps the length; the other also handles NUL and two three-byte characters,
 * and so can shorten the text.
 */
#include "KtHxmExport/model/DocumentText.h"

#include <algorithm>

void CopyCleaningControlBytes(const char* from, std::size_t length, char* to)
{
    // Every byte is stored, changed or not: the loop has no branch to mispredict.
    for (std::size_t i = 0; i < length; ++i) {
        const char byte = from[i];
        to[i] = IsCleanedControlByte(static_cast<unsigned char>(byte)) ? ' ' : byte;
    }
}

void CleanControlBytes(char* bytes, std::size_t length)
{
    CopyCleaningControlBytes(bytes, length, bytes);
}

bool HasControlBytes(std::string_view text)
{
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return IsCleanedControlByte(static_cast<unsigned char>(c)); });
}

namespace {

// The length of the UTF-8 form of U+FFFE or U+FFFF at position i, else 0.
std::size_t NonCharacterAt(std::string_view text, std::size_t i)
{
    // All three bytes must lie within the text: with 3 bytes and i = 0, the last index 2 still
    // fits.
    if (i + 2 >= text.size() || static_cast<unsigned char>(text[i]) != 0xEF ||
        static_cast<unsigned char>(text[i + 1]) != 0xBF)
        return 0;
    const unsigned char last = static_cast<unsigned char>(text[i + 2]);
    return last == 0xBE || last == 0xBF ? 3 : 0;
}

bool IsCleanedTextByte(unsigned char byte)
{
    return byte == 0x00 || IsCleanedControlByte(byte);
}

} // namespace

bool NeedsDocumentCleaning(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        // The test for 0xEF comes first, so the three-byte check runs only where such a character
        // can start.
        if (IsCleanedTextByte(byte) || (byte == 0xEF && NonCharacterAt(text, i) != 0))
            return true;
    }
    return false;
}

void CleanDocumentText(std::string& text)
{
    // Writing in place works because out cannot pass i: each step reads one or three bytes and
    // writes one. The bytes 'a' EF BF BE 'b' become "a b", 5 bytes shrinking to 3, and resize
    // drops the rest.
    std::size_t out = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t length = NonCharacterAt(text, i)) {
            text[out++] = ' ';
            i += length;
        } else {
            const unsigned char byte = static_cast<unsigned char>(text[i++]);
            text[out++] = IsCleanedTextByte(byte) ? ' ' : static_cast<char>(byte);
        }
    }
    text.resize(out);
}
