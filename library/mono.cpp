/*
 * Text pages of character and attribute pairs, kept in MonoMemory, with MonoPageTable naming the
 * screen that owns each page; page 0 is the shown one. Changes to page 0 set ShownChanged, and
 * when the outermost KeepViewCurrent ends, the view file is rewritten if one is configured. The
 * Debug_Screen drawing functions share a single screen made on first use. Drawing does nothing
 * while DebugDisplayOn is off.
 */
#include "library/mono.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "library/globals.h"
#include "platform/codepage.h"
#include "platform/config.h"

uint8_t MonoMemory[MONO_PAGES * MONO_PAGE_BYTES];
// Entry n owns page n of MonoMemory, and null marks a free page. Show has to move the cells and
// the entries together to keep this true.
MonoScreen* MonoPageTable[MONO_PAGES];

namespace {

// Box characters: top-left, top, top-right, right, bottom-right, bottom, bottom-left, left.
const uint8_t BoxChars[4][8] = {
    {0xDA, 0xC4, 0xBF, 0xB3, 0xD9, 0xC4, 0xC0, 0xB3},
    {0xD5, 0xCD, 0xB8, 0xB3, 0xBE, 0xCD, 0xD4, 0xB3},
    {0xD6, 0xC4, 0xB7, 0xBA, 0xBD, 0xC4, 0xD3, 0xBA},
    {0xC9, 0xCD, 0xBB, 0xBA, 0xBC, 0xCD, 0xC8, 0xBA},
};

// Negative positions come round into the page instead of reaching before it.
int Wrap(int value, int size)
{
    // The remainder keeps the sign of the value: for size 80, -1 stays -1 and becomes 79.
    int wrapped = value % size;
    return wrapped < 0 ? wrapped + size : wrapped;
}

int Clamp(long long value, int low, int high)
{
    return int(value < low ? low : value > high ? high : value);
}

// The shown page has no display of its own here: with KORVANE_DEBUG_SCREEN
// set, the file it names is rewritten after every operation that changed it.
bool ShownChanged = false;
int OperationDepth = 0;

// Operations nest, as when Text_At calls Print, so the depth count leaves the writing to the
// outermost one and the file is written once. An operation that touched another page writes
// nothing.
class KeepViewCurrent {
public:
    KeepViewCurrent() { ++OperationDepth; }
    ~KeepViewCurrent()
    {
        if (--OperationDepth != 0 || !ShownChanged) return;
        ShownChanged = false;
        const std::string& path = platform::Get_Config().DebugScreenFile;
        if (!path.empty()) Debug_Screen_View(path.c_str());
    }
    KeepViewCurrent(const KeepViewCurrent&) = delete;
    KeepViewCurrent& operator=(const KeepViewCurrent&) = delete;
};

}  // namespace

// Takes the first free page. PageNumber starts one past the last page and stays there when none is
// free. The cells are not cleared, so a new screen begins with whatever its page last held.
MonoScreen::MonoScreen() : CursorX(0), CursorY(0), Attribute(2), PageNumber(MONO_PAGES)
{
    for (int entry = 0; entry < MONO_PAGES; ++entry) {
        if (!MonoPageTable[entry]) {
            MonoPageTable[entry] = this;
            PageNumber = uint8_t(entry);
            break;
        }
    }
}

MonoScreen::~MonoScreen()
{
    if (!Is_Inert() && MonoPageTable[PageNumber] == this) MonoPageTable[PageNumber] = nullptr;
}

bool MonoScreen::Active() const
{
    return DebugDisplayOn && !Is_Inert();
}

void MonoScreen::Put(int x, int y, uint8_t character, uint8_t attribute)
{
    // Cells off the page are dropped silently; Draw_Box counts on this for the edges it cannot
    // show.
    if (x < 0 || x >= MONO_COLUMNS || y < 0 || y >= MONO_ROWS) return;
    uint8_t* cell = Cells() + (y * MONO_COLUMNS + x) * 2;
    cell[0] = character;
    cell[1] = attribute;
    if (PageNumber == 0) ShownChanged = true;
}

// Leaves the cursor alone and opens no KeepViewCurrent, so callers must hold one for the view to
// follow. Moving by MONO_ROWS copies nothing and blanks the whole page.
void MonoScreen::Move_Up(int lines)
{
    lines = Clamp(lines, 0, MONO_ROWS);
    if (lines == 0) return;
    const int row_bytes = MONO_COLUMNS * 2;
    uint8_t* cells = Cells();
    std::memmove(cells, cells + lines * row_bytes, size_t(MONO_ROWS - lines) * row_bytes);
    // The memmove bypasses Put, so the change has to be marked here.
    if (PageNumber == 0) ShownChanged = true;
    for (int y = MONO_ROWS - lines; y < MONO_ROWS; ++y) {
        for (int x = 0; x < MONO_COLUMNS; ++x) Put(x, y, ' ', Attribute);
    }
}

void MonoScreen::Set_Cursor(int x, int y)
{
    if (!Active()) return;
    CursorX = int8_t(Wrap(x, MONO_COLUMNS));
    CursorY = int8_t(Wrap(y, MONO_ROWS));
}

void MonoScreen::Clear()
{
    if (!Active()) return;
    KeepViewCurrent keep;
    for (int y = 0; y < MONO_ROWS; ++y) {
        for (int x = 0; x < MONO_COLUMNS; ++x) Put(x, y, ' ', Attribute);
    }
    CursorX = CursorY = 0;
}

void MonoScreen::Scroll(int lines)
{
    if (!Active() || lines <= 0) return;
    KeepViewCurrent keep;
    Move_Up(lines);
    if (CursorY > 0) --CursorY;
}

// A newline goes to column 0 of the next row, but a carriage return goes to the next row at the
// column where printing began: "AB\rC" from column 10 puts C under A.
void MonoScreen::Print(const char* text)
{
    if (!Active() || !text) return;
    KeepViewCurrent keep;
    int x = Wrap(CursorX, MONO_COLUMNS);
    int y = Wrap(CursorY, MONO_ROWS);
    const int begin = x;
    for (const char* c = text; *c; ++c) {
        if (*c == '\n') {
            x = 0;
            ++y;
        } else if (*c == '\r') {
            x = begin;
            ++y;
        } else {
            Put(x, y, uint8_t(*c), Attribute);
            // Wrapping happens as soon as a row is full, so filling the last cell of the page
            // scrolls it at once, even with no text left.
            if (++x >= MONO_COLUMNS) {
                x = 0;
                ++y;
            }
        }
        if (y >= MONO_ROWS) {
            Move_Up(y - (MONO_ROWS - 1));
            y = MONO_ROWS - 1;
        }
    }
    CursorX = int8_t(x % MONO_COLUMNS);
    CursorY = int8_t(y % MONO_ROWS);
}

void MonoScreen::Printf(const char* format, ...)
{
    if (!Active() || !format) return;
    // Longer output is cut to 255 characters and the NUL.
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    Print(buffer);
}

// Borrows the cursor and attribute for Print and puts them back. Print's rules still apply, so
// text running past the last row scrolls the page.
void MonoScreen::Text_At(const char* text, int x, int y, int attribute)
{
    if (!Active() || !text) return;
    // A start off the page draws nothing rather than wrapping somewhere else.
    if (x < 0 || x >= MONO_COLUMNS || y < 0 || y >= MONO_ROWS) return;
    KeepViewCurrent keep;
    int8_t old_x = CursorX, old_y = CursorY;
    uint8_t old_attribute = Attribute;
    CursorX = int8_t(x);
    CursorY = int8_t(y);
    Attribute = uint8_t(attribute);
    Print(text);
    CursorX = old_x;
    CursorY = old_y;
    Attribute = old_attribute;
}

void MonoScreen::Draw_Box(int x, int y, int width, int height, int attribute, int style)
{
    if (!Active() || width <= 0 || height <= 0 || style < 0 || style > 3) return;
    KeepViewCurrent keep;
    const uint8_t* box = BoxChars[style];
    const uint8_t a = uint8_t(attribute);
    // Widened so that a large position plus a large size cannot overflow int.
    const long long right = (long long)x + width - 1;
    const long long bottom = (long long)y + height - 1;
    // Only the part on the page is visited, however large the box.
    const int first_x = Clamp((long long)x + 1, 0, MONO_COLUMNS), last_x = Clamp(right - 1, -1, MONO_COLUMNS - 1);
    const int first_y = Clamp((long long)y + 1, 0, MONO_ROWS), last_y = Clamp(bottom - 1, -1, MONO_ROWS - 1);
    // Unlike the loop bounds, these clamp to just outside the page, so that Put drops a hidden
    // edge instead of drawing it along the border. With x = -5 and width 10, left_col is -1 and
    // vanishes, right_col is 4, and the loop covers columns 0 to 3.
    const int top_row = Clamp(y, -1, MONO_ROWS), bottom_row = Clamp(bottom, -1, MONO_ROWS);
    const int left_col = Clamp(x, -1, MONO_COLUMNS), right_col = Clamp(right, -1, MONO_COLUMNS);
    for (int cx = first_x; cx <= last_x; ++cx) {
        Put(cx, top_row, box[1], a);
        Put(cx, bottom_row, box[5], a);
    }
    for (int cy = first_y; cy <= last_y; ++cy) {
        Put(left_col, cy, box[7], a);
        Put(right_col, cy, box[3], a);
    }
    // A box one cell thick gets no corners: width 5 and height 1 draws just the three cells
    // between the ends.
    if (width > 1 && height > 1) {
        Put(left_col, top_row, box[0], a);
        Put(right_col, top_row, box[2], a);
        Put(right_col, bottom_row, box[4], a);
        Put(left_col, bottom_row, box[6], a);
    }
}

// Takes the cells and cursor but keeps its own Attribute.
void MonoScreen::Copy_From(const MonoScreen& source)
{
    if (!Active() || source.Is_Inert() || &source == this) return;
    KeepViewCurrent keep;
    std::memcpy(Cells(), source.Cells(), MONO_PAGE_BYTES);
    if (PageNumber == 0) ShownChanged = true;
    CursorX = source.CursorX;
    CursorY = source.CursorY;
}

// Trades places with the shown screen, cells and page number both, so each keeps its content. A
// screen on page 3 moves to 0 and the shown one to 3. With page 0 unowned, the old page simply
// becomes free.
void MonoScreen::Show()
{
    if (!Active() || MonoPageTable[0] == this) return;
    KeepViewCurrent keep;
    ShownChanged = true;
    const int slot = PageNumber;
    MonoScreen* shown = MonoPageTable[0];
    if (shown) {
        uint8_t swap[MONO_PAGE_BYTES];
        std::memcpy(swap, MonoMemory, MONO_PAGE_BYTES);
        std::memcpy(MonoMemory, Cells(), MONO_PAGE_BYTES);
        std::memcpy(Cells(), swap, MONO_PAGE_BYTES);
        shown->PageNumber = uint8_t(slot);
        MonoPageTable[slot] = shown;
    } else {
        std::memcpy(MonoMemory, Cells(), MONO_PAGE_BYTES);
        MonoPageTable[slot] = nullptr;
    }
    MonoPageTable[0] = this;
    PageNumber = 0;
}

namespace {

// The page is made and shown once, on the first call with the display on. A later Show of another
// screen is therefore not undone, and these functions go on drawing on the page that was moved
// back.
MonoScreen* Debug_Page()
{
    if (!DebugDisplayOn) return nullptr;
    static MonoScreen* page = nullptr;
    if (!page) {
        static MonoScreen made;
        page = &made;
        page->Show();
    }
    return page;
}

}  // namespace

void Debug_Screen_Cursor(int x, int y)
{
    if (MonoScreen* page = Debug_Page()) page->Set_Cursor(x, y);
}

// Formats for itself because variable arguments cannot be handed on to Printf. The result counts
// the characters after the cut to 255.
int Debug_Screen_Printf(const char* format, ...)
{
    MonoScreen* page = Debug_Page();
    if (!page || !format) return 0;
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    page->Print(buffer);
    return int(std::strlen(buffer));
}

void Debug_Screen_Clear()
{
    if (MonoScreen* page = Debug_Page()) page->Clear();
}

void Debug_Screen_Text_At(const char* text, int x, int y, int attribute)
{
    if (MonoScreen* page = Debug_Page()) page->Text_At(text, x, y, attribute);
}

void Debug_Screen_Box(int x, int y, int width, int height, int attribute, int style)
{
    if (MonoScreen* page = Debug_Page()) page->Draw_Box(x, y, width, height, attribute, style);
}

void Debug_Screen_Print(const char* text)
{
    if (MonoScreen* page = Debug_Page()) page->Print(text);
}

int Debug_Screen_Column()
{
    MonoScreen* page = Debug_Page();
    // 0 also stands for no page, so it does not prove that the cursor is in the first column.
    return page ? page->CursorX : 0;
}

bool Debug_Screen_View(const char* path)
{
    std::string text;
    for (int y = 0; y < MONO_ROWS; ++y) {
        std::string row;
        for (int x = 0; x < MONO_COLUMNS; ++x) row += char(MonoMemory[(y * MONO_COLUMNS + x) * 2]);
        // Cells never written hold NUL and are trimmed like blanks. The explicit length of 2 is
        // needed, as the NUL would otherwise end the set.
        size_t end = row.find_last_not_of(std::string(" \0", 2));
        row.resize(end == std::string::npos ? 0 : end + 1);
        text += platform::Cp437_To_Utf8(row);
        text += '\n';
    }
    if (!path) return std::fwrite(text.data(), 1, text.size(), stderr) == text.size();
    // Renamed over the file once whole, so one watching it never reads half a page.
    const std::string partial = std::string(path) + ".part";
    std::FILE* out = std::fopen(partial.c_str(), "wb");
    if (!out) return false;
    bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // Buffered data may fail to reach the disk until the close, so its result counts too; the
    // close comes first in the expression so that it runs even after a failed write.
    written = (std::fclose(out) == 0) && written;
    written = written && std::rename(partial.c_str(), path) == 0;
    if (!written) std::remove(partial.c_str());
    return written;
}
