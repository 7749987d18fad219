// The path functions of the fio_ family.
#include "ksclb/Fio.h"

#include "ksclb/Ks.h"
#include "ksclb/KsInternal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kSource = "Fio";
constexpr size_t kMaxPath = 259;

struct SplitPath {
    std::string folder; // with its last separator
    std::string name;   // name and extension
};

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

bool IsAbsolute(std::string_view path)
{
    return !path.empty() && ksclb::IsSeparator(path.front());
}

// folder + result with exactly one separator between them.
std::string Join(const std::string& folderText, const std::string& result)
{
    const SplitPath folder = Split(folderText);
    std::string joined = folder.folder + folder.name;
    if (!folder.name.empty() && !result.empty())
        joined += '/';
    if (!joined.empty() && ksclb::IsSeparator(joined.back()) && IsAbsolute(result))
        return joined + result.substr(1);
    return joined + result;
}

bool TooLong(const std::string& text)
{
    if (text.size() <= kMaxPath)
        return false;
    ks_message("Buffer zu klein", nullptr, nullptr, kSource, __LINE__);
    return true;
}

int TestName(const char* name, bool folder)
{
    if (name == nullptr)
        return 1;
    const size_t length = std::strlen(name);
    if (length == 0 || length >= 256)
        return 1;
    if (std::strpbrk(name, "\"/:;<>@\\|") != nullptr)
        return 1;
    if (folder) {
        const auto edge = [](char c) { return c == ' ' || c == '\t' || c == '.'; };
        if (edge(name[0]) || edge(name[length - 1]))
            return 1;
    }
    return std::strpbrk(name, "*?") != nullptr ? 2 : 0;
}

std::string MakePath(const char* folder, const char* name, bool& ok)
{
    char path[260];
    ok = fio_makepath(path, nullptr, folder, name) != nullptr;
    return ok ? std::string(path) : std::string();
}

} // namespace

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
    if (result.size() > 1 && result.back() == '/')
        result.pop_back();
    std::memcpy(out, result.c_str(), result.size() + 1);
    return out;
}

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

int fio_exist(const char* folder, const char* name)
{
    bool ok = false;
    const std::string path = MakePath(folder, name, ok);
    return ok && !path.empty() && ::access(path.c_str(), F_OK) == 0 ? 1 : 0;
}

int fio_ispath(const char* path)
{
    struct stat info {};
    return path != nullptr && ::stat(path, &info) == 0 && S_ISDIR(info.st_mode) ? 1 : 0;
}

int fio_purge(const char* folder, const char* name)
{
    bool ok = false;
    const std::string path = MakePath(folder, name, ok);
    return ok && ::unlink(path.c_str()) == 0 ? 0 : -1;
}

int fio_copy(const char* folder, const char* name, const char* target_folder, const char* target_name)
{
    bool ok = false;
    const std::string source = MakePath(folder, name, ok);
    if (!ok)
        return ENAMETOOLONG;
    const std::string target = MakePath(target_folder, target_name != nullptr ? target_name : name, ok);
    if (!ok)
        return ENAMETOOLONG;
    std::error_code ec;
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
    if (!ec)
        return 0;
    return ec.value() > 0 ? ec.value() : EIO;
}

int fio_CreatePath(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return -1;
    std::string folder = path;
    for (char& c : folder) {
        if (c == '\\')
            c = '/';
    }
    std::error_code ec;
    if (fs::exists(fs::symlink_status(folder, ec)))
        return -1;
    fs::create_directories(folder, ec);
    return !ec && fs::is_directory(folder, ec) ? 0 : -1;
}

char* fio_tmpnam(char* buffer, int size)
{
    if (buffer == nullptr) {
        ks_message("NULL-Parameter", nullptr, nullptr, kSource, __LINE__);
        return nullptr;
    }
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
    std::string name;
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string pattern = folder + "/ks_XXXXXX.tmp";
        const int fd = ::mkstemps(pattern.data(), 4);
        if (fd >= 0) {
            ::close(fd);
            name = pattern;
            break;
        }
        if (attempt == 0)
            fio_CreatePath(folder.c_str());
    }
    if (name.empty()) {
        ks_error("Failed GetTempFileName call", nullptr, nullptr, kSource, __LINE__);
        return nullptr;
    }
    // A name cut to the buffer would name another file.
    if (size < 1 || name.size() > static_cast<size_t>(size) - 1) {
        ::unlink(name.c_str());
        ks_message("Buffer zu klein", nullptr, nullptr, kSource, __LINE__);
        return nullptr;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return buffer;
}
