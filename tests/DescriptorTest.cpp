// The entry points that eight families of the suite have in common - fio_open reading, writing
// and appending, fio_copy from and to a path, the ini, mini and env writers with their readers,
// the file replacement, the readers of named files and the archive - leave the process with the
// descriptors it had: on success, on a refusal and on a failure half-way. Each runs against each
// kind of path (a new file, a file, a folder, a named pipe, another user's link, a file in a
// missing folder), once to let a library open what it keeps for good, then again between two looks
// at /proc/self/fd. Every other writing entry point is counted by the table of
// entry_point_tests (tests/EntryPointTest.cpp), in its one setting.
#include "ksclb/Env.h"
#include "ksclb/Fio.h"
#include "ksclb/Ini.h"
#include "ksclb/Mini.h"
#include "platform/file/FileReplace.h"
#include "platform/file/RegularFile.h"
#include "platform/win/testing/PrivateEnvironment.h"
#include "platform/win/tests/ProcessTestSupport.h"
#include "platform/zip/ZipArchive.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::file::CFileReplacement;
using platform::zip::CZipArchive;
using platform::zip::CZipException;
using platform::zip::CZipMemFile;

// The open descriptors of the process and what each one is open on.
std::map<int, std::string> OpenDescriptors()
{
    std::map<int, std::string> open;
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir("/proc/self/fd"), ::closedir);
    if (!listing)
        return open;
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || std::stoi(name) == ::dirfd(listing.get()))
            continue;
        std::error_code error;
        open.emplace(std::stoi(name), fs::read_symlink(fs::path("/proc/self/fd") / name, error).string());
    }
    return open;
}

std::string Describe(const std::map<int, std::string>& descriptors)
{
    std::string text;
    for (const auto& [fd, target] : descriptors)
        text += "  " + std::to_string(fd) + " -> " + target + "\n";
    return text.empty() ? "  none\n" : text;
}

void Write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

// ---- the paths the entry points are given, made in a folder of their own -------------------

struct PathKind {
    const char* name;
    std::function<fs::path(const fs::path& folder)> make;
};

const std::vector<PathKind>& PathKinds()
{
    static const std::vector<PathKind> kinds = {
        {"NewFile", [](const fs::path& folder) { return folder / "new.txt"; }},
        {"File",
         [](const fs::path& folder) {
             Write(folder / "file.txt", "[S]\nk=v\n");
             return folder / "file.txt";
         }},
        {"Folder",
         [](const fs::path& folder) {
             fs::create_directory(folder / "folder");
             return folder / "folder";
         }},
        {"Fifo",
         [](const fs::path& folder) {
             ::mkfifo((folder / "fifo").c_str(), 0600);
             return folder / "fifo";
         }},
        // Another user's link (where this process may give one away: as root) to a file of ours.
        {"ForeignLink",
         [](const fs::path& folder) {
             Write(folder / "pointed.txt", "[S]\nk=v\n");
             fs::create_symlink(folder / "pointed.txt", folder / "link.txt");
             [[maybe_unused]] const int given = ::lchown((folder / "link.txt").c_str(), 65534, 65534);
             return folder / "link.txt";
         }},
        {"MissingFolder", [](const fs::path& folder) { return folder / "missing" / "file.txt"; }},
    };
    return kinds;
}

// ---- the entry points, each given one path and a folder for what else it needs --------------

struct EntryPoint {
    const char* name;
    std::function<void(const std::string& path, const fs::path& folder)> run;
};

void FioOpen(const std::string& path, int flags)
{
    if (FIO_HANDLE handle = fio_open(nullptr, path.c_str(), flags)) {
        if ((flags & 1) == 0)
            fio_putlong(handle, 7);
        fio_close(handle);
    }
}

void ZipArchive(const std::string& archivePath, const std::string& sourcePath, bool close)
{
    try {
        CZipArchive archive;
        archive.Open(archivePath, CZipArchive::zipCreate);
        CZipMemFile memory;
        memory.Write("memory", 6);
        archive.AddNewFile(memory, "memory.txt");
        archive.AddNewFile(sourcePath, "source.txt");
        if (close)
            archive.Close();
    } catch (const CZipException&) {
    }
}

const std::vector<EntryPoint>& EntryPoints()
{
    static const std::vector<EntryPoint> points = {
        {"FioOpenRead", [](const std::string& path, const fs::path&) { FioOpen(path, 1); }},
        {"FioOpenWrite", [](const std::string& path, const fs::path&) { FioOpen(path, 2 | 32); }},
        {"FioOpenAppend", [](const std::string& path, const fs::path&) { FioOpen(path, 4); }},
        {"FioCopyFrom",
         [](const std::string& path, const fs::path& folder) {
             fio_copy(nullptr, path.c_str(), nullptr, (folder / "copy.txt").c_str());
         }},
        {"FioCopyTo",
         [](const std::string& path, const fs::path& folder) {
             Write(folder / "source.txt", "source");
             fio_copy(nullptr, (folder / "source.txt").c_str(), nullptr, path.c_str());
         }},
        {"IniWriteRead",
         [](const std::string& path, const fs::path&) {
             ini_write_string(path.c_str(), "S", "k", "w");
             char buffer[32];
             int length = sizeof buffer;
             ini_read_string(path.c_str(), "S", "k", buffer, &length);
         }},
        {"MiniWriteRead",
         [](const std::string& path, const fs::path&) {
             MINI_HANDLE handle = mini_open(nullptr, path.c_str(), 0);
             if (handle == nullptr)
                 return;
             char buffer[32];
             int length = sizeof buffer;
             mini_read_string(handle, "S", "k", buffer, &length);
             mini_write_string(handle, "S", "k", "w");
             mini_close(&handle);
         }},
        {"EnvWriteRead",
         [](const std::string& path, const fs::path&) {
             KS_ENV env = env_open(0, nullptr);
             env_read_file(path.c_str(), env);
             env_write_file(path.c_str(), env);
             env_close(env, 0);
         }},
        {"ReplaceFileAtomically",
         [](const std::string& path, const fs::path&) { platform::file::ReplaceFileAtomically(path, "new"); }},
        {"ReplaceFileInPlace",
         [](const std::string& path, const fs::path&) {
             platform::file::FileReplaceOptions options;
             options.inPlaceFallback = true;
             platform::file::ReplaceFileAtomically(path, "new", options);
         }},
        {"FileReplacementAbandoned",
         [](const std::string& path, const fs::path&) {
             CFileReplacement replacement(path);
             if (replacement.Error() == 0)
                 replacement.Write("abandoned");
         }},
        {"FileReplacementCommitted",
         [](const std::string& path, const fs::path&) {
             CFileReplacement replacement(path);
             if (replacement.Error() == 0 && replacement.Write("committed") == 0)
                 replacement.Commit();
         }},
        {"ReadRegularFile",
         [](const std::string& path, const fs::path&) {
             std::string content;
             platform::file::ReadRegularFile(path, content, 1 << 20);
         }},
        {"OpenRegularFile", [](const std::string& path, const fs::path&) { platform::file::OpenRegularFile(path); }},
        {"OpenRegularFileUpdate",
         [](const std::string& path, const fs::path&) { platform::file::OpenRegularFile(path, true); }},
        {"ZipArchiveAt",
         [](const std::string& path, const fs::path& folder) {
             Write(folder / "source.txt", "source");
             ZipArchive(path, (folder / "source.txt").string(), true);
         }},
        {"ZipArchiveAdding",
         [](const std::string& path, const fs::path& folder) {
             ZipArchive((folder / "archive.zip").string(), path, true);
         }},
        {"ZipArchiveNotClosed",
         [](const std::string& path, const fs::path& folder) {
             Write(folder / "source.txt", "source");
             ZipArchive(path, (folder / "source.txt").string(), false);
         }},
    };
    return points;
}

class Descriptors : public ::testing::TestWithParam<std::tuple<size_t, size_t>> {
protected:
    static void SetUpTestSuite()
    {
        s_temp = std::make_unique<ks_test::TempFolder>("ks-descriptors");
        platform::win::testing::UsePrivateEnvironment(s_temp->Path() / "environment");
    }
    static void TearDownTestSuite() { s_temp.reset(); }

    // A folder of its own for each run of an entry point.
    static fs::path NewFolder()
    {
        static int count = 0;
        const fs::path folder = s_temp->Path() / ("run" + std::to_string(++count));
        fs::create_directory(folder);
        return folder;
    }

    static std::unique_ptr<ks_test::TempFolder> s_temp;
};

std::unique_ptr<ks_test::TempFolder> Descriptors::s_temp;

TEST_P(Descriptors, NoneLeftOpen)
{
    const EntryPoint& point = EntryPoints()[std::get<0>(GetParam())];
    const PathKind& kind = PathKinds()[std::get<1>(GetParam())];
    const auto run = [&] {
        const fs::path folder = NewFolder();
        point.run(kind.make(folder).string(), folder);
    };
    run();
    const std::map<int, std::string> before = OpenDescriptors();
    run();
    const std::map<int, std::string> after = OpenDescriptors();
    EXPECT_EQ(after, before) << point.name << " on " << kind.name << "\nbefore:\n"
                             << Describe(before) << "after:\n" << Describe(after);
}

std::string RowName(const ::testing::TestParamInfo<std::tuple<size_t, size_t>>& info)
{
    return std::string(EntryPoints()[std::get<0>(info.param)].name) + "_" + PathKinds()[std::get<1>(info.param)].name;
}

INSTANTIATE_TEST_SUITE_P(EntryPoints, Descriptors,
                         ::testing::Combine(::testing::Range<size_t>(0, EntryPoints().size()),
                                            ::testing::Range<size_t>(0, PathKinds().size())),
                         RowName);

} // namespace
