// Plain documents (elements, texts and attributes) are written without the parser library's
// serializer: byte for byte as that serializer writes them, which is what these tests compare
// with. Every other document still goes through the serializer.
#include "KSXML/XML_XercesDOM.h"
#include "KSXML/testing/XML_SerializerBytes.h"
#include "KSXML/tests/XML_TestSupport.h"

#include <xercesc/dom/DOM.hpp>

#include <algorithm>
#include <string>

using namespace xmltest;
using namespace xercesc;

namespace {

DOMDocument* XercesDocument(XML_DOMDocument& document)
{
    return static_cast<DOMDocument*>(XML_XercesDOMNode::XercesNodeOf(document));
}

std::string Reference(XML_DOMDocument& document)
{
    return XML_Testing::SerializerBytes(document);
}

bool Plain(XML_DOMDocument& document)
{
    return XML_Testing::IsPlain(document);
}

DOMElement* Add(DOMDocument* document, DOMNode* parent, const XMLCh* name, const XMLCh* text = nullptr)
{
    DOMElement* element = document->createElement(name);
    parent->appendChild(element);
    if (text)
        element->appendChild(document->createTextNode(text));
    return element;
}

} // namespace

// Every character that a plain document may hold, in a text and in an attribute value, between
// other characters and at the ends: the escapes and the UTF-8 are the serializer's.
TEST(PlainWrite, EveryCharacterAsTheSerializerWritesIt)
{
    XML_DOMDocument document = Create("Zeichen");
    DOMDocument* xerces = XercesDocument(document);
    DOMElement* root = xerces->getDocumentElement();
    const auto add = [&](std::u16string c) {
        DOMElement* element = Add(xerces, root, u"t", (u"a" + c + u"b").c_str());
        element->setAttribute(u"v", (c + u"x" + c).c_str());
        if (c != u" ") // a text of blanks only is not plain
            Add(xerces, element, u"e", c.c_str());
    };
    for (char32_t c = 0x20; c < 0xFFFE; ++c) {
        if ((c >= 0x7F && c <= 0x9F) || (c >= 0xD800 && c <= 0xDFFF))
            continue;
        add(std::u16string(1, static_cast<char16_t>(c)));
    }
    for (char32_t c : {0x10000u, 0x1F600u, 0x10FFFFu}) {
        const char32_t v = c - 0x10000;
        add(std::u16string{static_cast<char16_t>(0xD800 + (v >> 10)), static_cast<char16_t>(0xDC00 + (v & 0x3FF))});
    }
    ASSERT_TRUE(Plain(document));
    const std::string written = Write(document);
    const std::string reference = Reference(document);
    ASSERT_EQ(written.size(), reference.size());
    const auto [at, _] = std::mismatch(written.begin(), written.end(), reference.begin());
    EXPECT_TRUE(at == written.end()) << "first difference at byte " << (at - written.begin()) << ": "
                                     << written.substr(static_cast<std::size_t>(std::max<long>(0, at - written.begin() - 60)), 120);
}

// The layout: levels, the blank lines of the first level, empty elements and empty texts, mixed
// content, several attributes, the declaration's standalone.
TEST(PlainWrite, LayoutAsTheSerializerWritesIt)
{
    struct Case {
        const char* name;
        void (*build)(DOMDocument*, DOMElement*);
    };
    const Case cases[] = {
        {"empty root", [](DOMDocument*, DOMElement*) {}},
        {"text only", [](DOMDocument* d, DOMElement* r) { r->appendChild(d->createTextNode(u" Text mit Rand ")); }},
        {"empty text", [](DOMDocument* d, DOMElement* r) { Add(d, r, u"leer", u""); }},
        {"levels",
         [](DOMDocument* d, DOMElement* r) {
             DOMElement* a = Add(d, r, u"a");
             DOMElement* b = Add(d, a, u"b");
             Add(d, Add(d, b, u"c"), u"d", u"tief");
             Add(d, b, u"e");
             Add(d, r, u"f", u"1");
             Add(d, r, u"g");
         }},
        {"mixed",
         [](DOMDocument* d, DOMElement* r) {
             DOMElement* m = Add(d, r, u"m", u"vor");
             Add(d, m, u"x", u"in");
             m->appendChild(d->createTextNode(u"nach"));
             Add(d, m, u"y");
         }},
        {"attributes",
         [](DOMDocument* d, DOMElement* r) {
             r->setAttribute(u"ID", u"7");
             DOMElement* a = Add(d, r, u"a");
             a->setAttribute(u"z", u"\"'<>&");
             a->setAttribute(u"a", u"");
             a->setAttribute(u"xml:lang", u"de");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool standalone : {false, true}) {
            XML_DOMDocument document = Create("Wurzel");
            DOMDocument* xerces = XercesDocument(document);
            xerces->setXmlStandalone(standalone);
            c.build(xerces, xerces->getDocumentElement());
            EXPECT_TRUE(Plain(document));
            EXPECT_EQ(Write(document), Reference(document));
        }
    }
}

// What the plain writer does not write: the serializer writes it, as before.
TEST(PlainWrite, OtherDocumentsGoThroughTheSerializer)
{
    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {"comment", "<R><!--c--><a/></R>"},
        {"instruction", "<R><?p d?></R>"},
        {"CDATA", "<R><![CDATA[x]]></R>"},
        {"line end in a text", "<R><a>x\ny</a></R>"},
        {"tab in a value", "<R a=\"x&#9;y\"/>"},
        {"control character", "<R><a>x&#x85;y</a></R>"},
        {"namespace", "<R xmlns=\"urn:k\"/>"},
        {"prefixed", "<k:R xmlns:k=\"urn:k\"/>"},
        {"blanks are data", "<R xml:space=\"preserve\"><a>x</a></R>"},
        {"document type", "<!DOCTYPE R><R/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XML_DOMDocument document = Parse(c.text);
        ASSERT_FALSE(document.isNull());
        EXPECT_FALSE(Plain(document));
    }
    {
        SCOPED_TRACE("blanks only");
        XML_DOMDocument document = Create("R");
        DOMDocument* xerces = XercesDocument(document);
        Add(xerces, xerces->getDocumentElement(), u"a", u"   ");
        EXPECT_FALSE(Plain(document));
    }
    // Plain in content, but declared in another version or encoding: the declaration says so (the
    // two bytes of "\xC3\xA4" read in ISO-8859-1 are two characters, written back as they were).
    const Case declared[] = {
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"no\" ?>\n<R>\xC3\xA4</R>\n"},
        {"<?xml version=\"1.1\"?>", "<?xml version=\"1.1\" encoding=\"UTF-8\" standalone=\"no\" ?>\n<R>\xC3\xA4</R>\n"},
    };
    for (const Case& c : declared) {
        SCOPED_TRACE(c.name);
        XML_DOMDocument document = Parse(std::string(c.name) + "<R>\xC3\xA4</R>");
        ASSERT_FALSE(document.isNull());
        EXPECT_TRUE(Plain(document));
        EXPECT_EQ(Write(document), c.text);
    }
}
