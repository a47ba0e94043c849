// chatpeer: stands in for the chat program in tests. It serves the chat
// program's service name and window, logs and decodes every lobby packet
// poked to it, refuses as many pokes as it is told, and runs a script of
// actions against the game's service:
//   chatpeer [--refuse N] [--no-window] [--seconds N] [--log FILE] ACTION...
// ACTION is one of
//   spawn FILE        a start-game packet carrying the file's text
//   heartbeat         a heart-beat packet
//   tickle            a type-3 packet
//   raw HEX           the bytes as they stand (a bad packet)
//   sleep MS          a pause, serving meanwhile
//   await TYPE COUNT  waits until COUNT packets of TYPE have come
//   quit              ends at once
// Every line goes to standard output (and the log): "ready", "poke OK" or
// "poke FAILED", "packet TYPE LENGTH", the statistics fields
// "field ID TYPE VALUE", "text TYPE TEXT" for other payloads. Started with
// no arguments (as the installed program) it writes "started DIR" to
// chatpeer.log in its directory and serves for 3 seconds.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "code/network/stats.h"
#include "platform/dde.h"

namespace {

int Refusals = 0;
bool Quiet = false;  // started as the installed program: the log only
int Counts[8] = {};
FILE* Log = nullptr;

void Say(const char* format, const std::string& a = "", long b = 0, long c = 0)
{
    char line[2048];
    std::snprintf(line, sizeof line, format, a.c_str(), b, c);
    if (!Quiet) {
        std::printf("%s\n", line);
        std::fflush(stdout);
    }
    if (Log) {
        std::fprintf(Log, "%s\n", line);
        std::fflush(Log);
    }
}

uint32_t Get_BE32(const uint8_t* b) { return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]; }

std::string Hex(const uint8_t* data, int length)
{
    std::string out;
    char two[3];
    for (int i = 0; i < length; ++i) {
        std::snprintf(two, sizeof two, "%02x", data[i]);
        out += two;
    }
    return out;
}

void Decode_Statistics(const uint8_t* data, int32_t length)
{
    StatsPacket packet(data, length);
    // Read back to front, the list is in the order the fields were made.
    for (const StatsField* f = packet.Head; f; f = f->Next) {
        const std::string id(f->Id, 4);
        std::string value;
        if (f->Type == StatsField::TYPE_TEXT) {
            value.assign(reinterpret_cast<const char*>(f->Data), f->Length ? f->Length - 1u : 0u);
        } else if (f->Type == StatsField::TYPE_RAW) {
            value = Hex(f->Data, f->Length);
        } else {
            value = std::to_string(f->Number());
        }
        Say("field %s %ld", id, f->Type);
        // The value is printed apart: it may hold a '%'.
        std::printf("value %s %s\n", id.c_str(), value.c_str());
        std::fflush(stdout);
        if (Log) std::fprintf(Log, "value %s %s\n", id.c_str(), value.c_str());
    }
}

bool Callback(const platform::DdeRequest& request)
{
    if (request.Type == platform::DDE_CONNECT) return std::strcmp(request.Topic, "POKE TOPIC") == 0;
    if (request.Type != platform::DDE_POKE) return false;
    if (Refusals > 0) {
        --Refusals;
        Say("refused");
        return false;
    }
    const uint8_t* data = static_cast<const uint8_t*>(request.Data);
    if (request.Length < 8) {
        Say("short %s%ld", "", request.Length);
        return true;
    }
    const uint32_t total = Get_BE32(data);
    const uint32_t type = Get_BE32(data + 4);
    Say("packet %s%ld %ld", "", long(type), long(total));
    if (total > uint32_t(request.Length)) return true;
    if (type < 8) ++Counts[type];
    const uint8_t* payload = data + 8;
    const int32_t length = int32_t(total) - 8;
    if (type == 1) {
        Decode_Statistics(payload, length);
    } else {
        Say("text %s%ld", "", long(type));
        std::printf("payload %s\n", std::string(reinterpret_cast<const char*>(payload), size_t(length)).c_str());
        std::fflush(stdout);
        if (Log) std::fprintf(Log, "payload %.*s\n", int(length), reinterpret_cast<const char*>(payload));
    }
    return true;
}

void Serve_For(long milliseconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < until) {
        platform::Pump_Dde_Events();
        platform::Wait_Dde_Events(1);
    }
}

bool Poke_Game(const std::vector<uint8_t>& bytes)
{
    // The game may be busy starting: try for a while.
    for (int attempt = 0; attempt < 200; ++attempt) {
        const platform::DdeConversation c = platform::Dde_Connect("KORVANE", "POKE TOPIC", 5000);
        if (c != platform::NO_CONVERSATION) {
            const bool ok = platform::Dde_Poke(c, "POKE TOPIC", platform::DDE_CF_TEXT, bytes.data(), int32_t(bytes.size()), 60000);
            platform::Dde_Disconnect(c);
            Say(ok ? "poke OK" : "poke FAILED");
            return ok;
        }
        Serve_For(50);
    }
    Say("poke FAILED");
    return false;
}

std::vector<uint8_t> Packet(uint32_t type, const std::string& payload)
{
    std::vector<uint8_t> bytes(8);
    const uint32_t total = uint32_t(payload.size() + 8);
    for (int i = 0; i < 4; ++i) {
        bytes[size_t(i)] = uint8_t(total >> (24 - 8 * i));
        bytes[size_t(4 + i)] = uint8_t(type >> (24 - 8 * i));
    }
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

void On_Window(int32_t command) { Say("window %s%ld", "", long(command)); }

}  // namespace

int main(int argc, char** argv)
{
    bool window = true;
    long seconds = 60;
    int first_action = 1;
    std::string log_name;
    if (argc == 1) {
        Quiet = true;
        log_name = "chatpeer.log";
        seconds = 3;
    }
    for (; first_action < argc; ++first_action) {
        const std::string a = argv[first_action];
        if (a == "--refuse" && first_action + 1 < argc) {
            Refusals = std::atoi(argv[++first_action]);
        } else if (a == "--no-window") {
            window = false;
        } else if (a == "--seconds" && first_action + 1 < argc) {
            seconds = std::atol(argv[++first_action]);
        } else if (a == "--log" && first_action + 1 < argc) {
            log_name = argv[++first_action];
        } else {
            break;
        }
    }
    if (!log_name.empty()) Log = std::fopen(log_name.c_str(), "a");
    if (argc == 1) {
        char here[1024] = {};
        if (!getcwd(here, sizeof here - 1)) here[0] = 0;
        Say("started %s", here);
    }
    if (platform::Dde_Register_Service("QCHAT", Callback) != platform::DDE_REGISTERED) {
        Say("cannot serve QCHAT");
        return 1;
    }
    if (window && !platform::Register_Top_Window("OWL_Window", "Quillmoor Chat", On_Window)) {
        Say("cannot register the window");
        return 1;
    }
    Say("ready");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (int i = first_action; i < argc; ++i) {
        const std::string action = argv[i];
        if (action == "spawn" && i + 1 < argc) {
            std::ifstream in(argv[++i], std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            Poke_Game(Packet(0, text));
        } else if (action == "heartbeat") {
            Poke_Game(Packet(2, ""));
        } else if (action == "tickle") {
            Poke_Game(Packet(3, ""));
        } else if (action == "raw" && i + 1 < argc) {
            const std::string hex = argv[++i];
            std::vector<uint8_t> bytes;
            for (size_t at = 0; at + 1 < hex.size(); at += 2) bytes.push_back(uint8_t(std::strtoul(hex.substr(at, 2).c_str(), nullptr, 16)));
            Poke_Game(bytes);
        } else if (action == "sleep" && i + 1 < argc) {
            Serve_For(std::atol(argv[++i]));
        } else if (action == "await" && i + 2 < argc) {
            const int type = std::atoi(argv[i + 1]);
            const int count = std::atoi(argv[i + 2]);
            i += 2;
            while ((type < 0 || type >= 8 || Counts[type] < count) && std::chrono::steady_clock::now() < end) Serve_For(5);
            Say(type >= 0 && type < 8 && Counts[type] >= count ? "awaited %s%ld" : "await timed out %s%ld", "", type);
        } else if (action == "quit") {
            return 0;
        } else {
            Say("unknown action %s", action);
        }
    }
    while (std::chrono::steady_clock::now() < end) Serve_For(10);
    return 0;
}
