/*
 * Checks how much memory the library sets aside according to AllocMByte and AllocProg in ks.ksini,
 * and in which blocks. The reserve at load time is settled before test code runs, so the parent
 * writes the ini first and a child process then compares the result. For explicit calls the
 * allocator is replaced by a recorder, so gigabytes are counted without being taken.
 */
#include "ksclb/KsLib.h"

#include "TestSupport.h"

#include "platform/win/ModulePath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ksclb::test;

namespace {

constexpr size_t kMiB = 1024 * 1024;
constexpr size_t kGiB = 1024 * kMiB;

// Grows with every recorded call, in call order, so it has to be cleared between two checks.
std::vector<size_t> requests;

// Gives the same static byte for each request: not null, so the block counts as obtained, but
// nothing may be written to it.
void* Record(size_t bytes)
{
    requests.push_back(bytes);
    static char block;
    return &block;
}

std::string ProgramName()
{
    const std::string path = platform::win::GetProgramPath();
    return path.substr(path.rfind('/') + 1);
}

} // namespace

TEST(KsLib, ReserveAtLoad)
{
    if (!InChild()) {
        // ini may point into the strings program and upper, which therefore have to outlive the
        // loop unchanged.
        struct Case { const char* ini; size_t bytes; };
        const std::string program = "[System]\nAllocMByte=3\nAllocProg=" + ProgramName() + "\n";
        std::string name = ProgramName();
        for (char& c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const std::string upper = "[System]\nAllocMByte=3\nAllocProg=" + name + "\n";
        const Case cases[] = {
            {"[System]\nAllocMByte=3\nAllocProg=\n", 3 * kMiB}, // every program
            {"[System]\nAllocMByte=3\n", 0},                  // no AllocProg: none
            {program.c_str(), 3 * kMiB},
            {upper.c_str(), 3 * kMiB}, // the name in any case
            {"[System]\nAllocMByte=3\nAllocProg=other\n", 0},
            {"[System]\nAllocMByte=0\nAllocProg=\n", 0},
            {"[System]\nAllocMByte=-4\nAllocProg=\n", 0},
        };
        for (const Case& c : cases) {
            SuiteSetup setup(c.ini);
            Environment env = setup.Env();
            env["KSCLB_EXPECT_RESERVE"] = std::to_string(c.bytes);
            const ChildResult child = RunThisTestInChild(env);
            EXPECT_TRUE(child.Passed()) << c.ini << child.output;
        }
        return;
    }
    EXPECT_EQ(ksclb::LoadTimeReserve(), std::stoull(std::getenv("KSCLB_EXPECT_RESERVE")));
}

TEST(KsLib, ReserveBlocksAndTheirLimit)
{
    if (!InChild()) {
        SuiteSetup setup("[System]\nAllocMByte=2500\nAllocProg=KtHxmExport\n");
        const ChildResult child = setup.Run();
        EXPECT_TRUE(child.Passed()) << child.output;
        return;
    }
    // Set after loading, so just the explicit calls below are recorded.
    ksclb::SetReserveAllocator(Record);
    EXPECT_EQ(ksclb::LoadTimeReserve(), 0u); // meant for another program
    // Each full 1000 of AllocMByte becomes one block of 1 GiB and the rest one block in MiB: 2500
    // gives two blocks and 500 MiB.
    EXPECT_EQ(ksclb::ReserveMemory("kthxmexport"), 2 * kGiB + 500 * kMiB);
    EXPECT_EQ(requests, (std::vector<size_t>{kGiB, kGiB, 500 * kMiB}));
    requests.clear();
    EXPECT_EQ(ksclb::ReserveMemory("other"), 0u);
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(ksclb::ReserveMemory(""), 2 * kGiB + 500 * kMiB); // program not known: no comparison
    requests.clear();

    // More than a 32-bit process could hold is cut to 4095 megabytes.
    WriteFile(ChildDir() + "/config/ks.ksini", "[System]\nAllocMByte=9999\nAllocProg=\n");
    // The ini is read anew by each call. 9999 is cut to 4095, which makes four blocks and 95 MiB.
    EXPECT_EQ(ksclb::ReserveMemory("x"), 4 * kGiB + 95 * kMiB);
    EXPECT_EQ(requests, (std::vector<size_t>{kGiB, kGiB, kGiB, kGiB, 95 * kMiB}));
    requests.clear();
    WriteFile(ChildDir() + "/config/ks.ksini", "[System]\nAllocMByte=2000\nAllocProg=\n");
    ksclb::SetReserveAllocator([](size_t) -> void* { return nullptr; });
    EXPECT_EQ(ksclb::ReserveMemory("x"), 0u); // blocks that cannot be had are skipped
    ksclb::SetReserveAllocator(nullptr);
}
