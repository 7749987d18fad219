// Reading env text with CKSEnv::ReadString beside a plain parse of the same bytes (lines split,
// comments skipped, name and value split at '=', braces on a stack, pairs copied into
// std::string), at 2 MB and 20 MB of generated text (blocks 4 deep, comments, wrapped lines,
// escapes); and writing the 20 MB tree back with WriteString. BM_EnvReadBesidePlainParse runs
// the read and the plain parse of the 20 MB in pairs (PairedRatio.h): the ratio env_read_ratio
// with its quartiles.
#include "ksclb/KSEnv.h"

#include "PairedRatio.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

using KS::CKSEnv;

// An env text of about `bytes` bytes.
std::string Generate(size_t bytes)
{
    std::string text = "; generated env text\n";
    // The size is checked only between sections, so the text ends with a complete section and
    // overshoots the request by less than one of them.
    for (int s = 0; text.size() < bytes; ++s) {
        text += "[Section" + std::to_string(s) + "]\n";
        text += "; the values of section " + std::to_string(s) + "\n";
        for (int a = 0; a < 10; ++a) {
            text += "  Block" + std::to_string(a) + " ={\n";
            for (int b = 0; b < 4; ++b) {
                text += "    Inner" + std::to_string(b) + " ={\n";
                for (int c = 0; c < 3; ++c) {
                    text += "      Deep" + std::to_string(c) + " ={\n";
                    // Each loop has decimal places of its own, so no number repeats: s=2, a=3,
                    // b=1, c=2 gives 2312.
                    text += "        Number =" + std::to_string(s * 1000 + a * 100 + b * 10 + c) + "\n";
                    text += "        Real =3.14159265358979\n";
                    text += "        ; a comment inside\n";
                    text += "        Text =first line<<\\n>>second line with some words in it\n";
                    // The escaped backslash before the line end stays in the text as the mark of a
                    // wrapped line; the second half has no '=' of its own.
                    text += "        Long =a value that goes on for a while and is broken here \\\n"
                            "into a second physical line that continues the value\n";
                    text += "      }\n";
                }
                text += "      Name =inner " + std::to_string(b) + "\n";
                text += "    }\n";
            }
            text += "  }\n";
        }
    }
    return text;
}

// Generates a size on first request and keeps it, so the benchmarks of one size work on the same
// bytes. The returned reference stays valid when another size is added, because a map does not
// move its elements.
const std::string& Text(size_t megabytes)
{
    static std::map<size_t, std::string> texts;
    auto it = texts.find(megabytes);
    if (it == texts.end())
        it = texts.emplace(megabytes, Generate(megabytes * 1000 * 1000)).first;
    return it->second;
}

// The plain parse: what any reader of this format must do at least.
size_t PlainParse(std::string_view text)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    std::vector<std::string> stack;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // A last line without a line end runs to the end of the text; the step past it then ends
        // the loop.
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == ';')
            continue;
        line.remove_prefix(first);
        // A section header only ends the line's handling; a closing brace drops the innermost open
        // block, and a surplus one is ignored.
        if (line[0] == '[' || line[0] == '}') {
            if (line[0] == '}' && !stack.empty())
                stack.pop_back();
            continue;
        }
        const size_t equal = line.find('=');
        // The second half of a wrapped value ends here, so the pair for Long keeps only its first
        // physical line, with the backslash.
        if (equal == std::string_view::npos)
            continue;
        std::string_view value = line.substr(equal + 1);
        std::string name(line.substr(0, equal));
        // A block opens only when the brace directly follows the '='. Otherwise the line becomes a
        // pair, taken as it stands: "Number =7" gives the name "Number " with its blank and the
        // value "7".
        if (!value.empty() && value[0] == '{') {
            stack.push_back(std::move(name));
            continue;
        }
        pairs.emplace_back(std::move(name), std::string(value));
    }
    return pairs.size();
}

// Reads the text into a new env; false when ReadString failed.
bool ReadEnv(const std::string& text)
{
    CKSEnv* env = CKSEnv::CreateEnv(0, nullptr);
    const bool read = env->ReadString(text.c_str(), CKSEnv::ENV_READ_AUTO) == 0;
    CKSEnv::DestroyEnv(env, false);
    return read;
}

void BM_EnvReadString(benchmark::State& state)
{
    // The argument is in megabytes. Fetching the text before the loop keeps its generation out of
    // the measured time.
    const std::string& text = Text(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        if (!ReadEnv(text))
            state.SkipWithError("ReadString failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_EnvReadBesidePlainParse(benchmark::State& state)
{
    const std::string& text = Text(static_cast<size_t>(state.range(0)));
    bool read = true;
    // ReadEnv stands left of the && so that it still runs after an earlier failure; the other way
    // round, later pairs would time a skipped read.
    bench::TimePairs(
        state, "env_read_ratio", {}, [&] { read = ReadEnv(text) && read; },
        [&text] { benchmark::DoNotOptimize(PlainParse(text)); });
    if (!read)
        state.SkipWithError("ReadString failed");
}

void BM_PlainParse(benchmark::State& state)
{
    const std::string& text = Text(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainParse(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The tree is read once before the loop, so the time covers only writing it, measuring the
// result's length and freeing it.
void BM_EnvWriteString(benchmark::State& state)
{
    const std::string& text = Text(static_cast<size_t>(state.range(0)));
    CKSEnv* env = CKSEnv::CreateEnv(0, nullptr);
    env->ReadString(text.c_str(), CKSEnv::ENV_READ_AUTO);
    size_t written = 0;
    for (auto _ : state) {
        char* out = env->WriteString(true);
        if (out == nullptr)
            state.SkipWithError("WriteString failed");
        // SkipWithError does not leave the loop body, so a null result is replaced by an empty
        // text before its length is taken.
        written = std::string_view(out != nullptr ? out : "").size();
        CKSEnv::FreeString(out);
    }
    CKSEnv::DestroyEnv(env, false);
    // The rate counts the bytes written, not those of the text read.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * written));
}

} // namespace

BENCHMARK(BM_PlainParse)->Arg(2)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnvReadString)->Arg(2)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnvWriteString)->Arg(20)->Unit(benchmark::kMillisecond);
// TimePairs does the repeating, so the library is held to one iteration and takes the reported
// time instead of its own clock.
BENCHMARK(BM_EnvReadBesidePlainParse)->Arg(20)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_MAIN();
