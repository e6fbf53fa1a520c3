#pragma once

#include <fstream>
#include <string>
#include <string_view>

namespace tovera::bench {

// A field of this process's /proc status in KiB: "VmRSS:" now, "VmHWM:" at its peak since the last reset.
inline long residentKib(std::string_view field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field)) return std::stol(line.substr(field.size()));
    }
    return 0;
}

inline void resetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace tovera::bench
