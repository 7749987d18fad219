#include "ksStandard/KSMiniDumper.h"

#include "ksStandard/KSMiniDumper_CrashFiles.h"
#include "ksclb/Ini.h"
#include "ksclb/Ks.h"
#include "ksclb/KsConfig.h"
#include "platform/tolmac/Tolmac.h"
#include "platform/win/CrashSignalsText.h"
#include "platform/win/DebugOutput.h"
#include "platform/win/ModulePath.h"
#include "platform/win/Network.h"

#include <cstdlib>
#include <string>
#include <strings.h>
#include <unistd.h>

namespace KS {

namespace win = platform::win;

namespace {

const char* const csSource = "KSMiniDumper";
const char* const csUpdateScriptURL = "https://download.example.com/updates.php?version=%Version%";
const char* const csUploadURL = "http://dumps.example.com:8082/uploads/%Language%/2013";
const char* const csInternalUploadURL = "http://dumps.intern.example.com/uploads/%Language%/2013";
const char* const csMailTo = "support@example.com";
const char* const csOfficeDomain = "intern.example.com";
constexpr int cPathRoom = 260;

// Process-wide state of the crash path; plain variables, as nothing here is locked. What runs
// once per process is kept as the process it ran in: a child after fork runs it once of its own,
// and a child made by vfork, which shares this memory, leaves its parent's turn to the parent.
int g_configurationRuns = 0;
pid_t g_dumpedIn = 0;
pid_t g_recordedIn = 0;
win::TopLevelExceptionFilter g_previousFilter = nullptr;
void* g_vectoredHandle = nullptr;

CKSString LanguageCode(int language)
{
    switch (language) {
    case 0: return CKSString();
    case 1: return CKSString("EN");
    case 2: return CKSString("RU");
    }
    return CKSString(("L" + std::to_string(language)).c_str());
}

// A number of [MiniDump] in ks.ksini as a flag; a key that cannot be read leaves it.
void ReadFlag(const char* key, bool& flag)
{
    long value = 0;
    if (ini_read_long(nullptr, CKSMiniDumper::IniSection(), key, &value) == 0)
        flag = value > 0;
}

void ReadText(const char* file, const char* section, const char* key, CKSString& text)
{
    char buffer[cPathRoom] = {};
    int length = cPathRoom;
    if (ini_read_string(file, section, key, buffer, &length) == 0)
        text = buffer;
}

std::string FileNameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// --- the crash path ------------------------------------------------------------------------------
// It runs in the crash signal's handler: only async-signal-safe calls, on what was settled when
// the library was loaded.

const char* KnownProgramName(const std::string& path)
{
    std::string name = FileNameOf(path);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.erase(dot);
    CKSString key(name.c_str());
    key.Trim();
    key.MakeLower();
    static const char* const programs[][2] = {{"Telvora", "Telvora"}, {"Tavelo", "Tavelo"},
                                              {"Zorvane", "Zorvane"}, {"Lumora", "Lumora"},
                                              {"wendar", "Wendar"},   {"kalmis", "Kalmis"}};
    for (const auto& entry : programs)
        if (::strcasecmp(key.c_str(), entry[0]) == 0)
            return entry[1];
    return nullptr;
}

// The running program, settled at load.
struct CrashingProgram {
    std::string path = "ksUnbekannt";
    const char* dumpName = nullptr; // the name of its dumps; null: it makes none
};

CrashingProgram g_program;

void ErrorInCrash(const char* text1, const char* text2 = nullptr)
{
    ks_error_signal_safe(text1, text2, nullptr, csSource, __LINE__);
}

long RecordExceptionInfo(win::EXCEPTION_POINTERS* exception)
{
    ErrorInCrash("RecordExceptionInfo: Unhandled Exception catched");
    if (g_recordedIn == ::getpid())
        return win::EXCEPTION_CONTINUE_SEARCH;
    g_recordedIn = ::getpid();
    ErrorInCrash("RecordExceptionInfo: Unhandled Exception in ", g_program.path.c_str());
    if (g_program.dumpName != nullptr)
        CKSMiniDumper::Instance().CreateDump(g_program.dumpName, exception);
    return win::EXCEPTION_EXECUTE_HANDLER;
}

bool EndsTheProcess(uint32_t code)
{
    switch (code) {
    case win::EXCEPTION_DATATYPE_MISALIGNMENT:
    case win::EXCEPTION_ACCESS_VIOLATION:
    case win::EXCEPTION_IN_PAGE_ERROR:
    case win::EXCEPTION_ILLEGAL_INSTRUCTION:
    case win::EXCEPTION_NONCONTINUABLE_EXCEPTION:
    case win::EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case win::EXCEPTION_PRIV_INSTRUCTION: return true;
    }
    return false;
}

// The message of the vectored handler; made in place, as the handler runs in a crash.
win::CSignalSafeText g_vectoredMessage;

long VectoredHandler(win::EXCEPTION_POINTERS* exception)
{
    const uint32_t code = exception->ExceptionRecord->ExceptionCode;
    const bool stackOverflow = code == win::EXCEPTION_STACK_OVERFLOW;
    if (!stackOverflow && !EndsTheProcess(code))
        return win::EXCEPTION_CONTINUE_SEARCH;
    g_vectoredMessage.Clear();
    g_vectoredMessage.Add("Exception 0x").Hex(code, 8).Add(" at ");
    if (const void* address = exception->ExceptionRecord->ExceptionAddress)
        g_vectoredMessage.Add("0x").Hex(reinterpret_cast<uintptr_t>(address));
    else
        g_vectoredMessage.Add("(nil)");
    ErrorInCrash(g_vectoredMessage.Text());
    win::OutputDebugStringSignalSafe(g_vectoredMessage.Text());
    if (stackOverflow)
        std::_Exit(2);
    RecordExceptionInfo(exception);
    std::_Exit(1);
}

// Settles what the crash path needs: the log, the program, and for a program that makes dumps
// its configuration and its dump files.
void PrepareCrashPath()
{
    ks_error_prepare_signal();
    const std::string path = win::GetProgramPath();
    if (!path.empty())
        g_program.path = path;
    g_program.dumpName = KnownProgramName(path);
    if (g_program.dumpName == nullptr)
        return;
    const CKSMiniDumper::SKSMiniDumpConfiguration& c = CKSMiniDumper::Instance().Configuration();
    if (c.m_bForceCreatingDumpFile || c.m_bCreateAnyway)
        minidump::CrashFiles().Prepare(g_program.dumpName, c);
}

// The library's load and unload step.
struct LoadStep {
    LoadStep()
    {
        win::OutputDebugString("Registriere ks UnhandledExceptionHandler 'RecordExceptionInfo'\r\n");
        PrepareCrashPath();
        win::InstallCrashSignals();
        g_previousFilter = win::SetUnhandledExceptionFilter(RecordExceptionInfo);
        // Linux has no error reporting service to take the program out of: nothing to do.
        win::OutputDebugString("Applikation von Windows Error Reporting (WER) abmelden\r\n");
    }
    ~LoadStep()
    {
        win::OutputDebugString("Entferne ks UnhandledExceptionHandler 'RecordExceptionInfo'\r\n");
        // First: a crash that another thread reports while the program exits is waited for, and
        // ends the process by its signal.
        win::RestoreCrashSignals();
        win::SetUnhandledExceptionFilter(g_previousFilter);
        DeActivateVectoredExceptionHandler();
    }
    LoadStep(const LoadStep&) = delete;
    LoadStep& operator=(const LoadStep&) = delete;
};

const LoadStep g_loadStep;

} // namespace

// --- CKSMiniDumper -------------------------------------------------------------------------------

CKSMiniDumper::SKSMiniDumpConfiguration::SKSMiniDumpConfiguration()
    : m_sUpdateScriptURL(csUpdateScriptURL),
      m_sUploadURL(csUploadURL),
      m_sMailTo(csMailTo),
      m_bForceCreatingDumpFile(true),
      m_bForceSendingDumpFile(true),
      m_nMiniDumpType(-3),
      m_bUseBITSTransfer(true),
      m_bCreateTxtDump(true),
      m_bCreateAnyway(false),
      m_bSendAnyway(false)
{
}

CKSMiniDumper::CKSMiniDumper() = default;
CKSMiniDumper::~CKSMiniDumper() = default;
CKSMiniDumper::CKSMiniDumper(const CKSMiniDumper& other) = default;
CKSMiniDumper& CKSMiniDumper::operator=(const CKSMiniDumper& other) = default;

CKSMiniDumper& CKSMiniDumper::Instance()
{
    static CKSMiniDumper instance;
    return instance;
}

const char* CKSMiniDumper::IniSection()
{
    return "MiniDump";
}

const CKSMiniDumper::SKSMiniDumpConfiguration& CKSMiniDumper::Configuration() const
{
    InitializeConfiguration();
    return m_configuration;
}

bool CKSMiniDumper::InitializeConfiguration() const
{
    if (g_configurationRuns++ != 0)
        return false;
    SKSMiniDumpConfiguration& c = m_configuration;
    if (IsKSQVInternalNet())
        c.m_sUploadURL = csInternalUploadURL;
    char folder[cPathRoom] = {};
    if (ks_suche_pfad("Wendarium", "start", folder) == 0) {
        const std::string file = std::string(folder) + "/Wendar.ksini";
        ReadText(file.c_str(), "UpdateManager", "update_script", c.m_sUpdateScriptURL);
    }
    ReadFlag("ForceCreatingDumpFile", c.m_bForceCreatingDumpFile);
    ReadFlag("ForceSendingDumpFile", c.m_bForceSendingDumpFile);
    long type = 0;
    if (ini_read_long(nullptr, IniSection(), "MiniDumpType", &type) == 0)
        c.m_nMiniDumpType = static_cast<int>(type);
    ReadFlag("UseBITSTransfer", c.m_bUseBITSTransfer);
    ReadText(nullptr, IniSection(), "UploadURL", c.m_sUploadURL);
    c.m_sUploadURL.Replace("%Language%", LanguageCode(tolmGetDefaultLanguage()).c_str());
    ReadText(nullptr, IniSection(), "MailTo", c.m_sMailTo);
    ReadFlag("CreateTxtDump", c.m_bCreateTxtDump);
    return c.m_bForceCreatingDumpFile || c.m_bCreateAnyway;
}

void CKSMiniDumper::CreateDump(const char* programName, win::EXCEPTION_POINTERS* exception)
{
    if (g_dumpedIn == ::getpid())
        return;
    g_dumpedIn = ::getpid();
    InitializeConfiguration();
    const SKSMiniDumpConfiguration& c = m_configuration;
    if (!c.m_bForceCreatingDumpFile && !c.m_bCreateAnyway)
        return;
    // In a crash the files are prepared already (at load, for the running program's name);
    // a call of the program's own prepares them now.
    minidump::CCrashFiles& files = minidump::CrashFiles();
    if (!files.PreparedFor(programName))
        files.Prepare(programName, c);
    files.Write(exception);
}

// --- the vectored handler and the office network -------------------------------------------------

void ActivateVectoredExceptionHandler()
{
    if (g_vectoredHandle != nullptr)
        return;
    win::OutputDebugString("Registriere ks Vectored Exception Handler\r\n");
    g_vectoredHandle = win::AddVectoredExceptionHandler(1, VectoredHandler);
}

void DeActivateVectoredExceptionHandler()
{
    if (g_vectoredHandle == nullptr)
        return;
    win::OutputDebugString("Entferne ks Vectored Exception Handler\r\n");
    void* handle = g_vectoredHandle;
    g_vectoredHandle = nullptr;
    win::RemoveVectoredExceptionHandler(handle);
}

bool IsKSQVInternalNet()
{
    for (const win::NetworkInterface& i : win::GetNetworkInterfaces())
        if (i.up && i.ipv4 && i.dnsDomain == csOfficeDomain)
            return true;
    return false;
}

} // namespace KS
