/*
 * Prints word-wrapped text into one of eight windows on the drawing page. Select_Window copies a
 * table entry into a working window, and Window_Printf then runs its format through Reader, which
 * expands arguments and packed letter pairs one character at a time. Ordinary characters collect
 * in a pending buffer until Flush finds a place to break the line, draws it and scrolls when the
 * cursor has left the bottom. Control codes flush first where they move the cursor or change
 * colours, so earlier text keeps its own place and colour. After a print the cursor and colours go
 * back to the table, so the next selection continues there.
 */
#include "library/video/textwindow.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "library/globals.h"
#include "library/texts.h"
#include "library/video/drawbuff.h"
#include "library/video/font.h"
#include "platform/video.h"

// Window_Printf and Clear_Window update only the selected entry. Changes made here from outside
// reach the printer at the next Select_Window.
TextWindow WindowList[TEXT_WINDOW_COUNT] = {
    {0, 0, 40, 200, 15, 12, 0, 0},   {1, 75, 38, 100, 15, 12, 0, 0}, {0, 0, 40, 200, 15, 14, 0, 0},
    {12, 157, 16, 42, 14, 13, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0},       {5, 30, 30, 140, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0},        {1, 3, 12, 3, 0, 15, 6, 0},
};
int32_t WindowNumber = 0;
MorePromptFunction MorePromptHook = Show_More_Prompt;

namespace {

enum : int32_t { PENDING_SIZE = 150 };

// The selected window as the printer sees it.
TextWindow Current = WindowList[0];
// Derived from the selected window and the current font by Derive; a font change makes Columns and
// Lines stale until it runs again.
int32_t PixelWidth = 0;
int32_t Columns = 0;
int32_t Lines = 0;
// Lines begun since the last prompt, clear or selection; Scroll and Flush compare it with Lines -
// 1 to tell when a prompt is due.
int32_t LinesSincePrompt = 0;

// Text accepted but not yet drawn. The extra byte lets Flush put a terminator behind a completely
// full buffer.
char Pending[PENDING_SIZE + 1];
int32_t PendingLength = 0;
int32_t PendingWidth = 0;

const char DefaultPrompt[] = "<MORE>";
const char* PromptText = DefaultPrompt;
// Counted in character cells from the right edge. Flush keeps this many cells free, and the prompt
// starts one cell further right, which leaves a gap after the text.
int32_t PromptPosition = 7;
int32_t PromptTextColour = 0;
int32_t PromptBackgroundColour = 0;
bool PromptOn = false;

int32_t Cell_Width()
{
    return FontWidth + FontXSpacing;
}

int32_t Line_Height()
{
    return FontHeight + FontYSpacing;
}

// Both divisions are guarded because a font without size gives zero, which Window_Printf takes as
// nothing to print. One font height is taken off before dividing: a height of 200 with 8-pixel
// lines and no spacing gives (200 - 8) / 8 = 24 lines.
void Derive()
{
    PixelWidth = Current.Width * 8;
    const int32_t cell = Cell_Width(), line = Line_Height();
    Columns = cell > 0 ? PixelWidth / cell : 0;
    Lines = line > 0 ? (Current.Height - FontHeight) / line : 0;
}

// Cuts a rectangle to the drawing page; false when nothing of it is left.
bool Clip_To_Page(int32_t& x, int32_t& y, int32_t& width, int32_t& height)
{
    if (!LogicPage || width <= 0 || height <= 0) return false;
    return Clip_Rect(x, y, width, height, LogicPage->Width, LogicPage->Height) >= 0 && width > 0 && height > 0;
}

// Tests each link before following the next, so a missing page or owner simply answers false.
bool Page_On_Surface()
{
    return LogicPage && LogicPage->IsDirectDraw && LogicPage->Owner && LogicPage->Owner->Surface;
}

// A rectangle of the page (view coordinates) in the background colour: by the
// blitter when the options allow it and the area is worth it, else by hand.
void Fill_Area(int32_t x, int32_t y, int32_t width, int32_t height, int32_t colour)
{
    int32_t left = x, top = y, w = width, h = height;
    if (!Clip_To_Page(left, top, w, h)) return;
    // The blitter is used from 1024 pixels up, for example 32 by 32, and only when the surface
    // reports ready. If the fill itself fails, control falls through to the locked fill below.
    if (HardwareFillsOn && Page_On_Surface() && w * h >= 1024 &&
        platform::Video_Blit_Status(LogicPage->Owner->Surface) == platform::VIDEO_OK) {
        // The surface is addressed in its own coordinates, so the position of the view within it
        // is added after clipping.
        const int32_t sx = LogicPage->XPos + left, sy = LogicPage->YPos + top;
        const platform::VideoRect area = {sx, sy, sx + w, sy + h};
        if (platform::Video_Fill(LogicPage->Owner->Surface, area, uint8_t(colour)) == platform::VIDEO_OK) return;
    }
    if (!LogicPage->Lock()) return;
    // The far corner is inclusive here, unlike the rectangle given to the blitter, hence the - 1.
    LogicPage->Fill_Rect(int16_t(left), int16_t(top), int16_t(left + w - 1), int16_t(top + h - 1), uint8_t(colour));
    LogicPage->Unlock();
}

void Print_At(const char* text, int32_t x, int32_t y, int32_t foreground, int32_t background)
{
    if (!LogicPage || !LogicPage->Lock()) return;
    Draw_Text_In_Buffer(*LogicPage, text, x, y, uint8_t(foreground), uint8_t(background));
    LogicPage->Unlock();
}

// Moves the picture up by one line and blanks the bottom strip. The cursor is left alone; Flush
// lowers its line after each call.
void Scroll()
{
    // The pause comes before the pixels move, while the oldest lines can still be read.
    if (PromptOn && LinesSincePrompt >= Lines - 1) {
        LinesSincePrompt = 0;
        if (MorePromptHook) MorePromptHook(PromptText, PromptPosition, PromptTextColour, PromptBackgroundColour);
    }
    const int32_t line = Line_Height();
    int32_t x = Current.X * 8, y = Current.Y, width = PixelWidth, height = Current.Height;
    if (height > line && Clip_To_Page(x, y, width, height)) {
        // The rows that stay: from one line down to the window's bottom.
        const int32_t rows = height - line;
        if (rows > 0) {
            if (Page_On_Surface()) {
                LogicPage->Hardware_Blit(*LogicPage, LogicPage->XPos + x, LogicPage->YPos + y + line,
                                         LogicPage->XPos + x, LogicPage->YPos + y, width, rows, 0);
            } else if (LogicPage->Lock()) {
                LogicPage->Blit(*LogicPage, x, y + line, x, y, width, rows, 0);
                LogicPage->Unlock();
            }
        }
    }
    Fill_Area(Current.X * 8, Current.Y + Current.Height - line, PixelWidth, line, Current.Background);
}

void Next_Line()
{
    Current.CursorX = 0;
    ++Current.CursorY;
    ++LinesSincePrompt;
}

// Recounts from scratch after Flush has taken characters off the front; Append only adds to the
// sum.
void Measure_Pending()
{
    PendingWidth = 0;
    for (int32_t i = 0; i < PendingLength; ++i) PendingWidth += Glyph_Width(uint8_t(Pending[i]));
}

// Draws all pending text, one line per pass. In a window of ten 8-pixel cells, "hello world"
// measures 88 against a limit of 80, so the break falls on the blank: "hello" is drawn, the blank
// is dropped and "world" goes on the next line.
void Flush()
{
    for (;;) {
        // Runs even when nothing is pending, so a bare line return at the bottom scrolls too and
        // the cursor ends inside the window.
        while (Current.CursorY >= Lines) {
            Scroll();
            --Current.CursorY;
        }
        if (PendingLength == 0) return;

        int32_t limit = PixelWidth;
        // The line that will carry the prompt is shortened. With the default position of 7 and
        // 8-pixel cells, 56 pixels stay free at the right.
        if (PromptOn && LinesSincePrompt >= Lines - 1) limit -= PromptPosition * Cell_Width();
        int32_t part = PendingLength;
        if (Current.CursorX + PendingWidth > limit) {
            int32_t fits = 0, width = 0;
            while (fits < PendingLength && Current.CursorX + width + Glyph_Width(uint8_t(Pending[fits])) <= limit) {
                width += Glyph_Width(uint8_t(Pending[fits]));
                ++fits;
            }
            int32_t space = -1;
            // The search starts at the first character that does not fit, because a blank there
            // can be dropped and the whole fitting part kept.
            for (int32_t i = (fits < PendingLength ? fits : PendingLength - 1); i >= 0; --i) {
                if (Pending[i] == ' ') {
                    space = i;
                    break;
                }
            }
            if (space >= 0) {
                part = space;
            } else if (Current.CursorX > 0) {
                // A word that began after other text moves down whole. The cursor is then at 0 on
                // the next pass, so this case cannot repeat for ever.
                part = 0;
            } else {
                // Not even one character fits: print one anyway so that the text moves on.
                part = fits > 0 ? fits : 1;
            }
        }
        if (part > 0) {
            const char kept = Pending[part];
            Pending[part] = 0;
            Print_At(Pending, Current.X * 8 + Current.CursorX, Current.Y + Current.CursorY * Line_Height(),
                     Current.Foreground, Current.Background);
            Pending[part] = kept;
            for (int32_t i = 0; i < part; ++i) Current.CursorX += Glyph_Width(uint8_t(Pending[i]));
        }
        int32_t drop = part;
        // Only the one blank at the break is swallowed; further blanks stay and indent the next
        // line.
        if (drop < PendingLength && Pending[drop] == ' ') ++drop;
        std::memmove(Pending, Pending + drop, size_t(PendingLength - drop));
        PendingLength -= drop;
        Measure_Pending();
        if (PendingLength == 0) return;
        // A blank dropped at the start of a line needs no new line.
        if (part > 0 || Current.CursorX > 0) Next_Line();
    }
}

void Append(uint8_t character)
{
    // A full buffer is emptied before the store, so the index stays within PENDING_SIZE.
    if (PendingLength == PENDING_SIZE) Flush();
    Pending[PendingLength++] = char(character);
    PendingWidth += Glyph_Width(character);
    if (Current.CursorX + PendingWidth > PixelWidth) Flush();
}

void Tab(bool fill)
{
    // Cannot be zero here: Window_Printf returns early when there are no columns, and they are 0
    // for a zero cell.
    const int32_t cell = Cell_Width();
    const int32_t column = Current.CursorX / cell;
    // Stops lie at columns 7, 15, 23 and so on: column 3 gives (11 & ~7) - 1 = 7, and column 8
    // gives 15.
    int32_t next = ((column + 8) & ~7) - 1;
    if (next >= Columns) {
        if (fill) {
            Fill_Area(Current.X * 8 + Current.CursorX, Current.Y + Current.CursorY * Line_Height(),
                      PixelWidth - Current.CursorX, Line_Height(), Current.Background);
            Next_Line();
            return;
        }
        next = 0;
    }
    if (fill && next * cell > Current.CursorX) {
        Fill_Area(Current.X * 8 + Current.CursorX, Current.Y + Current.CursorY * Line_Height(),
                  next * cell - Current.CursorX, Line_Height(), Current.Background);
    }
    Current.CursorX = next * cell;
}

// The characters of the text in order: the format, a substitution while one
// runs, and the two letters of a pair-compressed byte.
struct Reader {
    const char* Format;
    const char* Substitution = nullptr;
    // Kept in the reader because Substitution points into it while the digits are read. The
    // longest 32-bit value, -2147483648, needs 12 bytes with its terminator.
    char Number[16];
    char Pair[2];
    int32_t PairLeft = 0;
    // A pointer, so that each va_arg advances the caller's own list.
    va_list* Arguments;

    bool Substituted = false;  // whether the last raw byte came from a substitution

    // The next raw byte of the current source, 0 at the end of the text.
    uint8_t Raw()
    {
        // Window_Printf reads the parameter bytes of control codes here directly, so a value of
        // 0x80 or more, or a percent sign, is taken as it stands and not expanded.
        Substituted = false;
        if (Substitution && *Substitution) {
            Substituted = true;
            return uint8_t(*Substitution++);
        }
        Substitution = nullptr;
        return *Format ? uint8_t(*Format++) : 0;
    }

    // The next character, 0 at the end.
    uint8_t Next()
    {
        // With one letter left the index is 2 - 1 = 1, the second of the pair.
        if (PairLeft > 0) return uint8_t(Pair[2 - PairLeft--]);
        for (;;) {
            const uint8_t byte = Raw();
            if (byte >= 0x80) {
                PairLeft = Decode_Pair_Char(byte, Pair) - 1;
                return uint8_t(Pair[0]);
            }
            // Setting bit 0x20 accepts both d and D. A percent sign from a substituted string is
            // plain text, so an argument cannot consume further arguments. With any letter but d
            // or s the sign is printed.
            if (byte == '%' && !Substituted && (*Format | 0x20) == 'd') {
                ++Format;
                std::snprintf(Number, sizeof(Number), "%d", va_arg(*Arguments, int));
                Substitution = Number;
                continue;
            }
            if (byte == '%' && !Substituted && (*Format | 0x20) == 's') {
                ++Format;
                Substitution = va_arg(*Arguments, const char*);  // a null string is skipped
                continue;
            }
            return byte;
        }
    }
};

}  // namespace

int32_t Select_Window(int32_t window)
{
    const int32_t previous = WindowNumber;
    if (window < 0 || window >= TEXT_WINDOW_COUNT) return previous;
    WindowNumber = window;
    Current = WindowList[window];
    Derive();
    LinesSincePrompt = 0;
    return previous;
}

// The clear also happens when the number is rejected; it then empties the window that was already
// selected.
int32_t Change_Window(int32_t window)
{
    const int32_t previous = Select_Window(window);
    Clear_Window();
    return previous;
}

void Clear_Window()
{
    Fill_Area(Current.X * 8, Current.Y, PixelWidth, Current.Height, Current.Background);
    Current.CursorX = Current.CursorY = 0;
    WindowList[WindowNumber].CursorX = WindowList[WindowNumber].CursorY = 0;
    LinesSincePrompt = 0;
}

void Window_Printf(const char* format, ...)
{
    if (!format || !FontPtr) return;
    // The font may have changed since the window was selected.
    Derive();
    // No whole line or column: nothing could be placed, and scrolling would never end.
    if (Lines <= 0 || Columns <= 0) return;
    // Kept aside so that colour codes in the text last only until the end of this call.
    const int32_t foreground = Current.Foreground, background = Current.Background;
    va_list arguments;
    va_start(arguments, format);
    Reader reader;
    reader.Format = format;
    reader.Arguments = &arguments;
    PendingLength = PendingWidth = 0;

    for (uint8_t c = reader.Next(); c; c = reader.Next()) {
        switch (c) {
            case WINDOW_PROMPT:
                Flush();
                if (MorePromptHook)
                    MorePromptHook(PromptText, PromptPosition, PromptTextColour, PromptBackgroundColour);
                break;
            case WINDOW_BACKGROUND:
            case WINDOW_FOREGROUND: {
                Flush();
                // The colour byte follows; a text that ends first has none.
                const uint8_t colour = reader.Raw();
                if (!colour) break;
                (c == WINDOW_BACKGROUND ? Current.Background : Current.Foreground) = colour;
                break;
            }
            case WINDOW_TAB:
                Flush();
                Tab(false);
                break;
            case WINDOW_CLEAR:
                Clear_Window();
                break;
            case WINDOW_RETURN:
                Flush();
                Next_Line();
                break;
            case WINDOW_FILL_TAB:
                Flush();
                Tab(true);
                break;
            case WINDOW_COLUMN: {
                Flush();
                const uint8_t column = reader.Raw();
                if (!column) break;
                // Too large a column goes to the last one: with 40 columns, 60 becomes 39.
                Current.CursorX = (column < Columns ? column : Columns - 1) * Cell_Width();
                break;
            }
            case WINDOW_LINE: {
                Flush();
                const uint8_t line = reader.Raw();
                if (!line) break;
                Current.CursorY = line < Lines - 1 ? line : Lines - 1;
                break;
            }
            case WINDOW_GLYPH_127:
                Append(127);
                break;
            default:
                Append(c);
                break;
        }
    }
    va_end(arguments);
    Flush();
    Current.Foreground = foreground;
    Current.Background = background;
    // The rectangle is not written back, so outside changes to it in the table survive a print.
    TextWindow& entry = WindowList[WindowNumber];
    entry.CursorX = Current.CursorX;
    entry.CursorY = Current.CursorY;
    entry.Foreground = foreground;
    entry.Background = background;
}

void Window_Print_Number(int32_t number)
{
    Window_Printf("%d", number);
}

// Only the pointer is kept, so the text must outlive its use as a prompt. A null text brings back
// the default prompt with colours of 0, which Show_More_Prompt replaces by the window's own,
// swapped.
void Set_More_Prompt(const char* text, int32_t position, int32_t text_colour, int32_t background_colour)
{
    if (!text) {
        PromptText = DefaultPrompt;
        PromptPosition = 7;
        PromptTextColour = PromptBackgroundColour = 0;
        return;
    }
    PromptText = text;
    PromptPosition = position;
    PromptTextColour = text_colour;
    PromptBackgroundColour = background_colour;
}

// Counting restarts, so lines printed before the call do not bring the first prompt early.
void More_Prompt_On()
{
    PromptOn = true;
    LinesSincePrompt = 0;
}

void More_Prompt_Off()
{
    PromptOn = false;
}

void Show_More_Prompt(const char* text, int32_t position, int32_t text_colour, int32_t background_colour)
{
    if (!text || Lines <= 0) return;
    // Inverse by default: the window's colours swapped.
    if (text_colour == 0) text_colour = Current.Background;
    if (background_colour == 0) background_colour = Current.Foreground;
    // With position 7 and 8-pixel cells the text starts 48 pixels before the right edge, exactly
    // the six cells of the default prompt.
    const int32_t x = Current.X * 8 + PixelWidth - (position - 1) * Cell_Width();
    const int32_t y = Current.Y + (Lines - 1) * Line_Height();
    Print_At(text, x, y, text_colour, background_colour);
    Fill_Area(x, y, Text_Width(text), Line_Height(), Current.Background);
}
