#include "ksStandard/KSMiniDumper_CrashFiles.h"

#include "ksStandard/KSPosVersion.h"
#include "ksclb/Ks.h"
#include "ksclb/KsConfig.h"
#include "platform/file/FileTree.h"
#include "platform/file/PathWalk.h"
#include "platform/win/CrashSignals.h"
#include "platform/win/CrashSignalsText.h"
#include "platform/win/DebugOutput.h"
#include "platform/win/ModulePath.h"
#include "platform/win/UserName.h"

#include <algorithm>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/uio.h>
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

// Whether the folder that `held` holds is this user's and nobody else may write it.
bool OnlyThisUserWrites(int held)
{
    struct stat info {};
    return ::fstat(held, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Whether no user but root and this one can turn the folder described by `info` elsewhere: it
// belongs to one of them, and nobody else may write it, or it is sticky (nobody else may then
// rename what this user or root has in it).
bool Unturnable(const struct stat& info)
{
    return S_ISDIR(info.st_mode) && (info.st_uid == 0 || info.st_uid == ::geteuid()) &&
           ((info.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (info.st_mode & S_ISVTX) != 0);
}

// The path of the folder that `held` holds, when no other user can turn it elsewhere: it and
// every folder above it up to "/" is unturnable. The folders are looked at by climbing ".." from
// the held one, never by the path, so that what is checked is what the path names now. Empty
// otherwise.
std::string PathNobodyElseTurns(int held)
{
    char path[PATH_MAX] = {};
    const std::string fdPath = "/proc/self/fd/" + std::to_string(held);
    const ssize_t n = ::readlink(fdPath.c_str(), path, sizeof path - 1);
    if (n <= 0 || path[0] != '/')
        return {};
    struct stat info {};
    if (::fstat(held, &info) != 0 || !Unturnable(info))
        return {};
    int current = ::fcntl(held, F_DUPFD_CLOEXEC, 0);
    bool trusted = current >= 0;
    while (trusted) {
        const int above = ::openat(current, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        struct stat aboveInfo {};
        trusted = above >= 0 && ::fstat(above, &aboveInfo) == 0 && Unturnable(aboveInfo);
        const bool atRoot = trusted && aboveInfo.st_dev == info.st_dev && aboveInfo.st_ino == info.st_ino;
        ::close(current);
        current = above;
        info = aboveInfo;
        if (atRoot)
            break;
    }
    if (current >= 0)
        ::close(current);
    return trusted ? std::string(path, static_cast<std::size_t>(n)) : std::string {};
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

// The program's code as the crash finds it: the executable mappings of /proc/self/maps, read
// into room that was set aside before (a module loaded late is there as well).
struct CodeMapping {
    uintptr_t start = 0, end = 0, offset = 0; // offset: of the mapping in its file
    char name[64] = {};                       // the file's name, without its folder
};
constexpr std::size_t kCodeMappingRoom = 512;
CodeMapping g_code[kCodeMappingRoom];
std::size_t g_codeCount = 0;

uintptr_t HexAt(std::string_view line, std::size_t& i)
{
    uintptr_t value = 0;
    for (; i < line.size(); ++i) {
        const char c = line[i];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            break;
        value = value * 16 + static_cast<uintptr_t>(digit);
    }
    return value;
}

// One line of /proc/self/maps: "start-end perms offset dev inode   path".
void NoteMapping(std::string_view line)
{
    if (g_codeCount == kCodeMappingRoom)
        return;
    CodeMapping m;
    std::size_t i = 0;
    m.start = HexAt(line, i);
    ++i;
    m.end = HexAt(line, i);
    ++i;
    if (i + 4 > line.size() || line[i + 2] != 'x')
        return;
    i += 5;
    m.offset = HexAt(line, i);
    const std::size_t slash = line.find('/');
    if (slash == std::string_view::npos)
        return;
    const std::string_view path = line.substr(slash);
    const std::string_view name = path.substr(path.rfind('/') + 1);
    name.copy(m.name, std::min(name.size(), sizeof m.name - 1));
    g_code[g_codeCount++] = m;
}

void ReadCodeMappings()
{
    g_codeCount = 0;
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    char buffer[8192];
    std::size_t kept = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer + kept, sizeof buffer - kept);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        kept += static_cast<std::size_t>(n);
        std::size_t start = 0;
        for (std::size_t end; (end = std::string_view(buffer, kept).find('\n', start)) != std::string_view::npos; start = end + 1)
            NoteMapping(std::string_view(buffer + start, end - start));
        if (start == 0)
            break; // a line longer than the buffer
        std::memmove(buffer, buffer + start, kept - start);
        kept -= start;
    }
    ::close(fd);
}

const CodeMapping* CodeAt(uintptr_t address)
{
    for (std::size_t i = 0; i < g_codeCount; ++i)
        if (address >= g_code[i].start && address < g_code[i].end)
            return &g_code[i];
    return nullptr;
}

// Copies memory of this process that may not be mapped: the bytes that could be read.
std::size_t ReadOwnMemory(void* into, uintptr_t from, std::size_t size)
{
    iovec local{into, size};
    iovec remote{reinterpret_cast<void*>(from), size};
    const ssize_t n = ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

// Whether the code before `address` ends with a call, so that the address is one that a call
// left on the stack (x86: call rel32, or call through a register or memory).
bool FollowsACall([[maybe_unused]] uintptr_t address, [[maybe_unused]] const CodeMapping& code)
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned char before[8] = {};
    if (address < code.start + sizeof before || ReadOwnMemory(before, address - sizeof before, sizeof before) != sizeof before)
        return false;
    if (before[3] == 0xE8)
        return true;
    for (std::size_t length = 2; length <= 7; ++length) {
        const std::size_t at = sizeof before - length;
        if (before[at] == 0xFF && ((before[at + 1] >> 3) & 7) == 2)
            return true;
    }
    return false;
#else
    return true;
#endif
}

void AddCodeAddress(CSignalSafeText& text, uintptr_t address, const CodeMapping* code)
{
    text.Add("0x").Hex(address);
    if (code != nullptr)
        text.Add(' ').Add(code->name).Add("+0x").Hex(address - code->start + code->offset);
    text.Add('\n');
}

// The crashing instruction, then the addresses on the stack that calls left there (the stack is
// scanned, not unwound: an address that an old call left may be among them). Raw addresses with
// the module and the offset in its file, for a reader with the module's symbols.
bool WriteBacktrace(int fd, uintptr_t ip, uintptr_t sp)
{
    constexpr std::size_t kFrames = 64;
    constexpr std::size_t kStackScan = 64 * 1024;
    CSignalSafeText text;
    text.Add("Backtrace:\n#0 ");
    AddCodeAddress(text, ip, CodeAt(ip));
    std::size_t frames = 1;
    uintptr_t words[512];
    for (uintptr_t at = sp; sp != 0 && at < sp + kStackScan && frames < kFrames; at += sizeof words) {
        const std::size_t got = ReadOwnMemory(words, at, sizeof words) / sizeof(uintptr_t);
        for (std::size_t i = 0; i < got && frames < kFrames; ++i) {
            const CodeMapping* code = CodeAt(words[i]);
            if (code == nullptr || !FollowsACall(words[i], *code))
                continue;
            text.Add('#').Unsigned(frames++).Add(' ');
            AddCodeAddress(text, words[i], code);
        }
        if (got * sizeof(uintptr_t) < sizeof words)
            break;
    }
    return text.WriteTo(fd);
}

void AddExceptionLines(CSignalSafeText& text, const win::EXCEPTION_POINTERS& exception)
{
    const win::EXCEPTION_RECORD& record = *exception.ExceptionRecord;
    const uintptr_t ip = exception.ContextRecord != nullptr ? exception.ContextRecord->InstructionPointer : 0;
    const unsigned cs = exception.ContextRecord != nullptr ? exception.ContextRecord->CodeSegment : 0;
    text.Add("Module=");
    if (const CodeMapping* code = ip != 0 ? CodeAt(ip) : nullptr)
        text.Add(code->name);
    text.Add("\nExceptionCode=0x").Hex(record.ExceptionCode, 8).Add("\nAddress=").Hex(cs, 4).Add(':').Hex(ip, 8).Add('\n');
    if (record.ExceptionCode == win::EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2)
        text.Add(record.ExceptionInformation[0] != 0 ? "WriteAccessTo=" : "ReadAccessFrom=")
            .Hex(record.ExceptionInformation[1], 8)
            .Add('\n');
}

// The seconds in steps of two, as the file system's date format of the system that the report
// is read on keeps them.
void AddDateLine(CSignalSafeText& text, long utcOffset)
{
    const win::SignalSafeTime t = win::SignalSafeLocalTime(utcOffset);
    text.Add("Datum=").Decimal(t.day, 2, '0').Add('.').Decimal(t.month, 2, '0').Add('.').Decimal(t.year, 4, '0');
    text.Add(' ').Decimal(t.hour, 2, '0').Add(':').Decimal(t.minute, 2, '0').Add(':').Decimal(t.second / 2 * 2, 2, '0').Add('\n');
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

// Copies a file of /proc; false when a write failed (what could not be read is left out).
bool CopyFileInto(int fd, const char* path)
{
    const int in = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0)
        return true;
    char buffer[4096];
    ssize_t n;
    bool written = true;
    while (written && ((n = ::read(in, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)))
        written = n < 0 || win::WriteAllSignalSafe(fd, buffer, static_cast<std::size_t>(n));
    ::close(in);
    return written;
}

bool WriteRegisters(int fd, const win::CONTEXT& context)
{
    CSignalSafeText text;
    text.Add("IP=").Hex(context.InstructionPointer, 16).Add("\nSP=").Hex(context.StackPointer, 16).Add('\n');
#if defined(__x86_64__) || defined(__i386__)
    if (context.Native != nullptr)
        for (int i = 0; i < NGREG; ++i)
            text.Add('R').Decimal(i, 2, '0').Add('=').Hex(static_cast<unsigned long long>(context.Native->uc_mcontext.gregs[i]), 16).Add('\n');
#endif
    return text.WriteTo(fd);
}

// The stack's bytes from the stack pointer on, as far as they are mapped; false when a write
// failed.
bool WriteStack(int fd, uintptr_t sp)
{
    std::size_t left = kStackBytes;
    while (left > 0) {
        // From memory that is not mapped the write fails (EFAULT) instead of faulting.
        const ssize_t n = ::write(fd, reinterpret_cast<const void*>(sp), left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EFAULT)
            return true;
        if (n <= 0)
            return false;
        sp += static_cast<uintptr_t>(n);
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

constexpr std::string_view kDumpEnd = "\nKSDUMP END\n";

// The suite's own dump: no debugger reads it, but it keeps what is known about the crash. The
// stack's bytes stay in it, as in a dump of the system's: the file is private to the user whose
// process it describes. It ends with kDumpEnd: true when all of it was written.
bool WriteDump(int fd, const char* programName, unsigned flags, const win::EXCEPTION_POINTERS* exception)
{
    CSignalSafeText text;
    text.Add("KSDUMP 1\nProgram=").Add(programName).Add("\nDumpType=0x").Hex(flags, 0, true).Add('\n');
    const win::CONTEXT* context = exception != nullptr ? exception->ContextRecord : nullptr;
    if (exception != nullptr && exception->ExceptionRecord != nullptr) {
        const win::EXCEPTION_RECORD& record = *exception->ExceptionRecord;
        text.Add("ExceptionCode=0x").Hex(record.ExceptionCode, 8).Add("\nAddress=");
        if (record.ExceptionAddress != nullptr)
            text.Add("0x").Hex(reinterpret_cast<uintptr_t>(record.ExceptionAddress));
        else
            text.Add("(nil)");
        text.Add('\n');
    }
    bool whole = text.WriteTo(fd);
    if (whole && context != nullptr)
        whole = WriteRegisters(fd, *context);
    if (whole && context != nullptr)
        whole = WriteBacktrace(fd, context->InstructionPointer, context->StackPointer);
    if (whole)
        whole = win::WriteAllSignalSafe(fd, "Maps:\n", 6) && CopyFileInto(fd, "/proc/self/maps");
    if (whole && context != nullptr && context->StackPointer != 0)
        whole = win::WriteAllSignalSafe(fd, "Stack:\n", 7) && WriteStack(fd, context->StackPointer);
    return whole && win::WriteAllSignalSafe(fd, kDumpEnd.data(), kDumpEnd.size());
}

// Writes the report; where not all of it fits, the file keeps its whole lines. False when not
// one line was written.
bool WriteReport(int fd, const CSignalSafeText& report)
{
    const std::size_t written = win::WriteSignalSafe(fd, report.Text(), report.Size());
    if (written == report.Size())
        return written > 0;
    const std::string_view text(report.Text(), written);
    const std::size_t lineEnd = text.rfind('\n');
    const std::size_t keep = lineEnd == std::string_view::npos ? 0 : lineEnd + 1;
    return ::ftruncate(fd, static_cast<off_t>(keep)) == 0 && keep > 0;
}

// The child that starts the transfer program: nothing of the crashing process but the three
// standard streams and the environment reaches it, its signals are as a new program's.
[[noreturn]] void ExecTransfer(const char* path, char* const argv[])
{
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    ::sigaction(SIGXFSZ, &byDefault, nullptr);
    ::close_range(3, ~0U, 0);
    ::execve(path, argv, environ);
    ::_exit(127);
}


// The held folder's device and inode; zeros where it cannot be looked at.
FolderId IdOf(int held)
{
    struct stat info {};
    FolderId id;
    if (held >= 0 && ::fstat(held, &info) == 0) {
        id.device = info.st_dev;
        id.inode = info.st_ino;
    }
    return id;
}

// Whether the descriptor still holds the folder it held (async-signal-safe).
bool StillHolds(int held, const FolderId& id)
{
    struct stat info {};
    return held >= 0 && ::fstat(held, &info) == 0 && S_ISDIR(info.st_mode) && info.st_dev == id.device &&
           info.st_ino == id.inode;
}

// Whether the name is one of a crash file of the program: "<program>_<seconds>_<16 hex>.dmp"
// or ".txt".
bool IsCrashFileName(std::string_view name, std::string_view program)
{
    if (name.size() < program.size() + 1 || name.substr(0, program.size()) != program || name[program.size()] != '_')
        return false;
    name.remove_prefix(program.size() + 1);
    const std::size_t seconds = name.find('_');
    if (seconds == 0 || seconds == std::string_view::npos ||
        name.substr(0, seconds).find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    name.remove_prefix(seconds + 1);
    return name.size() == 20 && name.substr(0, 16).find_first_not_of("0123456789abcdef") == std::string_view::npos &&
           (name.substr(16) == ".dmp" || name.substr(16) == ".txt");
}

// Whether the crash file is whole: a dump that ends with its end mark, a report of whole lines.
bool IsWhole(int fd, std::string_view name, off_t size)
{
    const std::string_view end = name.substr(name.size() - 4) == ".dmp" ? kDumpEnd : std::string_view("\n");
    if (size < static_cast<off_t>(end.size()))
        return false;
    char tail[16] = {};
    return ::pread(fd, tail, end.size(), size - static_cast<off_t>(end.size())) == static_cast<ssize_t>(end.size()) &&
           std::string_view(tail, end.size()) == end;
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
CCrashFiles::~CCrashFiles() = default;

void CCrashFiles::Prepare(const char* programName, const CKSMiniDumper::SKSMiniDumpConfiguration& c)
{
    m_requestedName = programName != nullptr ? programName : "";
    // The name stays inside the dump folder.
    m_name = m_requestedName;
    std::replace(m_name.begin(), m_name.end(), '/', '_');
    m_flags = MiniDumpFlags(c.m_nMiniDumpType);
    m_report = c.m_bCreateTxtDump;
    m_transfer = c.m_bForceSendingDumpFile || c.m_bSendAnyway;
    DrawRandomPart();
    m_utcOffset = win::LocalTimeOffset();
    m_staticReport = UserLines() + SystemLines();

    // The dump folder is held when it exists; otherwise the installation folder is held and the
    // dump folder is made in it only when a crash needs it.
    const std::string install = ks_GetInstallDir();
    const std::string folder = install + "/Dump";
    m_dumpFolder.Reset(-1);
    m_installFolder.Reset(-1);
    m_transferFolder.clear();
    if (file::OpenFolder(folder, m_dumpFolder) == 0) {
        if (!OnlyThisUserWrites(m_dumpFolder.Get()))
            m_dumpFolder.Reset(-1); // another user's, or others may write it: refused
        else
            m_transferFolder = PathNobodyElseTurns(m_dumpFolder.Get());
    } else if (file::OpenFolder(install, m_installFolder) == 0) {
        if (const std::string above = PathNobodyElseTurns(m_installFolder.Get()); !above.empty())
            m_transferFolder = file::JoinPath(above, "Dump");
    } else if (file::CreateFolderPath(folder, kFolderMode) == 0 && file::OpenFolder(folder, m_dumpFolder) == 0) {
        // No installation folder: the dump folder is made now, with the folders on its way.
        m_transferFolder = PathNobodyElseTurns(m_dumpFolder.Get());
    }

    m_dumpFolderId = IdOf(m_dumpFolder.Get());
    m_installFolderId = IdOf(m_installFolder.Get());
    RemoveLeftovers();

    m_transferPath = std::string(ks_GetBinDir()) + "/KSDumpTransfer";
    m_version = CKSPosVersion::CurrentVelmarVersion().AsString().c_str();
    m_prepared = true;
}

bool CCrashFiles::PreparedFor(const char* programName) const
{
    return m_prepared && programName != nullptr && std::strcmp(programName, m_requestedName.c_str()) == 0;
}

// Async-signal-safe: a child process draws its own after fork.
void CCrashFiles::DrawRandomPart()
{
    unsigned char bytes[8] = {};
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        // No entropy yet (early at boot): the time and the process, which the exclusive creation
        // of the files backs up.
        const unsigned long long mixed = static_cast<unsigned long long>(::time(nullptr)) * 0x9E3779B97F4A7C15ULL ^
                                         static_cast<unsigned long long>(::getpid()) << 32 ^
                                         reinterpret_cast<uintptr_t>(&bytes);
        std::memcpy(bytes, &mixed, sizeof bytes);
    }
    const char* const hex = "0123456789abcdef";
    for (std::size_t i = 0; i < sizeof bytes; ++i) {
        m_randomPart[2 * i] = hex[bytes[i] >> 4];
        m_randomPart[2 * i + 1] = hex[bytes[i] & 0xF];
    }
    m_randomPart[16] = '\0';
    m_randomPid = ::getpid();
}

// Leftovers are older than the longest a report may take (the crash path's watchdog ends a
// report blocked for a minute): a younger file may be another process's report under way.
constexpr long kLeftoverSeconds = 2 * 60;

void CCrashFiles::RemoveLeftovers() const
{
    if (m_dumpFolder.Get() < 0)
        return;
    const int listed = ::fcntl(m_dumpFolder.Get(), F_DUPFD_CLOEXEC, 0);
    DIR* const folder = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (folder == nullptr) {
        if (listed >= 0)
            ::close(listed);
        return;
    }
    const long long now = static_cast<long long>(::time(nullptr));
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        struct stat info {};
        if (!IsCrashFileName(name, m_name) ||
            ::fstatat(m_dumpFolder.Get(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
            info.st_uid != ::geteuid() || info.st_mtime > now - kLeftoverSeconds)
            continue;
        const file::FileDescriptor fd(::openat(m_dumpFolder.Get(), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (fd.Get() >= 0 && !IsWhole(fd.Get(), name, info.st_size))
            ::unlinkat(m_dumpFolder.Get(), entry->d_name, 0);
    }
    ::closedir(folder);
}

int CCrashFiles::OpenDumpFolder(file::FileDescriptor& opened) const
{
    // A held folder that is no longer the one it held is not written into.
    if (m_dumpFolder.Get() >= 0)
        return StillHolds(m_dumpFolder.Get(), m_dumpFolderId) ? m_dumpFolder.Get() : -1;
    if (m_installFolder.Get() < 0 || !StillHolds(m_installFolder.Get(), m_installFolderId))
        return -1;
    ::mkdirat(m_installFolder.Get(), "Dump", kFolderMode);
    opened.Reset(::openat(m_installFolder.Get(), "Dump", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (opened.Get() >= 0 && !OnlyThisUserWrites(opened.Get()))
        opened.Reset(-1); // made meanwhile by another user, or open to others: refused
    return opened.Get();
}

void CCrashFiles::CreateFiles(int folder, long long seconds, int& report, int& dump)
{
    constexpr int kNames = 16;
    report = dump = -1;
    for (int attempt = 0; folder >= 0 && attempt < kNames; ++attempt) {
        CSignalSafeText name;
        if (m_report) {
            AddFileName(name, seconds, "txt");
            report = CreatePrivateFile(folder, name.Text());
            if (report < 0 && errno == EEXIST) {
                DrawRandomPart();
                continue;
            }
            if (report < 0)
                return;
        }
        name.Clear();
        AddFileName(name, seconds, "dmp");
        dump = CreatePrivateFile(folder, name.Text());
        if (dump >= 0 || errno != EEXIST)
            return;
        // The dump's name is taken: both files take a new one.
        if (report >= 0) {
            ::close(report);
            report = -1;
            name.Cut(name.Size() - 3).Add("txt");
            ::unlinkat(folder, name.Text(), 0);
        }
        DrawRandomPart();
    }
}

void CCrashFiles::StartTransfer(const char* dumpPath) const
{
    char* const argv[] = {const_cast<char*>("KSDumpTransfer"), const_cast<char*>("-progsys"),
                          const_cast<char*>(m_name.c_str()),   const_cast<char*>("-dump"),
                          const_cast<char*>(dumpPath),         const_cast<char*>("-velmarvers"),
                          const_cast<char*>(m_version.c_str()), nullptr};
    if (::_Fork() == 0)
        ExecTransfer(m_transferPath.c_str(), argv);
}

void CCrashFiles::Write(win::EXCEPTION_POINTERS* exception)
{
    if (!m_prepared)
        return;
    ReadCodeMappings();
    file::FileDescriptor opened;
    const int folder = OpenDumpFolder(opened);
    // While the folder changes, a create that waits for it waits in a queue that moves.
    struct WatchedFolder {
        explicit WatchedFolder(int fd) { win::NoteCrashReportFolder(fd); }
        ~WatchedFolder() { win::NoteCrashReportFolder(-1); }
        WatchedFolder(const WatchedFolder&) = delete;
        WatchedFolder& operator=(const WatchedFolder&) = delete;
    } const watched(folder);
    if (::getpid() != m_randomPid)
        DrawRandomPart(); // a child after fork: its own names
    const long long seconds = static_cast<long long>(::time(nullptr));
    int reportFd = -1, dumpFd = -1;
    CreateFiles(folder, seconds, reportFd, dumpFd);
    const file::FileDescriptor reportFile(reportFd);
    file::FileDescriptor dumpFile(dumpFd);
    CSignalSafeText name;
    if (m_report) {
        AddFileName(name, seconds, "txt");
        if (reportFd < 0) {
            win::OutputDebugStringSignalSafe("Error creating exception report\r\n");
        } else {
            CSignalSafeText report;
            if (exception != nullptr && exception->ExceptionRecord != nullptr)
                AddExceptionLines(report, *exception);
            AddDateLine(report, m_utcOffset);
            report.Add(m_staticReport);
            AddMemoryLines(report);
            if (!WriteReport(reportFd, report))
                ::unlinkat(folder, name.Text(), 0); // not one line: nothing to keep
        }
    }
    if (dumpFd < 0)
        return;
    name.Clear();
    AddFileName(name, seconds, "dmp");
    const bool whole = WriteDump(dumpFd, m_name.c_str(), m_flags, exception) && dumpFile.Close() == 0;
    if (!whole) {
        ::unlinkat(folder, name.Text(), 0); // a cut dump is never taken for a whole one
        return;
    }
    if (!m_transfer || m_transferFolder.empty())
        return;
    CSignalSafeText path;
    path.Add(m_transferFolder).Add('/').Add(std::string_view(name.Text(), name.Size()));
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
