#include "KSXML/XML_DOMUtilities.h"
#include "KSXML/tests/XML_TestSupport.h"
#include "platform/file/testing/OtherUser.h"
#include "platform/win/MessageBox.h"

#include <xercesc/dom/DOMException.hpp>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace xmltest;

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A stream over characters that end without a terminator.
class ArrayBuffer : public std::streambuf {
public:
    ArrayBuffer(const char* text, std::size_t size)
    {
        char* begin = const_cast<char*>(text);
        setg(begin, begin, begin + size);
    }
};

bool HaveXmllint()
{
    return std::system("command -v xmllint > /dev/null 2>&1") == 0;
}

// An exporter-like document: a root with a header and objects with IDs and properties.
XML_DOMDocument ExportLikeDocument()
{
    XML_DOMDocument document;
    Utilities().createDocument("KeltoDataExchange", document);
    XML_DOMElement root = document.getDocumentElement();
    root.appendTextElement("Version", "13.0.2");
    for (int i = 0; i < 3; ++i) {
        XML_DOMElement wall = document.createElement("IWall");
        wall.setAttribute("ID", std::to_string(100 + i).c_str());
        root.appendChild(wall);
        wall.appendTextElement("Length", "2.500000");
        wall.appendTextElement("Name", "Au\xC3\x9F" "enwand <S\xC3\xBC" "d> & \"Nord\"");
        wall.appendTextElement("Empty", "");
    }
    return document;
}

} // namespace

TEST(XmlUtilities, GetUtilitiesCreatesOnlyForXerces)
{
    UtilitiesAccess::releaseUtilities();
    EXPECT_EQ(XML_DOMUtilities::getUtilities(1), nullptr);
    EXPECT_EQ(UtilitiesAccess::current(), nullptr);
    XML_DOMUtilities* utilities = XML_DOMUtilities::getUtilities(0);
    ASSERT_NE(utilities, nullptr);
    EXPECT_EQ(UtilitiesAccess::statusOf(utilities), XML_DOM::NoError);
    EXPECT_EQ(XML_DOMUtilities::getUtilities(1), utilities);
    EXPECT_EQ(XML_DOMUtilities::getUtilities(0), utilities);
    // init on an initialised object takes no second hold: one terminate ends it.
    EXPECT_EQ(utilities->init(), XML_DOM::NoError);
    EXPECT_EQ(utilities->terminate(), XML_DOM::NoError);
    EXPECT_EQ(UtilitiesAccess::statusOf(utilities), XML_DOM::NotInitialized);
}

TEST(XmlUtilities, CreateDocumentNeedsARootName)
{
    for (const char* name : {static_cast<const char*>(nullptr), ""}) {
        XML_DOMDocument document = Create("Previous");
        Utilities().createDocument(name, document);
        EXPECT_EQ(document.GetStatus(), XML_DOMDocument::DOC_EMPTY);
        EXPECT_NE(document.isNull(), 0);
    }
    XML_DOMDocument document = Create("Kept");
    EXPECT_THROW(Utilities().createDocument("a b", document), xercesc::DOMException);
    EXPECT_EQ(NameOf(document.getDocumentElement()), "Kept");
}

TEST(XmlUtilities, WritesPrettyPrintedUtf8)
{
    XML_DOMDocument document = Create("Root");
    document.getDocumentElement().appendTextElement("Child", "\xC3\xA4");
    const std::string text = Write(document);
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n", 0), 0u) << text;
    // Lines and indentation are the serializer's; it may put blank lines between elements.
    std::string lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines += line + "\n";
    EXPECT_NE(lines.find("\n<Root>\n  <Child>\xC3\xA4</Child>\n</Root>\n"), std::string::npos) << text;
}

TEST(XmlUtilities, WrittenDocumentIsAcceptedByXmllint)
{
    if (!HaveXmllint())
        GTEST_SKIP() << "xmllint is not installed";
    TempFolder folder;
    const std::string path = folder.file("Export.xml");
    XML_DOMDocument document = ExportLikeDocument();
    document.SetStatus(XML_DOMDocument::DOC_CHANGED);
    ASSERT_EQ(Utilities().writeDocument(document, path.c_str(), 0, 0), XML_DOM::NoError);
    EXPECT_EQ(document.GetStatus(), XML_DOMDocument::DOC_OK);
    EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0);
    // Same text as the stream form.
    EXPECT_EQ(ReadFile(path), Write(document));
}

TEST(XmlUtilities, RoundTripOfAnExportLikeDocument)
{
    XML_DOMDocument document = ExportLikeDocument();
    XML_DOMDocument parsed = Parse(Write(document));
    ASSERT_EQ(parsed.GetStatus(), XML_DOMDocument::DOC_OK);
    XML_DOMElement root = parsed.getDocumentElement();
    ASSERT_EQ(ChildCount(root), 4);
    XML_DOMElement wall(ChildAt(root, 2));
    long id = 0;
    EXPECT_EQ(wall.getAttribute("ID", id), XML_DOM::NoError);
    EXPECT_EQ(id, 101);
    KS::CKSString value;
    EXPECT_EQ(XML_DOMElement(ChildAt(wall, 1)).getChildTextValue(value), XML_DOM::NoError);
    EXPECT_EQ(Text(value), "Au\xC3\x9F" "enwand <S\xC3\xBC" "d> & \"Nord\"");
    // An element with an empty text is written as an empty element and read back without child.
    EXPECT_EQ(ChildCount(ChildAt(wall, 2)), 0);
}

TEST(XmlUtilities, MalformedTextIsReportedAndGivesNoDocument)
{
    struct Case {
        const char* text;
        const char* report;
    } cases[] = {
        {"<a><b></a>", "Fatal Error at file \"\", line 1, column"},
        {"<a>", "Fatal Error at file \"\", line 1, column 4\n   Message: "},
        {"", "Fatal Error at file"},
        {"<a/><b/>", "Fatal Error at file"},
    };
    for (const Case& c : cases) {
        XML_DOMDocument document = Create("Previous");
        testing::internal::CaptureStderr();
        Utilities().parseText(c.text, std::strlen(c.text), document);
        const std::string report = testing::internal::GetCapturedStderr();
        EXPECT_EQ(document.GetStatus(), XML_DOMDocument::DOC_EMPTY) << c.text;
        EXPECT_NE(report.find(c.report), std::string::npos) << c.text << "\n" << report;
    }
}

TEST(XmlUtilities, ParseRemovesWhitespaceOnlyText)
{
    XML_DOMDocument document = Parse("<a>\n  <b/>\r\n\t <c> </c>\n  <d> x </d><e><![CDATA[  ]]></e><!-- c --> </a>");
    XML_DOMElement root = document.getDocumentElement();
    ASSERT_EQ(ChildCount(root), 5);
    EXPECT_EQ(NameOf(ChildAt(root, 0)), "b");
    EXPECT_EQ(ChildCount(ChildAt(root, 1)), 0);
    KS::CKSString value;
    EXPECT_EQ(XML_DOMElement(ChildAt(root, 2)).getChildTextValue(value), XML_DOM::NoError);
    EXPECT_EQ(Text(value), " x ");
    EXPECT_EQ(ChildAt(ChildAt(root, 3), 0).getNodeType(), XML_DOM::CDATA_SECTION_NODE);
    EXPECT_EQ(ChildAt(root, 4).getNodeType(), XML_DOM::COMMENT_NODE);
}

// Text comes to the parse in pieces (references, entities): blanks are dropped only where the
// whole run between two tags, comments or instructions is blank.
TEST(XmlUtilities, ParseKeepsBlanksOfTextThatComesInPieces)
{
    const std::string subset = "<!DOCTYPE r [<!ENTITY s \"  \"><!ENTITY x \" x \"><!ENTITY b \"<b/>\">]>";
    struct Case {
        std::string text;
        std::string children; // the root's children: texts in brackets, elements by name
    } cases[] = {
        {"<r>  &#32;x</r>", "[   x]"},
        {"<r>x&#32;&#9;</r>", "[x \t]"},
        {"<r> &#32; <a/>&#10;</r>", "a"},
        {subset + "<r>&s;<a/>&s;y&s;</r>", "a[  y  ]"},
        {subset + "<r>&s;&x;&s;</r>", "[   x   ]"},
        {subset + "<r> &b; &s;</r>", "b"},
        {"<r>  <![CDATA[  ]]>  <!--c-->  <?p?>  </r>", "#cdata-section#commentp"},
        // A document that says its blanks are data keeps them, in the element and below it,
        // until an element says xml:space="default".
        {"<r xml:space=\"preserve\"> <a/>\n\t<b> </b></r>", "[ ]a[\n\t]b"},
        {"<w:t xml:space=\"preserve\"> </w:t>", "[ ]"},
        {"<t> </t>", ""},
        {"<r xml:space=\"preserve\"><a xml:space=\"default\"> <b/> </a> <c/></r>", "a[ ]c"},
        {"<r xml:space=\"preserve\">&#32;<a/>" + std::string("  ") + "</r>", "[ ]a[  ]"},
        {"<!DOCTYPE r [<!ATTLIST r xml:space (default|preserve) 'preserve'>]><r> <a/> </r>", "[ ]a[ ]"},
        {"<r xml:space=\"other\"> <a/> </r>", "a"},
    };
    for (const Case& c : cases) {
        XML_DOMDocument document = Parse(c.text);
        const XML_DOMElement root = document.getDocumentElement();
        std::string children;
        for (long i = 0; i < ChildCount(root); ++i) {
            const XML_DOMNode child = ChildAt(root, i);
            if (child.getNodeType() != XML_DOM::TEXT_NODE) {
                children += NameOf(child);
                continue;
            }
            KS::CKSString value;
            XML_DOMText(child).getValue(value);
            children += "[" + Text(value) + "]";
        }
        EXPECT_EQ(children, c.children) << c.text;
    }
}

TEST(XmlUtilities, ParseFromStreamsStopsAtTheirEnd)
{
    // A stream over characters without a terminator: only the characters it holds are read.
    const char text[] = {'<', 'a', '/', '>'};
    ArrayBuffer buffer(text, sizeof text);
    std::istream bounded(&buffer);
    XML_DOMDocument document;
    Utilities().parseDocument(bounded, document);
    EXPECT_EQ(NameOf(document.getDocumentElement()), "a");

    // The text ends at a NUL character.
    std::istringstream withNul(std::string("<b/>\0<garbage", 13));
    Utilities().parseDocument(withNul, document);
    EXPECT_EQ(NameOf(document.getDocumentElement()), "b");

    // The read position of the stream is where the text starts.
    std::istringstream positioned("xx<c/>");
    positioned.ignore(2);
    Utilities().parseDocument(positioned, document);
    EXPECT_EQ(NameOf(document.getDocumentElement()), "c");

    std::istream noBuffer(nullptr);
    Utilities().parseDocument(noBuffer, document);
    EXPECT_EQ(document.GetStatus(), XML_DOMDocument::DOC_EMPTY);
}

namespace {

// A stream buffer over a text, read one character at a time, that fails at a given read (a
// count of reads over every pass; 0 never) by running fail; it can be set back or not.
class FailingBuffer : public std::streambuf {
public:
    FailingBuffer(std::string text, bool seekable, int failingRead, std::function<void()> fail)
        : m_text(std::move(text)), m_seekable(seekable), m_failingRead(failingRead), m_fail(std::move(fail))
    {
    }

protected:
    int_type underflow() override
    {
        if (++m_reads == m_failingRead)
            m_fail();
        if (m_next >= m_text.size())
            return traits_type::eof();
        m_char = m_text[m_next++];
        setg(&m_char, &m_char, &m_char + 1);
        return traits_type::to_int_type(m_char);
    }

    pos_type seekoff(off_type offset, std::ios_base::seekdir way, std::ios_base::openmode) override
    {
        if (!m_seekable || way != std::ios_base::cur || offset != 0)
            return pos_type(off_type(-1));
        return pos_type(static_cast<off_type>(m_next) - (egptr() - gptr()));
    }

    pos_type seekpos(pos_type position, std::ios_base::openmode) override
    {
        if (!m_seekable)
            return pos_type(off_type(-1));
        m_next = static_cast<std::size_t>(off_type(position));
        setg(nullptr, nullptr, nullptr);
        return position;
    }

private:
    std::string m_text;
    bool m_seekable;
    int m_failingRead;
    std::function<void()> m_fail;
    int m_reads = 0;
    std::size_t m_next = 0;
    char m_char = 0;
};

} // namespace

// Streams whose buffers fail while they are read: a file stream opened on a folder throws from
// its buffer. None of it leaves parseDocument: the handle holds no document, and the report says
// what happened.
TEST(XmlUtilities, StreamsThatFailGiveNoDocumentAndAReport)
{
    TempFolder folder;
    const std::string text = "<r><a>text</a></r>";
    // Counting the text takes one read a character and two at its end; the parse reads after,
    // a large text in more than one piece.
    const int length = static_cast<int>(text.size());
    const std::string large = "<r>" + std::string(100000, 'x') + "</r>";
    const int largeLength = static_cast<int>(large.size());
    const auto fails = [] { throw std::runtime_error("the disk is gone"); };
    const auto failsOddly = [] { throw 7; };
    struct Case {
        const char* what;
        std::function<std::unique_ptr<std::streambuf>()> buffer; // null: a file stream on the folder
        const char* report;
    } cases[] = {
        {"a file stream on a folder", nullptr, "Is a directory"},
        {"counting the text", [&] { return std::make_unique<FailingBuffer>(text, true, 1, fails); },
         "the stream could not be read: the disk is gone"},
        {"the text of a stream that cannot be set back",
         [&] { return std::make_unique<FailingBuffer>(text, false, 3, fails); }, "the disk is gone"},
        {"at the parse's first read", [&] { return std::make_unique<FailingBuffer>(text, true, length + 6, fails); },
         "Fatal Error at file"},
        {"while the parse reads", [&] { return std::make_unique<FailingBuffer>(large, true, largeLength + 60000, fails); },
         "the disk is gone"},
        {"throwing what is no exception", [&] { return std::make_unique<FailingBuffer>(text, true, 2, failsOddly); },
         "the stream could not be read"},
        {"throwing what is no exception while the parse reads",
         [&] { return std::make_unique<FailingBuffer>(large, true, largeLength + 60000, failsOddly); },
         "unable to read data"},
    };
    for (const Case& c : cases) {
        std::ifstream onFolder;
        std::unique_ptr<std::streambuf> buffer;
        if (c.buffer) {
            buffer = c.buffer();
        } else {
            onFolder.open(folder.path());
            ASSERT_TRUE(onFolder.good()) << c.what;
        }
        std::istream in(c.buffer ? buffer.get() : onFolder.rdbuf());
        XML_DOMDocument document = Create("Previous");
        testing::internal::CaptureStderr();
        EXPECT_NO_THROW(Utilities().parseDocument(in, document)) << c.what;
        const std::string report = testing::internal::GetCapturedStderr();
        EXPECT_EQ(document.GetStatus(), XML_DOMDocument::DOC_EMPTY) << c.what;
        EXPECT_TRUE(document.isNull()) << c.what;
        EXPECT_NE(report.find(c.report), std::string::npos) << c.what << "\n" << report;
    }
    // The same buffers that do not fail give the document.
    for (const bool seekable : {true, false}) {
        FailingBuffer whole(text, seekable, 0, fails);
        std::istream in(&whole);
        XML_DOMDocument document;
        Utilities().parseDocument(in, document);
        EXPECT_EQ(ChildCount(document.getDocumentElement()), 1) << seekable;
    }
}

TEST(XmlUtilities, ParsedEncodingIsKeptWhenWriting)
{
    const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>\xE4</r>";
    XML_DOMDocument document = Parse(latin1);
    KS::CKSString value;
    ASSERT_EQ(document.getDocumentElement().getChildTextValue(value), XML_DOM::NoError);
    EXPECT_EQ(Text(value), "\xC3\xA4");
    const std::string written = Write(document);
    EXPECT_NE(written.find("encoding=\"ISO-8859-1\""), std::string::npos);
    EXPECT_NE(written.find("<r>\xE4</r>"), std::string::npos);
}

TEST(XmlUtilities, ExternalEntitiesAreNotFetched)
{
    TempFolder folder;
    const std::string secret = folder.file("secret.txt");
    WriteFile(secret, "SECRET-CONTENT");
    const std::string text = "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secret + "\">]><r>&x;</r>";
    XML_DOMDocument document;
    testing::internal::CaptureStderr();
    Utilities().parseText(text.data(), text.size(), document);
    testing::internal::GetCapturedStderr();
    if (!document.isNull()) {
        EXPECT_EQ(Write(document).find("SECRET-CONTENT"), std::string::npos);
    }
}

TEST(XmlUtilities, EntityExpansionIsBounded)
{
    std::string text = "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">";
    const char* names = "abcdefghij";
    for (int i = 1; i < 10; ++i) {
        text += "<!ENTITY ";
        text += names[i];
        text += " \"";
        for (int j = 0; j < 10; ++j)
            text += std::string("&") + names[i - 1] + ";";
        text += "\">";
    }
    text += "]><r>&j;</r>";
    XML_DOMDocument document;
    testing::internal::CaptureStderr();
    Utilities().parseText(text.data(), text.size(), document);
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(document.GetStatus(), XML_DOMDocument::DOC_EMPTY);
    EXPECT_NE(report.find("Fatal Error at file"), std::string::npos);

    // Character and predefined entities do not count towards the bound (50000 expansions).
    std::string many = "<r>";
    for (int i = 0; i < 30000; ++i)
        many += "&amp;&#65;";
    many += "</r>";
    EXPECT_EQ(Parse(many).GetStatus(), XML_DOMDocument::DOC_OK);
}

// A document in UTF-16 is written with its byte order mark, and a file is read whole, NUL bytes
// included: the library reads back what it wrote (it wrote no mark, and stopped at the first NUL).
TEST(XmlUtilities, AUtf16DocumentIsReadBackFromItsFile)
{
    TempFolder folder;
    const std::string file = folder.file("utf16.xml");
    XML_DOMDocument document = Parse("<?xml version=\"1.0\" encoding=\"UTF-16\"?><Root a=\"\xC3\xA4\"><A>1</A></Root>");
    ASSERT_FALSE(document.isNull());
    ASSERT_EQ(Utilities().writeDocument(document, file.c_str(), 0, 0), XML_DOM::NoError);
    const std::string written = ReadFile(file);
    ASSERT_GE(written.size(), 2u);
    EXPECT_EQ(written.substr(0, 2), "\xFF\xFE");

    XML_DOMDocument again;
    Utilities().readDocument(file.c_str(), again);
    ASSERT_FALSE(again.isNull());
    KS::CKSString value;
    EXPECT_EQ(again.getDocumentElement().getAttribute("a", value), XML_DOM::NoError);
    EXPECT_EQ(Text(value), "\xC3\xA4");
    EXPECT_EQ(ChildCount(again.getDocumentElement()), 1);
}

TEST(XmlUtilities, ReadDocument)
{
    TempFolder folder;
    const std::string good = folder.file("good.xml");
    const std::string empty = folder.file("empty.xml");
    const std::string bad = folder.file("bad.xml");
    WriteFile(good, "<?xml version=\"1.0\"?>\n<Root>\n  <A>1</A>\n</Root>\n");
    WriteFile(empty, "");
    WriteFile(bad, "<Root><A></Root>");

    XML_DOMDocument document = Create("Previous");
    for (const std::string& path : {folder.file("missing.xml"), empty, folder.path().string()}) {
        Utilities().readDocument(path.c_str(), document);
        EXPECT_EQ(NameOf(document.getDocumentElement()), "Previous") << path;
    }
    Utilities().readDocument(nullptr, document);
    EXPECT_EQ(NameOf(document.getDocumentElement()), "Previous");
    // A device or a pipe is not read: one never ends, the other would wait for a writer.
    const std::string pipe = folder.file("pipe.xml");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& path : {std::string("/dev/zero"), pipe}) {
        Utilities().readDocument(path.c_str(), document);
        EXPECT_EQ(NameOf(document.getDocumentElement()), "Previous") << path;
    }

    Utilities().readDocument(good.c_str(), document);
    EXPECT_EQ(ChildCount(document.getDocumentElement()), 1);

    testing::internal::CaptureStderr();
    Utilities().readDocument(bad.c_str(), document);
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(document.GetStatus(), XML_DOMDocument::DOC_EMPTY);
    EXPECT_NE(report.find("Fatal Error at file \"" + bad + "\", line 1, column"), std::string::npos) << report;
}

TEST(XmlUtilities, WriteDocumentRefusesHandlesWithoutDocument)
{
    XML_DOMDocument none;
    std::ostringstream out;
    EXPECT_EQ(Utilities().writeDocument(none, out, 0, 0), XML_DOM::InvalidArgument);
    EXPECT_TRUE(out.str().empty());
    XML_DOMDocument document = Create("Root");
    XML_DOMDocument element(nullptr);
    static_cast<XML_DOMNode&>(element) = document.getDocumentElement();
    EXPECT_EQ(Utilities().writeDocument(element, out, 0, 0), XML_DOM::InvalidArgument);

    TempFolder folder;
    const std::string path = folder.file("none.xml");
    EXPECT_EQ(Utilities().writeDocument(none, path.c_str(), 0, 0), XML_DOM::InvalidArgument);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(Utilities().writeDocument(document, static_cast<const char*>(nullptr), 0, 0),
              XML_DOM::InvalidArgument);
    EXPECT_EQ(Utilities().writeDocument(document, "", 0, 0), XML_DOM::Empty);
}

// A sink that keeps what it is given, piece by piece, and refuses the piece numbered refuseAt
// (by its answer or by throwing).
class PieceSink final : public XML_DOMByteSink {
public:
    explicit PieceSink(std::size_t refuseAt = SIZE_MAX, bool throws = false) : m_refuseAt(refuseAt), m_throws(throws) {}
    bool write(const char* bytes, std::size_t count) override
    {
        if (pieces.size() == m_refuseAt) {
            ++refused;
            if (m_throws)
                throw std::bad_alloc();
            return false;
        }
        pieces.emplace_back(bytes, count);
        return true;
    }
    std::string text() const
    {
        std::string all;
        for (const std::string& piece : pieces)
            all += piece;
        return all;
    }

    std::vector<std::string> pieces;
    int refused = 0;

private:
    std::size_t m_refuseAt;
    bool m_throws;
};

// An exporter-like document of some 100 kB: the serializer's output reaches a sink in pieces.
XML_DOMDocument LargeDocument()
{
    XML_DOMDocument document = ExportLikeDocument();
    XML_DOMElement root = document.getDocumentElement();
    for (int i = 0; i < 4000; ++i)
        root.appendTextElement("Line", ("Zeile " + std::to_string(i)).c_str());
    return document;
}

TEST(XmlUtilities, ASinkGetsTheBytesOfTheStreamFormInPieces)
{
    XML_DOMDocument document = LargeDocument();
    PieceSink sink;
    ASSERT_EQ(Utilities().writeDocument(document, sink), XML_DOM::NoError);
    EXPECT_GT(sink.pieces.size(), 1u);
    EXPECT_EQ(sink.text(), Write(document));

    XML_DOMDocument none;
    PieceSink nothing;
    EXPECT_EQ(Utilities().writeDocument(none, nothing), XML_DOM::InvalidArgument);
    EXPECT_TRUE(nothing.pieces.empty());
}

TEST(XmlUtilities, ASinkThatRefusesBytesFailsTheWritingAndGetsNoMore)
{
    XML_DOMDocument document = LargeDocument();
    for (const bool throws : {false, true}) {
        for (const std::size_t refuseAt : {std::size_t{0}, std::size_t{2}}) {
            SCOPED_TRACE(std::to_string(refuseAt) + (throws ? " throwing" : " refusing"));
            PieceSink sink(refuseAt, throws);
            testing::internal::CaptureStderr();
            EXPECT_EQ(Utilities().writeDocument(document, sink), XML_DOM::Failure);
            const std::string report = testing::internal::GetCapturedStderr();
            EXPECT_NE(report.find("could not be written"), std::string::npos) << report;
            EXPECT_EQ(sink.pieces.size(), refuseAt);
            EXPECT_EQ(sink.refused, 1);
        }
    }
    // The stream form fails the same way for a stream that fails.
    std::ostringstream failed;
    failed.setstate(std::ios::badbit);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Utilities().writeDocument(document, failed, 0, 0), XML_DOM::Failure);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("could not be written"), std::string::npos);
}

TEST(XmlUtilities, ASerializerFailureLeavesNothing)
{
    TempFolder folder;
    const std::string path = folder.file("out.xml");
    WriteFile(path, "old content");
    XML_DOMDocument document = Unwritable();
    std::ostringstream out("before", std::ios::ate);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Utilities().writeDocument(document, out, 0, 0), XML_DOM::Failure);
    // Not a byte of the failed document in the caller's stream.
    EXPECT_EQ(out.str(), "before");
    document.SetStatus(XML_DOMDocument::DOC_CHANGED);
    EXPECT_EQ(Utilities().writeDocument(document, path.c_str(), 0, 0), XML_DOM::Failure);
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("An error occurred during creation of output transcoder. Msg is:\n"), std::string::npos)
        << report;
    // The file is replaced as a whole or not at all; no sibling is left behind.
    EXPECT_EQ(ReadFile(path), "old content");
    EXPECT_EQ(document.GetStatus(), XML_DOMDocument::DOC_CHANGED);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(XmlUtilities, WriteIntoAMissingFolderFails)
{
    TempFolder folder;
    const std::string path = folder.file("missing/out.xml");
    XML_DOMDocument document = Create("Root");
    document.SetStatus(XML_DOMDocument::DOC_CHANGED);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Utilities().writeDocument(document, path.c_str(), 0, 0), XML_DOM::Failure);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(path), std::string::npos);
    EXPECT_EQ(document.GetStatus(), XML_DOMDocument::DOC_CHANGED);
}

TEST(XmlUtilities, ReplacingAFileKeepsItsModeAndLinks)
{
    TempFolder folder;
    const std::string path = folder.file("out.xml");
    WriteFile(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    XML_DOMDocument document = Create("Root");
    ASSERT_EQ(Utilities().writeDocument(document, path.c_str(), 0, 0), XML_DOM::NoError);
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadFile(path), Write(document));

    // Through a symbolic link the target is written and the link stays.
    const std::string link = folder.file("link.xml");
    std::filesystem::create_symlink(path, link);
    document.getDocumentElement().appendTextElement("Second", "2");
    ASSERT_EQ(Utilities().writeDocument(document, link.c_str(), 0, 0), XML_DOM::NoError);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFile(path), Write(document));
}

TEST(XmlUtilities, AFileWrittenInPlaceKeepsItsTextOnFailure)
{
    // A file reached through a link is written in place: a document that cannot be written
    // must not empty it.
    TempFolder folder;
    const std::string path = folder.file("out.xml");
    const std::string link = folder.file("link.xml");
    WriteFile(path, "old content");
    std::filesystem::create_symlink(path, link);
    XML_DOMDocument none;
    EXPECT_EQ(Utilities().writeDocument(none, link.c_str(), 0, 0), XML_DOM::InvalidArgument);
    EXPECT_EQ(ReadFile(path), "old content");

    XML_DOMDocument document = Unwritable();
    testing::internal::CaptureStderr();
    EXPECT_EQ(Utilities().writeDocument(document, link.c_str(), 0, 0), XML_DOM::Failure);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadFile(path), "old content");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
}

TEST(XmlUtilities, AFileOfAnotherUserKeepsItsOwner)
{
    TempFolder folder;
    const std::string path = folder.file("shared.xml");
    WriteFile(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    if (::chown(path.c_str(), 65534, 65534) != 0)
        GTEST_SKIP() << "cannot give the file to the user nobody";
    XML_DOMDocument document = Create("Root");
    ASSERT_EQ(Utilities().writeDocument(document, path.c_str(), 0, 0), XML_DOM::NoError);
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
    EXPECT_EQ(ReadFile(path), Write(document));
}

TEST(XmlUtilities, ReplacingAFileKeepsItsGroup)
{
    TempFolder folder;
    const std::string path = folder.file("group.xml");
    WriteFile(path, "old");
    if (::chown(path.c_str(), ::geteuid(), 65534) != 0)
        GTEST_SKIP() << "cannot give the file another group";
    XML_DOMDocument document = Create("Root");
    ASSERT_EQ(Utilities().writeDocument(document, path.c_str(), 0, 0), XML_DOM::NoError);
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_gid, 65534u);
    EXPECT_EQ(ReadFile(path), Write(document));
}

// The write-protection test needs a user whom the file does not let write: as root, a child
// process drops to "nobody" first.
TEST(XmlUtilities, WriteProtectedFileShowsAMessageBox)
{
    TempFolder folder;
    const std::string path = folder.file("protected.xml");
    WriteFile(path, "protected");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);

    auto check = [&]() -> int {
        std::vector<std::string> boxes;
        unsigned shownType = 0;
        platform::win::ScopedMessageBoxHandler handler(
            [&](const std::string& text, const std::string&, unsigned type) {
                boxes.push_back(text);
                shownType = type;
                return platform::win::IDOK;
            });
        XML_DOMDocument document = Create("Root");
        document.SetStatus(XML_DOMDocument::DOC_CHANGED);
        if (Utilities().writeDocument(document, path.c_str(), 0, 0) != XML_DOM::Failure)
            return 1;
        if (boxes.size() != 1 || boxes[0] != path + " is write protected.\nCould not write file")
            return 2;
        if (shownType != (platform::win::MB_ICONEXCLAMATION | platform::win::MB_OK))
            return 3;
        if (ReadFile(path) != "protected" || document.GetStatus() != XML_DOMDocument::DOC_CHANGED)
            return 4;
        return 0;
    };

    if (::geteuid() != 0) {
        EXPECT_EQ(check(), 0);
        return;
    }
    const int result = platform::file::testing::RunAsNobody(check);
    if (result == platform::file::testing::kCannotBecomeNobody)
        GTEST_SKIP() << "cannot drop to the user nobody";
    EXPECT_EQ(result, 0);
}

TEST(XmlUtilities, SearchFunctions)
{
    XML_DOMDocument document = Parse("<R a=\"1\" e=\"\"><A><B/><B/></A><C><![CDATA[x]]></C><D/></R>");
    XML_DOMElement root = document.getDocumentElement();
    XML_DOMElement element;
    EXPECT_TRUE(UtilitiesAccess::getElementNode(root, element, "C", 1));
    EXPECT_EQ(NameOf(element), "C");
    EXPECT_FALSE(UtilitiesAccess::getElementNode(root, element, "B", 1));
    EXPECT_EQ(NameOf(element), "D"); // the last element examined
    EXPECT_TRUE(UtilitiesAccess::getElementNode(root, element, "B", 2));
    EXPECT_EQ(NameOf(element), "B");

    // Layout text (blanks and line breaks) is passed over; a tab counts as content.
    const XML_DOMNode a = ChildAt(root, 0);
    XML_DOMElement firstB(ChildAt(a, 0));
    XML_DOMElement secondB(ChildAt(a, 1));
    XML_DOMElement d(ChildAt(root, 2));
    d.appendChild(document.createTextNode("\n  \r\n"));
    d.appendChild(document.createTextNode("text"));
    firstB.appendChild(document.createTextNode("\t"));
    secondB.appendChild(document.createTextNode(" \n "));
    XML_DOMText text;
    KS::CKSString value;
    EXPECT_TRUE(UtilitiesAccess::getTextNode(d, text, 1));
    text.getValue(value);
    EXPECT_EQ(Text(value), "text");
    EXPECT_TRUE(UtilitiesAccess::getTextNode(firstB, text, 1));
    EXPECT_FALSE(UtilitiesAccess::getTextNode(secondB, text, 1));

    XML_DOMCDATA section;
    EXPECT_TRUE(UtilitiesAccess::getCDATANode(ChildAt(root, 1), section, 1));
    EXPECT_EQ(section.GetSize(), 1u);
    EXPECT_FALSE(UtilitiesAccess::getCDATANode(a, section, 1));
    EXPECT_TRUE(UtilitiesAccess::getCDATANode(root, section, 2));

    char buffer[8];
    EXPECT_TRUE(UtilitiesAccess::getElementAttribute(root, "a", buffer, 7));
    EXPECT_STREQ(buffer, "1");
    EXPECT_FALSE(UtilitiesAccess::getElementAttribute(root, "e", buffer, 7));
    EXPECT_FALSE(UtilitiesAccess::getElementAttribute(root, "missing", value));
    EXPECT_TRUE(XML_DOMUtilities::getElementAttribute(root, "a", value));
    EXPECT_EQ(Text(value), "1");
    EXPECT_FALSE(XML_DOMUtilities::getElementAttribute(document, "a", value));
}

namespace {

// What a search left in its out handle: an element's name and "id", a text's or a CDATA
// section's value, or nothing for a handle without node.
std::string Described(const XML_DOMNode& node)
{
    switch (node.getNodeType()) {
    case XML_DOM::ELEMENT_NODE: {
        KS::CKSString id;
        XML_DOMElement(node).getAttribute("id", id);
        return NameOf(node) + "#" + Text(id);
    }
    case XML_DOM::TEXT_NODE: {
        KS::CKSString value;
        XML_DOMText(node).getValue(value);
        return "text:" + Text(value);
    }
    case XML_DOM::CDATA_SECTION_NODE: {
        const XML_DOMCDATA section(node);
        std::vector<char> buffer(section.GetSize() * 4 + 1);
        section.getValue(buffer.data(), static_cast<unsigned>(buffer.size() - 1));
        return "cdata:" + std::string(buffer.data());
    }
    default:
        return "";
    }
}

// Runs one search from the document's root: 'E' for an element named name, 'T' for a text, 'C'
// for a CDATA section. Gives the result and what out holds afterwards.
std::pair<bool, std::string> SearchFromRoot(const std::string& text, char kind, const char* name, int depth)
{
    XML_DOMDocument document = Parse(text);
    const XML_DOMElement root = document.getDocumentElement();
    if (kind == 'E') {
        XML_DOMElement out;
        const bool found = UtilitiesAccess::getElementNode(root, out, name, depth);
        return {found, Described(out)};
    }
    if (kind == 'T') {
        XML_DOMText out;
        const bool found = UtilitiesAccess::getTextNode(root, out, depth);
        return {found, Described(out)};
    }
    XML_DOMCDATA out;
    const bool found = UtilitiesAccess::getCDATANode(root, out, depth);
    return {found, Described(out)};
}

} // namespace

// Deeper searches: a child with children is searched one level less deep, a child without
// children has the start's own children searched; after a failure out holds the last node of
// the kind examined, also when the start's children were searched before a deeper child.
TEST(XmlUtilities, SearchesBelowTheFirstLevel)
{
    struct Case {
        const char* document;
        char kind;
        const char* name;
        int depth;
        bool found;
        const char* out;
    };
    const Case cases[] = {
        {"<R><A id=\"1\"/><B id=\"2\"/><A id=\"3\"/></R>", 'E', "B", 1, true, "B#2"},
        {"<R><A id=\"1\"/><B id=\"2\"/><A id=\"3\"/></R>", 'E', "X", 1, false, "A#3"},
        {"<R><A id=\"1\"/><B id=\"2\"/></R>", 'E', "X", 2, false, "B#2"},
        {"<R><A id=\"a\"/><P id=\"p\"><Q id=\"q\"/></P></R>", 'E', "X", 2, false, "Q#q"},
        {"<R><P id=\"p\"><Q id=\"q\"/></P><A id=\"a\"/></R>", 'E', "X", 2, false, "A#a"},
        // The start's children searched for A, then P's, then again for B: out is B.
        {"<R><A id=\"a\"/><P id=\"p\"><Q id=\"q\"/></P><B id=\"b\"/></R>", 'E', "X", 2, false, "B#b"},
        {"<R><A id=\"a\"/><P id=\"p\"><Q id=\"q\"/></P><B id=\"b\"/></R>", 'E', "B", 2, true, "B#b"},
        {"<R><P id=\"p\"><Q id=\"q\"/></P></R>", 'E', "Q", 2, true, "Q#q"},
        {"<R><P id=\"p\"><Q id=\"q\"><S id=\"s\"/></Q></P></R>", 'E', "S", 2, false, "Q#q"},
        {"<R><P id=\"p\"><Q id=\"q\"><S id=\"s\"/></Q></P></R>", 'E', "S", 3, true, "S#s"},
        {"<R><P><Q/></P><A/>t1<B/>t2</R>", 'T', nullptr, 2, true, "text:t1"},
        {"<R xml:space=\"preserve\"><A/>\n <B/>\n</R>", 'T', nullptr, 2, false, "text:\n"},
        {"<R xml:space=\"preserve\"><A/>\n<P>\n \n</P><B/>\n </R>", 'T', nullptr, 2, false, "text:\n "},
        {"<R><A/><![CDATA[c]]></R>", 'C', nullptr, 2, true, "cdata:c"},
        {"<R><P><![CDATA[p]]></P><A/></R>", 'C', nullptr, 2, true, "cdata:p"},
        {"<R><A id=\"a\"/><B/></R>", 'C', nullptr, 2, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.document) + " depth " + std::to_string(c.depth));
        const auto [found, out] = SearchFromRoot(c.document, c.kind, c.name, c.depth);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(out, c.out);
    }
}

namespace {

// The texts of the CDATA sections among the element's children, one after the other.
std::string CDATAText(const XML_DOMNode& element)
{
    std::string text;
    for (long i = 0; i < ChildCount(element); ++i) {
        const XML_DOMCDATA section(ChildAt(element, i));
        if (section.getNodeType() != XML_DOM::CDATA_SECTION_NODE)
            continue;
        std::vector<char> buffer(section.GetSize() * 4 + 1);
        section.getValue(buffer.data(), static_cast<unsigned>(buffer.size() - 1));
        text += buffer.data();
    }
    return text;
}

} // namespace

// "]]>" cannot stand in a CDATA section: the writer splits the section between "]]" and ">",
// and the texts of the sections read back give the text whole. The document itself stays as it
// was: one section, which is written the same way again.
TEST(XmlUtilities, CDATAWithItsEndMarkRoundTrips)
{
    Schema schema;
    TempFolder folder;
    for (const char* text : {"a]]>b", "]]>b", "a]]>", "]]>]]>", "a]]>b]]>c", "]]]>>", "a]]b"}) {
        XML_DOMDocument document = Create("Root");
        ASSERT_EQ(document.getDocumentElement().appendCDATAElement("S", text), XML_DOM::NoError);
        const std::string written = Write(document);
        EXPECT_EQ(Write(document), written) << text;
        char value[64] = {};
        XML_DOMElement section;
        ASSERT_EQ(document.getDocumentElement().getChildNodeAt("S", section), XML_DOM::NoError);
        EXPECT_EQ(section.getChildCDATAValue(value, 63), XML_DOM::NoError) << text;
        EXPECT_STREQ(value, text);

        XML_DOMNode again;
        const XML_DOMDocument parsed = Parse(written);
        ASSERT_EQ(parsed.getDocumentElement().getChildNodeAt("S", again), XML_DOM::NoError) << written;
        EXPECT_EQ(CDATAText(again), text) << written;

        // The same through a file, by both writers.
        const std::string path = folder.file("cdata.xml");
        ASSERT_EQ(Utilities().writeDocument(document, path.c_str(), 0, 0), XML_DOM::NoError);
        XML_DOMDocument read;
        Utilities().readDocument(path.c_str(), read);
        ASSERT_EQ(read.getDocumentElement().getChildNodeAt("S", again), XML_DOM::NoError);
        EXPECT_EQ(CDATAText(again), text);
        ASSERT_EQ(schema.writeDocument(document, path.c_str(), 0, 0), XML_DOM::NoError);
        XML_DOMDocument readBySchema;
        readBySchema = schema.readDocument(path.c_str());
        ASSERT_EQ(readBySchema.getDocumentElement().getChildNodeAt("S", again), XML_DOM::NoError);
        EXPECT_EQ(CDATAText(again), text);
    }
}

// A document that the parse accepts can be written, and what is written stays near its size:
// the indentation of a deep document would grow with its depth, so it is written without.
TEST(XmlUtilities, ADeepDocumentIsWrittenWithoutIndentation)
{
    std::string chain;
    for (int i = 0; i < 2000; ++i)
        chain.insert(0, "<e>").append("</e>");
    std::string chains = "<e>";
    for (int i = 0; i < 100; ++i)
        chains += chain;
    chains += "</e>";
    XML_DOMDocument document = Parse(chains);
    ASSERT_FALSE(document.isNull());
    const std::string written = Write(document);
    EXPECT_LT(written.size(), 2 * chains.size());
    EXPECT_EQ(written.find("\n  "), std::string::npos);
    EXPECT_FALSE(Parse(written).isNull());

    // A shallow document keeps its indentation.
    XML_DOMDocument shallow = Create("Root");
    shallow.getDocumentElement().appendTextElement("Child", "1");
    EXPECT_NE(Write(shallow).find("\n  <Child>1</Child>"), std::string::npos) << Write(shallow);
}

// The walk before writing counts every node at its depth, also after it has climbed out of a deep
// branch: indentation up to the budget (16 MiB of blanks, two a level before a start tag and two
// before its end tag) keeps pretty printing, 4 bytes more gives it up. A section with "]]>" after
// such a branch is split all the same.
TEST(XmlUtilities, IndentationIsCountedToTheBudget)
{
    // Root > E1 > ... > E2047 and Root > H1 > ... > H2047 (depths 1 to 2047 each: elements nest
    // 2,048 deep, as deep as a parse takes), then Root > F > G (depths 1 and 2), then `leaves`
    // elements under Root: 4 * 2047 * 2048 + 4 + 8 + 4 * leaves bytes.
    const auto make = [](int leaves) {
        XML_DOMDocument document = Create("Root");
        XML_DOMElement root = document.getDocumentElement();
        for (const char* name : {"E", "H"}) {
            XML_DOMElement parent = root;
            for (int depth = 1; depth <= 2047; ++depth) {
                XML_DOMElement child = document.createElement(name);
                EXPECT_EQ(parent.appendChild(child), XML_DOM::NoError);
                parent = child;
            }
        }
        XML_DOMElement f = document.createElement("F");
        EXPECT_EQ(root.appendChild(f), XML_DOM::NoError);
        EXPECT_EQ(f.appendChild(document.createElement("G")), XML_DOM::NoError);
        for (int i = 0; i < leaves; ++i)
            EXPECT_EQ(root.appendChild(document.createElement("L")), XML_DOM::NoError);
        return document;
    };
    XML_DOMDocument atBudget = make(2045);
    EXPECT_NE(Write(atBudget).find("\n  <F>\n    <G/>"), std::string::npos);
    XML_DOMDocument beyond = make(2046);
    EXPECT_EQ(Write(beyond).find("\n  "), std::string::npos);

    XML_DOMDocument sections = Create("Root");
    XML_DOMElement a = sections.createElement("A");
    ASSERT_EQ(sections.getDocumentElement().appendChild(a), XML_DOM::NoError);
    ASSERT_EQ(a.appendTextElement("B", "b"), XML_DOM::NoError);
    ASSERT_EQ(a.appendCDATAElement("S", "x]]>y"), XML_DOM::NoError);
    ASSERT_EQ(sections.getDocumentElement().appendCDATAElement("S", "a]]>b"), XML_DOM::NoError);
    const std::string written = Write(sections);
    EXPECT_NE(written.find("<![CDATA[x]]]]><![CDATA[>y]]>"), std::string::npos) << written;
    EXPECT_NE(written.find("<![CDATA[a]]]]><![CDATA[>b]]>"), std::string::npos) << written;
}

// A file gets the bytes as the serializer makes them, in many pieces: all of them arrive.
TEST(XmlUtilities, ALargeDocumentIsWrittenWhole)
{
    TempFolder folder;
    const std::string path = folder.file("large.xml");
    XML_DOMDocument document = Create("Root");
    for (int i = 0; i < 20000; ++i)
        document.getDocumentElement().appendTextElement("Item", std::to_string(i).c_str());
    const std::string expected = Write(document);
    ASSERT_GT(expected.size(), 200000u);
    ASSERT_EQ(Utilities().writeDocument(document, path.c_str(), 0, 0), XML_DOM::NoError);
    EXPECT_EQ(ReadFile(path), expected);

    // A file with a second name is written in place: the pieces arrive there as well.
    const std::string second = folder.file("second.xml");
    WriteFile(path, "old");
    ASSERT_EQ(::link(path.c_str(), second.c_str()), 0);
    ASSERT_EQ(Utilities().writeDocument(document, path.c_str(), 0, 0), XML_DOM::NoError);
    EXPECT_EQ(ReadFile(second), expected);

    Schema schema;
    ASSERT_EQ(schema.writeDocument(document, path.c_str(), 0, 0), XML_DOM::NoError);
    XML_DOMDocument read;
    read = schema.readDocument(path.c_str());
    ASSERT_FALSE(read.isNull());
    XML_DOMNodeList items;
    EXPECT_EQ(read.getDocumentElement().getElementsByTagName("Item", items), 20000);
}
