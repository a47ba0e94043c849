/*
 * Gathers keyboard, mouse, focus and close events into one message queue and hands the messages to
 * a single window procedure. Backends call the input functions, which update AsyncKeys and queue a
 * message. Peek_Message first lets the backends, sockets and DDE add their events, then takes the
 * front message and replays it into SyncKeys, so key state matches what the program has read so
 * far. The program passes each message to Translate_Message, which may queue a character, and to
 * Dispatch_Message, which calls the procedure. Create_Main_Window must come first, since without a
 * procedure dispatching answers 0.
 */
#include "platform/window.h"

#include "platform/dde.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "platform/config.h"
#include "platform/net.h"
#include "platform/sdl/sdl_core.h"
#include "platform/video.h"
#include "platform/window_input.h"

struct platform::MainWindowTag {
    int Unused;
};

namespace platform {

namespace {

// Only the address matters: it serves as the window handle, and Created tells whether that handle
// is in use.
MainWindowTag TheWindow{};
WindowProcedure Procedure = nullptr;
std::atomic<bool> Created{false};  // read by threads that post
bool Minimized = false;

// Guards Queue, SyncKeys and the registered names. It is not recursive, so code holding it must
// not call Enqueue, Get_Key_State or Peek_Message.
std::mutex QueueLock;
std::condition_variable QueueWake;
std::deque<WindowMessage> Queue;

// Per virtual key: bit 0x80 down, bit 0x01 toggled on.
uint8_t SyncKeys[256] = {};
// Runs ahead of SyncKeys: it changes when input arrives, SyncKeys when the matching message is
// removed from the queue.
uint8_t AsyncKeys[256] = {};
// The mouse cursor's timer thread reads the position too: x and y change together.
std::atomic<uint64_t> CursorPosition{0};
// Zero or less in either size means no clip rectangle, and Keep_Inside falls back to the video
// mode's size.
std::atomic<int32_t> ClipWidth{0};
std::atomic<int32_t> ClipHeight{0};

std::map<std::string, uint32_t> RegisteredMessages;
uint32_t NextRegistered = 0xC000;

// The US layout, built once: character -> (shift << 8) | vk, and back.
struct Layout {
    // -1 marks a character without a key; in Char, 0 marks a key without a character. Shift is 0
    // or 1, so the index stays below 0x200: ':' is stored as 0x1BA.
    int16_t Scan[256];
    uint8_t Char[0x200];
    Layout()
    {
        for (int16_t& s : Scan) s = -1;
        std::memset(Char, 0, sizeof(Char));
        auto add = [&](int c, int vk, int shift) {
            Scan[c] = int16_t((shift << 8) | vk);
            Char[(shift << 8) | vk] = uint8_t(c);
        };
        for (int c = 'a'; c <= 'z'; ++c) add(c, c - 'a' + 'A', 0);
        for (int c = 'A'; c <= 'Z'; ++c) add(c, c, 1);
        for (int c = '0'; c <= '9'; ++c) add(c, c, 0);
        const char* shifted_digits = ")!@#$%^&*(";
        // The position in the string is the digit: ')' belongs to '0', '!' to '1'.
        for (int d = 0; d < 10; ++d) add((unsigned char)shifted_digits[d], '0' + d, 1);
        add(' ', VK_SPACE, 0);
        struct Pair {
            uint8_t Vk;
            char Plain;
            char Shifted;
        };
        static const Pair oem[] = {{VK_OEM_1, ';', ':'},     {VK_OEM_PLUS, '=', '+'},   {VK_OEM_COMMA, ',', '<'},
                                   {VK_OEM_MINUS, '-', '_'}, {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},
                                   {VK_OEM_3, '`', '~'},     {VK_OEM_4, '[', '{'},      {VK_OEM_5, '\\', '|'},
                                   {VK_OEM_6, ']', '}'},     {VK_OEM_7, '\'', '"'}};
        for (const Pair& p : oem) {
            add((unsigned char)p.Plain, p.Vk, 0);
            add((unsigned char)p.Shifted, p.Vk, 1);
        }
    }
};

const Layout& Us_Layout()
{
    static const Layout layout;
    return layout;
}

bool Is_Lock(uint8_t vk)
{
    return vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL;
}

// One key going down or up in a state table; pairs keep their generic code
// down while either hand's key is.
void Apply_Key(uint8_t* table, uint8_t vk, bool down, bool repeat, bool right)
{
    uint8_t left_code = 0, right_code = 0;
    if (vk == VK_SHIFT) left_code = VK_LSHIFT, right_code = VK_RSHIFT;
    if (vk == VK_CONTROL) left_code = VK_LCONTROL, right_code = VK_RCONTROL;
    if (vk == VK_MENU) left_code = VK_LMENU, right_code = VK_RMENU;
    // A lock flips on the first press only; auto-repeats while it is held would otherwise switch
    // it back and forth.
    if (down && !repeat && Is_Lock(vk)) table[vk] ^= 0x01;
    if (left_code) {
        uint8_t side = right ? right_code : left_code;
        table[side] = down ? (table[side] | 0x80) : (table[side] & ~0x80);
        // With both Shift keys held, releasing the left clears VK_LSHIFT but leaves VK_SHIFT down
        // until the right one goes up too.
        bool any = (table[left_code] | table[right_code]) & 0x80;
        table[vk] = any ? (table[vk] | 0x80) : (table[vk] & ~0x80);
    } else {
        table[vk] = down ? (table[vk] | 0x80) : (table[vk] & ~0x80);
    }
}

// A message leaves the queue: the synchronous key state follows it.
void Taken(const WindowMessage& message)
{
    // The caller holds QueueLock. Key messages added through Post_Message change the state just
    // like real input.
    switch (message.Message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYUP: {
            uint8_t vk = uint8_t(message.WParam);
            bool down = !(message.LParam & KEY_TRANSITION);
            // Releases carry KEY_WAS_DOWN as well, so the bit means a repeat only on a press.
            bool repeat = down && (message.LParam & KEY_WAS_DOWN);
            Apply_Key(SyncKeys, vk, down, repeat, message.LParam & KEY_RIGHT_HAND);
            break;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            SyncKeys[VK_LBUTTON] |= 0x80;
            break;
        case WM_LBUTTONUP:
            SyncKeys[VK_LBUTTON] &= ~0x80;
            break;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
            SyncKeys[VK_RBUTTON] |= 0x80;
            break;
        case WM_RBUTTONUP:
            SyncKeys[VK_RBUTTON] &= ~0x80;
            break;
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
            SyncKeys[VK_MBUTTON] |= 0x80;
            break;
        case WM_MBUTTONUP:
            SyncKeys[VK_MBUTTON] &= ~0x80;
            break;
        default:
            break;
    }
}

void Enqueue(const WindowMessage& message)
{
    {
        std::lock_guard<std::mutex> guard(QueueLock);
        // Moves pile up while nobody reads; only the latest position matters.
        if (message.Message == WM_MOUSEMOVE && !Queue.empty() && Queue.back().Message == WM_MOUSEMOVE) {
            Queue.back() = message;
        } else {
            Queue.push_back(message);
        }
    }
    QueueWake.notify_all();
}

void Post_Input(uint32_t message, uintptr_t wparam, intptr_t lparam)
{
    // Unlike Post_Message, this does not ask whether the window exists.
    Enqueue(WindowMessage{&TheWindow, message, wparam, lparam});
}

void Pump_Backend()
{
    // Must run without QueueLock, because the event sources end up in Enqueue, which takes it.
    if (Get_Config().Video == VideoBackend::Sdl && Created) sdl::Pump_Window_Events();
    input::Pump_Script();
    Pump_Socket_Events();
    Pump_Dde_Events();
    // What the cursor thread drew reaches the screen here, even in menus that do not redraw.
    Video_Update();
}

uintptr_t Mouse_Flags()
{
    // Reads AsyncKeys, so the flags describe the moment the event is queued, not the moment it is
    // read.
    uintptr_t flags = 0;
    if (AsyncKeys[VK_LBUTTON] & 0x80) flags |= MK_LBUTTON;
    if (AsyncKeys[VK_RBUTTON] & 0x80) flags |= MK_RBUTTON;
    if (AsyncKeys[VK_MBUTTON] & 0x80) flags |= MK_MBUTTON;
    if (AsyncKeys[VK_SHIFT] & 0x80) flags |= MK_SHIFT;
    if (AsyncKeys[VK_CONTROL] & 0x80) flags |= MK_CONTROL;
    return flags;
}

// Positions stay inside the picture (the clip rectangle, else the video
// mode's), so a press in the border round a scaled picture is on its edge.
void Keep_Inside(int& x, int& y)
{
    int32_t width = ClipWidth, height = ClipHeight;
    if (width <= 0 || height <= 0) {
        width = Video_Mode_Width();
        height = Video_Mode_Height();
    }
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    // The far edge is exclusive: in a 640 x 400 picture x = 700 becomes 639. When no size is
    // known, only negative values are corrected.
    if (width > 0 && height > 0) {
        if (x >= width) x = width - 1;
        if (y >= height) y = height - 1;
    }
}

void Store_Position(int x, int y)
{
    // x goes in the low half and y in the high half, so one atomic store publishes both: (3, 5)
    // becomes 0x0000000500000003.
    CursorPosition = uint64_t(uint32_t(x)) | uint64_t(uint32_t(y)) << 32;
}

intptr_t Point(int x, int y)
{
    // x fills the low word and y the high word, as mouse messages carry them: (100, 50) gives
    // 0x00320064.
    return intptr_t((uint32_t(x) & 0xFFFF) | ((uint32_t(y) & 0xFFFF) << 16));
}

}  // namespace

// ---- backend input ----

namespace input {

void Key_Event(uint8_t vk, bool down, bool repeat, bool right)
{
    if (vk == 0) return;
    // Read before the table changes: when Alt itself is released, its message must still say that
    // Alt was held.
    bool alt_before = AsyncKeys[VK_MENU] & 0x80;
    if (!down) repeat = false;
    bool was_down = AsyncKeys[vk] & 0x80;
    Apply_Key(AsyncKeys, vk, down, repeat, right);
    bool alt = down ? (AsyncKeys[VK_MENU] & 0x80) : alt_before;
    // Ctrl together with Alt makes an ordinary key message, so such a combination is not taken for
    // a menu shortcut.
    bool ctrl = AsyncKeys[VK_CONTROL] & 0x80;
    // Alt combinations, Alt itself and F10 are system keys, as the game expects.
    bool system = (alt && !ctrl) || vk == VK_F10 || vk == VK_MENU;
    intptr_t lparam = 1;
    if (right) lparam |= KEY_RIGHT_HAND;
    if (alt) lparam |= KEY_ALT_DOWN;
    if (down) {
        if (repeat || was_down) lparam |= KEY_WAS_DOWN;
    } else {
        lparam |= KEY_WAS_DOWN | KEY_TRANSITION;
    }
    uint32_t message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    Post_Input(message, vk, lparam);
}

void Mouse_Button(int button, bool down, bool double_click, int x, int y)
{
    static const uint32_t base[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static const uint8_t code[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    if (button < 0 || button > 2) return;
    Keep_Inside(x, y);
    Store_Position(x, y);
    // Updated before Mouse_Flags runs, so a press message includes its own button and a release
    // message leaves it out.
    AsyncKeys[code[button]] = down ? (AsyncKeys[code[button]] | 0x80) : (AsyncKeys[code[button]] & ~0x80);
    // Each button's numbers run down, up, double click: for the left one 0x0201, 0x0202 and
    // 0x0203.
    uint32_t message = base[button] + (down ? (double_click ? 2 : 0) : 1);
    Post_Input(message, Mouse_Flags(), Point(x, y));
}

void Mouse_Move(int x, int y)
{
    Keep_Inside(x, y);
    Store_Position(x, y);
    Post_Input(WM_MOUSEMOVE, Mouse_Flags(), Point(x, y));
}

void Focus(bool active)
{
    Post_Input(WM_ACTIVATEAPP, active ? 1 : 0, 0);
}
void Close_Request()
{
    Post_Input(WM_CLOSE, 0, 0);
}
void System_Close()
{
    // Default_Window_Procedure turns this into WM_CLOSE, if the program's procedure passes it on.
    Post_Input(WM_SYSCOMMAND, SC_CLOSE, 0);
}

void Set_Toggles(bool caps, bool num, bool scroll)
{
    // Both tables change at once because no message is queued that could carry the new lock state
    // to SyncKeys. The down bits are kept.
    std::lock_guard<std::mutex> guard(QueueLock);
    const uint8_t codes[3] = {VK_CAPITAL, VK_NUMLOCK, VK_SCROLL};
    const bool on[3] = {caps, num, scroll};
    for (int i = 0; i < 3; ++i) {
        AsyncKeys[codes[i]] = uint8_t((AsyncKeys[codes[i]] & ~0x01) | (on[i] ? 1 : 0));
        SyncKeys[codes[i]] = uint8_t((SyncKeys[codes[i]] & ~0x01) | (on[i] ? 1 : 0));
    }
}

bool Toggled(uint8_t vk)
{
    return AsyncKeys[vk] & 0x01;
}

}  // namespace input

// ---- the window ----

WindowHandle Create_Main_Window(const char* title, int width, int height, WindowProcedure procedure)
{
    // A second call answers the existing window and ignores its arguments, including the
    // procedure.
    if (Created) return &TheWindow;
    if (Get_Config().Video == VideoBackend::Sdl && !sdl::Window_Create(title ? title : "", width, height)) {
        return nullptr;
    }
    Procedure = procedure;
    Created = true;
    return &TheWindow;
}

WindowHandle Main_Window_Handle()
{
    return Created ? &TheWindow : nullptr;
}

void Destroy_Main_Window()
{
    if (!Created) return;
    // The procedure releases its surfaces in WM_DESTROY, before the window goes.
    Send_Message(&TheWindow, WM_DESTROY, 0, 0);
    if (Get_Config().Video == VideoBackend::Sdl) sdl::Destroy_Main_Window();
    // Created and Procedure stay set through WM_DESTROY, so the procedure can still post messages.
    // The queue is not cleared, so a WM_QUIT posted there is still read afterwards.
    Created = false;
    Procedure = nullptr;
}

void Minimize_Main_Window(bool minimize)
{
    Minimized = minimize;
    if (Get_Config().Video == VideoBackend::Sdl && Created) sdl::Window_Minimize(minimize);
}

bool Main_Window_Minimized() { return Minimized; }

bool Post_Message(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam)
{
    // A null window stands for the main one.
    if (!Created || (window && window != &TheWindow)) return false;
    Enqueue(WindowMessage{&TheWindow, message, wparam, lparam});
    return true;
}

void Post_Quit_Message(int exit_code)
{
    // Needs no window, so it works after the window is destroyed. Messages already queued are read
    // before it.
    Enqueue(WindowMessage{nullptr, WM_QUIT, uintptr_t(exit_code), 0});
}

bool Peek_Message(WindowMessage* message, bool remove)
{
    // Comes before the lock, since pumping queues messages and would block on a mutex this thread
    // already held.
    Pump_Backend();
    std::lock_guard<std::mutex> guard(QueueLock);
    if (Queue.empty()) return false;
    WindowMessage front = Queue.front();
    if (remove) {
        Queue.pop_front();
        // Looking without removing leaves the key state alone.
        Taken(front);
    }
    if (message) *message = front;
    return true;
}

bool Get_Message(WindowMessage* message)
{
    WindowMessage taken;
    while (!Peek_Message(&taken, true)) {
        // Both waits are limited to 5 ms, so the loop returns to Peek_Message and script, socket
        // and DDE events are picked up even when nothing wakes it.
        if (Get_Config().Video == VideoBackend::Sdl && Created) {
            sdl::Wait_Window_Event(5);
        } else {
            std::unique_lock<std::mutex> guard(QueueLock);
            QueueWake.wait_for(guard, std::chrono::milliseconds(5), [] { return !Queue.empty(); });
        }
    }
    // Filled in for WM_QUIT too, so the caller can read the exit code from WParam.
    if (message) *message = taken;
    return taken.Message != WM_QUIT;
}

bool Translate_Message(const WindowMessage& message)
{
    if (message.Message != WM_KEYDOWN && message.Message != WM_SYSKEYDOWN) return false;
    uint8_t vk = uint8_t(message.WParam);
    // SyncKeys reflects the last message removed, so translate a press before taking the next
    // message.
    bool shift = Get_Key_State(VK_SHIFT) < 0;
    bool ctrl = Get_Key_State(VK_CONTROL) < 0;
    int character = 0;
    if (vk >= 'A' && vk <= 'Z') {
        // Shift and Caps Lock cancel each other out: both together give a small letter.
        bool upper = shift != ((Get_Key_State(VK_CAPITAL) & 1) != 0);
        // Ctrl with a letter gives a control character: Ctrl+C is 3.
        character = ctrl ? vk - 'A' + 1 : (upper ? vk : vk - 'A' + 'a');
    } else if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
        character = '0' + vk - VK_NUMPAD0;
    } else if (!ctrl) {
        character = Us_Layout().Char[(shift ? 0x100 : 0) | vk];
    }
    if (vk == VK_RETURN || vk == VK_BACK || vk == VK_TAB || vk == VK_ESCAPE) character = vk;
    if (character == 0) return false;
    // The character joins the back of the queue, behind messages already waiting.
    Enqueue(WindowMessage{message.Window, message.Message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, uintptr_t(character),
                          message.LParam});
    return true;
}

intptr_t Dispatch_Message(const WindowMessage& message)
{
    return Send_Message(message.Window, message.Message, message.WParam, message.LParam);
}

intptr_t Send_Message(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam)
{
    WindowProcedure procedure = Procedure;
    if (!procedure) return 0;
    return procedure(window ? window : &TheWindow, message, wparam, lparam);
}

intptr_t Default_Window_Procedure(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t)
{
    // The low four bits of a system command are reserved for the system, so they are masked off.
    // WM_CLOSE goes through the program's own procedure, which may handle it without destroying
    // the window.
    if (message == WM_SYSCOMMAND && (wparam & 0xFFF0) == SC_CLOSE) return Send_Message(window, WM_CLOSE, 0, 0);
    if (message == WM_CLOSE) Destroy_Main_Window();
    return 0;
}

uint32_t Register_Window_Message(const char* name)
{
    if (!name || !*name) return 0;
    std::lock_guard<std::mutex> guard(QueueLock);
    auto found = RegisteredMessages.find(name);
    if (found != RegisteredMessages.end()) return found->second;
    // The range 0xC000 to 0xFFFF holds 16384 names; after that new names get 0, while known ones
    // keep their number.
    if (NextRegistered > 0xFFFF) return 0;
    RegisteredMessages[name] = NextRegistered;
    return NextRegistered++;
}

int16_t Get_Key_State(int virtual_key)
{
    if (virtual_key < 0 || virtual_key > 0xFF) return 0;
    std::lock_guard<std::mutex> guard(QueueLock);
    uint8_t state = SyncKeys[virtual_key];
    // Bit 15 makes the result negative, so callers can test for a held key with < 0.
    return int16_t(((state & 0x80) ? 0x8000 : 0) | (state & 0x01));
}

int16_t Get_Async_Key_State(int virtual_key)
{
    if (virtual_key < 0 || virtual_key > 0xFF) return 0;
    uint8_t state = AsyncKeys[virtual_key];
    // Lock toggles are not reported here; input::Toggled reads them.
    return int16_t((state & 0x80) ? 0x8000 : 0);
}

int16_t Key_Scan(char character)
{
    // The cast keeps characters above 0x7F from becoming negative indexes. ':' gives 0x01BA, 'a'
    // gives 0x0041.
    return Us_Layout().Scan[(unsigned char)character];
}

void Get_Cursor_Position(int* x, int* y)
{
    // A single load, so x and y belong to the same event.
    const uint64_t position = CursorPosition;
    if (x) *x = int32_t(uint32_t(position));
    if (y) *y = int32_t(uint32_t(position >> 32));
}

void Clip_Cursor(int32_t width, int32_t height)
{
    ClipWidth = width;
    ClipHeight = height;
    int x = 0, y = 0;
    Get_Cursor_Position(&x, &y);
    // Pulls the stored position in at once, without queuing a mouse message: (600, 300) clipped to
    // 320 x 200 becomes (319, 199).
    Keep_Inside(x, y);
    Store_Position(x, y);
}

void Reset_Window_State()
{
    {
        // The window, its procedure and the registered message numbers survive a reset.
        std::lock_guard<std::mutex> guard(QueueLock);
        Queue.clear();
        std::memset(SyncKeys, 0, sizeof(SyncKeys));
        std::memset(AsyncKeys, 0, sizeof(AsyncKeys));
        CursorPosition = 0;
        Minimized = false;
        ClipWidth = ClipHeight = 0;
    }
    input::Reset_Script();
}

}  // namespace platform
