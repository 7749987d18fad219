// Fuzz target: KSXML parses the input from memory.
// Property: a text that parses gives a document with a root element; writing it and parsing the
// result (from memory; from a file when the writer chose UTF-16) gives the same tree (element
// names, attributes, texts) for the encodings the suite uses. A text that does not parse gives
// a handle without document, which the writer refuses with 5. No accepted document passes the
// parse bounds (XML_Limits.h): it nests no deeper than the depth bound and its text stays within
// the text bound of the input's size. A plain document (elements, texts, plain attributes) in
// XML 1.0 and UTF-8 is written byte for byte as Xerces-C's serializer writes it. The harness
// parses under bounds scaled down by HarnessScale, so that inputs near every bound are small and
// each costs milliseconds.
#include "KSXML/XML_DOM.h"
#include "KSXML/XML_DOMUtilities.h"
#include "KSXML/XML_Limits.h"
#include "KSXML/testing/XML_SerializerBytes.h"
#include "KSXML/testing/XML_TestBounds.h"
#include "fuzz/FuzzSupport.h"
#include "ksStandard/KSString.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ksfuzz::Check;

// The tree as the property sees it: the serializer indents, so the texts between two elements
// count without the blanks at their ends, and a text of blanks alone does not count.
struct Tree {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::vector<Tree> children; // elements, and texts as children with the name "#text"
    std::string text;
    bool operator==(const Tree&) const = default;
};

std::string TextOf(const XML_DOMNode& node)
{
    if (node.getNodeType() == XML_DOM::TEXT_NODE) {
        KS::CKSString value;
        Check(XML_DOMText(node).getValue(value) == XML_DOM::NoError, "a text node gives its value");
        return value.c_str();
    }
    const XML_DOMCDATA cdata(node);
    std::vector<char> buffer(cdata.GetSize() * 4 + 4);
    Check(cdata.getValue(buffer.data(), static_cast<unsigned>(buffer.size() - 1)) == XML_DOM::NoError,
          "a CDATA node gives its value");
    return buffer.data();
}

void Collect(const XML_DOMNode& node, Tree& tree, std::string& pending);

void AddChildren(const XML_DOMNode& node, Tree& tree, std::string& pending)
{
    XML_DOMNodeList children;
    if (node.getChildNodes(children) != XML_DOM::NoError)
        return;
    for (long i = 0; i < children.length(); ++i) {
        XML_DOMNode child;
        Check(children.item(i, child) == XML_DOM::NoError, "every index below the length gives a node");
        Collect(child, tree, pending);
    }
}

void FlushText(Tree& tree, std::string& pending)
{
    const size_t first = pending.find_first_not_of(" \t\r\n");
    if (first != std::string::npos) {
        Tree text;
        text.name = "#text";
        text.text = pending.substr(first, pending.find_last_not_of(" \t\r\n") - first + 1);
        tree.children.push_back(std::move(text));
    }
    pending.clear();
}

Tree ElementTree(const XML_DOMElement& element)
{
    Tree tree;
    KS::CKSString name;
    Check(element.getTagName(name) == XML_DOM::NoError, "an element gives its name");
    tree.name = name.c_str();
    for (long i = 0; i < element.getNumAttributes(); ++i) {
        KS::CKSString attribute, value;
        Check(element.getAttributeNameAt(i, attribute) == XML_DOM::NoError, "an attribute gives its name");
        Check(element.getAttributeValueAt(i, value) == XML_DOM::NoError, "an attribute gives its value");
        tree.attributes[attribute.c_str()] = value.c_str();
    }
    std::string pending;
    AddChildren(element, tree, pending);
    FlushText(tree, pending);
    return tree;
}

void Collect(const XML_DOMNode& node, Tree& tree, std::string& pending)
{
    switch (node.getNodeType()) {
    case XML_DOM::ELEMENT_NODE:
        FlushText(tree, pending);
        tree.children.push_back(ElementTree(XML_DOMElement(node)));
        break;
    case XML_DOM::TEXT_NODE:
    case XML_DOM::CDATA_SECTION_NODE:
        pending += TextOf(node);
        break;
    case XML_DOM::ENTITY_REFERENCE_NODE: // its replacement text stands where it stands
        AddChildren(node, tree, pending);
        break;
    default: // a comment or instruction separates two texts, and the serializer indents it
        FlushText(tree, pending);
        break;
    }
}

std::string Write(XML_DOMUtilities& utilities, XML_DOMDocument& document)
{
    std::ostringstream out;
    Check(utilities.writeDocument(document, out, 0, 0) == XML_DOM::NoError, "a parsed document is written");
    return out.str();
}

// Whether a text names one of the encodings that the suite reads and writes (none named is
// UTF-8). The parser library also takes exotic ones (UTF-7, EBCDIC ...), whose transcoders
// replace what they cannot encode: the round trip is not checked for those. Both the input and
// the written text are asked: the parser can settle on an encoding that the input's first bytes
// do not name (a byte-order mark or blanks before the declaration), and the writer declares the
// one the parser settled on.
bool CommonEncoding(std::string_view text)
{
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    if (!text.starts_with("<?xml"))
        return true;
    std::string_view declaration = text.substr(0, text.find("?>"));
    const size_t at = declaration.find("encoding");
    if (at == std::string_view::npos)
        return true;
    declaration.remove_prefix(at);
    const size_t open = declaration.find_first_of("\"'");
    if (open == std::string_view::npos)
        return true;
    std::string name(declaration.substr(open + 1, declaration.find(declaration[open], open + 1) - open - 1));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    for (const char* common : {"UTF-8", "UTF8", "UTF-16", "ISO-8859-1", "LATIN1", "US-ASCII", "ASCII", "WINDOWS-1252"})
        if (name == common)
            return true;
    return false;
}

std::size_t Depth(const Tree& tree)
{
    std::size_t deepest = 0;
    for (const Tree& child : tree.children)
        if (child.name != "#text")
            deepest = std::max(deepest, Depth(child));
    return deepest + 1;
}

// UTF-16 code units of a UTF-8 text: one per character, two for those beyond the BMP.
std::uint64_t Utf16Units(const std::string& text)
{
    std::uint64_t units = 0;
    for (unsigned char c : text)
        units += (c & 0xC0) != 0x80 ? (c >= 0xF0 ? 2 : 1) : 0;
    return units;
}

std::uint64_t TextUnits(const Tree& tree)
{
    std::uint64_t units = Utf16Units(tree.text);
    for (const auto& [name, value] : tree.attributes)
        units += Utf16Units(value);
    for (const Tree& child : tree.children)
        units += TextUnits(child);
    return units;
}

XML_DOMUtilities& Utilities()
{
    static XML_DOMUtilities* utilities = [] {
        XML_Guard::ScaleBoundsForTesting(XML_Guard::FuzzHarnessScale);
        return XML_DOMUtilities::getUtilities(0);
    }();
    Check(utilities != nullptr, "the parser library starts");
    return *utilities;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    XML_DOMUtilities& utilities = Utilities();
    XML_DOMDocument document;
    utilities.parseText(reinterpret_cast<const char*>(data), size, document, "fuzz");
    if (document.isNull()) {
        Check(document.GetStatus() == XML_DOMDocument::DOC_EMPTY, "a text that does not parse leaves no document");
        std::ostringstream out;
        Check(utilities.writeDocument(document, out, 0, 0) == XML_DOM::InvalidArgument,
              "no document: the writer refuses with 5");
        return 0;
    }
    const XML_DOMElement root = document.getDocumentElement();
    Check(!root.isNull(), "a parsed document has a root element");
    const Tree tree = ElementTree(root);
    Check(Depth(tree) <= XML_Guard::DepthBound(), "no accepted document nests deeper than the bound");
    Check(TextUnits(tree) <= XML_Guard::TextBound(size), "no accepted document expands beyond the text bound");

    const std::string written = Write(utilities, document);
    // A plain document in XML 1.0 and UTF-8 is written by the library's own walk: byte for byte
    // as the serializer writes it.
    if (written.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"") && XML_Testing::IsPlain(document))
        Check(XML_Testing::SerializerBytes(document) == written, "a plain document is written as the serializer writes it",
              written);
    if (!CommonEncoding(ksfuzz::AsText(data, size)) || !CommonEncoding(written))
        return 0;
    XML_DOMDocument again;
    if (written.find('\0') == std::string::npos) {
        utilities.parseText(written.data(), written.size(), again, "written");
    } else {
        // A document in UTF-16 (its declaration asks for it): text from memory ends at a NUL,
        // so it is read back from a file.
        const std::string file = ksfuzz::WriteFile("written.xml", written);
        utilities.readDocument(file.c_str(), again);
    }
    Check(!again.isNull(), "the written document parses", written);
    Check(ElementTree(again.getDocumentElement()) == tree, "the written document has the same tree", written);
    return 0;
}
