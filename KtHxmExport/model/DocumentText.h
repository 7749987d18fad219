#pragma once
// The texts of the export document: what the document never carries becomes blanks.
#include <cstddef>
#include <string>
#include <string_view>

// The bytes that the export document never carries: those below 0x20 except NUL, tab, line feed
// and carriage return. They become blanks.
constexpr bool IsCleanedControlByte(unsigned char byte)
{
    return byte < 0x20 && byte != 0x00 && byte != 0x09 && byte != 0x0A && byte != 0x0D;
}

// Copies length bytes from `from` to `to`, each such byte becoming a blank on the way; `to` may be
// `from` itself, else the two do not overlap. A text may be cleaned piece by piece as it passes.
void CopyCleaningControlBytes(const char* from, std::size_t length, char* to);
// Replaces every such byte by a blank, in place.
void CleanControlBytes(char* bytes, std::size_t length);
// Whether the text holds such a byte.
bool HasControlBytes(std::string_view text);

// A host text as it enters the document: the control bytes become blanks, and so do a NUL (the
// document library takes a text up to its first NUL, so what follows would be lost) and each of
// the characters U+FFFE and U+FFFF (UTF-8 EF BF BE and EF BF BF), which XML does not allow either;
// the document library refuses to write a document holding one, which would cost the whole archive.
void CleanDocumentText(std::string& text);
// Whether CleanDocumentText would change the text.
bool NeedsDocumentCleaning(std::string_view text);
