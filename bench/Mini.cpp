// A cached ini file of 10,000 entries (100 sections of 100 keys): mini_open, reading every key,
// writing one and mini_close, beside a plain std::ifstream scan of the file plus a plain write of
// the same file. The goal: the cached file costs at most three times the plain scan and write;
// BM_MiniBesidePlainScanAndWrite runs the two side by side in pairs (bench/PairedRatio.h) and
// reports mini_ratio, the median of the pairs' ratios (with its quartiles mini_ratio_q1 and
// mini_ratio_q3; mini_ratio_subject_ms and mini_ratio_floor_ms the median times).
// mini_close makes its write durable (flushed to the disk, then renamed over the file); the
// plain loop with the same durable write shows how much of the difference the disk's flush is.
// New sections: 5,000 / 10,000 / 20,000 sections written into a new file's cache (the cost of a
// section should not grow with the sections before it), and new sections written into the cache
// of a file of 100,000 sections (a section that the unchanged file does not hold is not looked
// for in it again).
#include "ksclb/Mini.h"

#include "BenchFolder.h"
#include "PairedRatio.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using bench::BenchFolder;

const bool g_private = bench::UsePrivateEnvironment();

constexpr int kSections = 100;
constexpr int kKeysPerSection = 100;

class IniFile {
public:
    IniFile()
    {
        m_path = m_folder.Path() / "bench.ini";
        std::ofstream out(m_path);
        for (int s = 0; s < kSections; ++s) {
            m_sections.push_back("Section" + std::to_string(s));
            out << (s == 0 ? "" : "\n\n") << "[" << m_sections.back() << "]";
            for (int k = 0; k < kKeysPerSection; ++k)
                out << "\nKey" << k << "=value of key " << k << " in section " << s;
        }
        for (int k = 0; k < kKeysPerSection; ++k)
            m_keys.push_back("Key" + std::to_string(k));
    }
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    std::string Folder() const { return m_folder.Path().string(); }
    const std::string& Path() const { return m_path; }
    const std::vector<std::string>& Sections() const { return m_sections; }
    const std::vector<std::string>& Keys() const { return m_keys; }

private:
    BenchFolder m_folder{"bench_mini"};
    std::string m_path;
    std::vector<std::string> m_sections;
    std::vector<std::string> m_keys;
};

const IniFile& File()
{
    static const IniFile file;
    return file;
}

// The cached file opened, every key read, one written and the file closed: an error, or empty.
std::string MiniRoundTrip(const IniFile& file)
{
    char buffer[256];
    MINI_HANDLE h = mini_open(file.Folder().c_str(), "bench.ini", 0);
    if (h == nullptr)
        return "not opened";
    std::string error;
    for (const std::string& section : file.Sections()) {
        for (const std::string& key : file.Keys()) {
            int length = sizeof buffer;
            if (mini_read_string(h, section.c_str(), key.c_str(), buffer, &length) != 0)
                error = "key not found";
        }
    }
    mini_write_string(h, "Section50", "Key50", "value of key 50 in section 50");
    if (mini_close(&h) != 1)
        error = "not written";
    return error;
}

void BM_MiniOpenReadAllWriteOneClose(benchmark::State& state)
{
    const IniFile& file = File();
    for (auto _ : state) {
        const std::string error = MiniRoundTrip(file);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kSections * kKeysPerSection);
}

// The file's lines scanned and their text gathered.
std::string PlainScan(const IniFile& file)
{
    std::ifstream in(file.Path());
    std::string line;
    std::ostringstream text;
    size_t values = 0;
    while (std::getline(in, line)) {
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
            values += line.size() - equals;
        text << line << '\n';
    }
    benchmark::DoNotOptimize(values);
    return text.str();
}

void PlainScanAndWrite(const IniFile& file)
{
    std::ofstream out(file.Folder() + "/plain.ini", std::ios::trunc);
    out << PlainScan(file);
}

void BM_PlainScanAndWrite(benchmark::State& state)
{
    const IniFile& file = File();
    for (auto _ : state)
        PlainScanAndWrite(file);
    state.SetItemsProcessed(state.iterations() * kSections * kKeysPerSection);
}

void BM_MiniBesidePlainScanAndWrite(benchmark::State& state)
{
    const IniFile& file = File();
    std::string error;
    bench::TimePairs(
        state, "mini_ratio", {},
        [&] {
            const std::string failed = MiniRoundTrip(file);
            error = error.empty() ? failed : error;
        },
        [&] { PlainScanAndWrite(file); });
    if (!error.empty())
        state.SkipWithError(error.c_str());
}

// The same, with the write made durable as mini_close makes it: a new file, flushed to the
// disk, renamed over the old one. What the flush costs on this disk shows here.
void BM_PlainScanAndSyncedWrite(benchmark::State& state)
{
    const IniFile& file = File();
    const std::string copy = file.Folder() + "/plain.ini";
    const std::string sibling = copy + ".new";
    for (auto _ : state) {
        const std::string text = PlainScan(file);
        const int fd = ::open(sibling.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                             ::fsync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        if (!written || ::rename(sibling.c_str(), copy.c_str()) != 0) {
            state.SkipWithError("not written");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kSections * kKeysPerSection);
}

std::string SectionName(int n)
{
    return "New" + std::to_string(n);
}

void BM_MiniNewSections(benchmark::State& state)
{
    const BenchFolder folder("bench_mini_new");
    const std::string path = (folder.Path() / "new.ini").string();
    const int sections = static_cast<int>(state.range(0));
    for (auto _ : state) {
        MINI_HANDLE h = mini_open(nullptr, path.c_str(), 0);
        if (h == nullptr) {
            state.SkipWithError("not opened");
            break;
        }
        for (int s = 0; s < sections; ++s) {
            if (mini_write_string(h, SectionName(s).c_str(), "Key", "value") != 0)
                state.SkipWithError("not written");
        }
        mini_close_ex(&h);
    }
    state.SetItemsProcessed(state.iterations() * sections);
}

// A file of 100,000 sections of one key each.
class LargeIniFile {
public:
    static constexpr int kSections = 100000;
    LargeIniFile()
    {
        m_path = (m_folder.Path() / "large.ini").string();
        std::ofstream out(m_path);
        for (int s = 0; s < kSections; ++s)
            out << (s == 0 ? "" : "\n\n") << "[Section" << s << "]\nKey=value of section " << s;
    }
    LargeIniFile(const LargeIniFile&) = delete;
    LargeIniFile& operator=(const LargeIniFile&) = delete;

    const std::string& Path() const { return m_path; }

private:
    BenchFolder m_folder{"bench_mini_large"};
    std::string m_path;
};

void BM_MiniNewSectionsIntoLargeFile(benchmark::State& state)
{
    static const LargeIniFile file;
    constexpr int kNew = 100;
    for (auto _ : state) {
        state.PauseTiming();
        MINI_HANDLE h = mini_open(nullptr, file.Path().c_str(), 0);
        state.ResumeTiming();
        if (h == nullptr) {
            state.SkipWithError("not opened");
            break;
        }
        for (int s = 0; s < kNew; ++s) {
            if (mini_write_string(h, SectionName(s).c_str(), "Key", "value") != 0)
                state.SkipWithError("not written");
        }
        state.PauseTiming();
        mini_close_ex(&h);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kNew);
}

} // namespace

BENCHMARK(BM_MiniNewSections)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MiniNewSectionsIntoLargeFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MiniOpenReadAllWriteOneClose)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainScanAndWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainScanAndSyncedWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MiniBesidePlainScanAndWrite)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

BENCHMARK_MAIN();
