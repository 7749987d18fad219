// The assumptions of XML_XercesPrivate.h about the parser library's private layout, each checked
// against the parser's public calls: a version of the parser library that moves a field fails
// here rather than giving lists, walks or writers wrong nodes.
#include "KSXML/XML_XercesPrivate.h"
#include "KSXML/tests/XML_TestSupport.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <initializer_list>
#include <memory>
#include <string>

using namespace XERCES_CPP_NAMESPACE;

namespace {

// The parser library held for one test, with a document of its own.
class XercesPrivateTest : public ::testing::Test {
protected:
    // Initialize and Terminate calls are counted in Xerces, so each test pairs one with the other
    // and leaves no use of the library behind.
    void SetUp() override
    {
        XMLPlatformUtils::Initialize();
        // Without arguments createDocument gives a document with no root element, so a test that
        // needs a tree appends its own root first.
        m_document = DOMImplementationRegistry::getDOMImplementation(u"Core")->createDocument();
    }
    void TearDown() override
    {
        // The release must come before Terminate, since the document's memory is managed by the
        // library that Terminate shuts down.
        m_document->release();
        XMLPlatformUtils::Terminate();
    }
    DOMDocument* m_document = nullptr;
};

TEST_F(XercesPrivateTest, ChangeCounterIsTheOneTheDocumentCounts)
{
    // A pointer into the document rather than a copied number: the later reads of *counter see
    // each change without asking for the counter again.
    const int* counter = XML_XercesPrivate::ChangeCounterOf(m_document);
    ASSERT_NE(counter, nullptr);
    // The count is not part of the public DOMDocument interface, so the cast to the implementation
    // class is what gives an independent value to compare with.
    const auto* impl = dynamic_cast<const DOMDocumentImpl*>(m_document);
    ASSERT_NE(impl, nullptr);
    EXPECT_EQ(*counter, impl->changes());
    DOMElement* root = m_document->createElement(u"Root");
    m_document->appendChild(root);
    const int afterAppend = *counter;
    EXPECT_EQ(afterAppend, impl->changes());
    root->appendChild(m_document->createTextNode(u"x"));
    // A rise is demanded as well as equality, because a counter that stood still could not tell a
    // reader that the tree has changed.
    EXPECT_GT(*counter, afterAppend);
    EXPECT_EQ(*counter, impl->changes());
    root->setAttribute(u"a", u"1");
    EXPECT_EQ(*counter, impl->changes());
}

TEST_F(XercesPrivateTest, ChildWalkGivesTheSiblingsAndTypesTheNodesGive)
{
    DOMElement* root = m_document->createElement(u"Root");
    m_document->appendChild(root);
    // Every kind a parent may hold, and the element classes with and without namespace, each
    // followed by another node so that every sibling field is read.
    root->appendChild(m_document->createElement(u"Plain"));
    root->appendChild(m_document->createElementNS(u"urn:a", u"a:Named"));
    root->appendChild(m_document->createTextNode(u"text"));
    root->appendChild(m_document->createCDATASection(u"cdata"));
    root->appendChild(m_document->createComment(u"comment"));
    root->appendChild(m_document->createProcessingInstruction(u"pi", u"data"));
    // The last child has no sibling after it, so the comparison below also covers the null that
    // ends a walk.
    root->appendChild(m_document->createTextNode(u"last"));
    XML_XercesPrivate::ChildWalk walk;
    int fieldsRead = 0;
    for (DOMNode* child = root->getFirstChild(); child; child = child->getNextSibling()) {
        // No DOM node type has the value 0 (elements are 1), so a walk that left the type unset
        // would fail the second check.
        unsigned char type = 0;
        EXPECT_EQ(walk.next(child, type), child->getNextSibling());
        EXPECT_EQ(type, child->getNodeType());
        fieldsRead += XML_XercesPrivate::ChildWalk::ReadsField(child);
    }
    // The element, the element with namespace and both texts: the walk's fast way must apply
    // to the parser's own classes, else a walk loses its speed without a word.
    EXPECT_EQ(fieldsRead, 4);
}

// Xerces keeps the owner document in the parent field of a node that has no parent, so reading
// that field alone would give the document for a loose node. The nodes cover both states: held by
// the document, an element or a fragment, never appended, and appended but removed again.
TEST_F(XercesPrivateTest, ParentOfIsTheParentTheNodesGive)
{
    DOMElement* root = m_document->createElement(u"Root");
    m_document->appendChild(root);
    DOMElement* plain = m_document->createElement(u"Plain");
    DOMElement* named = m_document->createElementNS(u"urn:a", u"a:Named");
    DOMText* text = m_document->createTextNode(u"t");
    DOMText* looseText = m_document->createTextNode(u"lose");
    DOMElement* loose = m_document->createElement(u"Loose");
    DOMDocumentFragment* fragment = m_document->createDocumentFragment();
    DOMElement* inFragment = m_document->createElement(u"InFragment");
    root->appendChild(plain);
    plain->appendChild(named);
    named->appendChild(text);
    fragment->appendChild(inFragment);
    // Unlike the loose nodes this one had a parent before, so its answer must change back to null
    // on removal.
    DOMElement* removed = m_document->createElement(u"Removed");
    root->appendChild(removed);
    root->removeChild(removed);
    // The list type is spelled out because the pointers have different types, from which no common
    // element type can be deduced.
    for (const DOMNode* node : std::initializer_list<const DOMNode*>{
             root, plain, named, text, looseText, loose, inFragment, removed, m_document, fragment}) {
        EXPECT_EQ(XML_XercesPrivate::ChildWalk::ParentOf(node), node->getParentNode());
    }
    // These expectations name the parent outright, so they hold without relying on what
    // getParentNode answers.
    EXPECT_EQ(XML_XercesPrivate::ChildWalk::ParentOf(named), plain);
    EXPECT_EQ(XML_XercesPrivate::ChildWalk::ParentOf(loose), nullptr);
    EXPECT_EQ(XML_XercesPrivate::ChildWalk::ParentOf(text), named);
    EXPECT_EQ(XML_XercesPrivate::ChildWalk::ParentOf(looseText), nullptr);
}

// The nodes here are built by the parser rather than by create calls. The parser owns the
// document, so nothing is released by hand, and as a local it is gone before TearDown ends the
// library.
TEST_F(XercesPrivateTest, ChildWalkFollowsTheNodesOfAParsedDocument)
{
    const std::string text = "<R xmlns:p=\"urn:p\"><a/>t<p:b/><![CDATA[c]]><!--k--><?p d?><c>x</c>u</R>";
    XercesDOMParser parser;
    parser.setDoNamespaces(true);
    // The source reads the bytes in place and does not take them over, so the text must outlive
    // the parse.
    MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()), text.size(), "test");
    parser.parse(source);
    const DOMDocument* document = parser.getDocument();
    ASSERT_NE(document, nullptr);
    ASSERT_NE(XML_XercesPrivate::ChangeCounterOf(document), nullptr);
    XML_XercesPrivate::ChildWalk walk;
    int children = 0;
    for (DOMNode* child = document->getDocumentElement()->getFirstChild(); child; child = child->getNextSibling()) {
        unsigned char type = 0;
        EXPECT_EQ(walk.next(child, type), child->getNextSibling());
        EXPECT_EQ(type, child->getNodeType());
        ++children;
    }
    // The direct children are a, "t", p:b, the CDATA section, the comment, the processing
    // instruction, c and "u"; the "x" inside c is not counted.
    EXPECT_EQ(children, 8);
}

TEST_F(XercesPrivateTest, DoctypeFieldsAreWhatTheDocumentTypeAnswers)
{
    DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(u"Core");
    DOMDocumentType* doctype = implementation->createDocumentType(u"Root", u"-//P//EN", u"s.dtd");
    DOMDocument* document = implementation->createDocument(nullptr, u"Root", doctype);
    XML_XercesPrivate::DoctypeFields fields(doctype);
    ASSERT_TRUE(fields.valid());
    // These three compare addresses, not characters: the fields must hold the very pointers that
    // the document type gives out.
    EXPECT_EQ(fields.name(), doctype->getName());
    EXPECT_EQ(fields.publicId(), doctype->getPublicId());
    EXPECT_EQ(fields.systemId(), doctype->getSystemId());
    // What the writer sets is what the document type answers then.
    const XMLCh* const name = fields.name();
    // The accessor gives the field itself, so the assignment changes the document type. The
    // literal may have another address elsewhere, hence the comparison by characters below.
    fields.name() = u"Other";
    EXPECT_TRUE(XMLString::equals(doctype->getName(), u"Other"));
    // The saved pointer goes back before the release, so that the document type ends with its own
    // name and not with a literal.
    fields.name() = name;
    EXPECT_TRUE(XMLString::equals(doctype->getName(), u"Root"));
    // The document took over the document type when it was created with it, so this one release
    // covers both.
    document->release();
}

TEST_F(XercesPrivateTest, StandaloneFlagIsTheOneTheScannerAnswers)
{
    // The scanner accessor is protected in the parser class; the using declaration makes it public
    // here.
    struct Parser : XercesDOMParser {
        using XercesDOMParser::getScanner;
    } parser;
    XMLScanner* scanner = parser.getScanner();
    // The flag must start as false, otherwise the check after the call would prove nothing.
    ASSERT_FALSE(scanner->getStandalone());
    XML_XercesPrivate::SetStandalone(*scanner);
    EXPECT_TRUE(scanner->getStandalone());
}

} // namespace
