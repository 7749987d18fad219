#include "platform/file/ExtendedAttributes.h"
#include "platform/file/Journal.h"

#include <cerrno>
#include <string>
#include <string_view>
#include <sys/xattr.h>
#include <vector>

namespace platform::file {

namespace {

bool IsKept(std::string_view name)
{
    // The marker of an in-place write belongs to the file being written (it names that file):
    // a copy that took it would carry a journal that is not its own.
    if (name == kJournalMarker || name.ends_with(".ks-journal"))
        return false;
    return name.substr(0, 5) == "user." || name.substr(0, 8) == "trusted." || name == "system.posix_acl_access";
}

// Reads a list or a value whose size may change between asking and reading: `read(buffer,
// size)` returns what flistxattr/fgetxattr would. 0 and `out` set, or an errno.
template <class Read>
int ReadSized(std::string& out, Read read)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t size = read(nullptr, 0);
        if (size < 0)
            return errno;
        out.resize(static_cast<std::size_t>(size));
        const ssize_t got = read(out.data(), out.size());
        if (got >= 0 && static_cast<std::size_t>(got) <= out.size()) {
            out.resize(static_cast<std::size_t>(got));
            return 0;
        }
        if (got < 0 && errno != ERANGE)
            return errno;
    }
    return ERANGE;
}

// The names of the file's attributes (empty where the file system has none).
int ListNames(int fd, std::vector<std::string>& names)
{
    std::string list;
    const int error = ReadSized(list, [fd](char* buffer, std::size_t size) { return ::flistxattr(fd, buffer, size); });
    if (error == ENOTSUP)
        return 0;
    if (error != 0)
        return error;
    for (std::size_t start = 0; start < list.size();) {
        const std::size_t end = list.find('\0', start);
        names.emplace_back(list, start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? list.size() : end + 1;
    }
    return 0;
}

int CopyOne(int from, int to, const std::string& name)
{
    std::string value;
    const int error = ReadSized(value, [from, &name](char* buffer, std::size_t size) {
        return ::fgetxattr(from, name.c_str(), buffer, size);
    });
    if (error == ENODATA)
        return 0; // removed meanwhile
    if (error != 0)
        return error;
    return ::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) == 0 ? 0 : errno;
}

} // namespace

int CopyExtendedAttributes(int from, int to)
{
    std::vector<std::string> names;
    if (const int error = ListNames(from, names))
        return error;
    for (const std::string& name : names) {
        if (!IsKept(name))
            continue;
        if (const int error = CopyOne(from, to, name))
            return error;
    }
    return 0;
}

} // namespace platform::file
