#pragma once
// The bounds of every parse of this library (the utilities object's parseDocument, parseText
// and readDocument, the flat interface's XML_parseDocument, the load-and-save variant's
// readDocument). Documents may come from anywhere, so a parse:
//
//   - never opens an external entity or an external DTD, neither a file nor over the network:
//     a reference to an external general entity fails the parse; an external DTD subset and
//     external parameter entities are not read (the document reads as if it had none; the
//     validating load-and-save variant refuses a reference to an external parameter entity).
//     No schema is looked for through hints in the document;
//   - expands at most MaxEntityExpansions entity references, nested ones included (character
//     references and the five predefined entities do not count);
//   - lets references of internal entities nest at most MaxEntityNesting deep, as declared: a
//     document that declares a longer chain (or a cycle) is refused before any of it is used;
//   - refuses a document whose text (character data, CDATA sections and attribute values, after
//     entity expansion) grows beyond TextBound(input size) UTF-16 code units: TextPerInputByte
//     per byte of input, at least MinTextBound;
//   - refuses elements nested deeper than MaxElementDepth (no document of the exporter comes
//     near it; deeper trees would make recursive operations of the parser library such as a
//     deep cloneNode exhaust the stack);
//   - refuses a single allocation of the parser larger than AllocationBound(input size) bytes
//     (BytesPerTextUnitAllocated per unit of the text bound): the buffer of one attribute value
//     of expanded entities is given up before it is built whole.
//
// A document beyond a bound is refused while it is parsed, with the parse's usual report (the
// standard error stream, or the standard output stream for the load-and-save variant) and no
// document. Files are read only when they are regular files below 4 GiB.
#include <cstddef>
#include <cstdint>

namespace XML_Guard {

inline constexpr std::size_t MaxElementDepth = 2048;
inline constexpr std::size_t MaxEntityNesting = 64;
inline constexpr std::size_t MaxEntityExpansions = 50000;
inline constexpr std::uint64_t TextPerInputByte = 10;
inline constexpr std::uint64_t MinTextBound = std::uint64_t{16} << 20; // 16 Mi code units
inline constexpr std::uint64_t BytesPerTextUnitAllocated = 8;
// Files of 4 GiB or more are not read.
inline constexpr std::uint64_t LargestReadableFile = 0xFFFFFFFFu;

// The most text a document of inputBytes bytes may expand to, in UTF-16 code units.
std::uint64_t TextBound(std::uint64_t inputBytes);
// The largest single allocation of the parser while it parses a document of inputBytes bytes.
std::uint64_t AllocationBound(std::uint64_t inputBytes);

} // namespace XML_Guard
