// A tree of 50,000 small files in 100 folders: copied with fio_CopyDirectory, beside a plain copy
// loop that makes each folder and opens, reads, writes and closes each file. The copy is meant to
// stay within twice the plain loop's time.
#include "ksclb/Fio.h"

#include "BenchFolder.h"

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

template <class Copy>
void RunCopies(benchmark::State& state, Copy copy)
{
    const SourceTree& tree = Tree();
    const std::string target = tree.Target();
    for (auto _ : state) {
        state.PauseTiming();
        RemoveTarget(target);
        ::mkdir(target.c_str(), 0755);
        state.ResumeTiming();
        if (!copy(tree.Path(), target))
            state.SkipWithError("the copy failed");
    }
    RemoveTarget(target);
    state.SetItemsProcessed(state.iterations() * kFolders * kFilesPerFolder);
}

void BM_TreeCopy(benchmark::State& state)
{
    RunCopies(state, [](const std::string& source, const std::string& target) {
        return fio_CopyDirectory(target.c_str(), source.c_str()) == 1;
    });
}

void BM_PlainCopyLoop(benchmark::State& state)
{
    RunCopies(state, PlainCopyTree);
}

} // namespace

BENCHMARK(BM_TreeCopy)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainCopyLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
