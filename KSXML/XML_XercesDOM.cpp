#include "KSXML/XML_XercesDOM.h"

#include "KSXML/XML_XercesString.h"
#include "ksStandard/KSString.h"

#include "KSXML/XML_XercesGuard.h"
#include "KSXML/XML_XercesPrivate.h"
#include <xercesc/util/PlatformUtils.hpp>

#include <algorithm>
#include <mutex>
#include <cstring>
#include <new>
#include <typeinfo>

using namespace XML_Xerces;

// One hold per live parser document: releases the document with the last wrapper of its
// document node. The live holds form the registry, an intrusive list, so that the registry needs
// no storage of its own and is safe to use at any point of the process's start and end. The
// registry is shared by the documents of every thread: it is read and changed under its mutex.
class XML_XercesDocumentHold : public std::enable_shared_from_this<XML_XercesDocumentHold> {
public:
    explicit XML_XercesDocumentHold(DOMNode* document) : m_document(document) { link(); }
    XML_XercesDocumentHold(const XML_XercesDocumentHold&) = delete;
    XML_XercesDocumentHold& operator=(const XML_XercesDocumentHold&) = delete;
    ~XML_XercesDocumentHold() { release(); }

    DOMNode* document() const { return m_document; }
    XML_Guard::UseMark& useMark() { return m_use; }

    // Moves of the document's change counter that changed no node's children (attributes set
    // or removed through the handles): node lists that remember their place discount them.
    const int& quietChanges() const { return m_quietChanges; }
    void addQuietChanges(int changes) { m_quietChanges += changes; }

    // The children a list of the document read last (one parent's at a time), for the next list
    // of the same parent.
    std::shared_ptr<XML_XercesChildren> takeChildren() { return std::move(m_lastChildren); }
    void keepChildren(std::shared_ptr<XML_XercesChildren> children) { m_lastChildren = std::move(children); }

    // A change through the handles, made when the change counter stood at before: node was
    // appended to parent (Append), removed from parent (Remove), or parent's children changed
    // otherwise (Other); formerParent is where an appended node stood before (null for none).
    // The kept children follow the change when it is one they can follow at once, so that a
    // loop that changes the document at every item does not read them all again each time.
    enum class Edit { Append, Remove, Other };
    void noteChange(int before, Edit edit, const DOMNode* parent, DOMNode* node, const DOMNode* formerParent);

    void release()
    {
        const XML_Guard::OneThread use(&m_use);
        DOMNode* document = detach();
        if (document)
            document->release();
    }

    // A further reference on the hold of a document, or none when no live hold has it.
    static std::shared_ptr<XML_XercesDocumentHold> Find(const DOMNode* document)
    {
        const std::lock_guard lock(s_mutex);
        for (XML_XercesDocumentHold* hold = s_first; hold; hold = hold->m_next) {
            if (hold->m_document != document)
                continue;
            if (auto shared = hold->weak_from_this().lock())
                return shared;
            // The last wrapper of the document is ending on another thread while this one
            // uses it.
            XML_Guard::TwoThreads();
        }
        return nullptr;
    }

    static void ReleaseAll()
    {
        for (;;) {
            DOMNode* document = nullptr;
            {
                const std::lock_guard lock(s_mutex);
                if (!s_first)
                    return;
                document = s_first->detachLocked();
            }
            if (document)
                document->release();
        }
    }

    static std::size_t Count()
    {
        const std::lock_guard lock(s_mutex);
        std::size_t count = 0;
        for (XML_XercesDocumentHold* hold = s_first; hold; hold = hold->m_next)
            ++count;
        return count;
    }

private:
    void link()
    {
        const std::lock_guard lock(s_mutex);
        m_next = s_first;
        if (s_first)
            s_first->m_previous = this;
        s_first = this;
        m_linked = true;
    }

    // Leaves the registry and gives up the document, which the caller releases.
    DOMNode* detach()
    {
        const std::lock_guard lock(s_mutex);
        return detachLocked();
    }

    DOMNode* detachLocked()
    {
        m_lastChildren.reset();
        if (m_linked) {
            if (m_previous)
                m_previous->m_next = m_next;
            else
                s_first = m_next;
            if (m_next)
                m_next->m_previous = m_previous;
            m_previous = m_next = nullptr;
            m_linked = false;
        }
        return std::exchange(m_document, nullptr);
    }

    static constinit inline std::mutex s_mutex;
    static constinit inline XML_XercesDocumentHold* s_first = nullptr;
    DOMNode* m_document;
    XML_Guard::UseMark m_use;
    int m_quietChanges = 0;
    std::shared_ptr<XML_XercesChildren> m_lastChildren;
    XML_XercesDocumentHold* m_previous = nullptr;
    XML_XercesDocumentHold* m_next = nullptr;
    bool m_linked = false;
};

// --- XML_XercesDocumentUse ---

namespace {

const DOMNode* DocumentOf(const DOMNode* node)
{
    if (!node || node->getNodeType() == DOMNode::DOCUMENT_NODE)
        return node;
    return node->getOwnerDocument();
}

} // namespace

XML_XercesDocumentUse::XML_XercesDocumentUse(const DOMNode* node)
{
    if (const DOMNode* document = DocumentOf(node))
        m_hold = XML_XercesDocumentHold::Find(document);
    enter();
}

XML_XercesDocumentUse::XML_XercesDocumentUse(const XML_DOMNodeImp* imp)
{
    if (imp && typeid(*imp) == typeid(XML_XercesDOMNode)) {
        const auto* wrapper = static_cast<const XML_XercesDOMNode*>(imp);
        if (wrapper->m_hold)
            m_hold = wrapper->m_hold;
        else if (const DOMNode* document = DocumentOf(wrapper->m_node))
            m_hold = XML_XercesDocumentHold::Find(document);
    }
    enter();
}

void XML_XercesDocumentUse::enter()
{
    if (m_hold)
        m_hold->useMark().enter();
}

XML_XercesDocumentUse::~XML_XercesDocumentUse()
{
    if (m_hold)
        m_hold->useMark().leave();
}

namespace {

// Results into a caller's buffer of max + 1 bytes: at most max bytes and a terminator, never a
// split character (a maximum of 0 gives the empty text). A null buffer or a negative maximum is
// refused.
XML_DOM::Error CopyToBuffer(const XMLCh* text, char* buffer, long max)
{
    if (!buffer || max < 0)
        return XML_DOM::Empty;
    const std::size_t written = XML_Text::ToUtf8Bounded(text, buffer, static_cast<std::size_t>(max));
    buffer[written] = '\0';
    return XML_DOM::NoError;
}

XML_DOM::Error CopyToString(const XMLCh* text, KS::CKSString& out)
{
    const std::size_t count = XML_Text::Length(text);
    const std::size_t size = XML_Text::Utf8Size(text, count);
    char* buffer = out.GetBuffer(static_cast<long>(size + 1));
    XML_Text::ToUtf8(text, count, buffer, size);
    buffer[size] = '\0';
    return XML_DOM::NoError;
}

// A new array that the caller frees with XML_DOMElement::releaseString.
XML_DOM::Error CopyToNewArray(const XMLCh* text, char** out)
{
    if (!out)
        return XML_DOM::Empty;
    const std::size_t count = XML_Text::Length(text);
    const std::size_t size = XML_Text::Utf8Size(text, count);
    auto array = std::make_unique<char[]>(size + 1);
    XML_Text::ToUtf8(text, count, array.get(), size);
    *out = array.release();
    return XML_DOM::NoError;
}

template <class NodeClass>
NodeClass* NodeOfKind(const XML_DOMNodeContentImp& content, DOMNode::NodeType type)
{
    DOMNode* node = XML_XercesDOMNode::XercesNodeOf(content.getOwner());
    if (!node || node->getNodeType() != type)
        return nullptr;
    return static_cast<NodeClass*>(node);
}

// A handle of class Handle on node, with its wrapper made in the handle's room.
template <class Handle = XML_DOMNode>
Handle HandleOn(DOMNode* node)
{
    Handle handle;
    handle.template makeImp<XML_XercesDOMNode>(node);
    return handle;
}

const XMLCh* EmptyText()
{
    static const XMLCh empty[1] = {0};
    return empty;
}

// The parser string of a text argument that the parser takes as it is: null counts as empty.
const XMLCh* OrEmpty(const XML_XercesString& text)
{
    return text.get() ? text.get() : EmptyText();
}

// Whether a text may go into the node's document: one that the serializer cannot write is
// refused where it comes in, not when the document is written.
bool WritableIn(const DOMNode* node, const XMLCh* text)
{
    const DOMDocument* document = node->getNodeType() == DOMNode::DOCUMENT_NODE
                                      ? static_cast<const DOMDocument*>(node)
                                      : node->getOwnerDocument();
    const bool xml11 = document && XMLString::equals(document->getXmlVersion(), u"1.1");
    return XML_Text::Writable(text, xml11);
}

XML_DOM::Error CheckNameAndValue(const char* name, const char* value)
{
    if (XML_DOM::Error error = XML_DOM::checkString(name, 0))
        return error;
    return XML_DOM::checkString(value, 1);
}

// The parser document of node whose change counter can be read, or null.
const DOMDocument* CountedDocument(const DOMNode* node)
{
    if (!node)
        return nullptr;
    const DOMDocument* document = node->getNodeType() == DOMNode::DOCUMENT_NODE
                                      ? static_cast<const DOMDocument*>(node)
                                      : node->getOwnerDocument();
    return XML_XercesPrivate::ChangeCounterOf(document) ? document : nullptr;
}

// The change counter of a document that CountedDocument gave.
const int& ChangesOf(const DOMDocument* document)
{
    return *XML_XercesPrivate::ChangeCounterOf(document);
}

// Runs a change of node that changes no node's children (attributes, character data), and
// tells the hold of its document how far the change counter moved for it.
template <class Change>
void QuietChange(const XML_XercesDocumentUse& use, const DOMNode* node, Change change)
{
    const DOMDocument* document = CountedDocument(node);
    const int before = document ? ChangesOf(document) : 0;
    change();
    if (document && use.hold())
        use.hold()->addQuietChanges(ChangesOf(document) - before);
}

using XML_XercesPrivate::ChildWalk;

// How deep node stands: the number of elements from the root element down to it (0 for a
// document node and for a node outside any element).
std::size_t DepthOf(const DOMNode* node)
{
    std::size_t depth = 0;
    for (; node; node = ChildWalk::ParentOf(node))
        depth += node->getNodeType() == DOMNode::ELEMENT_NODE;
    return depth;
}

// How many levels of elements node and its descendants take (0 for a node without element),
// walked without recursion.
std::size_t HeightOf(const DOMNode* top)
{
    std::size_t height = 0;
    std::size_t depth = 0;
    const DOMNode* node = top;
    for (;;) {
        const bool element = node->getNodeType() == DOMNode::ELEMENT_NODE;
        depth += element;
        height = std::max(height, depth);
        if (const DOMNode* child = node->getFirstChild()) {
            node = child;
            continue;
        }
        // Up to the first ancestor (within top) that has a next sibling.
        for (;;) {
            depth -= node->getNodeType() == DOMNode::ELEMENT_NODE;
            if (node == top)
                return height;
            if (const DOMNode* next = node->getNextSibling()) {
                node = next;
                break;
            }
            node = node->getParentNode();
        }
    }
}

[[noreturn]] void RefuseChild()
{
    throw DOMException(DOMException::HIERARCHY_REQUEST_ERR, 0, XMLPlatformUtils::fgMemoryManager);
}

// Refuses a child that would nest elements deeper than a parse takes: every document of this
// library can then be written, cloned and read again, by the parser library's recursive walks
// as by the parser.
void CheckDepth(const DOMNode* parent, std::size_t childHeight)
{
    if (childHeight > 0 && DepthOf(parent) + childHeight > XML_Guard::DepthBound())
        RefuseChild();
}

// Whether a document may hold a child of this type: one element, comments, processing
// instructions, one document type; no text (a document with text beside its element does not
// read again).
bool DocumentMayHold(DOMNode::NodeType type)
{
    switch (type) {
    case DOMNode::ELEMENT_NODE:
    case DOMNode::COMMENT_NODE:
    case DOMNode::PROCESSING_INSTRUCTION_NODE:
    case DOMNode::DOCUMENT_TYPE_NODE:
        return true;
    default:
        return false;
    }
}

class XML_XercesDOMElement final : public XML_DOMElementImp {
public:
    XML_DOM::Error removeAttribute(const char* name) override
    {
        const XML_XercesDocumentUse use(getOwner());
        if (XML_DOM::Error error = XML_DOM::checkString(name, 0))
            return error;
        DOMElement* element = get();
        if (!element)
            return XML_DOM::Failure;
        QuietChange(use, element, [&] { element->removeAttribute(XML_XercesString(name).get()); });
        return XML_DOM::NoError;
    }

    long getNumAttributes() const override
    {
        const XML_XercesDocumentUse use(getOwner());
        const DOMElement* element = get();
        return element ? static_cast<long>(element->getAttributes()->getLength()) : 0;
    }

    XML_DOM::Error getAttributeValueAt(long index, char** value) const override
    {
        const XML_XercesDocumentUse use(getOwner());
        const DOMNode* attribute = attributeAt(index);
        return attribute ? CopyToNewArray(attribute->getNodeValue(), value) : XML_DOM::Empty;
    }

    XML_DOM::Error getAttributeValueAt(long index, char* buffer, long max) const override
    {
        const XML_XercesDocumentUse use(getOwner());
        const DOMNode* attribute = attributeAt(index);
        return attribute ? CopyToBuffer(attribute->getNodeValue(), buffer, max) : XML_DOM::Empty;
    }

    XML_DOM::Error getAttributeValueAt(long index, KS::CKSString& value) const override
    {
        const XML_XercesDocumentUse use(getOwner());
        const DOMNode* attribute = attributeAt(index);
        return attribute ? CopyToString(attribute->getNodeValue(), value) : XML_DOM::Empty;
    }

    XML_DOM::Error getAttributeNameAt(long index, char* buffer, long max) const override
    {
        const XML_XercesDocumentUse use(getOwner());
        const DOMNode* attribute = attributeAt(index);
        return attribute ? CopyToBuffer(attribute->getNodeName(), buffer, max) : XML_DOM::Empty;
    }

    XML_DOM::Error getAttributeNameAt(long index, KS::CKSString& name) const override
    {
        const XML_XercesDocumentUse use(getOwner());
        const DOMNode* attribute = attributeAt(index);
        return attribute ? CopyToString(attribute->getNodeName(), name) : XML_DOM::Empty;
    }

    XML_DOM::Error setAttribute(const char* name, const char* value) override
    {
        const XML_XercesDocumentUse use(getOwner());
        if (XML_DOM::Error error = CheckNameAndValue(name, value))
            return error;
        DOMElement* element = get();
        if (!element)
            return XML_DOM::Failure;
        const XML_XercesString text(value);
        if (!WritableIn(element, text.get()))
            return XML_DOM::Empty;
        QuietChange(use, element, [&] { element->setAttribute(XML_XercesString(name).get(), text.get()); });
        return XML_DOM::NoError;
    }

    XML_DOM::Error appendTextElement(const char* name, const char* text) override
    {
        const XML_XercesDocumentUse use(getOwner());
        if (XML_DOM::Error error = CheckNameAndValue(name, text))
            return error;
        DOMElement* element = get();
        if (!element)
            return XML_DOM::Failure;
        const XML_XercesString data(text);
        if (!WritableIn(element, data.get()))
            return XML_DOM::Empty;
        AppendWithContent(use, element, XML_XercesString(name).get(),
                          [&](DOMDocument* document) { return document->createTextNode(data.get()); });
        return XML_DOM::NoError;
    }

    // Name and text are taken as they are: a null text is an empty section, and a name that is
    // no element name (empty or null included) raises the parser's DOMException. A text that
    // cannot be written gives 6 and appends nothing.
    XML_DOM::Error appendCDATAElement(const char* name, const char* text) override
    {
        const XML_XercesDocumentUse use(getOwner());
        DOMElement* element = get();
        if (!element)
            return XML_DOM::Failure;
        const XML_XercesString data(text ? text : "");
        if (!WritableIn(element, data.get()))
            return XML_DOM::Empty;
        AppendWithContent(use, element, XML_XercesString(name ? name : "").get(),
                          [&](DOMDocument* document) { return document->createCDATASection(data.get()); });
        return XML_DOM::NoError;
    }

    XML_DOM::Error getTagName(char* buffer, long max) const override
    {
        const XML_XercesDocumentUse use(getOwner());
        const DOMElement* element = get();
        return element ? CopyToBuffer(element->getTagName(), buffer, max) : XML_DOM::Empty;
    }

    XML_DOM::Error getTagName(KS::CKSString& name) const override
    {
        const XML_XercesDocumentUse use(getOwner());
        const DOMElement* element = get();
        return element ? CopyToString(element->getTagName(), name) : XML_DOM::Empty;
    }

    XML_DOM::Error getAttribute(const char* name, char** value) const override
    {
        const XML_XercesDocumentUse use(getOwner());
        const XMLCh* found = nullptr;
        if (XML_DOM::Error error = attribute(name, found))
            return error;
        return CopyToNewArray(found, value);
    }

    XML_DOM::Error getAttribute(const char* name, char* buffer, long max) const override
    {
        const XML_XercesDocumentUse use(getOwner());
        const XMLCh* found = nullptr;
        if (XML_DOM::Error error = attribute(name, found))
            return error;
        return CopyToBuffer(found, buffer, max);
    }

    XML_DOM::Error getAttribute(const char* name, KS::CKSString& value) const override
    {
        const XML_XercesDocumentUse use(getOwner());
        const XMLCh* found = nullptr;
        if (XML_DOM::Error error = attribute(name, found))
            return error;
        return CopyToString(found, value);
    }

    void releaseString(char** text) override
    {
        if (!text || !*text)
            return;
        delete[] *text;
        *text = nullptr;
    }

    int getElementsByTagName(const char* name, XML_DOMNodeList& list) const override
    {
        const XML_XercesDocumentUse use(getOwner());
        const DOMElement* element = get();
        if (!element || !name)
            return 0;
        DOMNodeList* found = element->getElementsByTagName(XML_XercesString(name).get());
        if (!found)
            return 0;
        list = XML_DOMNodeList(XML_XercesDOMNodeList::Over(found, element).release());
        return static_cast<int>(found->getLength());
    }

private:
    DOMElement* get() const { return NodeOfKind<DOMElement>(*this, DOMNode::ELEMENT_NODE); }

    // Appends to element a new element of name that holds the node content makes.
    template <class Content>
    static void AppendWithContent(const XML_XercesDocumentUse& use, DOMElement* element, const XMLCh* name,
                                  Content content)
    {
        CheckDepth(element, 1);
        DOMDocument* document = element->getOwnerDocument();
        const DOMDocument* counted = CountedDocument(element);
        const int before = counted ? ChangesOf(counted) : 0;
        DOMElement* child = document->createElement(name);
        DOMNode* inner = content(document);
        // The child joins the tree while it is empty: the parser library walks every ancestor of
        // the parent to rule out a cycle when the node appended has children of its own.
        element->appendChild(child);
        child->appendChild(inner);
        if (counted && use.hold())
            use.hold()->noteChange(before, XML_XercesDocumentHold::Edit::Append, element, child, nullptr);
    }

    const DOMNode* attributeAt(long index) const
    {
        const DOMElement* element = get();
        if (!element || index < 0)
            return nullptr;
        const DOMNamedNodeMap* attributes = element->getAttributes();
        if (static_cast<XMLSize_t>(index) >= attributes->getLength())
            return nullptr;
        return attributes->item(static_cast<XMLSize_t>(index));
    }

    XML_DOM::Error attribute(const char* name, const XMLCh*& value) const
    {
        if (XML_DOM::Error error = XML_DOM::checkString(name, 0))
            return error;
        const DOMElement* element = get();
        if (!element)
            return XML_DOM::Empty;
        const DOMAttr* node = element->getAttributeNode(XML_XercesString(name).get());
        if (!node)
            return XML_DOM::Empty;
        value = node->getValue();
        return XML_DOM::NoError;
    }
};

// Text and CDATA sections share their character data operations.
// Text beside a document's element (which only a document from elsewhere can hold) takes no
// value: the document would not read again.
XML_DOM::Error SetData(const XML_XercesDocumentUse& use, DOMCharacterData* node, const char* text)
{
    if (XML_DOM::Error error = XML_DOM::checkString(text, 0))
        return error;
    if (!node)
        return XML_DOM::Failure;
    const XML_XercesString data(text);
    if (!WritableIn(node, data.get()))
        return XML_DOM::Empty;
    const DOMNode* parent = node->getParentNode();
    if (parent && parent->getNodeType() == DOMNode::DOCUMENT_NODE)
        return XML_DOM::Empty;
    QuietChange(use, node, [&] { node->setData(data.get()); });
    return XML_DOM::NoError;
}

XML_DOM::Error GetData(const DOMCharacterData* node, char* buffer, unsigned max)
{
    if (!buffer || !node)
        return XML_DOM::Empty;
    const long room = max > 0x7FFFFFFFu ? 0x7FFFFFFFL : static_cast<long>(max);
    return CopyToBuffer(node->getData(), buffer, room);
}

unsigned DataSize(const DOMCharacterData* node)
{
    return node ? static_cast<unsigned>(node->getLength()) : 0;
}

class XML_XercesDOMText final : public XML_DOMTextImp {
public:
    XML_DOM::Error setValue(const char* text) override
    {
        const XML_XercesDocumentUse use(getOwner());
        return SetData(use, get(), text);
    }
    XML_DOM::Error getValue(char* buffer, unsigned max) const override
    {
        const XML_XercesDocumentUse use(getOwner());
        return GetData(get(), buffer, max);
    }
    XML_DOM::Error getValue(KS::CKSString& value) const override
    {
        const XML_XercesDocumentUse use(getOwner());
        const DOMText* node = get();
        return node ? CopyToString(node->getData(), value) : XML_DOM::Empty;
    }
    unsigned GetSize() const override
    {
        const XML_XercesDocumentUse use(getOwner());
        return DataSize(get());
    }

private:
    DOMText* get() const { return NodeOfKind<DOMText>(*this, DOMNode::TEXT_NODE); }
};

class XML_XercesDOMCDATA final : public XML_DOMCDATAImp {
public:
    XML_DOM::Error setValue(const char* text) override
    {
        const XML_XercesDocumentUse use(getOwner());
        return SetData(use, get(), text);
    }
    XML_DOM::Error getValue(char* buffer, unsigned max) const override
    {
        const XML_XercesDocumentUse use(getOwner());
        return GetData(get(), buffer, max);
    }
    unsigned GetSize() const override
    {
        const XML_XercesDocumentUse use(getOwner());
        return DataSize(get());
    }

private:
    DOMCDATASection* get() const
    {
        return NodeOfKind<DOMCDATASection>(*this, DOMNode::CDATA_SECTION_NODE);
    }
};

class XML_XercesDOMDocument final : public XML_DOMDocumentImp {
public:
    XML_DOMElement getDocumentElement() const override
    {
        const XML_XercesDocumentUse use(getOwner());
        const DOMDocument* document = get();
        DOMElement* root = document ? document->getDocumentElement() : nullptr;
        if (!root)
            return XML_DOMElement();
        return HandleOn<XML_DOMElement>(root);
    }

    // A null name is an invalid name: the parser raises its DOMException for it.
    XML_DOMElement createElement(const char* name) override
    {
        const XML_XercesDocumentUse use(getOwner());
        DOMDocument* document = get();
        if (!document)
            return XML_DOMElement();
        const XML_XercesString text(name);
        return HandleOn<XML_DOMElement>(document->createElement(OrEmpty(text)));
    }

    XML_DOMText createTextNode(const char* text) override
    {
        const XML_XercesDocumentUse use(getOwner());
        DOMDocument* document = get();
        if (!document)
            return XML_DOMText();
        const XML_XercesString data(text);
        if (!WritableIn(document, OrEmpty(data)))
            return XML_DOMText();
        return HandleOn<XML_DOMText>(document->createTextNode(OrEmpty(data)));
    }

    XML_DOMCDATA createCDataTextNode(const char* text) override
    {
        const XML_XercesDocumentUse use(getOwner());
        DOMDocument* document = get();
        if (!document)
            return XML_DOMCDATA();
        const XML_XercesString data(text);
        if (!WritableIn(document, OrEmpty(data)))
            return XML_DOMCDATA();
        return HandleOn<XML_DOMCDATA>(document->createCDATASection(OrEmpty(data)));
    }

private:
    DOMDocument* get() const { return NodeOfKind<DOMDocument>(*this, DOMNode::DOCUMENT_NODE); }
};

// A content object made in the storage of its node wrapper, which ends it.
template <class Content>
XML_DOMNodeContentImp* MakeContent(std::byte (&storage)[XML_XercesDOMNode::ContentSize])
{
    static_assert(sizeof(Content) <= sizeof storage && alignof(Content) <= alignof(void*));
    return std::construct_at(reinterpret_cast<Content*>(storage));
}

// Runs a change of node's children when node and every argument handle stand for parser nodes
// of this layer (5 otherwise), and tells the document's hold what changed. The parser refuses a
// new child that is an ancestor of node, but not node itself, which would make the tree a cycle:
// that is refused here the same way, and so are a child that a document may not hold and one
// that would nest elements deeper than a parse takes.
template <class Change>
XML_DOM::Error ChangeTree(const XML_XercesDOMNode& self, const XML_DOMNode& child, const XML_DOMNode* other,
                          XML_XercesDocumentHold::Edit edit, Change change)
{
    const XML_XercesDocumentUse use(&self);
    DOMNode* node = self.getXercesNode();
    DOMNode* first = XML_XercesDOMNode::XercesNodeOf(child);
    DOMNode* second = other ? XML_XercesDOMNode::XercesNodeOf(*other) : nullptr;
    if (!node || !first || (other && !second))
        return XML_DOM::InvalidArgument;
    const bool addsChild = edit != XML_XercesDocumentHold::Edit::Remove;
    if (addsChild) {
        if (node == first)
            RefuseChild();
        if (node->getNodeType() == DOMNode::DOCUMENT_NODE && !DocumentMayHold(first->getNodeType()))
            RefuseChild();
        CheckDepth(node, HeightOf(first));
    }
    const DOMNode* formerParent = addsChild ? first->getParentNode() : node;
    const DOMDocument* counted = CountedDocument(node);
    const int before = counted ? ChangesOf(counted) : 0;
    change(node, first, second);
    if (counted && use.hold())
        use.hold()->noteChange(before, edit, node, first, formerParent);
    return XML_DOM::NoError;
}

} // namespace

// --- XML_XercesDOMNode ---

namespace {

XML_DOM::NodeType TypeOf(const DOMNode* node)
{
    return node ? static_cast<XML_DOM::NodeType>(node->getNodeType()) : XML_DOM::NO_NODE;
}

// The kind of content object that a node of type has (0 for none).
XML_DOM::NodeType ContentKindOf(XML_DOM::NodeType type)
{
    switch (type) {
    case XML_DOM::ELEMENT_NODE:
    case XML_DOM::TEXT_NODE:
    case XML_DOM::CDATA_SECTION_NODE:
    case XML_DOM::DOCUMENT_NODE:
        return type;
    default:
        return XML_DOM::NO_NODE;
    }
}

} // namespace

XML_XercesDOMNode::XML_XercesDOMNode(DOMNode* node) : m_node(node)
{
    const XML_DOM::NodeType type = TypeOf(node);
    if (type != XML_DOM::DOCUMENT_NODE) {
        setFixedType(type);
        setHoldsOnlyContent(true);
        return;
    }
    m_hold = XML_XercesDocumentHold::Find(node);
    if (!m_hold)
        m_hold = std::make_shared<XML_XercesDocumentHold>(node);
}

XML_XercesDOMNode::XML_XercesDOMNode(const XML_XercesDOMNode& other) noexcept
    : XML_DOMNodeImp(other), m_node(other.m_node), m_hold(other.m_hold)
{
}

XML_XercesDOMNode::~XML_XercesDOMNode()
{
    destroyContent();
}

void XML_XercesDOMNode::wrapChild(DOMNode* node, XML_DOM::NodeType type)
{
    m_node = node;
    setFixedType(type);
    // A content object made for the node before serves the new one when it is of its kind.
    const XML_DOMNodeContentImp* content = madeContent();
    if (content && content->getContentKind() != ContentKindOf(type))
        destroyContent();
}

// The content classes are final: ended by their own destructors, without a virtual call.
void XML_XercesDOMNode::destroyContent()
{
    XML_DOMNodeContentImp* content = madeContent();
    if (!content)
        return;
    switch (content->getContentKind()) {
    case XML_DOM::ELEMENT_NODE:
        std::destroy_at(static_cast<XML_XercesDOMElement*>(content));
        break;
    case XML_DOM::TEXT_NODE:
        std::destroy_at(static_cast<XML_XercesDOMText*>(content));
        break;
    case XML_DOM::CDATA_SECTION_NODE:
        std::destroy_at(static_cast<XML_XercesDOMCDATA*>(content));
        break;
    default:
        std::destroy_at(static_cast<XML_XercesDOMDocument*>(content));
        break;
    }
    setContent(nullptr);
}

XML_DOMNodeContentImp* XML_XercesDOMNode::makeContent() const
{
    switch (wrappedType()) {
    case XML_DOM::ELEMENT_NODE:
        setContent(MakeContent<XML_XercesDOMElement>(m_contentStorage));
        break;
    case XML_DOM::TEXT_NODE:
        setContent(MakeContent<XML_XercesDOMText>(m_contentStorage));
        break;
    case XML_DOM::CDATA_SECTION_NODE:
        setContent(MakeContent<XML_XercesDOMCDATA>(m_contentStorage));
        break;
    case XML_DOM::DOCUMENT_NODE:
        setContent(MakeContent<XML_XercesDOMDocument>(m_contentStorage));
        break;
    default:
        break;
    }
    return madeContent();
}

DOMNode* XML_XercesDOMNode::getXercesNode() const
{
    return m_hold ? m_hold->document() : m_node;
}

DOMNode* XML_XercesDOMNode::XercesNodeOf(const XML_DOMNodeImp* imp)
{
    // The class is final: comparing the type is the whole test, and cheaper than a cast.
    if (!imp || typeid(*imp) != typeid(XML_XercesDOMNode))
        return nullptr;
    return static_cast<const XML_XercesDOMNode*>(imp)->getXercesNode();
}

DOMNode* XML_XercesDOMNode::XercesNodeOf(const XML_DOMNode& handle)
{
    return XercesNodeOf(handle.getNodeImp());
}

void XML_XercesDOMNode::ReleaseAllDocuments()
{
    XML_XercesDocumentHold::ReleaseAll();
}

std::size_t XML_XercesDOMNode::LiveDocumentCount()
{
    return XML_XercesDocumentHold::Count();
}

XML_DOM::Error XML_XercesDOMNode::getOwnerDocument(XML_DOMDocument& document) const
{
    const XML_XercesDocumentUse use(this);
    const DOMNode* node = getXercesNode();
    if (!node)
        return XML_DOM::InvalidArgument;
    DOMDocument* owner = node->getOwnerDocument();
    if (!owner || !use.hold() || use.hold()->document() != owner)
        return XML_DOM::InvalidArgument;
    document = XML_XercesHandles::MakeDocument(owner);
    return XML_DOM::NoError;
}

XML_DOM::Error XML_XercesDOMNode::insertBefore(const XML_DOMNode& newChild, const XML_DOMNode& refChild)
{
    return ChangeTree(*this, newChild, &refChild, XML_XercesDocumentHold::Edit::Other,
                      [](DOMNode* node, DOMNode* inserted, DOMNode* reference) {
                          node->insertBefore(inserted, reference);
                      });
}

XML_DOM::Error XML_XercesDOMNode::appendChild(const XML_DOMNode& child)
{
    return ChangeTree(*this, child, nullptr, XML_XercesDocumentHold::Edit::Append,
                      [](DOMNode* node, DOMNode* appended, DOMNode*) { node->appendChild(appended); });
}

XML_DOM::Error XML_XercesDOMNode::replaceChild(const XML_DOMNode& newChild, const XML_DOMNode& oldChild)
{
    return ChangeTree(*this, newChild, &oldChild, XML_XercesDocumentHold::Edit::Other,
                      [](DOMNode* node, DOMNode* replacement, DOMNode* replaced) {
                          node->replaceChild(replacement, replaced);
                      });
}

XML_DOM::Error XML_XercesDOMNode::removeChild(const XML_DOMNode& child)
{
    return ChangeTree(*this, child, nullptr, XML_XercesDocumentHold::Edit::Remove,
                      [](DOMNode* node, DOMNode* removed, DOMNode*) { node->removeChild(removed); });
}

XML_DOM::Error XML_XercesDOMNode::getParentNode(XML_DOMNode& parent) const
{
    const XML_XercesDocumentUse use(this);
    const DOMNode* node = getXercesNode();
    DOMNode* found = node ? node->getParentNode() : nullptr;
    if (!found)
        return XML_DOM::NoImplementation;
    parent = XML_XercesHandles::MakeNode(found);
    return XML_DOM::NoError;
}

XML_DOM::NodeType XML_XercesDOMNode::getNodeType() const
{
    // A document node's wrapper answers as one without node once its document was released.
    if (m_hold)
        return m_hold->document() ? XML_DOM::DOCUMENT_NODE : XML_DOM::NO_NODE;
    return fixedType();
}

XML_DOM::Error XML_XercesDOMNode::getChildNodes(XML_DOMNodeList& children) const
{
    const XML_XercesDocumentUse use(this);
    const DOMNode* node = getXercesNode();
    if (!node)
        return XML_DOM::NullHandle;
    children = XML_DOMNodeList(XML_XercesDOMNodeList::ChildrenOf(node).release());
    return XML_DOM::NoError;
}

XML_DOM::Error XML_XercesDOMNode::getNodeName(char* buffer, long size) const
{
    const XML_XercesDocumentUse use(this);
    const DOMNode* node = getXercesNode();
    if (!node)
        return XML_DOM::Empty;
    if (!buffer || size <= 0)
        return XML_DOM::Empty;
    return CopyToBuffer(node->getNodeName(), buffer, size - 1);
}

XML_DOM::Error XML_XercesDOMNode::getNodeName(KS::CKSString& name) const
{
    const XML_XercesDocumentUse use(this);
    const DOMNode* node = getXercesNode();
    if (!node)
        return XML_DOM::Empty;
    return CopyToString(node->getNodeName(), name);
}

std::unique_ptr<XML_DOMNodeImp> XML_XercesDOMNode::clone() const
{
    return std::make_unique<XML_XercesDOMNode>(*this);
}

std::unique_ptr<XML_DOMNodeImp> XML_XercesDOMNode::cloneNode(bool deep) const
{
    const XML_XercesDocumentUse use(this);
    const DOMNode* node = getXercesNode();
    if (!node)
        return nullptr;
    // The parser's copy of a document that holds what a document may not throws part way and
    // leaves the new document behind: such a document is not copied.
    if (node->getNodeType() == DOMNode::DOCUMENT_NODE && !XML_XercesHandles::HoldsOnlyWhatADocumentMay(node))
        return nullptr;
    DOMNode* copy = node->cloneNode(deep);
    if (!copy)
        return nullptr;
    return std::make_unique<XML_XercesDOMNode>(copy);
}

bool XML_XercesDOMNode::isSameNode(const XML_DOMNodeImp* other) const
{
    return getXercesNode() == XercesNodeOf(other);
}

XML_DOMNodeImp* XML_XercesDOMNode::copyInto(void* room) const noexcept
{
    static_assert(sizeof(XML_XercesDOMNode) <= XML_DOMNode::ImpRoom);
    return std::construct_at(static_cast<XML_XercesDOMNode*>(room), *this);
}

// --- XML_XercesDOMNodeList ---

XML_XercesDOMNodeList::XML_XercesDOMNodeList(const DOMNode* parent, DOMNodeList* list, const DOMDocument* document)
    : m_parent(parent), m_list(list), m_document(document)
{
    const auto hold = document ? XML_XercesDocumentHold::Find(document) : nullptr;
    m_hold = hold.get();
    followChanges(document ? &ChangesOf(document) : nullptr, hold ? &hold->quietChanges() : nullptr);
}

XML_Guard::UseMark* XML_XercesDOMNodeList::useMark() const
{
    return m_hold ? &m_hold->useMark() : nullptr;
}

std::unique_ptr<XML_XercesDOMNodeList> XML_XercesDOMNodeList::ChildrenOf(const DOMNode* parent)
{
    return std::unique_ptr<XML_XercesDOMNodeList>(new XML_XercesDOMNodeList(parent, nullptr, CountedDocument(parent)));
}

std::unique_ptr<XML_XercesDOMNodeList> XML_XercesDOMNodeList::Over(DOMNodeList* list, const DOMNode* root)
{
    return std::unique_ptr<XML_XercesDOMNodeList>(new XML_XercesDOMNodeList(nullptr, list, CountedDocument(root)));
}

// Out of line: length() and item() ask for it once in a loop, and stay small without it.
[[gnu::noinline]] long XML_XercesDOMNodeList::recount() const
{
    const XML_Guard::OneThread use(useMark());
    // Without a document nothing holds: the length is counted whenever it is asked.
    const bool followed = m_document != nullptr;
    long length = 0;
    // Nothing for item to take until the children are read (should the read fail, the nodes
    // kept before may be gone).
    m_itemCount = 0;
    if (m_list) {
        length = static_cast<long>(m_list->getLength());
    } else {
        m_children = childrenAt(changesNow());
        m_nodes = m_children->nodes();
        m_types = m_children->types();
        length = static_cast<long>(m_children->size());
        m_itemCount = length;
    }
    keepLength(length, followed);
    return length;
}

namespace {

// How many nodes ahead SameChildren asks for the memory of a kept node, and that request: the
// node's first two cache lines, where its class and sibling are read (a hint only: the
// processor may drop it, and it never faults).
constexpr std::size_t PrefetchDistance = 16;
void Prefetch(const DOMNode* node)
{
    const auto* bytes = reinterpret_cast<const char*>(node);
    __builtin_prefetch(bytes);
    __builtin_prefetch(bytes + 64);
}

// How many of the children in kept still begin their parent's children, next being the parent's
// first child; next becomes the child after them (null when there is none). Only nodes found in
// the parent's children are asked for their siblings, and the kept nodes are compared as they
// come, so the comparison does not wait for one node before it reads the next as a walk must.
// A node found at its place keeps the type it was read with: a node's type is fixed with its
// class, and the parser makes the memory of a released node into a node of the same class only.
std::size_t SameChildren(const XML_XercesChildren& kept, DOMNode*& next)
{
    DOMNode* const* const nodes = kept.nodes();
    const std::size_t count = kept.size();
    if (count == 0 || !next || nodes[0] != next)
        return 0;
    ChildWalk walk;
    unsigned char type = 0;
    // Each kept node found at its place is asked for the one after it, which the next kept node
    // must be: the nodes asked come from the kept array, not from the answer before, so the
    // reads do not wait for one another.
    for (std::size_t same = 1; same < count; ++same) {
        // The nodes ahead are known: their memory is asked for before their turn comes.
        if (same + PrefetchDistance < count)
            Prefetch(nodes[same + PrefetchDistance]);
        DOMNode* const after = walk.next(nodes[same - 1], type);
        if (after != nodes[same]) {
            next = after;
            return same;
        }
    }
    next = walk.next(nodes[count - 1], type);
    return count;
}

} // namespace

void XML_XercesChildren::reserve(std::size_t room)
{
    if (room > m_room)
        moveToRoom(room);
}

void XML_XercesChildren::fitRoom()
{
    // Growth leaves at most about twice the room the children take; more was lent by the
    // children of a parent that had many more, or left by children removed from the front.
    if (m_room > 2 * m_count + 64)
        moveToRoom(m_count);
}

void XML_XercesChildren::moveToRoom(std::size_t room)
{
    auto nodes = std::make_unique_for_overwrite<DOMNode*[]>(room);
    auto types = std::make_unique_for_overwrite<unsigned char[]>(room);
    std::copy_n(m_nodes.get() + m_start, m_count, nodes.get());
    std::copy_n(m_types.get() + m_start, m_count, types.get());
    m_nodes = std::move(nodes);
    m_types = std::move(types);
    m_start = 0;
    m_room = room;
}

void XML_XercesChildren::assignPrefix(const XML_XercesChildren& other, std::size_t count)
{
    m_count = 0;
    // The parent has about as many children now as other holds: room for them at once.
    reserve(other.m_count);
    std::copy_n(other.nodes(), count, m_nodes.get() + m_start);
    std::copy_n(other.types(), count, m_types.get() + m_start);
    m_count = count;
}

void XML_XercesChildren::appendFrom(DOMNode* first)
{
    ChildWalk walk;
    std::size_t count = m_count;
    for (DOMNode* child = first; child;) {
        if (count == m_room)
            reserve(std::max<std::size_t>(64, 2 * m_room));
        // Written through pointers held here, and the count kept here, so that the loop reads
        // neither again after each node's call into the parser.
        DOMNode** const nodes = m_nodes.get() + m_start;
        unsigned char* const types = m_types.get() + m_start;
        for (const std::size_t room = m_room; child && count < room; ++count) {
            nodes[count] = child;
            child = walk.next(child, types[count]);
        }
        m_count = count;
    }
}

void XML_XercesChildren::append(DOMNode* child, unsigned char type)
{
    // Moved to the front of new room when full (the room of children removed from the front is
    // given up with it).
    if (m_count == m_room)
        moveToRoom(std::max<std::size_t>(64, 2 * m_count));
    m_nodes[m_start + m_count] = child;
    m_types[m_start + m_count] = type;
    ++m_count;
}

void XML_XercesDocumentHold::noteChange(int before, Edit edit, const DOMNode* parent, DOMNode* node,
                                        const DOMNode* formerParent)
{
    XML_XercesChildren* kept = m_lastChildren.get();
    const int* counter = XML_XercesPrivate::ChangeCounterOf(static_cast<const DOMDocument*>(m_document));
    if (!counter)
        return;
    const int after = *counter - m_quietChanges;
    // Children kept from before the change stand as they were unless they were current then.
    if (!kept || kept->changes != before - m_quietChanges)
        return;
    const DOMNode* const keptParent = kept->parent;
    if (keptParent != parent && keptParent != formerParent) {
        kept->changes = after; // another parent's children changed
        return;
    }
    const std::size_t count = kept->size();
    if (edit == Edit::Append && keptParent == parent && keptParent != formerParent &&
        node->getNodeType() != DOMNode::DOCUMENT_FRAGMENT_NODE) {
        kept->append(node, static_cast<unsigned char>(node->getNodeType()));
    } else if (count > 0 && keptParent != parent && kept->nodes()[0] == node) {
        kept->removeFirst(); // moved from the front of the kept parent to another parent
    } else if (count > 0 && keptParent != parent && kept->nodes()[count - 1] == node) {
        kept->removeLast();
    } else if (edit == Edit::Remove && count > 0 && kept->nodes()[0] == node) {
        kept->removeFirst();
    } else if (edit == Edit::Remove && count > 0 && kept->nodes()[count - 1] == node) {
        kept->removeLast();
    } else {
        return; // read again when a list next asks
    }
    kept->changes = after;
}

std::shared_ptr<XML_XercesChildren> XML_XercesDOMNodeList::childrenAt(int changes) const
{
    // The hold's children of the same parent are at least as new as the list's own; either is
    // given up here, so that a list that alone holds them takes them over without a copy. The
    // hold's children of another parent that no list reads any more lend their room.
    std::shared_ptr<XML_XercesChildren> kept = std::exchange(m_children, nullptr);
    std::shared_ptr<XML_XercesChildren> spare;
    if (m_hold) {
        std::shared_ptr<XML_XercesChildren> last = m_hold->takeChildren();
        if (last && last->parent == m_parent)
            kept = std::move(last);
        else if (last && last.use_count() == 1)
            spare = std::move(last);
    }
    // Without a document to follow, nothing kept is taken unchecked.
    if (kept && m_document && kept->changes == changes) {
        if (m_hold)
            m_hold->keepChildren(kept);
        return kept;
    }
    DOMNode* next = m_parent ? m_parent->getFirstChild() : nullptr;
    const std::size_t same = kept ? SameChildren(*kept, next) : 0;
    std::shared_ptr<XML_XercesChildren> children;
    if (kept && (kept.use_count() == 1 || (same == kept->size() && !next))) {
        // Changed in place only where no other list reads them: otherwise they stand as they
        // are, and only their count moves on.
        children = std::move(kept);
        children->truncate(same);
    } else {
        children = spare ? std::move(spare) : std::make_shared<XML_XercesChildren>();
        children->parent = m_parent;
        if (kept)
            children->assignPrefix(*kept, same);
        else
            children->truncate(0);
        kept.reset();
    }
    children->changes = changes;
    children->appendFrom(next);
    children->fitRoom();
    if (m_hold)
        m_hold->keepChildren(children);
    return children;
}

long XML_XercesDOMNodeList::length() const
{
    return lengthHolds() ? countedLength() : recount();
}

DOMNode* XML_XercesDOMNodeList::node(long index, XML_DOM::NodeType& type) const
{
    // A negative index is beyond any length as an unsigned number.
    if (static_cast<unsigned long>(index) >= static_cast<unsigned long>(length()))
        return nullptr;
    if (m_list) {
        // The parser's own lists remember their place themselves.
        DOMNode* found = m_list->item(static_cast<XMLSize_t>(index));
        type = TypeOf(found);
        return found;
    }
    const auto at = static_cast<std::size_t>(index);
    type = static_cast<XML_DOM::NodeType>(m_types[at]);
    return m_nodes[at];
}

namespace {

// An item into a handle that holds a node already, or an item that is a document node.
[[gnu::noinline]] void ItemInto(DOMNode* found, XML_DOM::NodeType type, XML_DOMNode& node)
{
    // Items are children or elements, never document nodes, whose wrappers join the hold of
    // their document: should one come, it gets a wrapper of its own.
    if (type == XML_DOM::DOCUMENT_NODE) {
        node = XML_XercesHandles::MakeNode(found);
        return;
    }
    // A handle that already wraps a node of a document it does not hold is made to stand for
    // the item: a loop that reads the items into one handle makes no wrapper per item.
    XML_DOMNodeImp* imp = node.getNodeImp();
    if (typeid(*imp) == typeid(XML_XercesDOMNode) && static_cast<XML_XercesDOMNode*>(imp)->wrapsChild()) {
        static_cast<XML_XercesDOMNode*>(imp)->wrapChild(found, type);
        return;
    }
    node.makeImp<XML_XercesDOMNode>(found, type);
}

} // namespace

XML_DOM::Error XML_XercesDOMNodeList::item(long index, XML_DOMNode& node) const
{
    const XML_Guard::OneThread use(useMark());
    // The usual item of a loop: a kept child (never a document node) into a handle without node.
    if (node.isNull() && lengthHolds() && static_cast<unsigned long>(index) < static_cast<unsigned long>(m_itemCount)) {
        const auto at = static_cast<std::size_t>(index);
        node.makeImp<XML_XercesDOMNode>(m_nodes[at], static_cast<XML_DOM::NodeType>(m_types[at]));
        return XML_DOM::NoError;
    }
    return anyItem(index, node);
}

XML_DOM::Error XML_XercesDOMNodeList::anyItem(long index, XML_DOMNode& node) const
{
    XML_DOM::NodeType type = XML_DOM::NO_NODE;
    DOMNode* found = this->node(index, type);
    if (!found)
        return XML_DOM::OutOfRange;
    if (node.isNull() && type != XML_DOM::DOCUMENT_NODE)
        node.makeImp<XML_XercesDOMNode>(found, type);
    else
        ItemInto(found, type, node);
    return XML_DOM::NoError;
}

std::unique_ptr<XML_DOMNodeListImp> XML_XercesDOMNodeList::clone() const
{
    const XML_Guard::OneThread use(useMark());
    return std::unique_ptr<XML_DOMNodeListImp>(new XML_XercesDOMNodeList(m_parent, m_list, m_document));
}

// --- handles on parser nodes ---

namespace XML_XercesHandles {

XML_DOMDocument MakeDocument(DOMDocument* document)
{
    XML_DOMDocument handle = HandleOn<XML_DOMDocument>(document);
    handle.SetStatus(XML_DOMDocument::DOC_OK);
    return handle;
}

XML_DOMNode MakeNode(DOMNode* node)
{
    return HandleOn(node);
}

bool HoldsOnlyWhatADocumentMay(const DOMNode* document)
{
    int elements = 0;
    for (const DOMNode* child = document->getFirstChild(); child; child = child->getNextSibling()) {
        if (!DocumentMayHold(child->getNodeType()))
            return false;
        elements += child->getNodeType() == DOMNode::ELEMENT_NODE;
    }
    return elements <= 1;
}

XML_DOMDocument NewDocument(const XMLCh* feature, const char* rootName)
{
    DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(feature);
    if (!implementation)
        return XML_DOMDocument();
    // The handle owns the document before the root is made, so that the parser's exception
    // for an invalid name cannot leak it.
    DOMDocument* document = implementation->createDocument();
    XML_DOMDocument handle = MakeDocument(document);
    document->appendChild(document->createElement(OrEmpty(XML_XercesString(rootName))));
    return handle;
}

} // namespace XML_XercesHandles
