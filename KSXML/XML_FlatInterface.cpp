#include "KSXML/XML_FlatInterface.h"

#include "KSXML/XML_DOM.h"
#include "KSXML/XML_DOMUtilities.h"
#include "KSXML/XML_XercesDOM.h"
#include "KSXML/XML_XercesGuard.h"
#include "KSXML/XML_XercesString.h"
#include "platform/text/Locale.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The open documents by key, shared by every thread: read and changed under OpenDocumentsMutex.
// A document itself is used outside the mutex, under its own use mark, so that documents on
// different threads do not wait for one another.
std::map<int, XML_DOMDocument>& OpenDocuments()
{
    static std::map<int, XML_DOMDocument> documents;
    return documents;
}

std::mutex& OpenDocumentsMutex()
{
    static std::mutex mutex;
    return mutex;
}

// A handle on the open document of key (a handle without node when there is none).
XML_DOMDocument OpenDocument(int key)
{
    const std::lock_guard lock(OpenDocumentsMutex());
    const auto& documents = OpenDocuments();
    const auto entry = documents.find(key);
    return entry == documents.end() ? XML_DOMDocument() : entry->second;
}

// The utilities object is asked for on every parse rather than kept: it is the same object
// each time, and a kept pointer would dangle once the object is released and made anew.
XML_DOMUtilities* CurrentUtilities()
{
    return XML_DOMUtilities::getUtilities(XML_DOM::XercesPlatform);
}

struct PathStep {
    KS::CKSString name;
    long index = 1;
};

// "name" is index 1; "name[n]" is index n; a missing "]", nothing between the brackets or a
// text that is no number is index 0.
PathStep ParseStep(const KS::CKSString& step)
{
    const char* text = step.c_str();
    const char* open = std::strchr(text, '[');
    if (!open)
        return {step, 1};
    PathStep parsed{KS::CKSString(std::string(text, open).c_str()), 0};
    const char* close = std::strchr(open + 1, ']');
    if (close && close > open + 1)
        parsed.index = KS::CKSString(std::string(open + 1, close).c_str()).ToLong(0L);
    return parsed;
}

bool IsAnyName(const KS::CKSString& name)
{
    return name.Compare("*") == 0;
}

// Whether a node's name is a step's name, as the text comparison of the process's locale has
// it. In the "C" locale, which compares bytes, the name is compared as the parser holds it,
// without converting each node's name (the UTF-8 form of a text and its UTF-16 form are equal
// exactly when the texts are; a name that is no valid UTF-8 equals no node's name).
class NameMatch {
public:
    explicit NameMatch(const KS::CKSString& name)
        : m_name(name), m_wide(name.c_str()), m_any(IsAnyName(name)),
          m_direct(platform::text::CurrentLocaleIsC() && XML_Text::ToUtf8(m_wide.get()) == name.c_str())
    {
    }

    bool operator()(const xercesc::DOMNode* node) const
    {
        if (m_any)
            return true;
        if (m_direct)
            return xercesc::XMLString::equals(node->getNodeName(), m_wide.get());
        return m_name.Compare(XML_Text::ToUtf8(node->getNodeName()).c_str()) == 0;
    }

private:
    const KS::CKSString& m_name;
    const XML_XercesString m_wide;
    const bool m_any;
    const bool m_direct;
};

// The index-th child of node (counting from 1) whose name is the step's, or any child for "*",
// found by walking the children from the first: null when there is none.
const xercesc::DOMNode* ChildAt(const xercesc::DOMNode* node, const PathStep& step)
{
    if (step.index <= 0)
        return nullptr;
    const NameMatch matches(step.name);
    long count = 0;
    for (const xercesc::DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling()) {
        if (matches(child) && ++count == step.index)
            return child;
    }
    return nullptr;
}

// The node that path addresses in document; null when it does not fit.
const xercesc::DOMNode* Locate(const XML_DOMDocument& document, const char* path)
{
    if (!path || !*path || std::strncmp(path, "//", 2) == 0)
        return nullptr;
    std::vector<KS::CKSString> steps;
    KS::CKSString(path).ToTokenList(steps, '/', 0L, true);
    if (steps.empty())
        return nullptr;
    const xercesc::DOMNode* root = XML_XercesDOMNode::XercesNodeOf(document.getDocumentElement());
    if (!root)
        return nullptr;
    const PathStep first = ParseStep(steps.front());
    if (!NameMatch(first.name)(root))
        return nullptr;
    const xercesc::DOMNode* current = root;
    for (std::size_t i = 1; i < steps.size() && current; ++i)
        current = ChildAt(current, ParseStep(steps[i]));
    return current;
}

} // namespace

extern "C" {

int XML_parseDocument(const char* text, int length)
{
    XML_DOMUtilities* utilities = CurrentUtilities();
    XML_DOMDocument document;
    if (utilities && text) {
        const std::size_t available = length > 0 ? ::strnlen(text, static_cast<std::size_t>(length))
                                                 : std::strlen(text);
        utilities->parseText(text, available, document);
    }
    const std::lock_guard lock(OpenDocumentsMutex());
    auto& documents = OpenDocuments();
    if (documents.size() > static_cast<std::size_t>(RAND_MAX))
        return -1;
    int key = std::rand();
    while (documents.count(key))
        key = std::rand();
    documents.emplace(key, std::move(document));
    return key;
}

bool XML_closeDocument(int key)
{
    XML_DOMDocument closed;
    {
        const std::lock_guard lock(OpenDocumentsMutex());
        auto& documents = OpenDocuments();
        const auto entry = documents.find(key);
        if (entry == documents.end())
            return false;
        closed = std::move(entry->second);
        documents.erase(entry);
    }
    // Released here, under the document's use mark, outside the table's mutex.
    return true;
}

void XML_getAttributes(int key, const char* path, XML_AttributeMap* attributes)
{
    if (!attributes)
        return;
    attributes->clear();
    const XML_DOMDocument document = OpenDocument(key);
    const XML_XercesDocumentUse use(document);
    const xercesc::DOMNode* node = Locate(document, path);
    if (!node || node->getNodeType() != xercesc::DOMNode::ELEMENT_NODE)
        return;
    const xercesc::DOMNamedNodeMap* map = node->getAttributes();
    const XMLSize_t count = map ? map->getLength() : 0;
    for (XMLSize_t i = 0; i < count; ++i) {
        const xercesc::DOMNode* attribute = map->item(i);
        (*attributes)[KS::CKSString(XML_Text::ToUtf8(attribute->getNodeName()).c_str())] =
            KS::CKSString(XML_Text::ToUtf8(attribute->getNodeValue()).c_str());
    }
}

} // extern "C"
