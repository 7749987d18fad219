#pragma once
// Internals shared by the sources of libksclb.so (not part of its interface).
#include <sys/stat.h>
#include <clocale>
#include <cstdarg>
#include <cstddef>
#include <locale.h>
#include <mutex>
#include <new>
#include <utility>
#include <string>
#include <string_view>

#include "platform/file/FileIdentity.h"
#include <vector>

namespace ksclb {

// Process-wide state that outlives the static destructors: reports can still come from other
// libraries' clean-up while the process ends.
template <class T>
class NoDestructor {
public:
    template <class... Args>
    explicit NoDestructor(Args&&... args)
    {
        new (m_storage) T(std::forward<Args>(args)...);
    }
    NoDestructor(const NoDestructor&) = delete;
    NoDestructor& operator=(const NoDestructor&) = delete;
    T& operator*() { return *std::launder(reinterpret_cast<T*>(m_storage)); }

private:
    alignas(T) unsigned char m_storage[sizeof(T)];
};

// The library's locks: the log file, the env functions, the message-box handler stack.
// Re-entrant, because a report can raise another report on the same thread.
std::recursive_mutex& LogLock();
std::recursive_mutex& EnvLock();
std::recursive_mutex& HandlerLock();

// The report of a runtime call that was given an invalid parameter (a format that does not fit
// its buffer ...): a message "Invalid Parameter" with the expression and the function.
void ReportInvalidParameter(const char* expression, const char* function);

// Numbers are written and read with '.', whatever locale the process has set.
locale_t CLocale();
class CLocaleScope {
public:
    CLocaleScope() : m_previous(uselocale(CLocale())) {}
    ~CLocaleScope() { uselocale(m_previous); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t m_previous;
};

// printf-style formatting into a std::string, with '.' as decimal point.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* format, va_list args);

// Copies text into a buffer of `size` bytes, cut to size-1 characters.
void CopyCut(char* buffer, size_t size, std::string_view text);

// Reads a named file whole. Only a regular file is read (a folder, a pipe or a device could
// block or never end); a file of more than `limit` bytes, and one that cannot be held in
// memory, is refused as well. Missing: the name names nothing.
enum class FileRead { Done, Missing, Refused };
constexpr size_t kLargestTextFile = 64u * 1024 * 1024;
// `status` and `identity` (if given) receive what the file was when it was opened and which file
// was read (platform::file::ReadRegularFile).
FileRead ReadTextFileWhole(const std::string& path, std::string& content, size_t limit = kLargestTextFile,
                           struct stat* status = nullptr, platform::file::FileIdentity* identity = nullptr);

// What the layers below the configuration need of ks.ksini: reports (the log switch and the
// log's folder), strings ([System] DosToWin) and ini files (the file of a call without a name).
// The configuration installs the functions when the library is loaded, so that these layers
// never call up into it. Before that there is no ks.ksini and no setting.
struct ConfigurationAccess {
    // Copies the path of ks.ksini into out (260 bytes): 0, or -1 when there is none.
    int (*iniPath)(char* out);
    // Whether the search for ks.ksini is running on this thread: what needs it waits.
    bool (*searchInProgress)();
    // The number [System] key of ks.ksini: 0 with the value, or the status of the ini read.
    int (*systemNumber)(const char* key, long* value);
};
void InstallConfigurationAccess(const ConfigurationAccess& access);
const ConfigurationAccess& Configuration();

bool EqualNoCase(std::string_view a, std::string_view b);

// An ini value read through a buffer of `room` bytes; the status of ini_read_string.
int IniValue(const char* file, const char* section, const char* key, std::string& value, int room = 2048);

// What the ini writers that run on this thread while it lives did to the file that a cache read
// (Mini.cpp), told under their lock: whether that file was still the one they rewrote, and which
// file holds what they wrote. A cache that goes on with the file an ini writer left takes that
// file from here, never by its name afterwards: another process may have replaced it by then.
class __attribute__((visibility("hidden"))) IniWriteWitness {
public:
    explicit IniWriteWitness(const platform::file::FileIdentity& read);
    ~IniWriteWitness();
    IniWriteWitness(const IniWriteWitness&) = delete;
    IniWriteWitness& operator=(const IniWriteWitness&) = delete;

    // The witness of this thread's running ini writers; null where there is none.
    static IniWriteWitness* Current();
    // Called by a writer under its lock, before and after it puts its contents in place.
    const platform::file::FileIdentity& Read() const { return m_read; }
    void Saw(bool heldRead, const platform::file::FileIdentity* written);

    // Whether a writer rewrote the file that was read, and which file holds its contents then.
    bool RewroteFileRead() const { return m_rewroteRead; }
    const platform::file::FileIdentity& Written() const { return m_written; }

private:
    const platform::file::FileIdentity& m_read;
    platform::file::FileIdentity m_written;
    bool m_rewroteRead = false;
    IniWriteWitness* m_outer = nullptr;
};

// The Windows version code of ks_get_win32 for a platform id and version.
int WindowsVersionCode(unsigned platformId, unsigned major, unsigned minor);

// A path separator of a Linux path; '\' is taken as one too.
inline bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The absolute form of a path: relative to the current folder when it is relative, '\' turned
// into '/', "." and ".." resolved (without looking at the disk), no trailing separator except
// the root. False when the current folder is unknown or the result passes 259 characters.
bool FullPath(std::string_view path, std::string& out);

// The folder components of a path, without empty ones ("/a//b/" -> a, b).
std::vector<std::string> PathComponents(std::string_view path);

// One line of an ini file: control characters and blanks trimmed at both ends; a header's name
// and an entry's key without blanks at their ends, the value everything behind the first '='.
enum class IniLineKind { Blank, Comment, Header, Entry, Malformed };
struct IniLine {
    IniLineKind kind = IniLineKind::Blank;
    std::string_view text;
    std::string_view name;
    std::string_view value;
};
IniLine ClassifyIniLine(std::string_view raw);

// A section name or key as the reader finds it once written: a section name without blanks at
// its ends; a key without blanks and control characters before it and blanks behind it. The
// writers write these forms, so that a name given with such ends is the same section or entry.
std::string_view IniSectionAsRead(std::string_view name);
std::string_view IniKeyAsRead(std::string_view key);

// Whether a text can be written into an ini line and read back as that same thing: none holds
// a line break (anywhere in the text as given, also where the writer would trim it); a section name holds no ']'; a key holds no '='
// and does not start like a header or a comment; a value does not end in a blank or a control
// character, which the reader cuts from the line.
bool IniSectionWritable(std::string_view name);
bool IniKeyWritable(std::string_view key);
bool IniValueWritable(std::string_view value);

// What ini_write_path stores for a path: relative to the ini file's folder when the current
// value starts with '.', relative to its path variable when it starts with one, and for a new
// value a path-variable form or a form relative to the folder that does not climb out of it.
std::string IniPathToStore(const std::string& current, const std::string& folder, const char* path);

// The number lists of ini values: "1,2,3". SplitList stores at most *count items (none when
// values is NULL) and sets *count to the items stored: 0, or 3 when there were more.
template <class T, class Convert>
int SplitList(std::string_view text, T* values, int* count, Convert convert)
{
    const int room = values != nullptr ? *count : 0;
    int stored = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string_view::npos)
            end = text.size();
        if (stored == room) {
            *count = stored;
            return 3;
        }
        values[stored++] = convert(std::string(text.substr(start, end - start)).c_str());
        start = end + 1;
    }
    *count = stored;
    return 0;
}

// Joins count values, each formatted with `format` (which ends with ','), without the last ','.
// False when the text would pass 2047 characters.
template <class T>
bool JoinList(const T* values, int count, const char* format, std::string& text)
{
    text.clear();
    for (int i = 0; i < count; ++i) {
        text += Format(format, values[i]).substr(0, 79);
        if (text.size() > 2047)
            return false;
    }
    if (!text.empty())
        text.pop_back();
    return true;
}

// The absolute folder that relative paths are seen from: `base` itself (attributes 16) or the
// folder of the file `base` (attributes 128).
std::string RelativeBase(std::string_view base, int attributes);
// The relative form of the absolute path `to` seen from the folder `from`: "./rest" inside,
// "../rest" beside, "." for the folder itself; empty when either is empty or `from` is not
// absolute.
std::string RelativePath(const std::string& from, const std::string& to);

// The handle check of the ksFile functions: false (reported) for a null handle.
bool CheckFileHandle(const class CKSFileName* handle, const char* function);

} // namespace ksclb
