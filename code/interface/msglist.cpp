/*
 * Keeps a chain of text labels in step with a pool of fixed buffers: a buffer is taken when a
 * message is posted and given back when its label is removed. Post_Message_Line finds a label that
 * already shows the text, fills a slot of a message in parts, or appends a new label at the end.
 * Expired labels leave the chain only when Manage runs, so it has to be called regularly. The edit
 * line is an ordinary label that EditLabel and EditBuffer also point to, and Input ends it by
 * giving it a time-out already past.
 */
#include "code/interface/msglist.h"

#include <cstring>

#include "code/interface/printer.h"
#include "library/timer.h"
#include "library/video/font.h"


namespace {

// Name, ':' and the three slots of a message in parts fill a buffer.
constexpr int PART_NAME_MAX = MESSAGE_TEXT_MAX - 1 - MESSAGE_PART_COUNT * MESSAGE_PART_SIZE;

int32_t Now() { return SystemClock.Time(); }

bool Is_Part(int id) { return id >= MESSAGE_PART_FIRST && id < MESSAGE_PART_FIRST + MESSAGE_PART_COUNT; }

// The name a part's text begins with, up to its ':' and at most as long as
// the layout keeps; 0 for a text without ':'.
int Name_Length(const char* text)
{
    const char* colon = std::strchr(text, ':');
    if (!colon) return 0;
    const int length = int(colon - text);
    // A name of 50 characters counts as 40, which is 113 less the ':' and the 72 characters of
    // three slots. Stored and arriving texts are cut alike, so a shortened name still matches.
    return length < PART_NAME_MAX ? length : PART_NAME_MAX;
}

// What follows the ':', or the whole text without one.
const char* Part_Body(const char* text)
{
    const char* colon = std::strchr(text, ':');
    return colon ? colon + 1 : text;
}

// A part's characters at its slot: at most 24, the rest spaces.
void Fill_Slot(char* slot, const char* body)
{
    // No terminator is written, so the slot behind stays intact and the caller ends the text. "Hi"
    // becomes two characters and 22 spaces.
    int i = 0;
    for (; i < MESSAGE_PART_SIZE && body[i]; ++i) slot[i] = body[i];
    for (; i < MESSAGE_PART_SIZE; ++i) slot[i] = ' ';
}

}  // namespace

MessageList::MessageList()
    : MessageHead(nullptr), MessageX(0), MessageY(0), MaxMessages(0), MaxChars(0), LineHeight(0), EditLabel(nullptr),
      EditBuffer(nullptr), EditLength(0), PrefixLength(0), EditWidth(0), Buffers{}
{
    for (bool& free : BufferFree) free = true;
}

// The list owns its labels, and Init deletes them; the buffers are members and go with the object.
MessageList::~MessageList() { Init(0, 0, 0, 0, 0); }

void MessageList::Init(int x, int y, int max_messages, int max_chars, int height)
{
    // The buffers need no Free_Buffer one by one, as they are all marked free right after the
    // loop.
    while (MessageHead) {
        TextLabel* label = MessageHead;
        MessageHead = static_cast<TextLabel*>(label->Unlink());
        delete label;
    }
    for (bool& free : BufferFree) free = true;
    EditLabel = nullptr;
    EditBuffer = nullptr;
    EditLength = PrefixLength = EditWidth = 0;
    MessageX = x;
    MessageY = y;
    // A message needs a buffer of its own, so 15 is lowered to 10. A limit of 0 switches off the
    // eviction in Post_Message_Line, and the buffers alone then set the bound.
    MaxMessages = max_messages > MESSAGE_BUFFER_COUNT ? MESSAGE_BUFFER_COUNT : max_messages;
    MaxChars = max_chars > MESSAGE_EDIT_MAX ? MESSAGE_EDIT_MAX : max_chars;
    LineHeight = height;
}

char* MessageList::Take_Buffer()
{
    for (int i = 0; i < MESSAGE_BUFFER_COUNT; ++i) {
        if (BufferFree[i]) {
            BufferFree[i] = false;
            std::memset(Buffers[i], 0, MESSAGE_BUFFER_SIZE);
            return Buffers[i];
        }
    }
    return nullptr;
}

void MessageList::Free_Buffer(const char* text)
{
    // The address is compared, not the characters; a text that lies outside the pool frees
    // nothing.
    for (int i = 0; i < MESSAGE_BUFFER_COUNT; ++i) {
        if (text == Buffers[i]) BufferFree[i] = true;
    }
}

void MessageList::Remove(TextLabel* label)
{
    // With both pointers cleared, Input and Get_Edit_Buf no longer reach the deleted label, and
    // Add_Edit may open a new line.
    if (label == EditLabel) {
        EditLabel = nullptr;
        EditBuffer = nullptr;
    }
    // This reads the label's Text, so it has to come before the delete. The labels below keep
    // their old Y until the caller runs Place_Labels.
    Free_Buffer(label->Text);
    if (label == MessageHead) {
        MessageHead = static_cast<TextLabel*>(label->Unlink());
    } else {
        label->Unlink();
    }
    delete label;
}

void MessageList::Place_Labels()
{
    int y = MessageY;
    for (Gadget* label = MessageHead; label; label = label->Next_Node()) {
        label->Y = y;
        y += LineHeight;
    }
}

TextLabel* MessageList::Post_Message_Line(const char* text, int colour, uint16_t style, int32_t timeout, int id,
                                          int part_id)
{
    if (!text) return nullptr;
    char line[MESSAGE_BUFFER_SIZE];
    std::strncpy(line, text, MESSAGE_TEXT_MAX);
    line[MESSAGE_TEXT_MAX] = '\0';

    for (Gadget* node = MessageHead; node; node = node->Next_Node()) {
        TextLabel* label = static_cast<TextLabel*>(node);
        // A repeated message answers the label already on show, with its time-out unchanged.
        // Messages in parts are passed over here.
        if (label->PartMask == 0 && label->Colour == colour && label->Style == style && label->Text &&
            std::strcmp(label->Text, line) == 0) {
            return label;
        }
    }

    // Parts 1 and 2 first look for a begun message with the same part_id, colour, style and name;
    // part 0 goes on to start a label of its own.
    const int part = id - MESSAGE_PART_FIRST;
    if (part == 1 || part == 2) {
        const int name = Name_Length(line);
        for (Gadget* node = MessageHead; node; node = node->Next_Node()) {
            TextLabel* label = static_cast<TextLabel*>(node);
            if (label->PartMask == 0 || label->Colour != colour || label->Style != style ||
                label->MessageId != uint16_t(part_id) || !label->Text) {
                continue;
            }
            if (Name_Length(label->Text) != name || std::strncmp(label->Text, line, size_t(name)) != 0) continue;
            // A part that came before is not written again, though its label is still answered.
            if (!(label->PartMask & (1 << part))) {
                char* buffer = const_cast<char*>(label->Text);
                const int start = name ? name + 1 : 0;
                // "Bob:there" as part 1 has a name of 3, so the slots start at 4 and this one
                // fills characters 28 to 51.
                Fill_Slot(buffer + start + part * MESSAGE_PART_SIZE, Part_Body(line));
                label->PartMask |= uint8_t(1 << part);
            }
            return label;
        }
    }

    if (MaxMessages > 0 && Num_Messages() >= MaxMessages) {
        TextLabel* oldest = MessageHead;
        // The line being typed on is spared: the next label goes instead, and if there is none the
        // new message is dropped.
        if (oldest && oldest == EditLabel) oldest = static_cast<TextLabel*>(oldest->Next_Node());
        if (!oldest) return nullptr;
        Remove(oldest);
        Place_Labels();
    }

    char* buffer = Take_Buffer();
    if (!buffer) return nullptr;
    // The label goes below the others, which the eviction has already closed up: from Y 10 with
    // lines of 7 and three messages, it stands at 31.
    TextLabel* label = new TextLabel(buffer, MessageX, MessageY + LineHeight * Num_Messages(), colour, style);
    // A TimeOut of 0 marks a label that does not expire.
    label->TimeOut = timeout == -1 ? 0 : Now() + timeout;
    label->PartMask = 0;
    label->MessageId = uint16_t(part_id);
    if (Is_Part(id)) {
        // The name (shortened to fit), ':' when there is one, and three slots.
        const int name = Name_Length(line);
        std::memcpy(buffer, line, size_t(name));
        const int start = name ? name + 1 : 0;
        if (name) buffer[name] = ':';
        for (int slot = 0; slot < MESSAGE_PART_COUNT; ++slot) {
            Fill_Slot(buffer + start + slot * MESSAGE_PART_SIZE, slot == part ? Part_Body(line) : "");
        }
        // At the longest this is 40 + 1 + 72 = 113, the buffer's last character.
        buffer[start + MESSAGE_PART_COUNT * MESSAGE_PART_SIZE] = '\0';
        label->PartMask = uint8_t(1 << part);
    } else {
        std::memcpy(buffer, line, std::strlen(line) + 1);
    }
    if (MessageHead) {
        label->Append_To(*MessageHead);
    } else {
        MessageHead = label;
    }
    return label;
}

TextLabel* MessageList::Add_Edit(int colour, uint16_t style, const char* prefix, int width)
{
    if (EditLabel || !prefix) return nullptr;
    TextLabel* label = Post_Message_Line(prefix, colour, style, -1, 0, 0);
    if (!label) return nullptr;
    // Measured on the stored text, since a long prefix has been cut.
    EditLength = PrefixLength = int32_t(std::strlen(label->Text));
    EditLabel = label;
    EditWidth = width;
    EditBuffer = const_cast<char*>(label->Text);
    return label;
}

char* MessageList::Get_Edit_Buf() { return EditBuffer ? EditBuffer + PrefixLength : nullptr; }

bool MessageList::Manage()
{
    bool removed = false;
    const int32_t now = Now();
    for (Gadget* node = MessageHead; node;) {
        TextLabel* label = static_cast<TextLabel*>(node);
        // The next node is fetched first because Remove deletes the label.
        node = node->Next_Node();
        // The label lasts through its final tick: posted at 1000 for 60 ticks, it goes once the
        // clock reads 1061.
        if (label->TimeOut != 0 && label->TimeOut < now) {
            Remove(label);
            removed = true;
        }
    }
    if (removed) Place_Labels();
    return removed;
}

int MessageList::Input(KeyCode& key)
{
    if (key == 0 || !EditLabel || !EditBuffer) return MESSAGE_KEY_IGNORED;
    const KeyCode pressed = KeyCode(key & ~KEY_RELEASE_BIT);
    // Mouse keys are left in key for the caller, while the keys handled further down are consumed
    // by setting it to 0.
    if (pressed == KN_LMOUSE || pressed == KN_RMOUSE) return MESSAGE_KEY_IGNORED;
    KeyCode character = Keyboard::Key_To_Char(key);
    const int low = key & 0xFF;
    if ((character & KEY_VK_BIT) && (character & 0xFF) >= '0' && (character & 0xFF) <= '9') {
        character = KeyCode(character & ~KEY_VK_BIT);
    } else if (((character & KEY_VK_BIT) || (key & KN_BUTTON) || character < 32 || character >= 128) && low != 8 &&
               low != 13 && low != 27) {
        key = 0;
        return MESSAGE_KEY_IGNORED;
    }
    const int typed = (character & KEY_VK_BIT) || character < 32 || character >= 128 ? low : character;
    key = 0;
    switch (typed) {
    case 8:
        if (EditLength > PrefixLength) EditBuffer[--EditLength] = '\0';
        return MESSAGE_KEY_DELETED;
    // The value is 1 because 0 would mean no time-out. The text stays readable until Manage
    // removes the line.
    case 13: EditLabel->TimeOut = 1; return MESSAGE_KEY_SEND;
    case 27: EditLabel->TimeOut = 1; return MESSAGE_KEY_IGNORED;
    default: break;
    }
    // One less than MaxChars may be typed, so a limit of 84 admits 83 characters after the prefix.
    if (EditLength - PrefixLength >= MaxChars - 1 || EditLength >= MESSAGE_TEXT_MAX) return MESSAGE_KEY_IGNORED;
    EditBuffer[EditLength++] = char(typed);
    EditBuffer[EditLength] = '\0';
    Print_Text(nullptr, 0, 0, EditLabel->Colour, 0, EditLabel->Style);
    // The new character is measured in place with the prefix and the rest, and taken out again if
    // the line reaches EditWidth.
    if (Text_Width(EditBuffer) >= EditWidth) {
        EditBuffer[--EditLength] = '\0';
        return MESSAGE_KEY_IGNORED;
    }
    return MESSAGE_KEY_ADDED;
}

void MessageList::Draw()
{
    if (MessageHead) MessageHead->Paint_Chain(true);
}

int MessageList::Num_Messages() const
{
    int count = 0;
    for (const Gadget* label = MessageHead; label; label = label->Next_Node()) ++count;
    return count;
}

void MessageList::Set_Width(int pixels)
{
    // Only labels now in the chain are changed; one posted later needs another call.
    for (Gadget* node = MessageHead; node; node = node->Next_Node()) static_cast<TextLabel*>(node)->ClipWidth = pixels;
}
