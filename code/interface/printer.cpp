/*
 * Prints text and paints boxes on LogicPage for the interface. The printing functions all end in
 * Print_Text, which sets font, spacing and the 16 font colours before it looks at the text, so
 * measuring with Text_Width or Glyph_Width is right only after a print in the same style. Boxes go
 * through Draw_Frame_Box, which window boxes and dialog backgrounds build on. Pointers into
 * archive bodies are cached here, and a listener on archive releases clears them before they can
 * go stale.
 */
#include "code/interface/printer.h"

#include "code/shell/globals.h"
#include "library/texts.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "code/shell/pending.h"
#include "code/shell/shapes.h"
#include "library/globals.h"
#include "library/memory.h"
#include "library/mix.h"
#include "library/video/drawbuff.h"
#include "library/video/font.h"
#include "library/video/mouse.h"
#include "library/video/textwindow.h"
#include "platform/video.h"

const void* Font6Point = nullptr;
const void* Font8Point = nullptr;
const void* Font3Point = nullptr;
const void* FontLed = nullptr;
const void* FontVcr = nullptr;
const void* FontGrad6 = nullptr;
const void* Font8Fat = nullptr;
const void* Font12Green = nullptr;
const void* Font12GreenGrad = nullptr;
int32_t BoxTextureFrame = 0;

const BoxStyle BoxStyles[BOX_STYLE_COUNT] = {
    {14, 15, 13, 14},           {14, 13, 15, 14},           {10, 11, 9, 10},
    {13, 15, 12, 13},           {13, 12, 15, 14},           {14, 13, 15, 14},
    {BOX_TEXTURED, 14, 12, 13}, {BOX_TEXTURED, 12, 14, 13}, {13, 15, 12, 13},
    {13, 12, 14, 13},           {12, 14, 14, 12},           {12, 14, 14, 12},
};
// How far inside the outer frame Draw_Window_Box draws its second, unfilled one; 0 means no second
// frame.
const int32_t BoxBorderWidths[BOX_STYLE_COUNT] = {0, 4, 1, 1, 0, 0, 0, 4, 0, 0, 1, 0};

namespace {

// Remap colours of the scheme fonts by scheme: normal, then selected.
const uint8_t NormalRemap[16] = {0, 25, 119, 41, 0, 158, 0, 178, 125, 0, 202, 0, 0, 0, 0, 0};
const uint8_t SelectedRemap[16] = {0, 24, 2, 4, 0, 5, 0, 176, 127, 0, 201, 0, 0, 0, 0, 0};

// The scheme table: rows by scheme, a whole font colour table each.
struct SchemeRows {
    // Rows that the constructor does not name stay all zero: 0, 4, 6, 9, 12 and 15.
    uint8_t Row[16][16];
    constexpr SchemeRows() : Row{}
    {
        struct Entry {
            int Row;
            uint8_t One, Eleven, Twelve, Thirteen, Fourteen, Fifteen;
        };
        const Entry entries[] = {
            {1, 26, 27, 27, 26, 25, 24},        {2, 135, 136, 136, 135, 119, 2},    {3, 159, 142, 143, 159, 41, 167},
            {5, 157, 180, 180, 157, 158, 5},    {7, 179, 180, 180, 179, 178, 176},  {8, 123, 122, 122, 123, 125, 127},
            {10, 203, 204, 204, 203, 202, 201}, {13, 203, 204, 204, 203, 202, 201}, {14, 203, 204, 204, 203, 202, 201},
        };
        for (const Entry& e : entries) {
            uint8_t* row = Row[e.Row];
            row[1] = e.One;
            row[11] = e.Eleven;
            row[12] = e.Twelve;
            row[13] = e.Thirteen;
            row[14] = e.Fourteen;
            row[15] = e.Fifteen;
        }
        // Scheme 11 fills entries 0 to 5, where the schemes above fill entry 1 and entries 11 to
        // 15.
        const uint8_t eleven[6] = {0, 1, 4, 166, 41, 3};
        for (int i = 0; i < 6; ++i) Row[11][i] = eleven[i];
    }
};
constexpr SchemeRows Schemes;

// Holds the addresses of the font variables, not the fonts, so a font that is loaded again or
// cleared is seen here at once. Entry 0 is null and must not be followed; both users start at 1.
const void* const* const FontSlots[10] = {nullptr,  &Font6Point, &Font8Point, &Font3Point,  &FontLed,
                                          &FontVcr, &FontGrad6,  &Font8Fat,   &Font12Green, &Font12GreenGrad};

// Fonts read whole belong to the printer; the others live in archive bodies.
void* ReadFonts[6] = {};

// The box texture, fetched once while its archive stays.
const void* Texture = nullptr;

// The range is half open: a pointer to body + size already belongs to something else. A null
// pointer is inside nothing.
bool Inside(const void* pointer, const void* body, int32_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(pointer);
    const uint8_t* b = static_cast<const uint8_t*>(body);
    return p && p >= b && p < b + size;
}

void (*Next_Listener)(const void*, int32_t) = nullptr;

// A font used in place goes with its archive's body.
void Body_Released(const void* body, int32_t size)
{
    // Other listeners chain on as this one does; a chain that comes back here stops.
    static bool busy = false;
    if (busy) return;
    busy = true;
    for (int i = 1; i < 10; ++i) {
        // The table shows the variables as const, but they are defined without it, so writing
        // through the cast is allowed.
        const void** slot = const_cast<const void**>(FontSlots[i]);
        if (Inside(*slot, body, size)) *slot = nullptr;
    }
    // A null Texture makes the next textured box fetch it again.
    if (Inside(Texture, body, size)) Texture = nullptr;
    // The library's current font may lie in the same body. Pointer and width table go together,
    // since the widths belong to that font.
    if (Inside(FontPtr, body, size)) {
        FontPtr = nullptr;
        FontWidthTable = nullptr;
    }
    if (Next_Listener) Next_Listener(body, size);
    busy = false;
}

// Puts Body_Released at the head of the listener chain and keeps the former head to call next.
// This must happen once: a second pass would save Body_Released as its own successor and lose the
// listeners behind it.
void Listen_For_Releases()
{
    static bool listening = false;
    if (listening) return;
    listening = true;
    Next_Listener = Archive_Body_Released;
    Archive_Body_Released = Body_Released;
}

// Texts are printed as they stand but for the bytes 0xFF, which no font draws.
void Copy_Printable(char* out, const char* text)
{
    int32_t n = 0;
    for (const char* c = text; *c && n < PRINT_BUFFER_SIZE - 1; ++c) {
        // A skipped byte takes no room in the output, and the loop bound keeps one byte back for
        // the terminator.
        if (uint8_t(*c) != 0xFF) out[n++] = *c;
    }
    out[n] = '\0';
}

// A box edge on the locked page, clipped to it: the pixels a line between
// the two points sets, without a line's general stepping.
void Edge(ViewPort& page, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour)
{
    if (!page.Offset) return;
    if (x1 < 0) x1 = 0;
    if (y1 < 0) y1 = 0;
    if (x2 >= page.Width) x2 = page.Width - 1;
    if (y2 >= page.Height) y2 = page.Height - 1;
    // After clipping, an edge wholly off the page has its ends crossed and is dropped here.
    if (x1 > x2 || y1 > y2) return;
    // Held here: the byte stores below may alias the view port's own fields.
    const intptr_t stride = page.Stride();
    uint8_t* pixel = page.Offset + intptr_t(y1) * stride + x1;
    if (y1 == y2) {
        std::memset(pixel, colour, size_t(x2 - x1 + 1));
        return;
    }
    for (int32_t row = y1; row <= y2; ++row, pixel += stride) *pixel = uint8_t(colour);
}

bool Is_Visible_Page(const ViewPort* page)
{
    return page == &VisiblePage || page == &VisiblePageView;
}

}  // namespace

void Load_Fonts()
{
    // Listening starts before the first fetch, so that no font used in place can lose its body
    // unnoticed.
    Listen_For_Releases();
    for (void*& font : ReadFonts) {
        // The current font must not outlive its block.
        if (font && FontPtr == font) {
            FontPtr = nullptr;
            FontWidthTable = nullptr;
        }
        Free_Block(font);
        font = nullptr;
    }
    ReadFonts[0] = Load_Font("12GREEN.FNT");
    ReadFonts[1] = Load_Font("12GRNGRD.FNT");
    ReadFonts[2] = Load_Font("8FAT.FNT");
    // ReadFonts keeps the block for the next load to free; the public variable is a second pointer
    // to the same font and owns nothing.
    Font12Green = ReadFonts[0];
    Font12GreenGrad = ReadFonts[1];
    Font8Fat = ReadFonts[2];
    Font8Point = Fetch_Font("8point.fnt");
    Set_Current_Font(Font8Point);
    Font3Point = Fetch_Font("3point.fnt");
    ReadFonts[3] = Load_Font("6POINT.FNT");
    Font6Point = ReadFonts[3];
    FontLed = Fetch_Font("LED.FNT");
    FontVcr = Fetch_Font("VCR.FNT");
    ReadFonts[4] = Load_Font("GRAD6FNT.FNT");
    FontGrad6 = ReadFonts[4];
}

void (*Text_Watch)(int number) = nullptr;

const char* Text_String(int number)
{
    // The watcher hears the number before the lookup, so it is also told of numbers that have no
    // text.
    if (Text_Watch) Text_Watch(number);
    const char* text = Get_Table_String(TextTable, number, TextTableSize);
    return text ? text : "";
}

int32_t Screen_Factor()
{
    return ScreenWidth == 320 ? 1 : 2;
}

// Works in three steps: font and spacing, then the colour table, then the text itself. A null text
// stops after the second, which is how callers prepare the state for measuring.
void Print_Text(const char* text, int32_t x, int32_t y, int32_t foreground, int32_t background, uint16_t style)
{
    const int32_t font = style & TPF_FONT;
    int32_t outline = style & TPF_OUTLINE;
    static const int32_t XSpacing[10] = {1, 0, -1, 2, -3, 1, 0, 0, 1, 1};
    static const int32_t YSpacing[10] = {0, 0, -4, 0, 0, 0, 0, 0, 0, 0};
    if (font >= 1 && font <= 9) {
        Set_Current_Font(*FontSlots[font]);
        FontXSpacing = XSpacing[font];
        FontYSpacing = YSpacing[font];
    } else {
        FontXSpacing = 1;
        FontYSpacing = 0;
    }
    // Font 3 keeps no outline but the glow: 0x10 becomes 0, while 0x90 becomes 0x80.
    if (font == 3) outline &= TPF_OUTLINE_GLOW;
    // Exactly one outline bit counts. A mixture such as 0x30 leaves the spacing alone and matches
    // no case of the switch below.
    const bool outlined = outline == 0x10 || outline == 0x20 || outline == 0x40 || outline == 0x80;
    if (outlined) --FontXSpacing;
    if (outline == TPF_OUTLINE_SHADOW) FontYSpacing -= 2;

    uint8_t colours[16];
    // Each entry starts as the background, so a colour that no later step sets prints like the
    // background.
    std::memset(colours, uint8_t(background), sizeof colours);
    if (font == 5) {
        static const uint8_t entries[8] = {3, 9, 10, 11, 12, 13, 14, 15};
        static const uint8_t values[8] = {12, 15, 200, 201, 202, 203, 204, 205};
        for (int i = 0; i < 8; ++i) colours[entries[i]] = values[i];
    }
    if (font == 6 || font == 8 || font == 9) {
        // For these three fonts the low four bits of the foreground are a scheme number, not a
        // colour.
        const int scheme = foreground & 15;
        if (style & TPF_SCHEME_TABLE) {
            std::memcpy(colours, Schemes.Row[scheme], 16);
        } else {
            for (int i = 4; i < 16; ++i) colours[i] = uint8_t(foreground);
        }
        // A remap wins over the scheme table for entries 4 to 15. With foreground 3, the normal
        // remap prints in 41 and the selected one in 4; with the table and no remap, the
        // foreground becomes the row's entry 1, here 159.
        if (style & TPF_NORMAL_REMAP) {
            foreground = NormalRemap[scheme];
            for (int i = 4; i < 16; ++i) colours[i] = uint8_t(foreground);
        } else if (style & TPF_SELECTED_REMAP) {
            foreground = SelectedRemap[scheme];
            for (int i = 4; i < 16; ++i) colours[i] = uint8_t(foreground);
        } else {
            foreground = colours[1];
        }
    }
    // Entries 2 and 3 are written after the scheme, so the outline overrides what the scheme row
    // put there.
    switch (outline) {
        case 0x10:
            colours[2] = colours[3] = uint8_t(background);
            break;
        case 0x20:
            colours[2] = 12;
            colours[3] = uint8_t(background);
            break;
        case 0x40:
            colours[2] = colours[3] = 12;
            break;
        case 0x80:
            colours[2] = 232;
            colours[3] = uint8_t(background);
            break;
        default:
            break;
    }
    colours[0] = uint8_t(background);
    colours[1] = uint8_t(foreground);
    // The colours are set before the text is tested, so a null text or a missing page still leaves
    // them in force.
    Set_Font_Colors(colours, 0, 15);

    if (!text || !LogicPage) return;
    char printable[PRINT_BUFFER_SIZE];
    Copy_Printable(printable, text);
    // Alignment moves x by the printable width, measured in the font set above. With both
    // alignment bits on, neither test matches and the text starts at x.
    if ((style & 0x0300) == TPF_CENTER) x -= Text_Width(printable) / 2;
    if ((style & 0x0300) == TPF_RIGHT) x -= Text_Width(printable);
    // As unsigned numbers, negative positions turn huge and fail as well. A centred text whose
    // left end falls at -3 is therefore dropped whole, not clipped.
    if (uint32_t(x) >= uint32_t(VisiblePage.Width) || uint32_t(y) >= uint32_t(VisiblePage.Height)) return;
    if (!LogicPage->Lock()) return;
    Draw_Text_In_Buffer(*LogicPage, printable, x, y, uint8_t(foreground), uint8_t(background));
    LogicPage->Unlock();
}

namespace {

void Print_Formatted(const char* format, int32_t x, int32_t y, int32_t foreground, int32_t background, uint16_t style,
                     va_list arguments)
{
    char buffer[PRINT_BUFFER_SIZE];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // Longer results are cut to 511 characters and the terminator. The argument list stays the
    // caller's, who ends it.
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
#pragma GCC diagnostic pop
    Print_Text(buffer, x, y, foreground, background, style);
}

}  // namespace

void Print_Text_Id(int number, int32_t x, int32_t y, int32_t foreground, int32_t background, int32_t style, ...)
{
    if (number == 0) {
        // Number 0 prints nothing but still sets font, spacing and colours.
        Print_Text(nullptr, x, y, foreground, background, uint16_t(style));
        return;
    }
    va_list arguments;
    va_start(arguments, style);
    // The language text is itself the format, so the arguments must match its conversions in type
    // and order.
    Print_Formatted(Text_String(number), x, y, foreground, background, uint16_t(style), arguments);
    va_end(arguments);
}

void Print_Format(const char* format, int32_t x, int32_t y, int32_t foreground, int32_t background, int32_t style, ...)
{
    if (!format) {
        Print_Text(nullptr, x, y, foreground, background, uint16_t(style));
        return;
    }
    va_list arguments;
    va_start(arguments, style);
    Print_Formatted(format, x, y, foreground, background, uint16_t(style), arguments);
    va_end(arguments);
}

void Print_Tabbed_Text(const char* text, int32_t x, int32_t y, int32_t foreground, int32_t background, uint16_t style,
                       int32_t clip_width, const int32_t* stops, int32_t stop_count)
{
    char buffer[PRINT_BUFFER_SIZE];
    // Works on a copy, because the tabs are overwritten with terminators to print one column at a
    // time.
    std::snprintf(buffer, sizeof buffer, "%s", text ? text : "");
    // The null print selects the font first; the glyph widths below would otherwise be those of
    // whatever was printed last.
    Print_Text(nullptr, x, y, foreground, background, style);
    // A clip width of -1 turns into the largest unsigned value, which no column reaches.
    const uint32_t clip = uint32_t(clip_width);
    uint32_t p = 0;
    char* column = buffer;
    while (p < clip) {
        char* end = column;
        while (*end && *end != '\t') ++end;
        const bool last = *end == '\0';
        *end = '\0';
        bool cut = false;
        if (end > column) {
            uint32_t width = 0;
            for (char* c = column; c < end; ++c) {
                const uint32_t glyph = uint32_t(Glyph_Width(uint8_t(*c)));
                // The glyph that would touch the clip width is dropped along with everything after
                // it, later columns included.
                if (p + width + glyph >= clip) {
                    *c = '\0';
                    cut = true;
                    break;
                }
                width += glyph;
            }
            Print_Text(column, x + int32_t(p), y, foreground, background, style);
            p += width;
        }
        if (cut || last) break;
        // Takes the first stop not left of the pen. With stops 60 and 120, a text that ends at 75
        // goes on at 120, and one that ends at exactly 60 goes on at 60.
        int32_t i = 0;
        while (stops && i < stop_count && uint32_t(stops[i]) < p) ++i;
        p = (stops && i < stop_count) ? uint32_t(stops[i]) : (p + 1) * 50;
        column = end + 1;
    }
}

// Walks line by line, turning the last blank that fits into a return. With glyphs 8 wide and a
// width of 50, "HELLO WORLD" stops at the W with a sum of 48, goes back to the blank, and gives
// two lines, the widest 40. Null or empty text gives 0 lines.
int32_t Wrap_Text(char* text, int32_t width, int32_t* widest, int32_t* height, int32_t size)
{
    int32_t lines = 0, most = 0, tall = 0;
    if (text && *text) {
        char* line = text;
        for (;;) {
            tall += FontHeight + FontYSpacing;
            ++lines;
            int32_t sum = 0;
            char* c = line;
            while (*c && *c != '\r') {
                const int32_t glyph = Glyph_Width(uint8_t(*c));
                // The comparison makes a line stay narrower than the width, not equal to it.
                if (sum + glyph >= width) break;
                sum += glyph;
                ++c;
            }
            if (*c == '\0' || *c == '\r') {
                if (sum > most) most = sum;
                if (*c == '\0') break;
                line = c + 1;
                continue;
            }
            // Back to the last blank of the line, if it has one.
            char* back = c;
            int32_t kept = sum;
            // The search starts at the glyph that did not fit, so a blank standing right there
            // becomes the break. The sum shrinks with each step back, leaving the width of what
            // stays on the line.
            while (back > line && *back != ' ') {
                --back;
                kept -= Glyph_Width(uint8_t(*back));
            }
            if (*back == ' ') {
                *back = '\r';
                if (kept > most) most = kept;
                line = back + 1;
                continue;
            }
            // A word wider than the line: broken at the width, one character at least.
            char* at = c;
            // If not even the first glyph fits, it is taken anyway; without this the loop would
            // stay on the same character for ever.
            if (at == line) {
                sum = Glyph_Width(uint8_t(*at));
                ++at;
            }
            if (sum > most) most = sum;
            if (*at == '\0') break;
            const size_t length = std::strlen(at);
            // The two extra bytes are the inserted return and the terminator: a text of 10
            // characters needs a size of 12.
            if (int64_t(at - text) + int64_t(length) + 2 <= size) {
                // One more than the length is moved, so that the terminator goes along.
                std::memmove(at + 1, at, length + 1);
                *at = '\r';
                line = at + 1;
            } else {
                line = at;
            }
        }
    }
    if (widest) *widest = most;
    if (height) *height = tall;
    return lines;
}

void Fill_Dialog_Rect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint8_t colour)
{
    ViewPort* page = LogicPage;
    if (!page) return;
    // Hardware filling needs the setting, a video page with a surface that reports ready, and an
    // area large enough; whatever fails a test falls through to the locked software fill.
    if (HardwareFillsOn && page->IsDirectDraw && page->Owner && page->Owner->Surface &&
        int64_t(right - left) * int64_t(bottom - top) >= 1024 &&
        platform::Video_Blit_Status(page->Owner->Surface) == platform::VIDEO_OK) {
        // The corners are inclusive, hence the + 1. The rectangle passed on ends one past the last
        // pixel and is moved by the page's own place on the surface.
        int32_t x = left, y = top, w = right - left + 1, h = bottom - top + 1;
        if (Clip_Rect(x, y, w, h, page->Width, page->Height) < 0) return;
        const platform::VideoRect area{page->XPos + x, page->YPos + y, page->XPos + x + w, page->YPos + y + h};
        platform::Video_Fill(page->Owner->Surface, area, colour);
        return;
    }
    if (!page->Lock()) return;
    page->Fill_Rect(int16_t(left), int16_t(top), int16_t(right), int16_t(bottom), colour);
    page->Unlock();
}

void Draw_Frame_Box(int32_t x, int32_t y, int32_t width, int32_t height, int32_t style, bool filled)
{
    // The unsigned comparison turns away negative styles together with those past the table.
    if (uint32_t(style) >= uint32_t(BOX_STYLE_COUNT) || !LogicPage) return;
    const BoxStyle& box = BoxStyles[style];
    if (filled) {
        if (box.Fill == BOX_TEXTURED) {
            // A box may be drawn before the fonts are loaded, and the cached Texture needs the
            // listener just as they do.
            Listen_For_Releases();
            if (!Texture) Texture = Fetch_Shape("BTEXTURE.SHP");
            Draw_Texture(Texture, BoxTextureFrame, x, y, width - 1, height - 1);
        } else {
            Fill_Dialog_Rect(x, y, x + width - 1, y + height - 1, uint8_t(box.Fill));
        }
    }
    ViewPort& page = *LogicPage;
    const int32_t right = x + width - 1, bottom = y + height - 1;
    // Styles 10 and 11 are plain one-colour outlines, the second drawn one pixel further in.
    if (style == 10) {
        page.Draw_Rect(int16_t(x), int16_t(y), int16_t(right), int16_t(bottom), uint8_t(box.TopLeft));
        return;
    }
    if (style == 11) {
        page.Draw_Rect(int16_t(x + 1), int16_t(y + 1), int16_t(right - 1), int16_t(bottom - 1), uint8_t(box.TopLeft));
        return;
    }
    if (!page.Lock()) return;
    // The order settles the shared corners: the top and left edges paint over the ends of the
    // other two, then the corner colour goes onto the bottom left and top right pixels.
    Edge(page, x, bottom, right, bottom, box.BottomRight);
    Edge(page, right, y, right, bottom, box.BottomRight);
    Edge(page, x, y, right, y, box.TopLeft);
    Edge(page, x, y, x, bottom, box.TopLeft);
    page.Put_Pixel(x, bottom, uint8_t(box.Corner));
    page.Put_Pixel(right, y, uint8_t(box.Corner));
    page.Unlock();
}

void Draw_Dialog_Background(int32_t x, int32_t y, int32_t width, int32_t height)
{
    Draw_Frame_Box(x, y, width, height, 11, true);
}

void Draw_Window_Box(int32_t window, int32_t style)
{
    if (uint32_t(window) >= uint32_t(TEXT_WINDOW_COUNT) || uint32_t(style) >= uint32_t(BOX_STYLE_COUNT)) return;
    const TextWindow& w = WindowList[window];
    // Window columns and widths count in units of 8 pixels, while rows and heights are in pixels.
    const int32_t x = w.X * 8, y = w.Y, width = w.Width * 8, height = w.Height;
    const bool visible = Is_Visible_Page(LogicPage);
    // The cursor is hidden just when drawing on the visible page, and the same test is kept in a
    // variable so that hiding and showing stay paired.
    if (visible) Hide_Cursor_In_Rect(x, y, x + width, y + height);
    Draw_Frame_Box(x, y, width, height, style, true);
    const int32_t b = BoxBorderWidths[style];
    if (b) Draw_Frame_Box(x + b, y + b, width - 2 * b, height - 2 * b, style, false);
    if (visible) Show_Cursor_After_Rect();
}

void Draw_Dialog_Title(int number, int32_t x, int32_t y, int32_t width)
{
    // Ornaments come in pairs, this frame at the left and the next one at the right. A title not
    // listed uses frames 0 and 1.
    int32_t frame = 0;
    switch (number) {
        case 53:
        case 54:
        case 55:
            frame = 4;
            break;
        case 59:
        case 65:
            frame = 2;
            break;
        case 60:
            frame = 16;
            break;
        case 62:
            frame = 10;
            break;
        case 254:
            frame = 14;
            break;
        case 279:
            frame = 12;
            break;
        case 307:
        case 319:
        case 326:
            frame = 8;
            break;
        case 315:
        case 318:
            frame = 6;
            break;
        default:
            break;
    }
    if (const void* ornaments = Fetch_Shape("OPTIONS.SHP")) {
        Draw_Shape(ornaments, frame, x + 12, y + 11, 0, 0x20, nullptr, nullptr);
        Draw_Shape(ornaments, frame + 1, x + width - 14, y + 11, 0, 0x20, nullptr, nullptr);
    }
    if (number == 0 || !LogicPage) return;
    const int32_t s = Screen_Factor();
    const char* text = Text_String(number);
    // Printed before measuring, because Text_Width and FontHeight below must refer to this font.
    // The style is font 6 with shadow, centred, with the scheme table; the shadow makes
    // FontYSpacing -2, which draws the underline closer.
    Print_Text(text, x + width / 2, y + 5 * s, 3, 0, 0x4116);
    const int32_t half = Text_Width(text) / 2;
    const int32_t under = y + 5 * s + FontHeight + FontYSpacing;
    if (LogicPage->Lock()) {
        LogicPage->Draw_Line(x + width / 2 - half, under, x + width / 2 + half, under, 3);
        LogicPage->Unlock();
    }
}
