// SDL events of the main window become the game's window messages.
#include <SDL.h>

#include "platform/sdl/sdl_core.h"
#include "platform/video.h"
#include "platform/window.h"
#include "platform/window_input.h"

namespace platform::sdl {

namespace {

// Physical keys, read as on a US keyboard so that every machine agrees.
uint8_t Vk_Of(SDL_Scancode code, bool* right)
{
    *right = false;
    // Virtual key codes for letters and digits are their ASCII codes, and SDL numbers A to Z in
    // sequence: SDL_SCANCODE_C is 2 past A and gives 'C'.
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) return uint8_t('A' + (code - SDL_SCANCODE_A));
    // SDL places 0 after 9, so 0 does not fit this run and is handled in the switch.
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) return uint8_t('1' + (code - SDL_SCANCODE_1));
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12) return uint8_t(VK_F1 + (code - SDL_SCANCODE_F1));
    // SDL's F13 to F24 do not follow on from F12, while the virtual keys run on unbroken: F13
    // becomes VK_F1 + 12.
    if (code >= SDL_SCANCODE_F13 && code <= SDL_SCANCODE_F24) return uint8_t(VK_F1 + 12 + (code - SDL_SCANCODE_F13));
    // Without Num Lock the keypad is a second set of cursor keys.
    bool num = input::Toggled(VK_NUMLOCK);
    if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_9) {
        // Indexed by digit less one, in keypad order from 1 to 9; the 5 in the middle has no arrow
        // and gives VK_CLEAR.
        static const uint8_t cursor[9] = {VK_END,   VK_DOWN, VK_NEXT, VK_LEFT, VK_CLEAR,
                                          VK_RIGHT, VK_HOME, VK_UP,   VK_PRIOR};
        // Keypad 7 gives digit 7: VK_NUMPAD0 + 7 with Num Lock on, otherwise cursor[6], which is
        // VK_HOME.
        int digit = 1 + (code - SDL_SCANCODE_KP_1);
        return num ? uint8_t(VK_NUMPAD0 + digit) : cursor[digit - 1];
    }
    switch (code) {
        case SDL_SCANCODE_0:
            return '0';
        case SDL_SCANCODE_KP_0:
            return num ? VK_NUMPAD0 : VK_INSERT;
        case SDL_SCANCODE_KP_PERIOD:
            return num ? VK_DECIMAL : VK_DELETE;
        case SDL_SCANCODE_KP_DIVIDE:
            return VK_DIVIDE;
        case SDL_SCANCODE_KP_MULTIPLY:
            return VK_MULTIPLY;
        case SDL_SCANCODE_KP_MINUS:
            return VK_SUBTRACT;
        case SDL_SCANCODE_KP_PLUS:
            return VK_ADD;
        // Gives the same code as the main Return key and leaves right false, so the two cannot be
        // told apart later.
        case SDL_SCANCODE_KP_ENTER:
            return VK_RETURN;
        case SDL_SCANCODE_RETURN:
            return VK_RETURN;
        case SDL_SCANCODE_ESCAPE:
            return VK_ESCAPE;
        case SDL_SCANCODE_BACKSPACE:
            return VK_BACK;
        case SDL_SCANCODE_TAB:
            return VK_TAB;
        case SDL_SCANCODE_SPACE:
            return VK_SPACE;
        case SDL_SCANCODE_MINUS:
            return VK_OEM_MINUS;
        // The virtual key is named after the shifted character; it is the same physical key as
        // '='.
        case SDL_SCANCODE_EQUALS:
            return VK_OEM_PLUS;
        case SDL_SCANCODE_LEFTBRACKET:
            return VK_OEM_4;
        case SDL_SCANCODE_RIGHTBRACKET:
            return VK_OEM_6;
        case SDL_SCANCODE_BACKSLASH:
            return VK_OEM_5;
        // The extra key of ISO keyboards shares its code with the backslash key.
        case SDL_SCANCODE_NONUSHASH:
            return VK_OEM_5;
        case SDL_SCANCODE_SEMICOLON:
            return VK_OEM_1;
        case SDL_SCANCODE_APOSTROPHE:
            return VK_OEM_7;
        case SDL_SCANCODE_GRAVE:
            return VK_OEM_3;
        case SDL_SCANCODE_COMMA:
            return VK_OEM_COMMA;
        case SDL_SCANCODE_PERIOD:
            return VK_OEM_PERIOD;
        case SDL_SCANCODE_SLASH:
            return VK_OEM_2;
        case SDL_SCANCODE_CAPSLOCK:
            return VK_CAPITAL;
        case SDL_SCANCODE_PRINTSCREEN:
            return VK_SNAPSHOT;
        case SDL_SCANCODE_SCROLLLOCK:
            return VK_SCROLL;
        case SDL_SCANCODE_PAUSE:
            return VK_PAUSE;
        case SDL_SCANCODE_INSERT:
            return VK_INSERT;
        case SDL_SCANCODE_HOME:
            return VK_HOME;
        case SDL_SCANCODE_PAGEUP:
            return VK_PRIOR;
        case SDL_SCANCODE_DELETE:
            return VK_DELETE;
        case SDL_SCANCODE_END:
            return VK_END;
        case SDL_SCANCODE_PAGEDOWN:
            return VK_NEXT;
        case SDL_SCANCODE_RIGHT:
            return VK_RIGHT;
        case SDL_SCANCODE_LEFT:
            return VK_LEFT;
        case SDL_SCANCODE_DOWN:
            return VK_DOWN;
        case SDL_SCANCODE_UP:
            return VK_UP;
        case SDL_SCANCODE_NUMLOCKCLEAR:
            return VK_NUMLOCK;
        case SDL_SCANCODE_APPLICATION:
            return VK_APPS;
        // Left and right Ctrl, Shift and Alt share one general code each; only the right flag
        // separates them.
        case SDL_SCANCODE_LCTRL:
            return VK_CONTROL;
        case SDL_SCANCODE_LSHIFT:
            return VK_SHIFT;
        case SDL_SCANCODE_LALT:
            return VK_MENU;
        case SDL_SCANCODE_LGUI:
            return VK_LWIN;
        case SDL_SCANCODE_RCTRL:
            *right = true;
            return VK_CONTROL;
        case SDL_SCANCODE_RSHIFT:
            *right = true;
            return VK_SHIFT;
        case SDL_SCANCODE_RALT:
            *right = true;
            return VK_MENU;
        // The two GUI keys have codes of their own, so the flag stays false here.
        case SDL_SCANCODE_RGUI:
            return VK_RWIN;
        default:
            // 0 stands for a key without a mapping; Translate passes it on to Key_Event like any
            // other code.
            return 0;
    }
}

// Turns one SDL event into calls on the input module; event types not listed are dropped. Both the
// polling and the waiting path come through here, so an event is treated alike whichever one picks
// it up.
void Translate(const SDL_Event& event)
{
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            bool right = false;
            uint8_t vk = Vk_Of(event.key.keysym.scancode, &right);
            // A held key arrives as further SDL_KEYDOWN events; the repeat flag lets the receiver
            // tell them from a first press.
            input::Key_Event(vk, event.type == SDL_KEYDOWN, event.key.repeat != 0, right);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Stays -1 for side buttons, which are still reported, so Mouse_Button has to cope
            // with that number.
            int button = -1;
            if (event.button.button == SDL_BUTTON_LEFT) button = 0;
            if (event.button.button == SDL_BUTTON_RIGHT) button = 1;
            if (event.button.button == SDL_BUTTON_MIDDLE) button = 2;
            bool down = event.type == SDL_MOUSEBUTTONDOWN;
            // Every second press of a quick series is the double click.
            bool twice = down && event.button.clicks >= 2 && event.button.clicks % 2 == 0;
            input::Mouse_Button(button, down, twice, event.button.x, event.button.y);
            break;
        }
        case SDL_MOUSEMOTION:
            input::Mouse_Move(event.motion.x, event.motion.y);
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) input::Focus(true);
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) input::Focus(false);
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) input::System_Close();
            // The window's content may be lost or its size changed without the game drawing
            // anything, so the picture is presented again from here.
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                Video_Present();
            }
            break;
        case SDL_QUIT:
            input::Close_Request();
            break;
        default:
            break;
    }
}

}  // namespace

// Claims the shared main window for the game. If the video side has already made it, that window
// is kept at its present size and only the title, cursor and toggles are set.
bool Window_Create(const char* title, int width, int height)
{
    // Closing the window is the system close, which the game may refuse;
    // only a real quit request (a signal) becomes WM_CLOSE.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_Window* window = Main_Window(width, height);
    if (!window) return false;
    SDL_SetWindowTitle(window, title);
    // The game draws its own cursor over the window.
    SDL_ShowCursor(SDL_DISABLE);
    // Lock keys may have been switched on before the window could see any key event, so their
    // state is taken from SDL. This comes after Main_Window, which starts SDL's video.
    SDL_Keymod mods = SDL_GetModState();
    input::Set_Toggles(mods & KMOD_CAPS, mods & KMOD_NUM, false);
    return true;
}

// Empties the queue without waiting. SDL expects events to be pumped on the thread that started
// video, so this and Wait_Window_Event belong on the thread that created the window.
void Pump_Window_Events()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) Translate(event);
}

void Wait_Window_Event(int milliseconds)
{
    SDL_Event event;
    // Handles one event at most and returns; others queued behind it wait for the next pump. When
    // the time runs out first, nothing is translated.
    if (SDL_WaitEventTimeout(&event, milliseconds)) Translate(event);
}

void Window_Minimize(bool minimize)
{
    // Uses the existing window only, so a minimize request never creates one.
    SDL_Window* window = Existing_Main_Window();
    if (!window) return;
    if (minimize) {
        SDL_MinimizeWindow(window);
    } else {
        SDL_RestoreWindow(window);
        // Restoring need not bring the window to the front, so it is raised and asks for input
        // focus as well.
        SDL_RaiseWindow(window);
    }
}

}  // namespace platform::sdl
