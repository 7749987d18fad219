// The path functions of the fio_ family: joining, splitting and testing paths and names, the
// current folder, temporary file names, disks and drives, and paths shortened for display.
#include "ksclb/Fio.h"

#include "ksclb/FioInternal.h"
#include "ksclb/Ks.h"
#include "ksclb/KsInternal.h"
#include "platform/file/FileReplace.h"
#include "platform/file/FileTree.h"
#include "platform/file/RegularFile.h"
#include "platform/file/TrustedPath.h"
#include "platform/text/Utf.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace ksclb::fio;

namespace ksclb::fio {

// Cuts behind the last separator, which stays with the folder: "a/b/c.txt" gives "a/b/" and
// "c.txt", "a/b/" gives an empty name. Folder and name put together are the old path again.
SplitPath Split(std::string_view path)
{
    size_t cut = std::string_view::npos;
    for (size_t i = 0; i < path.size(); ++i) {
        if (ksclb::IsSeparator(path[i]))
            cut = i;
    }
    if (cut == std::string_view::npos)
        return {"", std::string(path)};
    return {std::string(path.substr(0, cut + 1)), std::string(path.substr(cut + 1))};
}

std::string MakePath(const char* folder, const char* name, bool& ok)
{
    // fio_makepath takes no buffer size, so this array must hold kMaxPath characters and the NUL.
    char path[260];
    ok = fio_makepath(path, nullptr, folder, name) != nullptr;
    return ok ? std::string(path) : std::string();
}

// $TMPDIR where this user may take it (a folder of another user's would let that user move the
// files and folders made there aside and read what is written into them), else /tmp.
std::string TempFolder()
{
    std::string folder = platform::file::TrustedVariable("TMPDIR", "/tmp").value_or("/tmp");
    // JoinPath and the opening get the folder without trailing slashes; a lone "/" is kept, as it
    // is the root.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// Gives 0 with the folder held open in `folder`, or the errno of the last attempt to open it.
int OpenTempFolder(const std::string& temp, platform::file::FileDescriptor& folder)
{
    int error = platform::file::OpenFolder(temp, folder);
    if (error == ENOENT) {
        // The outcome of the creation is not looked at, since the second opening reports whether
        // the folder is there now.
        platform::file::CreateFolderPath(temp);
        error = platform::file::OpenFolder(temp, folder);
    }
    return error;
}

} // namespace ksclb::fio

namespace {

bool IsAbsolute(std::string_view path)
{
    return !path.empty() && ksclb::IsSeparator(path.front());
}

// folder + result with exactly one separator between them.
std::string Join(const std::string& folderText, const std::string& result)
{
    const SplitPath folder = Split(folderText);
    std::string joined = folder.folder + folder.name;
    // A folder text without a trailing separator has a non-empty name part and needs one: "a/b"
    // and "c" give "a/b/c". An empty result adds nothing, so "a/b" stays as it is.
    if (!folder.name.empty() && !result.empty())
        joined += '/';
    if (!joined.empty() && ksclb::IsSeparator(joined.back()) && IsAbsolute(result))
        return joined + result.substr(1);
    return joined + result;
}

// A text of exactly kMaxPath bytes is still accepted. A longer one is reported here, so the
// callers just return.
bool TooLong(const std::string& text)
{
    if (text.size() <= kMaxPath)
        return false;
    ks_message("Buffer zu klein", nullptr, nullptr, kSource, __LINE__);
    return true;
}

// 0 for a usable name, 1 for an unusable one, 2 for a name that is only a pattern. The forbidden
// characters are tested first, so "a*:b" gives 1 and not 2.
int TestName(const char* name, bool folder)
{
    if (name == nullptr)
        return 1;
    const size_t length = std::strlen(name);
    if (length == 0 || length >= 256)
        return 1;
    if (std::strpbrk(name, "\"/:;<>@\\|") != nullptr)
        return 1;
    // Only folder names are tested at their edges; this also refuses "." and "..".
    if (folder) {
        const auto edge = [](char c) { return c == ' ' || c == '\t' || c == '.'; };
        if (edge(name[0]) || edge(name[length - 1]))
            return 1;
    }
    return std::strpbrk(name, "*?") != nullptr ? 2 : 0;
}

} // namespace

// Builds the path from right to left: folder, then host, is put in front only while the result is
// still relative, so an absolute name drops both. Host "/srv", folder "data\in" and name "a.txt"
// give "/srv/data/in/a.txt". Null parts count as absent. `out` needs room for kMaxPath characters
// and the NUL.
char* fio_makepath(char* out, const char* host, const char* folder, const char* name)
{
    if (out == nullptr)
        return nullptr;
    std::string result = name != nullptr ? name : "";
    if (TooLong(result))
        return nullptr;
    if (folder != nullptr && !IsAbsolute(result)) {
        if (TooLong(folder))
            return nullptr;
        result = Join(folder, result);
        if (TooLong(result))
            return nullptr;
    }
    if (host != nullptr && host[0] != '\0' && !IsAbsolute(result)) {
        result = Join(host, result);
        if (TooLong(result))
            return nullptr;
    }
    for (char& c : result) {
        if (c == '\\')
            c = '/';
    }
    // One trailing slash goes, except in "/", which would otherwise become an empty path.
    if (result.size() > 1 && result.back() == '/')
        result.pop_back();
    // `out` is written only here, after the inputs were copied, so it may be the same buffer as
    // one of them, and it stays unchanged on failure.
    std::memcpy(out, result.c_str(), result.size() + 1);
    return out;
}

// Takes a path apart with Split. The drive part is always empty, a path beyond kMaxPath is cut,
// and the folder keeps its trailing separator. The buffers for folder and name must hold 256 bytes
// each.
int fio_divide(const char* path, char* drive, char* folder, char* name)
{
    std::string text = path != nullptr ? path : "";
    if (text.size() > kMaxPath)
        text.resize(kMaxPath);
    const SplitPath parts = Split(text);
    if (drive != nullptr)
        drive[0] = '\0';
    ksclb::CopyCut(folder, 256, parts.folder);
    ksclb::CopyCut(name, 256, parts.name);
    return 0;
}

int fio_test_filename(const char* name)
{
    return TestName(name, false);
}

int fio_test_foldername(const char* name)
{
    return TestName(name, true);
}

// 1 for anything that exists under the joined path, folders included. access follows links, so a
// link whose target is gone counts as missing.
int fio_exist(const char* folder, const char* name)
{
    bool ok = false;
    const std::string path = MakePath(folder, name, ok);
    return ok && !path.empty() && ::access(path.c_str(), F_OK) == 0 ? 1 : 0;
}

// The path is used as given, without fio_makepath's change of backslashes. A link to a folder
// counts as a folder.
int fio_ispath(const char* path)
{
    struct stat info {};
    return path != nullptr && ::stat(path, &info) == 0 && S_ISDIR(info.st_mode) ? 1 : 0;
}

// Creates the file and not just a name, so no other caller can get the same one. On success the
// empty file stays, and removing it is up to the caller.
char* fio_tmpnam(char* buffer, int size)
{
    if (buffer == nullptr) {
        ks_message("NULL-Parameter", nullptr, nullptr, kSource, __LINE__);
        return nullptr;
    }
    const std::string folder = TempFolder();
    platform::file::FileDescriptor held;
    platform::file::FileDescriptor file;
    std::string made;
    // The file is made through the open folder, not its path, so that the removal below acts in
    // the same folder even if the path has come to name another.
    if (OpenTempFolder(folder, held) != 0 || platform::file::CreateUniqueFile(held.Get(), "ks_", ".tmp", made, file) != 0) {
        ks_error("Failed GetTempFileName call", nullptr, nullptr, kSource, __LINE__);
        return nullptr;
    }
    const std::string name = platform::file::JoinPath(folder, made);
    // A name cut to the buffer would name another file.
    if (size < 1 || name.size() > static_cast<size_t>(size) - 1) {
        ::unlinkat(held.Get(), made.c_str(), 0);
        ks_message("Buffer zu klein", nullptr, nullptr, kSource, __LINE__);
        return nullptr;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return buffer;
}

// Joins as fio_makepath does, then has FullPath complete the result. No size is passed, so `out`
// must have room for the whole full path.
char* fio_make_fullpath(char* out, const char* drive, const char* folder, const char* name)
{
    if (out == nullptr)
        return nullptr;
    char joined[260];
    if (fio_makepath(joined, drive, folder, name) == nullptr)
        return nullptr;
    std::string full;
    if (!ksclb::FullPath(joined, full))
        return nullptr;
    std::memcpy(out, full.c_str(), full.size() + 1);
    return out;
}

int fio_get_extention_pos(const char* name)
{
    if (name == nullptr)
        return -1;
    const char* dot = std::strrchr(name, '.');
    // The last dot counts: "a.tar.gz" gives 5. A dot at the very start marks no extension, so
    // ".profile" gives -1. The name should come without folders, whose dots would count too.
    return dot != nullptr && dot > name ? static_cast<int>(dot - name) : -1;
}

// Bit 2 of the mode asks for writing and bit 4 for reading; 6 needs both, 0 asks only whether the
// path exists, and other bits are ignored. Gives 1 for yes, the reverse of access.
int fio_access(const char* folder, const char* name, int mode)
{
    bool ok = false;
    const std::string path = MakePath(folder, name, ok);
    if (!ok || path.empty())
        return 0;
    int how = F_OK;
    if ((mode & 2) != 0)
        how |= W_OK;
    if ((mode & 4) != 0)
        how |= R_OK;
    return ::access(path.c_str(), how) == 0 ? 1 : 0;
}

// A null or empty folder leaves the current folder alone and counts as success.
int fio_chdir(const char* folder)
{
    if (folder == nullptr || folder[0] == '\0')
        return 0;
    bool ok = false;
    const std::string path = MakePath(folder, nullptr, ok);
    return ok && ::chdir(path.c_str()) == 0 ? 0 : -1;
}

char* fio_getcwd(char* buffer, int size)
{
    // A negative size would turn into a huge one in the cast below.
    if (buffer == nullptr || size < 1)
        return nullptr;
    return ::getcwd(buffer, static_cast<size_t>(size));
}

// Never supplies a name; the buffer is emptied so that a caller who ignores the -1 reads an empty
// string.
int fio_gethostname(char* buffer, int size)
{
    if (buffer != nullptr && size > 0)
        buffer[0] = '\0';
    return -1;
}

// Only "no drive" can be set: null, or a text of blanks and tabs, succeeds, and anything else
// gives -1.
int fio_sethostname(const char* drive)
{
    if (drive == nullptr)
        return 0;
    const char* first = drive;
    while (*first == ' ' || *first == '\t')
        ++first;
    return *first == '\0' ? 0 : -1;
}

int fio_host_exist(const char* drive)
{
    (void)drive;
    return 0;
}

// The drive is ignored and the process's current folder is given. Unlike fio_getcwd it returns the
// buffer on failure too, then holding an empty string.
char* fio_get_host_cwd(const char* drive, char* buffer, int size)
{
    (void)drive;
    if (fio_getcwd(buffer, size) == nullptr && buffer != nullptr && size > 0)
        buffer[0] = '\0';
    return buffer;
}

double fio_getdiskfree(const char* root)
{
    const std::string path = root != nullptr && root[0] != '\0' ? root : ".";
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0)
        return 0.0;
    // Blocks open to ordinary users times the block size, so the reserve for root is left out.
    // Multiplied as double, as the product may exceed an integer type; 1000 blocks of 4096 bytes
    // give 4096000. A failed call gives 0.0, just like a full disk.
    return static_cast<double>(info.f_bavail) * static_cast<double>(info.f_frsize);
}

// Sorts by the file system that holds the path: 0 null path, 1 not readable, 3 any type not
// listed, 4 network or FUSE, 5 optical disc, 6 held in memory.
int fio_GetDriveType(const char* path)
{
    if (path == nullptr)
        return 0;
    struct statfs info {};
    if (::statfs(path, &info) != 0)
        return 1;
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0x6969:     // NFS
    case 0xFF534D42: // CIFS
    case 0xFE534D42: // SMB2
    case 0x517B:     // SMB
    case 0x65735546: // FUSE (sshfs and the like)
        return 4;
    case 0x9660:     // ISO 9660
    case 0x15013346: // UDF
        return 5;
    case 0x01021994: // tmpfs
    case 0x858458F6: // ramfs
        return 6;
    default:
        return 3;
    }
}

// `max` counts characters with the NUL, not bytes, so UTF-8 text may need a larger buffer.
// "/home/user/docs/a.txt" gives ".../docs/a.txt" for 16, ".../a.txt" for 10, "a.txt" for 9 and
// "a..." for 5.
int fio_CompactPath(char* out, const char* path, unsigned int max, unsigned long flags)
{
    (void)flags;
    if (out == nullptr || path == nullptr || max == 0)
        return 0;
    const std::string_view text = path;
    const size_t room = max - 1; // characters
    namespace utf = platform::text;
    std::string result;
    if (utf::CodePointCount(text) <= room) {
        result = text;
    } else {
        size_t cut = text.size();
        while (cut > 0 && !ksclb::IsSeparator(text[cut - 1]))
            --cut;
        const std::string_view name = text.substr(cut);
        // The longest tail of whole folders that fits behind "...".
        size_t start = cut;
        while (start > 0) {
            size_t previous = start - 1;
            while (previous > 0 && !ksclb::IsSeparator(text[previous - 1]))
                --previous;
            // The tail is measured from the separator before it, which is kept, plus 3 for the
            // dots. A folder at the very start of the path is never taken, as nothing would be
            // left to shorten.
            if (previous == 0 || 3 + utf::CodePointCount(text.substr(previous - 1)) > room)
                break;
            start = previous;
        }
        if (start > 0 && start < text.size() && 3 + utf::CodePointCount(text.substr(start - 1)) <= room) {
            result = "..." + std::string(text.substr(start - 1));
        } else if (utf::CodePointCount(name) <= room) {
            result = name;
        } else if (room >= 3) {
            result = std::string(name.substr(0, utf::CodePointPrefix(name, room - 3))) + "...";
        } else {
            result = name.substr(0, utf::CodePointPrefix(name, room));
        }
    }
    std::memcpy(out, result.c_str(), result.size() + 1);
    return 1;
}

// Breaks the path behind separators into lines of at most `width` characters, while `size` counts
// bytes. Width 8 turns "/home/user/docs" into the lines "/home/", "user/" and "docs". Gives 0, -1
// for wrong parameters, -2 for a small buffer, -3 when a stretch of `width` characters has no
// separator; `out` is written only on success.
int fio_WrapPath(char* out, const char* path, int size, int width)
{
    if (out == nullptr || path == nullptr || size <= 0 || width <= 0 || width >= 256) {
        ks_message("fio_WrapPath: falsche Parameter", nullptr, nullptr, kSource, __LINE__);
        return -1;
    }
    const auto tooSmall = [] {
        ks_message("fio_WrapPath: Buffer zu klein", nullptr, nullptr, kSource, __LINE__);
        return -2;
    };
    std::string_view rest = path;
    // Line breaks only add to the length, so a buffer too small for the bare path can be refused
    // at once.
    if (static_cast<size_t>(size) < rest.size() + 1)
        return tooSmall();
    namespace utf = platform::text;
    std::string result;
    const size_t lineWidth = static_cast<size_t>(width);
    while (utf::CodePointCount(rest) > lineWidth) {
        const std::string_view piece = rest.substr(0, utf::CodePointPrefix(rest, lineWidth));
        const size_t separator = piece.find_last_of("/\\");
        if (separator == std::string_view::npos) {
            ks_message("fio_WrapPath: Umbruch nicht möglich", nullptr, nullptr, kSource, __LINE__);
            return -3;
        }
        // The line with its separator, plus 2 for the line feed and the final NUL.
        if (result.size() + separator + 1 + 2 > static_cast<size_t>(size))
            return tooSmall();
        result.append(piece.substr(0, separator + 1)).append("\n");
        rest.remove_prefix(separator + 1);
    }
    if (result.size() + rest.size() + 1 > static_cast<size_t>(size))
        return tooSmall();
    result.append(rest);
    std::memcpy(out, result.c_str(), result.size() + 1);
    return 0;
}

namespace ksclb {

// Only ENOENT counts as missing, so that a caller can treat an absent file as empty without taking
// an unreadable one for empty as well.
FileRead ReadTextFileWhole(const std::string& path, std::string& content, size_t limit, struct stat* status,
                           platform::file::FileIdentity* identity)
{
    const int error = platform::file::ReadRegularFile(path, content, limit, status, identity);
    if (error == 0)
        return FileRead::Done;
    return error == ENOENT ? FileRead::Missing : FileRead::Refused;
}

} // namespace ksclb
