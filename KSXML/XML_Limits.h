#pragma once
// The bounds of every parse of this library (the utilities object's parseDocument, parseText
// and readDocument, the flat interface's XML_parseDocument, the load-and-save variant's
// readDocument). Documents may come from anywhere, so a parse:
//
//   - never opens an external entity or an external DTD, neither a file nor over the network:
//     a reference to an external general entity fails the parse; an external DTD subset is not
//     read (the document reads as if it had none); a reference to an external parameter entity
//     in the internal subset fails the parse on every path (its declarations would be missing).
//     A reference to an entity that the document does not declare (one its external subset
//     would declare) fails the parse, naming the entity, as in a document without DTD: it is
//     never dropped from the text. No schema is looked for through hints in the document;
//   - lets references of internal entities nest at most MaxEntityNesting deep, as declared: a
//     document that declares a longer chain (or a cycle) is refused before any of it is used;
//   - refuses a document whose text grows beyond TextBound(input size) UTF-16 code units:
//     TextPerInputByte per byte of input, at least MinTextBound. The text is everything the
//     document holds after entity expansion: character data, CDATA sections, attribute values
//     (the defaults of the DTD included, each time one is applied), comments, processing
//     instructions and ignorable whitespace;
//   - expands at most ExpansionBound(input size) entity references, nested ones included
//     (character references and the five predefined entities do not count):
//     ExpansionsPerInputByte per byte of input, at least MinExpansionBound.
//     A reference takes at least three bytes, so a document is refused for the number of its
//     expansions only when it nests references deeply, or when it uses entities that expand to
//     nothing at all, which cost time without text;
//   - refuses elements nested deeper than MaxElementDepth (no document of the exporter comes
//     near it; deeper trees would make recursive operations of the parser library such as a
//     deep cloneNode exhaust the stack), and elements with more than MaxAttributes attributes
//     (the parser library's attribute map takes time in the square of their number);
//   - refuses more than MaxDistinctNames distinct names of elements and attributes (the parser
//     library looks names up in tables of a fixed size, so that their time grows with the
//     square of their number), and more than MaxNamespaceBindings namespace declarations in
//     scope at once (each name of an element or attribute is looked up through all of them);
//   - refuses a parse whose memory grows beyond MemoryBound(input size) bytes, counted as it
//     grows: BytesPerTextUnit per unit of the text bound, or BytesPerInputByte per byte of
//     input, whichever is more (the first holds the text that entities expand to, the second
//     the nodes of a dense document without entities, with room above the parser library's
//     own cost of them on every path: the load-and-save parser, which validates and normalises
//     an attribute value, holds it in about 12 bytes a character while it is built, the others
//     in about 8). An attribute value of expanded entities, or a default of the DTD, is given up
//     before it is built whole;
//   - refuses a document that holds a character that no document can be written with (the
//     control characters that XML 1.1 only allows as references, an unpaired surrogate), in
//     its content or in the values of its DTD, and, in a document whose encoding is not one of
//     Unicode, a character of a name, comment, processing instruction or CDATA section that
//     the encoding does not have (those cannot be written as references): every document that
//     parses can be written again.
//
// A document beyond a bound is refused while it is parsed, with the parse's usual report (the
// standard error stream, or the standard output stream for the load-and-save variant), which
// names the bound, and no document. Files are read only when they are regular files below 4 GiB;
// they are read piece by piece as the parse goes, text from memory is parsed where it lies, and
// a stream's buffer is read as the parse goes (its text counted first, for the bounds), so the
// input is never held twice.
//
// Documents on different threads are independent: the bounds of a parse are held per thread,
// and the state that documents share (the registry of documents, the flat interface's table,
// the parser library's start and end) is safe to use from any thread. One document serves one
// thread at a time: a second thread that enters any operation on a document (through any
// interface, handles and lists included) while the first is inside one ends the process with a
// report (XML_Guard::UseMark). A document may pass from thread to thread between operations.
//
// Through the handles, a document holds only what a document may (one element, comments,
// processing instructions, a document type; no text), and elements nest no deeper than
// DepthBound(), as in a parsed document: a child beyond either raises the parser's
// DOMException (HIERARCHY_REQUEST_ERR). A document without element, or with text beside it, is
// not written.
#include <cstddef>
#include <cstdint>

namespace XML_Guard {

inline constexpr std::size_t MaxElementDepth = 2048;
inline constexpr std::size_t MaxEntityNesting = 64;
inline constexpr std::size_t MaxAttributes = 10000;
inline constexpr std::uint64_t MaxDistinctNames = 100000;
inline constexpr std::uint64_t MaxNamespaceBindings = 1024;
inline constexpr std::uint64_t TextPerInputByte = 10;
inline constexpr std::uint64_t ExpansionsPerInputByte = 4;
inline constexpr std::uint64_t MinExpansionBound = std::uint64_t{1} << 20;
inline constexpr std::uint64_t MinTextBound = std::uint64_t{16} << 20; // 16 Mi code units
inline constexpr std::uint64_t BytesPerTextUnit = 16;
inline constexpr std::uint64_t BytesPerInputByte = 160;
// Files of 4 GiB or more are not read.
inline constexpr std::uint64_t LargestReadableFile = 0xFFFFFFFFu;

// The bounds in force: MaxElementDepth, MinTextBound and MaxDistinctNames, or each divided by
// the divisor that tests and fuzz harnesses set (which divides the expansion bound as well).
std::size_t DepthBound();
std::uint64_t TextFloor();
std::uint64_t DistinctNamesBound();
// The most text a document of inputBytes bytes may expand to, in UTF-16 code units.
std::uint64_t TextBound(std::uint64_t inputBytes);
// The most entity references that a document of inputBytes bytes may expand.
std::uint64_t ExpansionBound(std::uint64_t inputBytes);
// The most memory the parser may hold while it parses a document of inputBytes bytes.
std::uint64_t MemoryBound(std::uint64_t inputBytes);

} // namespace XML_Guard
