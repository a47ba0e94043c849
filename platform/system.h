// Odds and ends of the operating system: memory, wall time, debug output.
#pragma once

#include <cstdint>

namespace platform {

// Bytes of physical memory free for allocation now.
uint64_t Free_Memory_Bytes();
// Bytes of physical memory the machine has.
uint64_t Total_Memory_Bytes();

// Seconds since the epoch; only for seeding, never read by the simulation.
int64_t Wall_Time_Seconds();

// Debug output: written to stderr only when KORVANE_DEBUG is set.
void Debug_Output(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool Debug_Output_Enabled();

}  // namespace platform
