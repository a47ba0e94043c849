// The monochrome debug screen: 16 pages of 80 x 25 character cells
// (character in code page 437, then attribute), page 0's area the one shown.
// The adapter's text memory is a buffer of ours; Debug_Screen_View writes
// what it shows, and with KORVANE_DEBUG_SCREEN=FILE the file is kept current
// as the shown page changes. Nothing here does anything while DebugDisplayOn is 0.
#pragma once

#include <cstdint>

enum : int {
    MONO_COLUMNS = 80,
    MONO_ROWS = 25,
    MONO_PAGE_BYTES = MONO_COLUMNS * MONO_ROWS * 2,
    MONO_PAGES = 16,
};

extern uint8_t MonoMemory[MONO_PAGES * MONO_PAGE_BYTES];

class MonoScreen {
public:
    // Takes the first free entry of the page table; with all 16 taken the
    // page is inert and every operation on it does nothing.
    MonoScreen();
    ~MonoScreen();
    MonoScreen(const MonoScreen&) = delete;
    MonoScreen& operator=(const MonoScreen&) = delete;

    void Set_Cursor(int x, int y);
    void Clear();
    void Scroll(int lines);
    void Print(const char* text);
    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Text_At(const char* text, int x, int y, int attribute);
    void Draw_Box(int x, int y, int width, int height, int attribute, int style);
    void Copy_From(const MonoScreen& source);
    void Show();

    bool Is_Inert() const { return PageNumber >= MONO_PAGES; }

    int8_t CursorX;
    int8_t CursorY;
    uint8_t Attribute;   // 2 for a new page
    uint8_t PageNumber;  // the memory slot that holds this page's cells

private:
    bool Active() const;
    uint8_t* Cells() const { return MonoMemory + PageNumber * MONO_PAGE_BYTES; }
    void Put(int x, int y, uint8_t character, uint8_t attribute);
    void Move_Up(int lines);
};

// Entry 0 is the page shown; entry n the page whose cells lie in slot n.
extern MonoScreen* MonoPageTable[MONO_PAGES];

// The debug page, made and shown on first use.
void Debug_Screen_Cursor(int x, int y);
int Debug_Screen_Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Debug_Screen_Clear();
void Debug_Screen_Text_At(const char* text, int x, int y, int attribute);
void Debug_Screen_Box(int x, int y, int width, int height, int attribute, int style);
void Debug_Screen_Print(const char* text);
int Debug_Screen_Column();

// Writes the shown page as 25 lines of UTF-8 text (trailing blanks cut) to
// the file, or to stderr for a null path. False when the file cannot be written.
bool Debug_Screen_View(const char* path);
