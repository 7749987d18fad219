#include "KSXML/XML_FlatInterface.h"

#include "KSXML/XML_DOM.h"
#include "KSXML/XML_DOMUtilities.h"
#include "KSXML/XML_XercesGuard.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::map<int, XML_DOMDocument>& OpenDocuments()
{
    static std::map<int, XML_DOMDocument> documents;
    return documents;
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

// The index-th child of node (counting from 1) whose name is name, or any child for "*".
bool ChildAt(const XML_DOMNode& node, const PathStep& step, XML_DOMNode& found)
{
    XML_DOMNodeList children;
    if (step.index <= 0 || node.getChildNodes(children) != XML_DOM::NoError)
        return false;
    const long count = children.length();
    long matches = 0;
    for (long i = 0; i < count; ++i) {
        XML_DOMNode child;
        if (children.item(i, child) != XML_DOM::NoError)
            continue;
        if (!IsAnyName(step.name)) {
            KS::CKSString name;
            child.getNodeName(name);
            if (!(name == step.name))
                continue;
        }
        if (++matches == step.index) {
            found = std::move(child);
            return true;
        }
    }
    return false;
}

// The node that path addresses in document; false when it does not fit.
bool Locate(const XML_DOMDocument& document, const char* path, XML_DOMNode& found)
{
    if (!path || !*path || std::strncmp(path, "//", 2) == 0)
        return false;
    std::vector<KS::CKSString> steps;
    KS::CKSString(path).ToTokenList(steps, '/', 0L, true);
    if (steps.empty())
        return false;
    XML_DOMElement root = document.getDocumentElement();
    if (root.isNull())
        return false;
    const PathStep first = ParseStep(steps.front());
    KS::CKSString rootName;
    root.getNodeName(rootName);
    if (!IsAnyName(first.name) && !(first.name == rootName))
        return false;
    XML_DOMNode current = root;
    for (std::size_t i = 1; i < steps.size(); ++i) {
        XML_DOMNode child;
        if (!ChildAt(current, ParseStep(steps[i]), child))
            return false;
        current = std::move(child);
    }
    found = std::move(current);
    return true;
}

} // namespace

extern "C" {

int XML_parseDocument(const char* text, int length)
{
    const XML_Guard::OneThread oneThread;
    XML_DOMUtilities* utilities = CurrentUtilities();
    auto& documents = OpenDocuments();
    if (documents.size() > static_cast<std::size_t>(RAND_MAX))
        return -1;
    XML_DOMDocument document;
    if (utilities && text) {
        const std::size_t available = length > 0 ? ::strnlen(text, static_cast<std::size_t>(length))
                                                 : std::strlen(text);
        utilities->parseText(text, available, document);
    }
    int key = std::rand();
    while (documents.count(key))
        key = std::rand();
    documents.emplace(key, std::move(document));
    return key;
}

bool XML_closeDocument(int key)
{
    const XML_Guard::OneThread oneThread;
    return OpenDocuments().erase(key) > 0;
}

void XML_getAttributes(int key, const char* path, XML_AttributeMap* attributes)
{
    const XML_Guard::OneThread oneThread;
    if (!attributes)
        return;
    attributes->clear();
    const auto& documents = OpenDocuments();
    const auto entry = documents.find(key);
    XML_DOMNode node;
    if (entry == documents.end() || !Locate(entry->second, path, node))
        return;
    const XML_DOMElement element(node);
    const long count = element.getNumAttributes();
    for (long i = 0; i < count; ++i) {
        KS::CKSString name;
        KS::CKSString value;
        if (element.getAttributeNameAt(i, name) == XML_DOM::NoError &&
            element.getAttributeValueAt(i, value) == XML_DOM::NoError)
            (*attributes)[name] = value;
    }
}

} // extern "C"
