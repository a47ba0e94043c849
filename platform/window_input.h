// What the window backends feed into the message queue. Backends only.
#pragma once

#include <cstdint>

namespace platform::input {

// vk is the generic code (VK_SHIFT, not VK_LSHIFT); right marks the
// right-hand key of a pair.
void Key_Event(uint8_t vk, bool down, bool repeat, bool right);

// button 0 left, 1 right, 2 middle.
void Mouse_Button(int button, bool down, bool double_click, int x, int y);
void Mouse_Move(int x, int y);
void Focus(bool active);
void Close_Request();  // WM_CLOSE: the program is asked to end
void System_Close();   // WM_SYSCOMMAND SC_CLOSE: the window manager's close
void Set_Toggles(bool caps, bool num, bool scroll);
bool Toggled(uint8_t vk);  // as the backend knows it now

// Headless script events due now go into the queue.
void Pump_Script();
void Reset_Script();

}  // namespace platform::input

namespace platform::sdl {

bool Window_Create(const char* title, int width, int height);
void Pump_Window_Events();
void Wait_Window_Event(int milliseconds);
// Minimises (true) or restores and raises the window.
void Window_Minimize(bool minimize);

}  // namespace platform::sdl
