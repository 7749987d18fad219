#include "ksStandard/KSMiniDumper_CrashFiles.h"

#include "ksStandard/KSPosVersion.h"
#include "ksclb/Ks.h"
#include "ksclb/KsConfig.h"
#include "platform/file/FileTree.h"
#include "platform/win/CrashSignalsText.h"
#include "platform/win/DebugOutput.h"
#include "platform/win/ModulePath.h"
#include "platform/win/UserName.h"

#include <algorithm>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <string_view>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

extern char** environ;

namespace KS::minidump {

namespace win = platform::win;
namespace file = platform::file;
using win::CSignalSafeText;

namespace {

constexpr int kFileFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
constexpr mode_t kFileMode = 0600;
constexpr mode_t kFolderMode = 0700;
constexpr std::size_t kStackBytes = 4096;

// --- settled before a crash (these may allocate) -------------------------------------------------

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

std::string UserLines()
{
    const std::string user = win::GetUserName();
    const std::string program = win::GetProgramPath();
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

std::string RandomPart()
{
    unsigned char bytes[8] = {};
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    std::string hex;
    for (const unsigned char byte : bytes)
        hex += Printf("%02x", byte);
    return hex;
}

// --- written in a crash (async-signal-safe only) -------------------------------------------------

// Reads a small file of /proc whole into `buffer` (NUL-terminated): the length read.
std::size_t ReadProcFile(const char* path, char* buffer, std::size_t room)
{
    std::size_t size = 0;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        ssize_t n;
        while (size + 1 < room && ((n = ::read(fd, buffer + size, room - 1 - size)) > 0 || (n < 0 && errno == EINTR)))
            size += n > 0 ? static_cast<std::size_t>(n) : 0;
        ::close(fd);
    }
    buffer[size] = '\0';
    return size;
}

// The number after "<key>:" at the start of a line of a /proc file; 0 when it is missing.
unsigned long long ProcNumber(std::string_view text, std::string_view key)
{
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == ':') {
            unsigned long long value = 0;
            for (const char c : line.substr(key.size() + 1)) {
                if (c >= '0' && c <= '9')
                    value = value * 10 + static_cast<unsigned long long>(c - '0');
                else if (value != 0 || (c != ' ' && c != '\t'))
                    break;
            }
            return value;
        }
        at = end + 1;
    }
    return 0;
}

unsigned long long MegabytesUp(unsigned long long kb)
{
    return (kb + 1023) / 1024;
}

void AddMemoryLines(CSignalSafeText& text)
{
    char meminfo[8192];
    char status[8192];
    const std::string_view memory(meminfo, ReadProcFile("/proc/meminfo", meminfo, sizeof meminfo));
    const std::string_view self(status, ReadProcFile("/proc/self/status", status, sizeof status));
    const unsigned long long total = ProcNumber(memory, "MemTotal");
    const unsigned long long available = ProcNumber(memory, "MemAvailable");
    const unsigned long long commitLimit = ProcNumber(memory, "CommitLimit");
    const unsigned long long committed = ProcNumber(memory, "Committed_AS");
    const unsigned long long used = ProcNumber(self, "VmSize");
    const unsigned long long addressSpace = (sizeof(void*) == 8 ? (1ULL << 47) : (3ULL << 30)) / 1024;
    const unsigned long long load = total > 0 ? (total - std::min(available, total)) * 100 / total : 0;
    text.Add("BenutzerSpeicher=").Unsigned(load).Add("%\n");
    const std::pair<const char*, unsigned long long> lines[] = {
        {"PhysicalMem=", total},
        {"PhysicalFree=", available},
        {"PagingFile=", commitLimit},
        {"PagingFileFree=", commitLimit - std::min(committed, commitLimit)},
        {"UserAddressSpace=", addressSpace},
        {"UserAddressSpaceFree=", addressSpace - std::min(used, addressSpace)},
    };
    for (const auto& [key, kb] : lines)
        text.Add(key).Unsigned(MegabytesUp(kb), 10).Add(" MB\n");
}

// The file name of the mapping that holds the address (from /proc/self/maps); empty when none.
void AddModuleOf(CSignalSafeText& text, uintptr_t address)
{
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    char buffer[8192];
    std::size_t kept = 0;
    bool found = false;
    for (;;) {
        const ssize_t n = ::read(fd, buffer + kept, sizeof buffer - kept);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        kept += static_cast<std::size_t>(n);
        std::size_t start = 0;
        for (std::size_t end; !found && (end = std::string_view(buffer, kept).find('\n', start)) != std::string_view::npos; start = end + 1) {
            const std::string_view line(buffer + start, end - start);
            // "start-end perms offset dev inode   path"
            uintptr_t from = 0, to = 0;
            std::size_t i = 0;
            auto hex = [&](uintptr_t& value) {
                for (; i < line.size(); ++i) {
                    const char c = line[i];
                    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
                    if (digit < 0)
                        break;
                    value = value * 16 + static_cast<uintptr_t>(digit);
                }
            };
            hex(from);
            ++i;
            hex(to);
            if (address < from || address >= to)
                continue;
            found = true;
            const std::size_t slash = line.find('/');
            if (slash != std::string_view::npos) {
                std::string_view path = line.substr(slash);
                text.Add(path.substr(path.rfind('/') + 1));
            }
        }
        if (found || start == 0)
            break; // found, or a line longer than the buffer
        std::memmove(buffer, buffer + start, kept - start);
        kept -= start;
    }
    ::close(fd);
}

void AddExceptionLines(CSignalSafeText& text, const win::EXCEPTION_POINTERS& exception)
{
    const win::EXCEPTION_RECORD& record = *exception.ExceptionRecord;
    const uintptr_t ip = exception.ContextRecord != nullptr ? exception.ContextRecord->InstructionPointer : 0;
    const unsigned cs = exception.ContextRecord != nullptr ? exception.ContextRecord->CodeSegment : 0;
    text.Add("Module=");
    if (ip != 0)
        AddModuleOf(text, ip);
    text.Add("\nExceptionCode=0x").Hex(record.ExceptionCode, 8).Add("\nAddress=").Hex(cs, 4).Add(':').Hex(ip, 8).Add('\n');
    if (record.ExceptionCode == win::EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2)
        text.Add(record.ExceptionInformation[0] != 0 ? "WriteAccessTo=" : "ReadAccessFrom=")
            .Hex(record.ExceptionInformation[1], 8)
            .Add('\n');
}

void AddDateLine(CSignalSafeText& text, long utcOffset)
{
    const win::SignalSafeTime t = win::SignalSafeLocalTime(utcOffset);
    text.Add("Datum=").Decimal(t.day, 2, '0').Add('.').Decimal(t.month, 2, '0').Add('.').Decimal(t.year, 4, '0');
    text.Add(' ').Decimal(t.hour, 2, '0').Add(':').Decimal(t.minute, 2, '0').Add(':').Decimal(t.second, 2, '0').Add('\n');
}

// A new private file in the folder: never an existing one, a link or a pipe.
int CreatePrivateFile(int folder, const char* name)
{
    int fd;
    do
        fd = ::openat(folder, name, kFileFlags, kFileMode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

void CopyFileInto(int fd, const char* path)
{
    const int in = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0)
        return;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(in, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0 && !win::WriteAllSignalSafe(fd, buffer, static_cast<std::size_t>(n)))
            break;
    ::close(in);
}

void WriteRegisters(int fd, const win::CONTEXT& context)
{
    CSignalSafeText text;
    text.Add("IP=").Hex(context.InstructionPointer, 16).Add("\nSP=").Hex(context.StackPointer, 16).Add('\n');
#if defined(__x86_64__) || defined(__i386__)
    if (context.Native != nullptr)
        for (int i = 0; i < NGREG; ++i)
            text.Add('R').Decimal(i, 2, '0').Add('=').Hex(static_cast<unsigned long long>(context.Native->uc_mcontext.gregs[i]), 16).Add('\n');
#endif
    text.WriteTo(fd);
}

// The suite's own dump: no debugger reads it, but it keeps what is known about the crash. The
// stack's bytes stay in it, as in a dump of the system's: the file is private to the user whose
// process it describes.
bool WriteDump(int fd, const char* programName, unsigned flags, const win::EXCEPTION_POINTERS* exception)
{
    CSignalSafeText text;
    text.Add("KSDUMP 1\nProgram=").Add(programName).Add("\nDumpType=0x").Hex(flags, 0, true).Add('\n');
    if (exception != nullptr && exception->ExceptionRecord != nullptr) {
        const win::EXCEPTION_RECORD& record = *exception->ExceptionRecord;
        text.Add("ExceptionCode=0x").Hex(record.ExceptionCode, 8).Add("\nAddress=");
        if (record.ExceptionAddress != nullptr)
            text.Add("0x").Hex(reinterpret_cast<uintptr_t>(record.ExceptionAddress));
        else
            text.Add("(nil)");
        text.Add('\n');
    }
    bool written = text.WriteTo(fd);
    if (exception != nullptr && exception->ExceptionRecord != nullptr && exception->ContextRecord != nullptr)
        WriteRegisters(fd, *exception->ContextRecord);
    written = win::WriteAllSignalSafe(fd, "Backtrace:\n", 11) && written;
    void* frames[64];
    ::backtrace_symbols_fd(frames, ::backtrace(frames, 64), fd);
    written = win::WriteAllSignalSafe(fd, "Maps:\n", 6) && written;
    CopyFileInto(fd, "/proc/self/maps");
    if (exception != nullptr && exception->ContextRecord != nullptr && exception->ContextRecord->StackPointer != 0) {
        win::WriteAllSignalSafe(fd, "Stack:\n", 7);
        // From memory that is not mapped the write fails instead of faulting.
        (void)::write(fd, reinterpret_cast<const void*>(exception->ContextRecord->StackPointer), kStackBytes);
    }
    return written;
}

} // namespace

unsigned MiniDumpFlags(int configured)
{
    switch (configured) {
    case -3: return 0x50;
    case -2: return 0x1826;
    case -1: return 0x1A25;
    }
    return static_cast<unsigned>(configured);
}

// --- CCrashFiles -----------------------------------------------------------------------------------

CCrashFiles::CCrashFiles() = default;

CCrashFiles::~CCrashFiles()
{
    if (!m_spawnReady)
        return;
    posix_spawn_file_actions_destroy(&m_actions);
    posix_spawnattr_destroy(&m_attributes);
}

void CCrashFiles::Prepare(const char* programName, const CKSMiniDumper::SKSMiniDumpConfiguration& c)
{
    m_requestedName = programName != nullptr ? programName : "";
    // The name stays inside the dump folder.
    m_name = m_requestedName;
    std::replace(m_name.begin(), m_name.end(), '/', '_');
    m_flags = MiniDumpFlags(c.m_nMiniDumpType);
    m_report = c.m_bCreateTxtDump;
    m_transfer = c.m_bForceSendingDumpFile || c.m_bSendAnyway;
    m_randomPart = RandomPart();
    m_utcOffset = win::LocalTimeOffset();
    m_staticReport = UserLines() + SystemLines();

    // The dump folder is held when it exists; otherwise the installation folder is held and the
    // dump folder is made in it only when a crash needs it.
    const std::string install = ks_GetInstallDir();
    m_folderPath = install + "/Dump";
    m_dumpFolder.Reset(-1);
    m_installFolder.Reset(-1);
    if (file::OpenFolder(m_folderPath, m_dumpFolder) != 0 && file::OpenFolder(install, m_installFolder) != 0) {
        // No installation folder: the dump folder is made now, with the folders on its way.
        file::CreateFolderPath(m_folderPath, kFolderMode);
        file::OpenFolder(m_folderPath, m_dumpFolder);
    }

    m_transferPath = std::string(ks_GetBinDir()) + "/KSDumpTransfer";
    m_version = CKSPosVersion::CurrentVelmarVersion().AsString().c_str();
    if (!m_spawnReady) {
        posix_spawn_file_actions_init(&m_actions);
        // Nothing but the three standard streams reaches the transfer program.
        posix_spawn_file_actions_addclosefrom_np(&m_actions, 3);
        posix_spawnattr_init(&m_attributes);
        // The crashing thread holds its crash signal back: the program starts with none held.
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&m_attributes, &none);
        posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSIGMASK);
        m_spawnReady = true;
    }
    // backtrace() loads its unwinder on its first call, which allocates: done here.
    void* frame[1];
    ::backtrace(frame, 1);
    m_prepared = true;
}

bool CCrashFiles::PreparedFor(const char* programName) const
{
    return m_prepared && programName != nullptr && std::strcmp(programName, m_requestedName.c_str()) == 0;
}

int CCrashFiles::OpenDumpFolder(file::FileDescriptor& opened) const
{
    if (m_dumpFolder.Get() >= 0)
        return m_dumpFolder.Get();
    if (m_installFolder.Get() < 0)
        return -1;
    ::mkdirat(m_installFolder.Get(), "Dump", kFolderMode);
    opened.Reset(::openat(m_installFolder.Get(), "Dump", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    return opened.Get();
}

void CCrashFiles::StartTransfer(const char* dumpPath) const
{
    char* const argv[] = {const_cast<char*>("KSDumpTransfer"), const_cast<char*>("-progsys"),
                          const_cast<char*>(m_name.c_str()),   const_cast<char*>("-dump"),
                          const_cast<char*>(dumpPath),         const_cast<char*>("-velmarvers"),
                          const_cast<char*>(m_version.c_str()), nullptr};
    pid_t pid = -1;
    posix_spawn(&pid, m_transferPath.c_str(), &m_actions, &m_attributes, argv, environ);
}

void CCrashFiles::Write(win::EXCEPTION_POINTERS* exception) const
{
    if (!m_prepared)
        return;
    file::FileDescriptor opened;
    const int folder = OpenDumpFolder(opened);
    const long long seconds = static_cast<long long>(::time(nullptr));
    CSignalSafeText name;
    if (m_report) {
        AddFileName(name, seconds, "txt");
        const int fd = folder >= 0 ? CreatePrivateFile(folder, name.Text()) : -1;
        if (fd < 0) {
            win::OutputDebugStringSignalSafe("Error creating exception report\r\n");
        } else {
            CSignalSafeText report;
            if (exception != nullptr && exception->ExceptionRecord != nullptr)
                AddExceptionLines(report, *exception);
            AddDateLine(report, m_utcOffset);
            report.Add(m_staticReport);
            AddMemoryLines(report);
            report.WriteTo(fd);
            ::close(fd);
        }
    }
    name.Clear();
    AddFileName(name, seconds, "dmp");
    const int fd = folder >= 0 ? CreatePrivateFile(folder, name.Text()) : -1;
    if (fd < 0)
        return;
    const bool written = WriteDump(fd, m_name.c_str(), m_flags, exception);
    if (::close(fd) != 0 || !written || !m_transfer)
        return;
    CSignalSafeText path;
    path.Add(m_folderPath).Add('/').Add(std::string_view(name.Text(), name.Size()));
    StartTransfer(path.Text());
}

void CCrashFiles::AddFileName(CSignalSafeText& text, long long seconds, const char* extension) const
{
    text.Add(m_name).Add('_').Decimal(seconds).Add('_').Add(m_randomPart).Add('.').Add(extension);
}

CCrashFiles& CrashFiles()
{
    static CCrashFiles files;
    return files;
}

} // namespace KS::minidump
