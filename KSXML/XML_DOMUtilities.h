#pragma once
// The library's process-wide service object: starts and ends the parser library, creates
// documents with a root element, parses documents from memory and from files, and writes
// documents into a stream or a file. Obtained with getUtilities(0).
#include "KSXML/XML_DOM.h"

#include <cstddef>
#include <istream>
#include <ostream>

// Receives a serialised document piece by piece, in order.
class XML_DOMByteSink {
public:
    // Takes the next count bytes; false when they cannot be kept, which fails the writing (no
    // further bytes are given).
    virtual bool write(const char* bytes, std::size_t count) = 0;

protected:
    ~XML_DOMByteSink() = default;
};

class XML_DOMUtilities {
public:
    // The one utilities object. The first call with platform 0 creates it over the Xerces-C
    // parser and initialises the parser library (the result stays in its status); any other
    // platform gives the existing object or null.
    static XML_DOMUtilities* getUtilities(int platform);

    // Parses the text that the stream still holds (up to its end or to a NUL character), read
    // from the stream's buffer as the parse goes (only a buffer that cannot be set back, such as
    // a pipe's, is read into memory first; the bounds need the text's length); out
    // receives the document, or a handle without document (status 1) when the text does not
    // parse. Parse errors are reported on the standard error stream. Every parse keeps within
    // the bounds of XML_Limits.h (nothing external is opened; depth, entity expansion and text
    // size are bounded).
    virtual void parseDocument(std::istream& in, XML_DOMDocument& out) = 0;
    // Reads and parses a file, all of its bytes; a file that cannot be read, is no regular file
    // (a folder, a named pipe, a device), is empty or holds 4 GiB or more, or whose bytes do
    // not fit in memory, leaves out as it was.
    virtual void readDocument(const char* path, XML_DOMDocument& out) = 0;
    // A new document whose root element is named rootName; a handle without document (status
    // 1) for a null or empty name or when the parser library is not initialised. An invalid
    // name raises the parser's DOMException.
    virtual void createDocument(const char* rootName, XML_DOMDocument& out) = 0;
    // Serialises the document as pretty-printed XML in its own encoding or UTF-8 (UTF-16 and
    // UCS-4 with their byte order mark; a document too deep to indent within bounds without
    // indentation): 0, 5 for a handle without document, 1000 when the serializer or the stream
    // fails (reported on the standard error stream). The document is made whole before the
    // stream gets its bytes: a failure leaves nothing in the stream. The two int values are not
    // used.
    virtual XML_DOM::Error writeDocument(XML_DOMDocument& document, std::ostream& out, int, int) = 0;
    // Writes the document into a file, as the stream form does, the bytes going to the file as
    // they are made: 5 or 6 for a null or empty path, 1000 with a message box for a
    // write-protected file, 1000 when the file cannot be written; on success the document's
    // status becomes 0. A document that cannot be written leaves the file as it was; a file of
    // this user is replaced as a whole, any other file is written in place.
    virtual XML_DOM::Error writeDocument(XML_DOMDocument& document, const char* path, int first,
                                         int second);

protected:
    virtual ~XML_DOMUtilities();

public:
    // Ends this object's hold on the parser library; status 1.
    virtual XML_DOM::Error terminate();
    // Initialises the parser library for this object: 0, or 2 when it fails.
    virtual XML_DOM::Error init();

    // The two operations below are no slots of the object: every derived object has them as
    // they are, over the library's own parser and serializer.

    // Parses length bytes of text (up to a NUL character) where they lie: text must stay as it
    // is until the call returns. systemId names the input in reports. out receives the document,
    // or a handle without document (status 1) when the text does not parse (reported on the
    // standard error stream). Every parse of the library (this one, parseDocument, readDocument,
    // the flat interface, the load-and-save variant) runs within the bounds of XML_Limits.h and
    // on one thread at a time: no two operations of the library may run on two threads at once
    // (a second thread ends the process with a report).
    void parseText(const char* text, std::size_t length, XML_DOMDocument& out, const char* systemId = "");
    // Serialises the document as the stream form of the library's own object does, giving the
    // bytes to sink as the serializer makes them: 0, 5 for a handle without document, 1000 when
    // the serializer fails or the sink refuses bytes (reported on the standard error stream).
    XML_DOM::Error writeDocument(XML_DOMDocument& document, XML_DOMByteSink& sink);

    // Whether node is an element with a non-empty attribute name (read into value).
    static bool getElementAttribute(const XML_DOMNode& node, const char* name, KS::CKSString& value);

protected:
    XML_DOMUtilities();
    XML_DOMUtilities(const XML_DOMUtilities& other);
    XML_DOMUtilities& operator=(const XML_DOMUtilities& other);

    XML_DOM::Error getErrorStatus() const { return m_status; }
    void setErrorStatus(XML_DOM::Error status) { m_status = status; }

    // Deletes the utilities object; getUtilities makes a new one afterwards.
    static void releaseUtilities();

    // Depth-limited searches below start (see the source for the walk).
    static bool getElementNode(const XML_DOMNode& start, XML_DOMElement& out, const char* name, int depth);
    static bool getTextNode(const XML_DOMNode& start, XML_DOMText& out, int depth);
    static bool getCDATANode(const XML_DOMNode& start, XML_DOMCDATA& out, int depth);
    static bool getElementAttribute(const XML_DOMNode& node, const char* name, char* buffer, long max);

    static XML_DOMUtilities* Utilities;

private:
    friend class CKSXMLApp;
    // Takes over a status from another object, keeping this object's parser hold balanced.
    void takeStatus(XML_DOM::Error status);
    void endParser();

    XML_DOM::Error m_status;
};
