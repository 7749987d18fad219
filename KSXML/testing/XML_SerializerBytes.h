#pragma once
// What Xerces-C's serializer writes for a document, pretty-printed in UTF-8: the bytes that the
// library's own writer of plain documents must give too (tests and the parse harness compare).
#include "KSXML/XML_DOM.h"

#include <string>

namespace XML_Testing {

// The serializer's bytes; empty when it fails.
std::string SerializerBytes(XML_DOMDocument& document);
// Whether the library writes the document with its own walk when its version and encoding fit
// (XML_Write::Preparation::plain).
bool IsPlain(XML_DOMDocument& document);

} // namespace XML_Testing
