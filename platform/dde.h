// Messages between programs on this machine, in the form of conversations
// with a named service: connect on a topic, synchronous pokes with a
// time-out, disconnect. A service is a message-oriented local socket named
// after it in a private directory (KORVANE_DDE_DIR, else a folder of the
// user's own under the temporary directory; created with mode 0700).
//
// The server's callback runs on the main thread when the message pump runs
// (Pump_Dde_Events), and also while one of our own pokes or connects waits,
// so two programs poking each other never lock. A connect to a service this
// process serves is refused.
//
// The same directory holds the top-level windows programs register (class,
// title, id): finding another's window reads them, raising and restoring it
// are requests served by its owner's pump.
#pragma once

#include <cstdint>

namespace platform {

// What the server's callback is told; the answer of a connect or poke is
// true to accept it.
enum DdeTransaction : int32_t {
    DDE_CONNECT = 1,     // a client asks for the topic on our service
    DDE_POKE = 2,        // data on a conversation of ours
    DDE_DISCONNECT = 3,  // the client went away
};

// The clipboard format the game's pokes use.
constexpr uint32_t DDE_CF_TEXT = 1;

struct DdeRequest {
    DdeTransaction Type;
    const char* Service;  // the name the client asked for
    const char* Topic;
    const char* Item;     // pokes only
    uint32_t Format;      // pokes only
    const void* Data;     // pokes only; valid during the call
    int32_t Length;
};
using DdeCallback = bool (*)(const DdeRequest& request);

using DdeConversation = int32_t;
constexpr DdeConversation NO_CONVERSATION = -1;

enum DdeRegisterResult : int32_t {
    DDE_REGISTER_FAILED = 0,
    DDE_REGISTERED = 1,
    DDE_TAKEN = 2,  // a live program already serves the name
};

// Serves the name with the callback; a dead socket left by a program that
// ended is removed first. A process serves at most one name at a time.
DdeRegisterResult Dde_Register_Service(const char* name, DdeCallback callback);
void Dde_Unregister_Service();

// NO_CONVERSATION when nobody serves the name, it is our own, or the
// server refuses the topic within the time-out.
DdeConversation Dde_Connect(const char* service, const char* topic, uint32_t timeout_ms = 5000);
// True when the server acknowledged the poke within the time-out.
bool Dde_Poke(DdeConversation conversation, const char* item, uint32_t format, const void* data, int32_t length,
              uint32_t timeout_ms);
void Dde_Disconnect(DdeConversation conversation);

// A conversation of its own for one poke: connect, poke and disconnect as
// above, the poke sent behind the connect without waiting for its answer,
// so the whole costs one exchange. The server sees the same connect, poke
// and disconnect; a refused connect never reaches its poke.
enum DdePokeResult : int32_t {
    DDE_NOT_CONNECTED = 0,  // as Dde_Connect's NO_CONVERSATION
    DDE_POKE_REFUSED = 1,   // as Dde_Poke's false
    DDE_POKE_DONE = 2,
};
DdePokeResult Dde_Connect_Poke(const char* service, const char* topic, const char* item, uint32_t format,
                               const void* data, int32_t length, uint32_t connect_timeout_ms,
                               uint32_t poke_timeout_ms);

// The largest poke that travels.
constexpr int32_t DDE_MAX_POKE = 65536;

// Runs the server's callback for what has arrived; the window pump calls it.
void Pump_Dde_Events();
// Waits until something arrives for the pump or the time has passed.
void Wait_Dde_Events(int32_t milliseconds);

// Windows of other programs.
using ForeignWindow = int32_t;  // 0: none
// Registers the calling program's top-level window; requests to it are
// handed to the handler during the pump (SW_RESTORE, or 0 to raise).
using WindowRequestHandler = void (*)(int32_t show_command);
bool Register_Top_Window(const char* class_name, const char* title, WindowRequestHandler handler);
void Unregister_Top_Window();
ForeignWindow Find_Top_Window(const char* class_name, const char* title);
// True while the window's owner still runs.
bool Is_Top_Window(ForeignWindow window);
bool Raise_Top_Window(ForeignWindow window);
constexpr int32_t SW_RESTORE = 9;
bool Show_Top_Window(ForeignWindow window, int32_t show_command);

// Starts the program at a host path in its directory, with no arguments and
// no shell; false when it could not be started.
bool Start_Process(const char* path, const char* directory);

// The directory of the services; made on first use.
const char* Dde_Directory();
// Forgets every conversation and the service (tests).
void Reset_Dde_State();

}  // namespace platform
