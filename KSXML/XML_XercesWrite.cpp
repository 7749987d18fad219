#include "KSXML/XML_XercesWrite.h"

#include <algorithm>
#include <string_view>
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
DOMNode* Following(DOMNode* node, std::uint64_t& depth)
{
    for (;;) {
        if (DOMNode* next = node->getNextSibling())
            return next;
        if (depth == 0)
            return nullptr;
        node = node->getParentNode();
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
    DOMNode* node = document->getFirstChild();
    while (node) {
        ++nodes;
        // Two blanks a level before a start tag, and as many before its end tag.
        indentation += 4 * depth;
        const DOMNode::NodeType type = node->getNodeType();
        if (type == DOMNode::CDATA_SECTION_NODE)
            split(static_cast<DOMCDATASection*>(node));
        DOMNode* first = type == DOMNode::ELEMENT_NODE ? node->getFirstChild() : nullptr;
        if (first) {
            node = first;
            ++depth;
            continue;
        }
        node = Following(node, depth);
    }
    m_prettyPrint = indentation <= std::max(IndentBudget, nodes * IndentPerNode);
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

} // namespace XML_Write
