// All keyboard input and mouse-button clicks reach the game through one ring
// of 16-bit key words, filled by the window procedure and polled by the game.
#pragma once

#include <cstdint>

#include "platform/window.h"

using KeyCode = uint16_t;

// Bits of a key word above the virtual-key code (or character) in bits 0-7.
enum : KeyCode {
    KEY_SHIFT_BIT = 0x0100,  // Shift, or Caps Lock on a letter, or Num Lock on the keypad
    KEY_CTRL_BIT = 0x0200,
    KEY_ALT_BIT = 0x0400,
    KEY_RELEASE_BIT = 0x0800,
    KEY_VK_BIT = 0x1000,  // no character form: stays a virtual-key code
    KEY_DOUBLE_BIT = 0x2000,
};

class KeyQueue {
public:
    KeyQueue();
    ~KeyQueue();
    KeyQueue(const KeyQueue&) = delete;
    KeyQueue& operator=(const KeyQueue&) = delete;

    // The window procedure hands every message here.
    void Handle_Window_Message(platform::WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam);
    void Post_Key_Word(uint32_t code, bool released, bool double_click = false);
    int Put(KeyCode word);

    KeyCode Check();
    KeyCode Get_Raw();
    KeyCode Get();
    void Clear();
    int16_t Down(int code);

    int32_t MouseX;  // position that came with the last button word taken
    int32_t MouseY;
    uint8_t CharToKey[256];
    uint8_t KeyToChar[2048];
    KeyCode Ring[256];
    uint8_t KeyClass[256];  // 1 letter, 2 numeric keypad, 0 other
    int32_t ReadIndex;
    int32_t WriteIndex;

private:
    int Free_Places() const;
};

// "Keyboard" names both the queue and the routines over it, so it is a
// namespace holding the one queue; every routine answers 0 while no queue exists.
namespace Keyboard {

extern KeyQueue Queue;
extern KeyQueue* Current;  // set by a queue's constructor

KeyCode Check();
KeyCode Get();
KeyCode Check_Unshifted();
KeyCode Get_Press();
void Clear();
int16_t Down(int code);
KeyCode Key_To_Char(KeyCode word);
KeyCode To_VK(KeyCode word);

}  // namespace Keyboard
