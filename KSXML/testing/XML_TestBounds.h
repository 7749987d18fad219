#pragma once
// For tests and fuzz harnesses only, never for documents of users: the static library
// KSXML_testing (the XML library with this setting) is linked by them alone, and libKSXML.so has
// no such entry.
namespace XML_Guard {

// Divides the depth bound, the text floor, the bound of distinct names and the expansion bound
// by divisor (1 restores them), so that documents near every bound are small and quick to parse,
// also under the sanitizers. Bounds that would fall below a few units stay there, and the bound
// of distinct names stays above what the attributes of one element may name.
void ScaleBoundsForTesting(unsigned divisor);
// The divisor of the XML fuzz harnesses: a depth bound of 16 and a text floor of 128 Ki units.
inline constexpr unsigned FuzzHarnessScale = 128;

} // namespace XML_Guard
