#pragma once
// The implementation interfaces behind the handles of XML_DOM.h. A node implementation refers
// to one node of a parser document and owns a content object of the node's kind (element,
// text, CDATA section, document) through which the kind-specific handle operations run; node
// kinds without such operations have no content object. Only the realisation over the parser
// library (XML_XercesDOM.h) knows the parser's classes.
#include "KSXML/XML_DOM.h"

#include <memory>
#include <type_traits>
#include <utility>

class XML_DOMNodeContentImp {
public:
    XML_DOMNodeContentImp(const XML_DOMNodeContentImp&) = delete;
    XML_DOMNodeContentImp& operator=(const XML_DOMNodeContentImp&) = delete;
    // Ended inline with the wrapper that holds it, once per item of a loop over a list.
    virtual ~XML_DOMNodeContentImp() = default;

    // The node implementation that owns this content (not owned here).
    const XML_DOMNodeImp* getOwner() const { return m_owner; }
    void setOwner(const XML_DOMNodeImp* owner) { m_owner = owner; }

    // The content interface this object realises (element, text, CDATA or document), so that
    // the handles test the kind without a dynamic cast on every call.
    XML_DOM::NodeType getContentKind() const { return m_kind; }

    // The content as the interface of its kind; null for another kind.
    template <class Interface>
    static Interface* As(XML_DOMNodeContentImp* content)
    {
        return content && content->m_kind == Interface::Kind ? static_cast<Interface*>(content) : nullptr;
    }

protected:
    // Only the content interfaces below name their kind.
    explicit XML_DOMNodeContentImp(XML_DOM::NodeType kind) : m_kind(kind) {}

private:
    const XML_DOMNodeImp* m_owner = nullptr;
    const XML_DOM::NodeType m_kind;
};

class XML_DOMNodeImp {
public:
    XML_DOMNodeImp() noexcept = default;
    XML_DOMNodeImp& operator=(const XML_DOMNodeImp&) = delete;

    virtual XML_DOM::Error getOwnerDocument(XML_DOMDocument& document) const = 0;
    virtual XML_DOM::Error insertBefore(const XML_DOMNode& newChild, const XML_DOMNode& refChild) = 0;
    virtual XML_DOM::Error appendChild(const XML_DOMNode& child) = 0;
    virtual XML_DOM::Error replaceChild(const XML_DOMNode& newChild, const XML_DOMNode& oldChild) = 0;
    virtual XML_DOM::Error removeChild(const XML_DOMNode& child) = 0;
    virtual XML_DOM::Error getParentNode(XML_DOMNode& parent) const = 0;
    virtual XML_DOM::NodeType getNodeType() const = 0;
    virtual XML_DOM::Error getChildNodes(XML_DOMNodeList& children) const = 0;
    virtual XML_DOM::Error getNodeName(char* buffer, long size) const = 0;
    virtual XML_DOM::Error getNodeName(KS::CKSString& name) const = 0;
    virtual ~XML_DOMNodeImp() = default;
    // A new implementation object on the same node.
    virtual std::unique_ptr<XML_DOMNodeImp> clone() const = 0;
    // A new implementation object on a parser copy of the node (null when none was made).
    virtual std::unique_ptr<XML_DOMNodeImp> cloneNode(bool deep) const = 0;
    // Whether both implementations stand for the same parser node (two without node do too).
    virtual bool isSameNode(const XML_DOMNodeImp* other) const = 0;
    // A copy of this object made in a handle's room (XML_DOMNode::ImpRoom bytes, aligned as a
    // pointer), or null when the class is not made in a room (a copy of the handle then holds a
    // clone on the heap). A class that XML_DOMNode::makeImp makes answers with a copy.
    virtual XML_DOMNodeImp* copyInto(void* room) const noexcept = 0;

    // The content object of the node's kind (null for a kind without one). It is made when it
    // is first asked for: most handles, those that a loop over a list makes per item, are never
    // asked.
    XML_DOMNodeContentImp* getContent() const { return m_content ? m_content : makeContent(); }

    // The node's type when it stays the same for this object's life, so that a handle reads it
    // without a call; 0 when getNodeType() must be asked.
    XML_DOM::NodeType fixedType() const { return m_fixedType; }

    // Whether the object may end without its destructor being called: it holds nothing that
    // its destructor ends (no content made, nothing of the realisation's own), so that a handle
    // on an item, made in the handle's room, ends without a call.
    bool endsWithoutCall() const { return m_holdsOnlyContent && !m_content; }

protected:
    // A copy does not share the source's content: the realisation makes one of its own.
    XML_DOMNodeImp(const XML_DOMNodeImp& other) noexcept
        : m_fixedType(other.m_fixedType), m_holdsOnlyContent(other.m_holdsOnlyContent)
    {
    }
    void setFixedType(XML_DOM::NodeType type) { m_fixedType = type; }
    // The realisation says that its destructor ends nothing but the content (see
    // endsWithoutCall); it does not say so by default.
    void setHoldsOnlyContent(bool only) { m_holdsOnlyContent = only; }
    // Makes the content of the node's kind and keeps it by setContent; null for a kind without.
    virtual XML_DOMNodeContentImp* makeContent() const = 0;
    // The realisation makes the content of its node's kind, keeps it (inside itself, so that a
    // handle costs no further allocation) and ends it; this object becomes its owner.
    void setContent(XML_DOMNodeContentImp* content) const
    {
        m_content = content;
        if (m_content)
            m_content->setOwner(this);
    }
    // The content made so far, without making one.
    XML_DOMNodeContentImp* madeContent() const { return m_content; }

private:
    mutable XML_DOMNodeContentImp* m_content = nullptr;
    XML_DOM::NodeType m_fixedType = XML_DOM::NO_NODE;
    bool m_holdsOnlyContent = false;
};

class XML_DOMElementImp : public XML_DOMNodeContentImp {
public:
    static constexpr XML_DOM::NodeType Kind = XML_DOM::ELEMENT_NODE;
    XML_DOMElementImp() : XML_DOMNodeContentImp(Kind) {}
    ~XML_DOMElementImp() override = default;
    virtual XML_DOM::Error removeAttribute(const char* name) = 0;
    virtual long getNumAttributes() const = 0;
    virtual XML_DOM::Error getAttributeValueAt(long index, char** value) const = 0;
    virtual XML_DOM::Error getAttributeValueAt(long index, char* buffer, long max) const = 0;
    virtual XML_DOM::Error getAttributeValueAt(long index, KS::CKSString& value) const = 0;
    virtual XML_DOM::Error getAttributeNameAt(long index, char* buffer, long max) const = 0;
    virtual XML_DOM::Error getAttributeNameAt(long index, KS::CKSString& name) const = 0;
    virtual XML_DOM::Error setAttribute(const char* name, const char* value) = 0;
    virtual XML_DOM::Error appendTextElement(const char* name, const char* text) = 0;
    virtual XML_DOM::Error appendCDATAElement(const char* name, const char* text) = 0;
    virtual XML_DOM::Error getTagName(char* buffer, long max) const = 0;
    virtual XML_DOM::Error getTagName(KS::CKSString& name) const = 0;
    virtual XML_DOM::Error getAttribute(const char* name, char** value) const = 0;
    virtual XML_DOM::Error getAttribute(const char* name, char* buffer, long max) const = 0;
    virtual XML_DOM::Error getAttribute(const char* name, KS::CKSString& value) const = 0;
    virtual void releaseString(char** text) = 0;
    virtual int getElementsByTagName(const char* name, XML_DOMNodeList& list) const = 0;
};

class XML_DOMTextImp : public XML_DOMNodeContentImp {
public:
    static constexpr XML_DOM::NodeType Kind = XML_DOM::TEXT_NODE;
    XML_DOMTextImp() : XML_DOMNodeContentImp(Kind) {}
    ~XML_DOMTextImp() override = default;
    virtual XML_DOM::Error setValue(const char* text) = 0;
    virtual XML_DOM::Error getValue(char* buffer, unsigned max) const = 0;
    virtual XML_DOM::Error getValue(KS::CKSString& value) const = 0;
    virtual unsigned GetSize() const = 0;
};

class XML_DOMCDATAImp : public XML_DOMNodeContentImp {
public:
    static constexpr XML_DOM::NodeType Kind = XML_DOM::CDATA_SECTION_NODE;
    XML_DOMCDATAImp() : XML_DOMNodeContentImp(Kind) {}
    ~XML_DOMCDATAImp() override = default;
    virtual XML_DOM::Error setValue(const char* text) = 0;
    virtual XML_DOM::Error getValue(char* buffer, unsigned max) const = 0;
    virtual unsigned GetSize() const = 0;
};

class XML_DOMDocumentImp : public XML_DOMNodeContentImp {
public:
    static constexpr XML_DOM::NodeType Kind = XML_DOM::DOCUMENT_NODE;
    XML_DOMDocumentImp() : XML_DOMNodeContentImp(Kind) {}
    ~XML_DOMDocumentImp() override = default;
    virtual XML_DOMElement getDocumentElement() const = 0;
    virtual XML_DOMElement createElement(const char* name) = 0;
    virtual XML_DOMText createTextNode(const char* text) = 0;
    virtual XML_DOMCDATA createCDataTextNode(const char* text) = 0;
};

class XML_DOMNodeListImp {
public:
    XML_DOMNodeListImp() = default;
    XML_DOMNodeListImp(const XML_DOMNodeListImp&) = default;
    XML_DOMNodeListImp& operator=(const XML_DOMNodeListImp&) { return *this; }

    virtual XML_DOM::Error item(long index, XML_DOMNode& node) const = 0;
    virtual ~XML_DOMNodeListImp();
    virtual long length() const = 0;
    virtual std::unique_ptr<XML_DOMNodeListImp> clone() const = 0;

    // Whether the length counted last still holds: the document's change counter stands where
    // it stood then. The handle's length() reads it, and the length, without a call, as a loop
    // over the items asks for the length before every item.
    bool lengthHolds() const { return *m_counter == m_countedAt; }
    long countedLength() const { return m_countedLength; }

protected:
    // The count of changes is *counter less *discount; both outlive the list. A null one
    // stands at 0, as both do until they are given. The length holds while *counter stands
    // still; a move of *discount alone (changes the realisation knows to leave the list's
    // nodes as they were) lets the realisation take what it kept when the list counts again.
    void followChanges(const int* counter, const int* discount)
    {
        m_counter = counter ? counter : &NoChanges;
        m_discount = discount ? discount : &NoChanges;
    }
    int changesNow() const { return *m_counter - *m_discount; }
    // Keeps length as counted now; with followed false, the length never holds (the list
    // follows no counter and counts whenever it is asked).
    void keepLength(long length, bool followed) const
    {
        m_countedLength = length;
        m_countedAt = followed ? *m_counter : NotCounted;
    }

private:
    // What m_countedAt holds before a count: no counter stands there (a counter only grows
    // from 0).
    static constexpr int NotCounted = -1;
    static constexpr int NoChanges = 0;
    const int* m_counter = &NoChanges;
    const int* m_discount = &NoChanges;
    mutable int m_countedAt = NotCounted;
    mutable long m_countedLength = 0;
};

// --- the handles' inline members (declared in XML_DOM.h) ---

inline XML_DOMNode::XML_DOMNode(XML_DOMNodeImp* imp)
    : m_imp(imp), m_status(imp ? XML_DOM::NoError : XML_DOM::NoImplementation)
{
}

inline XML_DOMNode::XML_DOMNode(XML_DOMNode&& other) noexcept : m_status(other.m_status)
{
    takeImp(other);
    other.m_status = XML_DOM::NoImplementation;
}

inline XML_DOMNode& XML_DOMNode::operator=(XML_DOMNode&& other) noexcept
{
    if (this != &other) {
        endImp();
        takeImp(other);
        m_status = other.m_status;
        other.m_status = XML_DOM::NoImplementation;
    }
    return *this;
}

inline XML_DOMNode::~XML_DOMNode()
{
    endImp();
}

inline void XML_DOMNode::endImp() noexcept
{
    XML_DOMNodeImp* imp = std::exchange(m_imp, nullptr);
    if (!imp)
        return;
    if (m_inRoom) {
        if (!imp->endsWithoutCall())
            std::destroy_at(imp);
    } else
        delete imp; // the handle owns a heap object given to its constructor
    m_inRoom = false;
}

inline void XML_DOMNode::takeImp(XML_DOMNode& other) noexcept
{
    if (!other.m_inRoom) {
        m_imp = std::exchange(other.m_imp, nullptr);
        return;
    }
    // An object in a room is copied into this handle's room (its class guarantees that it can
    // be, see makeImp) and ended in the other.
    m_imp = other.m_imp->copyInto(m_room);
    m_inRoom = m_imp != nullptr;
    other.endImp();
}

template <class Imp, class... Args>
Imp& XML_DOMNode::makeImp(Args&&... args)
{
    static_assert(std::is_base_of_v<XML_DOMNodeImp, Imp> && std::is_final_v<Imp>);
    static_assert(sizeof(Imp) <= ImpRoom && alignof(Imp) <= alignof(void*));
    static_assert(std::is_nothrow_copy_constructible_v<Imp>, "a handle's move copies the object");
    endImp();
    m_status = XML_DOM::NoImplementation; // what the handle says should the object not be made
    Imp* imp = std::construct_at(reinterpret_cast<Imp*>(m_room), std::forward<Args>(args)...);
    m_imp = imp;
    m_inRoom = true;
    m_status = XML_DOM::NoError;
    return *imp;
}

inline XML_DOM::NodeType XML_DOMNode::getNodeType() const
{
    if (!m_imp)
        return XML_DOM::NO_NODE;
    const XML_DOM::NodeType fixed = m_imp->fixedType();
    return fixed != XML_DOM::NO_NODE ? fixed : m_imp->getNodeType();
}

inline long XML_DOMNodeList::length() const
{
    if (!m_imp)
        return 0;
    return m_imp->lengthHolds() ? m_imp->countedLength() : m_imp->length();
}

inline XML_DOM::Error XML_DOMNodeList::item(long index, XML_DOMNode& node) const
{
    return m_imp ? m_imp->item(index, node) : XML_DOM::InvalidArgument;
}
