// The export document through the XML library's handles beside the same work done directly on
// Xerces-C: a root "KeltoDataExchange", objects with an "ID" attribute and text properties
// (1e6 text elements in all), serialised pretty-printed as UTF-8 into a memory stream. The
// plain variant converts its UTF-8 texts with one Xerces UTF-8 transcoder made once, the
// fastest way Xerces offers; the handle layer converts its own way.
//
// Reading: a document of about 300 MB in the export's form (objects with an attribute and four
// text properties, indented) read from a file by the utilities object, within the bounds of its
// parse guard, beside the same file parsed by a plain Xerces-C DOM parser with the same settings.
// Each parse runs in a child process, so that its peak memory is its own ("peak_MB").
#include "BenchFolder.h"
#include "KSXML/XML_DOM.h"
#include "KSXML/XML_DOMUtilities.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLFormatter.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

using namespace XERCES_CPP_NAMESPACE;

namespace {

constexpr int PropertiesPerObject = 4;
constexpr int TextElements = 1000000;
constexpr int Objects = TextElements / PropertiesPerObject;

const char* const PropertyNames[PropertiesPerObject] = {"Length", "Height", "Name", "Material"};

// The texts of one object, as the exporter formats them.
struct ObjectTexts {
    char id[16];
    char values[PropertiesPerObject][32];

    explicit ObjectTexts(int i)
    {
        std::snprintf(id, sizeof id, "%d", 100000 + i);
        std::snprintf(values[0], sizeof values[0], "%lf", 250.0 + i % 100);
        std::snprintf(values[1], sizeof values[1], "%lf", 2.75);
        std::snprintf(values[2], sizeof values[2], "Wand %d \xC3\xA4\xC3\xB6\xC3\xBC", i);
        std::snprintf(values[3], sizeof values[3], "%s", "Kalksandstein");
    }
};

// --- through the handles ---

XML_DOMDocument BuildWithHandles()
{
    XML_DOMUtilities* utilities = XML_DOMUtilities::getUtilities(0);
    XML_DOMDocument document(nullptr);
    utilities->createDocument("KeltoDataExchange", document);
    XML_DOMElement root = document.getDocumentElement();
    root.appendTextElement("Version", "13.0.2");
    root.appendTextElement("Date", "2024-01-01");
    for (int i = 0; i < Objects; ++i) {
        const ObjectTexts texts(i);
        XML_DOMElement object = document.createElement("IWall");
        object.setAttribute("ID", texts.id);
        root.appendChild(object);
        for (int p = 0; p < PropertiesPerObject; ++p)
            object.appendTextElement(PropertyNames[p], texts.values[p]);
    }
    return document;
}

void BM_Build_Handles(benchmark::State& state)
{
    for (auto _ : state) {
        XML_DOMDocument document = BuildWithHandles();
        benchmark::DoNotOptimize(document);
    }
}

void BM_BuildAndWrite_Handles(benchmark::State& state)
{
    std::size_t size = 0;
    for (auto _ : state) {
        XML_DOMDocument document = BuildWithHandles();
        std::ostringstream out;
        XML_DOMUtilities::getUtilities(0)->writeDocument(document, out, 0, 0);
        size = out.str().size();
    }
    state.counters["bytes"] = static_cast<double>(size);
}

// --- directly on Xerces ---

class PlainXerces {
public:
    PlainXerces()
    {
        XMLPlatformUtils::Initialize();
        XMLTransService::Codes result;
        m_transcoder.reset(XMLPlatformUtils::fgTransService->makeNewTranscoderFor(
            XMLUni::fgUTF8EncodingString, result, 16 * 1024));
    }
    ~PlainXerces()
    {
        m_transcoder.reset();
        XMLPlatformUtils::Terminate();
    }

    // UTF-8 into a UTF-16 buffer of the caller.
    const XMLCh* utf16(const char* text, XMLCh* buffer, XMLSize_t room)
    {
        XMLSize_t eaten = 0;
        unsigned char sizes[256];
        const XMLSize_t length = m_transcoder->transcodeFrom(
            reinterpret_cast<const XMLByte*>(text), std::strlen(text), buffer, room - 1, eaten, sizes);
        buffer[length] = 0;
        return buffer;
    }

    DOMDocument* build()
    {
        XMLCh a[256];
        XMLCh b[256];
        DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(u"Core");
        DOMDocument* document = implementation->createDocument();
        DOMElement* root = document->createElement(utf16("KeltoDataExchange", a, 256));
        document->appendChild(root);
        document->setXmlVersion(u"1.0");
        appendText(document, root, "Version", "13.0.2");
        appendText(document, root, "Date", "2024-01-01");
        for (int i = 0; i < Objects; ++i) {
            const ObjectTexts texts(i);
            DOMElement* object = document->createElement(utf16("IWall", a, 256));
            object->setAttribute(utf16("ID", a, 256), utf16(texts.id, b, 256));
            root->appendChild(object);
            for (int p = 0; p < PropertiesPerObject; ++p)
                appendText(document, object, PropertyNames[p], texts.values[p]);
        }
        return document;
    }

    void write(DOMDocument* document, std::ostream& out)
    {
        class StreamTarget : public XMLFormatTarget {
        public:
            explicit StreamTarget(std::ostream& stream) : m_stream(stream) {}
            void writeChars(const XMLByte* const bytes, const XMLSize_t count, XMLFormatter* const) override
            {
                m_stream.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
            }

        private:
            std::ostream& m_stream;
        };
        DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(u"LS");
        DOMLSSerializer* serializer = implementation->createLSSerializer();
        DOMLSOutput* output = implementation->createLSOutput();
        output->setEncoding(XMLUni::fgUTF8EncodingString);
        serializer->getDomConfig()->setParameter(XMLUni::fgDOMWRTFormatPrettyPrint, true);
        StreamTarget target(out);
        output->setByteStream(&target);
        serializer->write(document, output);
        output->release();
        serializer->release();
    }

private:
    void appendText(DOMDocument* document, DOMElement* parent, const char* name, const char* text)
    {
        XMLCh a[256];
        XMLCh b[256];
        DOMElement* element = document->createElement(utf16(name, a, 256));
        parent->appendChild(element);
        element->appendChild(document->createTextNode(utf16(text, b, 256)));
    }

    std::unique_ptr<XMLTranscoder> m_transcoder;
};

void BM_Build_PlainXerces(benchmark::State& state)
{
    PlainXerces xerces;
    for (auto _ : state) {
        DOMDocument* document = xerces.build();
        benchmark::DoNotOptimize(document);
        document->release();
    }
}

void BM_BuildAndWrite_PlainXerces(benchmark::State& state)
{
    PlainXerces xerces;
    std::size_t size = 0;
    for (auto _ : state) {
        DOMDocument* document = xerces.build();
        std::ostringstream out;
        xerces.write(document, out);
        size = out.str().size();
        document->release();
    }
    state.counters["bytes"] = static_cast<double>(size);
}

// --- reading a large document ---

constexpr std::size_t LargeDocumentBytes = std::size_t{300} << 20;

// The large document, written once per program run.
const std::string& LargeDocument()
{
    static bench::BenchFolder folder("bench_Xml");
    static const std::string path = [] {
        const std::string file = (folder.Path() / "large.xml").string();
        std::ofstream out(file, std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n<KeltoDataExchange>\n";
        std::size_t written = 0;
        std::string object;
        for (int i = 0; written < LargeDocumentBytes; ++i) {
            const ObjectTexts texts(i);
            object = "  <IWall ID=\"";
            object += texts.id;
            object += "\">\n";
            for (int p = 0; p < PropertiesPerObject; ++p)
                object += std::string("    <") + PropertyNames[p] + ">" + texts.values[p] + "</" + PropertyNames[p] + ">\n";
            object += "  </IWall>\n";
            out << object;
            written += object.size();
        }
        out << "</KeltoDataExchange>\n";
        return file;
    }();
    return path;
}

// Runs work in a child process; the child's peak memory in MiB, or -1 when it failed.
double InChild(const std::function<bool()>& work)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(work() ? 0 : 1);
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // ru_maxrss counts KiB
}

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void BM_ReadLarge_Handles(benchmark::State& state)
{
    const std::string& path = LargeDocument();
    double peak = 0;
    for (auto _ : state) {
        peak = InChild([&] {
            XML_DOMDocument document;
            XML_DOMUtilities::getUtilities(0)->readDocument(path.c_str(), document);
            return !document.isNull();
        });
    }
    state.counters["peak_MB"] = peak;
}

void BM_ReadLarge_PlainXerces(benchmark::State& state)
{
    const std::string& path = LargeDocument();
    double peak = 0;
    for (auto _ : state) {
        peak = InChild([&] {
            XMLPlatformUtils::Initialize();
            bool parsed = false;
            {
                const std::string text = FileBytes(path);
                MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()), text.size(), u"large", false);
                XercesDOMParser parser;
                parser.setValidationScheme(XercesDOMParser::Val_Never);
                parser.setDoNamespaces(false);
                parser.setLoadExternalDTD(false);
                parser.setCreateEntityReferenceNodes(false);
                parser.setIncludeIgnorableWhitespace(false);
                parser.parse(source);
                DOMDocument* document = parser.adoptDocument();
                parsed = document != nullptr && parser.getErrorCount() == 0;
                if (document)
                    document->release();
            }
            XMLPlatformUtils::Terminate();
            return parsed;
        });
    }
    state.counters["peak_MB"] = peak;
}

} // namespace

BENCHMARK(BM_ReadLarge_PlainXerces)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadLarge_Handles)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Build_PlainXerces)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Build_Handles)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BuildAndWrite_PlainXerces)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BuildAndWrite_Handles)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
