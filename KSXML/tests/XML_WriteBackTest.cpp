// Every document that parses is written by both writers and parses again to the same content:
// above all documents with an internal DTD subset, whose values are written back escaped as
// their literals need.
#include "KSXML/XML_XercesDOM.h"
#include "KSXML/XML_XercesString.h"
#include "KSXML/tests/XML_TestSupport.h"

#include <xercesc/dom/DOM.hpp>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace xmltest;
using namespace xercesc;

namespace {

std::string Utf8(const XMLCh* text)
{
    return XML_Text::ToUtf8(text);
}

std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The content of a node as a reader sees it: element names, all attributes (defaults of the DTD
// included), texts with their entities expanded, comments and instructions. The serializer
// indents, so the blanks at the ends of a text do not count, except where the document says that
// its blanks are data (xml:space="preserve", up to xml:space="default"): there texts count whole.
void Dump(const DOMNode* node, std::string& out, std::string& text, bool preserve);

void FlushText(std::string& out, std::string& text, bool preserve)
{
    const std::string kept = preserve ? text : Trimmed(text);
    if (!kept.empty())
        out += "[" + kept + "]";
    text.clear();
}

void DumpChildren(const DOMNode* node, std::string& out, std::string& text, bool preserve)
{
    for (const DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling())
        Dump(child, out, text, preserve);
}

void Dump(const DOMNode* node, std::string& out, std::string& text, bool preserve)
{
    switch (node->getNodeType()) {
    case DOMNode::TEXT_NODE:
    case DOMNode::CDATA_SECTION_NODE:
        text += Utf8(node->getNodeValue());
        return;
    case DOMNode::ENTITY_REFERENCE_NODE:
        DumpChildren(node, out, text, preserve);
        return;
    case DOMNode::ELEMENT_NODE: {
        FlushText(out, text, preserve);
        const std::string space = Utf8(static_cast<const DOMElement*>(node)->getAttribute(u"xml:space"));
        const bool inside = space == "preserve" || (space != "default" && preserve);
        out += "<" + Utf8(node->getNodeName());
        std::map<std::string, std::string> attributes;
        const DOMNamedNodeMap* map = node->getAttributes();
        for (XMLSize_t i = 0; map && i < map->getLength(); ++i)
            attributes[Utf8(map->item(i)->getNodeName())] = Utf8(map->item(i)->getNodeValue());
        for (const auto& [name, value] : attributes)
            out += " " + name + "=\"" + value + "\"";
        out += ">";
        DumpChildren(node, out, text, inside);
        FlushText(out, text, inside);
        out += "</>";
        return;
    }
    case DOMNode::COMMENT_NODE:
        FlushText(out, text, preserve);
        out += "<!--" + Utf8(node->getNodeValue()) + "-->";
        return;
    case DOMNode::DOCUMENT_TYPE_NODE: {
        const auto* doctype = static_cast<const DOMDocumentType*>(node);
        out += "<!DOCTYPE " + Utf8(doctype->getName()) + " [" + Utf8(doctype->getPublicId()) + "] [" +
               Utf8(doctype->getSystemId()) + "]>";
        return;
    }
    case DOMNode::PROCESSING_INSTRUCTION_NODE:
        FlushText(out, text, preserve);
        out += "<?" + Utf8(node->getNodeName()) + " " + Utf8(node->getNodeValue()) + "?>";
        return;
    default:
        DumpChildren(node, out, text, preserve);
        return;
    }
}

std::string Content(const XML_DOMDocument& document)
{
    const DOMNode* node = XML_XercesDOMNode::XercesNodeOf(document);
    if (!node)
        return "(no document)";
    std::string out;
    std::string text;
    DumpChildren(node, out, text, false);
    FlushText(out, text, false);
    return out;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A reader: the bytes of a document in, a document out.
struct Reader {
    const char* name;
    std::function<XML_DOMDocument(const std::string& bytes, const TempFolder& folder)> read;
};

const Reader Readers[] = {
    {"parseText", [](const std::string& bytes, const TempFolder&) { return Parse(bytes); }},
    {"parseDocument",
     [](const std::string& bytes, const TempFolder&) {
         std::istringstream in(bytes);
         XML_DOMDocument document;
         Utilities().parseDocument(in, document);
         return document;
     }},
    {"readDocument",
     [](const std::string& bytes, const TempFolder& folder) {
         const std::string file = folder.file("in.xml");
         WriteFile(file, bytes);
         XML_DOMDocument document;
         Utilities().readDocument(file.c_str(), document);
         return document;
     }},
    {"load-and-save readDocument",
     [](const std::string& bytes, const TempFolder& folder) {
         const std::string file = folder.file("in.xml");
         WriteFile(file, bytes);
         Schema schema;
         return schema.readDocument(file.c_str());
     }},
};

// A writer: a document in, its bytes out (empty when it failed).
struct Writer {
    const char* name;
    std::function<std::string(XML_DOMDocument& document, const TempFolder& folder)> write;
};

const Writer Writers[] = {
    {"utilities writeDocument",
     [](XML_DOMDocument& document, const TempFolder&) {
         std::ostringstream out;
         return Utilities().writeDocument(document, out, 0, 0) == XML_DOM::NoError ? out.str() : std::string();
     }},
    {"utilities writeDocument into a file",
     [](XML_DOMDocument& document, const TempFolder& folder) {
         const std::string file = folder.file("out.xml");
         return Utilities().writeDocument(document, file.c_str(), 0, 0) == XML_DOM::NoError ? ReadFile(file)
                                                                                          : std::string();
     }},
    {"writeDocument into a byte sink",
     [](XML_DOMDocument& document, const TempFolder&) {
         std::ostringstream out;
         Schema schema;
         return schema.writeDocument(document, out, 0, 0) == XML_DOM::NoError ? out.str() : std::string();
     }},
    {"load-and-save writeDocument",
     [](XML_DOMDocument& document, const TempFolder& folder) {
         const std::string file = folder.file("out.xml");
         Schema schema;
         return schema.writeDocument(document, file.c_str(), 0, 0) == XML_DOM::NoError ? ReadFile(file)
                                                                                      : std::string();
     }},
};

// The text in UTF-16, little-endian, with its byte order mark (of ASCII text and a few others).
std::string Utf16(const std::u16string& text)
{
    std::string bytes = "\xFF\xFE";
    for (const char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// Which readers refuse a document.
enum class Refused { None, InMemory, All };

struct WriteBackCase {
    std::string text;
    Refused refused = Refused::None;
    const char* report = ""; // what the report of a refusal names
    const char* read = "";   // what the content read first holds
};

bool ReadsFromMemory(const Reader& reader)
{
    return std::string(reader.name) == "parseText" || std::string(reader.name) == "parseDocument";
}

// Reads each document with every reader and writes it with every writer; what is written reads
// back (with the same reader) to the same content, or the reader refuses the document as the
// case says, naming the cause.
void ExpectWriteBack(const std::vector<WriteBackCase>& cases)
{
    for (const WriteBackCase& c : cases) {
        for (const Reader& reader : Readers) {
            const bool refused = c.refused == Refused::All || (c.refused == Refused::InMemory && ReadsFromMemory(reader));
            for (const Writer& writer : Writers) {
                TempFolder folder;
                std::string written;
                std::string before;
                std::string after;
                testing::internal::CaptureStdout();
                testing::internal::CaptureStderr();
                {
                    XML_DOMDocument document = reader.read(c.text, folder);
                    before = Content(document);
                    if (!document.isNull())
                        written = writer.write(document, folder);
                    if (!written.empty())
                        after = Content(reader.read(written, folder));
                }
                const std::string report = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
                const std::string where = std::string(reader.name) + ", " + writer.name + ": " + c.text;
                if (refused) {
                    EXPECT_EQ(before, "(no document)") << where;
                    EXPECT_NE(report.find(c.report), std::string::npos) << where << "\n" << report;
                    continue;
                }
                EXPECT_NE(before, "(no document)") << where << "\n" << report;
                EXPECT_NE(before.find(c.read), std::string::npos) << where << "\nread: " << before;
                EXPECT_FALSE(written.empty()) << where << "\n" << report;
                EXPECT_EQ(after, before) << where << "\nwritten: " << written << "\n" << report;
                // A document in UTF-16 begins with its byte order mark.
                if (written.size() >= 2 && (written[0] == '\0' || written[1] == '\0')) {
                    EXPECT_TRUE(written.rfind("\xFF\xFE", 0) == 0 || written.rfind("\xFE\xFF", 0) == 0) << where;
                }
            }
        }
    }
}

} // namespace

// Documents as users' programs and editors make them: entities of an external DTD (which is not
// read), identifiers of either quotation mark, UTF-16 with and without a declaration.
TEST(XmlWriteBack, DocumentsOfOtherProgramsReadBackAsTheyWereOrAreRefused)
{
    const std::string xhtml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
                              "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n"
                              "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title></head>"
                              "<body><p>caf&eacute;&nbsp;10&euro;</p></body></html>";
    ExpectWriteBack({
        // The entities would come from the DTD, which is not read: the page is refused, not
        // read without them.
        {xhtml, Refused::All, "eacute"},
        {"<!DOCTYPE r [<!ENTITY a \"x\">]><r a=\"&a;&b;\"/>", Refused::All, "'b'"},
        {"<!DOCTYPE r [<!ENTITY % p \"<!ENTITY a 'x'>\"> %p;]><r>&a;&c;</r>", Refused::All, "'c'"},
        {"<!DOCTYPE doc SYSTEM 'a\"b.dtd'><doc>x</doc>"},
        {"<!DOCTYPE doc PUBLIC \"-//it's//EN\" 'a\"b.dtd'><doc>x</doc>"},
        {"<!DOCTYPE doc PUBLIC \"-//it's//EN\" \"a'b.dtd\" [<!ENTITY e 'e'>]><doc>&e;</doc>"},
        // Text from memory ends at its first NUL byte: UTF-16 is read from files only.
        {Utf16(u"<r a=\"\u00E4\">text \u20AC</r>"), Refused::InMemory, "Fatal Error"},
        {Utf16(u"<?xml version=\"1.0\"?><r a=\"\u00E4\">text \u20AC</r>"), Refused::InMemory, "Fatal Error"},
        {Utf16(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><r a=\"\u00E4\">text \u20AC</r>"), Refused::InMemory,
         "Fatal Error"},
    });
}

TEST(XmlWriteBack, DocumentsWithAnInternalSubsetReadBackAsTheyWere)
{
    const std::string documents[] = {
        "<!DOCTYPE r [<!ENTITY q \"say &#34;hi&#34;\">]><r>&q;</r>",
        "<!DOCTYPE r [<!ENTITY e \"50&#37;\">]><r>&e;</r>",
        "<!DOCTYPE r [<!ENTITY s 'it&#39;s \"so\"'>]><r>&s;</r>",
        "<!DOCTYPE r [<!ENTITY a \"A\"><!ENTITY b \"[&a;] &amp; &#38;#60;\">]><r>&b;</r>",
        "<!DOCTYPE r [<!ENTITY m \"<b x='1'>bold</b> &lt; more\">]><r>&m;</r>",
        "<!DOCTYPE r [<!ENTITY u \"&#xE4;&#x1F600;&#9;&#13;\">]><r>(&u;)</r>",
        "<!DOCTYPE r [<!ATTLIST r a CDATA \"x&#34;y\">]><r/>",
        "<!DOCTYPE r [<!ATTLIST r a CDATA \"&lt;b&gt;\" c CDATA 'it&apos;s' d CDATA \"1&amp;2%\">]><r/>",
        "<!DOCTYPE r [<!ATTLIST r a CDATA \"x&#9;y&#10;z&#13;\">]><r/>",
        "<!DOCTYPE r [<!ENTITY e \"&lt;\"><!ATTLIST r a CDATA \"&e;&#xE4;\">]><r/>",
        "<!DOCTYPE r [<!ENTITY % p \"<!ENTITY g 'from p &#38;#37;'>\"> %p;]><r>&g;</r>",
        "<!DOCTYPE r [<!ENTITY % n \"<!ENTITY n 'general'>\"> %n;]><r>&n;</r>",
        "<!DOCTYPE r [<!ELEMENT r (#PCDATA|b)*><!ELEMENT b EMPTY><!-- a note --><?pi some data?>"
        "<!ATTLIST b k (one|two) \"two\" f CDATA #FIXED \"fixed\" i CDATA #IMPLIED>]><r><b/>text<b k=\"one\"/></r>",
        "<!DOCTYPE r [<!NOTATION png SYSTEM \"image/png\"><!NOTATION gif PUBLIC \"-//gif\">"
        "<!ENTITY pic SYSTEM \"pic.png\" NDATA png><!ATTLIST r t NOTATION (png|gif) \"png\" e ENTITY \"pic\">]><r/>",
        "<!DOCTYPE r [<!ENTITY x SYSTEM 'say\"so.xml'><!ENTITY y PUBLIC \"-//y\" \"y.xml\"><!ENTITY z \"z\">]><r>&z;</r>",
        "<?xml version=\"1.1\"?><!DOCTYPE r [<!ENTITY q \"&#34;&#37;&#38;#38;\"><!ATTLIST r a CDATA \"&lt;&#34;\">]><r>&q;</r>",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><!DOCTYPE r [<!ENTITY e \"&#x20AC; &#xE4;\">"
        "<!ATTLIST r a CDATA \"&#x20AC;\">]><r>&e;</r>",
        "<?xml version=\"1.0\" encoding=\"US-ASCII\"?><!DOCTYPE r [<!ENTITY e \"&#xE4;\">]><r a=\"&e;\">&e;</r>",
    };
    std::vector<WriteBackCase> cases;
    for (const std::string& original : documents)
        cases.push_back({original});
    ExpectWriteBack(cases);
}

// A document that says that its blanks are data (xml:space="preserve", for the element and its
// descendants up to xml:space="default") keeps them when it is read, and every writer writes no
// indentation inside it: its texts read back whole.
TEST(XmlWriteBack, BlanksThatADocumentKeepsAreWrittenAsTheyAre)
{
    ExpectWriteBack({
        {"<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:p>"
         "<w:r><w:t>Quarterly</w:t></w:r><w:r><w:t xml:space=\"preserve\"> </w:t></w:r>"
         "<w:r><w:t>Report</w:t></w:r></w:p></w:body></w:document>",
         Refused::None, "", "<w:t xml:space=\"preserve\">[ ]</>"},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\"><text x=\"1\">A</text>"
         "<text xml:space=\"preserve\"> </text><text xml:space=\"preserve\">  two  </text></svg>",
         Refused::None, "", "<text xml:space=\"preserve\">[ ]</>"},
        {"<html><body><pre xml:space=\"preserve\">line <b>bold</b> after</pre><p>x</p></body></html>", Refused::None,
         "", "<pre xml:space=\"preserve\">[line ]<b>[bold]</>[ after]</>"},
        {"<r><pre xml:space=\"preserve\">a\n  <b>b <i>i</i></b>\n<s xml:space=\"default\"><t>t</t></s>"
         "<!--c--> <u/></pre><q><z/></q></r>",
         Refused::None, "", "<b>[b ]<i>[i]</>"},
    });
}
