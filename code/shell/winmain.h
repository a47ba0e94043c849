// The program's entry: the machine checked, the command line and the video
// and network settings read, the window, sound, screen and mouse made, the
// game run, and everything closed again.
#pragma once

#include <cstdint>

// What the program was started as: its file's full path, as the system
// names the running instance.
using InstanceHandle = const char*;

// The process's exit code: 0 after a run, the help text or an invalid
// switch, or without KORVANE.INI; 255 when the start fails.
int WinMain(InstanceHandle instance, InstanceHandle previous, const char* command_text, int32_t show_command);

// [Options] Resolution, VideoBackBuffer, HardwareFills, Compatibility,
// Socket and DestNet of the settings text.
void Read_Display_Options(const char* text);

// Bytes free on the disk of the current directory; -1 when it cannot be told.
int64_t Free_Disk_Space();
