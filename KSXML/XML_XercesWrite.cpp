#include "KSXML/XML_XercesWrite.h"

#include "KSXML/XML_XercesDOM.h"
#include "KSXML/XML_XercesPrivate.h"
#include "KSXML/XML_XercesString.h"

#include "platform/text/Utf.h"

#include <xercesc/dom/impl/DOMAttrImpl.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <algorithm>
#include <iostream>
#include <string_view>
#include <typeinfo>
#include <utility>

using namespace xercesc;

namespace XML_Write {

namespace {

constexpr std::u16string_view SectionEnd = u"]]>";

platform::file::FileReplaceOptions InPlaceAllowed()
{
    platform::file::FileReplaceOptions options;
    options.inPlaceFallback = true;
    return options;
}

// The node after `node` in document order once its children are done (or it has none to visit),
// within the node whose children are at depth 0; depth is kept as the walk climbs. Null at the end.
DOMNode* Following(XML_XercesPrivate::ChildWalk& walk, DOMNode* node, std::uint64_t& depth)
{
    for (;;) {
        unsigned char type = 0;
        if (DOMNode* next = walk.next(node, type))
            return next;
        if (depth == 0)
            return nullptr;
        node = XML_XercesPrivate::ChildWalk::ParentOf(node);
        --depth;
    }
}

} // namespace

Preparation::Preparation(DOMNode* document)
{
    // One pass in document order, which is the order in which a built document's nodes lie in
    // memory; it goes down into elements only, as the serializer indents.
    std::uint64_t nodes = 0;
    std::uint64_t indentation = 0;
    std::uint64_t depth = 0;
    XML_XercesPrivate::ChildWalk walk;
    DOMNode* node = document->getFirstChild();
    while (node) {
        ++nodes;
        // Two blanks a level before a start tag, and as many before its end tag.
        indentation += 4 * depth;
        const DOMNode::NodeType type = node->getNodeType();
        if (type == DOMNode::CDATA_SECTION_NODE)
            split(static_cast<DOMCDATASection*>(node));
        if (type == DOMNode::ELEMENT_NODE && !m_preservesSpace)
            m_preservesSpace = PreservedSpace::Preserves(node, false);
        notePlain(node);
        DOMNode* first = type == DOMNode::ELEMENT_NODE ? node->getFirstChild() : nullptr;
        if (first) {
            node = first;
            ++depth;
            continue;
        }
        node = Following(walk, node, depth);
    }
    m_prettyPrint = indentation <= std::max(IndentBudget, nodes * IndentPerNode);
}

namespace {

// A text or attribute value that the plain writer writes as the serializer does: no control
// character (the serializer writes some of them as references, and a line end changes its
// layout), no noncharacter U+FFFE or U+FFFF, no unpaired surrogate, and for a text node not blanks
// only (the serializer leaves those out or counts them into the next line's indentation).
bool PlainText(const XMLCh* text, bool attribute)
{
    if (!text || !*text)
        return true;
    bool blanksOnly = true;
    for (const XMLCh* at = text; *at; ++at) {
        const XMLCh c = *at;
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c >= 0xFFFE)
            return false;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (at[1] < 0xDC00 || at[1] > 0xDFFF)
                return false;
            ++at;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
        blanksOnly = blanksOnly && c == u' ';
    }
    return attribute || !blanksOnly;
}

bool IsNamespaceDeclaration(const XMLCh* name)
{
    return XMLString::equals(name, u"xmlns") || XMLString::startsWith(name, u"xmlns:");
}

} // namespace

void Preparation::notePlain(const DOMNode* node)
{
    if (!m_plain)
        return;
    const std::type_info& nodeClass = typeid(*node);
    if (nodeClass == typeid(DOMTextImpl)) {
        m_plain = PlainText(node->getNodeValue(), false);
        return;
    }
    if (nodeClass != typeid(DOMElementImpl)) {
        m_plain = false;
        return;
    }
    const DOMNamedNodeMap* attributes = node->getAttributes();
    const XMLSize_t count = attributes ? attributes->getLength() : 0;
    for (XMLSize_t i = 0; i < count && m_plain; ++i) {
        const DOMNode* attribute = attributes->item(i);
        m_plain = typeid(*attribute) == typeid(DOMAttrImpl) && static_cast<const DOMAttr*>(attribute)->getSpecified() &&
                  !IsNamespaceDeclaration(attribute->getNodeName()) && PlainText(attribute->getNodeValue(), true);
    }
}

void Preparation::layOut(DOMLSSerializer& serializer) const
{
    DOMConfiguration* configuration = serializer.getDomConfig();
    const bool pretty = m_prettyPrint && configuration->canSetParameter(XMLUni::fgDOMWRTFormatPrettyPrint, true);
    if (pretty)
        configuration->setParameter(XMLUni::fgDOMWRTFormatPrettyPrint, true);
    if (!pretty || !m_preservesSpace)
        return;
    m_preservedSpace.attach(*configuration);
    serializer.setFilter(&m_preservedSpace);
}

bool PreservedSpace::Preserves(const DOMNode* element, bool inherited)
{
    if (!element->hasAttributes())
        return inherited;
    const XMLCh* space = static_cast<const DOMElement*>(element)->getAttribute(u"xml:space");
    if (XMLString::equals(space, u"preserve"))
        return true;
    if (XMLString::equals(space, u"default"))
        return false;
    return inherited;
}

DOMNodeFilter::ShowType PreservedSpace::getWhatToShow() const
{
    return DOMNodeFilter::SHOW_ELEMENT | DOMNodeFilter::SHOW_TEXT | DOMNodeFilter::SHOW_CDATA_SECTION |
           DOMNodeFilter::SHOW_COMMENT | DOMNodeFilter::SHOW_PROCESSING_INSTRUCTION |
           DOMNodeFilter::SHOW_ENTITY_REFERENCE;
}

DOMNodeFilter::FilterAction PreservedSpace::acceptNode(const DOMNode* node) const
{
    // The nodes come in document order: what is open is the path to node's parent.
    const DOMNode* parent = node->getParentNode();
    while (!m_open.empty() && m_open.back().node != parent)
        m_open.pop_back();
    const std::size_t parentAt = m_open.size(); // one past the parent's entry
    bool pretty = parentAt == 0 || !m_open.back().preserve;
    // Only an element's children are written (an entity reference is written as its name).
    const bool element = node->getNodeType() == DOMNode::ELEMENT_NODE;
    if (element)
        m_open.push_back({node, Preserves(node, !pretty)});
    // A node without children is followed by the end tags of the elements it ends.
    if (pretty && !(element && node->getFirstChild())) {
        const DOMNode* last = node;
        for (std::size_t i = parentAt; i > 0 && !last->getNextSibling(); --i) {
            if (m_open[i - 1].preserve) {
                pretty = false;
                break;
            }
            last = m_open[i - 1].node;
        }
    }
    setLayout(pretty);
    return DOMNodeFilter::FILTER_ACCEPT;
}

void PreservedSpace::setLayout(bool pretty) const
{
    if (pretty == m_pretty || !m_configuration)
        return;
    m_configuration->setParameter(XMLUni::fgDOMWRTFormatPrettyPrint, pretty);
    m_pretty = pretty;
}

void Preparation::split(DOMCDATASection* section)
{
    const std::u16string_view text(section->getData());
    std::size_t end = text.find(SectionEnd);
    if (end == std::u16string_view::npos)
        return;
    Split done{section, std::u16string(text), {}};
    std::vector<std::u16string> pieces;
    std::size_t start = 0;
    for (; end != std::u16string_view::npos; end = text.find(SectionEnd, end + 1)) {
        pieces.emplace_back(text.substr(start, end + 2 - start));
        start = end + 2;
    }
    pieces.emplace_back(text.substr(start));
    DOMDocument* document = section->getOwnerDocument();
    DOMNode* parent = section->getParentNode();
    DOMNode* next = section->getNextSibling();
    section->setData(pieces.front().c_str());
    m_splits.push_back(std::move(done));
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        DOMNode* piece = document->createCDATASection(pieces[i].c_str());
        m_splits.back().added.push_back(piece);
        if (parent)
            parent->insertBefore(piece, next);
    }
}

Preparation::~Preparation()
{
    for (Split& done : m_splits) {
        for (DOMNode* piece : done.added) {
            if (DOMNode* parent = piece->getParentNode())
                parent->removeChild(piece);
            piece->release();
        }
        done.section->setData(done.text.c_str());
    }
}

namespace {

// The bytes of a plain document, handed to the target in pieces of about kPiece bytes, which it
// gathers into its own as it does the serializer's.
class PlainOutput {
public:
    explicit PlainOutput(SinkTarget& target) : m_target(target) { m_bytes.reserve(2 * kPiece); }

    void ascii(std::string_view text)
    {
        m_bytes.append(text);
        spill();
    }
    void newLine()
    {
        m_bytes.push_back('\n');
        ++m_lines;
    }
    void indent(int level)
    {
        m_bytes.append(2 * static_cast<std::size_t>(level), ' ');
        spill();
    }
    void name(const XMLCh* text) { utf8(text, XMLString::stringLen(text)); }
    // The serializer's escapes: in a text &, < and >; in an attribute value &, < and the quote.
    void escaped(const XMLCh* text, bool attribute)
    {
        if (!text)
            return;
        const XMLCh* run = text;
        for (const XMLCh* at = text;; ++at) {
            const XMLCh c = *at;
            const char* reference = nullptr;
            if (c == u'&')
                reference = "&amp;";
            else if (c == u'<')
                reference = "&lt;";
            else if (c == u'>' && !attribute)
                reference = "&gt;";
            else if (c == u'"' && attribute)
                reference = "&quot;";
            else if (c != 0)
                continue;
            utf8(run, static_cast<std::size_t>(at - run));
            if (!reference)
                return;
            ascii(reference);
            run = at + 1;
        }
    }
    long lines() const { return m_lines; }
    void finish()
    {
        if (!m_bytes.empty())
            m_target.writeChars(reinterpret_cast<const XMLByte*>(m_bytes.data()), m_bytes.size(), nullptr);
        m_bytes.clear();
    }

private:
    static constexpr std::size_t kPiece = 4096;

    // Names and most texts are ASCII, which is copied as it is; the rest is converted.
    void utf8(const XMLCh* text, std::size_t units)
    {
        const std::size_t at = m_bytes.size();
        m_bytes.resize(at + 3 * units);
        char* out = m_bytes.data() + at;
        std::size_t ascii = 0;
        while (ascii < units && text[ascii] < 0x80) {
            out[ascii] = static_cast<char>(text[ascii]);
            ++ascii;
        }
        const std::size_t rest = ascii == units ? 0
                                                : platform::text::Utf16ToUtf8(std::u16string_view(text + ascii, units - ascii),
                                                                              out + ascii, 3 * units - ascii);
        m_bytes.resize(at + ascii + rest);
        spill();
    }
    void spill()
    {
        if (m_bytes.size() >= kPiece)
            finish();
    }

    SinkTarget& m_target;
    std::string m_bytes;
    long m_lines = 0;
};

// The serializer writes a blank line before each element of the first level below the
// document's element and before that element's end tag (its parameter for the first level,
// which is on unless it is set off; the library never sets it).
constexpr bool FirstLevelBlankLines = true;

} // namespace

bool WritePlain(const DOMDocument& document, const Preparation& preparation, SinkTarget& target)
{
    if (!preparation.plain())
        return false;
    const XMLCh* version = document.getXmlVersion();
    if (version && *version && !XMLString::equals(version, XMLUni::fgVersion1_0))
        return false;
    const XMLCh* encoding = document.getXmlEncoding();
    if (encoding && *encoding && !XMLString::equals(encoding, XMLUni::fgUTF8EncodingString))
        return false;
    const DOMElement* root = document.getDocumentElement();
    if (!root)
        return false;

    PlainOutput out(target);
    out.ascii("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"");
    out.ascii(document.getXmlStandalone() ? "yes" : "no");
    out.ascii("\" ?>");

    // The elements open on the way down, with their level and the line their start tag is on.
    struct Open {
        const DOMNode* element;
        int level;
        long line;
    };
    std::vector<Open> open;
    // Writes an element's start tag; true when it has children (it is open then).
    const auto start = [&](const DOMNode* element, int level) {
        if (level == 1 && FirstLevelBlankLines)
            out.newLine();
        out.newLine();
        out.indent(level);
        const long line = out.lines();
        out.ascii("<");
        out.name(element->getNodeName());
        const DOMNamedNodeMap* attributes = element->getAttributes();
        const XMLSize_t count = attributes ? attributes->getLength() : 0;
        for (XMLSize_t i = 0; i < count; ++i) {
            const DOMNode* attribute = attributes->item(i);
            out.ascii(" ");
            out.name(attribute->getNodeName());
            out.ascii("=\"");
            out.escaped(attribute->getNodeValue(), true);
            out.ascii("\"");
        }
        if (!element->getFirstChild()) {
            out.ascii("/>");
            return false;
        }
        out.ascii(">");
        open.push_back({element, level, line});
        return true;
    };
    // An element that took more than one line ends on a line of its own.
    const auto end = [&](const Open& element) {
        if (element.line != out.lines()) {
            out.newLine();
            if (element.level == 0 && FirstLevelBlankLines)
                out.newLine();
            out.indent(element.level);
        }
        out.ascii("</");
        out.name(element.element->getNodeName());
        out.ascii(">");
    };

    XML_XercesPrivate::ChildWalk walk;
    const DOMNode* node = start(root, 0) ? root->getFirstChild() : nullptr;
    while (!open.empty()) {
        unsigned char type = 0;
        if (!node) {
            const Open done = open.back();
            open.pop_back();
            end(done);
            if (!open.empty())
                node = walk.next(done.element, type);
            continue;
        }
        const DOMNode* next = walk.next(node, type);
        if (type == DOMNode::TEXT_NODE)
            out.escaped(node->getNodeValue(), false);
        else if (start(node, open.back().level + 1))
            next = node->getFirstChild();
        node = next;
    }
    out.newLine();
    out.finish();
    return true;
}

FileSink::FileSink(const std::string& path) : m_replacement(path, InPlaceAllowed()), m_error(m_replacement.Error()) {}

bool FileSink::write(const char* bytes, std::size_t count)
{
    if (m_error == 0)
        m_error = m_replacement.Write(std::string_view(bytes, count));
    return m_error == 0;
}

int FileSink::commit()
{
    if (m_error != 0)
        return m_error;
    m_error = m_replacement.Commit();
    return m_error;
}

namespace {

bool NeedsByteOrderMark(const XMLCh* encoding)
{
    for (const XMLCh* name : {u"UTF-16", u"UCS-4", u"ISO-10646-UCS-4", u"ISO-10646-UCS-2", u"UCS-2"})
        if (XMLString::compareIString(encoding, name) == 0)
            return true;
    return false;
}

// The quotation mark that an identifier can be written in: 0 when it holds both.
XMLCh QuoteFor(const XMLCh* id)
{
    if (XMLString::indexOf(id, u'"') < 0)
        return u'"';
    return XMLString::indexOf(id, u'\'') < 0 ? u'\'' : 0;
}

void AppendQuoted(std::u16string& line, const XMLCh* id, XMLCh quote)
{
    line += u' ';
    line += quote;
    line += id;
    line += quote;
}

} // namespace

bool ReadsBack(const DOMDocument* document)
{
    const char* why = nullptr;
    if (!XML_XercesHandles::HoldsOnlyWhatADocumentMay(document))
        why = "it holds text or a second element beside its element";
    else if (!document->getDocumentElement())
        why = "it has no element";
    if (!why)
        return true;
    std::cerr << "The document cannot be written: " << why << ", and would not read again." << std::endl;
    return false;
}

void SetEncoding(DOMLSOutput& output, DOMConfiguration& configuration, const XMLCh* encoding)
{
    std::u16string name = encoding && *encoding ? encoding : XMLUni::fgUTF8EncodingString;
    for (const std::u16string_view order : {u" (LE)", u" (BE)"})
        if (name.size() > order.size() && std::u16string_view(name).substr(name.size() - order.size()) == order)
            name.erase(name.size() - order.size());
    output.setEncoding(name.c_str());
    // The output keeps its own copy of the name.
    if (NeedsByteOrderMark(name.c_str()) && configuration.canSetParameter(XMLUni::fgDOMWRTBOM, true))
        configuration.setParameter(XMLUni::fgDOMWRTBOM, true);
}

DoctypeLine::DoctypeLine(DOMDocument* document)
{
    DOMDocumentType* doctype = document ? document->getDoctype() : nullptr;
    XML_XercesPrivate::DoctypeFields fields(doctype);
    if (!fields.valid())
        return;
    const XMLCh* publicId = doctype->getPublicId();
    const XMLCh* systemId = doctype->getSystemId();
    const bool hasPublic = publicId && *publicId;
    const bool hasSystem = systemId && *systemId;
    const XMLCh publicQuote = hasPublic ? QuoteFor(publicId) : u'"';
    const XMLCh systemQuote = hasSystem ? QuoteFor(systemId) : u'"';
    if (publicQuote == u'"' && systemQuote == u'"')
        return; // the serializer's own line is right
    if (!publicQuote || !systemQuote) {
        m_failure = "the document type's identifier " + XML_Text::ToUtf8(publicQuote ? systemId : publicId) +
                    " holds both quotation marks and cannot be written";
        return;
    }
    // The name is written as it stands: the identifiers follow it there, and the serializer
    // writes none of its own.
    m_line = doctype->getName();
    if (hasPublic) {
        m_line += u" PUBLIC";
        AppendQuoted(m_line, publicId, publicQuote);
    } else {
        m_line += u" SYSTEM";
    }
    if (hasSystem)
        AppendQuoted(m_line, systemId, systemQuote);
    m_doctype = doctype;
    m_name = std::exchange(fields.name(), m_line.c_str());
    m_publicId = std::exchange(fields.publicId(), nullptr);
    m_systemId = std::exchange(fields.systemId(), nullptr);
}

DoctypeLine::~DoctypeLine()
{
    XML_XercesPrivate::DoctypeFields fields(m_doctype);
    if (!fields.valid())
        return;
    fields.name() = m_name;
    fields.publicId() = m_publicId;
    fields.systemId() = m_systemId;
}

} // namespace XML_Write
