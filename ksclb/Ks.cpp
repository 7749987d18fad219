// Error reports, the log file kslog.txt, the call-trace stack, the message-box handlers and the
// exit handlers: the lowest layer of the library, which reaches ks.ksini only through the
// access that the configuration installs.
#include "ksclb/Ks.h"

#include "ksclb/KsInternal.h"

#include "platform/file/Descriptor.h"
#include "platform/file/FileReplace.h"
#include "platform/file/PathWalk.h"
#include "platform/win/CrashSignalsText.h"
#include "platform/win/DebugOutput.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ModulePath.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>
#include <string>
#include <string_view>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kSource = "Ks";
// The mode of a new log: its writer's alone.
constexpr mode_t kLogMode = 0600;
constexpr unsigned kTopmost = platform::win::MB_TOPMOST;

// ---------------------------------------------------------------------------------------------
// Process-wide state

struct TraceEntry {
    char name[80];
    long count;
};

struct ReportState {
    char programName[41] = {};
    int errorSwitch = 1;
    bool traceOn = true;
    TraceEntry trace[20] = {};
    int depth = 0;
};

ReportState& State()
{
    static ReportState state;
    return state;
}

struct LogState {
    bool initialised = false;
    bool on = false;
    std::string path = "kslog.txt";
    std::FILE* file = nullptr;
};

// What the crash-handler form of ks_error reads: plain data, settled before a crash.
// What the crash path needs of the log, settled beforehand: the log's folder held by the walk
// (so that the crash path opens the log relative to it, as every writer does) and its name.
struct SignalLogState {
    volatile bool ready = false;
    bool on = false;
    // Held for the life of the process, never closed by a static destructor: a crash may come
    // after them. -1 where the log cannot be walked to.
    int folder = -1;
    // What it held then: the program may have closed the descriptor and another taken its number.
    dev_t device = 0;
    ino_t inode = 0;
    char name[256] = {};
    long utcOffset = 0;
};

SignalLogState g_signalLog;

LogState& Log()
{
    static ksclb::NoDestructor<LogState> log;
    return *log;
}

// ---------------------------------------------------------------------------------------------
// The log file

// The folder part of a path with its separator ("" for a bare name) and the name after it.
std::pair<std::string, std::string> SplitFolder(std::string_view path)
{
    const size_t cut = path.find_last_of("/\\");
    if (cut == std::string_view::npos)
        return {std::string(), std::string(path)};
    return {std::string(path.substr(0, cut + 1)), std::string(path.substr(cut + 1))};
}

// The log switch and path come from ks.ksini: [System] KsLog=1, and kslog.txt beside ks.ksini.
void InitialiseLog(LogState& log)
{
    log.initialised = true; // reports raised from here on find the log still off
    const ksclb::ConfigurationAccess& configuration = ksclb::Configuration();
    long value = 0;
    configuration.systemNumber("KsLog", &value);
    log.on = value == 1;
    char ini[260] = {};
    if (configuration.iniPath(ini) != 0)
        return;
    std::string path = SplitFolder(ini).first;
    if (path.empty() || path.size() > 255)
        return;
    path += "kslog.txt";
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.size() <= 255)
        log.path = path;
}

bool SameLocalDay(time_t a, time_t b)
{
    std::tm x{};
    std::tm y{};
    localtime_r(&a, &x);
    localtime_r(&b, &y);
    return x.tm_year == y.tm_year && x.tm_mon == y.tm_mon && x.tm_mday == y.tm_mday;
}

// Opens the log to append to it, by the rules of every writer (platform/file/FileReplace.h: the
// path walked once, a link of another user refused, only a regular file, the open never waiting
// on a pipe); a log of an earlier day is started afresh. False when it cannot be opened so: the
// report then goes unlogged. A new log is private to its writer (kLogMode): its reports quote
// names and texts of files that other users may not read.
bool OpenLog(const std::string& path, platform::file::FileDescriptor& fd)
{
    struct stat info {};
    if (platform::file::OpenFileForWriting(path, O_WRONLY | O_APPEND | O_CREAT, fd, kLogMode) != 0 ||
        ::fstat(fd.Get(), &info) != 0)
        return false;
    return info.st_size == 0 || SameLocalDay(info.st_mtime, std::time(nullptr)) || ::ftruncate(fd.Get(), 0) == 0;
}

// Holds the log lock from the opening of the log to its closing: one report at a time. The report
// is gathered in memory and appended in one write when the session ends, only where the log may
// grow by it within the file size limit (`ulimit -f`): a report that does not fit goes unlogged
// and never ends the program by SIGXFSZ.
class LogSession {
public:
    LogSession() : m_guard(ksclb::LogLock())
    {
        LogState& log = Log();
        if (!log.initialised) {
            // While ks.ksini is being searched its place is not known yet: this report goes
            // unlogged and the log is set up by a later one.
            if (ksclb::Configuration().searchInProgress())
                return;
            InitialiseLog(log);
        }
        if (!log.on || !OpenLog(log.path, m_fd))
            return;
        log.file = ::open_memstream(&m_report, &m_length);
    }
    ~LogSession()
    {
        LogState& log = Log();
        if (log.file != nullptr && std::fclose(log.file) == 0)
            Append();
        log.file = nullptr;
        std::free(m_report);
    }
    LogSession(const LogSession&) = delete;
    LogSession& operator=(const LogSession&) = delete;

    std::FILE* File() const { return Log().file; }

private:
    void Append() const
    {
        struct stat info {};
        if (m_report == nullptr || ::fstat(m_fd.Get(), &info) != 0 ||
            platform::file::CheckFileSizeLimit(static_cast<std::uint64_t>(info.st_size) + m_length) != 0)
            return;
        (void)platform::file::WriteAll(m_fd.Get(), std::string_view(m_report, m_length));
    }

    std::lock_guard<std::recursive_mutex> m_guard;
    platform::file::FileDescriptor m_fd;
    char* m_report = nullptr;
    size_t m_length = 0;
};

void WriteTimeLine(std::FILE* file)
{
    const time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char line[64] = {};
    asctime_r(&local, line); // "Thu Dec 10 11:59:55 2026\n"
    std::fprintf(file, "%s", line);
}

void WriteTexts(std::FILE* file, const char* text1, const char* text2, const char* text3)
{
    for (const char* text : {text1, text2, text3}) {
        if (text != nullptr)
            std::fprintf(file, "  %s!\n", text);
    }
}

void WriteTraceback(std::FILE* file)
{
    const ReportState& state = State();
    if (state.traceOn && state.depth >= 1) {
        std::fprintf(file, "  traceback:\n");
        for (int i = state.depth - 1; i >= 0; --i) {
            const TraceEntry& entry = state.trace[i];
            if (entry.count == 1)
                std::fprintf(file, "  - %s called from ...\n", entry.name);
            else
                std::fprintf(file, "  - %ld * %s called from ...\n\n", entry.count, entry.name);
        }
        std::fprintf(file, "  - main.\n");
    }
    std::fprintf(file, "\n\n");
}

const char* OrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

void EnsureProgramName()
{
    if (State().programName[0] == '\0')
        ks_error_setname(nullptr);
}

int ShowSystemBox(const char* text, const char* caption, unsigned type)
{
    return platform::win::MessageBox(OrEmpty(text), OrEmpty(caption), type);
}

} // namespace

void ks_error(const char* text1, const char* text2, const char* text3, const char* file, int line)
{
    EnsureProgramName();
    const char* name = State().programName;
    if (ks_error_onoff(-1) > 0) {
        LogSession session;
        if (std::FILE* log = session.File()) {
            WriteTimeLine(log);
            std::fprintf(log, ">ERROR  in %s \"%s\" line %d:\n", name, OrEmpty(file), line);
            WriteTexts(log, text1, text2, text3);
            std::fprintf(log, "\n\n");
            WriteTraceback(log);
        }
    }
    const std::string header = ksclb::Format("KS_ERROR in %s \"%s\" line %d:\n", name, OrEmpty(file), line);
    platform::win::OutputDebugString(header.substr(0, 255).c_str());
    bool any = false;
    for (const char* text : {text1, text2, text3}) {
        if (text != nullptr) {
            platform::win::OutputDebugString(text);
            any = true;
        }
    }
    if (any)
        platform::win::OutputDebugString("\n\n");
}

namespace {

// The time line of a report as asctime writes it: "Thu Dec 10 11:59:55 2026\n".
void AddTimeLine(platform::win::CSignalSafeText& text, long utcOffset)
{
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const platform::win::SignalSafeTime t = platform::win::SignalSafeLocalTime(utcOffset);
    text.Add(kDays[t.weekday]).Add(' ').Add(kMonths[t.month - 1]).Decimal(t.day, 3).Add(' ');
    text.Decimal(t.hour, 2, '0').Add(':').Decimal(t.minute, 2, '0').Add(':').Decimal(t.second, 2, '0');
    text.Add(' ').Decimal(t.year).Add('\n');
}

void AddTraceback(platform::win::CSignalSafeText& text)
{
    const ReportState& state = State();
    if (state.traceOn && state.depth >= 1) {
        text.Add("  traceback:\n");
        for (int i = state.depth - 1; i >= 0; --i) {
            const TraceEntry& entry = state.trace[i];
            if (entry.count == 1)
                text.Add("  - ").Add(entry.name).Add(" called from ...\n");
            else
                text.Add("  - ").Decimal(entry.count).Add(" * ").Add(entry.name).Add(" called from ...\n\n");
        }
        text.Add("  - main.\n");
    }
    text.Add("\n\n");
}

// Appends the report to the log: never through a link, never waiting on a pipe, only to a
// regular file.
void AppendToLogSignalSafe(const platform::win::CSignalSafeText& report)
{
    struct stat folder {};
    if (g_signalLog.folder < 0 || ::fstat(g_signalLog.folder, &folder) != 0 || folder.st_dev != g_signalLog.device ||
        folder.st_ino != g_signalLog.inode)
        return;
    const int fd = ::openat(g_signalLog.folder, g_signalLog.name,
                            O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, kLogMode);
    if (fd < 0)
        return;
    // Not a second name that another user gave a file of this user's in a folder of theirs.
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && !platform::file::LinkedByAnother(g_signalLog.folder, info))
        report.WriteTo(fd);
    ::close(fd);
}

} // namespace

void ks_error_prepare_signal(void)
{
    EnsureProgramName();
    std::lock_guard<std::recursive_mutex> guard(ksclb::LogLock());
    LogState& log = Log();
    if (!log.initialised && !ksclb::Configuration().searchInProgress())
        InitialiseLog(log);
    g_signalLog.ready = false;
    g_signalLog.on = log.initialised && log.on;
    if (g_signalLog.folder >= 0)
        ::close(g_signalLog.folder);
    g_signalLog.folder = -1;
    platform::file::HeldName held;
    if (g_signalLog.on && platform::file::WalkToName(log.path, held) == 0 && held.name.size() < sizeof g_signalLog.name) {
        ksclb::CopyCut(g_signalLog.name, sizeof g_signalLog.name, held.name);
        g_signalLog.folder = held.folder.Release();
        struct stat folder {};
        if (::fstat(g_signalLog.folder, &folder) == 0) {
            g_signalLog.device = folder.st_dev;
            g_signalLog.inode = folder.st_ino;
        }
    }
    g_signalLog.utcOffset = platform::win::LocalTimeOffset();
    g_signalLog.ready = true;
}

void ks_error_signal_safe(const char* text1, const char* text2, const char* text3, const char* file, int line)
{
    const char* name = State().programName;
    if (g_signalLog.ready && g_signalLog.on && State().errorSwitch > 0) {
        platform::win::CSignalSafeText report;
        AddTimeLine(report, g_signalLog.utcOffset);
        report.Add(">ERROR  in ").Add(name).Add(" \"").Add(file).Add("\" line ").Decimal(line).Add(":\n");
        for (const char* text : {text1, text2, text3}) {
            if (text != nullptr)
                report.Add("  ").Add(text).Add("!\n");
        }
        report.Add("\n\n");
        AddTraceback(report);
        AppendToLogSignalSafe(report);
    }
    platform::win::CSignalSafeText header;
    header.Add("KS_ERROR in ").Add(name).Add(" \"").Add(file).Add("\" line ").Decimal(line).Add(":\n");
    platform::win::OutputDebugStringSignalSafe(header.Cut(255).Text());
    bool any = false;
    for (const char* text : {text1, text2, text3}) {
        if (text != nullptr) {
            platform::win::OutputDebugStringSignalSafe(text);
            any = true;
        }
    }
    if (any)
        platform::win::OutputDebugStringSignalSafe("\n\n");
}

void ks_message(const char* text1, const char* text2, const char* text3, const char* file, int line)
{
    EnsureProgramName();
    LogSession session;
    if (std::FILE* log = session.File()) {
        WriteTimeLine(log);
        std::fprintf(log, "> MESSAGE in %s \"%s\" line %d:\n", State().programName, OrEmpty(file), line);
        WriteTexts(log, text1, text2, text3);
        std::fprintf(log, "\n\n");
    }
}

void ks_exit(const char* text1, const char* text2, const char* text3, const char* file, int line)
{
    std::string box;
    for (const char* text : {text1, text2, text3}) {
        if (text != nullptr)
            box += text;
    }
    ShowSystemBox(box.substr(0, 255).c_str(), "EXIT :", kTopmost);
    {
        LogSession session;
        if (std::FILE* log = session.File()) {
            std::fprintf(log, "> EXIT    in \"%s\" line %d:\n", OrEmpty(file), line);
            WriteTexts(log, text1, text2, text3);
            std::fprintf(log, "\n\n");
            WriteTraceback(log);
        }
    }
    ks_atexit();
    // A fatal error is no success.
    std::exit(EXIT_FAILURE);
}

void ks_switch_error(int value, const char* file, int line)
{
    LogSession session;
    if (std::FILE* log = session.File()) {
        std::fprintf(log, "SWITCH ERROR in \"%s\" line %d:\n", OrEmpty(file), line);
        std::fprintf(log, "  switch value = %d!\n\n", value);
        WriteTraceback(log);
    }
}

int ks_error_onoff(int v)
{
    int& state = State().errorSwitch;
    const int previous = state;
    if (v == 0 || v == 1)
        state = v;
    return previous;
}

const char* ks_error_setname(const char* name)
{
    char* stored = State().programName;
    if (name != nullptr) {
        ksclb::CopyCut(stored, sizeof State().programName, name);
        return stored;
    }
    const std::string path = platform::win::GetProgramPath();
    if (path.empty() || path.size() > 259) {
        ksclb::CopyCut(stored, sizeof State().programName, "GetModuleFileName??");
        return stored;
    }
    const auto [folder, fileName] = SplitFolder(path);
    // No drive on Linux: the folder follows the bracket directly.
    const std::string text = fileName.substr(0, 255) + "[" + folder.substr(0, 20) + "...]";
    ksclb::CopyCut(stored, sizeof State().programName, text);
    return stored;
}

void ks_begin(const char* function)
{
    ReportState& state = State();
    if (!state.traceOn)
        return;
    const char* name = OrEmpty(function);
    // Entries hold 79 characters: a longer name is kept (and compared) cut.
    if (state.depth >= 1 && std::string_view(name).substr(0, 79) == state.trace[state.depth - 1].name) {
        ++state.trace[state.depth - 1].count;
        return;
    }
    if (state.depth >= 20) {
        state.traceOn = false;
        ks_error("ks_begin: runtime stack overflow", nullptr, nullptr, kSource, __LINE__);
        return;
    }
    TraceEntry& entry = state.trace[state.depth++];
    ksclb::CopyCut(entry.name, sizeof entry.name, name);
    entry.count = 1;
}

void ks_end(void)
{
    ReportState& state = State();
    if (!state.traceOn)
        return;
    if (state.depth < 1) {
        ShowSystemBox("  END without BEGIN!\n\n", "MISSMATCH WITH BEGIN-END-BRACKET:\n", kTopmost);
        LogSession session;
        if (std::FILE* log = session.File()) {
            std::fprintf(log, "> MISSMATCH WITH BEGIN-END-BRACKET:\n");
            std::fprintf(log, "  END without BEGIN!\n\n");
        }
        return;
    }
    TraceEntry& top = state.trace[state.depth - 1];
    if (top.count >= 2)
        --top.count;
    else
        --state.depth;
}

namespace {

struct HandlerNode {
    KS_MESSAGEBOX_HANDLER handler;
    intptr_t user;
};

std::vector<HandlerNode>& Handlers()
{
    static ksclb::NoDestructor<std::vector<HandlerNode>> handlers;
    return *handlers;
}

} // namespace

void ks_SetMessageBoxHandler(KS_MESSAGEBOX_HANDLER handler, intptr_t user)
{
    std::lock_guard guard(ksclb::HandlerLock());
    std::vector<HandlerNode>& handlers = Handlers();
    if (handler != nullptr)
        handlers.push_back({handler, user});
    else if (!handlers.empty())
        handlers.pop_back();
}

int ks_MessageBox(void* owner, const char* text, const char* caption, unsigned type)
{
    HandlerNode top{nullptr, 0};
    {
        std::lock_guard guard(ksclb::HandlerLock());
        if (!Handlers().empty())
            top = Handlers().back();
    }
    // The handler runs outside the lock: it may install or remove handlers itself.
    if (top.handler != nullptr)
        return top.handler(owner, text, caption, type, top.user);
    return ShowSystemBox(text, caption, type);
}

// ---------------------------------------------------------------------------------------------
// Exit handlers

namespace {

// The exit handlers in registration order; the same function may stand more than once.
std::vector<KS_ENDPROG_FKT>& ExitHandlers()
{
    static ksclb::NoDestructor<std::vector<KS_ENDPROG_FKT>> handlers;
    return *handlers;
}

} // namespace

int endprog_fkt(int operation, KS_ENDPROG_FKT fn)
{
    std::vector<KS_ENDPROG_FKT>& handlers = ExitHandlers();
    switch (operation) {
    case 0:
        if (fn == nullptr)
            return -1;
        try {
            handlers.push_back(fn);
        } catch (const std::bad_alloc&) {
            return -1;
        }
        return 0;
    case 1:
        // A handler may register further ones; they run too.
        for (size_t i = 0; i < handlers.size(); ++i)
            handlers[i]();
        return 0;
    case 2:
        if (fn == nullptr)
            return -1;
        for (KS_ENDPROG_FKT registered : handlers) {
            if (registered == fn) {
                fn();
                return 0;
            }
        }
        return -1;
    case 3:
        handlers.clear();
        return 0;
    default:
        return -1;
    }
}

int ks_atexit(void)
{
    endprog_fkt(1, nullptr);
    return endprog_fkt(3, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Reports of the library itself

namespace ksclb {

void ReportInvalidParameter(const char* expression, const char* function)
{
    const std::string e = std::string(expression != nullptr ? expression : "").substr(0, 255);
    const std::string f = std::string(function != nullptr ? function : "").substr(0, 255);
    ks_message("Invalid Parameter", e.c_str(), f.c_str(), "clib", __LINE__);
}

} // namespace ksclb

int ks_base_check_version(const char* dataName, unsigned long dataMajor, unsigned long dataMinor,
                          const char* moduleName, unsigned long moduleMajor,
                          unsigned long moduleMinor)
{
    const char* data = OrEmpty(dataName);
    const char* module = OrEmpty(moduleName);
    if (dataMajor < moduleMajor || (dataMajor == moduleMajor && dataMinor <= moduleMinor))
        return 1;
    std::string english;
    std::string german;
    if (dataMajor == moduleMajor) {
        english = ksclb::Format("The version of data unit (%s %lu,%lu,x,x) is a newer than version "
                                "handled by your module (%s %lu,%lu,x,x)",
                                data, dataMajor, dataMinor, module, moduleMajor, moduleMinor);
        german = ksclb::Format(
            "Die Daten %s entsprechen Version %lu,%lu.\nDas Modul %s kann nur korrekt mit Daten bis "
            "einschl. Version %lu,%lu arbeiten.\nMit diesen Daten arbeitet das Modul eventuell nicht "
            "richtig.\nBitte aktualisieren Sie das Modul.",
            data, dataMajor, dataMinor, module, moduleMajor, moduleMinor);
    } else {
        english = ksclb::Format("The version of module (%s %lu,%lu,x,x) is incompatible with data "
                                "unit version (%s %lu,%lu,x,x)",
                                module, moduleMajor, moduleMinor, data, dataMajor, dataMinor);
        german = ksclb::Format(
            "Die Daten %s entsprechen Version %lu,%lu.\nDas Modul %s kann nur mit Daten bis einschl. "
            "Version %lu,%lu arbeiten.\nDas Modul kann nicht mit den Daten arbeiten.\nBitte "
            "aktualisieren Sie das Modul.",
            data, dataMajor, dataMinor, module, moduleMajor, moduleMinor);
    }
    ks_error(english.substr(0, 1023).c_str(), nullptr, nullptr, kSource, __LINE__);
    ks_error(german.substr(0, 1023).c_str(), nullptr, nullptr, kSource, __LINE__);
    return 0;
}
