#include "library/video/textwindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "library/globals.h"
#include "library/video/ddraw.h"
#include "library/video/drawbuff.h"
#include "library/video/font.h"
#include "platform/config.h"
#include "platform/video.h"
#include "tools/font_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t PAPER = 0x55;

// A 320 x 200 page in memory as the drawing page, our fixed 8 x 8 font.
class Windows : public testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(Make_Font(8, Fixed_Font_Glyphs(), Font, error)) << error;
        Set_Current_Font(Font.data());
        FontXSpacing = FontYSpacing = 0;
        Pixels.assign(320 * 200, PAPER);
        Page.Init(320, 200, Pixels.data(), int32_t(Pixels.size()), 0);
        Previous = Select_Drawing_Page(&Page);
        Saved.assign(WindowList, WindowList + TEXT_WINDOW_COUNT);
        Set_More_Prompt(nullptr, 0, 0, 0);
        More_Prompt_Off();
        MorePromptHook = Show_More_Prompt;
    }
    void TearDown() override
    {
        std::copy(Saved.begin(), Saved.end(), WindowList);
        Select_Window(0);
        Select_Drawing_Page(Previous);
        MorePromptHook = Show_More_Prompt;
        More_Prompt_Off();
        FontPtr = nullptr;
    }
    // Entry 5 made over as a window of the given size, selected and cleared.
    void Window(int32_t x, int32_t y, int32_t columns, int32_t height, int32_t foreground = 15, int32_t background = 12)
    {
        WindowList[5] = {x, y, columns, height, foreground, background, 0, 0};
        Change_Window(5);
    }
    uint8_t At(int32_t x, int32_t y) const { return Pixels[size_t(y) * 320 + size_t(x)]; }
    Bytes Rows(int32_t y, int32_t count) const
    {
        return Bytes(Pixels.begin() + y * 320, Pixels.begin() + (y + count) * 320);
    }
    static bool Inked(uint8_t character, int32_t x, int32_t y)
    {
        static const std::vector<FontGlyph> glyphs = Fixed_Font_Glyphs();
        return glyphs[character].Pixels[size_t(y * 8 + x)] != 0;
    }
    // Whether the cell at page (x, y) shows the character in those colours.
    ::testing::AssertionResult Cell(uint8_t character, int32_t x, int32_t y, uint8_t foreground,
                                    uint8_t background) const
    {
        for (int32_t row = 0; row < 8; ++row) {
            for (int32_t column = 0; column < 8; ++column) {
                const uint8_t want = Inked(character, column, row) ? foreground : background;
                if (At(x + column, y + row) != want) {
                    return ::testing::AssertionFailure()
                           << "'" << character << "' at " << x << "," << y << ": pixel " << column << "," << row
                           << " is " << int(At(x + column, y + row));
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    Bytes Font, Pixels;
    DrawBuffer Page;
    ViewPort* Previous = nullptr;
    std::vector<TextWindow> Saved;
};

TEST_F(Windows, NumbersAndTabsAdvanceTheCursor)
{
    Change_Window(0);
    Window_Printf("%d", 42);
    EXPECT_TRUE(Cell('4', 0, 0, 15, 12));
    EXPECT_TRUE(Cell('2', 8, 0, 15, 12));
    EXPECT_EQ(WindowList[0].CursorX, 16);
    Window_Print_Number(-7);
    EXPECT_TRUE(Cell('-', 16, 0, 15, 12));
    EXPECT_EQ(WindowList[0].CursorX, 32);
    Window_Printf("%s|%S|%s", "ab", static_cast<const char*>(nullptr), "c");
    EXPECT_TRUE(Cell('b', 40, 0, 15, 12));
    EXPECT_TRUE(Cell('|', 48, 0, 15, 12));
    EXPECT_TRUE(Cell('|', 56, 0, 15, 12));  // the null string is skipped
    EXPECT_EQ(WindowList[0].CursorX, 72);
    Window_Printf("\t");
    EXPECT_EQ(WindowList[0].CursorX, 15 * 8);
    // A substitution right after another, and a "%" inside one printed as it is.
    Window_Printf("%s%d", "%d", 5);
    EXPECT_TRUE(Cell('%', 120, 0, 15, 12));
    EXPECT_TRUE(Cell('d', 128, 0, 15, 12));
    EXPECT_TRUE(Cell('5', 136, 0, 15, 12));
}

TEST_F(Windows, LongWordsBreakWhereTheyMust)
{
    // Four columns at page x 8: a word of ten letters from the left edge is cut where it must be.
    Window(1, 0, 4, 64);
    Window_Printf("ABCDEFGHIJ");
    // What is left of the cut ("E") goes on alone; the next letters then
    // start mid-line and move down whole.
    EXPECT_TRUE(Cell('D', 32, 0, 15, 12));
    EXPECT_TRUE(Cell('E', 8, 8, 15, 12));
    EXPECT_TRUE(Cell('F', 8, 16, 15, 12));
    EXPECT_TRUE(Cell('J', 8, 24, 15, 12));
    EXPECT_EQ(WindowList[5].CursorX, 8);
    EXPECT_EQ(WindowList[5].CursorY, 3);

    // From the middle of a line the word first moves to the next line.
    Window(1, 0, 4, 64);
    Window_Printf("X");
    Window_Printf("ABCDEF");
    EXPECT_TRUE(Cell('X', 8, 0, 15, 12));
    EXPECT_TRUE(Cell(' ', 16, 0, 12, 12));
    EXPECT_TRUE(Cell('A', 8, 8, 15, 12));
    EXPECT_TRUE(Cell('E', 8, 16, 15, 12));

    // Between words the break is at the blank, which is dropped.
    Window(1, 0, 4, 64);
    Window_Printf("AB CDE");
    EXPECT_TRUE(Cell('B', 16, 0, 15, 12));
    EXPECT_TRUE(Cell('C', 8, 8, 15, 12));
    EXPECT_EQ(WindowList[5].CursorX, 24);
}

TEST_F(Windows, ALineEndOnTheLastLineScrolls)
{
    // 32 rows: three whole lines.
    Window(0, 0, 10, 32);
    Window_Printf("L0\rL1\rL2");
    EXPECT_EQ(WindowList[5].CursorY, 2);
    const Bytes second = Rows(8, 8), third = Rows(16, 8);
    Window_Printf("\r");
    EXPECT_EQ(WindowList[5].CursorY, 2);
    EXPECT_EQ(WindowList[5].CursorX, 0);
    EXPECT_EQ(Rows(0, 8), second);
    EXPECT_EQ(Rows(8, 8), third);
    EXPECT_TRUE(Cell(' ', 0, 16, 12, 12));
    EXPECT_EQ(At(0, 32), PAPER);  // below the window nothing changed
}

TEST_F(Windows, CursorCodesAreClamped)
{
    Window(0, 0, 10, 88);  // ten lines
    Window_Printf(
        "\x1a\xc8"
        "A");
    EXPECT_EQ(WindowList[5].CursorY, 9);
    EXPECT_TRUE(Cell('A', 0, 72, 15, 12));
    Window_Printf(
        "\x19\x63"
        "B");  // column 99 of 10
    EXPECT_TRUE(Cell('B', 72, 72, 15, 12));
    EXPECT_EQ(WindowList[5].CursorX, 80);
}

TEST_F(Windows, ColourCodesLastOnlyForTheCall)
{
    Window(0, 0, 10, 40);
    Window_Printf(
        "\x06\x05"
        "A"
        "\x02\x09"
        "B");
    EXPECT_TRUE(Cell('A', 0, 0, 5, 12));
    EXPECT_TRUE(Cell('B', 8, 0, 5, 9));
    EXPECT_EQ(WindowList[5].Foreground, 15);
    EXPECT_EQ(WindowList[5].Background, 12);
    Window_Printf("C");
    EXPECT_TRUE(Cell('C', 16, 0, 15, 12));

    // A code at the very end of the text has no colour byte to read.
    const std::vector<char> text = {'D', 2, 0};
    Window_Printf(text.data());
    EXPECT_TRUE(Cell('D', 24, 0, 15, 12));
    const std::vector<char> line = {26, 0};
    Window_Printf(line.data());
    EXPECT_EQ(WindowList[5].CursorY, 0);
}

TEST_F(Windows, APairCompressedBytePrintsTwoLetters)
{
    Window(0, 0, 10, 40);
    Window_Printf(
        "\x90"
        "e");  // "th" then "e"
    EXPECT_TRUE(Cell('t', 0, 0, 15, 12));
    EXPECT_TRUE(Cell('h', 8, 0, 15, 12));
    EXPECT_TRUE(Cell('e', 16, 0, 15, 12));
    EXPECT_EQ(WindowList[5].CursorX, 24);
}

TEST_F(Windows, WindowsWithoutALinePrintNothing)
{
    for (int32_t window : {4, 6}) {
        Select_Window(window);
        Window_Printf("nothing to see\r%d", 1);
        EXPECT_EQ(std::count(Pixels.begin(), Pixels.end(), PAPER), long(Pixels.size())) << window;
    }
    Select_Window(3);
    EXPECT_EQ(Select_Window(8), 3);
    EXPECT_EQ(Select_Window(-1), 3);
    EXPECT_EQ(WindowNumber, 3);
    EXPECT_EQ(Select_Window(0), 3);
}

TEST_F(Windows, GlyphsOfNoWidthDoNotOverrunTheWord)
{
    std::vector<FontGlyph> glyphs = Fixed_Font_Glyphs();
    glyphs['z'] = FontGlyph();
    std::string error;
    ASSERT_TRUE(Make_Font(8, glyphs, Font, error));
    Set_Current_Font(Font.data());
    Window(0, 0, 10, 40);
    Window_Printf("%s", std::string(1000, 'z').c_str());
    Window_Printf("A");
    EXPECT_TRUE(Cell('A', 0, 0, 15, 12));
}

TEST_F(Windows, ThePromptComesWhenAPageIsFull)
{
    static int prompts;
    prompts = 0;
    MorePromptHook = [](const char* text, int32_t position, int32_t, int32_t) {
        EXPECT_STREQ(text, "<MORE>");
        EXPECT_EQ(position, 7);
        ++prompts;
    };
    Window(0, 0, 10, 32);  // three lines
    More_Prompt_On();
    Window_Printf("1\r2\r3\r4\r5\r6\r");
    EXPECT_GE(prompts, 2);
    const int before = prompts;
    Window_Printf("\x01");
    EXPECT_EQ(prompts, before + 1);
    // The default prompt draws and at once erases itself in the window's background.
    MorePromptHook = Show_More_Prompt;
    Window(0, 0, 10, 32);
    const Bytes cleared = Pixels;
    Show_More_Prompt("<MORE>", 7, 0, 0);
    EXPECT_EQ(Pixels, cleared);
}

}  // namespace

namespace {

// On a page in video memory the window scrolls by the blitter and fills by
// it when the hardware-fill option is on.
TEST(SurfaceWindows, ScrollAndFillByTheBlitter)
{
    platform::Mutable_Config().Video = platform::VideoBackend::Headless;
    platform::Reset_Headless_Video();
    GameInFocus = 1;
    ASSERT_TRUE(Enter_Screen_Mode(640, 400, 8));
    Bytes font;
    std::string error;
    ASSERT_TRUE(Make_Font(8, Fixed_Font_Glyphs(), font, error));
    Set_Current_Font(font.data());
    FontXSpacing = FontYSpacing = 0;
    {
        DrawBuffer page(320, 200, uint8_t(GBC_VIDEOMEM));
        ASSERT_NE(page.Surface, nullptr);
        ViewPort* previous = Select_Drawing_Page(&page);
        const int32_t fills = HardwareFillsOn;
        const TextWindow saved = WindowList[5];
        HardwareFillsOn = 1;
        WindowList[5] = {2, 10, 10, 32, 15, 12, 0, 0};
        const platform::VideoCounts before = platform::Video_Counts();
        Change_Window(5);
        Window_Printf("L0\rL1\rL2\r");
        const platform::VideoCounts after = platform::Video_Counts();
        // The clear (80 x 32) by the blitter; the freed line (80 x 8) is under 1,024 pixels.
        EXPECT_EQ(after.Fills - before.Fills, 1);
        EXPECT_GE(after.Blits - before.Blits, 1);
        EXPECT_EQ(WindowList[5].CursorY, 2);

        ASSERT_TRUE(page.Lock());
        // "L1" now on the first line, the last line blank, the page around untouched.
        const std::vector<FontGlyph> glyphs = Fixed_Font_Glyphs();
        for (int32_t row = 0; row < 8; ++row) {
            for (int32_t column = 0; column < 8; ++column) {
                const bool inked = glyphs['1'].Pixels[size_t(row * 8 + column)] != 0;
                EXPECT_EQ(page.Get_Pixel(16 + 8 + column, 10 + row), inked ? 15 : 12);
                EXPECT_EQ(page.Get_Pixel(16 + column, 10 + 16 + row), 12);
            }
        }
        EXPECT_EQ(page.Get_Pixel(15, 10), 0);
        EXPECT_EQ(page.Get_Pixel(16, 42), 0);
        page.Unlock();

        WindowList[5] = saved;
        Select_Window(0);
        HardwareFillsOn = fills;
        Select_Drawing_Page(previous);
    }
    FontPtr = nullptr;
    SurfaceList.Release_All();
    Leave_Screen_Mode();
    platform::Reset_Headless_Video();
}

}  // namespace
