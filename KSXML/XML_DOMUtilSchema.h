#pragma once
// A variant of the utilities object whose document operations go through the W3C DOM Level 3
// Load and Save interfaces: reading a document from a path or URI with validation, creating a
// document, writing a document to a file. The stream-based operations stay abstract, so only a
// derived class can be made. Its reports go to the standard output stream.
#include "KSXML/XML_DOMUtilities.h"

class XML_DOMUtilSchema : public XML_DOMUtilities {
public:
    XML_DOMUtilSchema();
    XML_DOMUtilSchema(const XML_DOMUtilSchema& other);
    XML_DOMUtilSchema& operator=(const XML_DOMUtilSchema& other);

    using XML_DOMUtilities::createDocument;
    using XML_DOMUtilities::readDocument;
    using XML_DOMUtilities::writeDocument;

    // Writes the document into the file at path: 5 or 6 for a null or empty path, 5 for a
    // handle without document and for every failure of the serializer or the file; on success
    // the document's status becomes 0. The two int values are not used.
    XML_DOM::Error writeDocument(XML_DOMDocument& document, const char* path, int, int) override;
    ~XML_DOMUtilSchema() override;

    // A new document with a root element named rootName; status 1 when the name is null or
    // empty or the parser library is not initialised. An invalid name raises DOMException.
    virtual XML_DOMDocument createDocument(const char* rootName);
    // Reads and validates the document in the local file at path (a file path or a "file:" URI;
    // other URIs are not fetched): a regular file below 4 GiB, parsed within the bounds of every
    // parse of the library (XML_XercesGuard.h). Status 1 when it fails.
    virtual XML_DOMDocument readDocument(const char* path);
};
