// Peak memory of a write in place of a large file: fio_copy of 1 GiB and an archive of 1 GiB
// (one stored entry) written over a 1 GiB target that has a second hard link, so that it cannot
// be replaced by a rename and is journaled and overwritten where it stands. Each write runs in a
// child process of its own, whose peak resident memory beyond what it held before the write is
// the counter peak_MiB. The goal: under 64 MiB, whatever the file's size.
#include "ksclb/Fio.h"
#include "platform/zip/ZipArchive.h"

#include "BenchFolder.h"
#include "PeakMemory.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using bench::BenchFolder;

const bool g_private = bench::UsePrivateEnvironment();

constexpr std::uint64_t kSize = 1ULL << 30;

// `bytes` bytes that do not repeat in a way a compressor would notice, from `seed`.
bool WriteFile(const fs::path& path, std::uint64_t bytes, std::uint64_t seed)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    std::vector<std::uint64_t> block(1 << 17); // 1 MiB
    bool ok = true;
    for (std::uint64_t written = 0; ok && written < bytes; written += block.size() * sizeof block[0]) {
        for (std::uint64_t& word : block) {
            seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
            word = seed;
        }
        ok = std::fwrite(block.data(), sizeof block[0], block.size(), out) == block.size();
    }
    return std::fclose(out) == 0 && ok;
}

// The source, and the target with its second name, made anew for each write.
class Files {
public:
    Files()
    {
        m_ok = WriteFile(Source(), kSize, 0x9e3779b97f4a7c15ULL);
    }
    bool Ok() const { return m_ok; }
    fs::path Source() const { return m_folder.Path() / "source.bin"; }
    fs::path Target() const { return m_folder.Path() / "target.bin"; }

    // A target of old bytes with a second hard link.
    bool MakeTarget() const
    {
        std::error_code ignored;
        fs::remove(Target(), ignored);
        fs::remove(m_folder.Path() / "second.bin", ignored);
        return WriteFile(Target(), kSize, 0x2545f4914f6cdd1dULL) &&
               ::link(Target().c_str(), (m_folder.Path() / "second.bin").c_str()) == 0;
    }

    // Both names still lead to one file, which now holds the new bytes.
    bool WrittenInPlace() const
    {
        std::error_code error;
        return fs::equivalent(Target(), m_folder.Path() / "second.bin", error) &&
               fs::file_size(Target(), error) >= kSize && !error;
    }

private:
    BenchFolder m_folder{"bench_inplace"};
    bool m_ok = false;
};

const Files& TheFiles()
{
    static const Files files;
    return files;
}

// Runs `write` in a child: its peak resident memory in MiB beyond what it held before, or -1
// when the write failed.
double PeakOfWrite(const std::function<bool()>& write)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        const double base = bench::StatusMiB("VmRSS");
        bench::ResetPeakMemory();
        const double peak = write() ? bench::StatusMiB("VmHWM") - base : -1;
        const bool sent = ::write(pipeEnds[1], &peak, sizeof peak) == sizeof peak;
        ::_exit(sent ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    double peak = -1;
    if (child < 0 || ::read(pipeEnds[0], &peak, sizeof peak) != sizeof peak)
        peak = -1;
    ::close(pipeEnds[0]);
    int status = 0;
    if (child > 0)
        ::waitpid(child, &status, 0);
    return peak;
}

void Run(benchmark::State& state, const std::function<bool()>& write)
{
    const Files& files = TheFiles();
    if (!files.Ok()) {
        state.SkipWithError("no source");
        return;
    }
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool made = files.MakeTarget();
        state.ResumeTiming();
        if (!made) {
            state.SkipWithError("no target");
            return;
        }
        peak = PeakOfWrite(write);
        if (peak < 0) {
            state.SkipWithError("not written");
            return;
        }
        if (!files.WrittenInPlace()) {
            state.SkipWithError("not written in place");
            return;
        }
    }
    state.counters["peak_MiB"] = peak;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

void BM_InPlaceCopy(benchmark::State& state)
{
    const Files& files = TheFiles();
    Run(state, [&] {
        return fio_copy(nullptr, files.Source().c_str(), files.Target().parent_path().c_str(),
                        files.Target().filename().c_str()) == 0;
    });
}

void BM_InPlaceArchive(benchmark::State& state)
{
    const Files& files = TheFiles();
    Run(state, [&] {
        try {
            platform::zip::CZipArchive archive;
            archive.Open(files.Target().string());
            archive.AddNewFile(files.Source().string(), "entry.bin", platform::zip::CZipArchive::levelStore);
            archive.Close();
            return true;
        } catch (...) {
            return false;
        }
    });
}

} // namespace

BENCHMARK(BM_InPlaceCopy)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_InPlaceArchive)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_MAIN();
