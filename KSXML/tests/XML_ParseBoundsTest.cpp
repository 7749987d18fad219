// Every parse path of the library within the same bounds: nothing external is opened, and a
// document can neither grow without end nor nest without end.
#include "KSXML/XML_FlatInterface.h"
#include "KSXML/XML_Limits.h"
#include "KSXML/tests/XML_TestSupport.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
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

} // namespace

TEST(XmlParseBounds, EveryPathRefusesWhatPassesABound)
{
    const std::uint64_t floor = XML_Guard::MinTextBound;
    struct Case {
        const char* name;
        std::string text;
        bool parses;
    } cases[] = {
        {"elements as deep as the bound", Nested(XML_Guard::MaxElementDepth), true},
        {"elements deeper than the bound", Nested(XML_Guard::MaxElementDepth + 1), false},
        {"many siblings, each empty or not", "<e ok=\"1\">" + std::string(3000, ' ') + [] {
             std::string siblings;
             for (int i = 0; i < 3000; ++i)
                 siblings += i % 2 ? "<a/>" : "<a></a>";
             return siblings;
         }() + "</e>", true},
        {"entity references as deep as the bound", EntityChain(XML_Guard::MaxEntityNesting), true},
        {"entity references deeper than the bound", EntityChain(XML_Guard::MaxEntityNesting + 1), false},
        {"expanded text below the bound", Expanding(50000, static_cast<std::size_t>(floor / 50000 / 2), false), true},
        {"expanded text beyond the bound", Expanding(50000, static_cast<std::size_t>(floor / 50000 + 1), false), false},
        {"expanded attribute beyond the bound", Expanding(50000, static_cast<std::size_t>(floor / 50000 + 1), true),
         false},
        // 2,000,000,000 characters in one attribute value: the allocation bound stops it long before.
        {"expanded attribute of 2 G characters", Expanding(50000, 40000, true), false},
    };
    for (const ParsePath& path : Paths) {
        for (const Case& c : cases) {
            TempFolder folder;
            bool parses = false;
            const std::string report = Quietly([&] { parses = path.parses(c.text, folder); });
            EXPECT_EQ(parses, c.parses) << path.name << ": " << c.name << "\n" << report;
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
