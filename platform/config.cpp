/*
 * Builds the run's configuration from environment variables and keeps it in a single static object
 * that readers, in-place changes and reloads all share. A variable that is unset or empty leaves
 * the default from Config standing, and so does an unknown backend name.
 */
#include "platform/config.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace platform {

namespace {

// Treats an empty variable as unset, so callers need only test for null.
const char* Env(const char* name)
{
    const char* value = std::getenv(name);
    return (value && *value) ? value : nullptr;
}

bool Is(const char* value, const char* word) { return value && strcasecmp(value, word) == 0; }

// Anything set counts as true except 0, no, false and off, the words in any case.
bool Truthy(const char* value)
{
    return value && (std::strcmp(value, "0") != 0) && !Is(value, "no") && !Is(value, "false") && !Is(value, "off");
}

Config Read_Environment()
{
    Config config;
    const char* value = Env("KORVANE_VIDEO");
    if (Is(value, "headless")) config.Video = VideoBackend::Headless;

    value = Env("KORVANE_AUDIO");
    if (Is(value, "headless")) config.Audio = AudioBackend::Headless;
    if (Is(value, "off")) config.Audio = AudioBackend::Off;

    config.ManualClock = Is(Env("KORVANE_CLOCK"), "manual");
    if ((value = Env("KORVANE_INPUT"))) config.InputScript = value;
    if ((value = Env("KORVANE_FRAMES"))) {
        char* end = nullptr;
        long frames = std::strtol(value, &end, 10);
        // Accepts only a whole, non-negative number: "12x" or "-5" keeps the default of -1, while
        // "0" is taken as zero frames.
        if (end && *end == '\0' && frames >= 0) config.Frames = frames;
    }
    config.Windowed = Truthy(Env("KORVANE_WINDOWED"));
    config.Record = Truthy(Env("KORVANE_RECORD"));
    if ((value = Env("KORVANE_CAPTURE"))) config.CaptureDir = value;
    if ((value = Env("KORVANE_DRIVES"))) config.Drives = value;
    config.Debug = Truthy(Env("KORVANE_DEBUG"));
    if ((value = Env("KORVANE_DEBUG_SCREEN"))) config.DebugScreenFile = value;
    config.IpxOff = Is(Env("KORVANE_IPX"), "off");
    if ((value = Env("KORVANE_IPX_BIND"))) config.IpxBind = value;
    if ((value = Env("KORVANE_IPX_PEERS"))) config.IpxPeers = value;
    if ((value = Env("KORVANE_INET_BIND"))) config.InetBind = value;
    if ((value = Env("KORVANE_REGISTRY"))) config.Registry = value;
    for (int n = 0; n < 9; ++n) {
        char name[] = "KORVANE_COM1";
        // Index 11 is the digit, so n = 2 reads KORVANE_COM3 into ComPorts[2].
        name[11] = char('1' + n);
        if ((value = Env(name))) config.ComPorts[n] = value;
    }
    return config;
}

Config& Storage()
{
    static Config config = Read_Environment();
    return config;
}

}  // namespace

const Config& Get_Config() { return Storage(); }
Config& Mutable_Config() { return Storage(); }
// Assigns into the same object, so references handed out earlier see the new values; changes made
// through Mutable_Config are lost.
void Reload_Config() { Storage() = Read_Environment(); }

}  // namespace platform
