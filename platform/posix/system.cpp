/*
 * Answers memory sizes and wall time from POSIX calls, and prints debug text to stderr only while
 * the configuration asks for it.
 */
#include "platform/system.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <unistd.h>

#include "platform/config.h"

namespace platform {

uint64_t Free_Memory_Bytes()
{
    long pages = sysconf(_SC_AVPHYS_PAGES);
    long size = sysconf(_SC_PAGESIZE);
    // sysconf answers -1 on failure; unchecked, the cast would turn that into a huge size.
    if (pages <= 0 || size <= 0) return 0;
    // Widened before multiplying, since the product can exceed a 32-bit long.
    return uint64_t(pages) * uint64_t(size);
}

uint64_t Total_Memory_Bytes()
{
    long pages = sysconf(_SC_PHYS_PAGES);
    long size = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || size <= 0) return 0;
    return uint64_t(pages) * uint64_t(size);
}

int64_t Wall_Time_Seconds() { return int64_t(std::time(nullptr)); }

bool Debug_Output_Enabled() { return Get_Config().Debug; }

void Debug_Output(const char* format, ...)
{
    if (!Debug_Output_Enabled() || !format) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

}  // namespace platform
