#include "KSXML/XML_DOMUtilSchema.h"
#include "KSXML/tests/XML_TestSupport.h"

#include <xercesc/dom/DOMException.hpp>

#include <cstdint>
#include <filesystem>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <functional>
#include <iostream>
#include <iterator>

using namespace xmltest;

namespace {

std::string CaptureOutput(const std::function<void()>& work)
{
    testing::internal::CaptureStdout();
    work();
    std::cout.flush();
    return testing::internal::GetCapturedStdout();
}

} // namespace

namespace {

// The slot of a virtual member in its class's table (the Itanium C++ ABI of this platform stores
// a pointer to a virtual member as 1 + the slot's byte offset).
template <class Member>
std::ptrdiff_t SlotOf(Member member)
{
    struct {
        std::uintptr_t pointer;
        std::ptrdiff_t adjustment;
    } parts{};
    static_assert(sizeof member == sizeof parts);
    std::memcpy(&parts, &member, sizeof parts);
    if ((parts.pointer & 1u) == 0)
        return -1; // not virtual
    return static_cast<std::ptrdiff_t>((parts.pointer - 1) / sizeof(void*));
}

} // namespace

// The slots of the utilities object and of the variant keep their order: derived classes of
// other builds call through them. (The destructor takes two entries of the table here.)
TEST(XmlUtilSchema, SlotOrder)
{
    using U = XML_DOMUtilities;
    using S = XML_DOMUtilSchema;
    EXPECT_EQ(SlotOf(static_cast<void (U::*)(std::istream&, XML_DOMDocument&)>(&U::parseDocument)), 0);
    EXPECT_EQ(SlotOf(static_cast<void (U::*)(const char*, XML_DOMDocument&)>(&U::readDocument)), 1);
    EXPECT_EQ(SlotOf(static_cast<void (U::*)(const char*, XML_DOMDocument&)>(&U::createDocument)), 2);
    EXPECT_EQ(SlotOf(static_cast<XML_DOM::Error (U::*)(XML_DOMDocument&, std::ostream&, int, int)>(&U::writeDocument)), 3);
    EXPECT_EQ(SlotOf(static_cast<XML_DOM::Error (U::*)(XML_DOMDocument&, const char*, int, int)>(&U::writeDocument)), 4);
    EXPECT_EQ(SlotOf(&U::terminate), 7);
    EXPECT_EQ(SlotOf(&U::init), 8);
    EXPECT_EQ(SlotOf(static_cast<XML_DOMDocument (S::*)(const char*)>(&S::createDocument)), 9);
    EXPECT_EQ(SlotOf(static_cast<XML_DOMDocument (S::*)(const char*)>(&S::readDocument)), 10);
}

// What the base class gives every derived object works in a class that implements only the four
// stream-based slots.
TEST(XmlUtilSchema, ADerivedClassOfTheFourSlotsParsesAndWrites)
{
    Schema schema;
    XML_DOMDocument parsed;
    std::istringstream in("<Root><A>1</A></Root>");
    schema.parseDocument(in, parsed);
    ASSERT_FALSE(parsed.isNull());
    EXPECT_EQ(NameOf(parsed.getDocumentElement()), "Root");
    std::ostringstream out;
    ASSERT_EQ(schema.writeDocument(parsed, out, 0, 0), XML_DOM::NoError);
    EXPECT_NE(out.str().find("<A>1</A>"), std::string::npos) << out.str();
    XML_DOMDocument none;
    EXPECT_EQ(schema.writeDocument(none, out, 0, 0), XML_DOM::InvalidArgument);
}

TEST(XmlUtilSchema, CreateDocument)
{
    Schema schema;
    EXPECT_EQ(schema.status(), XML_DOM::NotInitialized);
    EXPECT_EQ(schema.createDocument("").GetStatus(), XML_DOMDocument::DOC_EMPTY);
    EXPECT_EQ(schema.createDocument(static_cast<const char*>(nullptr)).GetStatus(), XML_DOMDocument::DOC_EMPTY);
    EXPECT_EQ(schema.status(), XML_DOM::NoError);
    XML_DOMDocument document = schema.createDocument("Root");
    EXPECT_EQ(NameOf(document.getDocumentElement()), "Root");
    EXPECT_THROW(schema.createDocument("<bad>"), xercesc::DOMException);
}

TEST(XmlUtilSchema, WriteChecksPathThenDocument)
{
    Schema schema;
    XML_DOMDocument none;
    XML_DOMDocument document = schema.createDocument("Root");
    EXPECT_EQ(schema.writeDocument(none, static_cast<const char*>(nullptr), 0, 0), XML_DOM::InvalidArgument);
    EXPECT_EQ(schema.writeDocument(none, "", 0, 0), XML_DOM::Empty);
    EXPECT_EQ(schema.writeDocument(document, "", 0, 0), XML_DOM::Empty);
    TempFolder folder;
    EXPECT_EQ(schema.writeDocument(none, folder.file("x.xml").c_str(), 0, 0), XML_DOM::InvalidArgument);
    std::string report = CaptureOutput([&] {
        EXPECT_EQ(schema.writeDocument(document, folder.file("missing/x.xml").c_str(), 0, 0),
                  XML_DOM::InvalidArgument);
    });
    EXPECT_EQ(report.rfind("Exception message is: \n", 0), 0u) << report;
}

// Writing replaces the file as the suite replaces every file: what is no regular file is not
// written (a device that takes no data gave a success with nothing written, a pipe could block),
// and a symbolic link of another user - in a shared folder it may name any file - is not
// followed. Each is reported and leaves the document's status.
TEST(XmlUtilSchema, OnlyRegularFilesAreWrittenAndLinksOfOthersAreNotFollowed)
{
    Schema schema;
    TempFolder folder;
    const std::string pipe = folder.file("pipe.xml");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string target = folder.file("target.xml");
    std::ofstream(target) << "old";
    const std::string strangersLink = folder.file("link.xml");
    std::filesystem::create_symlink(target, strangersLink);
    const bool otherOwner = ::geteuid() == 0 && ::lchown(strangersLink.c_str(), 65534, 65534) == 0;

    std::vector<std::string> refused = {"/dev/null", "/dev/full", pipe, folder.path().string()};
    if (otherOwner)
        refused.push_back(strangersLink);
    for (const std::string& path : refused) {
        XML_DOMDocument document = schema.createDocument("Root");
        document.SetStatus(XML_DOMDocument::DOC_CHANGED);
        const std::string report = CaptureOutput([&] {
            EXPECT_EQ(schema.writeDocument(document, path.c_str(), 0, 0), XML_DOM::InvalidArgument) << path;
        });
        EXPECT_NE(report.find("unable to write data to file '" + path + "'"), std::string::npos) << report;
        EXPECT_EQ(document.GetStatus(), XML_DOMDocument::DOC_CHANGED) << path;
    }
    std::ifstream kept(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old");
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
}

// A link of this user is followed: the file it names is replaced, the link stays, and the file
// keeps its mode.
TEST(XmlUtilSchema, AnOwnLinkIsFollowed)
{
    Schema schema;
    TempFolder folder;
    const std::string target = folder.file("target.xml");
    std::ofstream(target) << "old";
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    const std::string link = folder.file("link.xml");
    std::filesystem::create_symlink(target, link);
    XML_DOMDocument document = schema.createDocument("Root");
    ASSERT_EQ(schema.writeDocument(document, link.c_str(), 0, 0), XML_DOM::NoError);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    std::ifstream written(target);
    EXPECT_NE(std::string(std::istreambuf_iterator<char>(written), {}).find("<Root/>"), std::string::npos);
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST(XmlUtilSchema, WriteAndReadBack)
{
    Schema schema;
    TempFolder folder;
    const std::string path = folder.file("schema.xml");
    XML_DOMDocument document = schema.createDocument("Root");
    document.getDocumentElement().appendTextElement("Value", "\xC3\xA4");
    document.getDocumentElement().appendTextElement("Other", "o");
    document.SetStatus(XML_DOMDocument::DOC_CHANGED);
    ASSERT_EQ(schema.writeDocument(document, path.c_str(), 0, 0), XML_DOM::NoError);
    EXPECT_EQ(document.GetStatus(), XML_DOMDocument::DOC_OK);

    XML_DOMDocument read;
    CaptureOutput([&] { read = schema.readDocument(path.c_str()); });
    ASSERT_EQ(read.GetStatus(), XML_DOMDocument::DOC_OK);
    XML_DOMElement root = read.getDocumentElement();
    KS::CKSString value;
    XML_DOMNode child;
    ASSERT_EQ(root.getChildNodeAt("Value", child), XML_DOM::NoError);
    EXPECT_EQ(XML_DOMElement(child).getChildTextValue(value), XML_DOM::NoError);
    EXPECT_EQ(Text(value), "\xC3\xA4");
    // This reader keeps namespaces, and so makes nodes of other classes than the other
    // readers: a list gives them as it gives those.
    XML_DOMNodeList children;
    ASSERT_EQ(root.getChildNodes(children), XML_DOM::NoError);
    std::string names;
    for (long i = 0; i < children.length(); ++i) {
        XML_DOMNode item;
        ASSERT_EQ(children.item(i, item), XML_DOM::NoError);
        const std::string name = NameOf(item);
        EXPECT_EQ(item.getNodeType(), name == "#text" ? XML_DOM::TEXT_NODE : XML_DOM::ELEMENT_NODE) << name;
        if (item.getNodeType() != XML_DOM::ELEMENT_NODE)
            continue;
        names += name + " ";
        XML_DOMNodeList texts;
        ASSERT_EQ(item.getChildNodes(texts), XML_DOM::NoError);
        XML_DOMNode textNode;
        ASSERT_EQ(texts.item(0, textNode), XML_DOM::NoError);
        EXPECT_EQ(textNode.getNodeType(), XML_DOM::TEXT_NODE);
    }
    EXPECT_EQ(names, "Value Other ");
    // The document lives on after the parser that made it is gone.
    XML_DOMDocument copy = read;
    read = XML_DOMDocument();
    EXPECT_EQ(NameOf(copy.getDocumentElement()), "Root");
}

TEST(XmlUtilSchema, AFailedWriteLeavesTheFileAsItWas)
{
    Schema schema;
    TempFolder folder;
    const std::string path = folder.file("out.xml");
    const std::string old(5000, 'o');
    std::ofstream(path) << old;
    XML_DOMDocument document = Unwritable();
    CaptureOutput([&] { EXPECT_EQ(schema.writeDocument(document, path.c_str(), 0, 0), XML_DOM::InvalidArgument); });
    std::ifstream kept(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), old);

    // A document that can be written replaces the whole of the longer old text.
    XML_DOMDocument good = schema.createDocument("Root");
    ASSERT_EQ(schema.writeDocument(good, path.c_str(), 0, 0), XML_DOM::NoError);
    std::ifstream written(path);
    const std::string text(std::istreambuf_iterator<char>(written), {});
    EXPECT_EQ(text.find('o' + std::string("oo")), std::string::npos) << text;
    EXPECT_NE(text.find("<Root/>"), std::string::npos) << text;
}

TEST(XmlUtilSchema, ReadingAMalformedFileReportsOnStandardOutput)
{
    Schema schema;
    TempFolder folder;
    const std::string path = folder.file("bad.xml");
    std::ofstream(path) << "<Root><A></Root>";
    XML_DOMDocument document = schema.createDocument("Previous");
    const std::string report = CaptureOutput([&] { document = schema.readDocument(path.c_str()); });
    EXPECT_EQ(document.GetStatus(), XML_DOMDocument::DOC_EMPTY);
    EXPECT_EQ(report.rfind("Exception message is: \n", 0), 0u) << report;
    EXPECT_EQ(schema.readDocument(folder.file("missing.xml").c_str()).GetStatus(), XML_DOMDocument::DOC_EMPTY);
}

TEST(XmlUtilSchema, ObjectsHoldTheParserLibraryEachForThemselves)
{
    XML_DOMDocument document = Create("Root");
    {
        Schema first;
        first.init();
        Schema copy(first);
        EXPECT_EQ(copy.status(), XML_DOM::NoError);
        Schema assigned;
        assigned = copy;
        EXPECT_EQ(assigned.status(), XML_DOM::NoError);
        first.terminate();
        EXPECT_EQ(copy.status(), XML_DOM::NoError);
        assigned = first;
        EXPECT_EQ(assigned.status(), XML_DOM::NotInitialized);
    }
    // The utilities object still holds the parser library and its documents.
    EXPECT_EQ(NameOf(document.getDocumentElement()), "Root");
    EXPECT_EQ(Write(document).find("<Root/>") != std::string::npos, true);
}
