// The main window and its message queue, in the form the game was written
// for: posted messages, peek, get, translate and dispatch to one window
// procedure, WM_QUIT to end the pumping, activation messages for focus.
// Message numbers and virtual-key codes are those the game compares with.
//
// Backends follow KORVANE_VIDEO: "sdl" turns the events of the SDL window
// into messages; "headless" takes them from the script named by
// KORVANE_INPUT or from Headless_Input (a script given under "sdl" is
// played into the same queue). Script lines, one event each
// ('#' starts a comment, words are separated by blanks):
//   down KEY / up KEY      a key pressed / released
//   repeat KEY             an auto-repeat of a held key
//   press KEY              down then up
//   type TEXT              the characters of the rest of the line, each
//                          pressed through the US layout, Shift as needed
//   click X Y [BUTTON]     button down and up at client (X, Y)
//   dblclick X Y [BUTTON]  the second click of a double click
//   buttondown X Y [BUTTON] / buttonup X Y [BUTTON]
//   move X Y               the mouse moves
//   focus 0|1              the program loses or regains the focus
//   close                  the window is asked to close (WM_CLOSE)
//   wait MS                later lines wait until the clock has moved MS ms
// KEY is a single letter or digit, a number (0x41, 65) taken as a
// virtual-key code, or a name: SHIFT RSHIFT CTRL RCTRL ALT RALT CAPSLOCK
// NUMLOCK SCROLLLOCK ESC RETURN SPACE TAB BACK DELETE INSERT HOME END PGUP
// PGDN LEFT RIGHT UP DOWN F1-F12 NUM0-NUM9 MULTIPLY ADD SUBTRACT DECIMAL
// DIVIDE PAUSE. BUTTON is left (the default), right or middle.
#pragma once

#include <cstdint>

namespace platform {

struct MainWindowTag;
using WindowHandle = MainWindowTag*;

using WindowProcedure = intptr_t (*)(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam);

struct WindowMessage {
    WindowHandle Window = nullptr;
    uint32_t Message = 0;
    uintptr_t WParam = 0;
    intptr_t LParam = 0;
};

// Message numbers.
enum : uint32_t {
    WM_NULL = 0x0000,
    WM_DESTROY = 0x0002,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_ACTIVATEAPP = 0x001C,
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_CHAR = 0x0102,
    WM_SYSKEYDOWN = 0x0104,
    WM_SYSKEYUP = 0x0105,
    WM_SYSCHAR = 0x0106,
    WM_SYSCOMMAND = 0x0112,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_LBUTTONDBLCLK = 0x0203,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_RBUTTONDBLCLK = 0x0206,
    WM_MBUTTONDOWN = 0x0207,
    WM_MBUTTONUP = 0x0208,
    WM_MBUTTONDBLCLK = 0x0209,
    WM_USER = 0x0400,
};

// WM_SYSCOMMAND commands.
enum : uintptr_t {
    SC_CLOSE = 0xF060,
    SC_SCREENSAVE = 0xF140,
};

// WM_MOUSEMOVE and button messages: the buttons held, in wParam.
enum : uintptr_t {
    MK_LBUTTON = 0x0001,
    MK_RBUTTON = 0x0002,
    MK_SHIFT = 0x0004,
    MK_CONTROL = 0x0008,
    MK_MBUTTON = 0x0010,
};

// Key messages' lParam: repeat count in bits 0-15, then these bits.
enum : intptr_t {
    KEY_RIGHT_HAND = 1 << 24,   // the right-hand key of a Shift, Ctrl or Alt pair
    KEY_ALT_DOWN = 1 << 29,     // Alt was held
    KEY_WAS_DOWN = 1 << 30,     // the key was already down: an auto-repeat
    KEY_TRANSITION = 1u << 31,  // the key is being released
};

// Virtual-key codes.
enum : uint8_t {
    VK_LBUTTON = 0x01,
    VK_RBUTTON = 0x02,
    VK_CANCEL = 0x03,
    VK_MBUTTON = 0x04,
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_CLEAR = 0x0C,
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_MENU = 0x12,
    VK_PAUSE = 0x13,
    VK_CAPITAL = 0x14,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_PRIOR = 0x21,
    VK_NEXT = 0x22,
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_SNAPSHOT = 0x2C,
    VK_INSERT = 0x2D,
    VK_DELETE = 0x2E,
    VK_LWIN = 0x5B,
    VK_RWIN = 0x5C,
    VK_APPS = 0x5D,
    VK_NUMPAD0 = 0x60,
    VK_NUMPAD9 = 0x69,
    VK_MULTIPLY = 0x6A,
    VK_ADD = 0x6B,
    VK_SEPARATOR = 0x6C,
    VK_SUBTRACT = 0x6D,
    VK_DECIMAL = 0x6E,
    VK_DIVIDE = 0x6F,
    VK_F1 = 0x70,
    VK_F10 = 0x79,
    VK_F12 = 0x7B,
    VK_F24 = 0x87,
    VK_NUMLOCK = 0x90,
    VK_SCROLL = 0x91,
    VK_LSHIFT = 0xA0,
    VK_RSHIFT = 0xA1,
    VK_LCONTROL = 0xA2,
    VK_RCONTROL = 0xA3,
    VK_LMENU = 0xA4,
    VK_RMENU = 0xA5,
    VK_OEM_1 = 0xBA,  // ;:
    VK_OEM_PLUS = 0xBB,
    VK_OEM_COMMA = 0xBC,
    VK_OEM_MINUS = 0xBD,
    VK_OEM_PERIOD = 0xBE,
    VK_OEM_2 = 0xBF,  // /?
    VK_OEM_3 = 0xC0,  // `~
    VK_OEM_4 = 0xDB,  // [{
    VK_OEM_5 = 0xDC,  // \|
    VK_OEM_6 = 0xDD,  // ]}
    VK_OEM_7 = 0xDE,  // '"
};

// Makes the main window (the SDL window, or none headless) with its window
// procedure; answers null when it cannot be made. There is only one.
WindowHandle Create_Main_Window(const char* title, int width, int height, WindowProcedure procedure);
WindowHandle Main_Window_Handle();

// Minimises the main window, or restores it; headless only remembers.
void Minimize_Main_Window(bool minimize);
bool Main_Window_Minimized();

// Sends WM_DESTROY to the window procedure, then forgets the window.
void Destroy_Main_Window();

// Any thread may post. Answers false when there is no main window.
bool Post_Message(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam);
void Post_Quit_Message(int exit_code);

// Looks at the queue after taking in the backend's events; removes the
// message when remove is set. False when the queue is empty.
bool Peek_Message(WindowMessage* message, bool remove);

// Waits for a message and removes it; false when it is WM_QUIT.
bool Get_Message(WindowMessage* message);

// Posts WM_CHAR (WM_SYSCHAR) for a key press that has a character.
bool Translate_Message(const WindowMessage& message);

// Calls the window procedure with the message; 0 without one.
intptr_t Dispatch_Message(const WindowMessage& message);

// Calls the window procedure at once, bypassing the queue.
intptr_t Send_Message(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam);

// What the game leaves to the system: WM_SYSCOMMAND SC_CLOSE becomes
// WM_CLOSE, WM_CLOSE destroys the window; everything else answers 0.
intptr_t Default_Window_Procedure(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam);

// A message number of the program's own (0xC000 up), the same for the same name.
uint32_t Register_Window_Message(const char* name);

// Key state as of the last message taken from the queue: bit 15 while the
// key is down, bit 0 while its lock is toggled on (Caps, Num, Scroll Lock).
int16_t Get_Key_State(int virtual_key);

// Key state as the backend knows it now, messages not yet taken included.
int16_t Get_Async_Key_State(int virtual_key);

// The virtual key of a character on the US layout in the low byte, the
// shift state (1 Shift) in the high byte; -1 when it has no key.
int16_t Key_Scan(char character);

// The last mouse position in the picture's coordinates, whatever the
// window's size, inside the picture; any thread may ask.
void Get_Cursor_Position(int* x, int* y);

// Keeps positions inside (0, 0, width, height) of the picture from now on;
// 0 x 0 lets them go anywhere in the video mode's picture again.
void Clip_Cursor(int32_t width, int32_t height);

// Headless backend: takes script lines as KORVANE_INPUT holds them; answers
// false when a line is not understood (that line is skipped and reported).
bool Headless_Input(const char* script);

// True when nothing can act on the program any more: the headless backend
// with its script, if any, played to the end.
bool Headless_Input_Spent();

// Forgets the queue, the key states and any pending script (tests).
void Reset_Window_State();

}  // namespace platform
