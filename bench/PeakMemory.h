#pragma once
// The process's resident memory as /proc/self tells it, for benchmarks that report their peak.
#include <fstream>
#include <string>

namespace bench {

// Resets the peak resident size of the process, so that the next reading is the peak since now.
inline void ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A size field of /proc/self/status in MiB: "VmHWM" the peak resident size, "VmRSS" the current.
inline double StatusMiB(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0)
            return std::stod(line.substr(field.size() + 1)) / 1024.0;
    }
    return 0.0;
}

} // namespace bench
