#include "KtHxmExport/ExportRun.h"

#include "KSXML/XML_DOMUtilities.h"
#include "KtHxmExport/ArchivePassword.h"
#include "KtHxmExport/ArchiveWriter.h"
#include "KtHxmExport/ExportPaths.h"
#include "KtHxmExport/model/DocumentText.h"
#include "KtHxmExport/model/Kelto.h"
#include "KtHxmExport/model/StringTable.h"
#include "KtHxmExport/model/RunState.h"
#include "platform/file/FileReplace.h"
#include "platform/win/MessageBox.h"
#include "platform/zip/ZipArchive.h"

#include <xercesc/util/OutOfMemoryException.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <malloc.h>
#include <new>
#include <system_error>

using namespace ktexport;
using namespace platform::win;
using namespace platform::file;
using platform::zip::CZipArchive;
using platform::zip::CZipMemFile;

namespace {

namespace fs = std::filesystem;

// The chunks that the serialised document is kept in until the archive takes it over.
constexpr std::size_t kDocumentChunkBytes = std::size_t{1} << 20;

// Keeps the window alive while the archive is saved, which no walk does: the serializer's output
// and the archive's writing each move the progress bar and let the window repaint and take its
// input, as often as the front end takes it (it decides how often it repaints). The serialised
// text has no known end: its part of the bar runs once for each kBytesPerRound and starts over;
// the archive's part is the share of the archive written.
class SaveProgress {
public:
    explicit SaveProgress(CKtExportContext& context) : m_context(context) {}

    void Serialised(std::size_t bytes)
    {
        constexpr std::size_t kBytesPerRound = std::size_t{64} << 20;
        const std::size_t half = CKtExportContext::kSaveSteps / 2;
        Show(static_cast<int>(bytes % kBytesPerRound * half / kBytesPerRound));
    }
    void Archived(double share)
    {
        const int half = CKtExportContext::kSaveSteps / 2;
        Show(half + static_cast<int>(std::clamp(share, 0.0, 1.0) * half));
    }
    void Pump() { m_context.PumpMessages(); }

private:
    void Show(int pos)
    {
        if (pos != m_shown) {
            m_shown = pos;
            m_context.ShowSaveProgress(pos);
        }
        m_context.PumpMessages();
    }

    CKtExportContext& m_context;
    int m_shown = -1;
};

// Takes the serialised document into the archive's memory file as the serializer makes it, the
// control bytes becoming blanks on the way: no other copy of the text is made. A piece that finds
// no memory stops the serializer, which would tell only that its output failed: the sink keeps
// that the memory ran out.
class CleanedDocumentSink final : public XML_DOMByteSink {
public:
    CleanedDocumentSink(CZipMemFile& file, SaveProgress& progress) : m_file(file), m_progress(progress) {}

    bool write(const char* bytes, std::size_t count) override
    {
        try {
            m_file.WriteWith(reinterpret_cast<const unsigned char*>(bytes), count,
                             [](const unsigned char* from, std::size_t part, unsigned char* to) {
                                 CopyCleaningControlBytes(reinterpret_cast<const char*>(from), part,
                                                          reinterpret_cast<char*>(to));
                             });
        } catch (const std::bad_alloc&) {
            m_outOfMemory = true;
            return false;
        }
        m_progress.Serialised(m_file.GetLength());
        return true;
    }

    bool OutOfMemory() const { return m_outOfMemory; }

private:
    CZipMemFile& m_file;
    SaveProgress& m_progress;
    bool m_outOfMemory = false;
};

// Why the archive could not be written, for the log: a lack of memory as the program says it
// everywhere, else what the failure says.
std::string SaveFailureCause(const std::exception& error)
{
    const auto* archiveError = dynamic_cast<const platform::zip::CZipException*>(&error);
    if (dynamic_cast<const std::bad_alloc*>(&error) || (archiveError && archiveError->IsOutOfMemory()))
        return LoadString(IDS_OUT_OF_MEMORY);
    return error.what();
}

// While the archive is written, a file that grows beyond the limit of file sizes (ulimit -f) fails
// the write with EFBIG, which the save reports, instead of ending the process with SIGXFSZ.
class IgnoreFileSizeSignal {
public:
    IgnoreFileSizeSignal()
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        m_saved = ::sigaction(SIGXFSZ, &ignore, &m_previous) == 0;
    }
    ~IgnoreFileSizeSignal()
    {
        if (m_saved)
            ::sigaction(SIGXFSZ, &m_previous, nullptr);
    }
    IgnoreFileSizeSignal(const IgnoreFileSizeSignal&) = delete;
    IgnoreFileSizeSignal& operator=(const IgnoreFileSizeSignal&) = delete;

private:
    struct sigaction m_previous {};
    bool m_saved = false;
};

class ExportRun {
public:
    ExportRun(CKtExportContext& context, std::string fileName)
        : m_context(context), m_fileName(std::move(fileName))
    {
    }

    // True when the archive was written.
    bool Run();

private:
    void Log(int id) { m_context.AddLogLine(LoadString(id)); }
    void LogEmpty() { m_context.AddLogLine({}); }
    void ReportSaveFailure(std::string_view cause);
    void WriteHeader(XML_DOMDocument& document, XML_DOMElement& root);
    bool WriteArchive(XML_DOMUtilities& utilities, XML_DOMDocument& document);
    bool Serialise(XML_DOMUtilities& utilities, XML_DOMDocument& document, CZipMemFile& file, SaveProgress& progress,
                   std::string& failure);

    CKtExportContext& m_context;
    std::string m_fileName;
};

// The log says why, as for a failed host call, so that the user knows what to mend.
void ExportRun::ReportSaveFailure(std::string_view cause)
{
    LogEmpty();
    Log(IDS_SAVE_FAILED);
    m_context.AddLogLine(FormatText(LoadString(IDS_FAILURE_CAUSE), cause));
    m_context.MessageBox(LoadString(IDS_SAVE_FAILED), MB_OK | MB_ICONSTOP);
}

bool ExportRun::Run()
{
    COleDispatchDriver* application = m_context.GetApplication();
    if (!CKtMasterObject::IsDispatchValid(application)) {
        Log(IDS_NOT_CONNECTED);
        return false;
    }
    XML_DOMUtilities* utilities = XML_DOMUtilities::getUtilities(0);
    if (!utilities)
        return false;
    AnalyseProject(m_context);
    if (m_context.IsCancelRequested()) {
        m_context.ClearCancel();
        return false;
    }

    XML_DOMDocument document;
    utilities->createDocument("KeltoDataExchange", document);
    XML_DOMElement root = document.getDocumentElement();
    if (root.isNull()) {
        ReportSaveFailure(LoadString(IDS_DOCUMENT_NOT_CREATED));
        return false;
    }
    WriteHeader(document, root);

    // The run state outlives the model tree: objects of the tree that are on a walk's path (a
    // group, a terrain) leave it when they go, also when a failure ends the walk early.
    CKtRunState runState;
    std::unique_ptr<CKtKelto> kelto = MakeRootObject(application, &document, &root);
    if (!kelto) {
        Log(IDS_OUT_OF_MEMORY);
        return false;
    }
    ReportLeftOutTo(m_context, runState);
    kelto->SetRunState(&runState);
    LogEmpty();
    Log(IDS_START_OUTPUT);
    LogEmpty();
    if (m_context.GetProgressTotal() != 0)
        m_context.SetProgressRange(0, m_context.GetProgressTotal());
    ExportObject(m_context, kelto.get());
    kelto.reset();
    ReportSkippedAgain(runState);
    if (m_context.IsCancelRequested()) {
        LogEmpty();
        Log(IDS_EXPORT_CANCELLED);
        m_context.ClearCancel();
        return false;
    }
    LogEmpty();
    Log(IDS_SAVING_FILE);
    return WriteArchive(*utilities, document);
}

void ExportRun::WriteHeader(XML_DOMDocument& document, XML_DOMElement& root)
{
    XML_DOMElement exportVersion = document.createElement("XMLExportVersion");
    root.appendChild(exportVersion);
    std::string version = m_context.ExporterVersionText();
    CleanDocumentText(version);
    exportVersion.appendTextElement("Version", version.c_str());

    // The host's values are read again here; a failure leaves the header as far as it got.
    try {
        IKelto kelto;
        kelto.AttachDispatch(m_context.GetApplication()->m_lpDispatch, FALSE);
        const LONG value = kelto.GetProgramVersion();
        std::string name = kelto.GetProgramName();
        CleanDocumentText(name);
        const uint32_t bits = static_cast<uint32_t>(value);
        const std::string number = std::to_string(value);
        const std::string hiWord = std::to_string(bits >> 16);
        const std::string loWord = std::to_string(bits & 0xFFFFu);
        XML_DOMElement keltoVersion = document.createElement("KeltoVersion");
        root.appendChild(keltoVersion);
        keltoVersion.appendTextElement("Name", name.c_str());
        keltoVersion.appendTextElement("Number", number.c_str());
        keltoVersion.appendTextElement("HiWord", hiWord.c_str());
        keltoVersion.appendTextElement("LoWord", loWord.c_str());
    } catch (...) {
    }
}

// The serialised and cleaned document into file, or false with the reason in `failure`.
bool ExportRun::Serialise(XML_DOMUtilities& utilities, XML_DOMDocument& document, CZipMemFile& file,
                          SaveProgress& progress, std::string& failure)
{
    CleanedDocumentSink sink(file, progress);
    const int result = utilities.writeDocument(document, sink);
    if (sink.OutOfMemory()) {
        failure = LoadString(IDS_OUT_OF_MEMORY);
        return false;
    }
    if (result != XML_DOM::NoError || file.GetLength() == 0) {
        failure = FormatText(LoadString(IDS_DOCUMENT_NOT_WRITTEN), std::to_string(result));
        return false;
    }
    return true;
}

bool ExportRun::WriteArchive(XML_DOMUtilities& utilities, XML_DOMDocument& document)
{
    m_context.BeginSave();
    SaveProgress progress(m_context);
    CZipMemFile memoryFile(kDocumentChunkBytes);
    std::string failure;
    const bool serialised = Serialise(utilities, document, memoryFile, progress, failure);
    // Nothing below reads the document: it goes before the archive is written, which lowers
    // the run's peak of memory.
    progress.Pump();
    document = XML_DOMDocument();
    progress.Pump();
    if (!serialised) {
        ReportSaveFailure(failure);
        return false;
    }

    try {
        IgnoreFileSizeSignal fileSizeFails;
        CZipArchive archive;
        archive.Open(m_fileName, CZipArchive::zipCreate, 0);
        if (m_context.StoreObjectFilesChecked())
            StoreObjectFiles(m_context, archive);
        StoreWindowMacros(m_context, archive);
        std::string password = BuildArchivePassword();
        archive.SetPassword(password, -1);
        std::fill(password.begin(), password.end(), '\0');
        archive.AddNewFile(memoryFile, "Export.xml", CZipArchive::levelDefault, 7, 0x10000);
        archive.SetProgressHandler([&progress](double share) { progress.Archived(share); });
        archive.Close(0, false);
    } catch (const std::exception& error) {
        ReportSaveFailure(SaveFailureCause(error));
        return false;
    } catch (...) {
        ReportSaveFailure(LoadString(IDS_UNKNOWN_FAILURE));
        return false;
    }
    LogEmpty();
    Log(IDS_EXPORT_DONE);
    return true;
}

// The reason why the file at the name can never be replaced: a folder, a file that is not a
// regular file (a named pipe, a device), a symbolic link of another user, another user's file in
// a shared folder, a folder on the way that this user may not search; empty when it can.
std::string TargetRefusal(int error, ReplacementRefusal why, const std::string& fileName)
{
    switch (error) {
    case EISDIR: return FormatText(LoadString(IDS_TARGET_IS_FOLDER), fileName);
    case EINVAL: return FormatText(LoadString(IDS_TARGET_NOT_REGULAR), fileName);
    case EACCES: break;
    default: return {};
    }
    switch (why) {
    case ReplacementRefusal::ForeignLink: return FormatText(LoadString(IDS_TARGET_FOREIGN_LINK), fileName);
    case ReplacementRefusal::ForeignFile: return FormatText(LoadString(IDS_TARGET_FOREIGN_FILE), fileName);
    case ReplacementRefusal::FolderDenied: return FormatText(LoadString(IDS_TARGET_FOLDER_DENIED), fileName);
    case ReplacementRefusal::None: return {}; // the run ends with the failure to save
    }
    return {};
}

// The question before a file is replaced; it names the file that is replaced when that is not the
// one the name shows (a symbolic link is followed).
std::string OverwriteQuestion(const std::string& fileName, const std::string& target)
{
    std::string question = LoadString(IDS_FILE_EXISTS);
    std::error_code error;
    const fs::path shown = fs::absolute(fileName, error).lexically_normal();
    if (!error && shown != fs::path(target))
        question += "\n\n" + FormatText(LoadString(IDS_TARGET_REPLACED_FILE), target);
    return question;
}

// The project does not fit into memory: the run ends without a file, and the user is told so
// (it was not cancelled).
void ReportOutOfMemory(CKtExportContext& context)
{
    context.AddLogLine({});
    context.AddLogLine(LoadString(IDS_OUT_OF_MEMORY));
    context.ClearCancel();
}

} // namespace

ExportOutcome RunExport(CKtExportContext& context)
{
    std::string fileName = context.TakeFileName();
    // A name whose last part is empty ("sub/") names no file; with the extension appended it
    // would give a hidden file ".hxm".
    if (!HasFilePart(fileName)) {
        context.MessageBox(LoadString(IDS_NO_FILE_NAME), MB_OK | MB_ICONEXCLAMATION);
        context.FocusFileName();
        return ExportOutcome::NotWritten;
    }
    fileName = WithArchiveExtension(fileName);
    // What is at the name is checked before anything runs: a file that can never be replaced
    // is refused at once, and the question names the file that will really be replaced.
    std::string target;
    ReplacementRefusal why = ReplacementRefusal::None;
    const int resolved = ResolveReplacementTarget(fileName, target, &why);
    std::string refusal = NameLimitRefusal(fileName);
    if (refusal.empty())
        refusal = TargetRefusal(resolved, why, fileName);
    // A file that may not be written is refused before the question whether to overwrite it.
    if (refusal.empty() && resolved == 0)
        refusal = WriteProtectedRefusal(target, fileName);
    if (!refusal.empty()) {
        context.MessageBox(refusal, MB_OK | MB_ICONSTOP);
        context.FocusFileName();
        return ExportOutcome::NotWritten;
    }
    if (FileExists(fileName) &&
        context.MessageBox(OverwriteQuestion(fileName, resolved == 0 ? target : fileName),
                           MB_YESNO | MB_ICONQUESTION) == IDNO)
        return ExportOutcome::Withdrawn;
    // A name without a folder is written to the current folder.
    const std::string folder = FolderOfPath(fileName);
    if (!folder.empty() && !IsFolder(folder)) {
        const int answer = context.MessageBox(LoadString(IDS_CREATE_FOLDER), MB_YESNOCANCEL | MB_ICONEXCLAMATION);
        if (answer == IDCANCEL)
            return ExportOutcome::Withdrawn;
        if (answer == IDYES && !CreateFolderPath(folder)) {
            context.MessageBox(LoadString(IDS_FOLDER_FAILED), MB_OK | MB_ICONSTOP);
            return ExportOutcome::NotWritten;
        }
    }

    // The rest that can be told of the target is told now, not after the project is walked.
    const ExportTarget checked = CheckExportTarget(fileName);
    if (!checked.refusal.empty()) {
        context.MessageBox(checked.refusal, MB_OK | MB_ICONSTOP);
        context.FocusFileName();
        return ExportOutcome::NotWritten;
    }
    // The field and the log show in full the file that is written (".hxm" appended, the
    // current folder for a name without one, the file that a link of the user's own names).
    context.ShowFileName(checked.path);

    context.SetBusy(true);
    context.AddLogLine(FormatText(LoadString(IDS_EXPORT_FILE), checked.path));
    bool written = false;
    try {
        written = ExportRun(context, checked.path).Run();
    } catch (const std::bad_alloc&) {
        ReportOutOfMemory(context);
    } catch (const xercesc::OutOfMemoryException&) {
        // The document library's own report of the same (its allocations of the document).
        ReportOutOfMemory(context);
    } catch (const std::exception& failure) {
        // A host call failed while an object made its element or its children (the host ended,
        // say): the run ends without a file, the model tree and the document are gone.
        context.AddLogLine({});
        context.AddLogLine(LoadString(IDS_EXPORT_CANCELLED));
        context.AddLogLine(FormatText(LoadString(IDS_FAILURE_CAUSE), failure.what()));
        context.ClearCancel();
    } catch (...) {
        context.AddLogLine({});
        context.AddLogLine(LoadString(IDS_EXPORT_CANCELLED));
        context.ClearCancel();
    }
    context.ResetProgress();
    context.SetBusy(false);
    // The document and the model are gone; the heap keeps the pages they took unless asked to
    // give them back, and a window left open after a large export would hold them all.
    malloc_trim(0);
    return written ? ExportOutcome::Written : ExportOutcome::NotWritten;
}
