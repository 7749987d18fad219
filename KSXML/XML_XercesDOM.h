#pragma once
// The realisation of the implementation interfaces over the Xerces-C DOM.
//
// Lifetime of parser documents: every wrapper of a document node holds a shared reference to
// one hold per parser document; the hold releases the document when the last such wrapper goes.
// A process-wide registry lists the live holds, so that a wrapper made later on the same
// document node (getOwnerDocument, item of a list, a handle made from a raw node) joins the
// existing hold instead of starting a second owner. Wrappers of other nodes own nothing: they
// must not be used after their document is released.
#include "KSXML/XML_DOMImp.h"
#include "KSXML/XML_OneThread.h"

#include <xercesc/dom/DOM.hpp>

#include <cstddef>
#include <memory>

namespace XML_Xerces = XERCES_CPP_NAMESPACE;

class XML_XercesDocumentHold;

// The children of one parent node as they stood at one count of the document's changes, in
// their order and with their types (9 bytes a child), so that a loop over the items of a list
// touches the parser's nodes no more. The nodes and types do not change while more than one list
// shares them; the count moves on when they are found unchanged at a later one. The arrays are
// written over as the children are read, never filled before: the children of another parent
// are read into the room of those before them.
class XML_XercesChildren {
public:
    const XML_Xerces::DOMNode* parent = nullptr;
    int changes = 0;

    std::size_t size() const { return m_count; }
    XML_Xerces::DOMNode* const* nodes() const { return m_nodes.get() + m_start; }
    const unsigned char* types() const { return m_types.get() + m_start; }

    // Keeps the first count children (count <= size()).
    void truncate(std::size_t count) { m_count = count; }
    // The first count children of other (count <= other.size()), and room for all of other's.
    void assignPrefix(const XML_XercesChildren& other, std::size_t count);
    // Appends first and the siblings after it, with their types.
    void appendFrom(XML_Xerces::DOMNode* first);
    // Gives back room far beyond what the children take.
    void fitRoom();
    // Follow one change of the parent's children: a child appended, the first or the last one
    // removed.
    void append(XML_Xerces::DOMNode* child, unsigned char type);
    void removeFirst()
    {
        ++m_start;
        --m_count;
        --m_room;
    }
    void removeLast() { --m_count; }

private:
    // Room for at least room children after the first kept one, the m_count kept.
    void reserve(std::size_t room);
    // Room for exactly room children (room >= m_count), the m_count kept at its beginning.
    void moveToRoom(std::size_t room);

    std::size_t m_start = 0; // where the first child stands in the arrays
    std::size_t m_count = 0;
    std::size_t m_room = 0;  // from m_start on
    std::unique_ptr<XML_Xerces::DOMNode*[]> m_nodes;
    std::unique_ptr<unsigned char[]> m_types;
};

// Holds the document of a node for one operation: its use mark (XML_Guard::UseMark), so that a
// second thread on the same document is refused, and its hold, so that the document stays while
// the operation runs. Nothing when the library holds no document of the node. Documents on
// different threads are independent: finding a document's hold is safe from any thread.
class XML_XercesDocumentUse {
public:
    explicit XML_XercesDocumentUse(const XML_Xerces::DOMNode* node);
    // The wrapper's own hold when it wraps a document node, else that of its node's document.
    explicit XML_XercesDocumentUse(const XML_DOMNodeImp* imp);
    explicit XML_XercesDocumentUse(const XML_DOMNode& handle) : XML_XercesDocumentUse(handle.getNodeImp()) {}
    ~XML_XercesDocumentUse();
    XML_XercesDocumentUse(const XML_XercesDocumentUse&) = delete;
    XML_XercesDocumentUse& operator=(const XML_XercesDocumentUse&) = delete;

    XML_XercesDocumentHold* hold() const { return m_hold.get(); }

private:
    void enter();
    std::shared_ptr<XML_XercesDocumentHold> m_hold;
};

// Owns a parser object that is ended with release() (serializers, outputs, LS parsers).
struct XercesRelease {
    template <class T>
    void operator()(T* object) const
    {
        object->release();
    }
};
template <class T>
using XercesPtr = std::unique_ptr<T, XercesRelease>;

class XML_XercesDOMNode final : public XML_DOMNodeImp {
public:
    // Wraps a parser node (null allowed). A document node joins the hold of its document or,
    // when it has none yet, becomes owned by a new hold.
    explicit XML_XercesDOMNode(XML_Xerces::DOMNode* node);
    // Wraps a node that is no document node, whose type the caller read: what a list gives.
    XML_XercesDOMNode(XML_Xerces::DOMNode* node, XML_DOM::NodeType type) noexcept : m_node(node)
    {
        setFixedType(type);
        setHoldsOnlyContent(true);
    }
    XML_XercesDOMNode(const XML_XercesDOMNode& other) noexcept;
    ~XML_XercesDOMNode() override;

    // The parser node; null when there is none or its document was released.
    XML_Xerces::DOMNode* getXercesNode() const;

    // Makes this wrapper stand for another node of a document that it does not hold (a wrapper
    // of a document node has a hold and is never made to stand for another node): what a handle
    // given as the output of a list's item becomes, without a new wrapper.
    void wrapChild(XML_Xerces::DOMNode* node, XML_DOM::NodeType type);
    // Whether this wrapper may be made to stand for another node by wrapChild.
    bool wrapsChild() const { return !m_hold; }

    // The parser node behind a handle, when the handle is backed by this layer.
    static XML_Xerces::DOMNode* XercesNodeOf(const XML_DOMNode& handle);
    static XML_Xerces::DOMNode* XercesNodeOf(const XML_DOMNodeImp* imp);

    // Releases every parser document still held, before the parser library ends. Handles on
    // them stay safe to destroy and answer as handles without a node.
    static void ReleaseAllDocuments();
    // Number of parser documents held by wrappers of this layer.
    static std::size_t LiveDocumentCount();

    XML_DOM::Error getOwnerDocument(XML_DOMDocument& document) const override;
    XML_DOM::Error insertBefore(const XML_DOMNode& newChild, const XML_DOMNode& refChild) override;
    XML_DOM::Error appendChild(const XML_DOMNode& child) override;
    XML_DOM::Error replaceChild(const XML_DOMNode& newChild, const XML_DOMNode& oldChild) override;
    XML_DOM::Error removeChild(const XML_DOMNode& child) override;
    XML_DOM::Error getParentNode(XML_DOMNode& parent) const override;
    XML_DOM::NodeType getNodeType() const override;
    XML_DOM::Error getChildNodes(XML_DOMNodeList& children) const override;
    XML_DOM::Error getNodeName(char* buffer, long size) const override;
    XML_DOM::Error getNodeName(KS::CKSString& name) const override;
    std::unique_ptr<XML_DOMNodeImp> clone() const override;
    std::unique_ptr<XML_DOMNodeImp> cloneNode(bool deep) const override;
    bool isSameNode(const XML_DOMNodeImp* other) const override;
    XML_DOMNodeImp* copyInto(void* room) const noexcept override;

    // Room for the content object of any node kind (a pointer to its interface, its owner and
    // its kind).
    static constexpr std::size_t ContentSize = 3 * sizeof(void*);

private:
    // Makes the content object of the node's kind in m_contentStorage (none for other kinds).
    XML_DOMNodeContentImp* makeContent() const override;
    void destroyContent();

    friend class XML_XercesDocumentUse;

    // The type of the node as wrapped: a document node's wrapper has a hold, any other's type
    // is fixed with the node (0 for none).
    XML_DOM::NodeType wrappedType() const { return m_hold ? XML_DOM::DOCUMENT_NODE : fixedType(); }

    XML_Xerces::DOMNode* m_node;                  // the node as wrapped
    std::shared_ptr<XML_XercesDocumentHold> m_hold; // document nodes only
    alignas(void*) mutable std::byte m_contentStorage[ContentSize];
};

// A node list over a parser document. The children of a node are read once, when the list is
// first asked for its length or an item, and kept in their order (a pointer and a type byte
// each, 9 bytes a child), so that a loop over the items in any order takes time in the number of
// children, not in its square. The document's hold keeps the children read last, so that the
// next list of the same parent (a copy, another loop, a search by name) takes them without
// reading them again while the document stays as it was.
// Other lists (the elements of a tag name) are the parser's own, with their length counted
// once. What is kept holds while the document's change counter stands still. A change through
// the handles that the kept children can follow at once moves them on with the counter: an
// attribute or a text value set, a child appended to or removed from another parent, a child
// appended to the kept parent or removed from either end of its children; so a loop that changes
// the document at every item takes time in the changes. After any other change (an insertion
// among the kept children, a change made other than through the handles) the list compares the
// children it kept with the parent's children when it is next asked, keeps those that still
// begin them and reads the rest anew.
class XML_XercesDOMNodeList final : public XML_DOMNodeListImp {
public:
    // The children of parent.
    static std::unique_ptr<XML_XercesDOMNodeList> ChildrenOf(const XML_Xerces::DOMNode* parent);
    // A list of the parser's (it belongs to the parser document) made on root.
    static std::unique_ptr<XML_XercesDOMNodeList> Over(XML_Xerces::DOMNodeList* list, const XML_Xerces::DOMNode* root);

    XML_DOM::Error item(long index, XML_DOMNode& node) const override;
    long length() const override;
    // A list on the same nodes, which reads them when it is first asked.
    std::unique_ptr<XML_DOMNodeListImp> clone() const override;

private:
    XML_XercesDOMNodeList(const XML_Xerces::DOMNode* parent, XML_Xerces::DOMNodeList* list,
                          const XML_Xerces::DOMDocument* document);

    // The use mark of the document (null when the library does not hold it).
    XML_Guard::UseMark* useMark() const;
    // Reads the length (and the children's nodes, as far as they changed) anew.
    long recount() const;
    // The children of m_parent at changes (kept by the document's hold afterwards): those the
    // hold kept, when they are of m_parent and were read at the same changes; else those read
    // before (the hold's or the list's own) as far as they still begin m_parent's children, and
    // the rest read now.
    std::shared_ptr<XML_XercesChildren> childrenAt(int changes) const;
    // item for any list, index and handle (item takes the usual case without a call).
    [[gnu::noinline]] XML_DOM::Error anyItem(long index, XML_DOMNode& node) const;
    // The node at index and its type; null outside 0 .. length - 1.
    XML_Xerces::DOMNode* node(long index, XML_DOM::NodeType& type) const;

    const XML_Xerces::DOMNode* m_parent; // a list of children: their parent, else null
    XML_Xerces::DOMNodeList* m_list; // any other list, else null
    // The parser document whose change counter tells whether what is kept still holds; null
    // when it has none (nothing is then kept).
    const XML_Xerces::DOMDocument* m_document;
    // The hold of the document when the library holds it (it lives as long as the document),
    // else null. The count of changes the list follows is the document's change counter less
    // the changes that the hold counts as changing no node's children (a loop that sets
    // attributes of the children stays one pass); both live as long as the document, which the
    // list must not outlive.
    XML_XercesDocumentHold* m_hold;
    // A list of children: the children read with the length, shared with the document's hold
    // and the other lists of the same parent, and where their nodes and types begin.
    mutable std::shared_ptr<XML_XercesChildren> m_children;
    mutable XML_Xerces::DOMNode* const* m_nodes = nullptr;
    mutable const unsigned char* m_types = nullptr;
    // How many of the kept children item takes without a call while the length holds: the
    // length for a list of children, 0 for any other list.
    mutable long m_itemCount = 0;
};

// Makes handles on parser nodes: what the utilities objects use to hand documents out.
namespace XML_XercesHandles {
XML_DOMDocument MakeDocument(XML_Xerces::DOMDocument* document);
XML_DOMNode MakeNode(XML_Xerces::DOMNode* node);
// A new document of the DOM implementation of feature with a root element named rootName and
// no document type; a handle without document when the feature has no implementation. An
// invalid name raises the parser's DOMException and leaves nothing behind.
XML_DOMDocument NewDocument(const XMLCh* feature, const char* rootName);
// Whether document holds nothing a document may not hold (one element at most, comments,
// processing instructions, a document type; no text).
bool HoldsOnlyWhatADocumentMay(const XML_Xerces::DOMNode* document);
} // namespace XML_XercesHandles
