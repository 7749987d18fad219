// Library start-up: the memory reserve that the configuration asks for.
#include "ksclb/KsLib.h"

#include "ksclb/Ini.h"
#include "ksclb/KsInternal.h"

#include "platform/win/ModulePath.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

namespace ksclb {

namespace {

constexpr size_t kMiB = 1024 * 1024;
constexpr size_t kGiB = 1024 * kMiB;
constexpr long kLargestReserveMByte = 4095;

void* DefaultReserveAllocator(size_t bytes)
{
    return std::malloc(bytes);
}

// Handed out by reference, because SetReserveAllocator replaces the allocator by assigning through
// it.
ReserveAllocator& CurrentAllocator()
{
    static ReserveAllocator allocator = DefaultReserveAllocator;
    return allocator;
}

// The blocks stay for the life of the process; a plain array, so that nothing forgets them
// while the process ends.
struct ReserveList {
    void* blocks[64];
    size_t count;
};

ReserveList& ReserveBlocks()
{
    static ReserveList list{};
    return list;
}

// LibraryLoad stores the figure here once, so later direct calls of ReserveMemory do not change
// what LoadTimeReserve returns.
size_t& LoadReserve()
{
    static size_t bytes = 0;
    return bytes;
}

size_t Reserve(size_t bytes)
{
    void* block = CurrentAllocator()(bytes);
    if (block == nullptr)
        return 0; // a block that cannot be had is skipped
    ReserveList& list = ReserveBlocks();
    // With 64 addresses stored, a further block stays allocated and counts in the result; only its
    // address is not kept.
    if (list.count < std::size(list.blocks))
        list.blocks[list.count++] = block;
    return bytes;
}

std::string ProgramFileName()
{
    const std::string path = platform::win::GetProgramPath();
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// Null puts malloc back. The previous allocator is returned so that the caller can restore it;
// blocks already reserved are unaffected.
ReserveAllocator SetReserveAllocator(ReserveAllocator allocator)
{
    ReserveAllocator previous = CurrentAllocator();
    CurrentAllocator() = allocator != nullptr ? allocator : DefaultReserveAllocator;
    return previous;
}

size_t ReserveMemory(const std::string& programFileName)
{
    long megabytes = 0;
    if (ini_read_long(nullptr, "System", "AllocMByte", &megabytes) != 0 || megabytes <= 0)
        return 0;
    char program[512] = {};
    int length = sizeof program;
    // A read that fails means no reserve, whereas an empty value passes the next check.
    if (ini_read_string(nullptr, "System", "AllocProg", program, &length) != 0)
        return 0;
    // The names are compared only when both are known, so an unknown program name does not block
    // the reserve.
    if (program[0] != '\0' && !programFileName.empty() && !EqualNoCase(program, programFileName))
        return 0;
    if (sizeof(void*) > 4 && megabytes > kLargestReserveMByte)
        megabytes = kLargestReserveMByte;
    size_t reserved = 0;
    // Each full thousand becomes one block of 1 GiB and the rest one smaller block: 2500 makes two
    // of 1 GiB and one of 500 MiB. A block that fails adds 0 and the loop goes on.
    for (long i = 0; i < megabytes / 1000; ++i)
        reserved += Reserve(kGiB);
    if (megabytes % 1000 != 0)
        reserved += Reserve(static_cast<size_t>(megabytes % 1000) * kMiB);
    return reserved;
}

size_t LoadTimeReserve()
{
    return LoadReserve();
}

} // namespace ksclb

namespace {

// Runs when the library is loaded. Calling the three lock functions first builds their mutexes
// before ReserveMemory starts reading the configuration.
__attribute__((constructor)) void LibraryLoad()
{
    ksclb::LogLock();
    ksclb::EnvLock();
    ksclb::HandlerLock();
    ksclb::LoadReserve() = ksclb::ReserveMemory(ksclb::ProgramFileName());
}

} // namespace

