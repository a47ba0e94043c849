/*
 * Shares SDL's subsystems and one main window among the backends. Each successful Acquire is to be
 * paired with a Release of the same flags, and the window holds its own claim on video from
 * creation to destruction. One lock guards the counts and the window; the message box takes it
 * only to fetch its parent window.
 */
#include "platform/sdl/sdl_core.h"

#include <SDL.h>

#include <mutex>
#include <vector>

#include "platform/config.h"
#include "platform/msgbox.h"

namespace platform::sdl {

namespace {

// Recursive because the window functions call Acquire and Release while already holding it.
std::recursive_mutex CoreLock;
// One count per SDL flag bit, so that a surplus Release cannot take away a claim held elsewhere.
int Counts[32] = {};
SDL_Window* Window = nullptr;
bool WindowHeld = false;

}  // namespace

bool Acquire(uint32_t subsystems)
{
    std::lock_guard<std::recursive_mutex> guard(CoreLock);
    if (SDL_InitSubSystem(subsystems) != 0) return false;
    for (int bit = 0; bit < 32; ++bit) {
        if (subsystems & (1u << bit)) ++Counts[bit];
    }
    return true;
}

void Release(uint32_t subsystems)
{
    std::lock_guard<std::recursive_mutex> guard(CoreLock);
    for (int bit = 0; bit < 32; ++bit) {
        uint32_t flag = 1u << bit;
        if ((subsystems & flag) && Counts[bit] > 0) {
            --Counts[bit];
            SDL_QuitSubSystem(flag);
        }
    }
}

SDL_Window* Main_Window(int width, int height)
{
    std::lock_guard<std::recursive_mutex> guard(CoreLock);
    // An existing window is returned as it is; the size asked for counts only at creation.
    if (Window) return Window;
    if (!Acquire(SDL_INIT_VIDEO)) return nullptr;
    WindowHeld = true;
    uint32_t flags = SDL_WINDOW_SHOWN;
    flags |= Get_Config().Windowed ? SDL_WINDOW_RESIZABLE : SDL_WINDOW_FULLSCREEN_DESKTOP;
    Window = SDL_CreateWindow("korvane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!Window) {
        Release(SDL_INIT_VIDEO);
        WindowHeld = false;
    }
    return Window;
}

SDL_Window* Existing_Main_Window()
{
    std::lock_guard<std::recursive_mutex> guard(CoreLock);
    return Window;
}

void Destroy_Main_Window()
{
    std::lock_guard<std::recursive_mutex> guard(CoreLock);
    // The window has to go before the video subsystem it belongs to.
    if (Window) SDL_DestroyWindow(Window);
    Window = nullptr;
    if (WindowHeld) Release(SDL_INIT_VIDEO);
    WindowHeld = false;
}

int Show_Message_Box(const ShownMessage& message)
{
    std::vector<SDL_MessageBoxButtonData> buttons;
    for (size_t i = 0; i < message.Buttons.size(); ++i) {
        SDL_MessageBoxButtonData button{};
        button.buttonid = int(i);
        // Borrowed pointer: the message must stay unchanged until the box closes.
        button.text = message.Buttons[i].c_str();
        if (i == 0) button.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        // A lone button is both first and last, so Return and Escape both choose it.
        if (i + 1 == message.Buttons.size()) button.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        buttons.push_back(button);
    }
    SDL_MessageBoxData data{};
    switch (message.Icon) {
        case MessageIcon::Warning: data.flags = SDL_MESSAGEBOX_WARNING; break;
        case MessageIcon::Error: data.flags = SDL_MESSAGEBOX_ERROR; break;
        default: data.flags = SDL_MESSAGEBOX_INFORMATION; break;
    }
    data.window = Existing_Main_Window();
    data.title = message.Caption.c_str();
    data.message = message.Text.c_str();
    data.numbuttons = int(buttons.size());
    data.buttons = buttons.data();
    int chosen = -1;
    if (SDL_ShowMessageBox(&data, &chosen) != 0) return -1;
    // A box closed without a button counts as the last button, just as Escape does: with three
    // buttons, 2.
    return chosen < 0 ? int(buttons.size()) - 1 : chosen;
}

}  // namespace platform::sdl
