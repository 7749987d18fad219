#pragma once
// Helpers of the fuzz targets (header only; the targets and their replayers include it).
#include "platform/win/testing/PrivateEnvironment.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

namespace ksfuzz {

// A failed property: names it and aborts, so that libFuzzer keeps the input as a finding and the
// replayer fails.
[[noreturn]] inline void Fail(const char* what, std::string_view detail = {})
{
    std::fprintf(stderr, "property violated: %s\n%.*s\n", what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

inline void Check(bool condition, const char* what, std::string_view detail = {})
{
    if (!condition)
        Fail(what, detail);
}

// The process's private folder: its own registry file, configuration and data folders and
// runtime folder inside the temporary folder, so that no run reads or changes the machine's
// state. Removed when the process ends normally.
class PrivateFolder {
public:
    static const std::filesystem::path& Path()
    {
        static PrivateFolder folder;
        return folder.m_path;
    }

private:
    PrivateFolder()
        : m_path(std::filesystem::temp_directory_path() / ("ks-fuzz-" + std::to_string(getpid())))
    {
        std::filesystem::remove_all(m_path);
        platform::win::testing::UsePrivateEnvironment(m_path);
    }
    ~PrivateFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    std::filesystem::path m_path;
};

// Writes a file of the private folder anew. The old file is removed first, not truncated: the
// file system flushes a truncated file to the disk when it is closed, which would make the file
// the bottleneck of a run.
inline std::string WriteFile(const char* name, std::string_view bytes)
{
    const std::filesystem::path file = PrivateFolder::Path() / name;
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file.string();
}

// Takes the text up to the next newline off the front of `data` (the whole rest when there is
// none): the targets read their parameters from the first lines of an input.
inline std::string_view TakeLine(std::string_view& data)
{
    const size_t end = data.find('\n');
    std::string_view line = data.substr(0, end);
    data.remove_prefix(end == std::string_view::npos ? data.size() : end + 1);
    return line;
}

inline std::string_view AsText(const uint8_t* data, size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

} // namespace ksfuzz
