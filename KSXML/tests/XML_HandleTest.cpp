/*
 * Checks what the DOM handle classes return, what they write into their outputs and what the tree
 * holds afterwards. Documents come from Parse or Create; ChildAt reaches a node, and constructing
 * an element, text or CDATA handle from it gives access to the operations of that kind. Handles
 * only stand for nodes, so a change made through one is seen through the others on the same node,
 * and copies of a document handle share a status as well. Node lists are read before and after
 * changes to the tree, because they must follow it. The helpers Letter, ItemNames, Reading and
 * OwnReading shrink nodes to short strings, so that one comparison covers order, kind and content.
 */
#include "KSXML/XML_DOM.h"
#include "KSXML/XML_DOMImp.h"
#include "KSXML/tests/XML_TestSupport.h"

#include <xercesc/dom/DOMException.hpp>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace xmltest;

namespace {

// A document <Root><Version>7</Version><Item a="1" b="x"/></Root> and handles into it.
struct Sample {
    // The members are initialised in the order they are declared, and each one is reached through
    // an earlier one: versionText needs version, which needs root, which needs document.
    // Reordering them would read handles that are not yet constructed.
    XML_DOMDocument document = Parse("<Root><Version>7</Version><Item a=\"1\" b=\"x\"/></Root>");
    XML_DOMElement root = document.getDocumentElement();
    XML_DOMElement version = XML_DOMElement(ChildAt(root, 0));
    XML_DOMElement item = XML_DOMElement(ChildAt(root, 1));
    XML_DOMText versionText = XML_DOMText(ChildAt(version, 0));
};

} // namespace

TEST(XmlHandle, NullNodeHandleAnswersWithCodes)
{
    XML_DOMNode node;
    XML_DOMNode out;
    XML_DOMNodeList list;
    XML_DOMDocument owner;
    KS::CKSString name;
    // The text in the buffer shows that a getter answering Empty has not written even a
    // terminator.
    char buffer[8] = "keep";
    EXPECT_NE(node.isNull(), 0);
    EXPECT_EQ(node.getErrorStatus(), XML_DOM::NoImplementation);
    EXPECT_EQ(node.getNodeType(), XML_DOM::NO_NODE);
    EXPECT_EQ(node.getParentNode(out), XML_DOM::NullHandle);
    EXPECT_EQ(node.getChildNodes(list), XML_DOM::NullHandle);
    EXPECT_EQ(node.getNodeName(name), XML_DOM::Empty);
    EXPECT_EQ(node.getNodeName(buffer, sizeof buffer), XML_DOM::Empty);
    EXPECT_STREQ(buffer, "keep");
    // The owner document is the exception among the navigation calls: a null handle gives
    // InvalidArgument here, not NullHandle.
    EXPECT_EQ(node.getOwnerDocument(owner), XML_DOM::InvalidArgument);
    EXPECT_EQ(node.getChildNodeAt("x", out), XML_DOM::NullHandle);
    EXPECT_EQ(node.appendChild(out), XML_DOM::NullHandle);
    // Both arguments are null handles too, yet the answer is NullHandle: the handle itself is
    // checked before its arguments. On a valid handle, null arguments give InvalidArgument, as
    // TreeOperations shows.
    EXPECT_EQ(node.insertBefore(out, out), XML_DOM::NullHandle);
    EXPECT_EQ(node.replaceChild(out, out), XML_DOM::NullHandle);
    EXPECT_EQ(node.removeChild(out), XML_DOM::NullHandle);
    EXPECT_NE(node.cloneNode(true).isNull(), 0);

    XML_DOMElement element;
    // Writing an attribute or a text element through a null element gives InvalidArgument, while
    // removing and reading give Empty and the counts are 0. Callers that tell these codes apart
    // depend on the difference.
    EXPECT_EQ(element.setAttribute("a", "b"), XML_DOM::InvalidArgument);
    EXPECT_EQ(element.appendTextElement("a", "b"), XML_DOM::InvalidArgument);
    EXPECT_EQ(element.removeAttribute("a"), XML_DOM::Empty);
    EXPECT_EQ(element.getTagName(name), XML_DOM::Empty);
    EXPECT_EQ(element.getNumAttributes(), 0);
    EXPECT_EQ(element.getElementsByTagName("*", list), 0);

    XML_DOMDocument document;
    EXPECT_EQ(document.GetStatus(), XML_DOMDocument::DOC_EMPTY);
    EXPECT_NE(document.getDocumentElement().isNull(), 0);
    EXPECT_NE(document.createElement("a").isNull(), 0);
    // A failed create reports through the handle it returns: the handle is null and its error
    // status says NoImplementation.
    EXPECT_EQ(document.createElement("a").getErrorStatus(), XML_DOM::NoImplementation);
    EXPECT_NE(document.createTextNode("a").isNull(), 0);
    EXPECT_NE(document.createCDataTextNode("a").isNull(), 0);
}

TEST(XmlHandle, CheckString)
{
    // The flag decides only about the empty text. A null pointer is InvalidArgument with either
    // value, and a text with content passes with either.
    struct Case {
        const char* text;
        int allowEmpty;
        XML_DOM::Error expected;
    } cases[] = {
        {nullptr, 0, XML_DOM::InvalidArgument}, {nullptr, 1, XML_DOM::InvalidArgument},
        {"", 0, XML_DOM::Empty},                {"", 1, XML_DOM::NoError},
        {"x", 0, XML_DOM::NoError},             {"x", 1, XML_DOM::NoError},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XML_DOM::checkString(c.text, c.allowEmpty), c.expected)
            << (c.text ? c.text : "(null)") << " " << c.allowEmpty;
}

TEST(XmlHandle, SetAttributeChecksInOrder)
{
    Sample s;
    // The name is judged before the value: an empty name with a null value gives Empty, the answer
    // for the name, and not InvalidArgument. An empty value is allowed, an empty name is not.
    struct Case {
        const char* name;
        const char* value;
        XML_DOM::Error expected;
    } cases[] = {
        {"a", "", XML_DOM::NoError},       {"", "v", XML_DOM::Empty},
        {nullptr, "v", XML_DOM::InvalidArgument}, {"a", nullptr, XML_DOM::InvalidArgument},
        {nullptr, nullptr, XML_DOM::InvalidArgument}, {"", nullptr, XML_DOM::Empty},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.item.setAttribute(c.name, c.value), c.expected);
    // The first case stored the empty text over the parsed "1", and the later cases were refused
    // without changing it. Reading therefore has to succeed and replace "old" by nothing.
    KS::CKSString value("old");
    EXPECT_EQ(s.item.getAttribute("a", value), XML_DOM::NoError);
    EXPECT_EQ(Text(value), "");

    // A handle of the element class on a text node reports the kind mismatch.
    XML_DOMElement onText(s.versionText);
    EXPECT_EQ(onText.setAttribute("a", "b"), XML_DOM::InvalidArgument);
    EXPECT_EQ(onText.appendTextElement("a", "b"), XML_DOM::InvalidArgument);
    EXPECT_EQ(onText.removeAttribute("a"), XML_DOM::Empty);
    EXPECT_EQ(onText.getNumAttributes(), 0);
    EXPECT_EQ(onText.getTagName(value), XML_DOM::Empty);
}

TEST(XmlHandle, AttributesReadAndRemove)
{
    Sample s;
    ASSERT_EQ(s.item.getNumAttributes(), 2);
    KS::CKSString name;
    KS::CKSString value;
    // Attribute indexes count from 0, so 1 is the second and last of the two.
    EXPECT_EQ(s.item.getAttributeNameAt(1, name), XML_DOM::NoError);
    EXPECT_EQ(s.item.getAttributeValueAt(1, value), XML_DOM::NoError);
    EXPECT_EQ(Text(name), "b");
    EXPECT_EQ(Text(value), "x");
    // These are the indexes just outside the valid range 0 to 1. Both getters must answer Empty
    // and leave the caller's string alone.
    for (long index : {-1L, 2L}) {
        KS::CKSString untouched("u");
        EXPECT_EQ(s.item.getAttributeNameAt(index, untouched), XML_DOM::Empty);
        EXPECT_EQ(s.item.getAttributeValueAt(index, untouched), XML_DOM::Empty);
        EXPECT_EQ(Text(untouched), "u");
    }
    EXPECT_EQ(s.item.getAttribute("missing", value), XML_DOM::Empty);
    EXPECT_EQ(s.item.removeAttribute("a"), XML_DOM::NoError);
    // Removing an attribute that is no longer there succeeds as well, so a caller need not ask
    // first. Only an unusable name is refused, and the count falls by one in total.
    EXPECT_EQ(s.item.removeAttribute("a"), XML_DOM::NoError);
    EXPECT_EQ(s.item.removeAttribute(""), XML_DOM::Empty);
    EXPECT_EQ(s.item.removeAttribute(nullptr), XML_DOM::InvalidArgument);
    EXPECT_EQ(s.item.getNumAttributes(), 1);
}

TEST(XmlHandle, TypedAttributes)
{
    XML_DOMDocument document = Create("Root");
    XML_DOMElement root = document.getDocumentElement();
    // A comma is taken as the decimal sign, so this text reads as 2.75.
    root.setAttribute("comma", "2,75");
    root.setAttribute("word", "abc");
    root.setAttribute("long", "-42");
    root.setAttribute("ulong", "4294967295");
    root.setAttribute("mixed", "12a");
    root.setAttribute("empty", "");

    double d = -1;
    EXPECT_EQ(root.getAttribute("comma", d), XML_DOM::NoError);
    EXPECT_DOUBLE_EQ(d, 2.75);
    // No number, no attribute and an empty attribute all give the same code. The output keeps its
    // old value, which lets a caller put a default there before the call.
    for (const char* bad : {"word", "missing", "empty"}) {
        double untouched = 9.5;
        EXPECT_EQ(root.getAttribute(bad, untouched), XML_DOM::Empty) << bad;
        EXPECT_EQ(untouched, 9.5);
    }
    long l = 0;
    EXPECT_EQ(root.getAttribute("long", l), XML_DOM::NoError);
    EXPECT_EQ(l, -42);
    // The output is set to 5 first, so that a partial result from "12a" would show. The whole text
    // must be a number; its leading 12 is not enough.
    l = 5;
    EXPECT_EQ(root.getAttribute("mixed", l), XML_DOM::Empty);
    EXPECT_EQ(l, 5);
    unsigned long ul = 0;
    EXPECT_EQ(root.getAttribute("ulong", ul), XML_DOM::NoError);
    // This is the largest value of 32 unsigned bits, so it must not pass through a signed 32-bit
    // number on its way.
    EXPECT_EQ(ul, 4294967295UL);
    // The text -42 is refused for an unsigned output instead of wrapping round to a large number.
    EXPECT_EQ(root.getAttribute("long", ul), XML_DOM::Empty);
}

TEST(XmlHandle, BufferSizesAndMaximums)
{
    XML_DOMDocument document = Create("Version");
    XML_DOMElement root = document.getDocumentElement();
    char buffer[16];

    std::memset(buffer, '#', sizeof buffer);
    // getNodeName takes the size of the buffer, with the terminator counted in: a size of 4 leaves
    // room for three characters, "Ver".
    EXPECT_EQ(root.getNodeName(buffer, 4), XML_DOM::NoError);
    EXPECT_STREQ(buffer, "Ver");

    std::memset(buffer, '#', sizeof buffer);
    // getTagName takes the greatest number of characters, with the terminator added on top: 4
    // gives "Vers" in bytes 0 to 3, the terminator in byte 4, and byte 5 stays as it was. A buffer
    // must therefore be one byte larger than this argument.
    EXPECT_EQ(root.getTagName(buffer, 4), XML_DOM::NoError);
    EXPECT_STREQ(buffer, "Vers");
    EXPECT_EQ(buffer[5], '#');

    std::memset(buffer, '#', sizeof buffer);
    // A size of 1 holds the terminator alone, which still counts as success.
    EXPECT_EQ(root.getNodeName(buffer, 1), XML_DOM::NoError);
    EXPECT_STREQ(buffer, "");

    // A size of 0 or less and a negative maximum write nothing.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(root.getNodeName(buffer, 0), XML_DOM::Empty);
    EXPECT_EQ(root.getNodeName(buffer, -3), XML_DOM::Empty);
    EXPECT_EQ(root.getTagName(buffer, -1), XML_DOM::Empty);
    root.setAttribute("a", "value");
    EXPECT_EQ(root.getAttribute("a", buffer, -1), XML_DOM::Empty);
    EXPECT_EQ(root.getAttributeValueAt(0, buffer, -1), XML_DOM::Empty);
    EXPECT_EQ(root.getAttributeNameAt(0, buffer, -1), XML_DOM::Empty);
    EXPECT_EQ(buffer[0], '#');
    // A null buffer is answered with Empty by both kinds of getter, whatever size is given.
    EXPECT_EQ(root.getTagName(nullptr, 5), XML_DOM::Empty);
    EXPECT_EQ(root.getNodeName(nullptr, 5), XML_DOM::Empty);

    // The attribute getters count like getTagName, without the terminator: 3 gives the three
    // characters "val".
    EXPECT_EQ(root.getAttribute("a", buffer, 3), XML_DOM::NoError);
    EXPECT_STREQ(buffer, "val");
    EXPECT_EQ(root.getAttributeNameAt(0, buffer, 10), XML_DOM::NoError);
    EXPECT_STREQ(buffer, "a");
}

// A maximum of 0 leaves room for the terminator alone: every getter with a maximum writes the
// empty text and succeeds.
TEST(XmlHandle, AMaximumOfZeroGivesTheEmptyText)
{
    XML_DOMDocument document = Parse("<R a=\"value\"><T>text</T><C><![CDATA[cdata]]></C></R>");
    XML_DOMElement root = document.getDocumentElement();
    const XML_DOMElement textHolder(ChildAt(root, 0));
    const XML_DOMElement cdataHolder(ChildAt(root, 1));
    const XML_DOMText text(ChildAt(textHolder, 0));
    const XML_DOMCDATA cdata(ChildAt(cdataHolder, 0));
    // The getters differ in their signatures, so each is wrapped in a function that takes just the
    // buffer. The CDATA getter takes an unsigned maximum, hence the 0u.
    struct Case {
        const char* name;
        std::function<XML_DOM::Error(char*)> get;
    } cases[] = {
        {"getTagName", [&](char* b) { return root.getTagName(b, 0); }},
        {"getAttribute", [&](char* b) { return root.getAttribute("a", b, 0); }},
        {"getAttributeNameAt", [&](char* b) { return root.getAttributeNameAt(0, b, 0); }},
        {"getAttributeValueAt", [&](char* b) { return root.getAttributeValueAt(0, b, 0); }},
        {"getChildTextValue", [&](char* b) { return textHolder.getChildTextValue(b, 0); }},
        {"getChildCDATAValue", [&](char* b) { return cdataHolder.getChildCDATAValue(b, 0); }},
        {"XML_DOMText::getValue", [&](char* b) { return text.getValue(b, 0); }},
        {"XML_DOMCDATA::getValue", [&](char* b) { return cdata.getValue(b, 0u); }},
    };
    for (const Case& c : cases) {
        // Four marks without a terminator: the first must become the terminator, and the second
        // must survive, which shows that a single byte was written.
        char buffer[4] = {'#', '#', '#', '#'};
        EXPECT_EQ(c.get(buffer), XML_DOM::NoError) << c.name;
        EXPECT_EQ(buffer[0], '\0') << c.name;
        EXPECT_EQ(buffer[1], '#') << c.name;
    }
}

TEST(XmlHandle, BuffersNeverSplitACharacter)
{
    XML_DOMDocument document = Create("Root");
    XML_DOMElement root = document.getDocumentElement();
    ASSERT_EQ(root.setAttribute("a", "\xC3\x84pfel"), XML_DOM::NoError); // "Äpfel"
    // The maximum counts bytes, and the first letter takes two of them. With 1 it does not fit and
    // nothing is copied; with 2 it fits exactly; with 3 the p follows. With 100 the whole value
    // comes, six bytes and a terminator, which the buffer of 16 holds.
    struct Case {
        long max;
        const char* expected;
    } cases[] = {{1, ""}, {2, "\xC3\x84"}, {3, "\xC3\x84p"}, {100, "\xC3\x84pfel"}};
    for (const Case& c : cases) {
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(root.getAttribute("a", buffer, c.max), XML_DOM::NoError);
        EXPECT_STREQ(buffer, c.expected) << c.max;
    }
}

TEST(XmlHandle, NewArraysAndReleaseString)
{
    Sample s;
    char* value = nullptr;
    // This overload hands out a new array that the caller owns and has to give back through
    // releaseString.
    ASSERT_EQ(s.item.getAttribute("b", &value), XML_DOM::NoError);
    EXPECT_STREQ(value, "x");
    // The array is freed whatever the handle used for it holds.
    XML_DOMElement nothing;
    nothing.releaseString(&value);
    EXPECT_EQ(value, nullptr);
    // The pointer was set to null by the first release, so releasing it again does nothing. A null
    // argument is accepted in the same way.
    nothing.releaseString(&value);
    nothing.releaseString(nullptr);

    ASSERT_EQ(s.item.getAttributeValueAt(0, &value), XML_DOM::NoError);
    EXPECT_STREQ(value, "1");
    s.item.releaseString(&value);
    EXPECT_EQ(value, nullptr);
    // For a missing attribute no array is handed out and the pointer is still null, so there is
    // nothing to release.
    EXPECT_EQ(s.item.getAttribute("missing", &value), XML_DOM::Empty);
    EXPECT_EQ(value, nullptr);
    // The cast selects the overload that hands out an array; without a place to store the pointer
    // it answers Empty.
    EXPECT_EQ(s.item.getAttribute("b", static_cast<char**>(nullptr)), XML_DOM::Empty);
}

TEST(XmlHandle, AppendTextElementHoldsOneTextNode)
{
    XML_DOMDocument document = Create("Root");
    XML_DOMElement root = document.getDocumentElement();
    // An empty text still creates a text node, so the element has one child of size 0 and not
    // none. The checks on the first child below rely on that.
    ASSERT_EQ(root.appendTextElement("Empty", ""), XML_DOM::NoError);
    ASSERT_EQ(root.appendTextElement("Full", "a < b & c"), XML_DOM::NoError);
    EXPECT_EQ(root.appendTextElement("", "x"), XML_DOM::Empty);
    EXPECT_EQ(root.appendTextElement(nullptr, "x"), XML_DOM::InvalidArgument);
    EXPECT_EQ(root.appendTextElement("x", nullptr), XML_DOM::InvalidArgument);
    // Two children after five calls: the three refused ones left no half-built element behind.
    ASSERT_EQ(ChildCount(root), 2);

    XML_DOMElement empty(ChildAt(root, 0));
    ASSERT_EQ(ChildCount(empty), 1);
    XML_DOMText text(ChildAt(empty, 0));
    EXPECT_EQ(text.getNodeType(), XML_DOM::TEXT_NODE);
    EXPECT_EQ(text.GetSize(), 0u);

    KS::CKSString value;
    // The value is held unescaped, so it reads back as it was given. The escapes for < and &
    // appear only in the written document.
    EXPECT_EQ(XML_DOMElement(ChildAt(root, 1)).getChildTextValue(value), XML_DOM::NoError);
    EXPECT_EQ(Text(value), "a < b & c");
    EXPECT_NE(Write(document).find("<Full>a &lt; b &amp; c</Full>"), std::string::npos);
}

// Name and text of a CDATA element are taken as they are: no text is an empty section, and a name
// that is none is the parser's to refuse.
TEST(XmlHandle, AppendCDATAElementTakesNameAndTextAsTheyAre)
{
    XML_DOMDocument document = Create("Root");
    XML_DOMElement root = document.getDocumentElement();
    ASSERT_EQ(root.appendCDATAElement("C", nullptr), XML_DOM::NoError);
    ASSERT_EQ(ChildCount(root), 1);
    // With a null text the element still gets its section as first child, empty but of the CDATA
    // kind.
    const XML_DOMNode section = ChildAt(ChildAt(root, 0), 0);
    EXPECT_EQ(section.getNodeType(), XML_DOM::CDATA_SECTION_NODE);
    EXPECT_EQ(XML_DOMCDATA(section).GetSize(), 0u);
    EXPECT_THROW(root.appendCDATAElement("", "x"), xercesc::DOMException);
    EXPECT_THROW(root.appendCDATAElement(nullptr, "x"), xercesc::DOMException);
    // The name is refused before anything is hung into the tree, so the root keeps the one element
    // from the first call.
    EXPECT_EQ(ChildCount(root), 1);
}

TEST(XmlHandle, TextAndCDATAValues)
{
    XML_DOMDocument document = Create("Root");
    XML_DOMElement root = document.getDocumentElement();
    XML_DOMText text = document.createTextNode("first");
    root.appendChild(text);
    // setValue refuses the empty text, although appendTextElement can create an empty node. The
    // node must still say "first" after both refusals.
    EXPECT_EQ(text.setValue(""), XML_DOM::Empty);
    EXPECT_EQ(text.setValue(nullptr), XML_DOM::InvalidArgument);
    KS::CKSString value;
    EXPECT_EQ(text.getValue(value), XML_DOM::NoError);
    EXPECT_EQ(Text(value), "first");
    // The literal is split before the e because a hex escape runs on as long as hex digits follow,
    // and e is one.
    EXPECT_EQ(text.setValue("gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80"), XML_DOM::NoError); // "grüße 😀"
    EXPECT_EQ(text.GetSize(), 8u); // UTF-16 units: the emoji takes two
    char buffer[32];
    // The maximum counts UTF-8 bytes, unlike GetSize. Within 5 bytes fit g, r and the two bytes of
    // ü, 4 in all; ß would make it 6, so the text ends before it.
    EXPECT_EQ(text.getValue(buffer, 5), XML_DOM::NoError);
    EXPECT_STREQ(buffer, "gr\xC3\xBC");
    EXPECT_EQ(text.getValue(buffer, -1), XML_DOM::Empty);
    // A maximum beyond 32 bits still allows the whole value.
    if constexpr (sizeof(long) > sizeof(unsigned)) {
        // The value is 4294967299. Cut down to 32 bits it would be 3 and shorten the text to "gr"
        // and the CDATA to "cda", so the full results below show that it is not cut. Where long
        // has 32 bits it could not hold this number, hence the condition around the block.
        const long huge = static_cast<long>(std::numeric_limits<unsigned>::max()) + 4;
        std::strcpy(buffer, "keep");
        EXPECT_EQ(text.getValue(buffer, huge), XML_DOM::NoError);
        EXPECT_STREQ(buffer, "gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80");
        XML_DOMElement holder = document.createElement("Holder");
        holder.appendCDATAElement("C", "cdata");
        XML_DOMElement inner(ChildAt(holder, 0));
        EXPECT_EQ(inner.getChildCDATAValue(buffer, huge), XML_DOM::NoError);
        EXPECT_STREQ(buffer, "cdata");
        // This is the largest unsigned value itself: adding one for the terminator in 32 bits
        // would wrap round to 0.
        EXPECT_EQ(inner.getChildCDATAValue(buffer, huge - 4), XML_DOM::NoError);
    }

    XML_DOMCDATA section = document.createCDataTextNode("<raw>");
    root.appendChild(section);
    // The size counts the characters of the raw text <raw>, not the escapes a text node would need
    // when written.
    EXPECT_EQ(section.GetSize(), 5u);
    EXPECT_EQ(section.getValue(buffer, 31u), XML_DOM::NoError);
    EXPECT_STREQ(buffer, "<raw>");
    EXPECT_EQ(section.setValue("]]>"), XML_DOM::NoError);

    // Handles of the wrong kind leave their outputs untouched.
    XML_DOMText textOnSection(section);
    XML_DOMCDATA sectionOnText(text);
    std::strcpy(buffer, "keep");
    // Text and CDATA are distinct kinds in both directions. Setting through the wrong class gives
    // Failure, reading gives Empty, and the size is 0.
    EXPECT_EQ(textOnSection.setValue("x"), XML_DOM::Failure);
    EXPECT_EQ(textOnSection.getValue(buffer, 10), XML_DOM::Empty);
    EXPECT_EQ(sectionOnText.getValue(buffer, 10u), XML_DOM::Empty);
    EXPECT_EQ(sectionOnText.setValue("x"), XML_DOM::Failure);
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(textOnSection.GetSize(), 0u);
}

TEST(XmlHandle, ChildValueGetters)
{
    // The children cover the cases by index: 0 holds a text, 1 and 4 a CDATA section, 2 a text
    // followed by an element, and 3 nothing. The getters answer only for a single child of the
    // fitting kind, so 2 gives Empty although it begins with a text.
    XML_DOMDocument document =
        Parse("<R><T>text</T><C><![CDATA[cdata]]></C><Two>a<b/></Two><E/><M><![CDATA[x]]></M></R>");
    XML_DOMElement root = document.getDocumentElement();
    auto child = [&](long i) { return XML_DOMElement(ChildAt(root, i)); };
    KS::CKSString value;
    char buffer[16];
    EXPECT_EQ(child(0).getChildTextValue(value), XML_DOM::NoError);
    EXPECT_EQ(Text(value), "text");
    EXPECT_EQ(child(0).getChildTextValue(buffer, 2), XML_DOM::NoError);
    EXPECT_STREQ(buffer, "te");
    EXPECT_EQ(child(1).getChildCDATAValue(buffer, 15), XML_DOM::NoError);
    EXPECT_STREQ(buffer, "cdata");
    EXPECT_EQ(child(1).getChildTextValue(value), XML_DOM::Empty);
    EXPECT_EQ(child(0).getChildCDATAValue(buffer, 15), XML_DOM::Empty);
    EXPECT_EQ(child(2).getChildTextValue(value), XML_DOM::Empty);
    EXPECT_EQ(child(3).getChildTextValue(value), XML_DOM::Empty);
    EXPECT_EQ(XML_DOMElement().getChildTextValue(value), XML_DOM::Empty);
    // The section is there and fits, so the Empty comes from the negative maximum alone.
    EXPECT_EQ(child(4).getChildCDATAValue(buffer, -1), XML_DOM::Empty);
}

TEST(XmlHandle, NodeListsAreLiveAndBounded)
{
    Sample s;
    XML_DOMNodeList children;
    ASSERT_EQ(s.root.getChildNodes(children), XML_DOM::NoError);
    EXPECT_EQ(children.length(), 2);
    XML_DOMNode node;
    EXPECT_EQ(children.item(-1, node), XML_DOM::OutOfRange);
    EXPECT_EQ(children.item(children.length(), node), XML_DOM::OutOfRange);
    EXPECT_EQ(children.item(1, node), XML_DOM::NoError);
    EXPECT_EQ(NameOf(node), "Item");
    // The list was taken before this call, yet its length grows from 2 to 3: it looks at the
    // children as they are now, not at a snapshot.
    s.root.appendTextElement("Item", "2");
    EXPECT_EQ(children.length(), 3);
    XML_DOMNodeList copy(children);
    EXPECT_EQ(copy.length(), 3);

    XML_DOMNodeList items;
    // The two are the parsed Item and the one just appended.
    EXPECT_EQ(s.root.getElementsByTagName("Item", items), 2);
    // Descendants only: the element itself is not in its list.
    EXPECT_EQ(s.document.getDocumentElement().getElementsByTagName("*", items), 3);
    // The list from the search for "*" held Version and two Items. The new Item goes one level
    // deeper and still raises the count to 4, so such a list is live through the whole subtree.
    s.item.appendTextElement("Item", "nested");
    EXPECT_EQ(items.length(), 4);

    // A list that was never filled has length 0, but asking it for an item gives InvalidArgument
    // and not OutOfRange, which is kept for lists that have a parent.
    XML_DOMNodeList none;
    EXPECT_EQ(none.length(), 0);
    EXPECT_EQ(none.item(0, node), XML_DOM::InvalidArgument);
}

namespace {

// A node as one letter: an element by the first letter of its name, a text node as "T", a node
// of any other kind as "?" (so that a node given with the wrong kind shows).
std::string Letter(const XML_DOMNode& node)
{
    switch (node.getNodeType()) {
    case XML_DOM::ELEMENT_NODE:
        return NameOf(node).substr(0, 1);
    case XML_DOM::TEXT_NODE:
        return "T";
    default:
        return "?";
    }
}

// The letters of a list's nodes, read by item in the order of indexes.
std::string ItemNames(const XML_DOMNodeList& list, const std::vector<long>& indexes)
{
    std::string names;
    // An index the list refuses becomes "-", so a wrong length shows in the string at the place
    // where it happens.
    for (const long i : indexes) {
        XML_DOMNode node;
        names += list.item(i, node) == XML_DOM::NoError ? Letter(node) : "-";
    }
    return names;
}

// The letters of an element's children as the parser holds them.
std::string ChildNames(const XML_DOMNode& node)
{
    // The children are fetched afresh through the helpers and not through the list under test, so
    // this string can serve as the reference for it.
    std::string names;
    for (long i = 0; i < ChildCount(node); ++i)
        names += Letter(ChildAt(node, i));
    return names;
}

} // namespace

// A list keeps the children it read: it still answers right, nodes and their kinds, after its
// parent's children change under it, in any direction of reading.
TEST(XmlHandle, NodeListsFollowChangesOfTheirChildren)
{
    // Each case changes the children of <r> in one way, named by its effect. "The place" is index
    // 2, the child read last before the change; changes before it, at it and behind it would each
    // upset a list that only kept its position. The attribute cases alter a child but not the row
    // of children, so there the order must stay the same.
    struct Case {
        const char* what;
        std::function<void(XML_DOMDocument&, XML_DOMElement& root)> change;
        std::string expected; // the children afterwards, one letter each
    } cases[] = {
        {"nothing", [](XML_DOMDocument&, XML_DOMElement&) {}, "abcde"},
        {"appended", [](XML_DOMDocument& d, XML_DOMElement& r) { r.appendChild(d.createElement("x")); }, "abcdex"},
        {"inserted first",
         [](XML_DOMDocument& d, XML_DOMElement& r) { r.insertBefore(d.createElement("x"), ChildAt(r, 0)); },
         "xabcde"},
        {"removed before the place", [](XML_DOMDocument&, XML_DOMElement& r) { r.removeChild(ChildAt(r, 1)); },
         "acde"},
        {"removed at the place", [](XML_DOMDocument&, XML_DOMElement& r) { r.removeChild(ChildAt(r, 2)); },
         "abde"},
        {"removed last", [](XML_DOMDocument&, XML_DOMElement& r) { r.removeChild(ChildAt(r, 4)); }, "abcd"},
        {"all removed",
         [](XML_DOMDocument&, XML_DOMElement& r) {
             // It is always the first child that goes, because the rest move up after each
             // removal. Counting an index upwards would skip every second child.
             while (ChildCount(r) > 0)
                 r.removeChild(ChildAt(r, 0));
         },
         ""},
        {"appended and removed again",
         [](XML_DOMDocument& d, XML_DOMElement& r) {
             // The handle is held in a variable because the same node is needed twice: once to
             // hang it in and once to take it out.
             const XML_DOMElement x = d.createElement("x");
             r.appendChild(x);
             r.removeChild(x);
         },
         "abcde"},
        {"moved to the end", [](XML_DOMDocument&, XML_DOMElement& r) { r.appendChild(ChildAt(r, 1)); }, "acdeb"},
        {"replaced", [](XML_DOMDocument& d, XML_DOMElement& r) { r.replaceChild(d.createElement("x"), ChildAt(r, 2)); },
         "abxde"},
        {"replaced by a text",
         [](XML_DOMDocument& d, XML_DOMElement& r) { r.replaceChild(d.createTextNode("t"), ChildAt(r, 2)); }, "abTde"},
        {"moved into a child", [](XML_DOMDocument&, XML_DOMElement& r) { ChildAt(r, 4).appendChild(ChildAt(r, 0)); },
         "bcde"},
        {"attribute set", [](XML_DOMDocument&, XML_DOMElement& r) { XML_DOMElement(ChildAt(r, 2)).setAttribute("k", "v"); },
         "abcde"},
        {"attribute removed, then a child inserted first",
         [](XML_DOMDocument& d, XML_DOMElement& r) {
             // The attribute does not exist in the freshly parsed document, and removing it is
             // allowed. The insertion that follows is then the only change to the row of children.
             XML_DOMElement(ChildAt(r, 2)).removeAttribute("k");
             XML_DOMElement(ChildAt(r, 3)).setAttribute("k", "v");
             r.insertBefore(d.createElement("x"), ChildAt(r, 0));
         },
         "xabcde"},
        {"text appended to a child", [](XML_DOMDocument&, XML_DOMElement& r) { XML_DOMElement(ChildAt(r, 2)).appendTextElement("y", "t"); },
         "abcde"},
    };
    for (const Case& c : cases) {
        // Every case starts from a new document, so the cases do not depend on each other's order.
        XML_DOMDocument document = Parse("<r><a/><b/><c/><d/><e/></r>");
        XML_DOMElement root = document.getDocumentElement();
        XML_DOMNodeList children;
        ASSERT_EQ(root.getChildNodes(children), XML_DOM::NoError);
        // Forward, backward and in jumps: the list remembers the third child last.
        EXPECT_EQ(ItemNames(children, {0, 1, 2, 3, 4}), "abcde") << c.what;
        // The last index is 2, so the list stands on the child c when the change comes.
        EXPECT_EQ(ItemNames(children, {4, 3, 2, 1, 0, 3, 1, 2}), "edcbadbc") << c.what;
        // A second list of the same parent that read the children before the change too.
        const XML_DOMNodeList earlier(children);
        // This copy reads just the first child, so its remembered place differs from that of the
        // list it was copied from.
        EXPECT_EQ(ItemNames(earlier, {0}), "a") << c.what;
        c.change(document, root);
        // The tree itself is checked first. If the change did not give the expected children,
        // comparing the lists with them would mean nothing.
        ASSERT_EQ(ChildNames(root), c.expected) << c.what;
        const long length = static_cast<long>(c.expected.size());
        EXPECT_EQ(children.length(), length) << c.what;
        // Both index rows are built from the expected length, so for the case "all removed" they
        // are empty and the lists are asked for nothing.
        std::vector<long> forward;
        std::vector<long> backward;
        for (long i = 0; i < length; ++i) {
            forward.push_back(i);
            backward.insert(backward.begin(), i);
        }
        std::string reversed(c.expected.rbegin(), c.expected.rend());
        // The remembered index is asked for first, before any other read can refresh the list.
        // After "removed at the place" the children are abde, so index 2 must now give d; with no
        // children left it must give "-".
        EXPECT_EQ(ItemNames(children, {2}), length > 2 ? c.expected.substr(2, 1) : "-") << c.what;
        EXPECT_EQ(ItemNames(children, forward), c.expected) << c.what;
        EXPECT_EQ(ItemNames(children, backward), reversed) << c.what;
        // The index equal to the length is one past the end, where a child removed from the tail
        // could still be answered from memory.
        EXPECT_EQ(ItemNames(children, {length}), "-") << c.what;
        // A copy of the list answers alike.
        XML_DOMNodeList copy(children);
        EXPECT_EQ(ItemNames(copy, forward), c.expected) << c.what;
        EXPECT_EQ(ItemNames(earlier, backward), reversed) << c.what;
    }
}

// Lists of two parents taken in turn, fresh ones and kept ones, with changes of either
// between them: each list reads its own parent's children as they stand (the document keeps
// the children read last, one parent's at a time, for the next list of that parent).
TEST(XmlHandle, ListsOfTwoParentsTakenInTurn)
{
    XML_DOMDocument document = Parse("<r><a/><b><x/><y/></b><c/></r>");
    XML_DOMElement root = document.getDocumentElement();
    XML_DOMElement inner(ChildAt(root, 1));
    XML_DOMNodeList outerList;
    XML_DOMNodeList innerList;
    ASSERT_EQ(root.getChildNodes(outerList), XML_DOM::NoError);
    ASSERT_EQ(inner.getChildNodes(innerList), XML_DOM::NoError);
    // The length is asked again in each round, so the list finds out about a change both by its
    // length and by its items.
    const auto all = [](const XML_DOMNodeList& list) {
        std::vector<long> indexes;
        for (long i = 0; i < list.length(); ++i)
            indexes.push_back(i);
        return ItemNames(list, indexes);
    };
    // Unlike the cases of the test before, the steps build on each other: outer and inner are the
    // children after this step and all those above it. The x, for example, leaves "xyz" in the
    // third step and stands at the end of the outer "abcx" from then on.
    struct Step {
        const char* what;
        std::function<void()> change;
        std::string outer;
        std::string inner;
    } steps[] = {
        {"as parsed", [] {}, "abc", "xy"},
        {"a child appended to the inner one", [&] { inner.appendChild(document.createElement("z")); }, "abc", "xyz"},
        {"a child moved from the inner one to the outer one", [&] { root.appendChild(ChildAt(inner, 0)); }, "abcx",
         "yz"},
        {"an attribute set", [&] { XML_DOMElement(ChildAt(inner, 0)).setAttribute("k", "v"); }, "abcx", "yz"},
        {"a child of the outer one removed", [&] { root.removeChild(ChildAt(root, 0)); }, "bcx", "yz"},
        {"a text put in place of a child of the inner one",
         [&] { inner.replaceChild(document.createTextNode("t"), ChildAt(inner, 1)); }, "bcx", "yT"},
        // The inner one's children then outnumber the outer one's by far, so that each list
        // reads its children into the room of the other's.
        {"many children appended to the inner one",
         [&] {
             // With 300 more the inner parent has 302 children against three of the outer one.
             for (int i = 0; i < 300; ++i)
                 inner.appendChild(document.createElement("z"));
         },
         "bcx", "yT" + std::string(300, 'z')},
        {"the inner one's children removed but one",
         [&] {
             // Index 1 is removed until a single child is left, so the y at index 0 is the one
             // that stays. The list shrinks from 302 to 1 while the outer one is unchanged.
             while (ChildCount(inner) > 1)
                 inner.removeChild(ChildAt(inner, 1));
         },
         "bcx", "y"},
    };
    for (const Step& step : steps) {
        step.change();
        // Fresh and kept lists in turn, each order, so that each finds the other parent's
        // children kept last.
        EXPECT_EQ(all(innerList), step.inner) << step.what;
        EXPECT_EQ(ChildNames(root), step.outer) << step.what;
        EXPECT_EQ(all(innerList), step.inner) << step.what;
        EXPECT_EQ(all(outerList), step.outer) << step.what;
        EXPECT_EQ(ChildNames(inner), step.inner) << step.what;
        EXPECT_EQ(all(outerList), step.outer) << step.what;
        // A temporary copy is a list that has not yet read anything by itself, taken when the
        // outer parent's children were the last ones read.
        EXPECT_EQ(all(XML_DOMNodeList(innerList)), step.inner) << step.what;
    }
}

namespace {

// What the handles of each kind read from a handle: its type and name, and what the element,
// text and CDATA operations answer on it.
template <class Handle>
std::string Reading(const Handle& handle)
{
    KS::CKSString tag;
    KS::CKSString text;
    char cdata[16] = "-";
    // The handle is converted to all three classes whatever its node is. For those that do not
    // fit, the getters answer with a code and leave the output alone, so the string stays
    // comparable: for an element the CDATA part keeps its "-".
    const XML_DOMElement element(handle);
    const XML_DOMText textNode(handle);
    const XML_DOMCDATA section(handle);
    const XML_DOM::Error tagError = element.getTagName(tag);
    const XML_DOM::Error textError = textNode.getValue(text);
    // The maximum does not count the terminator, so one byte of the array is kept back for it.
    const XML_DOM::Error cdataError = section.getValue(cdata, sizeof cdata - 1);
    return std::to_string(handle.getNodeType()) + " " + NameOf(handle) + " tag " + std::to_string(tagError) + ":" +
           Text(tag) + " text " + std::to_string(textError) + ":" + Text(text) + " cdata " +
           std::to_string(cdataError) + ":" + cdata;
}

// The same, read from the handle's own content (not a copy's).
std::string OwnReading(const XML_DOMElement& element, const XML_DOMText& text, const XML_DOMCDATA& section)
{
    KS::CKSString tag;
    KS::CKSString value;
    char cdata[16] = "-";
    // The getters are called on the handles as passed in. Converting them first, as Reading does,
    // would build new handles and hide anything wrong inside the reused ones.
    const XML_DOM::Error tagError = element.getTagName(tag);
    const XML_DOM::Error textError = text.getValue(value);
    const XML_DOM::Error cdataError = section.getValue(cdata, sizeof cdata - 1);
    return std::to_string(tagError) + ":" + Text(tag) + " " + std::to_string(textError) + ":" + Text(value) + " " +
           std::to_string(cdataError) + ":" + cdata;
}

} // namespace

// A loop may read every item into one handle. That handle then stands for each item in turn
// exactly as a new handle would, whatever kind of node it held before, and a copy taken of it
// keeps standing for the node it was taken on.
TEST(XmlHandle, OneHandleTakesItemsOfEveryKind)
{
    // By index the children are an element, a text, a CDATA section, a comment, a processing
    // instruction and another element, so the loop below meets kinds for which none of the three
    // special classes fits.
    XML_DOMDocument document = Parse("<r><a x=\"1\"/>text<![CDATA[cd]]><!--c--><?p d?><b/></r>");
    const XML_DOMElement root = document.getDocumentElement();
    XML_DOMNodeList children;
    ASSERT_EQ(root.getChildNodes(children), XML_DOM::NoError);
    ASSERT_EQ(children.length(), 6);
    // These handles live outside the loop on purpose: each is filled again and again and carries
    // over whatever it held for the previous node.
    XML_DOMNode reused;
    XML_DOMElement element;
    XML_DOMText text;
    XML_DOMCDATA section;
    XML_DOMNode first;
    // The order makes the kind change between neighbouring reads, for example element to text and
    // back, CDATA to element and comment to processing instruction. Walking from 0 to 5 once would
    // try fewer of these changes.
    for (const long i : {0L, 1L, 0L, 2L, 5L, 3L, 4L, 1L, 2L, 5L, 0L}) {
        // The new handle in each round is the measure the reused ones are compared with.
        XML_DOMNode fresh;
        ASSERT_EQ(children.item(i, fresh), XML_DOM::NoError);
        ASSERT_EQ(children.item(i, reused), XML_DOM::NoError);
        ASSERT_EQ(children.item(i, element), XML_DOM::NoError);
        ASSERT_EQ(children.item(i, text), XML_DOM::NoError);
        ASSERT_EQ(children.item(i, section), XML_DOM::NoError);
        EXPECT_EQ(Reading(reused), Reading(fresh)) << i;
        XML_DOMElement freshElement(fresh);
        XML_DOMText freshText(fresh);
        XML_DOMCDATA freshSection(fresh);
        EXPECT_EQ(OwnReading(element, text, section), OwnReading(freshElement, freshText, freshSection)) << i;
        EXPECT_EQ(reused.getErrorStatus(), XML_DOM::NoError) << i;
        // The copy is taken in the first round, on index 0. The reused handle then moves on
        // through ten more reads, and the copy must still name "a" after the loop.
        if (first.isNull())
            first = reused;
    }
    EXPECT_EQ(NameOf(first), "a");

    // Changes through a reused handle reach the node it stands for, and only that one.
    ASSERT_EQ(children.item(5, element), XML_DOM::NoError);
    // Before this the handle stood for the first child, where the loop ended. The attribute has to
    // arrive on the last child and must not appear on the first.
    EXPECT_EQ(element.setAttribute("k", "v"), XML_DOM::NoError);
    KS::CKSString value;
    EXPECT_EQ(XML_DOMElement(ChildAt(root, 5)).getAttribute("k", value), XML_DOM::NoError);
    EXPECT_EQ(Text(value), "v");
    EXPECT_EQ(XML_DOMElement(ChildAt(root, 0)).getAttribute("k", value), XML_DOM::Empty);
    ASSERT_EQ(children.item(1, text), XML_DOM::NoError);
    EXPECT_EQ(text.setValue("new"), XML_DOM::NoError);
    // The new text is read both through a fresh handle on the node and through the reused one, so
    // a value kept inside the handle alone would be noticed.
    EXPECT_EQ(Reading(ChildAt(root, 1)), Reading(text));
    EXPECT_EQ(XML_DOMText(ChildAt(root, 1)).getValue(value), XML_DOM::NoError);
    EXPECT_EQ(Text(value), "new");

    // A handle on the document becomes a handle on the item; the document stays as it was.
    XML_DOMNode onDocument(document);
    ASSERT_EQ(children.item(0, onDocument), XML_DOM::NoError);
    EXPECT_EQ(NameOf(onDocument), "a");
    EXPECT_EQ(NameOf(document), "#document");
    EXPECT_EQ(NameOf(document.getDocumentElement()), "r");
}

// A wide element: its children read through the handles and the flat interface, each in time
// that grows with the number of children (the time is measured by the benchmark bench_Xml).
TEST(XmlHandle, AWideElementIsReadInOnePass)
{
    // With this many children, finding each one by starting at the first again would take about
    // five thousand million steps, so an indexed loop is only practical when the list remembers
    // where it stands.
    constexpr long Children = 100000;
    std::string text = "<Root>";
    for (long i = 0; i < Children; ++i)
        text += "<Item n=\"" + std::to_string(i) + "\"/>";
    text += "</Root>";
    XML_DOMDocument document = Parse(text);
    const XML_DOMElement root = document.getDocumentElement();
    XML_DOMNodeList children;
    ASSERT_EQ(root.getChildNodes(children), XML_DOM::NoError);
    ASSERT_EQ(children.length(), Children);
    long seen = 0;
    for (long i = 0; i < children.length(); ++i) {
        XML_DOMNode child;
        ASSERT_EQ(children.item(i, child), XML_DOM::NoError);
        // The start value matches no index, so a child whose attribute cannot be read is not
        // counted.
        long n = -1;
        XML_DOMElement(child).getAttribute("n", n);
        // One is added only when child i carries the number i. A total equal to the number of
        // children therefore proves that none was skipped, repeated or out of order.
        seen += n == i;
    }
    EXPECT_EQ(seen, Children);
    XML_DOMNode last;
    // A name that does not occur forces the search through all the children before it can give up.
    EXPECT_EQ(root.getChildNodeAt("Missing", last), XML_DOM::NullHandle);
    XML_DOMElement found;
    EXPECT_FALSE(xmltest::UtilitiesAccess::getElementNode(root, found, "Missing", 1));
    // Deeper, every childless child has the root's children searched: once is enough.
    found = XML_DOMElement();
    EXPECT_FALSE(xmltest::UtilitiesAccess::getElementNode(root, found, "Missing", 2));
    // A failed search does not reset its output: the handle is left on the last child, number
    // 99999. Callers must go by the return value and not by whether the handle is null.
    long n = -1;
    found.getAttribute("n", n);
    EXPECT_EQ(n, Children - 1);
    XML_DOMText noText;
    EXPECT_FALSE(xmltest::UtilitiesAccess::getTextNode(root, noText, 3));
    // The text search behaves differently from the element search above: with no text node to
    // meet, its output stays null.
    EXPECT_TRUE(noText.isNull());
}

TEST(XmlHandle, DocumentStatusBlockIsShared)
{
    // A null document gives the same status as a handle made without arguments.
    XML_DOMDocument empty(nullptr);
    EXPECT_EQ(empty.GetStatus(), XML_DOMDocument::DOC_EMPTY);
    XML_DOMDocument document = Create("Root");
    EXPECT_EQ(document.GetStatus(), XML_DOMDocument::DOC_OK);
    XML_DOMDocument copy(document);
    // The status belongs to a block that copies and assigned handles share, so setting it through
    // one of them shows in the first document handle too.
    copy.SetStatus(XML_DOMDocument::DOC_CHANGED);
    EXPECT_EQ(document.GetStatus(), XML_DOMDocument::DOC_CHANGED);
    XML_DOMDocument assigned;
    assigned = copy;
    // The number is kept as given and comes back unchanged through the other handle.
    assigned.SetStatus(static_cast<XML_DOMDocument::DOCSTATUS>(7));
    EXPECT_EQ(document.GetStatus(), 7);
    // A document handle made by getOwnerDocument has a block of its own.
    XML_DOMDocument owner;
    ASSERT_EQ(document.getDocumentElement().getOwnerDocument(owner), XML_DOM::NoError);
    // The same document, reached through its root, reports DOC_OK while the first handle says 7,
    // so the status is a matter of related handles and not of the document.
    EXPECT_EQ(owner.GetStatus(), XML_DOMDocument::DOC_OK);
    XML_DOMDocument moved(std::move(owner));
    // The moved-from handle is empty but still usable: it can be given a status again, as the next
    // lines show.
    EXPECT_EQ(owner.GetStatus(), XML_DOMDocument::DOC_EMPTY);
    owner.SetStatus(XML_DOMDocument::DOC_CHANGED);
    EXPECT_EQ(owner.GetStatus(), XML_DOMDocument::DOC_CHANGED);
}

TEST(XmlHandle, CopiesAreIndependentHandlesOnOneNode)
{
    XML_DOMDocument document = Create("Root");
    XML_DOMElement root = document.getDocumentElement();
    auto first = std::make_unique<XML_DOMElement>(root);
    XML_DOMElement second(*first);
    // The handle that was copied is destroyed first; the copy must not depend on it to reach the
    // node.
    first.reset();
    EXPECT_EQ(second.setAttribute("a", "1"), XML_DOM::NoError);
    EXPECT_TRUE(second == root);
    EXPECT_TRUE(second == &root);
    // Each handle has an implementation object of its own, even though both compare equal.
    // Equality therefore asks for the same node and must not compare these pointers.
    EXPECT_NE(second.getNodeImp(), root.getNodeImp());

    XML_DOMElement other = document.createElement("Other");
    EXPECT_TRUE(other != root);
    // Two null handles count as equal, and a null handle differs from any handle on a node. The
    // same comparison also takes a pointer, which may be null.
    EXPECT_TRUE(XML_DOMElement() == XML_DOMElement());
    EXPECT_TRUE(XML_DOMElement() != root);
    EXPECT_TRUE(root != static_cast<const XML_DOMElement*>(nullptr));

    XML_DOMElement self = root;
    // Self-assignment must not release the content before copying it.
    self = self;
    EXPECT_TRUE(self == root);
    // The element goes through a handle of the base class and back, and still stands for the same
    // node.
    XML_DOMNode asNode = root;
    XML_DOMElement fromNode;
    fromNode = asNode;
    EXPECT_TRUE(fromNode == root);
}

TEST(XmlHandle, TreeOperations)
{
    XML_DOMDocument document = Create("Root");
    XML_DOMElement root = document.getDocumentElement();
    // New elements belong to the document but hang nowhere, so asking for the parent gives
    // NoImplementation until they are placed in the tree.
    XML_DOMElement a = document.createElement("A");
    XML_DOMElement b = document.createElement("B");
    XML_DOMElement c = document.createElement("C");
    EXPECT_EQ(ChildCount(root), 0);
    XML_DOMNode parent;
    EXPECT_EQ(a.getParentNode(parent), XML_DOM::NoImplementation);
    // The children go from B to A B by the insertion in front of B, then to A C by the
    // replacement, and to C alone when A is removed.
    EXPECT_EQ(root.appendChild(b), XML_DOM::NoError);
    EXPECT_EQ(root.insertBefore(a, b), XML_DOM::NoError);
    EXPECT_EQ(root.replaceChild(c, b), XML_DOM::NoError);
    EXPECT_EQ(NameOf(ChildAt(root, 0)), "A");
    EXPECT_EQ(NameOf(ChildAt(root, 1)), "C");
    EXPECT_EQ(a.getParentNode(parent), XML_DOM::NoError);
    EXPECT_EQ(NameOf(parent), "Root");
    EXPECT_EQ(root.removeChild(a), XML_DOM::NoError);
    EXPECT_EQ(ChildCount(root), 1);

    XML_DOMNode found;
    EXPECT_EQ(root.getChildNodeAt("C", found), XML_DOM::NoError);
    EXPECT_EQ(NameOf(found), "C");
    // A still exists through its handle but is no longer a child, so it is not found. A null name
    // gives the same answer.
    EXPECT_EQ(root.getChildNodeAt("A", found), XML_DOM::NullHandle);
    EXPECT_EQ(root.getChildNodeAt(nullptr, found), XML_DOM::NullHandle);

    // The handle is valid here and the argument is null, which gives InvalidArgument. In each call
    // one null handle is enough for the refusal, and the tree keeps its single child.
    XML_DOMNode none;
    EXPECT_EQ(root.appendChild(none), XML_DOM::InvalidArgument);
    EXPECT_EQ(root.insertBefore(a, none), XML_DOM::InvalidArgument);
    EXPECT_EQ(root.replaceChild(none, c), XML_DOM::InvalidArgument);
    EXPECT_EQ(root.removeChild(none), XML_DOM::InvalidArgument);
    EXPECT_EQ(ChildCount(root), 1);
}

TEST(XmlHandle, ParserExceptionsReachTheCaller)
{
    XML_DOMDocument first = Create("First");
    XML_DOMDocument second = Create("Second");
    // A node belongs to the document that created it. Hanging it into another document raises the
    // parser's exception, which these classes let through instead of turning it into a code.
    XML_DOMElement foreign = second.createElement("Foreign");
    XML_DOMElement root = first.getDocumentElement();
    EXPECT_THROW(root.appendChild(foreign), xercesc::DOMException);
    EXPECT_THROW(first.createElement("not a name"), xercesc::DOMException);
    EXPECT_THROW(first.createElement(nullptr), xercesc::DOMException);
    // A name may not begin with a digit. Unlike an empty or null name, which appendTextElement
    // answers with a code, this one gets as far as the parser.
    EXPECT_THROW(root.appendTextElement("1x", "v"), xercesc::DOMException);
    // A node never becomes its own child or the child of a descendant.
    XML_DOMElement child = first.createElement("Child");
    root.appendChild(child);
    EXPECT_THROW(root.appendChild(root), xercesc::DOMException);
    EXPECT_THROW(child.appendChild(root), xercesc::DOMException);
    EXPECT_THROW(root.insertBefore(root, child), xercesc::DOMException);
    EXPECT_THROW(root.replaceChild(root, child), xercesc::DOMException);
    // The refused calls leave the tree as it was: replaceChild, in particular, must not take the
    // old child out before it fails.
    EXPECT_EQ(ChildCount(root), 1);
    EXPECT_EQ(ChildCount(child), 0);
}

TEST(XmlHandle, CloneNode)
{
    Sample s;
    // The deep copy brings the two children along, the shallow one none. Neither is placed in the
    // tree, so the copy has no parent until it is appended.
    XML_DOMNode deep = s.root.cloneNode(true);
    XML_DOMNode shallow = s.root.cloneNode(false);
    EXPECT_EQ(deep.getErrorStatus(), XML_DOM::NoError);
    EXPECT_EQ(ChildCount(deep), 2);
    EXPECT_EQ(ChildCount(shallow), 0);
    XML_DOMNode parent;
    EXPECT_EQ(deep.getParentNode(parent), XML_DOM::NoImplementation);
    // The copy belongs to the same document and can be hung into it.
    EXPECT_EQ(s.root.appendChild(deep), XML_DOM::NoError);
    // The two original children and the appended copy make three.
    EXPECT_EQ(ChildCount(s.root), 3);
}

TEST(XmlHandle, NonAsciiTextsRoundTrip)
{
    const char* umlauts = "\xC3\x84\xC3\x96\xC3\x9C \xC3\xA4\xC3\xB6\xC3\xBC \xC3\x9F \xE2\x82\xAC"; // ÄÖÜ äöü ß €
    XML_DOMDocument document = Create("Stra\xC3\x9F" "e");
    // Umlauts, ß and the euro sign are tried in an element name, an attribute and a text, since
    // each takes its own way through the conversion. Writing and parsing again adds the encoding
    // of the file text.
    XML_DOMElement root = document.getDocumentElement();
    root.setAttribute("Name", umlauts);
    root.appendTextElement("Wert", umlauts);
    XML_DOMDocument again = Parse(Write(document));
    XML_DOMElement parsed = again.getDocumentElement();
    EXPECT_EQ(NameOf(parsed), "Stra\xC3\x9F" "e");
    KS::CKSString value;
    parsed.getAttribute("Name", value);
    EXPECT_EQ(Text(value), umlauts);
    XML_DOMElement(ChildAt(parsed, 0)).getChildTextValue(value);
    EXPECT_EQ(Text(value), umlauts);
}

// A text that no document can be written with is refused where it comes in (6, nothing
// changes), so that every document can be written and reads back as it was; in XML 1.1 that
// includes U+007F to U+009F and the line ends U+0085 and U+2028, which would read back as a line
// feed.
TEST(XmlHandle, SettersRefuseTextsThatCannotBeWritten)
{
    // The two flags say whether the text is accepted in a document of XML 1.0 and of XML 1.1.
    // Neighbours of the limits are included: U+FFFE is refused while U+FFFD passes, and U+00A0
    // lies just behind the range refused in 1.1. This local type hides the helper function Text
    // inside this test.
    struct Text {
        const char* name;
        const char* text;
        bool inXml10;
        bool inXml11;
    } texts[] = {
        {"U+0001", "a\x01" "b", false, false},
        {"U+001F", "a\x1F", false, false},
        {"U+FFFE", "a\xEF\xBF\xBE", false, false},
        {"U+FFFF", "\xEF\xBF\xBF", false, false},
        {"tab, line feed, carriage return", "a\tb\nc\rd", true, true},
        {"U+007F", "a\x7F", true, false},
        {"U+0080", "a\xC2\x80", true, false},
        {"U+0085", "a\xC2\x85", true, false},
        {"U+2028", "a\xE2\x80\xA8" "b", true, false},
        {"U+00A0 and U+FFFD", "\xC2\xA0\xEF\xBF\xBD", true, true},
    };
    // Every way for text to enter gets the same form. The create functions have no code to return,
    // so a null handle is translated to Empty and a usable one to NoError.
    struct Setter {
        const char* name;
        std::function<XML_DOM::Error(XML_DOMDocument&, const char*)> set;
    } setters[] = {
        {"setAttribute", [](XML_DOMDocument& d, const char* t) { return d.getDocumentElement().setAttribute("a", t); }},
        {"appendTextElement",
         [](XML_DOMDocument& d, const char* t) { return d.getDocumentElement().appendTextElement("T", t); }},
        {"appendCDATAElement",
         [](XML_DOMDocument& d, const char* t) { return d.getDocumentElement().appendCDATAElement("C", t); }},
        {"XML_DOMText::setValue",
         [](XML_DOMDocument& d, const char* t) { return d.createTextNode("x").setValue(t); }},
        {"XML_DOMCDATA::setValue",
         [](XML_DOMDocument& d, const char* t) { return d.createCDataTextNode("x").setValue(t); }},
        {"createTextNode",
         [](XML_DOMDocument& d, const char* t) { return d.createTextNode(t).isNull() ? XML_DOM::Empty : XML_DOM::NoError; }},
        {"createCDataTextNode",
         [](XML_DOMDocument& d, const char* t) {
             return d.createCDataTextNode(t).isNull() ? XML_DOM::Empty : XML_DOM::NoError;
         }},
    };
    for (const bool xml11 : {false, true}) {
        for (const Setter& setter : setters) {
            for (const Text& text : texts) {
                // Each of the 140 combinations (two versions, seven setters, ten texts) gets a new
                // document, so a text accepted earlier cannot disturb the comparison. The 1.1
                // document has to be parsed, because its version comes from the declaration.
                XML_DOMDocument document = xml11 ? Parse("<?xml version=\"1.1\"?><Root/>") : Create("Root");
                const std::string before = Write(document);
                const bool writable = xml11 ? text.inXml11 : text.inXml10;
                EXPECT_EQ(setter.set(document, text.text), writable ? XML_DOM::NoError : XML_DOM::Empty)
                    << setter.name << ", " << text.name << (xml11 ? ", XML 1.1" : "");
                // Comparing the written form shows that a refusal leaves nothing behind:
                // appendTextElement, for example, must not have hung in an empty T before it
                // looked at the text.
                if (!writable)
                    EXPECT_EQ(Write(document), before) << setter.name << ", " << text.name;
                else
                    Write(document); // and what was taken is written
            }
        }
    }
}
