#pragma once

#include "MemoryStatusSource.h"

#include <string>

// Memory figures from the kernel's "/proc/meminfo".  Any thread.
class ProcMemoryStatus : public MemoryStatusSource
{
public:
    explicit ProcMemoryStatus(std::string path = "/proc/meminfo");
    bool query(MemoryStatus& status) override;

    // Reads "MemTotal" and "MemAvailable" (kB); kernels without MemAvailable
    // give MemFree + Buffers + Cached.  False when MemTotal or every
    // availability figure is missing or malformed.
    static bool parse(const std::string& text, MemoryStatus& status);

private:
    std::string mPath;
};
