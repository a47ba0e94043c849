// serialrelay: joins two pseudo-terminals as a serial cable would, losing
// or corrupting bytes on a seed, so two programs can test a serial link on
// one machine. Prints the two devices on a line, then relays until the time
// runs out.
//   serialrelay [--seed N] [--lose PERCENT] [--corrupt PERCENT] [--seconds N]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/serial.h"

namespace {

// The relay's own generator: the same seed damages the same bytes.
struct Lcg {
    uint32_t State;
    uint32_t Next()
    {
        State = State * 1103515245u + 12345u;
        return State >> 8;
    }
};

// Per ten thousand, from a percentage such as "1" or "0.5".
uint32_t Rate(const char* text)
{
    const double percent = std::atof(text);
    if (percent <= 0) return 0;
    return percent >= 100 ? 10000u : uint32_t(percent * 100 + 0.5);
}

}  // namespace

int main(int argc, char** argv)
{
    uint32_t seed = 1, lose = 0, corrupt = 0;
    long seconds = 60;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--seed")) {
            seed = uint32_t(std::strtoul(argv[i + 1], nullptr, 10));
        } else if (!std::strcmp(argv[i], "--lose")) {
            lose = Rate(argv[i + 1]);
        } else if (!std::strcmp(argv[i], "--corrupt")) {
            corrupt = Rate(argv[i + 1]);
        } else if (!std::strcmp(argv[i], "--seconds")) {
            seconds = std::strtol(argv[i + 1], nullptr, 10);
        } else {
            std::fprintf(stderr, "serialrelay: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    std::string names[2];
    platform::SerialHandle ends[2];
    for (int i = 0; i < 2; ++i) {
        ends[i] = platform::Serial_Open_Pseudo_Terminal(&names[i]);
        if (ends[i] == platform::NO_SERIAL) {
            std::fprintf(stderr, "serialrelay: no pseudo-terminal\n");
            return 1;
        }
    }
    std::printf("%s %s\n", names[0].c_str(), names[1].c_str());
    std::fflush(stdout);

    Lcg random{seed};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    uint8_t buffer[4096];
    while (std::chrono::steady_clock::now() < end) {
        bool moved = false;
        for (int from = 0; from < 2; ++from) {
            // A side nobody holds open reads as a failure: nothing to pass on.
            const int32_t got = platform::Serial_Read(ends[from], buffer, int32_t(sizeof buffer));
            if (got <= 0) continue;
            moved = true;
            int32_t kept = 0;
            for (int32_t i = 0; i < got; ++i) {
                if (lose && random.Next() % 10000 < lose) continue;
                uint8_t byte = buffer[i];
                if (corrupt && random.Next() % 10000 < corrupt) byte ^= uint8_t(1 + random.Next() % 255);
                buffer[kept++] = byte;
            }
            const platform::SerialHandle to = ends[1 - from];
            if (!platform::Serial_Write(to, buffer, kept)) continue;
            // A side that stops reading loses what does not fit, as a cable would.
            for (int wait = 0; wait < 100 && platform::Serial_Write_Pending(to); ++wait) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            platform::Serial_Drop_Pending(to);
        }
        if (!moved) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (platform::SerialHandle e : ends) platform::Serial_Close(e);
    return 0;
}
