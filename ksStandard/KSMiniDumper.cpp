#include "ksStandard/KSMiniDumper.h"

#include "ksStandard/KSPosVersion.h"
#include "ksclb/Fio.h"
#include "ksclb/Ini.h"
#include "ksclb/Ks.h"
#include "ksclb/KsConfig.h"
#include "platform/tolmac/Tolmac.h"
#include "platform/win/DebugOutput.h"
#include "platform/win/ModulePath.h"
#include "platform/win/Network.h"
#include "platform/win/Process.h"
#include "platform/win/UserName.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <strings.h>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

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

// Process-wide state of the crash path; plain variables, as nothing here is locked.
int g_configurationRuns = 0;
int g_dumpRuns = 0;
bool g_recordOnce = true;
win::TopLevelExceptionFilter g_previousFilter = nullptr;
void* g_vectoredHandle = nullptr;

void Error(const char* text1, const char* text2 = nullptr)
{
    ks_error(text1, text2, nullptr, csSource, __LINE__);
}

template <class... Args>
std::string Printf(const char* format, Args... args)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int n = std::snprintf(nullptr, 0, format, args...);
    std::string text(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    if (n > 0)
        std::snprintf(text.data(), text.size() + 1, format, args...);
#pragma GCC diagnostic pop
    return text;
}

CKSString LanguageCode(int language)
{
    switch (language) {
    case 0: return CKSString();
    case 1: return CKSString("EN");
    case 2: return CKSString("RU");
    }
    return CKSString(Printf("L%d", language).c_str());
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

// The dump flags for the configured dump type.
unsigned MiniDumpFlags(int configured)
{
    switch (configured) {
    case -3: return 0x50;
    case -2: return 0x1826;
    case -1: return 0x1A25;
    }
    return static_cast<unsigned>(configured);
}

std::string FileNameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// --- the text report -----------------------------------------------------------------------------

std::string ExceptionLines(const win::EXCEPTION_POINTERS& exception)
{
    const win::EXCEPTION_RECORD& record = *exception.ExceptionRecord;
    const uintptr_t ip = exception.ContextRecord != nullptr ? exception.ContextRecord->InstructionPointer : 0;
    const unsigned cs = exception.ContextRecord != nullptr ? exception.ContextRecord->CodeSegment : 0;
    Dl_info info = {};
    std::string module;
    if (ip != 0 && ::dladdr(reinterpret_cast<const void*>(ip), &info) != 0 && info.dli_fname != nullptr)
        module = FileNameOf(info.dli_fname);
    std::string lines = Printf("Module=%s\nExceptionCode=0x%08x\nAddress=%04x:%08" PRIxPTR "\n",
                               module.c_str(), record.ExceptionCode, cs, ip);
    if (record.ExceptionCode == win::EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2)
        lines += Printf("%s=%08" PRIxPTR "\n",
                        record.ExceptionInformation[0] != 0 ? "WriteAccessTo" : "ReadAccessFrom",
                        record.ExceptionInformation[1]);
    return lines;
}

std::string DateLine()
{
    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    if (::localtime_r(&now, &local) == nullptr)
        return "Datum=\n";
    return Printf("Datum=%02d.%02d.%04d %02d:%02d:%02d\n", local.tm_mday, local.tm_mon + 1,
                  local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
}

std::string UserLines()
{
    std::string user = win::GetUserName();
    std::string program = win::GetProgramPath();
    std::string lines = Printf("Benutzer=%s, %s\n", user.empty() ? "Unknown" : user.c_str(),
                               program.empty() ? "Unknown" : program.c_str());
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0')
        return lines + Printf("Rechner=%s\n", ks_GetUserLogin());
    return lines + Printf("Rechner=%s\n", host);
}

std::string SystemLines()
{
    std::string lines;
    utsname name = {};
    long major = 0, minor = 0, build = 0;
    if (::uname(&name) == 0 && std::sscanf(name.release, "%ld.%ld.%ld", &major, &minor, &build) >= 2)
        lines += Printf("OSVersion=%ld.%ld.%ld\n", major, minor, build);
    else
        lines += "OSVersion=-- Fehler beim Aufruf von GetVersionEx\n";
    const std::string machine = name.machine;
    const int cpuType = machine == "x86_64" ? 8664 : machine.size() == 4 && machine[0] == 'i' ? 586 : 0;
    lines += Printf("LogProcs=%ld\nCPUType=%d\n", ::sysconf(_SC_NPROCESSORS_ONLN), cpuType);
    char vendor[13] = {};
    unsigned signature = 0;
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(0, &a, &b, &c, &d) != 0) {
        std::memcpy(vendor, &b, 4);
        std::memcpy(vendor + 4, &d, 4);
        std::memcpy(vendor + 8, &c, 4);
    }
    if (__get_cpuid(1, &a, &b, &c, &d) != 0)
        signature = a;
#endif
    lines += Printf("CPUHersteller=%s\nCPUStepping=%0X\nCPUModell=%0X\nCPUFamily=%0X\n", vendor,
                    signature & 0xF, (signature >> 4) & 0xF, (signature >> 8) & 0xF);
    return lines;
}

// A value of /proc/meminfo in kB; 0 when it is missing.
unsigned long long MemInfoKb(const std::string& meminfo, const char* key)
{
    const std::size_t at = meminfo.find(std::string("\n") + key + ":");
    if (at == std::string::npos)
        return 0;
    return std::strtoull(meminfo.c_str() + at + std::strlen(key) + 2, nullptr, 10);
}

unsigned long long MegabytesUp(unsigned long long kb)
{
    return (kb + 1023) / 1024;
}

std::string MemoryLines()
{
    std::ifstream file("/proc/meminfo");
    const std::string meminfo = "\n" + std::string(std::istreambuf_iterator<char>(file), {});
    const unsigned long long total = MemInfoKb(meminfo, "MemTotal");
    const unsigned long long available = MemInfoKb(meminfo, "MemAvailable");
    const unsigned long long commitLimit = MemInfoKb(meminfo, "CommitLimit");
    const unsigned long long committed = MemInfoKb(meminfo, "Committed_AS");
    std::ifstream status("/proc/self/status");
    const std::string self = "\n" + std::string(std::istreambuf_iterator<char>(status), {});
    const unsigned long long used = MemInfoKb(self, "VmSize");
    const unsigned long long addressSpace = (sizeof(void*) == 8 ? (1ULL << 47) : (3ULL << 30)) / 1024;
    const unsigned load = total > 0 ? static_cast<unsigned>((total - std::min(available, total)) * 100 / total) : 0;
    return Printf("BenutzerSpeicher=%u%%\n", load) +
           Printf("PhysicalMem=%10llu MB\n", MegabytesUp(total)) +
           Printf("PhysicalFree=%10llu MB\n", MegabytesUp(available)) +
           Printf("PagingFile=%10llu MB\n", MegabytesUp(commitLimit)) +
           Printf("PagingFileFree=%10llu MB\n", MegabytesUp(commitLimit - std::min(committed, commitLimit))) +
           Printf("UserAddressSpace=%10llu MB\n", MegabytesUp(addressSpace)) +
           Printf("UserAddressSpaceFree=%10llu MB\n", MegabytesUp(addressSpace - std::min(used, addressSpace)));
}

void WriteTextReport(const std::string& dumpPath, win::EXCEPTION_POINTERS* exception)
{
    const std::string path = dumpPath.substr(0, dumpPath.size() - 3) + "txt";
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        win::OutputDebugString("Error creating exception report\r\n");
        return;
    }
    std::string text;
    if (exception != nullptr && exception->ExceptionRecord != nullptr)
        text += ExceptionLines(*exception);
    text += DateLine() + UserLines() + SystemLines() + MemoryLines();
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

// --- the dump ------------------------------------------------------------------------------------

void Put(int fd, const std::string& text)
{
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n <= 0)
            return;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

void CopyFileInto(int fd, const char* path)
{
    const int in = ::open(path, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(in, buffer, sizeof buffer)) > 0)
        Put(fd, std::string(buffer, static_cast<std::size_t>(n)));
    ::close(in);
}

void WriteRegisters(int fd, const win::CONTEXT& context)
{
    Put(fd, Printf("IP=%016" PRIxPTR "\nSP=%016" PRIxPTR "\n", context.InstructionPointer,
                   context.StackPointer));
#if defined(__x86_64__) || defined(__i386__)
    if (context.Native == nullptr)
        return;
    for (int i = 0; i < NGREG; ++i)
        Put(fd, Printf("R%02d=%016llx\n", i,
                       static_cast<unsigned long long>(context.Native->uc_mcontext.gregs[i])));
#endif
}

// The suite's own dump: no debugger reads it, but it keeps what is known about the crash.
bool WriteDump(const std::string& path, const char* programName, unsigned flags,
               win::EXCEPTION_POINTERS* exception)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    Put(fd, Printf("KSDUMP 1\nProgram=%s\nDumpType=0x%X\n", programName, flags));
    if (exception != nullptr && exception->ExceptionRecord != nullptr) {
        Put(fd, Printf("ExceptionCode=0x%08x\nAddress=%p\n", exception->ExceptionRecord->ExceptionCode,
                       exception->ExceptionRecord->ExceptionAddress));
        if (exception->ContextRecord != nullptr)
            WriteRegisters(fd, *exception->ContextRecord);
    }
    Put(fd, "Backtrace:\n");
    void* frames[64];
    ::backtrace_symbols_fd(frames, ::backtrace(frames, 64), fd);
    Put(fd, "Maps:\n");
    CopyFileInto(fd, "/proc/self/maps");
    if (exception != nullptr && exception->ContextRecord != nullptr && exception->ContextRecord->StackPointer != 0) {
        Put(fd, "Stack:\n");
        // A write from memory that is not mapped fails instead of faulting.
        (void)::write(fd, reinterpret_cast<const void*>(exception->ContextRecord->StackPointer), 4096);
    }
    return ::close(fd) == 0;
}

void StartTransfer(const char* programName, const std::string& dumpPath)
{
    const std::string program = std::string(ks_GetBinDir()) + "/KSDumpTransfer";
    const CKSString version = CKSPosVersion::CurrentVelmarVersion().AsString();
    win::StartProcess(program, {"KSDumpTransfer", "-progsys", programName, "-dump", dumpPath,
                                "-velmarvers", version.c_str()});
}

// --- the crash path ------------------------------------------------------------------------------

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

long RecordExceptionInfo(win::EXCEPTION_POINTERS* exception)
{
    Error("RecordExceptionInfo: Unhandled Exception catched");
    if (!g_recordOnce)
        return win::EXCEPTION_CONTINUE_SEARCH;
    g_recordOnce = false;
    static std::string program;
    program = win::GetProgramPath();
    if (program.empty())
        program = "ksUnbekannt";
    Error("RecordExceptionInfo: Unhandled Exception in ", program.c_str());
    if (const char* name = KnownProgramName(program))
        CKSMiniDumper::Instance().CreateDump(name, exception);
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

long VectoredHandler(win::EXCEPTION_POINTERS* exception)
{
    const uint32_t code = exception->ExceptionRecord->ExceptionCode;
    const bool stackOverflow = code == win::EXCEPTION_STACK_OVERFLOW;
    if (!stackOverflow && !EndsTheProcess(code))
        return win::EXCEPTION_CONTINUE_SEARCH;
    static std::string message;
    message = Printf("Exception 0x%08x at %p", code, exception->ExceptionRecord->ExceptionAddress);
    Error(message.c_str());
    win::OutputDebugString(message);
    if (stackOverflow)
        std::_Exit(2);
    RecordExceptionInfo(exception);
    std::_Exit(1);
}

// The library's load and unload step.
struct LoadStep {
    LoadStep()
    {
        win::OutputDebugString("Registriere ks UnhandledExceptionHandler 'RecordExceptionInfo'\r\n");
        win::InstallCrashSignals();
        g_previousFilter = win::SetUnhandledExceptionFilter(RecordExceptionInfo);
        // Linux has no error reporting service to take the program out of: nothing to do.
        win::OutputDebugString("Applikation von Windows Error Reporting (WER) abmelden\r\n");
    }
    ~LoadStep()
    {
        win::OutputDebugString("Entferne ks UnhandledExceptionHandler 'RecordExceptionInfo'\r\n");
        win::SetUnhandledExceptionFilter(g_previousFilter);
        win::RestoreCrashSignals();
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
    if (g_dumpRuns++ != 0)
        return;
    InitializeConfiguration();
    const SKSMiniDumpConfiguration& c = m_configuration;
    if (!c.m_bForceCreatingDumpFile && !c.m_bCreateAnyway)
        return;
    const std::string folder = std::string(ks_GetInstallDir()) + "/Dump";
    if (fio_exist(folder.c_str(), "") == 0)
        fio_CreatePath(folder.c_str());
    // The name stays inside the dump folder.
    std::string name = programName != nullptr ? programName : "";
    std::replace(name.begin(), name.end(), '/', '_');
    const std::string path =
        folder + "/" + Printf("%s_%lld.dmp", name.c_str(), static_cast<long long>(std::time(nullptr)));
    if (c.m_bCreateTxtDump)
        WriteTextReport(path, exception);
    if (!WriteDump(path, name.c_str(), MiniDumpFlags(c.m_nMiniDumpType), exception))
        return;
    if (c.m_bForceSendingDumpFile || c.m_bSendAnyway)
        StartTransfer(name.c_str(), path);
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
