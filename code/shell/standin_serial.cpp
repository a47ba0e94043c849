#include "code/shell/standin_serial.h"

#include <chrono>
#include <filesystem>

#include "platform/file.h"

// Stand-in for the expansion missions' own test: none here.
bool Extra_Missions_Available() { return false; }

namespace platform {

// Stand-in for the file service's write time (the score screens add it).
bool File_Write_Time(const char* name, uint64_t* time)
{
    std::error_code error;
    const auto written = std::filesystem::last_write_time(Host_Path(name), error);
    if (error || !time) return false;
    const auto since_epoch = std::chrono::file_clock::to_sys(written).time_since_epoch();
    const int64_t ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count() / 100;
    *time = uint64_t(ticks + 116444736000000000LL);
    return true;
}

}  // namespace platform
