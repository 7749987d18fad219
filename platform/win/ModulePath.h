#pragma once
// Paths of the running program and of the loaded modules (shared libraries).
#include <bit>
#include <string>

namespace platform::win {

// The full path of the running program's file (/proc/self/exe); empty when it cannot be read.
std::string GetProgramPath();

// The full path of the module (shared library or program) that holds the given address, such as
// a function of that module; empty when no module holds it.
std::string GetModulePathOf(const void* address);

// The same for a function of the module.
template <class Result, class... Args>
std::string GetModulePathOf(Result (*function)(Args...))
{
    return GetModulePathOf(std::bit_cast<const void*>(function));
}

} // namespace platform::win
