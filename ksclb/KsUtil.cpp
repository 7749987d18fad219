// Small helpers shared by the library's sources.
#include "ksclb/KsInternal.h"

#include "platform/text/Locale.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace ksclb {

// The first call builds the mutex, once even when several threads arrive together. It is never
// destroyed, so code running while the process ends can still lock it.
std::recursive_mutex& LogLock()
{
    static NoDestructor<std::recursive_mutex> lock;
    return *lock;
}

std::recursive_mutex& EnvLock()
{
    static NoDestructor<std::recursive_mutex> lock;
    return *lock;
}

std::recursive_mutex& HandlerLock()
{
    static NoDestructor<std::recursive_mutex> lock;
    return *lock;
}

namespace {

// Until InstallConfigurationAccess runs, these defaults answer: an empty path with -1, no search
// running, and -1 for a number, leaving the caller's value untouched. As a local static it is
// ready for callers at load time, whatever the order of initialization.
ConfigurationAccess& Access()
{
    static ConfigurationAccess access{
        [](char* out) {
            out[0] = '\0';
            return -1;
        },
        [] { return false; }, [](const char*, long*) { return -1; }};
    return access;
}

} // namespace

// Overwrites the one shared object without a lock; references obtained earlier from Configuration
// see the new functions too.
void InstallConfigurationAccess(const ConfigurationAccess& access)
{
    Access() = access;
}

const ConfigurationAccess& Configuration()
{
    return Access();
}

locale_t CLocale()
{
    return platform::text::ClassicLocale();
}

std::string FormatV(const char* format, va_list args)
{
    // Set before either formatting pass and undone on every return, so both passes measure and
    // write the same decimal point.
    CLocaleScope scope;
    va_list copy;
    // Formatting uses up a va_list, so the first pass works on a copy and args stays fresh for the
    // second.
    va_copy(copy, args);
    char small[256];
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0)
        return {};
    // The count n excludes the terminator: 255 characters still fit the small buffer, 256 need the
    // second pass.
    if (static_cast<size_t>(n) < sizeof small)
        return std::string(small, static_cast<size_t>(n));
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, args);
    return std::string(big.data(), static_cast<size_t>(n));
}

std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args);
    va_end(args);
    return text;
}

// Counts bytes, not characters: "abcdef" into 5 bytes gives "abcd" and the terminator, and a
// multi-byte character can be split. The text must not overlap the buffer.
void CopyCut(char* buffer, size_t size, std::string_view text)
{
    if (buffer == nullptr || size == 0)
        return;
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// Folds only ASCII letters, independent of the locale; other bytes must match exactly.
bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

std::vector<std::string> PathComponents(std::string_view path)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (IsSeparator(c)) {
            if (!part.empty())
                parts.push_back(std::move(part));
            // A moved-from string has no guaranteed content, so it is emptied before the next
            // component.
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(std::move(part));
    return parts;
}

bool FullPath(std::string_view path, std::string& out)
{
    std::string text;
    // An empty path counts as relative and gives the current folder.
    if (path.empty() || !IsSeparator(path.front())) {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd) == nullptr)
            return false;
        text = cwd;
        text += '/';
    }
    text += path;
    std::vector<std::string> resolved;
    for (std::string& part : PathComponents(text)) {
        if (part == ".")
            continue;
        // At the root ".." has nothing to remove and is dropped: "/a/../../b" gives "/b".
        if (part == "..") {
            if (!resolved.empty())
                resolved.pop_back();
            continue;
        }
        resolved.push_back(std::move(part));
    }
    std::string result;
    for (const std::string& part : resolved)
        result += "/" + part;
    if (result.empty())
        result.push_back('/');
    // 259 characters and a terminator fill a 260-byte path buffer. On failure out keeps its old
    // value.
    if (result.size() > 259)
        return false;
    out = std::move(result);
    return true;
}

namespace {

// The relative form of `to` as seen from the folder `from` (both absolute): "./rest" inside,
// "../rest" beside, "." for the folder itself.
std::string RelativeTo(std::string_view from, std::string_view to)
{
    const std::vector<std::string> a = ksclb::PathComponents(from);
    const std::vector<std::string> b = ksclb::PathComponents(to);
    size_t common = 0;
    // Whole components are compared, case-sensitively, so "/ab" does not count as inside "/a".
    while (common < a.size() && common < b.size() && a[common] == b[common])
        ++common;
    std::string result;
    if (common == a.size()) {
        result = ".";
    } else {
        // One ".." for each folder of from below the common part: from "/a/b/c" to "/a/d" gives
        // "../.." and then "/d".
        for (size_t i = common; i < a.size(); ++i)
            result += i == common ? ".." : "/..";
    }
    for (size_t i = common; i < b.size(); ++i)
        result += "/" + b[i];
    return result;
}

} // namespace

std::string RelativeBase(std::string_view base, int attributes)
{
    std::string from(base);
    std::string full;
    // When no absolute form can be made, the base is used as given.
    if (FullPath(from, full))
        from = full;
    if (attributes == 128) { // the folder of a file
        const size_t slash = from.rfind('/');
        // The slash is kept, so a file in the root gives "/" rather than an empty string, which
        // RelativePath would reject.
        from = slash == std::string::npos ? std::string() : from.substr(0, slash + 1);
    }
    return from;
}

std::string RelativePath(const std::string& from, const std::string& to)
{
    // Only from is tested for being absolute; a relative to would be compared as if it began at
    // the root.
    if (to.empty() || from.empty() || !IsSeparator(from.front()))
        return {};
    return RelativeTo(from, to);
}

} // namespace ksclb
