// Changes of a document through the handles: what a document node takes, how deep the handles
// build, clones and writes of what they built, and lists that follow changes made in a loop.
#include "KSXML/XML_Limits.h"
#include "KSXML/tests/XML_TestSupport.h"

#include <xercesc/dom/DOMException.hpp>

#include <functional>
#include <string>
#include <vector>

using namespace xmltest;

namespace {

using xercesc::DOMException;

// The names of the children of parent, in order, as a list of the handles gives them.
std::vector<std::string> ChildNames(const XML_DOMNode& parent)
{
    XML_DOMNodeList list;
    parent.getChildNodes(list);
    std::vector<std::string> names;
    for (long i = 0; i < list.length(); ++i) {
        XML_DOMNode child;
        EXPECT_EQ(list.item(i, child), XML_DOM::NoError);
        names.push_back(NameOf(child));
    }
    return names;
}

// The same names by the parent's first child and the siblings after it.
std::vector<std::string> SiblingNames(const XML_DOMNode& parent)
{
    std::vector<std::string> names;
    XML_DOMNodeList fresh;
    parent.getChildNodes(fresh);
    // A list made now, never asked before, reads the children from the parser.
    for (long i = 0; i < fresh.length(); ++i) {
        XML_DOMNode child;
        fresh.item(i, child);
        names.push_back(NameOf(child));
    }
    return names;
}

TEST(XmlTreeChange, ADocumentNodeTakesOnlyWhatADocumentMayHold)
{
    struct Case {
        const char* name;
        std::function<XML_DOMNode(XML_DOMDocument&)> make;
    } cases[] = {
        {"text", [](XML_DOMDocument& d) { return XML_DOMNode(d.createTextNode(" ")); }},
        {"CDATA section", [](XML_DOMDocument& d) { return XML_DOMNode(d.createCDataTextNode("x")); }},
        {"second element", [](XML_DOMDocument& d) { return XML_DOMNode(d.createElement("Second")); }},
    };
    for (const Case& c : cases) {
        XML_DOMDocument document = Create("R");
        XML_DOMNode node = c.make(document);
        XML_DOMNode root = document.getDocumentElement();
        EXPECT_THROW(document.insertBefore(node, root), DOMException) << c.name;
        EXPECT_THROW(document.appendChild(node), DOMException) << c.name;
        // The document stays as it was, is cloned and written whole.
        EXPECT_EQ(ChildNames(document), std::vector<std::string>{"R"}) << c.name;
        EXPECT_FALSE(document.cloneNode(true).isNull()) << c.name;
        EXPECT_NE(Write(document).find("<R/>"), std::string::npos) << c.name;
    }
}

TEST(XmlTreeChange, ADocumentNodeTakesAnElementBackAndCommentsBesideIt)
{
    XML_DOMDocument document = Parse("<R/>");
    XML_DOMNode root = document.getDocumentElement();
    ASSERT_EQ(document.removeChild(root), XML_DOM::NoError);
    ASSERT_EQ(document.appendChild(root), XML_DOM::NoError);
    EXPECT_THROW(document.replaceChild(document.createTextNode(" "), root), DOMException);
    EXPECT_THROW(document.insertBefore(document.createElement("X"), root), DOMException);
    EXPECT_EQ(ChildNames(document), std::vector<std::string>{"R"});
    XML_DOMDocument beside = Parse("<!--c--><R/><?p d?>");
    EXPECT_FALSE(beside.cloneNode(true).isNull());
    EXPECT_NE(Write(beside).find("<!--c-->"), std::string::npos);
}

TEST(XmlTreeChange, ADocumentWithoutElementIsNotWrittenAsIfItWere)
{
    XML_DOMDocument document = Parse("<R/>");
    ASSERT_EQ(document.removeChild(document.getDocumentElement()), XML_DOM::NoError);
    std::ostringstream out;
    EXPECT_EQ(Utilities().writeDocument(document, out, 0, 0), XML_DOM::Failure);
    EXPECT_TRUE(out.str().empty());
    TempFolder folder;
    const std::string path = folder.file("empty.xml");
    EXPECT_NE(Utilities().writeDocument(document, path.c_str(), 0, 0), XML_DOM::NoError);
    EXPECT_NE(Schema().writeDocument(document, path.c_str(), 0, 0), XML_DOM::NoError);
}

// A chain of elements through the handles as deep as a parse takes, and one level more.
TEST(XmlTreeChange, HandlesBuildNoDeeperThanAParseTakes)
{
    const std::size_t bound = XML_Guard::DepthBound();
    XML_DOMDocument document = Create("R");
    XML_DOMElement parent = document.getDocumentElement();
    for (std::size_t depth = 2; depth <= bound; ++depth) {
        XML_DOMElement child = document.createElement("E");
        ASSERT_EQ(parent.appendChild(child), XML_DOM::NoError) << depth;
        parent = child;
    }
    EXPECT_THROW(parent.appendChild(document.createElement("E")), DOMException);
    EXPECT_THROW(parent.appendTextElement("T", "t"), DOMException);
    EXPECT_THROW(parent.appendCDATAElement("T", "t"), DOMException);
    // Text is no deeper element.
    EXPECT_EQ(parent.appendChild(document.createTextNode("t")), XML_DOM::NoError);
    // A subtree is measured whole, wherever it comes from: two levels under the first one.
    XML_DOMElement top = document.getDocumentElement();
    XML_DOMElement two = document.createElement("Two");
    ASSERT_EQ(two.appendChild(document.createElement("One")), XML_DOM::NoError);
    XML_DOMNodeList chain;
    top.getChildNodes(chain);
    XML_DOMNode first;
    chain.item(0, first);
    XML_DOMNode last = parent;
    XML_DOMNode beforeLast;
    last.getParentNode(beforeLast);
    EXPECT_THROW(beforeLast.appendChild(two), DOMException);
    // What was built is written and cloned, and reads back.
    const std::string written = Write(document);
    EXPECT_EQ(SiblingNames(Parse(written).getDocumentElement()), std::vector<std::string>{"E"});
    EXPECT_FALSE(document.cloneNode(true).isNull());
}

// 100,000 levels through the handles: refused at the bound, never a crash of the writer or the
// clone.
TEST(XmlTreeChange, AChainFarDeeperThanTheBoundEndsAtTheBound)
{
    XML_DOMDocument document = Create("R");
    XML_DOMElement parent = document.getDocumentElement();
    std::size_t refused = 0;
    for (int depth = 0; depth < 100000; ++depth) {
        XML_DOMElement child = document.createElement("E");
        try {
            parent.appendChild(child);
            parent = child;
        } catch (const DOMException&) {
            ++refused;
        }
    }
    EXPECT_EQ(refused, 100000 - (XML_Guard::DepthBound() - 1));
    EXPECT_FALSE(Write(document).empty());
    EXPECT_FALSE(document.cloneNode(true).isNull());
    EXPECT_FALSE(document.getDocumentElement().cloneNode(true).isNull());
}

// Loops that change the document at every item see every child once, in order, as a list made
// after each change would.
TEST(XmlTreeChange, ListsFollowChangesMadeInALoop)
{
    const auto wide = [] {
        std::string text = "<R>";
        for (int i = 0; i < 50; ++i)
            text += "<C" + std::to_string(i) + "/>";
        return Parse(text + "</R>");
    };
    {
        // An element appended into each child: the list of the root stands.
        XML_DOMDocument document = wide();
        XML_DOMElement root = document.getDocumentElement();
        XML_DOMNodeList list;
        root.getChildNodes(list);
        for (long i = 0; i < list.length(); ++i) {
            XML_DOMNode child;
            list.item(i, child);
            EXPECT_EQ(NameOf(child), "C" + std::to_string(i));
            XML_DOMElement(child).appendTextElement("V", "v");
            XML_DOMElement(child).appendChild(document.createElement("W"));
        }
        EXPECT_EQ(list.length(), 50);
        XML_DOMNode child;
        list.item(7, child);
        EXPECT_EQ(ChildNames(child), (std::vector<std::string>{"V", "W"}));
    }
    {
        // Each child removed from the front, from the back, and moved to another parent.
        XML_DOMDocument document = wide();
        XML_DOMElement root = document.getDocumentElement();
        XML_DOMElement other = document.createElement("Other");
        XML_DOMNodeList list;
        root.getChildNodes(list);
        for (int i = 0; i < 10; ++i) {
            XML_DOMNode first;
            list.item(0, first);
            EXPECT_EQ(NameOf(first), "C" + std::to_string(i));
            root.removeChild(first);
            XML_DOMNode last;
            list.item(list.length() - 1, last);
            EXPECT_EQ(NameOf(last), "C" + std::to_string(49 - i));
            other.appendChild(last);
            EXPECT_EQ(ChildNames(other).back(), "C" + std::to_string(49 - i));
        }
        EXPECT_EQ(list.length(), 30);
        EXPECT_EQ(ChildNames(root), SiblingNames(root));
        // The document keeps another parent's children now; the root's list, alone with what it
        // kept after the removals from its front, reads what was appended since.
        EXPECT_EQ(ChildNames(other).size(), 10u);
        for (int i = 0; i < 100; ++i)
            root.appendChild(document.createElement("N"));
        EXPECT_EQ(list.length(), 130);
        XML_DOMNode appended;
        list.item(129, appended);
        EXPECT_EQ(NameOf(appended), "N");
        list.item(0, appended);
        EXPECT_EQ(NameOf(appended), "C10");
        for (int i = 0; i < 100; ++i) {
            list.item(list.length() - 1, appended);
            root.removeChild(appended);
        }
        EXPECT_EQ(list.length(), 30);
        // Appended to the root again, at its end; inserted at its front.
        XML_DOMNode moved;
        XML_DOMNodeList others;
        other.getChildNodes(others);
        others.item(0, moved);
        root.appendChild(moved);
        EXPECT_EQ(list.length(), 31);
        XML_DOMNode end;
        list.item(30, end);
        EXPECT_EQ(NameOf(end), "C49");
        XML_DOMNode front;
        list.item(0, front);
        root.insertBefore(document.createElement("F"), front);
        list.item(0, front);
        EXPECT_EQ(NameOf(front), "F");
        EXPECT_EQ(ChildNames(root), SiblingNames(root));
    }
}

TEST(XmlTreeChange, ValuesSetInALoopLeaveTheListAsItWas)
{
    XML_DOMDocument document = Parse("<R><A>a</A><B>b</B></R>");
    XML_DOMNodeList list;
    document.getDocumentElement().getChildNodes(list);
    for (long i = 0; i < list.length(); ++i) {
        XML_DOMNode child;
        list.item(i, child);
        XML_DOMNodeList texts;
        child.getChildNodes(texts);
        XML_DOMNode text;
        texts.item(0, text);
        EXPECT_EQ(XML_DOMText(text).setValue("new"), XML_DOM::NoError);
    }
    EXPECT_NE(Write(document).find("<A>new</A>"), std::string::npos);
}

} // namespace
