// The whole export run of a generated project against the simulated host, beside its floor: a
// plain program that builds the same document with plain Xerces-C DOM calls, pretty-prints it into
// a string of the document's size and zips it under the same password. The floor replays the export's own Export.xml
// (every element, attribute and text in order), and its Export.xml is checked once to be byte for
// byte the export's.
//
// Two sizes, about 10,000 ("small") and 100,000 ("large") exported objects;
// --benchmark_filter=large selects the large one. Each run of either variant is a process of its
// own: the program starts itself again for the export and for the floor (a private flag), so
// neither inherits the other's heap. The two run side by side in nine pairs, taking turns at going
// first (bench/PairedRatio.h); the figures are medians over the pairs. Counters:
//   floor_ratio        export time / floor time (wall clock): the median of the pairs' ratios,
//                      with its quartiles floor_ratio_q1 and floor_ratio_q3
//   floor_cpu_ratio    the same in processor time (with floor_cpu_ratio_q1, floor_cpu_ratio_q3)
//   own_cpu_ratio      the exporter's own processor time (the export's minus the simulated
//                      host's share) / floor processor time, with own_cpu_ratio_q1, _q3; the
//                      host's share and the rest also stand on a line of their own before the
//                      table
//   host_cpu_s, own_cpu_s  the medians of the host's share (processor time of this thread inside
//                      the host's calls, timed in the same run) and of the exporter's own
//   kept_MiB           resident memory after the run beyond what was resident before it
//   pairs              the pairs the ratios are taken over
//   memory_ratio       peak resident memory of the export run / size of Export.xml
//   calls_per_element  host calls of the run / elements of Export.xml
//   objects            exported objects (the total of the export's statistics)
// and the medians of the raw figures export_s, floor_s (wall), export_cpu_s, floor_cpu_s,
// peak_MiB, floor_peak_MiB, and document_MiB. The entry's time is the export's median.
// Everything the runs write (project files, archives, registry, runtime and temporary folders) is
// in the program's private folder, removed when it ends. Skipped when the simulated host is not
// registered (build the KeltoSim target).
//
// BM_WindowMacros/<n>: the archive step's macro entries alone, for a project of n macro windows
// (texts of 200 bytes), in a child process: the walk over the windows, the entries added and the
// archive written. Counters: us_per_window (time per window, which must not grow with n),
// peak_bytes_per_window (the peak resident memory of the step per window) beside
// text_bytes_per_window.
#include "KSXML/XML_DOMUtilities.h"
#include "KtHxmExport/ArchivePassword.h"
#include "KtHxmExport/ArchiveWriter.h"
#include "KtHxmExport/ExportRun.h"
#include "KtHxmExport/model/DocumentText.h"
#include "hostsim/KeltoSim.h"
#include "hostsim/tools/ProjectGenerator.h"
#include "platform/com/Com.h"
#include "platform/win/testing/PrivateEnvironment.h"

#include "BenchFolder.h"
#include "PairedRatio.h"
#include "PeakMemory.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLFormatter.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <zip.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <utility>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace xc = xercesc;
using bench::ResetPeakMemory;
using bench::StatusMiB;
using nlohmann::json;

const char* const kProgID = "Kelto.Application.1";
const char* const kEntryName = "Export.xml";
// The private flags by which the program starts itself as one variant.
const char* const kExportChildFlag = "--ks-export-child";
const char* const kFloorChildFlag = "--ks-floor-child";
const char* const kMacroChildFlag = "--ks-macro-child";
constexpr int kMacroTextBytes = 200;

// --- measuring -----------------------------------------------------------------------------------

// The resident size of this process (/proc/self/statm), in bytes.
long ResidentBytes()
{
    long pages = 0;
    long resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Wall and processor time and the peak resident memory (beyond what was resident at the start)
// of one stretch of work.
class Measure {
public:
    Measure() : m_base(StatusMiB("VmRSS")), m_cpu(CpuSeconds()), m_start(std::chrono::steady_clock::now())
    {
        ResetPeakMemory();
    }
    void Stop()
    {
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
        cpu = CpuSeconds() - m_cpu;
        peakMiB = StatusMiB("VmHWM") - m_base;
    }

    double wall = 0.0;
    double cpu = 0.0;
    double peakMiB = 0.0;

private:
    double m_base;
    double m_cpu;
    std::chrono::steady_clock::time_point m_start;
};

void WriteResult(const std::string& file, const json& result)
{
    std::ofstream(file, std::ios::binary) << result.dump();
}

// --- archives through libzip directly ------------------------------------------------------------

// The decrypted entry Export.xml of an archive; throws when it cannot be read.
std::string ReadExportXml(const std::string& archivePath, const std::string& password)
{
    int error = 0;
    std::unique_ptr<zip_t, decltype(&zip_discard)> archive(zip_open(archivePath.c_str(), ZIP_RDONLY, &error),
                                                            &zip_discard);
    if (!archive)
        throw std::runtime_error("cannot open " + archivePath);
    zip_stat_t stat;
    if (zip_stat(archive.get(), kEntryName, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0)
        throw std::runtime_error(archivePath + " has no Export.xml");
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> entry(
        zip_fopen_encrypted(archive.get(), kEntryName, 0, password.c_str()), &zip_fclose);
    if (!entry)
        throw std::runtime_error("cannot decrypt Export.xml of " + archivePath);
    std::string bytes(stat.size, '\0');
    if (zip_fread(entry.get(), bytes.data(), stat.size) != static_cast<zip_int64_t>(stat.size))
        throw std::runtime_error("cannot read Export.xml of " + archivePath);
    return bytes;
}

// Writes an archive with the single entry Export.xml: deflate at zlib's default level (the one
// the export uses), under the password with the traditional PKWARE encryption.
void ZipExportXml(const std::string& archivePath, const std::string& text, const std::string& password)
{
    int error = 0;
    zip_t* archive = zip_open(archivePath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("cannot create " + archivePath);
    zip_source_t* source = zip_source_buffer(archive, text.data(), text.size(), 0);
    const zip_int64_t index = source ? zip_file_add(archive, kEntryName, source, ZIP_FL_ENC_GUESS) : -1;
    if (index < 0) {
        zip_source_free(source);
        zip_discard(archive);
        throw std::runtime_error("cannot add Export.xml to " + archivePath);
    }
    const auto entry = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(archive, entry, ZIP_CM_DEFLATE, 6) != 0 ||
        zip_file_set_encryption(archive, entry, ZIP_EM_TRAD_PKWARE, password.c_str()) != 0 ||
        zip_close(archive) != 0) {
        zip_discard(archive);
        throw std::runtime_error("cannot write " + archivePath);
    }
}

// --- the export variant --------------------------------------------------------------------------

template <typename F>
F Control(const char* name)
{
    return platform::com::FindServerFunction<F>(kProgID, name);
}

// The main dialog of the benchmark: it keeps the last log line and the statistics' total.
class BenchContext final : public CKtExportContext {
public:
    void PumpMessages() override {}
    bool IsCancelRequested() const override { return false; }
    COleDispatchDriver* GetApplication() const override { return application; }
    void AddLogLine(const std::string& line) override
    {
        static constexpr std::string_view total = "Gesamtanzahl der Objekte: ";
        if (line.rfind(total, 0) == 0)
            objects = std::stol(line.substr(total.size()));
        lastLine = line;
    }
    void StepProgress() override {}
    void SetProgressTotal(int value) override { progressTotal = value; }
    std::string TakeFileName() override { return fileName; }
    void FocusFileName() override {}
    void ShowFileName(const std::string&) override {}
    bool StoreObjectFilesChecked() override { return false; }
    int MessageBox(const std::string&, unsigned) override { return 6; /* yes: overwrite */ }
    void SetBusy(bool) override {}
    void ClearCancel() override {}
    int GetProgressTotal() const override { return progressTotal; }
    void SetProgressRange(int, int) override {}
    void ResetProgress() override {}
    std::string ExporterVersionText() override { return "13.0.2.0"; }

    COleDispatchDriver* application = nullptr;
    std::string fileName;
    std::string lastLine;
    long objects = 0;
    int progressTotal = 0;
};

// The export child: exports the project into the archive and writes its figures.
json RunExportChild(const std::string& project, const std::string& archive)
{
    auto load = Control<decltype(&KeltoSim_LoadProject)>("KeltoSim_LoadProject");
    if (!load)
        return {{"skip", "the simulated host is not registered"}};
    if (load(project.c_str()) != 0)
        return {{"error", std::string("the generated project was refused: ") +
                              Control<decltype(&KeltoSim_LastError)>("KeltoSim_LastError")()}};
    Control<decltype(&KeltoSim_SetCallLogging)>("KeltoSim_SetCallLogging")(0);
    COleDispatchDriver application;
    application.CreateDispatch(kProgID);
    if (!application.m_lpDispatch)
        return {{"error", "the simulated host does not answer"}};
    BenchContext context;
    context.application = &application;
    context.fileName = archive;
    // The document library is started before the run, as the program does when it starts.
    if (!XML_DOMUtilities::getUtilities(0))
        return {{"error", "the document library does not start"}};
    Control<decltype(&KeltoSim_ClearCallLog)>("KeltoSim_ClearCallLog")();
    Control<decltype(&KeltoSim_SetCallTiming)>("KeltoSim_SetCallTiming")(1);

    const long residentBefore = ResidentBytes();
    Measure run;
    RunExport(context);
    run.Stop();
    const long residentAfter = ResidentBytes();

    const long calls = Control<decltype(&KeltoSim_CallCount)>("KeltoSim_CallCount")();
    const double hostSeconds = Control<decltype(&KeltoSim_CallSeconds)>("KeltoSim_CallSeconds")();
    if (context.lastLine != "Datenexport erfolgreich fertiggestellt.")
        return {{"error", "the export failed: " + context.lastLine}};
    return {{"seconds", run.wall}, {"cpu_seconds", run.cpu}, {"host_cpu_seconds", hostSeconds},
            {"peak_MiB", run.peakMiB}, {"kept_MiB", static_cast<double>(residentAfter - residentBefore) / (1024.0 * 1024.0)},
            {"calls", calls}, {"objects", context.objects}};
}

// The macro child: writes the macro entries of the project's windows into an archive.
json RunMacroChild(const std::string& project, const std::string& archivePath)
{
    auto load = Control<decltype(&KeltoSim_LoadProject)>("KeltoSim_LoadProject");
    if (!load)
        return {{"skip", "the simulated host is not registered"}};
    if (load(project.c_str()) != 0)
        return {{"error", "the generated project was refused"}};
    Control<decltype(&KeltoSim_SetCallLogging)>("KeltoSim_SetCallLogging")(0);
    COleDispatchDriver application;
    application.CreateDispatch(kProgID);
    if (!application.m_lpDispatch)
        return {{"error", "the simulated host does not answer"}};
    BenchContext context;
    context.application = &application;

    Measure run;
    {
        platform::zip::CZipArchive archive;
        archive.Open(archivePath);
        StoreWindowMacros(context, archive);
        archive.Close();
    }
    run.Stop();
    int error = 0;
    std::unique_ptr<zip_t, decltype(&zip_discard)> written(zip_open(archivePath.c_str(), ZIP_RDONLY, &error),
                                                            &zip_discard);
    if (!written)
        return {{"error", "the archive of the macro entries cannot be read"}};
    return {{"seconds", run.wall}, {"peak_MiB", run.peakMiB}, {"entries", zip_get_num_entries(written.get(), 0)}};
}

// --- the floor variant ---------------------------------------------------------------------------

// A document as a compact list of events: element names interned, every text and attribute value
// NUL-terminated in one pool of UTF-16 characters.
struct EventList {
    enum Kind : std::uint8_t { Start, End, Attribute, Text, CData };
    struct Event {
        Kind kind;
        std::uint32_t name;  // Start, Attribute: index into names
        std::uint64_t value; // Attribute, Text, CData: offset into pool
    };

    std::vector<Event> events;
    std::vector<std::u16string> names;
    std::u16string pool;
    long elements = 0;
};

// Reads a document's events with a SAX2 reader. The indentation that the pretty printer added
// between elements is not content and is left out; a text element's empty text (written
// "<Name></Name>", unlike an element without text, "<Name/>") is kept as an empty text.
class EventReader final : public xc::DefaultHandler {
public:
    explicit EventReader(EventList& list) : m_list(list) {}

    void setDocumentLocator(const xc::Locator* const locator) override { m_locator = locator; }

    void startElement(const XMLCh*, const XMLCh*, const XMLCh* qname, const xc::Attributes& attributes) override
    {
        FlushText(false);
        if (!m_open.empty())
            m_open.back().hasChildren = true;
        m_list.events.push_back({EventList::Start, Name(qname), 0});
        ++m_list.elements;
        for (XMLSize_t i = 0; i < attributes.getLength(); ++i)
            m_list.events.push_back({EventList::Attribute, Name(attributes.getQName(i)), Store(attributes.getValue(i))});
        m_open.push_back({Position(), false});
    }
    void endElement(const XMLCh*, const XMLCh*, const XMLCh*) override
    {
        const Open element = m_open.back();
        m_open.pop_back();
        if (!element.hasChildren && m_text.empty() && Position() != element.end)
            m_list.events.push_back({EventList::Text, 0, Store(u"")});
        else
            FlushText(!element.hasChildren);
        m_list.events.push_back({EventList::End, 0, 0});
    }
    void characters(const XMLCh* chars, const XMLSize_t length) override { m_text.append(chars, length); }
    void ignorableWhitespace(const XMLCh* chars, const XMLSize_t length) override { m_text.append(chars, length); }
    void startCDATA() override { FlushText(false); }
    void endCDATA() override
    {
        m_list.events.push_back({EventList::CData, 0, Store(m_text.c_str())});
        m_text.clear();
        if (!m_open.empty())
            m_open.back().hasChildren = true;
    }
    void fatalError(const xc::SAXParseException& error) override { throw error; }

private:
    struct Open {
        std::pair<XMLFileLoc, XMLFileLoc> end; // where the start tag ended
        bool hasChildren;
    };

    // The text read since the last tag becomes a text node, unless it is the indentation between
    // elements (only blanks and line ends, and not the whole content of a text element).
    void FlushText(bool wholeContent)
    {
        if (m_text.empty())
            return;
        const bool indentation = m_text.find_first_not_of(u" \t\r\n") == std::u16string::npos;
        if (!indentation || wholeContent) {
            m_list.events.push_back({EventList::Text, 0, Store(m_text.c_str())});
            if (!m_open.empty())
                m_open.back().hasChildren = true;
        }
        m_text.clear();
    }
    std::uint32_t Name(const XMLCh* name)
    {
        auto [it, added] = m_names.try_emplace(name, static_cast<std::uint32_t>(m_list.names.size()));
        if (added)
            m_list.names.emplace_back(name);
        return it->second;
    }
    std::uint64_t Store(const XMLCh* text)
    {
        const std::uint64_t offset = m_list.pool.size();
        m_list.pool.append(text);
        m_list.pool.push_back(u'\0');
        return offset;
    }

    // The reader's position (line, column): an empty element's start and end are reported at the
    // same position.
    std::pair<XMLFileLoc, XMLFileLoc> Position() const
    {
        return {m_locator->getLineNumber(), m_locator->getColumnNumber()};
    }

    EventList& m_list;
    const xc::Locator* m_locator = nullptr;
    std::map<std::u16string, std::uint32_t, std::less<>> m_names;
    std::vector<Open> m_open;
    std::u16string m_text;
};

EventList ReadEvents(const std::string& text)
{
    EventList list;
    std::unique_ptr<xc::SAX2XMLReader> reader(xc::XMLReaderFactory::createXMLReader());
    reader->setFeature(xc::XMLUni::fgSAX2CoreNameSpaces, false);
    reader->setFeature(xc::XMLUni::fgSAX2CoreValidation, false);
    EventReader handler(list);
    reader->setContentHandler(&handler);
    reader->setLexicalHandler(&handler);
    reader->setErrorHandler(&handler);
    xc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()), text.size(), "Export.xml", false);
    reader->parse(source);
    return list;
}

// The serializer's output appended to a text, the control bytes made blanks in the same sweep
// (as the export does over its serialised document).
class TextTarget final : public xc::XMLFormatTarget {
public:
    explicit TextTarget(std::string& text) : m_text(text) {}
    void writeChars(const XMLByte* const bytes, const XMLSize_t count, xc::XMLFormatter* const) override
    {
        const std::size_t start = m_text.size();
        m_text.append(reinterpret_cast<const char*>(bytes), count);
        CleanControlBytes(m_text.data() + start, count);
    }
    void flush() override {}

private:
    std::string& m_text;
};

// Builds the document from the events with plain DOM calls and serialises it as the export's
// writer does: pretty printed, in UTF-8, with the declaration. Returns the serialised text, whose
// room (`bytes`, the size of the export's text) is taken at once, as the export keeps its text in
// chunks that are never copied.
std::string BuildAndSerialise(const EventList& list, std::size_t bytes)
{
    xc::DOMImplementation* core = xc::DOMImplementationRegistry::getDOMImplementation(u"Core");
    xc::DOMDocument* document = core->createDocument();
    document->setXmlVersion(u"1.0");
    std::vector<xc::DOMElement*> open;
    const XMLCh* pool = list.pool.c_str();
    for (const EventList::Event& event : list.events) {
        switch (event.kind) {
        case EventList::Start: {
            xc::DOMElement* element = document->createElement(list.names[event.name].c_str());
            if (open.empty())
                document->appendChild(element);
            else
                open.back()->appendChild(element);
            open.push_back(element);
            break;
        }
        case EventList::End:
            open.pop_back();
            break;
        case EventList::Attribute:
            open.back()->setAttribute(list.names[event.name].c_str(), pool + event.value);
            break;
        case EventList::Text:
            open.back()->appendChild(document->createTextNode(pool + event.value));
            break;
        case EventList::CData:
            open.back()->appendChild(document->createCDATASection(pool + event.value));
            break;
        }
    }

    std::string text;
    text.reserve(bytes);
    xc::DOMImplementation* ls = xc::DOMImplementationRegistry::getDOMImplementation(u"LS");
    xc::DOMLSSerializer* serializer = ls->createLSSerializer();
    xc::DOMLSOutput* output = ls->createLSOutput();
    output->setEncoding(xc::XMLUni::fgUTF8EncodingString);
    serializer->getDomConfig()->setParameter(xc::XMLUni::fgDOMWRTFormatPrettyPrint, true);
    TextTarget target(text);
    output->setByteStream(&target);
    const bool written = serializer->write(document, output);
    output->release();
    serializer->release();
    document->release();
    if (!written)
        throw std::runtime_error("the floor's serializer did not write the document");
    return text;
}

// The floor child: replays the export's Export.xml, serialises and zips it, and with `check`
// compares its archive's Export.xml with the export's.
json RunFloorChild(const std::string& exportArchive, const std::string& floorArchive, bool check)
{
    xc::XMLPlatformUtils::Initialize();
    const std::string password = BuildArchivePassword();
    json result;
    {
        std::string original = ReadExportXml(exportArchive, password);
        const EventList events = ReadEvents(original);
        const std::size_t documentBytes = original.size();
        result["document_bytes"] = documentBytes;
        result["elements"] = events.elements;
        // Every floor runs without the original text in memory, the checking one as well: it
        // reads the text again for the comparison.
        std::string().swap(original);

        Measure run;
        {
            const std::string text = BuildAndSerialise(events, documentBytes);
            ZipExportXml(floorArchive, text, password);
        }
        run.Stop();
        result["seconds"] = run.wall;
        result["cpu_seconds"] = run.cpu;
        result["peak_MiB"] = run.peakMiB;

        if (check) {
            original = ReadExportXml(exportArchive, password);
            const std::string floor = ReadExportXml(floorArchive, password);
            const auto [a, b] = std::mismatch(floor.begin(), floor.end(), original.begin(), original.end());
            if (a != floor.end() || b != original.end())
                result["differs_at"] = a - floor.begin();
        }
    }
    xc::XMLPlatformUtils::Terminate();
    return result;
}

int RunChild(int argc, char** argv)
{
    const std::string flag = argv[1];
    json result;
    try {
        if (flag == kExportChildFlag && argc == 5)
            result = RunExportChild(argv[2], argv[3]);
        else if (flag == kMacroChildFlag && argc == 5)
            result = RunMacroChild(argv[2], argv[3]);
        else if (flag == kFloorChildFlag && argc == 6)
            result = RunFloorChild(argv[2], argv[3], std::string_view(argv[4]) == "check");
        else
            result = {{"error", "unknown child arguments"}};
    } catch (const xc::SAXParseException& error) {
        result = {{"error", "Export.xml does not parse at line " + std::to_string(error.getLineNumber())}};
    } catch (const std::exception& error) {
        result = {{"error", error.what()}};
    }
    WriteResult(argv[argc - 1], result);
    return 0;
}

// --- the benchmark -------------------------------------------------------------------------------

// The program's private folder: the runs' registry file, configuration, data, runtime and
// temporary folders are inside it, so that no run reads or changes the machine's state.
const fs::path& Folder()
{
    static const bench::BenchFolder folder("bench-export");
    return folder.Path();
}

void MakePrivateEnvironment()
{
    const fs::path& folder = Folder();
    platform::win::testing::UsePrivateEnvironment(folder);
    fs::create_directories(folder / "tmp");
    setenv("TMPDIR", (folder / "tmp").c_str(), 1);
}

struct Size {
    const char* name;
    hostsim::ProjectSize project;
};

// Projects with every kind of a story's contents (the generator's counts: one of each per story
// and wall where not more), 85 stories per building; the sizes differ only in the number of
// buildings, so the large one is ten times the small one (10,036 and about 100,300 objects).
Size MakeSize(const char* name, int buildings)
{
    hostsim::ProjectSize project;
    project.buildings = buildings;
    project.storiesPerBuilding = 85;
    return {name, project};
}

const Size kSmall = MakeSize("small", 2);
const Size kLarge = MakeSize("large", 20);

// The generated project of a size, written once per program.
std::string ProjectFile(const Size& size)
{
    static std::map<std::string, std::string> files;
    auto [it, added] = files.try_emplace(size.name);
    if (added) {
        it->second = (Folder() / (std::string("project-") + size.name + ".json")).string();
        std::ofstream(it->second, std::ios::binary) << hostsim::GenerateProject(size.project);
    }
    return it->second;
}

// Runs the program again with the arguments and returns what the child wrote into result. Its
// standard output goes to standard error, so that the benchmark's own output stays clean.
json RunSelf(std::vector<std::string> arguments, const std::string& result)
{
    fs::remove(result);
    arguments.insert(arguments.begin(), "bench_Export");
    arguments.push_back(result);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    pid_t child = 0;
    const int failed = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        return {{"error", std::string("cannot start the child: ") + std::strerror(failed)}};
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {{"error", "the child " + arguments[1] + " ended abnormally (status " + std::to_string(status) + ")"}};
    std::ifstream in(result, std::ios::binary);
    json answer = json::parse(in, nullptr, false);
    fs::remove(result);
    if (answer.is_discarded())
        return {{"error", "the child " + arguments[1] + " wrote no result"}};
    return answer;
}

bool g_checkFailed = false;

// Each iteration runs bench::kPairs pairs of an export and its floor, taking turns at going
// first; the floor replays the archive of the export before it (the same document each time).
void BM_Export(benchmark::State& state, const Size& size)
{
    const std::string project = ProjectFile(size);
    const fs::path exportArchive = Folder() / (std::string("Export-") + size.name + ".hxm");
    const fs::path replayed = Folder() / (std::string("Replayed-") + size.name + ".hxm");
    const fs::path floorArchive = Folder() / (std::string("Floor-") + size.name + ".hxm");
    const std::string resultFile = (Folder() / "result.json").string();
    for (auto _ : state) {
        std::vector<json> exports;
        std::vector<json> floors;
        std::string error;
        // Each export writes a new archive, which the floors then replay.
        const auto runExport = [&] {
            const json exported = RunSelf({kExportChildFlag, project, exportArchive.string()}, resultFile);
            if (exported.contains("skip") || exported.contains("error")) {
                error = exported.value("skip", exported.value("error", ""));
                return false;
            }
            std::error_code renamed;
            fs::rename(exportArchive, replayed, renamed);
            if (renamed) {
                error = "the export's archive cannot be moved aside: " + renamed.message();
                return false;
            }
            exports.push_back(exported);
            return true;
        };
        // The first floor checks its Export.xml against the export's.
        const auto runFloor = [&] {
            const bool check = floors.empty();
            const json floor = RunSelf({kFloorChildFlag, replayed.string(), floorArchive.string(), check ? "check" : "-"},
                                       resultFile);
            fs::remove(floorArchive);
            if (floor.contains("error")) {
                error = floor["error"].get<std::string>();
                return false;
            }
            if (floor.contains("differs_at")) {
                g_checkFailed = true;
                error = "the floor's Export.xml differs from the export's at offset " +
                        std::to_string(floor["differs_at"].get<long long>());
                return false;
            }
            floors.push_back(floor);
            return true;
        };
        const bool ran = bench::RunPairs(bench::kPairs, runExport, runFloor);
        fs::remove(replayed);
        if (!ran) {
            state.SkipWithError(error.c_str());
            break;
        }

        const auto figures = [](const std::vector<json>& runs, const char* name) {
            std::vector<double> values;
            for (const json& run : runs)
                values.push_back(run[name].get<double>());
            return values;
        };
        const std::vector<double> exportSeconds = figures(exports, "seconds");
        const std::vector<double> peaks = figures(exports, "peak_MiB");
        const double documentMiB = floors.front()["document_bytes"].get<double>() / (1024.0 * 1024.0);
        const double elements = floors.front()["elements"].get<double>();
        std::vector<double> documentShares;
        for (const double peak : peaks)
            documentShares.push_back(peak / documentMiB);
        std::vector<double> callsPerElement;
        for (const double calls : figures(exports, "calls"))
            callsPerElement.push_back(calls / elements);

        state.SetIterationTime(bench::MedianOf(exportSeconds));
        bench::ReportRatio(state, "floor_ratio", exportSeconds, figures(floors, "seconds"));
        bench::ReportRatio(state, "floor_cpu_ratio", figures(exports, "cpu_seconds"), figures(floors, "cpu_seconds"));
        state.counters["memory_ratio"] = bench::MedianOf(documentShares);
        state.counters["calls_per_element"] = bench::MedianOf(callsPerElement);
        state.counters["objects"] = exports.front()["objects"].get<double>();
        state.counters["export_s"] = bench::MedianOf(exportSeconds);
        state.counters["floor_s"] = bench::MedianOf(figures(floors, "seconds"));
        state.counters["export_cpu_s"] = bench::MedianOf(figures(exports, "cpu_seconds"));
        state.counters["floor_cpu_s"] = bench::MedianOf(figures(floors, "cpu_seconds"));
        // The simulated host serves every call in this process; in the product it is another
        // program. Its share is the processor time inside its calls, and the rest is the
        // exporter's own, which is set beside the floor pair by pair.
        const std::vector<double> hostSeconds = figures(exports, "host_cpu_seconds");
        std::vector<double> ownSeconds = figures(exports, "cpu_seconds");
        for (std::size_t run = 0; run < ownSeconds.size(); ++run)
            ownSeconds[run] -= hostSeconds[run];
        bench::ReportRatio(state, "own_cpu_ratio", ownSeconds, figures(floors, "cpu_seconds"));
        state.counters["host_cpu_s"] = bench::MedianOf(hostSeconds);
        state.counters["own_cpu_s"] = bench::MedianOf(ownSeconds);
        state.counters["kept_MiB"] = bench::MedianOf(figures(exports, "kept_MiB"));
        const bench::Quartiles own = bench::QuartilesOf([&] {
            std::vector<double> ratios;
            const std::vector<double> floorSeconds = figures(floors, "cpu_seconds");
            for (std::size_t pair = 0; pair < std::min(ownSeconds.size(), floorSeconds.size()); ++pair)
                ratios.push_back(ownSeconds[pair] / floorSeconds[pair]);
            return ratios;
        }());
        std::printf("%s: simulated host %.2f s of %.2f s processor time (%.0f %%); exporter's own %.2f s, "
                    "%.2fx the floor's %.2f s (quartiles %.2f to %.2f, %zu pairs)\n",
                    size.name, bench::MedianOf(hostSeconds), bench::MedianOf(figures(exports, "cpu_seconds")),
                    100.0 * bench::MedianOf(hostSeconds) / bench::MedianOf(figures(exports, "cpu_seconds")),
                    bench::MedianOf(ownSeconds), own.median, bench::MedianOf(figures(floors, "cpu_seconds")), own.low,
                    own.high, ownSeconds.size());
        state.counters["peak_MiB"] = bench::MedianOf(peaks);
        state.counters["floor_peak_MiB"] = bench::MedianOf(figures(floors, "peak_MiB"));
        state.counters["document_MiB"] = documentMiB;
    }
}

// A project of only windows, every one a macro window: one building whose stories have 8 walls
// of 50 windows each (n a multiple of 400).
std::string MacroProjectFile(int windows)
{
    hostsim::ProjectSize size{};
    size.buildings = 1;
    size.storiesPerBuilding = windows / 400;
    size.wallsPerStory = 8;
    size.windowsPerWall = 50;
    size.roomsPerStory = size.doorsPerWall = size.holesPerWall = size.supportsPerStory = size.beamsPerStory = 0;
    size.virtualWallsPerStory = size.ceilingsPerStory = size.storyOpeningsPerStory = size.roofsPerStory = 0;
    size.stairCasesPerStory = size.landingsPerStory = size.objects3DPerStory = size.chimneysPerStory = 0;
    size.linesPerStory = size.shapesPerStory = size.labelsPerStory = size.annotationsPerStory = 0;
    size.objectConstructors = size.mainTerrain = size.terrains = size.geodeticPoints = size.dwellings = 0;
    size.macroTextBytes = kMacroTextBytes;
    const std::string file = (Folder() / ("project-macros-" + std::to_string(windows) + ".json")).string();
    std::ofstream(file, std::ios::binary) << hostsim::GenerateProject(size);
    return file;
}

void BM_WindowMacros(benchmark::State& state)
{
    const int windows = static_cast<int>(state.range(0));
    const std::string project = MacroProjectFile(windows);
    const std::string archive = (Folder() / "Macros.hxm").string();
    const std::string resultFile = (Folder() / "result.json").string();
    for (auto _ : state) {
        const json result = RunSelf({kMacroChildFlag, project, archive}, resultFile);
        fs::remove(archive);
        if (result.contains("skip") || result.contains("error")) {
            state.SkipWithError(result.value("skip", result.value("error", "")).c_str());
            break;
        }
        if (result["entries"].get<long>() != windows) {
            state.SkipWithError("the archive does not hold an entry per macro window");
            break;
        }
        const double seconds = result["seconds"];
        state.SetIterationTime(seconds);
        state.counters["us_per_window"] = seconds * 1e6 / windows;
        state.counters["peak_bytes_per_window"] = result["peak_MiB"].get<double>() * 1024.0 * 1024.0 / windows;
        state.counters["text_bytes_per_window"] = kMacroTextBytes;
    }
    fs::remove(project);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && (std::string_view(argv[1]) == kExportChildFlag || std::string_view(argv[1]) == kFloorChildFlag ||
                     std::string_view(argv[1]) == kMacroChildFlag))
        return RunChild(argc, argv);
    MakePrivateEnvironment();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    for (const Size* size : {&kSmall, &kLarge})
        benchmark::RegisterBenchmark((std::string("BM_Export/") + size->name).c_str(), BM_Export, *size)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_WindowMacros", BM_WindowMacros)
        ->Arg(10000)
        ->Arg(40000)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return g_checkFailed ? 1 : 0;
}
