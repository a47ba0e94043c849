/*
 * Draws text from fonts whose glyphs pack two 4-bit pixels into a byte, and checks such fonts when
 * they are loaded. Load_Font or Fetch_Font supplies a font, Set_Current_Font points the shared
 * table pointers into it, and measuring and drawing then read through those pointers. The font is
 * not copied, so it has to stay in memory while it is current. Pixel values become screen colours
 * through ColorXlat, which the drawing call and Set_Font_Colors both write.
 */
#include "library/video/font.h"

#include <cstring>

#include "library/endian.h"
#include "library/gamefile.h"
#include "library/memory.h"
#include "library/mix.h"
#include "library/video/drawbuff.h"
#include "platform/system.h"

const uint8_t* FontPtr = nullptr;
const uint8_t* FontWidthTable = nullptr;
uint8_t FontHeight = 0;
uint8_t FontWidth = 0;
int32_t FontXSpacing = 0;
int32_t FontYSpacing = 0;
// Indexed in two ways: 0 to 15 for a low half-byte and multiples of 16 for a high one, so colour 3
// sits at both 3 and 48.
uint8_t ColorXlat[256] = {};

namespace {

const uint8_t* FontOffsets = nullptr;  // the current font's glyph offsets
const uint8_t* FontRows = nullptr;     // and its row pairs

// Rounds up to whole bytes: a row 7 pixels wide takes 4.
int32_t Row_Bytes(int32_t width)
{
    return (width + 1) / 2;
}

// One character cell of width w at (x, y), cut to the cell's height and
// clipped to the view.
void Draw_Cell(ViewPort& view, uint8_t character, int32_t x, int32_t y, int32_t width)
{
    const int32_t height = FontHeight;
    // A glyph stores only its inked rows. In a cell 8 high with 2 rows above and 5 stored, rows 2
    // to 6 come from the glyph and rows 0, 1 and 7 are background. Both numbers are cut so that
    // they stay within the cell.
    int32_t above = FontRows[character * 2];
    int32_t stored = FontRows[character * 2 + 1];
    if (above > height) above = height;
    if (stored > height - above) stored = height - above;
    const uint8_t* glyph = FontPtr + Get_LE16(FontOffsets + character * 2);

    // At x = -3 the first three columns are skipped; the other edges are cut in the same way.
    int32_t first_column = x < 0 ? -x : 0;
    int32_t end_column = width;
    if (int64_t(x) + end_column > view.Width) end_column = view.Width - x;
    int32_t first_row = y < 0 ? -y : 0;
    int32_t end_row = height;
    if (int64_t(y) + end_row > view.Height) end_row = view.Height - y;
    if (first_column >= end_column || first_row >= end_row) return;

    const uint8_t background = ColorXlat[0];
    const intptr_t stride = view.Stride();
    for (int32_t row = first_row; row < end_row; ++row) {
        uint8_t* target = view.Offset + intptr_t(y + row) * stride + (x + first_column);
        if (row < above || row >= above + stored) {
            // Colour 0 means see-through, so such rows leave the screen as it is.
            if (background) std::memset(target, background, size_t(end_column - first_column));
            continue;
        }
        const uint8_t* source = glyph + intptr_t(row - above) * Row_Bytes(width);
        for (int32_t column = first_column; column < end_column; ++column, ++target) {
            const uint8_t pair = source[column >> 1];
            // Even columns use the low half of the byte and odd ones the high half: 0xA3 gives
            // entry 3, then entry 160. Transparency is judged on the translated colour, not on the
            // pixel value.
            const uint8_t colour = (column & 1) ? ColorXlat[(pair >> 4) * 16] : ColorXlat[pair & 0x0F];
            if (colour) *target = colour;
        }
    }
}

}  // namespace

// Confirms that the tables and each glyph's rows end within size, since drawing reads them without
// further checks. A glyph 7 wide with 5 rows needs 20 bytes from its offset. Those without width
// or rows take up no bytes and are passed over.
bool Check_Font(const void* font, int32_t size)
{
    if (!font || size < FONT_HEADER_SIZE) return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(font);
    const int64_t info = Get_LE16(bytes + 4), offsets = Get_LE16(bytes + 6), widths = Get_LE16(bytes + 8),
                  rows = Get_LE16(bytes + 12);
    if (info + FONT_INFO_SIZE > size || offsets + 2 * FONT_CHARACTERS > size || widths + FONT_CHARACTERS > size ||
        rows + 2 * FONT_CHARACTERS > size) {
        return false;
    }
    for (int32_t c = 0; c < FONT_CHARACTERS; ++c) {
        const int64_t width = bytes[widths + c];
        const int64_t stored = bytes[rows + 2 * c + 1];
        if (width == 0 || stored == 0) continue;
        const int64_t glyph = Get_LE16(bytes + offsets + 2 * c);
        if (glyph + stored * Row_Bytes(int32_t(width)) > size) return false;
    }
    return true;
}

// The caller owns the block that comes back. A missing file, a short read or a failed check gives
// null.
void* Load_Font(const char* name)
{
    if (!name) return nullptr;
    GameFile file(name);
    if (!file.Open(1)) return nullptr;
    const int32_t size = file.Size();
    void* font = size > 0 ? Alloc_Block(size, MEM_NORMAL) : nullptr;
    const bool read = font && file.Read(font, size) == size;
    file.Close();
    if (read && Check_Font(font, size)) return font;
    if (font) platform::Debug_Output("Font %s is damaged\n", name);
    Free_Block(font);
    return nullptr;
}

// Answers the archive's own pointer, not a new block, so the caller must not free it.
const void* Fetch_Font(const char* name)
{
    void* data = nullptr;
    int32_t size = 0;
    if (!MixArchive::Member_Offset(name, &data, nullptr, nullptr, &size) || !data) return nullptr;
    if (Check_Font(data, size)) return data;
    platform::Debug_Output("Font %s is damaged\n", name);
    return nullptr;
}

// Passing null changes nothing and just answers the current font; otherwise the former one is
// answered so that it can be put back. The font must already have passed Check_Font.
const void* Set_Current_Font(const void* font)
{
    const void* previous = FontPtr;
    if (!font) return previous;
    FontPtr = static_cast<const uint8_t*>(font);
    FontOffsets = FontPtr + Get_LE16(FontPtr + 6);
    FontWidthTable = FontPtr + Get_LE16(FontPtr + 8);
    FontRows = FontPtr + Get_LE16(FontPtr + 12);
    const uint8_t* info = FontPtr + Get_LE16(FontPtr + 4);
    FontHeight = info[4];
    FontWidth = info[5];
    return previous;
}

// Colours are read at their own index, not from the start: first 2 and last 3 use colours[2] and
// colours[3] and fill entries 2, 32, 3 and 48. Both limits are cut to 0 to 15, and nothing is set
// when first exceeds last.
void Set_Font_Colors(const uint8_t* colours, int32_t first, int32_t last)
{
    if (!colours) return;
    first &= 0x0F;
    last &= 0x0F;
    for (int32_t i = first; i <= last; ++i) {
        ColorXlat[i] = colours[i];
        ColorXlat[16 * i] = colours[i];
    }
}

// This is the live table, so writing to it changes the text drawn next.
uint8_t* Get_Font_Color_Table()
{
    return ColorXlat;
}

int32_t Glyph_Width(int32_t character)
{
    if (!FontWidthTable) return 0;
    return FontWidthTable[uint8_t(character)] + FontXSpacing;
}

// Gives the widest line, with a carriage return starting a new one. The spacing after a line's
// last character is counted too.
int32_t Text_Width(const char* text)
{
    if (!text) return 0;
    int16_t widest = 0, line = 0;
    for (const char* c = text; *c; ++c) {
        if (*c == '\r') {
            line = 0;
            continue;
        }
        line = int16_t(line + Glyph_Width(uint8_t(*c)));
        if (line > widest) widest = line;
    }
    return widest;
}

// Answers the address where the next character would go, or null if there is no font, no pixel
// address or no room for a line. Text drawn before the room ran out stays on the view.
uint8_t* Draw_Text_In_Buffer(ViewPort& view, const char* text, int32_t x, int32_t y, uint8_t foreground,
                             uint8_t background)
{
    if (!FontPtr || !view.Offset) return nullptr;
    if (int64_t(y) + FontHeight > view.Height) return nullptr;
    // Pixel value 1 is the ink and needs both entries. These settings remain in the table after
    // the call.
    ColorXlat[1] = ColorXlat[16] = foreground;
    ColorXlat[0] = background;
    const int32_t margin = x;
    const int64_t line_step = int64_t(FontHeight) + FontYSpacing;

    // Down one line, or false when the next line would pass the bottom.
    auto new_line = [&]() {
        // With height 8, no extra spacing and a view 200 high, y = 184 may still move to 192,
        // whose line ends exactly at the bottom; 185 may not.
        if (int64_t(y) + FontHeight + line_step > view.Height) return false;
        y = int32_t(y + line_step);
        return true;
    };

    for (const char* c = text ? text : ""; *c; ++c) {
        const uint8_t character = uint8_t(*c);
        if (character == '\n' || character == '\r') {
            // A line feed goes to column 0, a carriage return to the column where the text began.
            x = character == '\n' ? 0 : margin;
            if (!new_line()) return nullptr;
            continue;
        }
        const int32_t width = FontWidthTable[character];
        const int64_t advance = int64_t(width) + FontXSpacing;
        // Wraps before drawing. A character too wide even from the margin is still drawn there,
        // and Draw_Cell clips it.
        if (int64_t(x) + advance > view.Width) {
            x = margin;
            if (!new_line()) return nullptr;
        }
        Draw_Cell(view, character, x, y, width);
        x = int32_t(x + advance);
    }
    // Only an address; it may lie outside the view when the text ran past its edges.
    return reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(view.Offset) +
                                      uintptr_t(intptr_t(y) * view.Stride() + x));
}
