// The archive layer's speed on an export-sized document: about 10 MB of XML-like text zipped
// with and without the password, beside plain zlib deflate of the same bytes at the same level
// (the floor the archive layer adds to); and its speed with many small entries (10,000 and
// 160,000), whose time per entry (counter us_per_entry) must not grow with their number.
#include "platform/zip/ZipArchive.h"

#include "BenchFolder.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::zip::CZipArchive;
using platform::zip::CZipMemFile;

const std::string& Document()
{
    static const std::string text = [] {
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KeltoDataExchange>\n";
        for (int id = 1; xml.size() < 10 * 1000 * 1000; ++id) {
            xml += "  <IWall ID=\"" + std::to_string(id) + "\">\n";
            xml += "    <Length>" + std::to_string(id * 3.25 + 0.5) + "</Length>\n";
            xml += "    <Height>" + std::to_string(250 + id % 40) + ".000000</Height>\n";
            xml += "    <Name>Außenwand " + std::to_string(id % 113) + "</Name>\n";
            xml += "    <RoomReferenceIDs><RoomReference><RoomReferenceID>" +
                   std::to_string(id * 7 % 1000) + "</RoomReferenceID></RoomReference></RoomReferenceIDs>\n";
            xml += "  </IWall>\n";
        }
        return xml + "</KeltoDataExchange>\n";
    }();
    return text;
}

const fs::path& Folder()
{
    static const bench::BenchFolder folder("bench-zip");
    return folder.Path();
}

void ZipDocument(benchmark::State& state, bool withPassword)
{
    const std::string& text = Document();
    CZipMemFile memory(1024);
    memory.Write(text.data(), text.size());
    const std::string target = (Folder() / "Export.hxm").string();
    const std::string password(99, 'k');
    for (auto _ : state) {
        CZipArchive archive;
        archive.Open(target, CZipArchive::zipCreate, 0);
        if (withPassword)
            archive.SetPassword(password);
        archive.AddNewFile(memory, "Export.xml", CZipArchive::levelDefault, 7, 0x10000);
        archive.Close(0, false);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["ratio"] = static_cast<double>(fs::file_size(target)) / static_cast<double>(text.size());
}

void BM_ZipArchive(benchmark::State& state)
{
    ZipDocument(state, false);
}

void BM_ZipArchiveWithPassword(benchmark::State& state)
{
    ZipDocument(state, true);
}

void BM_ZlibDeflate(benchmark::State& state)
{
    const std::string& text = Document();
    std::vector<Bytef> out(compressBound(static_cast<uLong>(text.size())));
    uLongf size = 0;
    for (auto _ : state) {
        size = static_cast<uLongf>(out.size());
        if (compress2(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()),
                      static_cast<uLong>(text.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
            state.SkipWithError("compress2 failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["ratio"] = static_cast<double>(size) / static_cast<double>(text.size());
}

// Adds state.range(0) small entries of a few bytes each (as the macro texts of windows or small
// object files are) and writes the archive; the time covers adding and writing.
void BM_ZipManyEntries(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<std::string> names;
    names.reserve(count);
    for (std::size_t n = 0; n < count; ++n)
        names.push_back("objekte/gruppe-" + std::to_string(n % 97) + "/objekt-" + std::to_string(n) + ".q3x");
    CZipMemFile memory(64);
    const std::string content = "Q3X object";
    memory.Write(content.data(), content.size());
    const std::string target = (Folder() / "Many.hxm").string();
    for (auto _ : state) {
        CZipArchive archive;
        archive.Open(target, CZipArchive::zipCreate, 0);
        for (const std::string& name : names)
            archive.AddNewFile(memory, name, CZipArchive::levelStore, 7, 0x10000);
        archive.Close(0, false);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
    state.counters["us_per_entry"] = benchmark::Counter(static_cast<double>(state.iterations() * count) * 1e-6,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_ZipManyEntries)->Arg(10000)->Arg(160000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ZlibDeflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZipArchive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZipArchiveWithPassword)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
