// A tree of 50,000 small files in 100 folders: copied with fio_CopyDirectory, beside a plain copy
// loop that makes each folder and opens, reads, writes and closes each file. The copy is meant to
// stay within twice the plain loop's time: the two run side by side in pairs (bench/PairedRatio.h),
// and copy_ratio is the median of the pairs' ratios (with its quartiles copy_ratio_q1 and
// copy_ratio_q3; copy_ratio_subject_ms and copy_ratio_floor_ms the median times).
#include "ksclb/Fio.h"

#include "BenchFolder.h"
#include "PairedRatio.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

using bench::BenchFolder;

const bool g_private = bench::UsePrivateEnvironment();

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 500;

class SourceTree {
public:
    SourceTree()
    {
        m_path = (m_folder.Path() / "source").string();
        ::mkdir(m_path.c_str(), 0755);
        const std::string contents(200, 'x');
        for (int d = 0; d < kFolders; ++d) {
            const std::string folder = m_path + "/d" + std::to_string(d);
            ::mkdir(folder.c_str(), 0755);
            for (int f = 0; f < kFilesPerFolder; ++f) {
                const std::string file = folder + "/f" + std::to_string(f) + ".txt";
                const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                if (fd < 0 || ::write(fd, contents.data(), contents.size()) < 0)
                    std::abort();
                ::close(fd);
            }
        }
    }
    const std::string& Path() const { return m_path; }
    std::string Target() const { return (m_folder.Path() / "target").string(); }

private:
    BenchFolder m_folder{"bench_filetree"};
    std::string m_path;
};

const SourceTree& Tree()
{
    static const SourceTree tree;
    return tree;
}

void RemoveTarget(const std::string& target)
{
    std::error_code ignored;
    std::filesystem::remove_all(target, ignored);
}

bool PlainCopyFile(const std::string& from, const std::string& to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    char buffer[65536];
    ssize_t n = 0;
    bool ok = out >= 0;
    while (ok && (n = ::read(in, buffer, sizeof buffer)) > 0)
        ok = ::write(out, buffer, static_cast<std::size_t>(n)) == n;
    ::close(in);
    if (out >= 0)
        ::close(out);
    return ok && n == 0;
}

bool PlainCopyTree(const std::string& source, const std::string& target)
{
    for (int d = 0; d < kFolders; ++d) {
        const std::string sub = "/d" + std::to_string(d);
        if (::mkdir((target + sub).c_str(), 0755) != 0)
            return false;
        for (int f = 0; f < kFilesPerFolder; ++f) {
            const std::string name = sub + "/f" + std::to_string(f) + ".txt";
            if (!PlainCopyFile(source + name, target + name))
                return false;
        }
    }
    return true;
}

void BM_TreeCopyBesidePlainLoop(benchmark::State& state)
{
    const SourceTree& tree = Tree();
    const std::string target = tree.Target();
    bool copied = true;
    bench::TimePairs(
        state, "copy_ratio",
        [&] {
            RemoveTarget(target);
            ::mkdir(target.c_str(), 0755);
        },
        [&] { copied = fio_CopyDirectory(target.c_str(), tree.Path().c_str()) == 1 && copied; },
        [&] { copied = PlainCopyTree(tree.Path(), target) && copied; });
    RemoveTarget(target);
    if (!copied)
        state.SkipWithError("a copy failed");
}

} // namespace

BENCHMARK(BM_TreeCopyBesidePlainLoop)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

BENCHMARK_MAIN();
