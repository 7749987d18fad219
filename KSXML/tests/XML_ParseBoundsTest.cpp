// Every parse path of the library within the same bounds: nothing external is opened, and a
// document can neither grow without end nor nest without end.
#include "KSXML/XML_FlatInterface.h"
#include "KSXML/XML_Limits.h"
#include "KSXML/XML_XercesGuard.h"
#include "KSXML/testing/XML_TestBounds.h"
#include "KSXML/tests/XML_TestSupport.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

using namespace xmltest;

namespace {

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A parse path: whether the text gave a document whose root carries the attribute ok="1".
struct ParsePath {
    const char* name;
    std::function<bool(const std::string& text, const TempFolder& folder)> parses;
};

bool HasOkRoot(const XML_DOMDocument& document)
{
    if (document.isNull())
        return false;
    KS::CKSString value;
    return document.getDocumentElement().getAttribute("ok", value) == XML_DOM::NoError && Text(value) == "1";
}

const ParsePath Paths[] = {
    {"parseText", [](const std::string& text, const TempFolder&) { return HasOkRoot(Parse(text)); }},
    {"parseDocument",
     [](const std::string& text, const TempFolder&) {
         std::istringstream in(text);
         XML_DOMDocument document;
         Utilities().parseDocument(in, document);
         return HasOkRoot(document);
     }},
    {"readDocument",
     [](const std::string& text, const TempFolder& folder) {
         const std::string file = folder.file("document.xml");
         WriteFile(file, text);
         XML_DOMDocument document;
         Utilities().readDocument(file.c_str(), document);
         return HasOkRoot(document);
     }},
    {"XML_parseDocument",
     [](const std::string& text, const TempFolder&) {
         const int key = XML_parseDocument(text.c_str(), static_cast<int>(text.size()));
         XML_AttributeMap attributes;
         XML_getAttributes(key, "/*", &attributes);
         XML_closeDocument(key);
         return attributes.count("ok") == 1;
     }},
    {"load-and-save readDocument",
     [](const std::string& text, const TempFolder& folder) {
         const std::string file = folder.file("document.xml");
         WriteFile(file, text);
         Schema schema;
         return HasOkRoot(schema.readDocument(file.c_str()));
     }},
};

// Runs work with both report streams captured; returns what they got.
std::string Quietly(const std::function<void()>& work)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    work();
    std::cout.flush();
    return testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
}

std::string Nested(std::size_t depth)
{
    std::string text = "<e ok=\"1\">";
    for (std::size_t i = 1; i < depth; ++i)
        text += "<e>";
    for (std::size_t i = 1; i < depth; ++i)
        text += "</e>";
    return text + "</e>";
}

// A chain of entities whose first reference in content nests depth references.
std::string EntityChain(std::size_t depth)
{
    std::string text = "<!DOCTYPE e [";
    for (std::size_t i = 0; i + 1 < depth; ++i)
        text += "<!ENTITY c" + std::to_string(i) + " \"&c" + std::to_string(i + 1) + ";\">";
    text += "<!ENTITY c" + std::to_string(depth - 1) + " \"end\">]><e ok=\"1\">&c0;</e>";
    return text;
}

// One internal entity of `size` characters used `uses` times, in content or in an attribute.
std::string Expanding(std::size_t size, std::size_t uses, bool inAttribute)
{
    std::string text = "<!DOCTYPE e [<!ENTITY big \"" + std::string(size, 'x') + "\">]>";
    std::string references;
    for (std::size_t i = 0; i < uses; ++i)
        references += "&big;";
    if (inAttribute)
        return text + "<e ok=\"1\" a=\"" + references + "\"/>";
    return text + "<e ok=\"1\">" + references + "</e>";
}

std::string Repeated(const std::string& piece, std::size_t times)
{
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// An entity whose value is markup (a comment, an instruction) of `size` characters, used
// `uses` times in content.
std::string ExpandingMarkup(const std::string& open, std::size_t size, const std::string& close, std::size_t uses)
{
    return "<!DOCTYPE e [<!ENTITY m \"" + open + std::string(size, 'x') + close + "\">]><e ok=\"1\">" +
           Repeated("&m;", uses) + "</e>";
}

// Blanks from an entity where the DTD allows only elements: ignorable whitespace when validated.
std::string ExpandingIgnorableWhitespace(std::size_t size, std::size_t uses)
{
    return "<!DOCTYPE e [<!ELEMENT e (a)*><!ATTLIST e ok CDATA #IMPLIED><!ELEMENT a EMPTY><!ENTITY w \"" +
           std::string(size, ' ') + "\">]><e ok=\"1\">" + Repeated("&w;<a/>", uses) + "</e>";
}

// `count` attributes, each holding `uses` references of an entity of `size` characters.
std::string ManyExpandingAttributes(std::size_t count, std::size_t size, std::size_t uses)
{
    std::string text = "<!DOCTYPE e [<!ENTITY big \"" + std::string(size, 'x') + "\">]><e ok=\"1\"";
    for (std::size_t i = 0; i < count; ++i)
        text += " a" + std::to_string(i) + "=\"" + Repeated("&big;", uses) + "\"";
    return text + "/>";
}

// Defaults of the DTD that double with every level of a chain of entities: a few hundred bytes
// that ask for `attributes` values of 10 * 2^levels characters on each of `elements` elements.
std::string DoublingDefaults(std::size_t levels, std::size_t attributes, std::size_t elements,
                             const std::string& start = "xxxxxxxxxx")
{
    std::string text = "<!DOCTYPE e [<!ENTITY d0 \"" + start + "\">";
    for (std::size_t i = 1; i <= levels; ++i)
        text += "<!ENTITY d" + std::to_string(i) + " \"&d" + std::to_string(i - 1) + ";&d" + std::to_string(i - 1) + ";\">";
    text += "<!ATTLIST a";
    for (std::size_t i = 0; i < attributes; ++i)
        text += " v" + std::to_string(i) + " CDATA \"&d" + std::to_string(levels) + ";\"";
    return text + ">]><e ok=\"1\">" + Repeated("<a/>", elements) + "</e>";
}

// A value of the DTD without any entity: `elements` elements that each get `attributes`
// defaults of `size` characters.
std::string PlainDefaults(std::size_t size, std::size_t attributes, std::size_t elements)
{
    std::string text = "<!DOCTYPE e [<!ATTLIST a";
    for (std::size_t i = 0; i < attributes; ++i)
        text += " v" + std::to_string(i) + " CDATA \"" + std::string(size, 'x') + "\"";
    return text + ">]><e ok=\"1\">" + Repeated("<a/>", elements) + "</e>";
}

std::string Attributes(std::size_t count)
{
    std::string text = "<e ok=\"1\"";
    for (std::size_t i = 1; i < count; ++i)
        text += " a" + std::to_string(i) + "=\"\"";
    return text + "/>";
}

// `kinds` small internal entities used `uses` times in all: far more uses than a fixed count of
// expansions would let pass, with little more text than the document itself.
std::string ManySmallEntities(std::size_t kinds, std::size_t uses)
{
    std::string text = "<!DOCTYPE e [";
    for (std::size_t i = 0; i < kinds; ++i)
        text += "<!ENTITY s" + std::to_string(i) + " \"v" + std::to_string(i % 10) + "\">";
    text += "]><e ok=\"1\">";
    for (std::size_t i = 0; i < uses; ++i)
        text += "&s" + std::to_string(i % kinds) + ";";
    return text + "</e>";
}

// Entities that expand to nothing, nested: ten times more references on each of `levels` levels.
std::string EmptyLaughs(std::size_t levels)
{
    std::string text = "<!DOCTYPE e [<!ENTITY l0 \"\">";
    for (std::size_t i = 1; i <= levels; ++i)
        text += "<!ENTITY l" + std::to_string(i) + " \"" + Repeated("&l" + std::to_string(i - 1) + ";", 10) + "\">";
    return text + "]><e ok=\"1\">&l" + std::to_string(levels) + ";</e>";
}

} // namespace

// The bounds of the guard scaled down, so that documents near them are small; the bounds that
// do not scale (entity nesting, attributes, the expansions per byte) stay as they are.
class ScaledBounds {
public:
    explicit ScaledBounds(unsigned divisor) { XML_Guard::ScaleBoundsForTesting(divisor); }
    ~ScaledBounds() { XML_Guard::ScaleBoundsForTesting(1); }
    ScaledBounds(const ScaledBounds&) = delete;
    ScaledBounds& operator=(const ScaledBounds&) = delete;
};

TEST(XmlParseBounds, EveryPathRefusesWhatPassesABound)
{
    const ScaledBounds scaled(64);
    const std::uint64_t floor = XML_Guard::TextFloor();
    const std::size_t depth = XML_Guard::DepthBound();
    const std::size_t beyond = static_cast<std::size_t>(floor / 5000 + 1);
    const std::size_t below = static_cast<std::size_t>(floor / 5000 / 2);
    struct Case {
        const char* name;
        std::string text;
        bool parses;
    } cases[] = {
        {"elements as deep as the bound", Nested(depth), true},
        {"elements deeper than the bound", Nested(depth + 1), false},
        {"many siblings, each empty or not", "<e ok=\"1\">" + std::string(3000, ' ') + [] {
             std::string siblings;
             for (int i = 0; i < 3000; ++i)
                 siblings += i % 2 ? "<a/>" : "<a></a>";
             return siblings;
         }() + "</e>", true},
        {"entity references as deep as the bound", EntityChain(XML_Guard::MaxEntityNesting), true},
        {"entity references deeper than the bound", EntityChain(XML_Guard::MaxEntityNesting + 1), false},
        {"expanded text below the bound", Expanding(5000, below, false), true},
        {"expanded text beyond the bound", Expanding(5000, beyond, false), false},
        {"expanded attribute below the bound", Expanding(5000, below, true), true},
        {"expanded attribute beyond the bound", Expanding(5000, beyond, true), false},
        // 2,000,000,000 characters in one attribute value: the memory bound stops it long before.
        {"expanded attribute of 2 G characters", Expanding(50000, 40000, true), false},
        {"expanded comments below the bound", ExpandingMarkup("<!--", 5000, "-->", below), true},
        {"expanded comments beyond the bound", ExpandingMarkup("<!--", 5000, "-->", beyond), false},
        {"expanded instructions beyond the bound", ExpandingMarkup("<?pi ", 5000, "?>", beyond), false},
        {"comments of 2 G characters", ExpandingMarkup("<!--", 50000, "-->", 40000), false},
        {"expanded ignorable whitespace below the bound", ExpandingIgnorableWhitespace(5000, below), true},
        {"expanded ignorable whitespace beyond the bound", ExpandingIgnorableWhitespace(5000, beyond), false},
        // 80 values of 30,000,000 characters each.
        {"80 expanded attributes of one element", ManyExpandingAttributes(80, 50000, 600), false},
        {"attributes of one element, each below the bound, beyond it together",
         ManyExpandingAttributes(4, 5000, below), false},
        {"attribute defaults doubled 16 times, on 60 elements", DoublingDefaults(16, 1, 60), false},
        {"attribute defaults doubled 16 times, 40 of them", DoublingDefaults(16, 40, 1), false},
        // 40,000,000 characters in one default, beyond the memory bound before it is applied.
        {"attribute defaults doubled 22 times", DoublingDefaults(22, 1, 1), false},
        // 2^40 expansions of nothing in a default of the DTD: no text, no memory, only time.
        {"attribute defaults of nothing doubled 40 times", DoublingDefaults(40, 1, 1, ""), false},
        {"attribute defaults within the bound", PlainDefaults(1000, 20, 5), true},
        {"attribute defaults beyond the bound", PlainDefaults(1000, 20, static_cast<std::size_t>(floor / 20000 + 1)),
         false},
        {"as many attributes as the bound", Attributes(XML_Guard::MaxAttributes), true},
        {"more attributes than the bound", Attributes(XML_Guard::MaxAttributes + 1), false},
        {"entities expanding to nothing, 10^8 times", EmptyLaughs(8), false},
        {"entities expanding to nothing, 10^2 times", EmptyLaughs(2), true},
        {"XML 1.1 with a control character as a reference", "<?xml version=\"1.1\"?><e ok=\"1\">&#1;</e>", false},
        {"XML 1.1 with U+007F in an attribute", "<?xml version=\"1.1\"?><e ok=\"1\" a=\"&#x7F;\"/>", false},
        // Written as they are, the line ends of XML 1.1 would read back as line feeds.
        {"XML 1.1 with a line end U+0085", "<?xml version=\"1.1\"?><e ok=\"1\">a&#x85;b</e>", false},
        {"XML 1.1 with a line end U+2028 in an attribute", "<?xml version=\"1.1\"?><e ok=\"1\" a=\"&#x2028;\"/>",
         false},
        {"XML 1.0 with U+0085 and U+2028", "<?xml version=\"1.0\"?><e ok=\"1\">a&#x85;&#x2028;b</e>", true},
        {"XML 1.0 with U+007F", "<?xml version=\"1.0\"?><e ok=\"1\">&#x7F;</e>", true},
        {"a reference to an external parameter entity", "<!DOCTYPE e [<!ENTITY % p SYSTEM \"p.dtd\"> %p;]><e ok=\"1\"/>",
         false},
    };
    for (const ParsePath& path : Paths) {
        for (const Case& c : cases) {
            TempFolder folder;
            bool parses = false;
            const std::string report = Quietly([&] { parses = path.parses(c.text, folder); });
            EXPECT_EQ(parses, c.parses) << path.name << ": " << c.name << "\n" << report.substr(0, 2000);
        }
    }
}

TEST(XmlParseBounds, ARefusedDocumentIsReportedAsAParseError)
{
    testing::internal::CaptureStderr();
    EXPECT_TRUE(Parse(Nested(XML_Guard::MaxElementDepth + 1)).isNull());
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("Fatal Error at file \"\", line 1, column"), std::string::npos) << report;
    EXPECT_NE(report.find("elements nest deeper than 2048 levels"), std::string::npos) << report;

    // 170 KB that would expand to 2,000,000,000 characters of text.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(Parse(Expanding(50000, 40000, false)).isNull());
    const std::string expansion = testing::internal::GetCapturedStderr();
    EXPECT_NE(expansion.find("Message: the text of the document grows beyond 16777216 characters"), std::string::npos)
        << expansion;

    TempFolder folder;
    const std::string file = folder.file("deep.xml");
    WriteFile(file, Nested(XML_Guard::MaxElementDepth + 1));
    Schema schema;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(schema.readDocument(file.c_str()).isNull());
    const std::string schemaReport = testing::internal::GetCapturedStdout();
    EXPECT_EQ(schemaReport, "Exception message is: \nelements nest deeper than 2048 levels\n");
}

// Documents that use entities often, with little more text than they have themselves, parse
// under the bounds of users' documents (a fixed number of expansions refused them).
TEST(XmlParseBounds, EveryPathParsesDocumentsOfManyEntityUses)
{
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"100 small entities used 100,000 times", ManySmallEntities(100, 100000)},
        {"&nbsp; declared as &#160; and used 60,000 times",
         "<!DOCTYPE e [<!ENTITY nbsp \"&#160;\">]><e ok=\"1\">" + Repeated("a&nbsp;b ", 60000) + "</e>"},
    };
    for (const ParsePath& path : Paths) {
        for (const Case& c : cases) {
            TempFolder folder;
            bool parses = false;
            const std::string report = Quietly([&] { parses = path.parses(c.text, folder); });
            EXPECT_TRUE(parses) << path.name << ": " << c.name << "\n" << report.substr(0, 2000);
        }
    }
}

// Each refusal says which bound the document passed.
TEST(XmlParseBounds, ARefusalNamesItsBound)
{
    const ScaledBounds scaled(64);
    const std::string floor = std::to_string(XML_Guard::TextFloor());
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    } cases[] = {
        // No entity anywhere: the defaults of the DTD alone pass the text bound.
        {"attribute defaults", PlainDefaults(1000, 20, static_cast<std::size_t>(XML_Guard::TextFloor() / 20000 + 1)),
         "Message: the text of the document grows beyond " + floor + " characters\n"},
        {"comments", ExpandingMarkup("<!--", 5000, "-->", XML_Guard::TextFloor() / 5000 + 1),
         "Message: the text of the document grows beyond " + floor + " characters\n"},
        {"attributes", Attributes(XML_Guard::MaxAttributes + 1), "Message: an element has more than 10000 attributes\n"},
        {"memory", Expanding(100000, 100, true), "Message: the parser's memory grows beyond"},
        {"expansions", EmptyLaughs(8), "Message: the document expands more than"},
        {"XML 1.1", "<?xml version=\"1.1\"?><e a=\"&#x9F;\"/>",
         "Message: the document holds the character U+009F, which cannot be written\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_TRUE(Parse(c.text).isNull()) << c.name;
        const std::string report = testing::internal::GetCapturedStderr();
        EXPECT_NE(report.find(c.message), std::string::npos) << c.name << "\n" << report;
        EXPECT_EQ(report.find("when its entities are expanded"), std::string::npos) << c.name << "\n" << report;
    }
}

namespace {

// Tells whether a file was opened since the watch began.
class OpenWatch {
public:
    explicit OpenWatch(const std::string& path) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd < 0 || ::inotify_add_watch(m_fd, path.c_str(), IN_OPEN | IN_ACCESS) < 0)
            throw std::runtime_error("inotify");
    }
    ~OpenWatch() { ::close(m_fd); }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    bool opened() const
    {
        char events[4096];
        return ::read(m_fd, events, sizeof events) > 0;
    }

private:
    int m_fd;
};

// A local server that counts the connections it gets and closes each at once, so that a client
// that connects is never left waiting.
class ConnectionCounter {
public:
    ConnectionCounter() : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_fd, 16) != 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("socket");
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~ConnectionCounter()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    ConnectionCounter(const ConnectionCounter&) = delete;
    ConnectionCounter& operator=(const ConnectionCounter&) = delete;

    std::string url(const char* name) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + "/" + name;
    }
    int connections() const { return m_connections; }

private:
    void serve()
    {
        while (!m_stop) {
            pollfd waiting{m_fd, POLLIN, 0};
            if (::poll(&waiting, 1, 20) <= 0)
                continue;
            const int client = ::accept(m_fd, nullptr, nullptr);
            if (client >= 0) {
                ++m_connections;
                ::close(client);
            }
        }
    }

    int m_fd;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::thread m_thread;
};

} // namespace

// No parse opens a file or connects anywhere for an external entity, an external DTD or an
// external parameter entity. The files are watched, so that a parse that read them and then
// failed would not pass.
TEST(XmlParseBounds, NothingExternalIsOpened)
{
    TempFolder folder;
    const std::string secret = folder.file("secret.txt");
    WriteFile(secret, "SECRET-CONTENT");
    const std::string dtd = folder.file("outside.dtd");
    WriteFile(dtd, "<!ENTITY inside \"SECRET-CONTENT\">");
    ConnectionCounter server;
    const std::string documents[] = {
        "<!DOCTYPE e [<!ENTITY x SYSTEM \"" + secret + "\">]><e ok=\"1\">&x;</e>",
        "<!DOCTYPE e [<!ENTITY x SYSTEM \"file://" + secret + "\">]><e ok=\"1\">&x;</e>",
        "<!DOCTYPE e SYSTEM \"" + dtd + "\"><e ok=\"1\"/>",
        "<!DOCTYPE e [<!ENTITY % p SYSTEM \"" + dtd + "\"> %p;]><e ok=\"1\"/>",
        "<!DOCTYPE e [<!ENTITY x SYSTEM \"" + server.url("entity") + "\">]><e ok=\"1\">&x;</e>",
        "<!DOCTYPE e SYSTEM \"" + server.url("outside.dtd") + "\"><e ok=\"1\"/>",
        "<!DOCTYPE e [<!ENTITY % p SYSTEM \"" + server.url("p.dtd") + "\"> %p;]><e ok=\"1\"/>",
    };
    for (const ParsePath& path : Paths) {
        for (const std::string& text : documents) {
            const OpenWatch secretWatch(secret);
            const OpenWatch dtdWatch(dtd);
            const std::string report = Quietly([&] { path.parses(text, folder); });
            EXPECT_FALSE(secretWatch.opened()) << path.name << ": " << text;
            EXPECT_FALSE(dtdWatch.opened()) << path.name << ": " << text;
            EXPECT_EQ(report.find("SECRET-CONTENT"), std::string::npos) << path.name << ": " << text;
        }
    }
    EXPECT_EQ(server.connections(), 0);

    // A document with an external DTD reads as one without it, validated or not.
    const std::string withDtd = "<!DOCTYPE e SYSTEM \"" + dtd + "\"><e ok=\"1\"/>";
    for (const ParsePath& path : Paths) {
        bool parses = false;
        Quietly([&] { parses = path.parses(withDtd, folder); });
        EXPECT_TRUE(parses) << path.name;
    }
}

TEST(XmlParseBounds, TheLoadAndSaveVariantReadsOnlyLocalRegularFiles)
{
    TempFolder folder;
    const std::string good = folder.file("good.xml");
    WriteFile(good, "<e ok=\"1\"/>");
    const std::string pipe = folder.file("pipe.xml");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ConnectionCounter server;
    Schema schema;
    struct Case {
        std::string path;
        bool reads;
    } cases[] = {
        {good, true},
        {"file://" + good, true},
        {"file://localhost" + good, true},
        {folder.path().string(), false},
        {pipe, false},
        {"/dev/zero", false},
        {server.url("good.xml"), false},
    };
    for (const Case& c : cases) {
        XML_DOMDocument document;
        const std::string report = Quietly([&] { document = schema.readDocument(c.path.c_str()); });
        EXPECT_EQ(HasOkRoot(document), c.reads) << c.path << "\n" << report;
        if (!c.reads) {
            EXPECT_EQ(report.rfind("Exception message is: \n", 0), 0u) << c.path << "\n" << report;
        }
    }
    EXPECT_EQ(server.connections(), 0);
}

// Every path takes the same documents: a dense document without DTD or entities (two nodes in
// five bytes) is within the memory bound of each. Under the scaled bounds the text floor is
// small, so the bound of this document comes from its size as it does at full size (the
// load-and-save path, which costs the most, then needs 50 of the 80 MB in force).
TEST(XmlParseBounds, EveryPathParsesADenseDocument)
{
    const ScaledBounds scaled(64);
    const std::string text = "<r ok=\"1\">" + Repeated("<a/>x", std::size_t{1} << 17) + "</r>";
    for (const ParsePath& path : Paths) {
        TempFolder folder;
        bool parses = false;
        const std::string report = Quietly([&] { parses = path.parses(text, folder); });
        EXPECT_TRUE(parses) << path.name << "\n" << report.substr(0, 2000);
    }
}

namespace {

// count distinct names: a root with its attribute and elements of other names.
std::string DistinctNames(std::size_t count)
{
    std::string text = "<r ok=\"1\">";
    for (std::size_t i = 2; i < count; ++i)
        text += "<n" + std::to_string(i) + "/>";
    return text + "</r>";
}

std::string DistinctAttributeNames(std::size_t count)
{
    std::string text = "<r ok=\"1\"><e";
    for (std::size_t i = 2; i < count; ++i) {
        text += " a" + std::to_string(i) + "=\"\"";
        if (i % 5000 == 0)
            text += "/><e";
    }
    return text + "/></r>";
}

std::string NamespaceBindings(std::size_t perLevel, std::size_t levels)
{
    std::string text = "<r ok=\"1\">";
    for (std::size_t level = 0; level < levels; ++level) {
        text += "<e";
        for (std::size_t i = 0; i < perLevel; ++i)
            text += " xmlns:p" + std::to_string(i) + "=\"u" + std::to_string(level) + "\"";
        text += ">";
    }
    for (std::size_t level = 0; level < levels; ++level)
        text += "</e>";
    return text + "</r>";
}

// An UTF-16 document (little-endian, with its byte order mark) of the ASCII text, with the high
// surrogate `high` where '#' stands and the low surrogate U+DE00 where '$' stands.
std::string Utf16(const std::string& text, char16_t high = 0xD83D)
{
    std::string bytes = "\xFF\xFE";
    for (char c : text) {
        const char16_t u = c == '#' ? high : c == '$' ? char16_t{0xDE00} : static_cast<char16_t>(c);
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    return bytes;
}

} // namespace

// Names and namespace declarations are bounded like the rest: the parser library's tables of
// them take time in the square of their number. The bound of names is checked scaled down (the
// guard counts them alike at any bound): documents near the full bound take seconds each.
TEST(XmlParseBounds, NamesAndNamespaceDeclarationsAreBounded)
{
    const ScaledBounds scaled(64);
    const std::size_t names = XML_Guard::DistinctNamesBound();
    ASSERT_LT(names, XML_Guard::MaxDistinctNames);
    const std::size_t bindings = XML_Guard::MaxNamespaceBindings;
    struct Case {
        const char* name;
        std::string text;
        bool parses;
        // Documents of many thousand names go through the two parsers (the paths of the
        // utilities object share one), not every path.
        bool everyPath;
    } cases[] = {
        {"as many distinct names as the bound", DistinctNames(names), true, false},
        {"more distinct element names than the bound", DistinctNames(names + 1), false, false},
        {"as many namespace declarations in scope as the bound", NamespaceBindings(bindings / 4, 4), true, true},
        {"more namespace declarations in scope than the bound", NamespaceBindings(bindings / 4 + 1, 4), false, true},
        {"many namespace declarations, never too many at once",
         "<r ok=\"1\">" + Repeated(NamespaceBindings(bindings / 2, 1), 8) + "</r>", true, true},
    };
    for (const ParsePath& path : Paths) {
        for (const Case& c : cases) {
            const std::string name = path.name;
            if (!c.everyPath && name != "parseText" && name != "load-and-save readDocument")
                continue;
            TempFolder folder;
            bool parses = false;
            const std::string report = Quietly([&] { parses = path.parses(c.text, folder); });
            EXPECT_EQ(parses, c.parses) << path.name << ": " << c.name << "\n" << report.substr(0, 2000);
        }
    }
    testing::internal::CaptureStderr();
    EXPECT_TRUE(Parse(DistinctAttributeNames(names + 1)).isNull());
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("Message: the document has more than " + std::to_string(names) +
                          " distinct names of elements and attributes"),
              std::string::npos)
        << report;
}

// What the writers cannot write is refused at the parse, on every path: characters that no
// document holds (a control character of XML 1.1 in a value of the DTD, an unpaired surrogate),
// and in a document of an encoding beyond Unicode, a character of markup that its encoding lacks.
TEST(XmlParseBounds, EveryPathRefusesWhatCannotBeWritten)
{
    const std::string ascii = "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>";
    const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
    struct Case {
        const char* name;
        std::string text;
        bool parses;
    } cases[] = {
        {"XML 1.1, a control character in an entity value",
         "<?xml version=\"1.1\"?><!DOCTYPE e [<!ENTITY c \"&#x1;\">]><e ok=\"1\"/>", false},
        {"XML 1.1, a control character in an attribute default",
         "<?xml version=\"1.1\"?><!DOCTYPE e [<!ATTLIST e d CDATA \"&#x1;\">]><e ok=\"1\"/>", false},
        {"XML 1.1, U+0080 in an entity value as a reference",
         "<?xml version=\"1.1\"?><!DOCTYPE e [<!ENTITY c \"a&#x80;\">]><e ok=\"1\"/>", false},
        {"XML 1.1, an entity value without control characters",
         "<?xml version=\"1.1\"?><!DOCTYPE e [<!ENTITY c \"a&#x9;b\">]><e ok=\"1\">&c;</e>", true},
        {"US-ASCII, a name from an entity beyond the encoding",
         ascii + "<!DOCTYPE e [<!ENTITY n \"<a&#xE4;/>\">]><e ok=\"1\">&n;</e>", false},
        {"US-ASCII, an attribute name from an entity beyond the encoding",
         ascii + "<!DOCTYPE e [<!ENTITY n \"<a b&#xE4;='1'/>\">]><e ok=\"1\">&n;</e>", false},
        {"US-ASCII, a comment from an entity beyond the encoding",
         ascii + "<!DOCTYPE e [<!ENTITY n \"<!--&#xE4;-->\">]><e ok=\"1\">&n;</e>", false},
        {"US-ASCII, an instruction from an entity beyond the encoding",
         ascii + "<!DOCTYPE e [<!ENTITY n \"<?pi &#xE4;?>\">]><e ok=\"1\">&n;</e>", false},
        {"US-ASCII, CDATA from an entity beyond the encoding",
         ascii + "<!DOCTYPE e [<!ENTITY n \"<![CDATA[&#xE4;]]>\">]><e ok=\"1\">&n;</e>", false},
        {"US-ASCII, text and attributes beyond the encoding (written as references)",
         ascii + "<!DOCTYPE e [<!ENTITY n \"&#xE4;\">]><e ok=\"1\" a=\"&#xE4;\">&n;&#x20AC;</e>", true},
        {"ISO-8859-1, a name from an entity beyond the encoding",
         latin1 + "<!DOCTYPE e [<!ENTITY n \"<a&#x20AC;/>\">]><e ok=\"1\">&n;</e>", false},
        {"ISO-8859-1, a comment from an entity beyond the encoding",
         latin1 + "<!DOCTYPE e [<!ENTITY n \"<!--&#x20AC;-->\">]><e ok=\"1\">&n;</e>", false},
        {"ISO-8859-1, an instruction from an entity beyond the encoding",
         latin1 + "<!DOCTYPE e [<!ENTITY n \"<?pi &#x20AC;?>\">]><e ok=\"1\">&n;</e>", false},
        {"ISO-8859-1, CDATA from an entity beyond the encoding",
         latin1 + "<!DOCTYPE e [<!ENTITY n \"<![CDATA[&#x20AC;]]>\">]><e ok=\"1\">&n;</e>", false},
        {"ISO-8859-1, markup within the encoding",
         latin1 + "<!DOCTYPE e [<!ENTITY n \"<a&#xE4; b&#xE4;='1'/><!--&#xE4;--><?pi &#xE4;?><a><![CDATA[&#xE4;]]></a>\">]>"
                  "<e ok=\"1\">&n;&#x20AC;</e>",
         true},
    };
    for (const ParsePath& path : Paths) {
        for (const Case& c : cases) {
            TempFolder folder;
            bool parses = false;
            const std::string report = Quietly([&] { parses = path.parses(c.text, folder); });
            EXPECT_EQ(parses, c.parses) << path.name << ": " << c.name << "\n" << report.substr(0, 2000);
        }
    }
}

// UTF-16 files (text from memory ends at its first NUL, so only the paths of files read them).
TEST(XmlParseBounds, TheFilePathsRefuseUnpairedSurrogatesOfUtf16)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool parses;
    } cases[] = {
        {"pairs of surrogates", Utf16("<e ok=\"1\" a=\"x#$\"><?pi x#$?><!--#$-->#$</e>"), true},
        {"a high surrogate at the end of an attribute value", Utf16("<e ok=\"1\" a=\"x#\"/>", 0xD800), false},
        {"a high surrogate at the end of instruction data", Utf16("<e ok=\"1\"><?pi x#?></e>", 0xDBFF), false},
        {"a high surrogate at the end of a comment", Utf16("<e ok=\"1\"><!--x#--></e>"), false},
    };
    for (const ParsePath& path : Paths) {
        if (std::string(path.name).find("readDocument") == std::string::npos)
            continue;
        for (const Case& c : cases) {
            TempFolder folder;
            bool parses = false;
            const std::string report = Quietly([&] { parses = path.parses(c.bytes, folder); });
            EXPECT_EQ(parses, c.parses) << path.name << ": " << c.name << "\n" << report.substr(0, 2000);
        }
    }
}

// Both paths that read a named file report why they cannot, in the same words (the utilities
// object on the standard error stream, the load-and-save variant on the standard output).
TEST(XmlParseBounds, BothFileReadersReportAFileThatCannotBeRead)
{
    TempFolder folder;
    const std::string missing = folder.file("missing.xml");
    const std::string cases[][2] = {
        {missing, missing + ": No such file or directory"},
        {folder.path().string(), folder.path().string() + ": not a file"},
        {"/dev/zero", "/dev/zero: not a file"},
    };
    for (const auto& [path, words] : cases) {
        XML_DOMDocument untouched = Create("Kept");
        testing::internal::CaptureStderr();
        Utilities().readDocument(path.c_str(), untouched);
        const std::string utilities = testing::internal::GetCapturedStderr();
        EXPECT_EQ(utilities, words + "\n") << path;
        EXPECT_EQ(NameOf(untouched.getDocumentElement()), "Kept") << path;
        Schema schema;
        testing::internal::CaptureStdout();
        EXPECT_TRUE(schema.readDocument(path.c_str()).isNull()) << path;
        const std::string variant = testing::internal::GetCapturedStdout();
        EXPECT_EQ(variant, "Exception message is: \n" + words + "\n") << path;
    }
}

// The guards of parses chain through the process: one that ends out of order, or on another
// thread than its own, would leave the chain broken, and ends the process with a report.
TEST(XmlParseBoundsDeathTest, GuardsEndInReverseOrderOnTheirThread)
{
    EXPECT_DEATH(
        {
            auto first = std::make_unique<XML_Guard::ParseGuard>(10);
            const XML_Guard::ParseGuard second(10);
            first.reset();
        },
        "parse guards end in the reverse order of their making");
    EXPECT_DEATH(
        {
            auto guard = std::make_unique<XML_Guard::ParseGuard>(10);
            std::thread([&] { guard.reset(); }).join();
        },
        "on the thread that made them");
    // In order, on one thread: nothing to report.
    auto first = std::make_unique<XML_Guard::ParseGuard>(10);
    {
        const XML_Guard::ParseGuard second(10);
    }
    first.reset();
}

namespace {

// A stream buffer whose first read says that it has begun and then waits until it is let go:
// a parse of it stays inside the library on its thread meanwhile. It then reads as empty.
class StalledBuffer final : public std::streambuf {
public:
    std::future<void> reading() { return m_reading.get_future(); }
    void letGo() { m_go.set_value(); }

protected:
    int_type underflow() override
    {
        m_reading.set_value();
        m_go.get_future().wait();
        return traits_type::eof();
    }

private:
    std::promise<void> m_reading;
    std::promise<void> m_go;
};

} // namespace

// Documents on different threads are independent: while one thread is inside a parse, every
// interface of the library serves another thread on documents of its own.
TEST(XmlParseBounds, EveryInterfaceServesAThreadWhileAnotherParses)
{
    struct Use {
        const char* name;
        std::function<bool(XML_DOMDocument& document, const std::string& file)> run;
    } uses[] = {
        {"XML_parseDocument / XML_getAttributes / XML_closeDocument",
         [](XML_DOMDocument&, const std::string&) {
             const int key = XML_parseDocument("<r a=\"1\"/>", 0);
             XML_AttributeMap attributes;
             XML_getAttributes(key, "/r", &attributes);
             return attributes.size() == 1 && XML_closeDocument(key);
         }},
        {"parseText", [](XML_DOMDocument&, const std::string&) { return HasOkRoot(Parse("<r ok=\"1\"/>")); }},
        {"parseDocument",
         [](XML_DOMDocument& document, const std::string&) {
             std::istringstream in("<r ok=\"1\"/>");
             Utilities().parseDocument(in, document);
             return HasOkRoot(document);
         }},
        {"readDocument",
         [](XML_DOMDocument& document, const std::string& file) {
             Utilities().readDocument(file.c_str(), document);
             return HasOkRoot(document);
         }},
        {"createDocument", [](XML_DOMDocument&, const std::string&) { return !Create("r").getDocumentElement().isNull(); }},
        {"load-and-save createDocument",
         [](XML_DOMDocument&, const std::string&) { return !Schema().createDocument("r").getDocumentElement().isNull(); }},
        {"load-and-save readDocument",
         [](XML_DOMDocument&, const std::string& file) { return HasOkRoot(Schema().readDocument(file.c_str())); }},
        {"writeDocument into a stream",
         [](XML_DOMDocument& document, const std::string&) {
             std::ostringstream out;
             return Utilities().writeDocument(document, out, 0, 0) == XML_DOM::NoError;
         }},
        {"writeDocument into a file",
         [](XML_DOMDocument& document, const std::string& file) {
             return Utilities().writeDocument(document, file.c_str(), 0, 0) == XML_DOM::NoError;
         }},
        {"load-and-save writeDocument",
         [](XML_DOMDocument& document, const std::string& file) {
             return Schema().writeDocument(document, file.c_str(), 0, 0) == XML_DOM::NoError;
         }},
    };
    TempFolder folder;
    const std::string file = folder.file("document.xml");
    WriteFile(file, "<r ok=\"1\"/>");
    StalledBuffer buffer;
    std::future<void> reading = buffer.reading();
    std::thread parsing([&buffer] {
        std::istream in(&buffer);
        XML_DOMDocument parsed;
        Utilities().parseDocument(in, parsed);
    });
    reading.wait();
    for (const Use& use : uses) {
        XML_DOMDocument document = Create("r");
        EXPECT_TRUE(use.run(document, file)) << use.name;
    }
    buffer.letGo();
    parsing.join();
}

// One attribute made of references to a long entity, at the full bounds of users' documents:
// every path takes it up to the text bound and refuses it beyond, for its text (the memory that
// a path needs for the value stays within the memory bound).
TEST(XmlParseBounds, EveryPathTakesAnAttributeOfReferencesUpToTheTextBound)
{
    const std::size_t entity = 10000;
    const auto uses = static_cast<std::size_t>(XML_Guard::TextFloor() / entity);
    const std::string bound = "grows beyond " + std::to_string(XML_Guard::TextFloor()) + " characters";
    for (const ParsePath& path : Paths) {
        TempFolder folder;
        bool parses = false;
        std::string report = Quietly([&] { parses = path.parses(Expanding(entity, uses, true), folder); });
        EXPECT_TRUE(parses) << path.name << "\n" << report.substr(0, 2000);
        report = Quietly([&] { parses = path.parses(Expanding(entity, uses + 1, true), folder); });
        EXPECT_FALSE(parses) << path.name;
        EXPECT_NE(report.find(bound), std::string::npos) << path.name << "\n" << report.substr(0, 2000);
    }
}
