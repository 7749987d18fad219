#pragma once
// Library start-up: the memory reserve that the library makes when it is loaded.
// ([System] AllocMByte of ks.ksini: megabytes to reserve; [System] AllocProg: the program it is
// meant for, empty for every program.)
#include "ksclb/KsApi.h"

#include <cstddef>
#include <string>

namespace ksclb {

// The allocator of the reserve's blocks (malloc by default); tests install one that records.
using ReserveAllocator = void* (*)(size_t bytes);
KSCLB_CXX_API ReserveAllocator SetReserveAllocator(ReserveAllocator allocator);

// Makes the reserve that the configuration asks for the program `programFileName` (the file
// name of the running program; empty when it is not known) and returns the bytes obtained.
// On a 64-bit system the reserve is at most 4095 megabytes, the address space of the 32-bit
// processes it was made for.
KSCLB_CXX_API size_t ReserveMemory(const std::string& programFileName);

// The bytes reserved when the library was loaded.
KSCLB_CXX_API size_t LoadTimeReserve();

} // namespace ksclb
