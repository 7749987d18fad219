// Ini files of 10,000 lines: reading the last key and writing a key in the middle with the
// ini_ functions, beside a plain std::ifstream scan and a plain copy of the same file; and 1,000
// writes of a small ini file (replaced, and written in place) beside a plain write-and-rename loop,
// and the two kinds of writes side by side in pairs (BM_IniInPlaceBesideRenamePaired).
// (Writes beside readers in other processes: bench_StoreStarve.)
#include "ksclb/Ini.h"

#include "BenchFolder.h"
#include "PairedRatio.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <chrono>
#include <iterator>
#include <string>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using bench::BenchFolder;

const bool g_private = bench::UsePrivateEnvironment();

constexpr int kSections = 100;
constexpr int kKeysPerSection = 99; // with the headers: 10,000 lines

class IniFile {
public:
    IniFile()
    {
        m_path = m_folder.Path() / "bench.ini";
        std::ofstream out(m_path);
        for (int s = 0; s < kSections; ++s) {
            out << "[Section" << s << "]\n";
            for (int k = 0; k < kKeysPerSection; ++k)
                out << "Key" << k << "=value of key " << k << " in section " << s << "\n";
        }
    }
    const std::string& Path() const { return m_path; }

private:
    BenchFolder m_folder{"bench_ini"};
    std::string m_path;
};

const IniFile& File()
{
    static const IniFile file;
    return file;
}

const std::string kLastSection = "Section" + std::to_string(kSections - 1);
const std::string kLastKey = "Key" + std::to_string(kKeysPerSection - 1);

void BM_IniReadLastKey(benchmark::State& state)
{
    const std::string& path = File().Path();
    char buffer[256];
    for (auto _ : state) {
        int length = sizeof buffer;
        if (ini_read_string(path.c_str(), kLastSection.c_str(), kLastKey.c_str(), buffer, &length) != 0)
            state.SkipWithError("key not found");
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(BM_IniReadLastKey);

// The same look-up as a plain scan: header line, then "key=" at the start of a line.
void BM_IfstreamScanLastKey(benchmark::State& state)
{
    const std::string& path = File().Path();
    const std::string header = "[" + kLastSection + "]";
    const std::string prefix = kLastKey + "=";
    for (auto _ : state) {
        std::ifstream in(path);
        std::string line;
        bool inSection = false;
        std::string value;
        while (std::getline(in, line)) {
            if (!line.empty() && line[0] == '[') {
                inSection = line == header;
                continue;
            }
            if (inSection && line.compare(0, prefix.size(), prefix) == 0) {
                value = line.substr(prefix.size());
                break;
            }
        }
        if (value.empty())
            state.SkipWithError("key not found");
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_IfstreamScanLastKey);

void BM_IniWriteMiddleKey(benchmark::State& state)
{
    const std::string& path = File().Path();
    const std::string section = "Section" + std::to_string(kSections / 2);
    const std::string key = "Key" + std::to_string(kKeysPerSection / 2);
    int round = 0;
    for (auto _ : state) {
        const std::string value = "changed " + std::to_string(round++);
        if (ini_write_string(path.c_str(), section.c_str(), key.c_str(), value.c_str()) != 0)
            state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_IniWriteMiddleKey);

// What any rewrite costs at least: reading the file line by line and writing it again.
void BM_IfstreamCopyFile(benchmark::State& state)
{
    const std::string& path = File().Path();
    const std::string copy = path + ".copy";
    for (auto _ : state) {
        std::ifstream in(path);
        std::ofstream out(copy, std::ios::trunc);
        std::string line;
        while (std::getline(in, line))
            out << line << '\n';
    }
    std::filesystem::remove(copy);
}
BENCHMARK(BM_IfstreamCopyFile);

// The cost of replacing a small ini file: 1,000 ini_write_string calls, each a whole rewrite,
// beside plain loops that write the same bytes into a new file and rename it over the old one the
// same number of times: without a sync, and with the one sync that keeps the old file safe from a
// crash (the file flushed before it replaces the old one), which every ini write makes.
constexpr int kWrites = 1000;

class SmallIniFile {
public:
    SmallIniFile()
    {
        m_path = (m_folder.Path() / "small.ini").string();
        std::ofstream out(m_path);
        out << "[Settings]\nName=bench\nCount=0\nPath=/opt/ks\n\n[Window]\nLeft=10\nTop=20";
    }
    const std::string& Path() const { return m_path; }

private:
    BenchFolder m_folder{"bench_ini_small"};
    std::string m_path;
};

// `writes` writes of one key into the file: false when one failed.
bool WriteKeyTimes(const SmallIniFile& file, int writes)
{
    for (int i = 0; i < writes; ++i) {
        const std::string value = std::to_string(i);
        if (ini_write_string(file.Path().c_str(), "Settings", "Count", value.c_str()) != 0)
            return false;
    }
    return true;
}

// kWrites writes of one key into the file, for each iteration.
void WriteSmallFile(benchmark::State& state, const SmallIniFile& file)
{
    for (auto _ : state) {
        if (!WriteKeyTimes(file, kWrites)) {
            state.SkipWithError("write failed");
            return;
        }
    }
}

// A small ini file with a second name, so that every write of it goes in place.
class SmallIniFileWithSecondName : public SmallIniFile {
public:
    SmallIniFileWithSecondName() { std::filesystem::create_hard_link(Path(), Path() + ".second-name"); }
};

void BM_IniWriteSmallFile1000(benchmark::State& state)
{
    const SmallIniFile file;
    WriteSmallFile(state, file);
}
BENCHMARK(BM_IniWriteSmallFile1000)->Unit(benchmark::kMillisecond);

// The same 1,000 writes into a file with a second name, which every write rewrites in place
// (journaled and flushed first).
void BM_IniWriteSmallFileInPlace1000(benchmark::State& state)
{
    const SmallIniFileWithSecondName file;
    WriteSmallFile(state, file);
}
BENCHMARK(BM_IniWriteSmallFileInPlace1000)->Unit(benchmark::kMillisecond);

// The process's processor time so far, in seconds.
double ProcessorSeconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The goal: a write in place costs at most twice a replacing one. The two run side by side in
// pairs (bench/PairedRatio.h), each run kPairedWrites writes of one key; inplace_ratio is the
// median of the pairs' wall-clock ratios, inplace_cpu_ratio that of their processor times (each
// with its quartiles, _q1 and _q3), and inplace_ms and rename_ms the median wall times of a run.
constexpr int kPairedWrites = 200;

void BM_IniInPlaceBesideRenamePaired(benchmark::State& state)
{
    const SmallIniFileWithSecondName inPlace;
    const SmallIniFile replaced;
    for (auto _ : state) {
        std::vector<double> wall[2];
        std::vector<double> processor[2];
        const auto run = [&](const SmallIniFile& file, int side) {
            return [&file, side, &wall, &processor] {
                const double wallStart = WallSeconds();
                const double processorStart = ProcessorSeconds();
                const bool written = WriteKeyTimes(file, kPairedWrites);
                processor[side].push_back(ProcessorSeconds() - processorStart);
                wall[side].push_back(WallSeconds() - wallStart);
                return written;
            };
        };
        if (!bench::RunPairs(bench::kPairs, run(inPlace, 0), run(replaced, 1))) {
            state.SkipWithError("write failed");
            return;
        }
        bench::ReportRatio(state, "inplace_cpu_ratio", processor[0], processor[1]);
        bench::ReportRatio(state, "inplace_ratio", wall[0], wall[1]);
        state.counters["inplace_ms"] = bench::MedianOf(wall[0]) * 1e3;
        state.counters["rename_ms"] = bench::MedianOf(wall[1]) * 1e3;
        state.SetIterationTime(bench::MedianOf(wall[0]));
    }
}
BENCHMARK(BM_IniInPlaceBesideRenamePaired)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Writes the text into a new file beside the ini file and renames it over the file, kWrites times;
// `sync`: the new file is flushed to the disk before the rename.
void PlainWriteRename(benchmark::State& state, bool sync)
{
    const SmallIniFile file;
    std::string text;
    {
        std::ifstream in(file.Path());
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::string temporary = file.Path() + ".new";
    for (auto _ : state) {
        for (int i = 0; i < kWrites; ++i) {
            const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            const bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                                 (!sync || ::fsync(fd) == 0);
            if (fd >= 0)
                ::close(fd);
            if (!written || std::rename(temporary.c_str(), file.Path().c_str()) != 0) {
                state.SkipWithError("write or rename failed");
                return;
            }
        }
    }
}

void BM_PlainWriteRenameSmallFile1000(benchmark::State& state) { PlainWriteRename(state, false); }
BENCHMARK(BM_PlainWriteRenameSmallFile1000)->Unit(benchmark::kMillisecond);

void BM_PlainWriteSyncRenameSmallFile1000(benchmark::State& state) { PlainWriteRename(state, true); }
BENCHMARK(BM_PlainWriteSyncRenameSmallFile1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
