// Documents on different threads are independent; one document serves one thread at a time.
#include "KSXML/XML_FlatInterface.h"
#include "KSXML/tests/XML_TestSupport.h"

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

using namespace xmltest;

namespace {

// The text of a document of `children` elements under "Root", each with an attribute.
std::string WideText(int children, const std::string& name)
{
    std::string text = "<Root>";
    for (int i = 0; i < children; ++i)
        text += "<" + name + " n=\"" + std::to_string(i) + "\"/>";
    return text + "</Root>";
}

// What one thread does with documents of its own, again and again: parse, loop over a list,
// set and remove attributes, append into each child, clone, write, release. Returns the
// failures it saw (empty when none).
std::string WorkOnOwnDocuments(const std::string& name, int rounds)
{
    constexpr int Children = 40;
    const std::string text = WideText(Children, name);
    for (int round = 0; round < rounds; ++round) {
        XML_DOMDocument document = Parse(text);
        XML_DOMElement root = document.getDocumentElement();
        XML_DOMNodeList list;
        if (root.getChildNodes(list) != XML_DOM::NoError || list.length() != Children)
            return "the children of a parsed document";
        for (long i = 0; i < list.length(); ++i) {
            XML_DOMNode child;
            list.item(i, child);
            XML_DOMElement element(child);
            if (NameOf(child) != name)
                return "an item's name";
            element.setAttribute("t", name.c_str());
            element.removeAttribute("n");
            element.appendTextElement("V", name.c_str());
        }
        XML_DOMDocument owner;
        if (root.getOwnerDocument(owner) != XML_DOM::NoError)
            return "the owner document";
        XML_DOMNode copy = document.cloneNode(true);
        XML_DOMNode rootCopy = root.cloneNode(true);
        XML_DOMNodeList copied;
        rootCopy.getChildNodes(copied);
        if (copy.isNull() || copied.length() != Children)
            return "a clone";
        const std::string written = Write(document);
        if (written.find("<" + name + " t=\"" + name + "\">") == std::string::npos)
            return "the written document";
        const int key = XML_parseDocument(text.c_str(), 0);
        XML_AttributeMap attributes;
        XML_getAttributes(key, ("/Root/" + name + "[3]").c_str(), &attributes);
        if (!XML_closeDocument(key) || attributes.size() != 1)
            return "the flat interface";
    }
    return {};
}

TEST(XmlThreads, TwoThreadsWorkOnTwoDocumentsAtOnce)
{
    Utilities(); // the library is started before the threads
    std::vector<std::future<std::string>> workers;
    for (const char* name : {"A", "B", "C"})
        workers.push_back(std::async(std::launch::async, [name] { return WorkOnOwnDocuments(name, 60); }));
    for (auto& worker : workers)
        EXPECT_EQ(worker.get(), "");
}

// A document goes from thread to thread as long as one uses it at a time: made on one, changed
// on another, looped over and released on the first.
TEST(XmlThreads, ADocumentPassesFromThreadToThread)
{
    XML_DOMDocument document = std::async(std::launch::async, [] { return Parse("<R><A/><B/></R>"); }).get();
    XML_DOMElement root = document.getDocumentElement();
    XML_DOMNodeList list;
    root.getChildNodes(list);
    ASSERT_EQ(list.length(), 2);
    for (int round = 0; round < 20; ++round) {
        std::async(std::launch::async, [&] {
            XML_DOMNode child;
            list.item(0, child);
            root.appendChild(child);
        }).get();
        XML_DOMNode first;
        list.item(0, first);
        EXPECT_EQ(NameOf(first), round % 2 == 0 ? "B" : "A") << round;
    }
    std::async(std::launch::async, [&] { document = XML_DOMDocument(); }).get();
    EXPECT_TRUE(document.isNull());
}

// A stream buffer that says when it is first written and then holds the writer for good.
class StalledOutput final : public std::streambuf {
public:
    std::future<void> writing() { return m_writing.get_future(); }

protected:
    std::streamsize xsputn(const char*, std::streamsize) override { return stall(); }
    int_type overflow(int_type) override { return static_cast<int_type>(stall()); }

private:
    std::streamsize stall()
    {
        m_writing.set_value();
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    std::promise<void> m_writing;
};

// A second thread that uses a document while a first one is inside an operation on it ends the
// process with the guard's report, whatever interface it enters by.
TEST(XmlThreadsDeathTest, EveryEntryPointRefusesASecondThreadOnOneDocument)
{
    struct Use {
        const char* name;
        std::function<void(XML_DOMDocument& document, XML_DOMElement& root, XML_DOMNodeList& list)> run;
    } uses[] = {
        {"getDocumentElement", [](XML_DOMDocument& d, XML_DOMElement&, XML_DOMNodeList&) { d.getDocumentElement(); }},
        {"createElement", [](XML_DOMDocument& d, XML_DOMElement&, XML_DOMNodeList&) { d.createElement("E"); }},
        {"getChildNodes",
         [](XML_DOMDocument&, XML_DOMElement& root, XML_DOMNodeList&) {
             XML_DOMNodeList children;
             root.getChildNodes(children);
         }},
        {"getOwnerDocument",
         [](XML_DOMDocument&, XML_DOMElement& root, XML_DOMNodeList&) {
             XML_DOMDocument owner;
             root.getOwnerDocument(owner);
         }},
        {"getParentNode",
         [](XML_DOMDocument&, XML_DOMElement& root, XML_DOMNodeList&) {
             XML_DOMNode parent;
             root.getParentNode(parent);
         }},
        {"setAttribute", [](XML_DOMDocument&, XML_DOMElement& root, XML_DOMNodeList&) { root.setAttribute("a", "1"); }},
        {"removeAttribute", [](XML_DOMDocument&, XML_DOMElement& root, XML_DOMNodeList&) { root.removeAttribute("a"); }},
        {"getAttribute",
         [](XML_DOMDocument&, XML_DOMElement& root, XML_DOMNodeList&) {
             KS::CKSString value;
             root.getAttribute("a", value);
         }},
        {"getNodeName",
         [](XML_DOMDocument&, XML_DOMElement& root, XML_DOMNodeList&) {
             KS::CKSString name;
             root.getNodeName(name);
         }},
        {"appendTextElement",
         [](XML_DOMDocument&, XML_DOMElement& root, XML_DOMNodeList&) { root.appendTextElement("T", "t"); }},
        {"cloneNode", [](XML_DOMDocument&, XML_DOMElement& root, XML_DOMNodeList&) { root.cloneNode(true); }},
        {"item",
         [](XML_DOMDocument&, XML_DOMElement&, XML_DOMNodeList& list) {
             XML_DOMNode child;
             list.item(0, child);
         }},
        {"writeDocument",
         [](XML_DOMDocument& d, XML_DOMElement&, XML_DOMNodeList&) {
             std::ostringstream out;
             Utilities().writeDocument(d, out, 0, 0);
         }},
    };
    for (const Use& use : uses) {
        EXPECT_DEATH(
            {
                auto document = std::make_unique<XML_DOMDocument>(Parse("<Root><A/><B/></Root>"));
                XML_DOMElement root = document->getDocumentElement();
                XML_DOMNodeList list;
                root.getChildNodes(list);
                list.length();
                XML_DOMDocument other = *document;
                StalledOutput output;
                std::future<void> writing = output.writing();
                std::thread([&other, &output] {
                    std::ostream out(&output);
                    Utilities().writeDocument(other, out, 0, 0);
                }).detach();
                writing.wait();
                use.run(*document, root, list);
            },
            "KSXML: two threads use the library at once")
            << use.name;
    }
}

} // namespace
