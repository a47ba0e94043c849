/*
 * Turns window messages into key words in a ring of 256 and hands them to the code that polls for
 * them. Check pumps the waiting messages and shows the front word; the window procedure passes
 * messages to Handle_Window_Message, which queues the words. Get_Raw waits for a word and removes
 * it, along with the two coordinates behind a button word, and Get then swaps the key code for a
 * character where there is one. The namespace routines do the same through Current, and some of
 * them also fold letters to lower case or drop the shift bit.
 */
#include "library/keyboard.h"

#include <cctype>
#include <cstring>

#include "platform/timer.h"

namespace Keyboard {
// Null is a constant initialiser, so it is in place before Queue's constructor points Current at
// the queue.
KeyQueue* Current = nullptr;
KeyQueue Queue;
}  // namespace Keyboard

namespace {

bool Is_Mouse_Code(uint32_t code)
{
    // These are the virtual-key codes of the left, right and middle buttons; 3 is Ctrl+Break, not
    // a button.
    return code == 1 || code == 2 || code == 4;
}

KeyCode Lower_Letter(KeyCode word)
{
    uint8_t low = uint8_t(word);
    if (low >= 'A' && low <= 'Z') word = KeyCode((word & 0xFF00) | (low - 'A' + 'a'));
    return word;
}

}  // namespace

KeyQueue::KeyQueue() : MouseX(0), MouseY(0), ReadIndex(0), WriteIndex(0)
{
    std::memset(CharToKey, 0, sizeof(CharToKey));
    std::memset(KeyToChar, 0, sizeof(KeyToChar));
    std::memset(Ring, 0, sizeof(Ring));
    std::memset(KeyClass, 0, sizeof(KeyClass));
    for (int c = 0x1F; c <= 0xFE; ++c) {
        if (c > 0x7F || !std::isprint(c)) continue;  // the C locale's printable set
        int16_t word = platform::Key_Scan(char(c));
        // Negative means that no key gives the character; the upper bound is the size of
        // KeyToChar. A result of 0x0141 for 'A' sets KeyToChar[0x141] to 'A' and CharToKey['A'] to
        // 0x41, without the shift state.
        if (word > 0 && word < 0x800) {
            KeyToChar[word] = uint8_t(c);
            CharToKey[c] = uint8_t(word);
        }
    }
    for (int code = 0x41; code <= 0x5A; ++code) KeyClass[code] = 1;
    for (int code = 0x60; code <= 0x6F; ++code) KeyClass[code] = 2;
    Keyboard::Current = this;
}

KeyQueue::~KeyQueue()
{
    // A queue constructed later may have taken over Current, and then it stays.
    if (Keyboard::Current == this) Keyboard::Current = nullptr;
}

int KeyQueue::Free_Places() const
{
    // One place stays empty, since equal indices mean an empty ring. With ReadIndex 250 and
    // WriteIndex 4, ten words wait and 245 places are free.
    return 255 - ((WriteIndex - ReadIndex) & 0xFF);
}

void KeyQueue::Handle_Window_Message(platform::WindowHandle, uint32_t message, uintptr_t wparam, intptr_t lparam)
{
    using namespace platform;
    uint32_t button = 0;
    bool released = false, double_click = false;
    switch (message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (wparam == VK_SCROLL) return;    // the Scroll Lock hook does nothing
            if (lparam & KEY_WAS_DOWN) return;  // a held key counts once
            Post_Key_Word(uint32_t(wparam), false);
            return;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            Post_Key_Word(uint32_t(wparam), true);
            return;
        case WM_LBUTTONDOWN:
            button = 1;
            break;
        case WM_LBUTTONUP:
            button = 1, released = true;
            break;
        case WM_LBUTTONDBLCLK:
            // The word carries the release bit as well, so Get_Press answers 0 for a double click.
            button = 1, released = true, double_click = true;
            break;
        case WM_RBUTTONDOWN:
            button = 2;
            break;
        case WM_RBUTTONUP:
            button = 2, released = true;
            break;
        case WM_RBUTTONDBLCLK:
            button = 2, released = true, double_click = true;
            break;
        case WM_MBUTTONDOWN:
            button = 4;
            break;
        case WM_MBUTTONUP:
            button = 4, released = true;
            break;
        case WM_MBUTTONDBLCLK:
            button = 4, released = true, double_click = true;
            break;
        default:
            return;
    }
    // A click is three words or nothing, so that no reader takes a key as a coordinate.
    if (Free_Places() < 3) return;
    Post_Key_Word(button, released, double_click);
    Put(KeyCode(uintptr_t(lparam) & 0xFFFF));
    Put(KeyCode((uintptr_t(lparam) >> 16) & 0xFFFF));
}

void KeyQueue::Post_Key_Word(uint32_t code, bool released, bool double_click)
{
    using namespace platform;
    // No virtual key is above 0xFF; a stray one must not reach past the tables.
    if (code > 0xFF) return;
    uint32_t word = code;
    if (!Is_Mouse_Code(code)) {
        // A negative state means the key is down, while bit 0 is the toggle of a lock key. Shift
        // with Caps Lock on still sets the shift bit.
        bool shift = Get_Key_State(VK_SHIFT) < 0;
        bool caps = (Get_Key_State(VK_CAPITAL) & 1) && KeyClass[code] == 1;
        bool num = (Get_Key_State(VK_NUMLOCK) & 1) && KeyClass[code] == 2;
        if (shift || caps || num) word |= KEY_SHIFT_BIT;
        if (Get_Key_State(VK_CONTROL) < 0) word |= KEY_CTRL_BIT;
        if (Get_Key_State(VK_MENU) < 0) word |= KEY_ALT_BIT;
    }
    // The lookup must come before the release bit is added: up to here word is at most 0x7FF, the
    // last index of KeyToChar.
    if (KeyToChar[word] == 0) word |= KEY_VK_BIT;
    if (released) word |= KEY_RELEASE_BIT;
    if (double_click) word |= KEY_DOUBLE_BIT;
    Put(KeyCode(word));
}

int KeyQueue::Put(KeyCode word)
{
    // A full ring refuses the new word and keeps the older ones.
    if (Free_Places() < 1) return 0;
    Ring[WriteIndex] = word;
    WriteIndex = (WriteIndex + 1) & 0xFF;
    return 1;
}

KeyCode KeyQueue::Check()
{
    platform::WindowMessage message;
    while (platform::Peek_Message(&message, false)) {
        if (!platform::Get_Message(&message)) break;  // WM_QUIT ends the pumping
        platform::Translate_Message(message);
        platform::Dispatch_Message(message);
    }
    // The word stays in the ring and still holds the key code, not the character that Get would
    // give.
    return ReadIndex == WriteIndex ? 0 : Ring[ReadIndex];
}

KeyCode KeyQueue::Get_Raw()
{
    while (Check() == 0) platform::Clock_Idle();
    KeyCode word = Ring[ReadIndex];
    ReadIndex = (ReadIndex + 1) & 0xFF;
    if (Is_Mouse_Code(word & 0xFF)) {
        // Put and Post_Key_Word can queue a button word with no coordinates behind it, hence the
        // test before each one.
        if (ReadIndex != WriteIndex) {
            MouseX = Ring[ReadIndex];
            ReadIndex = (ReadIndex + 1) & 0xFF;
        }
        if (ReadIndex != WriteIndex) {
            MouseY = Ring[ReadIndex];
            ReadIndex = (ReadIndex + 1) & 0xFF;
        }
    }
    return word;
}

KeyCode KeyQueue::Get()
{
    KeyCode word = Get_Raw();
    // Only the key code and shift bit choose the character, while the upper bits are kept: 0x0841,
    // the release of A, becomes 0x0861 when KeyToChar[0x41] is 'a'.
    if (!(word & KEY_VK_BIT)) word = KeyCode((word & 0xFF00) | KeyToChar[word & 0x1FF]);
    return word;
}

void KeyQueue::Clear()
{
    // Only queued words are dropped; window messages not yet pumped still arrive later.
    ReadIndex = WriteIndex;
}

int16_t KeyQueue::Down(int code)
{
    return platform::Get_Async_Key_State(code);
}

namespace Keyboard {

KeyCode Check()
{
    return Current ? Lower_Letter(Current->Check()) : 0;
}
KeyCode Get()
{
    return Current ? Lower_Letter(Current->Get()) : 0;
}
KeyCode Check_Unshifted()
{
    return Current ? KeyCode(Current->Check() & ~KEY_SHIFT_BIT) : 0;
}

KeyCode Get_Press()
{
    if (!Current) return 0;
    KeyCode word = Current->Get();
    // The release word has already been taken from the ring, so 0 here does not mean that the
    // queue is empty.
    if (word & KEY_RELEASE_BIT) return 0;
    return KeyCode(word & ~KEY_SHIFT_BIT);
}

void Clear()
{
    if (Current) Current->Clear();
}

int16_t Down(int code)
{
    return Current ? Current->Down(code) : 0;
}

KeyCode Key_To_Char(KeyCode word)
{
    if (!Current || (word & KEY_RELEASE_BIT)) return 0;
    uint8_t low = uint8_t(word);
    // Get in this namespace has lowered the letter, and the shift bit brings the capital back:
    // 0x0161 gives 'A'.
    if (!(word & KEY_VK_BIT)) return (word & KEY_SHIFT_BIT) ? KeyCode(std::toupper(low)) : KeyCode(low);
    if (low >= 0x60 && low <= 0x69) return KeyCode('0' + (low - 0x60));
    return word;
}

KeyCode To_VK(KeyCode word)
{
    if (!Current || (word & KEY_RELEASE_BIT)) return 0;
    // The modifiers stay: 0x0161 becomes 0x0141 when CharToKey['a'] is 0x41.
    if (!(word & KEY_VK_BIT)) word = KeyCode((word & 0xFF00) | Current->CharToKey[uint8_t(word)]);
    return KeyCode(word & ~KEY_VK_BIT);
}

}  // namespace Keyboard
