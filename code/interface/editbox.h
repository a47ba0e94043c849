// The one-line text field of the dialogs. It edits a buffer the dialog
// owns, takes the keyboard focus when clicked, appends the characters its
// classes allow while they fit the buffer and the field, and reports its
// identifier on Enter.
#pragma once

#include <cstdint>

#include "code/interface/button.h"

// Character classes.
enum : uint8_t {
    EDIT_LETTERS = 0x01,
    EDIT_DIGITS = 0x02,
    EDIT_OTHER = 0x04,  // printable characters that are neither letters nor digits
    EDIT_UPPER = 0x08,  // letters are stored in upper case
};

class EditBox : public ControlGadget {
public:
    // A height of -1 fits the style's font; a width of -1 fits the text, or
    // the longest text the buffer holds.
    EditBox(int32_t id, char* buffer, int32_t size, uint16_t style, int32_t x, int32_t y, int32_t width, int32_t height,
            uint8_t classes);

    bool Draw(bool forced) override;
    bool Action(uint32_t flags, KeyCode& key) override;
    // The text is counted within the buffer and terminated there.
    virtual void Assign_Text(char* buffer, int32_t size);
    virtual void Draw_Background();
    virtual void Draw_Text(const char* text);
    // True when the key was used or refused; false when the field acts.
    virtual bool Handle_Key(KeyCode character);

    uint16_t Style = 0;
    uint8_t Classes = 0;
    char* Buffer = nullptr;
    int32_t MaxLength = 0;
    int32_t Length = 0;
    int32_t Colour = 3;
    int32_t Locked = 0;  // while set the field takes no event at all
};
