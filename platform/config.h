// Run-time choice of backends and test switches, read once from the environment.
// The game's own command line never selects a backend.
#pragma once

#include <string>

namespace platform {

enum class VideoBackend { Sdl, Headless };
enum class AudioBackend { Sdl, Headless, Off };

struct Config {
    VideoBackend Video = VideoBackend::Sdl;  // KORVANE_VIDEO=sdl|headless
    AudioBackend Audio = AudioBackend::Sdl;  // KORVANE_AUDIO=sdl|headless|off
    bool ManualClock = false;                // KORVANE_CLOCK=manual
    std::string InputScript;                 // KORVANE_INPUT=FILE
    long Frames = -1;                        // KORVANE_FRAMES=N, -1 runs until quit
    bool Windowed = false;                   // KORVANE_WINDOWED=1
    std::string CaptureDir;                  // KORVANE_CAPTURE=DIR
    std::string Drives;                      // KORVANE_DRIVES=D*=/cd;E=/path ("*" marks a disc)
    bool Debug = false;                      // KORVANE_DEBUG=1 prints debug output
    std::string DebugScreenFile;             // KORVANE_DEBUG_SCREEN=FILE keeps the debug screen's page there
    bool IpxOff = false;                     // KORVANE_IPX=off: no IPX at all
    std::string IpxBind;                     // KORVANE_IPX_BIND=ADDRESS[:PORT], default any address
    std::string IpxPeers;                    // KORVANE_IPX_PEERS=LIST: the nodes a broadcast goes to
    bool Record = false;                     // KORVANE_RECORD=1: the game records itself in RECORD.BIN
    std::string InetBind;                    // KORVANE_INET_BIND=ADDRESS: the TCP/IP link's address, default any
    std::string Registry;                    // KORVANE_REGISTRY=FILE: the registry's keys and values
    std::string ComPorts[9];                 // KORVANE_COM1..KORVANE_COM9=DEVICE ("headless": the scripted device)
};

// The configuration of this run. The first call reads the environment.
const Config& Get_Config();

// Tests change switches in place; every later reader sees the change.
Config& Mutable_Config();

// Reads the environment again (for tests that set variables themselves).
void Reload_Config();

}  // namespace platform
