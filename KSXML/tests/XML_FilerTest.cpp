/*
 * Checks the filer, a cursor over a document that appends elements and sets attributes at its
 * current element. Each test makes its own document, drives the filer and reads the result back
 * from the tree or through the cursor. The cases cover number formats, refused formats, cursor
 * moves, copies and a handle without document.
 */
#include "KSXML/XML_DOMFiler.h"
#include "KSXML/tests/XML_TestSupport.h"

using namespace xmltest;

namespace {

std::string LastChildText(XML_DOMFiler& filer)
{
    XML_DOMElement& element = filer.currentElement();
    // The current element needs at least one child, since the index is the count less one.
    // Appending leaves the cursor on the parent, so the newest element is found here after each
    // call.
    XML_DOMElement last(ChildAt(element, ChildCount(element) - 1));
    KS::CKSString value;
    last.getChildTextValue(value);
    return value.c_str();
}

} // namespace

TEST(XmlFiler, StartsAtTheDocumentAndItsRoot)
{
    XML_DOMDocument document = Create("Root");
    XML_DOMFiler filer(document);
    EXPECT_EQ(filer.currentNode().getNodeType(), XML_DOM::DOCUMENT_NODE);
    EXPECT_EQ(NameOf(filer.currentElement()), "Root");
    EXPECT_EQ(filer.appendElement("Version", "1"), XML_DOM::NoError);
    XML_DOMElement root = document.getDocumentElement();
    ASSERT_EQ(ChildCount(root), 1);
    EXPECT_EQ(NameOf(ChildAt(root, 0)), "Version");
    EXPECT_EQ(LastChildText(filer), "1");
    // The filer's document shares the status block of the handle it was made from.
    filer.document().SetStatus(XML_DOMDocument::DOC_CHANGED);
    EXPECT_EQ(document.GetStatus(), XML_DOMDocument::DOC_CHANGED);
    EXPECT_NE(XML_DOMFiler::InvalidElement.isNull(), 0);
}

TEST(XmlFiler, FormatsNumbers)
{
    XML_DOMDocument document = Create("Root");
    XML_DOMFiler filer(document);
    // The format's length modifier need not match the argument: "%d" and "%05d" take a long, and
    // 4294967296, which passes 32 bits, comes out whole. A null format gives plain decimal digits,
    // while a format without a conversion is written as it stands, with "%%" as one percent sign.
    struct Case {
        long value;
        const char* format;
        const char* expected;
    } longs[] = {
        {42, nullptr, "42"},   {42, "%05ld", "00042"}, {42, "%05d", "00042"},
        {-7, "%+d", "-7"},     {255, "%#x", "0xff"},   {4294967296L, "%d", "4294967296"},
        {3, "[%ld%%]", "[3%]"}, {42, "fixed", "fixed"}, {42, "100%%", "100%"},
        {42, "", ""},
    };
    for (const Case& c : longs) {
        ASSERT_EQ(filer.appendElement("L", c.value, c.format), XML_DOM::NoError) << c.format;
        EXPECT_EQ(LastChildText(filer), c.expected);
    }
    EXPECT_EQ(filer.appendElement("I", 42), XML_DOM::NoError);
    EXPECT_EQ(LastChildText(filer), "42");

    struct DoubleCase {
        double value;
        const char* format;
        const char* expected;
    } doubles[] = {
        {2.5, nullptr, "2.500000"}, {2.5, "%.2f", "2.50"}, {0.125, "%g", "0.125"}, {1e3, "%.1Lf", "1000.0"},
        {2.5, "fixed", "fixed"},
    };
    for (const DoubleCase& c : doubles) {
        ASSERT_EQ(filer.appendElement("D", c.value, c.format), XML_DOM::NoError);
        EXPECT_EQ(LastChildText(filer), c.expected);
    }
    // Values longer than 255 characters get the room they need.
    ASSERT_EQ(filer.appendElement("Big", 1e300, nullptr), XML_DOM::NoError);
    // 1e300 has 301 digits before the point; the point and six decimals make 308.
    EXPECT_EQ(LastChildText(filer).size(), 308u);
}

TEST(XmlFiler, RefusesFormatsThatDoNotFitTheValue)
{
    XML_DOMDocument document = Create("Root");
    XML_DOMFiler filer(document);
    // A format may hold at most one conversion, of the value's own kind. "%*d" would take a second
    // argument for its width, "%n" would write through a pointer, and "text %" ends inside a
    // conversion.
    for (const char* format : {"%s", "%d %d", "%f", "%n", "%*d", "%1$d", "%", "%c", "text %"})
        EXPECT_EQ(filer.appendElement("L", 1L, format), XML_DOM::InvalidArgument) << format;
    for (const char* format : {"%d", "%s", "%f%f", "%p"})
        EXPECT_EQ(filer.setAttribute("D", 1.0, format), XML_DOM::InvalidArgument) << format;
    // The refusal comes without a trace: no empty element or attribute stays behind.
    EXPECT_EQ(ChildCount(document.getDocumentElement()), 0);
    EXPECT_EQ(document.getDocumentElement().getNumAttributes(), 0);
}

TEST(XmlFiler, AttributesAndMovingTheCursor)
{
    XML_DOMDocument document = Create("Root");
    XML_DOMFiler filer(document);
    EXPECT_EQ(filer.setAttribute("Name", "x"), XML_DOM::NoError);
    EXPECT_EQ(filer.setAttribute("Count", 3L), XML_DOM::NoError);
    EXPECT_EQ(filer.setAttribute("Width", 1.5, "%.1f"), XML_DOM::NoError);
    EXPECT_EQ(filer.setAttribute("", "x"), XML_DOM::Empty);
    KS::CKSString value;
    document.getDocumentElement().getAttribute("Width", value);
    EXPECT_EQ(Text(value), "1.5");

    filer.appendElement("Child", "c");
    XML_DOMNode child = ChildAt(document.getDocumentElement(), 0);
    EXPECT_EQ(filer.setCurrentNode(child), 0);
    filer.appendElement("Grandchild", "g");
    // The two children are the text "c" and the new element, which shows that appending followed
    // the cursor.
    EXPECT_EQ(ChildCount(child), 2);

    // A text node becomes the current node only.
    XML_DOMNode text = ChildAt(child, 0);
    filer.setCurrentNode(text);
    EXPECT_EQ(filer.currentNode().getNodeType(), XML_DOM::TEXT_NODE);
    // The current element stays the one set before, so later appends still have an element to go
    // to.
    EXPECT_EQ(NameOf(filer.currentElement()), "Child");

    // A copy starts at the same place but has a cursor of its own: moving it to the root leaves
    // the first filer at "Child".
    XML_DOMFiler copy(filer);
    copy.setCurrentNode(document.getDocumentElement());
    EXPECT_EQ(NameOf(filer.currentElement()), "Child");
    EXPECT_EQ(NameOf(copy.currentElement()), "Root");
}

TEST(XmlFiler, OnAHandleWithoutDocument)
{
    XML_DOMDocument none;
    XML_DOMFiler filer(none);
    // The filer can be made without a document; its current element is then null, and writing
    // through it is refused with an error code.
    EXPECT_NE(filer.currentElement().isNull(), 0);
    EXPECT_EQ(filer.appendElement("A", "b"), XML_DOM::InvalidArgument);
    EXPECT_EQ(filer.setAttribute("A", 1L), XML_DOM::InvalidArgument);
}
