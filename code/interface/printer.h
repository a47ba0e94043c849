// The dialogs' text printer and box painter: the nine game fonts chosen by
// a 16-bit print style, formatted and tabbed printing, word wrapping, the
// box styles, the dialog background and the dialog title. Everything draws
// on LogicPage; the font, spacing and colours stay set after each print,
// so a caller that measures text prints a null text first.
#pragma once

#include <cstdint>

// TextPrintFlags: the low four bits pick a font (1-9; others keep the current one).
enum TextPrintFlag : uint16_t {
    TPF_FONT = 0x000F,
    TPF_OUTLINE = 0x00F0,
    TPF_OUTLINE_SHADOW = 0x0010,
    TPF_OUTLINE_RIGHT = 0x0020,
    TPF_OUTLINE_FULL = 0x0040,
    TPF_OUTLINE_GLOW = 0x0080,
    TPF_CENTER = 0x0100,
    TPF_RIGHT = 0x0200,
    TPF_NORMAL_REMAP = 0x1000,
    TPF_SELECTED_REMAP = 0x2000,
    TPF_SCHEME_TABLE = 0x4000,
};

// The printer's fonts, by style font number; a missing one stays null and
// choosing it keeps whatever font was current.
extern const void* Font6Point;       // 1
extern const void* Font8Point;       // 2, the current font after start-up
extern const void* Font3Point;       // 3
extern const void* FontLed;          // 4
extern const void* FontVcr;          // 5
extern const void* FontGrad6;        // 6, the colour-scheme font of the dialogs
extern const void* Font8Fat;         // 7
extern const void* Font12Green;      // 8
extern const void* Font12GreenGrad;  // 9
// The frame of BTEXTURE.SHP that textured boxes tile: 1 in a game, 0 in the front end.
extern int32_t BoxTextureFrame;

// Loads the nine fonts, those kept whole from files or archives and those
// used in place from cached archives; 8point.fnt becomes current. Loading
// again frees what the last load read.
void Load_Fonts();

// The numbered text of the language file; "" when there is none.
const char* Text_String(int number);
// Told each number Text_String is asked for, when set; tests watch which
// texts a screen shows through it.
extern void (*Text_Watch)(int number);

// The largest text the formatted and tabbed printers take; longer ones are cut.
enum : int32_t { PRINT_BUFFER_SIZE = 512 };

void Print_Text(const char* text, int32_t x, int32_t y, int32_t foreground, int32_t background, uint16_t style);
void Print_Text_Id(int number, int32_t x, int32_t y, int32_t foreground, int32_t background, int32_t style, ...);
void Print_Format(const char* format, int32_t x, int32_t y, int32_t foreground, int32_t background, int32_t style, ...)
    __attribute__((format(printf, 1, 7)));
// Columns separated by tabs, at the ascending stops (pixels from x; count of
// them given), cut at the clip width (-1 none).
void Print_Tabbed_Text(const char* text, int32_t x, int32_t y, int32_t foreground, int32_t background, uint16_t style,
                       int32_t clip_width, const int32_t* stops, int32_t stop_count);
// Breaks the text in place with carriage returns to fit the width in the
// current font; answers the lines, with the widest line and the height. A
// word wider than the width is broken inside while the buffer of size bytes
// has room for one more character.
int32_t Wrap_Text(char* text, int32_t width, int32_t* widest, int32_t* height, int32_t size);

// The colour fill of the dialogs: the display's blitter for large areas of
// a video page when the settings allow, else the software fill.
void Fill_Dialog_Rect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint8_t colour);

enum : int32_t { BOX_STYLE_COUNT = 12, BOX_TEXTURED = 141 };
struct BoxStyle {
    int32_t Fill, BottomRight, TopLeft, Corner;
};
extern const BoxStyle BoxStyles[BOX_STYLE_COUNT];
extern const int32_t BoxBorderWidths[BOX_STYLE_COUNT];

void Draw_Frame_Box(int32_t x, int32_t y, int32_t width, int32_t height, int32_t style, bool filled);
void Draw_Dialog_Background(int32_t x, int32_t y, int32_t width, int32_t height);
void Draw_Window_Box(int32_t window, int32_t style);
void Draw_Dialog_Title(int number, int32_t x, int32_t y, int32_t width);
// 1 on a 320-pixel-wide screen, else 2.
int32_t Screen_Factor();
