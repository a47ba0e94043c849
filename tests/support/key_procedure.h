// The keyboard part of the game's window procedure, for tests that feed the
// key queue through a real or a headless window.
#pragma once

#include "library/keyboard.h"
#include "platform/window.h"

namespace testsupport {

inline intptr_t Key_Procedure(platform::WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam)
{
    using namespace platform;
    if ((message >= WM_KEYDOWN && message <= WM_SYSKEYUP) || (message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK)) {
        Keyboard::Queue.Handle_Window_Message(window, message, wparam, lparam);
        return 0;
    }
    return Default_Window_Procedure(window, message, wparam, lparam);
}

}  // namespace testsupport
