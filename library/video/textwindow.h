// The eight text windows on the drawing page and the small console printer
// that writes word-wrapped text into the selected one.
//
// The game keeps the table up to date and shape drawing clips to its
// entries; the printer itself is a library service the game does not call.
// It reads every byte of 0x80 and above as a pair-compressed character pair
// (see library/texts.h), so it cannot print the accented letters of code
// page 850 (é is 0x82); the texts the game shows go through the font
// printer (Draw_Text_In_Buffer), which draws code page 850 as it stands.
#pragma once

#include <cstdint>

// x and width count 8-pixel columns, y and height pixels; the cursor x is
// in pixels from the left edge, the cursor y in lines from the top.
struct TextWindow {
    int32_t X, Y, Width, Height;
    int32_t Foreground, Background;
    int32_t CursorX, CursorY;
};

enum : int32_t { TEXT_WINDOW_COUNT = 8 };

extern TextWindow WindowList[TEXT_WINDOW_COUNT];
extern int32_t WindowNumber;  // the selected entry

// Control codes inside printed text; those marked with c take the next byte.
enum WindowCode : uint8_t {
    WINDOW_PROMPT = 1,      // show the "<MORE>" prompt
    WINDOW_BACKGROUND = 2,  // c: background colour for the rest of the call
    WINDOW_FOREGROUND = 6,  // c: foreground colour for the rest of the call
    WINDOW_TAB = 9,         // to the next tab column
    WINDOW_CLEAR = 12,      // clear the window
    WINDOW_RETURN = 13,     // start of the next line
    WINDOW_FILL_TAB = 20,   // to the next tab column, filling what it passes
    WINDOW_COLUMN = 25,     // c: to that column
    WINDOW_LINE = 26,       // c: to that line
    WINDOW_GLYPH_127 = 27,  // prints glyph 127
};

using MorePromptFunction = void (*)(const char* text, int32_t position, int32_t text_colour, int32_t background_colour);
extern MorePromptFunction MorePromptHook;

// Makes an entry current and answers the previous number; a number outside
// 0..7 changes nothing.
int32_t Select_Window(int32_t window);
int32_t Change_Window(int32_t window);
void Clear_Window();
// Prints into the current window ("%d" and "%s" substitute the arguments);
// a window without one whole line or column prints nothing.
void Window_Printf(const char* format, ...);
void Window_Print_Number(int32_t number);

void Set_More_Prompt(const char* text, int32_t position, int32_t text_colour, int32_t background_colour);
void More_Prompt_On();
void More_Prompt_Off();
void Show_More_Prompt(const char* text, int32_t position, int32_t text_colour, int32_t background_colour);
