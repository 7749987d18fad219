#pragma once
// A cursor for writing a document from top to bottom: it holds the document, a current node
// and a current element, and appends text elements and attributes to the current element,
// formatting numbers on the way. Appending never moves the cursor; setCurrentNode does.
#include "KSXML/XML_DOM.h"

class XML_DOMFiler {
public:
    // Current node: the document node; current element: the root element (a null handle when
    // the document handle holds no document).
    explicit XML_DOMFiler(const XML_DOMDocument& document);
    XML_DOMFiler(const XML_DOMFiler& other) = default;
    XML_DOMFiler& operator=(const XML_DOMFiler& other) = default;
    virtual ~XML_DOMFiler();

    XML_DOMDocument& document() { return m_document; }
    XML_DOMNode& currentNode() { return m_currentNode; }
    XML_DOMElement& currentElement() { return m_currentElement; }

    // The node becomes the current node, and the current element too when it is an element.
    int setCurrentNode(const XML_DOMNode& node);

    XML_DOM::Error appendElement(const char* name, const char* text);
    // Numbers are formatted with format ("%ld" and "%lf" when it is null). A format holds at most
    // one conversion, of the value's kind (flags, width and precision as printf takes them); a
    // format without one is the text itself ("%%" is a percent sign). Any other format gives 5
    // and appends nothing.
    XML_DOM::Error appendElement(const char* name, long value, const char* format = nullptr);
    XML_DOM::Error appendElement(const char* name, int value, const char* format = nullptr);
    XML_DOM::Error appendElement(const char* name, double value, const char* format = nullptr);

    XML_DOM::Error setAttribute(const char* name, const char* value);
    XML_DOM::Error setAttribute(const char* name, long value, const char* format = nullptr);
    XML_DOM::Error setAttribute(const char* name, int value, const char* format = nullptr);
    XML_DOM::Error setAttribute(const char* name, double value, const char* format = nullptr);

    // An element handle without node, for callers that need one to compare with.
    static XML_DOMElement InvalidElement;

private:
    using Put = XML_DOM::Error (XML_DOMFiler::*)(const char*, const char*);
    XML_DOM::Error appendText(const char* name, const char* text);
    XML_DOM::Error setText(const char* name, const char* text);
    // Formats value and puts the text with put; 5 when the format does not fit the value.
    template <class Value>
    XML_DOM::Error putFormatted(Put put, const char* name, Value value, const char* format);

    XML_DOMDocument m_document;
    XML_DOMNode m_currentNode;
    XML_DOMElement m_currentElement;
};
