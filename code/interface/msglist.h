// The short messages over the top of the tactical view: announcements and
// the other players' chat, each gone after its own time-out, and at most one
// line the player types a message on. Each message is a text label whose
// text lives in one of ten fixed buffers; a chat message that arrives in up
// to three parts of 24 characters is put together in one of them.
#pragma once

#include <cstdint>

#include "code/interface/button.h"
#include "library/keyboard.h"

constexpr int MESSAGE_BUFFER_COUNT = 10;
constexpr int MESSAGE_BUFFER_SIZE = 114;
constexpr int MESSAGE_TEXT_MAX = MESSAGE_BUFFER_SIZE - 1;
constexpr int MESSAGE_EDIT_MAX = 84;
// The ids of the three parts of one message: 0xFACE and the part number.
constexpr int MESSAGE_PART_FIRST = 0xFACE;
constexpr int MESSAGE_PART_COUNT = 3;
constexpr int MESSAGE_PART_SIZE = 24;

// What Input did with a key.
enum : int { MESSAGE_KEY_IGNORED = 0, MESSAGE_KEY_ADDED = 1, MESSAGE_KEY_DELETED = 2, MESSAGE_KEY_SEND = 3 };

class MessageList {
public:
    MessageList();
    ~MessageList();
    MessageList(const MessageList&) = delete;
    MessageList& operator=(const MessageList&) = delete;

    // Empties the list and the edit line; at most 10 messages and 84 characters.
    void Init(int x, int y, int max_messages, int max_chars, int height);
    // Time-out in ticks, -1 for none. Texts are cut to 113 characters.
    TextLabel* Post_Message_Line(const char* text, int colour, uint16_t style, int32_t timeout, int id, int part_id);
    TextLabel* Add_Edit(int colour, uint16_t style, const char* prefix, int width);
    // The typed text after the prefix; null without an edit line.
    char* Get_Edit_Buf();
    // Removes the expired messages; answers whether any went.
    bool Manage();
    int Input(KeyCode& key);
    void Draw();
    int Num_Messages() const;
    void Set_Width(int pixels);

    TextLabel* MessageHead;
    int32_t MessageX, MessageY;
    int32_t MaxMessages;
    int32_t MaxChars;
    int32_t LineHeight;
    TextLabel* EditLabel;
    char* EditBuffer;
    int32_t EditLength;
    int32_t PrefixLength;
    int32_t EditWidth;

private:
    void Remove(TextLabel* label);
    void Place_Labels();
    char* Take_Buffer();
    void Free_Buffer(const char* text);

    char Buffers[MESSAGE_BUFFER_COUNT][MESSAGE_BUFFER_SIZE];
    bool BufferFree[MESSAGE_BUFFER_COUNT];
};

extern MessageList OnScreenMessages;
