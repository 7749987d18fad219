// The export document through the XML library's handles beside the same work done directly on
// Xerces-C: a root "KeltoDataExchange", objects with an "ID" attribute and text properties
// (1e6 text elements in all), serialised pretty-printed as UTF-8 into a memory stream. The
// plain variant converts its UTF-8 texts with one Xerces UTF-8 transcoder made once, the
// fastest way Xerces offers; the handle layer converts its own way.
//
// Reading: documents read from a file by the utilities object, within the bounds of its parse
// guard, beside the same file parsed from disk by a plain Xerces-C DOM parser with the same
// settings: about 300 MB in the export's form (objects with an attribute and four text
// properties, indented: "flat"), one text node of 200 MB ("text"), 300 MB of whitespace between
// two elements ("whitespace"), and documents of many distinct element names (which the guard
// bounds: 100,000 parse, 1,000,000 are refused at the bound). The flat and text documents are
// also parsed from memory, by parseText and by parseDocument from a string stream. Each parse
// runs in a child process, so that its peak memory is its own ("peak_MB"); the time is the wall
// time.
//
// Walking the children of a wide element (10,000 to 1,000,000): the flat interface's attributes
// of the last element and a loop over every child through the handles (as it is, after one
// change, over two parents in turn, appending into each child, removing each child), each run
// in pairs beside a plain Xerces-C sibling walk making the same changes: the median ratio of
// the pairs with its quartiles, and the processor time per child of each side.
#include "BenchFolder.h"
#include "PairedRatio.h"
#include "KSXML/XML_DOM.h"
#include "KSXML/XML_DOMUtilities.h"
#include "KSXML/XML_FlatInterface.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLFormatter.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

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

// --- reading large documents ---

constexpr std::size_t LargeDocumentBytes = std::size_t{300} << 20;

bench::BenchFolder& Folder()
{
    static bench::BenchFolder folder("bench_Xml");
    return folder;
}

// A document written once per program run by write into the file.
std::string MakeDocument(const char* name, const std::function<void(std::ostream&)>& write)
{
    const std::string file = (Folder().Path() / name).string();
    std::ofstream out(file, std::ios::binary);
    write(out);
    return file;
}

void WriteRepeated(std::ostream& out, const std::string& piece, std::size_t bytes)
{
    for (std::size_t written = 0; written < bytes; written += piece.size())
        out << piece;
}

const std::string& FlatDocument()
{
    static const std::string path = MakeDocument("flat.xml", [](std::ostream& out) {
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
    });
    return path;
}

const std::string& TextDocument()
{
    static const std::string path = MakeDocument("text.xml", [](std::ostream& out) {
        out << "<r><t>";
        WriteRepeated(out, std::string(4095, 'x') + "\n", std::size_t{200} << 20);
        out << "</t></r>";
    });
    return path;
}

const std::string& WhitespaceDocument()
{
    static const std::string path = MakeDocument("whitespace.xml", [](std::ostream& out) {
        out << "<r><a/>";
        WriteRepeated(out, std::string(4095, ' ') + "\n", LargeDocumentBytes);
        out << "<a/></r>";
    });
    return path;
}

std::string NamesDocument(std::size_t names)
{
    return MakeDocument(("names-" + std::to_string(names) + ".xml").c_str(), [names](std::ostream& out) {
        out << "<r>";
        for (std::size_t i = 1; i < names; ++i)
            out << "<n" << i << "/>";
        out << "</r>";
    });
}

const std::string& Document(int kind)
{
    static const std::string names100k = NamesDocument(100000);
    static const std::string names1m = NamesDocument(1000000);
    switch (kind) {
    case 0:
        return FlatDocument();
    case 1:
        return TextDocument();
    case 2:
        return WhitespaceDocument();
    case 3:
        return names100k;
    default:
        return names1m;
    }
}

const char* const KindNames[] = {"flat", "text", "whitespace", "names_100000", "names_1000000"};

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

void BM_Read_Handles(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const std::string& path = Document(kind);
    // The document of a million names is refused at the bound of distinct names.
    const bool expected = kind != 4;
    double peak = 0;
    for (auto _ : state) {
        peak = InChild([&] {
            XML_DOMDocument document;
            XML_DOMUtilities::getUtilities(0)->readDocument(path.c_str(), document);
            return document.isNull() != expected;
        });
    }
    state.SetLabel(KindNames[kind]);
    state.counters["peak_MB"] = peak;
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The document in memory, parsed by parseText where it lies (argument 0), or by parseDocument
// from a string stream that holds the same bytes (argument 1; its buffer is read as the parse
// goes, so the peak is that of parseText).
void BM_ParseMemory_Handles(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const bool stream = state.range(1) != 0;
    const std::string& path = Document(kind);
    double peak = 0;
    for (auto _ : state) {
        peak = InChild([&] {
            std::string text = ReadWhole(path);
            XML_DOMDocument document;
            if (stream) {
                std::istringstream in(std::move(text));
                XML_DOMUtilities::getUtilities(0)->parseDocument(in, document);
            } else {
                XML_DOMUtilities::getUtilities(0)->parseText(text.data(), text.size(), document);
            }
            return !document.isNull();
        });
    }
    state.SetLabel(std::string(KindNames[kind]) + (stream ? ", parseDocument(istream)" : ", parseText"));
    state.counters["peak_MB"] = peak;
}

void BM_Read_PlainXerces(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const std::string& path = Document(kind);
    double peak = 0;
    for (auto _ : state) {
        peak = InChild([&] {
            XMLPlatformUtils::Initialize();
            bool parsed = false;
            {
                XercesDOMParser parser;
                parser.setValidationScheme(XercesDOMParser::Val_Never);
                parser.setDoNamespaces(false);
                parser.setLoadExternalDTD(false);
                parser.setCreateEntityReferenceNodes(false);
                parser.setIncludeIgnorableWhitespace(false);
                // From the file on disk, as a program that parses a file does.
                parser.parse(path.c_str());
                DOMDocument* document = parser.adoptDocument();
                parsed = document != nullptr && parser.getErrorCount() == 0;
                if (document)
                    document->release();
            }
            XMLPlatformUtils::Terminate();
            return parsed;
        });
    }
    state.SetLabel(KindNames[kind]);
    state.counters["peak_MB"] = peak;
}

// --- walking the children of a wide element ---
//
// A root "KeltoDataExchange" with n children "IWall", each with an "ID" attribute, read once per
// n into the library and once into a plain Xerces-C DOM. Each figure runs the library's way and
// the plain way side by side in pairs (bench/PairedRatio.h): the attributes of the last IWall by
// the flat interface (XML_getAttributes with the path "/KeltoDataExchange/IWall[n]") beside a
// plain walk by getNextSibling to the same element, reading its attributes as texts
// ("attributes_ratio"); and a loop over all children through the handles (getChildNodes, then
// item(i) for every i below length()) beside the plain sibling walk ("loop_ratio"), once as a
// loop repeated over an unchanged document and once as the first loop after a change of it
// ("AfterChange": the children kept from the loop before no longer hold as they are, so every
// loop goes over the parent's children in the parser again), and over two parents in turn
// ("TwoParents": no loop finds its parent's children kept, the first loop over a parent). A run
// repeats its work until about a million children have been passed, so that short runs still
// measure; "<ratio>_ns_per_child" and "<ratio>_plain_ns_per_child" are the median processor
// times per child.

std::string WideText(long children)
{
    std::string text = "<KeltoDataExchange>";
    for (long i = 1; i <= children; ++i)
        text += "<IWall ID=\"" + std::to_string(i) + "\"/>";
    text += "</KeltoDataExchange>";
    return text;
}

// The same document in a plain Xerces-C DOM.
class PlainWide {
public:
    explicit PlainWide(const std::string& text)
    {
        XMLPlatformUtils::Initialize();
        m_parser = std::make_unique<XercesDOMParser>();
        m_parser->setDoNamespaces(false);
        m_parser->setLoadExternalDTD(false);
        m_parser->setIncludeIgnorableWhitespace(false);
        MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()), text.size(), "wide");
        m_parser->parse(source);
    }
    PlainWide(const PlainWide&) = delete;
    PlainWide& operator=(const PlainWide&) = delete;
    ~PlainWide()
    {
        m_parser.reset();
        XMLPlatformUtils::Terminate();
    }
    const DOMElement* root() const { return m_parser->getDocument()->getDocumentElement(); }
    DOMElement* root() { return m_parser->getDocument()->getDocumentElement(); }
    DOMDocument* document() { return m_parser->getDocument(); }

private:
    std::unique_ptr<XercesDOMParser> m_parser;
};

std::string Utf8Of(const XMLCh* text)
{
    char* utf8 = XMLString::transcode(text);
    std::string result(utf8);
    XMLString::release(&utf8);
    return result;
}

// How often a run repeats its work on n children: about a million children a run.
long RepeatsFor(long children)
{
    return std::max(1L, 1000000L / children);
}

// The processor time the calling thread has used, in seconds.
double ThreadSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Runs the pairs of one wide figure and reports it per child; `subject` and `plain` return
// whether they found what they looked for. The walks run in memory on this one thread: each run
// is timed by the thread's processor time, which a busy machine's other programs do not add to
// as they add to the wall time of a run they take turns with.
void PairPerChild(benchmark::State& state, const std::string& name, long children,
                  const std::function<bool()>& subject, const std::function<bool()>& plain)
{
    const long repeats = RepeatsFor(children);
    bool found = true;
    const auto timed = [&](const std::function<bool()>& work, std::vector<double>& seconds) {
        return [&, repeats] {
            const double start = ThreadSeconds();
            for (long r = 0; r < repeats; ++r)
                found = work() && found;
            seconds.push_back(ThreadSeconds() - start);
            return true;
        };
    };
    const double perChild = 1e9 / static_cast<double>(children * repeats); // s a run -> ns a child
    for (auto _ : state) {
        std::vector<double> subjectSeconds;
        std::vector<double> plainSeconds;
        bench::RunPairs(bench::kPairs, timed(subject, subjectSeconds), timed(plain, plainSeconds));
        bench::ReportRatio(state, name, subjectSeconds, plainSeconds);
        state.counters[name + "_ns_per_child"] = bench::MedianOf(subjectSeconds) * perChild;
        state.counters[name + "_plain_ns_per_child"] = bench::MedianOf(plainSeconds) * perChild;
        state.SetIterationTime(bench::MedianOf(subjectSeconds));
    }
    if (!found)
        state.SkipWithError("a walk did not find every child");
}

// Arguments: the number of children of the root.
void BM_WideAttributes_FlatBesidePlain(benchmark::State& state)
{
    const long children = state.range(0);
    const std::string text = WideText(children);
    const int key = XML_parseDocument(text.c_str(), 0);
    const PlainWide xerces(text);
    const std::string path = "/KeltoDataExchange/IWall[" + std::to_string(children) + "]";
    const auto flat = [&] {
        XML_AttributeMap attributes;
        XML_getAttributes(key, path.c_str(), &attributes);
        return attributes.size() == 1;
    };
    const auto plain = [&] {
        std::map<std::string, std::string> attributes;
        long count = 0;
        for (const DOMNode* child = xerces.root()->getFirstChild(); child; child = child->getNextSibling()) {
            if (!XMLString::equals(child->getNodeName(), u"IWall") || ++count != children)
                continue;
            const DOMNamedNodeMap* map = child->getAttributes();
            for (XMLSize_t i = 0; i < map->getLength(); ++i)
                attributes[Utf8Of(map->item(i)->getNodeName())] = Utf8Of(map->item(i)->getNodeValue());
            break;
        }
        return attributes.size() == 1;
    };
    PairPerChild(state, "attributes_ratio", children, flat, plain);
    XML_closeDocument(key);
}

// The elements among the children of root, by a loop through the handles.
long ElementsByHandles(const XML_DOMElement& root)
{
    XML_DOMNodeList list;
    root.getChildNodes(list);
    long elements = 0;
    for (long i = 0; i < list.length(); ++i) {
        XML_DOMNode child;
        list.item(i, child);
        elements += child.getNodeType() == XML_DOM::ELEMENT_NODE;
    }
    return elements;
}

// The elements among the children of parent, by a plain sibling walk.
long ElementsByPlainWalk(const DOMNode* parent)
{
    long elements = 0;
    for (const DOMNode* child = parent->getFirstChild(); child; child = child->getNextSibling())
        elements += child->getNodeType() == DOMNode::ELEMENT_NODE;
    benchmark::DoNotOptimize(elements);
    return elements;
}

// The loop through the handles beside the plain sibling walk. With changeFirst, each loop
// follows a change of the document (a child appended and removed again), so that its list goes
// over the parent's children in the parser again rather than take those the document kept from
// the loop before as they are.
void WideChildLoop(benchmark::State& state, bool changeFirst)
{
    const long children = state.range(0);
    const std::string text = WideText(children);
    XML_DOMDocument document;
    XML_DOMUtilities::getUtilities(0)->parseText(text.data(), text.size(), document);
    XML_DOMElement root = document.getDocumentElement();
    const XML_DOMElement extra = document.createElement("Extra");
    const PlainWide xerces(text);
    const auto handles = [&] {
        if (changeFirst) {
            root.appendChild(extra);
            root.removeChild(extra);
        }
        return ElementsByHandles(root) == children;
    };
    const auto plain = [&] { return ElementsByPlainWalk(xerces.root()) == children; };
    PairPerChild(state, "loop_ratio", children, handles, plain);
}

void BM_WideChildLoop_HandlesBesidePlain(benchmark::State& state)
{
    WideChildLoop(state, false);
}

// Two parents of n children each under the root.
std::string TwoWideText(long children)
{
    std::string text = "<KeltoDataExchange>";
    for (const std::string parent : {"IWalls", "ISlabs"}) {
        text += "<" + parent + ">";
        for (long i = 1; i <= children; ++i)
            text += "<IWall ID=\"" + std::to_string(i) + "\"/>";
        text += "</" + parent + ">";
    }
    return text + "</KeltoDataExchange>";
}

// The loop through the handles over two parents in turn, beside the plain walk taking them in
// the same turn: the document keeps the children of one parent only, so no loop finds its
// parent's children kept, and every list reads them from the parser. This is the cost of the
// first loop over a parent.
void BM_WideChildLoop_TwoParents_HandlesBesidePlain(benchmark::State& state)
{
    const long children = state.range(0);
    const std::string text = TwoWideText(children);
    XML_DOMDocument document;
    XML_DOMUtilities::getUtilities(0)->parseText(text.data(), text.size(), document);
    XML_DOMNodeList parents;
    document.getDocumentElement().getChildNodes(parents);
    XML_DOMNode first;
    XML_DOMNode second;
    parents.item(0, first);
    parents.item(1, second);
    const XML_DOMElement handleParents[2] = {XML_DOMElement(first), XML_DOMElement(second)};
    const PlainWide xerces(text);
    const DOMNode* plainParents[2] = {xerces.root()->getFirstChild(), xerces.root()->getLastChild()};
    int handleTurn = 0;
    int plainTurn = 0;
    const auto handles = [&] {
        handleTurn ^= 1;
        return ElementsByHandles(handleParents[handleTurn]) == children;
    };
    const auto plain = [&] {
        plainTurn ^= 1;
        return ElementsByPlainWalk(plainParents[plainTurn]) == children;
    };
    PairPerChild(state, "loop_ratio", children, handles, plain);
}

void BM_WideChildLoop_AfterChange_HandlesBesidePlain(benchmark::State& state)
{
    WideChildLoop(state, true);
}

// A loop that changes the document at every item, beside a plain walk making the same changes:
// one element is appended into each child in turn (it moves from child to child, so that the
// document stays the size it was however often the loop runs).
void BM_WideChildLoop_AppendIntoEach_HandlesBesidePlain(benchmark::State& state)
{
    const long children = state.range(0);
    const std::string text = WideText(children);
    XML_DOMDocument document;
    XML_DOMUtilities::getUtilities(0)->parseText(text.data(), text.size(), document);
    const XML_DOMElement root = document.getDocumentElement();
    const XML_DOMElement moving = document.createElement("Moving");
    PlainWide xerces(text);
    DOMElement* plainMoving = xerces.document()->createElement(u"Moving");
    const auto handles = [&] {
        XML_DOMNodeList list;
        root.getChildNodes(list);
        long elements = 0;
        for (long i = 0; i < list.length(); ++i) {
            XML_DOMNode child;
            list.item(i, child);
            elements += child.getNodeType() == XML_DOM::ELEMENT_NODE;
            child.appendChild(moving);
        }
        return elements == children;
    };
    const auto plain = [&] {
        long elements = 0;
        for (DOMNode* child = xerces.root()->getFirstChild(); child; child = child->getNextSibling()) {
            elements += child->getNodeType() == DOMNode::ELEMENT_NODE;
            child->appendChild(plainMoving);
        }
        return elements == children;
    };
    PairPerChild(state, "loop_ratio", children, handles, plain);
}

// A loop that removes each child of a parent (item 0 each time) and appends it to another
// parent, beside a plain walk making the same changes; the next run moves them back.
void BM_WideChildLoop_RemoveEach_HandlesBesidePlain(benchmark::State& state)
{
    const long children = state.range(0);
    const std::string text = WideText(children);
    XML_DOMDocument document;
    XML_DOMUtilities::getUtilities(0)->parseText(text.data(), text.size(), document);
    XML_DOMElement parents[2] = {document.getDocumentElement(), document.createElement("Spare")};
    PlainWide xerces(text);
    DOMElement* plainParents[2] = {xerces.root(), xerces.document()->createElement(u"Spare")};
    int handleTurn = 0;
    int plainTurn = 0;
    const auto handles = [&] {
        XML_DOMElement& from = parents[handleTurn];
        XML_DOMElement& to = parents[handleTurn ^ 1];
        handleTurn ^= 1;
        XML_DOMNodeList list;
        from.getChildNodes(list);
        long moved = 0;
        while (list.length() > 0) {
            XML_DOMNode child;
            list.item(0, child);
            from.removeChild(child);
            to.appendChild(child);
            ++moved;
        }
        return moved == children;
    };
    const auto plain = [&] {
        DOMElement* from = plainParents[plainTurn];
        DOMElement* to = plainParents[plainTurn ^ 1];
        plainTurn ^= 1;
        long moved = 0;
        while (DOMNode* child = from->getFirstChild()) {
            from->removeChild(child);
            to->appendChild(child);
            ++moved;
        }
        return moved == children;
    };
    PairPerChild(state, "loop_ratio", children, handles, plain);
}

// The sizes and timing of the wide figures. Argument: the number of children of the root.
void WideSizes(benchmark::internal::Benchmark* figure)
{
    figure->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
}

} // namespace

BENCHMARK(BM_WideAttributes_FlatBesidePlain)->Apply(WideSizes);
BENCHMARK(BM_WideChildLoop_HandlesBesidePlain)->Apply(WideSizes);
BENCHMARK(BM_WideChildLoop_AfterChange_HandlesBesidePlain)->Apply(WideSizes);
BENCHMARK(BM_WideChildLoop_TwoParents_HandlesBesidePlain)->Apply(WideSizes);
BENCHMARK(BM_WideChildLoop_AppendIntoEach_HandlesBesidePlain)->Apply(WideSizes);
BENCHMARK(BM_WideChildLoop_RemoveEach_HandlesBesidePlain)->Apply(WideSizes);
// Arguments: 0 flat, 1 text, 2 whitespace, 3 100,000 names, 4 1,000,000 names (handles only).
BENCHMARK(BM_Read_PlainXerces)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Read_Handles)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
// Arguments: the document (0 flat, 1 text), then 0 parseText, 1 parseDocument(istream).
BENCHMARK(BM_ParseMemory_Handles)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(BM_Build_PlainXerces)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Build_Handles)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BuildAndWrite_PlainXerces)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BuildAndWrite_Handles)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
