#pragma once
// A minimal way to read XML without holding handles: parse a text into a table of open
// documents and get an integer key, read the attributes of one element addressed by a slash
// path ("/Export/Item[2]", "*" matches any name, indexes count from 1), close the document.
// One thread at a time.
#include "ksStandard/KSString.h"

#include <map>

using XML_AttributeMap = std::map<KS::CKSString, KS::CKSString>;

extern "C" {

// Parses length bytes of text (0 or less: up to its NUL) and returns the key of its entry,
// also when the text does not parse (that entry holds no document); -1 when the table is full.
int XML_parseDocument(const char* text, int length);

// Closes the entry of key: true, or false when there is none.
bool XML_closeDocument(int key);

// Clears attributes and fills it with the attributes (name to value) of the element that path
// addresses in the document of key; it stays empty when anything does not fit.
void XML_getAttributes(int key, const char* path, XML_AttributeMap* attributes);

} // extern "C"
