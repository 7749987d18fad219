// Library start-up and shut-down, the invalid-parameter report, the memory reserve and the
// chain of exit handlers.
#include "ksclb/KsLib.h"

#include "ksclb/Ini.h"
#include "ksclb/Ks.h"
#include "ksclb/KsInternal.h"

#include "platform/win/ModulePath.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

namespace ksclb {

std::recursive_mutex& LogLock()
{
    static NoDestructor<std::recursive_mutex> lock;
    return *lock;
}

std::recursive_mutex& EnvLock()
{
    static NoDestructor<std::recursive_mutex> lock;
    return *lock;
}

std::recursive_mutex& HandlerLock()
{
    static NoDestructor<std::recursive_mutex> lock;
    return *lock;
}

void ReportInvalidParameter(const char* expression, const char* function)
{
    const std::string e = std::string(expression != nullptr ? expression : "").substr(0, 255);
    const std::string f = std::string(function != nullptr ? function : "").substr(0, 255);
    ks_message("Invalid Parameter", e.c_str(), f.c_str(), "clib", __LINE__);
}

namespace {

constexpr size_t kMiB = 1024 * 1024;
constexpr size_t kGiB = 1024 * kMiB;
constexpr long kLargestReserveMByte = 4095;

void* DefaultReserveAllocator(size_t bytes)
{
    return std::malloc(bytes);
}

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
    if (ini_read_string(nullptr, "System", "AllocProg", program, &length) != 0)
        return 0;
    if (program[0] != '\0' && !programFileName.empty() && !EqualNoCase(program, programFileName))
        return 0;
    if (sizeof(void*) > 4 && megabytes > kLargestReserveMByte)
        megabytes = kLargestReserveMByte;
    size_t reserved = 0;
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

__attribute__((constructor)) void LibraryLoad()
{
    ksclb::LogLock();
    ksclb::EnvLock();
    ksclb::HandlerLock();
    ksclb::LoadReserve() = ksclb::ReserveMemory(ksclb::ProgramFileName());
}

// The exit handlers in registration order; the same function may stand more than once.
std::vector<KS_ENDPROG_FKT>& ExitHandlers()
{
    static ksclb::NoDestructor<std::vector<KS_ENDPROG_FKT>> handlers;
    return *handlers;
}

} // namespace

int endprog_fkt(int operation, KS_ENDPROG_FKT fn)
{
    std::vector<KS_ENDPROG_FKT>& handlers = ExitHandlers();
    switch (operation) {
    case 0:
        if (fn == nullptr)
            return -1;
        try {
            handlers.push_back(fn);
        } catch (const std::bad_alloc&) {
            return -1;
        }
        return 0;
    case 1:
        // A handler may register further ones; they run too.
        for (size_t i = 0; i < handlers.size(); ++i)
            handlers[i]();
        return 0;
    case 2:
        if (fn == nullptr)
            return -1;
        for (KS_ENDPROG_FKT registered : handlers) {
            if (registered == fn) {
                fn();
                return 0;
            }
        }
        return -1;
    case 3:
        handlers.clear();
        return 0;
    default:
        return -1;
    }
}

int ks_atexit(void)
{
    endprog_fkt(1, nullptr);
    return endprog_fkt(3, nullptr);
}
