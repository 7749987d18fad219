// Writes of a store beside readers in other processes: 8 reader processes read a 3.2 MB ini file
// again and again (each read holds the file's read lock while it reads, and their reads overlap)
// while this process writes a key of it. A writer that waited for a moment without any reader
// would never get in; the counters say how many of the writes got in ("written", the goal: all)
// and how many waited out the lock's bound and failed ("failed"); the time is that of one write.
#include "ksclb/Ini.h"

#include "BenchFolder.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <new>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using bench::BenchFolder;

const bool g_private = bench::UsePrivateEnvironment();

constexpr int kReaders = 8;

// What the reader processes and this one share: the sign to stop, and how many readers have
// read once (the writes start when all of them read).
struct Shared {
    std::atomic<bool> stop{false};
    std::atomic<int> reading{0};
};

// A mapping shared with the children that fork makes.
class SharedPage {
public:
    SharedPage()
        : m_page(::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0))
    {
        if (m_page != MAP_FAILED)
            m_shared = new (m_page) Shared;
    }
    ~SharedPage()
    {
        if (m_page != MAP_FAILED)
            ::munmap(m_page, sizeof(Shared));
    }
    SharedPage(const SharedPage&) = delete;
    SharedPage& operator=(const SharedPage&) = delete;

    Shared* Get() const { return m_shared; }

private:
    void* m_page;
    Shared* m_shared = nullptr;
};

// The reader processes: each reads the last key again and again until it is told to stop. They
// are stopped and waited for with this object.
class ReaderProcesses {
public:
    ReaderProcesses(const std::string& path, Shared& shared) : m_shared(shared)
    {
        for (int r = 0; r < kReaders; ++r) {
            const pid_t pid = ::fork();
            if (pid == 0)
                ::_exit(Read(path, shared));
            if (pid > 0)
                m_pids.push_back(pid);
        }
    }
    ~ReaderProcesses()
    {
        m_shared.stop = true;
        for (const pid_t pid : m_pids) {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }
    ReaderProcesses(const ReaderProcesses&) = delete;
    ReaderProcesses& operator=(const ReaderProcesses&) = delete;

    bool Started() const { return m_pids.size() == kReaders; }
    // Waits until every reader has read once: false when one could not read.
    bool WaitUntilReading() const
    {
        for (int look = 0; look < 100000 && m_shared.reading.load() < kReaders; ++look)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        return m_shared.reading.load() == kReaders;
    }

private:
    static int Read(const std::string& path, Shared& shared)
    {
        char value[256];
        int length = sizeof value;
        if (ini_read_string(path.c_str(), "Section319", "Key99", value, &length) != 0)
            return 1;
        ++shared.reading;
        while (!shared.stop.load()) {
            length = sizeof value;
            (void)ini_read_string(path.c_str(), "Section319", "Key99", value, &length);
        }
        return 0;
    }

    Shared& m_shared;
    std::vector<pid_t> m_pids;
};

// 320 sections of 100 keys: 3.2 MB.
void WriteLargeIni(const std::string& path)
{
    std::ofstream out(path);
    for (int s = 0; s < 320; ++s) {
        out << "[Section" << s << "]\n";
        for (int k = 0; k < 100; ++k)
            out << "Key" << k << "=value of key " << k << " in section " << s
                << " ......................................................\n";
    }
}

void BM_IniWritesBesideEightReaderProcesses(benchmark::State& state)
{
    BenchFolder folder("bench_store_starve");
    const std::string path = (folder.Path() / "large.ini").string();
    WriteLargeIni(path);
    const SharedPage page;
    if (page.Get() == nullptr) {
        state.SkipWithError("no shared page");
        return;
    }
    const ReaderProcesses readers(path, *page.Get());
    if (!readers.Started() || !readers.WaitUntilReading()) {
        state.SkipWithError("the reader processes did not read");
        return;
    }
    long written = 0;
    long failed = 0;
    int round = 0;
    for (auto _ : state) {
        const std::string value = "changed " + std::to_string(round++);
        if (ini_write_string(path.c_str(), "Section160", "Key50", value.c_str()) == 0)
            ++written;
        else
            ++failed;
    }
    state.counters["written"] = static_cast<double>(written);
    state.counters["failed"] = static_cast<double>(failed);
}
BENCHMARK(BM_IniWritesBesideEightReaderProcesses)->Iterations(8)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
