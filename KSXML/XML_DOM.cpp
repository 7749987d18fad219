/*
 * Carries calls on the public handles to the implementation object that a handle owns, and turns a
 * missing or unfitting implementation into an error code, a null handle or zero. Node operations
 * go straight to m_imp. Operations of elements, texts, CDATA sections and documents first fetch
 * the content interface of their kind through getContentImp and test it for null, so a handle of
 * the wrong kind is noticed at the call and not when it is made. Copying a handle copies the
 * implementation object, while copies of a document handle share one status block.
 */
#include "KSXML/XML_DOM.h"

#include "KSXML/XML_DOMImp.h"
#include "ksStandard/KSException.h"
#include "ksStandard/KSString.h"

#include <limits>

namespace {

// Like the three helpers below, asks for the content interface of one node kind. The content
// handed to As is null when the handle has no implementation. Callers treat a null result as "no
// node of this kind" and answer with the code of their own operation.
XML_DOMElementImp* ElementContent(const XML_DOMNode& handle)
{
    return XML_DOMNodeContentImp::As<XML_DOMElementImp>(handle.getContentImp());
}

XML_DOMTextImp* TextContent(const XML_DOMNode& handle)
{
    return XML_DOMNodeContentImp::As<XML_DOMTextImp>(handle.getContentImp());
}

XML_DOMCDATAImp* CDATAContent(const XML_DOMNode& handle)
{
    return XML_DOMNodeContentImp::As<XML_DOMCDATAImp>(handle.getContentImp());
}

XML_DOMDocumentImp* DocumentContent(const XML_DOMNode& handle)
{
    return XML_DOMNodeContentImp::As<XML_DOMDocumentImp>(handle.getContentImp());
}

// The only child of element when it is of the given type (a handle without node otherwise).
XML_DOMNode OnlyChild(const XML_DOMElement& element, XML_DOM::NodeType type)
{
    XML_DOMNodeList children;
    // A text beside a comment or a child element makes two children and is refused, and an empty
    // element has none. The count is tested first, so item is asked for index 0 when there is
    // exactly one child.
    if (element.getChildNodes(children) != XML_DOM::NoError || children.length() != 1)
        return XML_DOMNode();
    XML_DOMNode child;
    if (children.item(0, child) != XML_DOM::NoError || child.getNodeType() != type)
        return XML_DOMNode();
    return child;
}

// The maximum of a value getter as the unsigned count of the content interfaces: a maximum
// beyond what that count holds allows the whole value, never a cut or no value at all.
unsigned ValueMaximum(long max)
{
    // With a 64-bit long, a plain cast would cut a max of 4294967296 to 0; here it becomes
    // 4294967295. Callers must reject a negative max first, because the conversion to unsigned
    // long turns -1 into a huge count.
    constexpr unsigned long largest = std::numeric_limits<unsigned>::max();
    return static_cast<unsigned long>(max) > largest ? static_cast<unsigned>(largest) : static_cast<unsigned>(max);
}

// Reads a typed attribute: the text form, then the conversion; a text that does not convert
// gives 6 and leaves value as it was.
template <class Value, class Convert>
XML_DOM::Error ConvertedAttribute(const XML_DOMElement& element, const char* name, Value& value,
                                  Convert convert)
{
    KS::CKSString text;
    element.getAttribute(name, text);
    // The empty text decides, not the result of getAttribute: a handle without an element leaves
    // text as it was made, and an attribute with an empty value gives the same 6.
    if (text.IsEmpty())
        return XML_DOM::Empty;
    try {
        // The assignment happens after convert has returned, so a failed conversion cannot touch
        // the caller's value. Exceptions of other types pass through to the caller.
        value = convert(text);
    } catch (const KS::CKSStringConvertException&) {
        return XML_DOM::Empty;
    }
    return XML_DOM::NoError;
}

} // namespace

// --- XML_DOM ---

XML_DOM::Error XML_DOM::checkString(const char* text, int allowEmpty)
{
    // Null has to be ruled out first, as the next test reads *text.
    if (!text)
        return InvalidArgument;
    if (!*text && !allowEmpty)
        return Empty;
    return NoError;
}

// --- XML_DOMNode ---

XML_DOMNode::XML_DOMNode(const XML_DOMNode& other) : m_status(other.m_status)
{
    // m_imp is still null here, as copyImp requires. The status is taken over unchanged, so a copy
    // of a handle with status 3 reports 3 too.
    copyImp(other);
}

XML_DOMNode& XML_DOMNode::operator=(const XML_DOMNode& other)
{
    // Skipping self-assignment saves a needless copy; assign would survive it as well.
    if (this != &other)
        assign(other);
    return *this;
}

void XML_DOMNode::assign(const XML_DOMNode& other)
{
    // The copy is made first, so that a handle assigned from itself keeps its node.
    XML_DOMNode copy(other);
    *this = std::move(copy);
}

// Tries the room first to save an allocation; when copyInto gives null, clone makes a heap copy
// instead. m_inRoom must tell the two apart, because a heap object has to be deleted while one in
// the room can just be destroyed in place. If clone throws, m_imp is null and m_inRoom false, so
// the handle consistently holds nothing.
void XML_DOMNode::copyImp(const XML_DOMNode& other)
{
    if (!other.m_imp)
        return;
    m_imp = other.m_imp->copyInto(m_room);
    m_inRoom = m_imp != nullptr;
    if (!m_imp)
        m_imp = other.m_imp->clone().release(); // owned from here on, ended by endImp
}

XML_DOMNodeContentImp* XML_DOMNode::getContentImp() const
{
    return m_imp ? m_imp->getContent() : nullptr;
}

// The code for a handle without implementation depends on the operation: 6 for names, 4 for
// parent, children and changes to the tree, 5 for the owner document. The output argument is not
// touched in that case.
XML_DOM::Error XML_DOMNode::getNodeName(KS::CKSString& name) const
{
    return m_imp ? m_imp->getNodeName(name) : XML_DOM::Empty;
}

XML_DOM::Error XML_DOMNode::getNodeName(char* buffer, long size) const
{
    return m_imp ? m_imp->getNodeName(buffer, size) : XML_DOM::Empty;
}

XML_DOM::Error XML_DOMNode::getParentNode(XML_DOMNode& parent) const
{
    return m_imp ? m_imp->getParentNode(parent) : XML_DOM::NullHandle;
}

XML_DOM::Error XML_DOMNode::getChildNodes(XML_DOMNodeList& children) const
{
    return m_imp ? m_imp->getChildNodes(children) : XML_DOM::NullHandle;
}

XML_DOM::Error XML_DOMNode::getOwnerDocument(XML_DOMDocument& document) const
{
    return m_imp ? m_imp->getOwnerDocument(document) : XML_DOM::InvalidArgument;
}

XML_DOM::Error XML_DOMNode::insertBefore(const XML_DOMNode& newChild, const XML_DOMNode& refChild)
{
    return m_imp ? m_imp->insertBefore(newChild, refChild) : XML_DOM::NullHandle;
}

XML_DOM::Error XML_DOMNode::appendChild(const XML_DOMNode& child)
{
    return m_imp ? m_imp->appendChild(child) : XML_DOM::NullHandle;
}

XML_DOM::Error XML_DOMNode::replaceChild(const XML_DOMNode& newChild, const XML_DOMNode& oldChild)
{
    return m_imp ? m_imp->replaceChild(newChild, oldChild) : XML_DOM::NullHandle;
}

XML_DOM::Error XML_DOMNode::removeChild(const XML_DOMNode& child)
{
    return m_imp ? m_imp->removeChild(child) : XML_DOM::NullHandle;
}

XML_DOMNode XML_DOMNode::cloneNode(bool deep) const
{
    if (!m_imp)
        return XML_DOMNode();
    // The new handle takes over the object that release gives up, so nothing else may delete it.
    return XML_DOMNode(m_imp->cloneNode(deep).release());
}

// Searches the direct children in list order and stops at the first for which Compare gives 0;
// grandchildren are not visited. child is written on a match alone, so after a 4 it holds what it
// held before. A null name, a handle without a child list and a search without a match all give 4.
XML_DOM::Error XML_DOMNode::getChildNodeAt(const char* name, XML_DOMNode& child) const
{
    XML_DOMNodeList children;
    if (!name || getChildNodes(children) != XML_DOM::NoError)
        return XML_DOM::NullHandle;
    // The count is read once, so the loop relies on the list keeping its length; nothing in the
    // loop changes the tree.
    const long count = children.length();
    for (long i = 0; i < count; ++i) {
        XML_DOMNode candidate;
        if (children.item(i, candidate) != XML_DOM::NoError)
            continue;
        // A new string per turn keeps a failed name read from being compared with the name of the
        // previous child.
        KS::CKSString candidateName;
        candidate.getNodeName(candidateName);
        if (candidateName.Compare(name) == 0) {
            // Moving hands the implementation over without making another copy; candidate ends
            // with this turn anyway.
            child = std::move(candidate);
            return XML_DOM::NoError;
        }
    }
    return XML_DOM::NullHandle;
}

// --- XML_DOMElement ---

XML_DOMElement::XML_DOMElement(XML_DOMNodeImp* imp) : XML_DOMNode(imp) {}
// Accepts a node of any kind without a check. A text node, for instance, is found out later, when
// an operation gets no content from ElementContent.
XML_DOMElement::XML_DOMElement(const XML_DOMNode& node) : XML_DOMNode(node) {}
XML_DOMElement::XML_DOMElement(const XML_DOMElement& other) : XML_DOMNode(other) {}
XML_DOMElement::~XML_DOMElement() = default;

XML_DOMElement& XML_DOMElement::operator=(const XML_DOMElement& other)
{
    if (this != &other)
        assign(other);
    return *this;
}

// Lets a plain node handle be assigned directly, which the explicit constructor would not allow.
// The kind of the node is not checked here either.
XML_DOMElement& XML_DOMElement::operator=(const XML_DOMNode& node)
{
    if (this != &node)
        assign(node);
    return *this;
}

// Without an element, removing and reading attributes give 6, while setting attributes and
// appending children give 5.
XML_DOM::Error XML_DOMElement::removeAttribute(const char* name)
{
    XML_DOMElementImp* content = ElementContent(*this);
    return content ? content->removeAttribute(name) : XML_DOM::Empty;
}

XML_DOM::Error XML_DOMElement::setAttribute(const char* name, const char* value)
{
    XML_DOMElementImp* content = ElementContent(*this);
    return content ? content->setAttribute(name, value) : XML_DOM::InvalidArgument;
}

XML_DOM::Error XML_DOMElement::appendTextElement(const char* name, const char* text)
{
    XML_DOMElementImp* content = ElementContent(*this);
    return content ? content->appendTextElement(name, text) : XML_DOM::InvalidArgument;
}

XML_DOM::Error XML_DOMElement::appendCDATAElement(const char* name, const char* text)
{
    XML_DOMElementImp* content = ElementContent(*this);
    return content ? content->appendCDATAElement(name, text) : XML_DOM::InvalidArgument;
}

void XML_DOMElement::releaseString(char** text)
{
    // Frees what it is given, whatever the handle holds: the arrays come from this library.
    if (!text || !*text)
        return;
    // The array form of delete matches the new arrays that the getters hand out. Nulling the
    // caller's pointer afterwards makes a second call on it do nothing.
    delete[] *text;
    *text = nullptr;
}

XML_DOM::Error XML_DOMElement::getTagName(KS::CKSString& name) const
{
    XML_DOMElementImp* content = ElementContent(*this);
    return content ? content->getTagName(name) : XML_DOM::Empty;
}

XML_DOM::Error XML_DOMElement::getTagName(char* buffer, long max) const
{
    XML_DOMElementImp* content = ElementContent(*this);
    return content ? content->getTagName(buffer, max) : XML_DOM::Empty;
}

XML_DOM::Error XML_DOMElement::getAttribute(const char* name, KS::CKSString& value) const
{
    XML_DOMElementImp* content = ElementContent(*this);
    return content ? content->getAttribute(name, value) : XML_DOM::Empty;
}

XML_DOM::Error XML_DOMElement::getAttribute(const char* name, char* buffer, long max) const
{
    XML_DOMElementImp* content = ElementContent(*this);
    return content ? content->getAttribute(name, buffer, max) : XML_DOM::Empty;
}

// On success the caller owns the array. A handle without an element leaves *value as it was, so a
// pointer that was not set before the call is still not set after it.
XML_DOM::Error XML_DOMElement::getAttribute(const char* name, char** value) const
{
    XML_DOMElementImp* content = ElementContent(*this);
    return content ? content->getAttribute(name, value) : XML_DOM::Empty;
}

// A decimal comma is accepted: "3,5" becomes "3.5" before the conversion. The change is made in
// the local text, and the attribute keeps its comma.
XML_DOM::Error XML_DOMElement::getAttribute(const char* name, double& value) const
{
    return ConvertedAttribute(*this, name, value, [](KS::CKSString& text) {
        text.Replace(',', '.');
        return text.ToDouble();
    });
}

XML_DOM::Error XML_DOMElement::getAttribute(const char* name, long& value) const
{
    return ConvertedAttribute(*this, name, value, [](KS::CKSString& text) { return text.ToLong(); });
}

XML_DOM::Error XML_DOMElement::getAttribute(const char* name, unsigned long& value) const
{
    return ConvertedAttribute(*this, name, value, [](KS::CKSString& text) { return text.ToUlong(); });
}

// A 0 stands for an element without attributes as well as for a handle without an element.
long XML_DOMElement::getNumAttributes() const
{
    XML_DOMElementImp* content = ElementContent(*this);
    return content ? content->getNumAttributes() : 0;
}

XML_DOM::Error XML_DOMElement::getAttributeNameAt(long index, KS::CKSString& name) const
{
    XML_DOMElementImp* content = ElementContent(*this);
    return content ? content->getAttributeNameAt(index, name) : XML_DOM::Empty;
}

XML_DOM::Error XML_DOMElement::getAttributeNameAt(long index, char* buffer, long max) const
{
    XML_DOMElementImp* content = ElementContent(*this);
    return content ? content->getAttributeNameAt(index, buffer, max) : XML_DOM::Empty;
}

XML_DOM::Error XML_DOMElement::getAttributeValueAt(long index, KS::CKSString& value) const
{
    XML_DOMElementImp* content = ElementContent(*this);
    return content ? content->getAttributeValueAt(index, value) : XML_DOM::Empty;
}

XML_DOM::Error XML_DOMElement::getAttributeValueAt(long index, char* buffer, long max) const
{
    XML_DOMElementImp* content = ElementContent(*this);
    return content ? content->getAttributeValueAt(index, buffer, max) : XML_DOM::Empty;
}

XML_DOM::Error XML_DOMElement::getAttributeValueAt(long index, char** value) const
{
    XML_DOMElementImp* content = ElementContent(*this);
    return content ? content->getAttributeValueAt(index, value) : XML_DOM::Empty;
}

// Without an element the result is 0 and list keeps its former content, so a 0 alone does not show
// that list is empty.
int XML_DOMElement::getElementsByTagName(const char* name, XML_DOMNodeList& list) const
{
    XML_DOMElementImp* content = ElementContent(*this);
    return content ? content->getElementsByTagName(name, list) : 0;
}

// An element whose single child is the text "abc" gives "abc". One that is empty, or that has a
// child element beside the text, gives 6 and leaves value alone.
XML_DOM::Error XML_DOMElement::getChildTextValue(KS::CKSString& value) const
{
    const XML_DOMText text(OnlyChild(*this, XML_DOM::TEXT_NODE));
    return text.isNull() ? XML_DOM::Empty : text.getValue(value);
}

XML_DOM::Error XML_DOMElement::getChildTextValue(char* buffer, long max) const
{
    // A negative max needs no test here, because XML_DOMText::getValue takes a long and rejects
    // it.
    const XML_DOMText text(OnlyChild(*this, XML_DOM::TEXT_NODE));
    return text.isNull() ? XML_DOM::Empty : text.getValue(buffer, max);
}

XML_DOM::Error XML_DOMElement::getChildCDATAValue(char* buffer, long max) const
{
    // The getter of the section takes an unsigned maximum and could not recognise a negative one,
    // so it is refused before the conversion.
    if (max < 0)
        return XML_DOM::Empty;
    const XML_DOMCDATA section(OnlyChild(*this, XML_DOM::CDATA_SECTION_NODE));
    return section.isNull() ? XML_DOM::Empty : section.getValue(buffer, ValueMaximum(max));
}

// Comparing the pointers would not do, since two handles on one node hold separate implementation
// objects. isSameNode is asked even about null, which lets an implementation decide whether it
// equals a handle without one. Two handles without any are equal.
bool XML_DOMElement::operator==(const XML_DOMElement& other) const
{
    const XML_DOMNodeImp* mine = getNodeImp();
    const XML_DOMNodeImp* theirs = other.getNodeImp();
    if (mine)
        return mine->isSameNode(theirs);
    return theirs ? theirs->isSameNode(nullptr) : true;
}

bool XML_DOMElement::operator==(const XML_DOMElement* other) const
{
    // A null pointer is compared as a handle without implementation.
    return other ? *this == *other : *this == XML_DOMElement();
}

// --- XML_DOMText ---

XML_DOMText::XML_DOMText(XML_DOMNodeImp* imp) : XML_DOMNode(imp) {}
XML_DOMText::XML_DOMText(const XML_DOMNode& node) : XML_DOMNode(node) {}
XML_DOMText::XML_DOMText(const XML_DOMText& other) : XML_DOMNode(other) {}
XML_DOMText::~XML_DOMText() = default;

XML_DOMText& XML_DOMText::operator=(const XML_DOMText& other)
{
    if (this != &other)
        assign(other);
    return *this;
}

XML_DOMText& XML_DOMText::operator=(const XML_DOMNode& node)
{
    if (this != &node)
        assign(node);
    return *this;
}

// Writing through a handle without a text node gives 1000, whereas reading through it gives 6.
XML_DOM::Error XML_DOMText::setValue(const char* text)
{
    XML_DOMTextImp* content = TextContent(*this);
    return content ? content->setValue(text) : XML_DOM::Failure;
}

XML_DOM::Error XML_DOMText::getValue(char* buffer, long max) const
{
    XML_DOMTextImp* content = TextContent(*this);
    // The sign is tested before ValueMaximum, which would turn -1 into a huge count and so remove
    // the limit on the caller's buffer.
    if (!content || max < 0)
        return XML_DOM::Empty;
    return content->getValue(buffer, ValueMaximum(max));
}

XML_DOM::Error XML_DOMText::getValue(KS::CKSString& value) const
{
    XML_DOMTextImp* content = TextContent(*this);
    return content ? content->getValue(value) : XML_DOM::Empty;
}

// Not a measure for the buffer of getValue, which counts bytes: a euro sign is 1 unit here but
// takes 3 bytes in UTF-8.
unsigned XML_DOMText::GetSize() const
{
    XML_DOMTextImp* content = TextContent(*this);
    return content ? content->GetSize() : 0;
}

// --- XML_DOMCDATA ---

XML_DOMCDATA::XML_DOMCDATA(XML_DOMNodeImp* imp) : XML_DOMNode(imp) {}
XML_DOMCDATA::XML_DOMCDATA(const XML_DOMNode& node) : XML_DOMNode(node) {}
XML_DOMCDATA::XML_DOMCDATA(const XML_DOMCDATA& other) : XML_DOMNode(other) {}
XML_DOMCDATA::~XML_DOMCDATA() = default;

XML_DOMCDATA& XML_DOMCDATA::operator=(const XML_DOMCDATA& other)
{
    if (this != &other)
        assign(other);
    return *this;
}

XML_DOMCDATA& XML_DOMCDATA::operator=(const XML_DOMNode& node)
{
    if (this != &node)
        assign(node);
    return *this;
}

XML_DOM::Error XML_DOMCDATA::setValue(const char* text)
{
    XML_DOMCDATAImp* content = CDATAContent(*this);
    return content ? content->setValue(text) : XML_DOM::Failure;
}

// max is unsigned, so a negative long passed here arrives as a large count; getChildCDATAValue
// tests the sign before it calls.
XML_DOM::Error XML_DOMCDATA::getValue(char* buffer, unsigned max) const
{
    XML_DOMCDATAImp* content = CDATAContent(*this);
    return content ? content->getValue(buffer, max) : XML_DOM::Empty;
}

unsigned XML_DOMCDATA::GetSize() const
{
    XML_DOMCDATAImp* content = CDATAContent(*this);
    return content ? content->GetSize() : 0;
}

// --- XML_DOMDocument ---

XML_DOMDocument::XML_DOMDocument(XML_DOMNodeImp* imp)
    : XML_DOMNode(imp), m_docStatus(std::make_shared<DOCSTATUS>(imp ? DOC_OK : DOC_EMPTY))
{
}

// Sharing the block means that SetStatus(DOC_CHANGED) on one handle shows in GetStatus of the
// other.
XML_DOMDocument::XML_DOMDocument(const XML_DOMDocument& other)
    : XML_DOMNode(other), m_docStatus(other.m_docStatus)
{
}

XML_DOMDocument& XML_DOMDocument::operator=(const XML_DOMDocument& other)
{
    if (this != &other) {
        // The node is copied first because that step can throw; the handle then still has both its
        // old node and its old status block.
        assign(other);
        m_docStatus = other.m_docStatus;
    }
    return *this;
}

XML_DOMDocument::~XML_DOMDocument()
{
    // The status block goes before the implementation, as the members would not order it.
    m_docStatus.reset();
}

XML_DOMDocument::DOCSTATUS XML_DOMDocument::GetStatus() const
{
    // A handle that was moved from has no block and reports DOC_EMPTY.
    return m_docStatus ? *m_docStatus : DOC_EMPTY;
}

void XML_DOMDocument::SetStatus(DOCSTATUS status)
{
    // A handle that was moved from gets a block of its own here, shared with no other handle.
    // Otherwise the status is written into the existing block, so that the copies sharing it see
    // the change.
    if (!m_docStatus)
        m_docStatus = std::make_shared<DOCSTATUS>(status);
    *m_docStatus = status;
}

XML_DOMElement XML_DOMDocument::getDocumentElement() const
{
    XML_DOMDocumentImp* content = DocumentContent(*this);
    return content ? content->getDocumentElement() : XML_DOMElement();
}

// Tells apart what the overload above cannot: 5 for a handle without a document, 6 for a document
// without a root. root is written on success alone.
XML_DOM::Error XML_DOMDocument::getDocumentElement(XML_DOMElement& root) const
{
    XML_DOMDocumentImp* content = DocumentContent(*this);
    if (!content)
        return XML_DOM::InvalidArgument;
    XML_DOMElement found = content->getDocumentElement();
    if (found.isNull())
        return XML_DOM::Empty;
    root = std::move(found);
    return XML_DOM::NoError;
}

// Without a document the returned handle is null, and setAttribute or an append on it then gives
// 5.
XML_DOMElement XML_DOMDocument::createElement(const char* name)
{
    XML_DOMDocumentImp* content = DocumentContent(*this);
    return content ? content->createElement(name) : XML_DOMElement();
}

XML_DOMText XML_DOMDocument::createTextNode(const char* text)
{
    XML_DOMDocumentImp* content = DocumentContent(*this);
    return content ? content->createTextNode(text) : XML_DOMText();
}

XML_DOMCDATA XML_DOMDocument::createCDataTextNode(const char* text)
{
    XML_DOMDocumentImp* content = DocumentContent(*this);
    return content ? content->createCDataTextNode(text) : XML_DOMCDATA();
}

// --- XML_DOMNodeList ---

XML_DOMNodeList::XML_DOMNodeList(XML_DOMNodeListImp* imp) : m_imp(imp) {}

XML_DOMNodeList::XML_DOMNodeList(const XML_DOMNodeList& other)
    : m_imp(other.m_imp ? other.m_imp->clone() : nullptr)
{
}

// The pointer changes hands, which leaves the source list without an implementation.
XML_DOMNodeList::XML_DOMNodeList(XML_DOMNodeList&& other) noexcept = default;

XML_DOMNodeList& XML_DOMNodeList::operator=(const XML_DOMNodeList& other)
{
    if (this != &other)
        assign(other);
    return *this;
}

XML_DOMNodeList& XML_DOMNodeList::operator=(XML_DOMNodeList&& other) noexcept = default;

XML_DOMNodeList::~XML_DOMNodeList() = default;

void XML_DOMNodeList::assign(const XML_DOMNodeList& other)
{
    // clone finishes before the old implementation is deleted, so a copy that throws leaves this
    // list as it was.
    m_imp = other.m_imp ? other.m_imp->clone() : nullptr;
}

