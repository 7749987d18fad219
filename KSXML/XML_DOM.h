#pragma once
// The handle classes of the XML library: small values through which callers create, read and
// change XML documents without seeing the parser library that holds them. Each handle owns one
// implementation object (XML_DOMImp.h) that refers to one node of a parser document.
//
// Texts that cross this interface are 8-bit UTF-8 texts. Results go into a KS::CKSString, into
// a caller's buffer with the size rule of the operation, or into a new array that the caller
// frees with XML_DOMElement::releaseString.
#include <cstddef>
#include <memory>

namespace KS {
class CKSString;
}

class XML_DOMNodeImp;
class XML_DOMNodeContentImp;
class XML_DOMNodeListImp;
class XML_DOMNodeList;
class XML_DOMDocument;

// Scope of the result codes, node types and the back-end selector.
class XML_DOM {
public:
    enum Error : int {
        NoError = 0,
        NotInitialized = 1,   // the utilities object is not initialised
        InitFailed = 2,       // initialising the parser library failed
        NoImplementation = 3, // handle without implementation; node without parent
        NullHandle = 4,       // null handle asked for parent or children; no such child
        InvalidArgument = 5,  // null text; foreign or null argument handle; no element; no owner
        Empty = 6,            // empty text or one that cannot be written; no such attribute; wrong node kind; no buffer
        OutOfRange = 7,       // node list index outside 0 .. length - 1
        Failure = 1000        // no parser node; write-protected file; serializer failure
    };

    enum NodeType : int {
        NO_NODE = 0,
        ELEMENT_NODE = 1,
        ATTRIBUTE_NODE = 2,
        TEXT_NODE = 3,
        CDATA_SECTION_NODE = 4,
        ENTITY_REFERENCE_NODE = 5,
        ENTITY_NODE = 6,
        PROCESSING_INSTRUCTION_NODE = 7,
        COMMENT_NODE = 8,
        DOCUMENT_NODE = 9,
        DOCUMENT_TYPE_NODE = 10,
        DOCUMENT_FRAGMENT_NODE = 11,
        NOTATION_NODE = 12
    };

    enum Platform : int { XercesPlatform = 0 };

    // 5 for a null text, 6 for an empty one unless allowEmpty is non-zero, else 0.
    static Error checkString(const char* text, int allowEmpty);

    XML_DOM() = default;
    XML_DOM(const XML_DOM&) = default;
    XML_DOM& operator=(const XML_DOM&) { return *this; }
};

class XML_DOMNode {
public:
    // Room inside every handle for the implementation object of the parser layer, so that a
    // handle on a node costs no allocation: a loop over a list makes and ends one per item.
    static constexpr std::size_t ImpRoom = 9 * sizeof(void*);

    // Takes ownership of imp (a heap object; null allowed): status 0 with an implementation, 3
    // without. The handles that a loop over a list makes and ends per item are made, moved and
    // ended inline (XML_DOMImp.h).
    inline explicit XML_DOMNode(XML_DOMNodeImp* imp = nullptr);
    // A copy holds its own implementation object, in its room where the object's class allows.
    XML_DOMNode(const XML_DOMNode& other);
    inline XML_DOMNode(XML_DOMNode&& other) noexcept;
    XML_DOMNode& operator=(const XML_DOMNode& other);
    inline XML_DOMNode& operator=(XML_DOMNode&& other) noexcept;
    inline virtual ~XML_DOMNode();

    int isNull() const { return m_imp == nullptr; }
    XML_DOM::Error getErrorStatus() const { return m_status; }
    // The implementation object. One made in the handle's room moves with the handle: the
    // pointer holds until the handle is changed, moved from or ended.
    XML_DOMNodeImp* getNodeImp() const { return m_imp; }
    XML_DOMNodeContentImp* getContentImp() const;

    // Ends the implementation the handle holds and makes an Imp from args in the handle's room
    // (status 0). Imp is a final class that fits the room and copies itself there (copyInto).
    template <class Imp, class... Args>
    Imp& makeImp(Args&&... args);

    inline XML_DOM::NodeType getNodeType() const;
    XML_DOM::Error getNodeName(KS::CKSString& name) const;
    // At most size - 1 bytes and a terminator; never splits a character.
    XML_DOM::Error getNodeName(char* buffer, long size) const;
    XML_DOM::Error getParentNode(XML_DOMNode& parent) const;
    XML_DOM::Error getChildNodes(XML_DOMNodeList& children) const;
    XML_DOM::Error getOwnerDocument(XML_DOMDocument& document) const;

    XML_DOM::Error insertBefore(const XML_DOMNode& newChild, const XML_DOMNode& refChild);
    XML_DOM::Error appendChild(const XML_DOMNode& child);
    XML_DOM::Error replaceChild(const XML_DOMNode& newChild, const XML_DOMNode& oldChild);
    XML_DOM::Error removeChild(const XML_DOMNode& child);
    XML_DOMNode cloneNode(bool deep) const;
    XML_DOM::Error getChildNodeAt(const char* name, XML_DOMNode& child) const;

protected:
    // Copies the status and the implementation; the handle is left as it was when the copy
    // fails.
    void assign(const XML_DOMNode& other);

private:
    // Ends the implementation (none held afterwards; the status stays).
    inline void endImp() noexcept;
    // Takes the implementation of other, which then holds none; this handle holds none before.
    inline void takeImp(XML_DOMNode& other) noexcept;
    // Makes a copy of the implementation of other; this handle holds none before.
    void copyImp(const XML_DOMNode& other);

    XML_DOMNodeImp* m_imp = nullptr; // owned: on the heap, or in m_room when m_inRoom
    XML_DOM::Error m_status;
    bool m_inRoom = false;
    alignas(void*) std::byte m_room[ImpRoom];
};

class XML_DOMElement : public XML_DOMNode {
public:
    explicit XML_DOMElement(XML_DOMNodeImp* imp = nullptr);
    // A handle on the node of any handle; operations report a node of another kind.
    explicit XML_DOMElement(const XML_DOMNode& node);
    XML_DOMElement(const XML_DOMElement& other);
    XML_DOMElement(XML_DOMElement&& other) noexcept = default;
    XML_DOMElement& operator=(const XML_DOMElement& other);
    XML_DOMElement& operator=(const XML_DOMNode& node);
    XML_DOMElement& operator=(XML_DOMElement&& other) noexcept = default;
    ~XML_DOMElement() override;

    virtual XML_DOM::Error removeAttribute(const char* name);
    virtual XML_DOM::Error setAttribute(const char* name, const char* value);
    // Appends a child element name holding one text node with text (empty allowed).
    virtual XML_DOM::Error appendTextElement(const char* name, const char* text);
    // Appends a child element name holding one CDATA section with text. Name and text are
    // taken as they are: a null text gives an empty section, an invalid name (empty included)
    // raises the parser's DOMException.
    virtual XML_DOM::Error appendCDATAElement(const char* name, const char* text);
    // Frees an array returned by this library and nulls the pointer.
    virtual void releaseString(char** text);

    XML_DOM::Error getTagName(KS::CKSString& name) const;
    // At most max bytes and a terminator (a buffer of max + 1 bytes; a max of 0 gives the empty
    // text). The same holds for every getter with a max below; a negative max gives 6.
    XML_DOM::Error getTagName(char* buffer, long max) const;

    XML_DOM::Error getAttribute(const char* name, KS::CKSString& value) const;
    XML_DOM::Error getAttribute(const char* name, char* buffer, long max) const;
    XML_DOM::Error getAttribute(const char* name, char** value) const;
    XML_DOM::Error getAttribute(const char* name, double& value) const;
    XML_DOM::Error getAttribute(const char* name, long& value) const;
    XML_DOM::Error getAttribute(const char* name, unsigned long& value) const;

    long getNumAttributes() const;
    XML_DOM::Error getAttributeNameAt(long index, KS::CKSString& name) const;
    XML_DOM::Error getAttributeNameAt(long index, char* buffer, long max) const;
    XML_DOM::Error getAttributeValueAt(long index, KS::CKSString& value) const;
    XML_DOM::Error getAttributeValueAt(long index, char* buffer, long max) const;
    XML_DOM::Error getAttributeValueAt(long index, char** value) const;

    // The live list of descendant elements named name ("*": all); returns its length.
    int getElementsByTagName(const char* name, XML_DOMNodeList& list) const;

    // The value of the element's only child when that child is a text (a CDATA) node.
    XML_DOM::Error getChildTextValue(KS::CKSString& value) const;
    XML_DOM::Error getChildTextValue(char* buffer, long max) const;
    XML_DOM::Error getChildCDATAValue(char* buffer, long max) const;

    // Two handles are equal when they stand for the same node (or for none).
    bool operator==(const XML_DOMElement& other) const;
    bool operator==(const XML_DOMElement* other) const;
    bool operator!=(const XML_DOMElement& other) const { return !(*this == other); }
    bool operator!=(const XML_DOMElement* other) const { return !(*this == other); }
};

class XML_DOMText : public XML_DOMNode {
public:
    explicit XML_DOMText(XML_DOMNodeImp* imp = nullptr);
    explicit XML_DOMText(const XML_DOMNode& node);
    XML_DOMText(const XML_DOMText& other);
    XML_DOMText(XML_DOMText&& other) noexcept = default;
    XML_DOMText& operator=(const XML_DOMText& other);
    XML_DOMText& operator=(const XML_DOMNode& node);
    XML_DOMText& operator=(XML_DOMText&& other) noexcept = default;
    ~XML_DOMText() override;

    virtual XML_DOM::Error setValue(const char* text);
    // At most max bytes of the value and a terminator (a buffer of max + 1 bytes).
    virtual XML_DOM::Error getValue(char* buffer, long max) const;
    virtual XML_DOM::Error getValue(KS::CKSString& value) const;
    // The length of the value in UTF-16 code units.
    virtual unsigned GetSize() const;
};

class XML_DOMCDATA : public XML_DOMNode {
public:
    explicit XML_DOMCDATA(XML_DOMNodeImp* imp = nullptr);
    explicit XML_DOMCDATA(const XML_DOMNode& node);
    XML_DOMCDATA(const XML_DOMCDATA& other);
    XML_DOMCDATA(XML_DOMCDATA&& other) noexcept = default;
    XML_DOMCDATA& operator=(const XML_DOMCDATA& other);
    XML_DOMCDATA& operator=(const XML_DOMNode& node);
    XML_DOMCDATA& operator=(XML_DOMCDATA&& other) noexcept = default;
    ~XML_DOMCDATA() override;

    virtual XML_DOM::Error setValue(const char* text);
    virtual XML_DOM::Error getValue(char* buffer, unsigned max) const;
    virtual unsigned GetSize() const;
};

class XML_DOMDocument : public XML_DOMNode {
public:
    // 0: the handle holds a document (also: written); 1: no document; 2: changed since written.
    enum DOCSTATUS : int { DOC_OK = 0, DOC_EMPTY = 1, DOC_CHANGED = 2 };

    // Takes ownership of imp (null allowed) and makes a new status block (0 with, 1 without).
    explicit XML_DOMDocument(XML_DOMNodeImp* imp = nullptr);
    // Copies share the status block of their source.
    XML_DOMDocument(const XML_DOMDocument& other);
    XML_DOMDocument(XML_DOMDocument&& other) noexcept = default;
    XML_DOMDocument& operator=(const XML_DOMDocument& other);
    XML_DOMDocument& operator=(XML_DOMDocument&& other) noexcept = default;
    ~XML_DOMDocument() override;

    DOCSTATUS GetStatus() const;
    void SetStatus(DOCSTATUS status);

    // The root element; a null handle when the handle holds no document or it has no root.
    XML_DOMElement getDocumentElement() const;
    XML_DOM::Error getDocumentElement(XML_DOMElement& root) const;

    // New nodes of this document, not yet in the tree; null handles without a document. An
    // invalid element name raises the parser's DOMException.
    virtual XML_DOMElement createElement(const char* name);
    virtual XML_DOMText createTextNode(const char* text);
    virtual XML_DOMCDATA createCDataTextNode(const char* text);

private:
    std::shared_ptr<DOCSTATUS> m_docStatus;
};

class XML_DOMNodeList {
public:
    explicit XML_DOMNodeList(XML_DOMNodeListImp* imp = nullptr);
    XML_DOMNodeList(const XML_DOMNodeList& other);
    XML_DOMNodeList(XML_DOMNodeList&& other) noexcept;
    XML_DOMNodeList& operator=(const XML_DOMNodeList& other);
    XML_DOMNodeList& operator=(XML_DOMNodeList&& other) noexcept;
    virtual ~XML_DOMNodeList();

    inline virtual long length() const;
    inline virtual XML_DOM::Error item(long index, XML_DOMNode& node) const;

    XML_DOMNodeListImp* getNodeListImp() const { return m_imp.get(); }

protected:
    void assign(const XML_DOMNodeList& other);

private:
    std::unique_ptr<XML_DOMNodeListImp> m_imp;
};

// The inline members above are defined with the implementation interfaces, which they call.
#include "KSXML/XML_DOMImp.h"
