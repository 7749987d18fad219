// CKSString beside std::string: appending, copying (shared and written), search, replace-all
// and comparison in the "C" locale and in an ICU German locale. The *BesideStdString entries run
// the same work on both in pairs (PairedRatio.h): the ratios append_ratio, append_text_ratio and
// replace_all_ratio (CKSString / std::string) with their quartiles.
//
// Both run on a heap that keeps the memory it is given back (main): glibc otherwise maps blocks
// above a bound anew and unmaps them (or trims its heap) when they are freed, and moves that bound
// as blocks come and go. Whether a side wrote to fresh pages, a page fault each (dear on a virtual
// machine), then depended on what ran before it, and the ratios measured the page faults (one side
// 20 times the other's time, either way round) instead of the strings' code.
#include "ksStandard/KSString.h"

#include "PairedRatio.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <malloc.h>
#include <string>

using KS::CKSString;

namespace {

constexpr long kAppendCount = 1000000;
constexpr std::size_t kMegabyte = 1 << 20;

// 1 MB of words with "needle" every 64 bytes, and a last, single "haystack-end".
std::string MegabyteText()
{
    std::string text;
    text.reserve(kMegabyte + 64);
    while (text.size() + 64 < kMegabyte)
        text += "Lorem ipsum dolor sit amet, Grüße aus Köln, needle et cetera ... ";
    text += "haystack-end";
    return text;
}

const std::string& Text()
{
    static const std::string text = MegabyteText();
    return text;
}

// --- append ---------------------------------------------------------------------------------

const char* Data(const CKSString& text)
{
    return text.c_str();
}

const char* Data(const std::string& text)
{
    return text.data();
}

// A new text of kAppendCount characters, appended one by one.
template <class Text>
void AppendCharacters()
{
    Text s;
    for (long i = 0; i < kAppendCount; ++i)
        s += 'x';
    benchmark::DoNotOptimize(Data(s));
}

// A new text of kAppendCount characters, appended ten at a time.
template <class Text>
void AppendTens()
{
    Text s;
    for (long i = 0; i < kAppendCount / 10; ++i)
        s += "0123456789";
    benchmark::DoNotOptimize(Data(s));
}

void BM_Append_CKSString(benchmark::State& state)
{
    for (auto _ : state)
        AppendCharacters<CKSString>();
    state.SetItemsProcessed(state.iterations() * kAppendCount);
}
BENCHMARK(BM_Append_CKSString)->Unit(benchmark::kMillisecond);

void BM_Append_StdString(benchmark::State& state)
{
    for (auto _ : state)
        AppendCharacters<std::string>();
    state.SetItemsProcessed(state.iterations() * kAppendCount);
}
BENCHMARK(BM_Append_StdString)->Unit(benchmark::kMillisecond);

// Each run of a pair does its work this many times: a few hundred milliseconds, long enough
// that a run is not one slice of a busy processor.
constexpr int kPairedRepeats = 40;

std::function<void()> Repeated(const std::function<void()>& work)
{
    return [work] {
        for (int repeat = 0; repeat < kPairedRepeats; ++repeat)
            work();
    };
}

void BM_AppendBesideStdString(benchmark::State& state)
{
    bench::TimePairs(state, "append_ratio", {}, Repeated(AppendCharacters<CKSString>),
                     Repeated(AppendCharacters<std::string>));
}
BENCHMARK(BM_AppendBesideStdString)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// The same appends into a text whose block is already large enough (Clear keeps the capacity):
// the cost per character without allocating or touching fresh memory.
void BM_AppendWarm_CKSString(benchmark::State& state)
{
    CKSString s;
    s.Reserve(kAppendCount + 1);
    for (auto _ : state) {
        s.Clear();
        for (long i = 0; i < kAppendCount; ++i)
            s += 'x';
        benchmark::DoNotOptimize(s.c_str());
    }
    state.SetItemsProcessed(state.iterations() * kAppendCount);
}
BENCHMARK(BM_AppendWarm_CKSString)->Unit(benchmark::kMillisecond);

void BM_AppendWarm_StdString(benchmark::State& state)
{
    std::string s;
    s.reserve(kAppendCount + 1);
    for (auto _ : state) {
        s.clear();
        for (long i = 0; i < kAppendCount; ++i)
            s += 'x';
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(state.iterations() * kAppendCount);
}
BENCHMARK(BM_AppendWarm_StdString)->Unit(benchmark::kMillisecond);

// Many short texts of 100 characters: the cost per append without large reallocations.
void BM_AppendShort_CKSString(benchmark::State& state)
{
    for (auto _ : state) {
        for (int n = 0; n < 1000; ++n) {
            CKSString s;
            for (int i = 0; i < 100; ++i)
                s += 'x';
            benchmark::DoNotOptimize(s.c_str());
        }
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_AppendShort_CKSString)->Unit(benchmark::kMicrosecond);

void BM_AppendShort_StdString(benchmark::State& state)
{
    for (auto _ : state) {
        for (int n = 0; n < 1000; ++n) {
            std::string s;
            for (int i = 0; i < 100; ++i)
                s += 'x';
            benchmark::DoNotOptimize(s.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_AppendShort_StdString)->Unit(benchmark::kMicrosecond);

void BM_AppendText_CKSString(benchmark::State& state)
{
    for (auto _ : state)
        AppendTens<CKSString>();
    state.SetItemsProcessed(state.iterations() * kAppendCount);
}
BENCHMARK(BM_AppendText_CKSString)->Unit(benchmark::kMillisecond);

void BM_AppendText_StdString(benchmark::State& state)
{
    for (auto _ : state)
        AppendTens<std::string>();
    state.SetItemsProcessed(state.iterations() * kAppendCount);
}
BENCHMARK(BM_AppendText_StdString)->Unit(benchmark::kMillisecond);

void BM_AppendTextBesideStdString(benchmark::State& state)
{
    bench::TimePairs(state, "append_text_ratio", {}, Repeated(AppendTens<CKSString>), Repeated(AppendTens<std::string>));
}
BENCHMARK(BM_AppendTextBesideStdString)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// --- copy and copy-on-write ------------------------------------------------------------------

// Argument: length of the text copied.
void BM_Copy_CKSString(benchmark::State& state)
{
    const CKSString source(Text().substr(0, static_cast<std::size_t>(state.range(0))).c_str());
    for (auto _ : state) {
        CKSString copy(source);
        benchmark::DoNotOptimize(copy.c_str());
    }
}
BENCHMARK(BM_Copy_CKSString)->Arg(16)->Arg(kMegabyte);

void BM_Copy_StdString(benchmark::State& state)
{
    const std::string source = Text().substr(0, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::string copy(source);
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_Copy_StdString)->Arg(16)->Arg(kMegabyte);

// A copy that is then written once: the shared block is duplicated on the write.
void BM_CopyThenWrite_CKSString(benchmark::State& state)
{
    const CKSString source(Text().substr(0, static_cast<std::size_t>(state.range(0))).c_str());
    for (auto _ : state) {
        CKSString copy(source);
        copy[0L] = 'X';
        benchmark::DoNotOptimize(copy.c_str());
    }
}
BENCHMARK(BM_CopyThenWrite_CKSString)->Arg(16)->Arg(kMegabyte);

void BM_CopyThenWrite_StdString(benchmark::State& state)
{
    const std::string source = Text().substr(0, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::string copy(source);
        copy[0] = 'X';
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_CopyThenWrite_StdString)->Arg(16)->Arg(kMegabyte);

// --- search and replace on 1 MB ----------------------------------------------------------------

void BM_Find_CKSString(benchmark::State& state)
{
    const CKSString text(Text().c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(text.Find("haystack-end"));
    state.SetBytesProcessed(state.iterations() * static_cast<long>(Text().size()));
}
BENCHMARK(BM_Find_CKSString);

void BM_Find_StdString(benchmark::State& state)
{
    const std::string& text = Text();
    for (auto _ : state)
        benchmark::DoNotOptimize(text.find("haystack-end"));
    state.SetBytesProcessed(state.iterations() * static_cast<long>(Text().size()));
}
BENCHMARK(BM_Find_StdString);

// Every "needle" replaced by "pin", then every "pin" by "thread".
void ReplaceTwice(const CKSString& source)
{
    CKSString text(source);
    benchmark::DoNotOptimize(text.Replace("needle", "pin"));
    benchmark::DoNotOptimize(text.Replace("pin", "thread"));
}

void BM_ReplaceAll_CKSString(benchmark::State& state)
{
    const CKSString source(Text().c_str());
    for (auto _ : state)
        ReplaceTwice(source);
    state.SetBytesProcessed(state.iterations() * 2 * static_cast<long>(Text().size()));
}
BENCHMARK(BM_ReplaceAll_CKSString)->Unit(benchmark::kMillisecond);

// The usual single-pass replace-all of std::string: find, append the piece before, append.
std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to)
{
    std::string result;
    result.reserve(text.size());
    std::size_t read = 0;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, read)) {
        result.append(text, read, at - read);
        result += to;
        read = at + from.size();
    }
    result.append(text, read);
    return result;
}

void ReplaceTwice(const std::string& source)
{
    std::string text = ReplaceAll(source, "needle", "pin");
    text = ReplaceAll(text, "pin", "thread");
    benchmark::DoNotOptimize(text.data());
}

void BM_ReplaceAll_StdString(benchmark::State& state)
{
    for (auto _ : state)
        ReplaceTwice(Text());
    state.SetBytesProcessed(state.iterations() * 2 * static_cast<long>(Text().size()));
}
BENCHMARK(BM_ReplaceAll_StdString)->Unit(benchmark::kMillisecond);

void BM_ReplaceAllBesideStdString(benchmark::State& state)
{
    const CKSString source(Text().c_str());
    bench::TimePairs(
        state, "replace_all_ratio", {}, Repeated([&source] { ReplaceTwice(source); }),
        Repeated([] { ReplaceTwice(Text()); }));
}
BENCHMARK(BM_ReplaceAllBesideStdString)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// --- comparison ---------------------------------------------------------------------------------

// Two texts of range(0) bytes that differ in their last character.
std::pair<std::string, std::string> ComparedTexts(long length)
{
    std::string a = Text().substr(0, static_cast<std::size_t>(length));
    std::string b = a;
    b.back() = a.back() == 'x' ? 'y' : 'x';
    return {a, b};
}

void CompareIn(benchmark::State& state, const char* locale)
{
    CKSString::SetLocale(locale);
    const auto [a, b] = ComparedTexts(state.range(0));
    const CKSString left(a.c_str());
    const CKSString right(b.c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(left.Compare(right.c_str()));
    CKSString::SetLocale("C");
}

void BM_Compare_CKSString_C(benchmark::State& state)
{
    CompareIn(state, "C");
}
BENCHMARK(BM_Compare_CKSString_C)->Arg(16)->Arg(1024);

void BM_Compare_CKSString_German(benchmark::State& state)
{
    CompareIn(state, "de_DE");
}
BENCHMARK(BM_Compare_CKSString_German)->Arg(16)->Arg(1024);

void BM_Compare_StdString(benchmark::State& state)
{
    const auto [a, b] = ComparedTexts(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(a.compare(b));
}
BENCHMARK(BM_Compare_StdString)->Arg(16)->Arg(1024);

// Blocks of any size come from the heap, and the heap is never trimmed: a block freed by one run
// is the next run's, on either side.
void KeepFreedMemory()
{
    constexpr int kLargest = 1 << 30;
    mallopt(M_MMAP_THRESHOLD, kLargest);
    mallopt(M_TRIM_THRESHOLD, kLargest);
}

} // namespace

int main(int argc, char** argv)
{
    KeepFreedMemory();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
