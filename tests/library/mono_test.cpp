/*
 * Checks the text pages that debug output is drawn on. Pages live side by side in MonoMemory as
 * character and attribute bytes, MonoPageTable says which MonoScreen has each slot, and slot 0 is
 * the shown one. The tests print, scroll, draw and swap pages, then read the cells back from
 * MonoMemory or from the text file written for a viewer. The fixture blanks the shared memory and
 * turns DebugDisplayOn on before each test.
 */
#include "library/mono.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "library/globals.h"
#include "platform/config.h"

namespace {

class Mono : public ::testing::Test {
protected:
    void SetUp() override
    {
        DebugDisplayOn = 1;
        // Blanks go into the attribute bytes too, so an attribute check passes only if the code
        // under test wrote that byte.
        std::memset(MonoMemory, ' ', sizeof(MonoMemory));
    }
    void TearDown() override { DebugDisplayOn = 0; }
    // The characters of one row of a page's slot.
    static std::string Row(const MonoScreen& page, int y)
    {
        std::string row;
        // A cell is two bytes, the character first. Row 2, column 3 is at (2 * 80 + 3) * 2 = 326
        // bytes into the page's slot.
        for (int x = 0; x < MONO_COLUMNS; ++x)
            row += char(MonoMemory[page.PageNumber * MONO_PAGE_BYTES + (y * 80 + x) * 2]);
        return row;
    }
    static std::string Trimmed(std::string row)
    {
        // For a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
        // row is erased.
        row.erase(row.find_last_not_of(' ') + 1);
        return row;
    }
};

TEST_F(Mono, PrintingWrapsAndScrolls)
{
    MonoScreen page;
    page.Clear();
    page.Print("top");
    page.Set_Cursor(0, 24);
    // 80 characters fill row 24, the page scrolls once, and the other 5 land on the new row 24.
    page.Print(std::string(85, 'x').c_str());
    EXPECT_EQ(page.CursorX, 5);
    EXPECT_EQ(page.CursorY, 24);
    EXPECT_EQ(Row(page, 23), std::string(80, 'x'));
    EXPECT_EQ(Trimmed(Row(page, 24)), "xxxxx");
    EXPECT_EQ(Trimmed(Row(page, 0)), "");  // "top" scrolled away

    page.Set_Cursor(10, 3);
    // A carriage return goes down a row and back to the column where the text began, here 10,
    // while a line feed goes down to column 0.
    page.Print("ab\rcd\nef");
    EXPECT_EQ(Trimmed(Row(page, 3)), std::string(10, ' ') + "ab");
    EXPECT_EQ(Trimmed(Row(page, 4)), std::string(10, ' ') + "cd");
    EXPECT_EQ(Trimmed(Row(page, 5)), "ef");
    EXPECT_EQ(page.CursorX, 2);
    EXPECT_EQ(page.CursorY, 5);
    EXPECT_EQ(MonoMemory[page.PageNumber * MONO_PAGE_BYTES + (5 * 80) * 2 + 1], 2);  // a new page's attribute
}

TEST_F(Mono, CursorPositionsComeRoundIntoThePage)
{
    MonoScreen page;
    struct Case {
        int X, Y, WantX, WantY;
    };
    // Coordinates wrap modulo 80 and 25, negative ones included: 85 gives 5, and -161 + 2 * 80 =
    // -1 gives 79.
    for (Case c : {Case{-1, -1, 79, 24}, Case{85, 30, 5, 5}, Case{-161, -26, 79, 24}, Case{79, 24, 79, 24}}) {
        page.Set_Cursor(c.X, c.Y);
        EXPECT_EQ(page.CursorX, c.WantX) << c.X;
        EXPECT_EQ(page.CursorY, c.WantY) << c.Y;
        page.Print("!");  // stays inside the page
    }
}

TEST_F(Mono, ScrollIsClamped)
{
    MonoScreen page;
    page.Clear();
    for (int y = 0; y < 25; ++y) page.Text_At(std::to_string(y).c_str(), 0, y, 7);
    page.Set_Cursor(0, 10);
    page.Scroll(-3);
    page.Scroll(0);
    EXPECT_EQ(Trimmed(Row(page, 0)), "0");
    EXPECT_EQ(page.CursorY, 10);
    // The text rises two rows but the cursor only one, from 10 to 9.
    page.Scroll(2);
    EXPECT_EQ(Trimmed(Row(page, 0)), "2");
    EXPECT_EQ(Trimmed(Row(page, 22)), "24");
    EXPECT_EQ(Trimmed(Row(page, 23)), "");
    EXPECT_EQ(page.CursorY, 9);
    page.Scroll(1000);
    for (int y = 0; y < 25; ++y) EXPECT_EQ(Trimmed(Row(page, y)), "") << y;
}

TEST_F(Mono, TextAtKeepsCursorAndAttributeAndIgnoresOffPageStarts)
{
    MonoScreen page;
    page.Clear();
    page.Set_Cursor(4, 4);
    page.Text_At("hi", 70, 2, 0x70);
    EXPECT_EQ(Row(page, 2).substr(70, 2), "hi");
    EXPECT_EQ(MonoMemory[page.PageNumber * MONO_PAGE_BYTES + (2 * 80 + 70) * 2 + 1], 0x70);
    EXPECT_EQ(page.CursorX, 4);
    EXPECT_EQ(page.CursorY, 4);
    EXPECT_EQ(page.Attribute, 2);
    // Unlike Set_Cursor, Text_At does not wrap: a start outside the page on either axis draws
    // nothing.
    for (auto [x, y] : {std::pair{-1, 0}, {80, 0}, {0, -1}, {0, 25}, {-100000, 100000}}) page.Text_At("zz", x, y, 7);
    for (int y = 0; y < 25; ++y) EXPECT_EQ(Row(page, y).find("zz"), std::string::npos) << y;
}

TEST_F(Mono, BoxesAndTheirClipping)
{
    MonoScreen page;
    page.Clear();
    // The arguments are column, row, width, height, attribute and line style. The expected bytes
    // are line-drawing characters of code page 437.
    page.Draw_Box(1, 1, 4, 3, 7, 0);
    EXPECT_EQ(Row(page, 1).substr(1, 4), "\xDA\xC4\xC4\xBF");
    EXPECT_EQ(Row(page, 2).substr(1, 4), "\xB3  \xB3");
    EXPECT_EQ(Row(page, 3).substr(1, 4), "\xC0\xC4\xC4\xD9");

    page.Draw_Box(10, 1, 1, 3, 7, 3);  // width 1: the sides, no corners
    EXPECT_EQ(Row(page, 1)[10], ' ');
    EXPECT_EQ(Row(page, 2)[10], '\xBA');
    EXPECT_EQ(Row(page, 3)[10], ' ');

    page.Clear();
    page.Draw_Box(76, 22, 10, 10, 7, 1);  // runs off the right and the bottom
    EXPECT_EQ(Row(page, 22).substr(76), "\xD5\xCD\xCD\xCD");
    EXPECT_EQ(Row(page, 24).substr(76), "\xB3   ");
    // From -3 a size of 5 reaches 1, so the right side is in column 1 and the bottom in row 1.
    page.Draw_Box(-3, -3, 5, 5, 7, 2);  // off the top left: only its far corner and sides show
    EXPECT_EQ(Row(page, 0).substr(0, 2), " \xBA");
    EXPECT_EQ(Row(page, 1).substr(0, 2), "\xC4\xBD");
    // The far edges fall at 99,999,999, so all four sides are off the page.
    page.Draw_Box(-2000000000, -2000000000, 2100000000, 2100000000, 7, 0);
    page.Draw_Box(5, 5, 0, 4, 7, 0);
    page.Draw_Box(5, 5, 4, 4, 7, 4);  // no such style
    page.Draw_Box(5, 5, 4, 4, 7, -1);
    EXPECT_EQ(Trimmed(Row(page, 5)), "");
}

TEST_F(Mono, PagesSwapIntoTheShownArea)
{
    // The debug screen's page lives as long as the program once made: set
    // aside while these pages take every slot, and given back after them.
    struct TableAside {
        MonoScreen* Kept[MONO_PAGES];
        TableAside()
        {
            std::copy(std::begin(MonoPageTable), std::end(MonoPageTable), Kept);
            std::fill(std::begin(MonoPageTable), std::end(MonoPageTable), nullptr);
        }
        // Declared ahead of the pages, this object is destroyed after them, so the pages have left
        // their slots before the saved pointers return.
        ~TableAside() { std::copy(std::begin(Kept), std::end(Kept), MonoPageTable); }
    } aside;
    auto first = std::make_unique<MonoScreen>();
    auto second = std::make_unique<MonoScreen>();
    EXPECT_EQ(first->PageNumber, 0);
    EXPECT_EQ(second->PageNumber, 1);
    first->Clear();
    first->Print("first");
    second->Clear();
    second->Print("second");
    // Showing swaps the two pages' cells as well as their slots. Row looks in the slot PageNumber
    // names, so it finds each text only if both moved together.
    second->Show();
    EXPECT_EQ(second->PageNumber, 0);
    EXPECT_EQ(first->PageNumber, 1);
    EXPECT_EQ(MonoPageTable[0], second.get());
    EXPECT_EQ(MonoPageTable[1], first.get());
    EXPECT_EQ(Trimmed(Row(*second, 0)), "second");
    EXPECT_EQ(Trimmed(Row(*first, 0)), "first");
    second->Show();  // already shown
    EXPECT_EQ(second->PageNumber, 0);

    first->Copy_From(*second);
    EXPECT_EQ(Trimmed(Row(*first, 0)), "second");
    EXPECT_EQ(first->CursorX, 6);

    // With the shown page gone, showing copies into the shown area and frees the old slot.
    second.reset();
    EXPECT_EQ(MonoPageTable[0], nullptr);
    first->Show();
    EXPECT_EQ(first->PageNumber, 0);
    EXPECT_EQ(MonoPageTable[1], nullptr);

    std::vector<std::unique_ptr<MonoScreen>> more;
    // The first page holds slot 0, so these MONO_PAGES - 1 pages fill the table and the next one
    // gets no slot.
    for (int i = 1; i < MONO_PAGES; ++i) more.push_back(std::make_unique<MonoScreen>());
    MonoScreen extra;  // the 17th
    EXPECT_TRUE(extra.Is_Inert());
    extra.Print("lost");
    extra.Show();
    extra.Draw_Box(0, 0, 5, 5, 7, 0);
    first->Copy_From(extra);
    EXPECT_EQ(MonoPageTable[0], first.get());
    EXPECT_EQ(Trimmed(Row(*first, 0)), "second");
}

TEST_F(Mono, DebugWrappersAndTheViewer)
{
    // This part needs a process in which the debug screen has not been used yet, since its page
    // stays once made.
    DebugDisplayOn = 0;
    EXPECT_EQ(Debug_Screen_Printf("%d", 12345), 0);
    Debug_Screen_Box(0, 0, 3, 3, 7, 0);
    EXPECT_EQ(MonoPageTable[0], nullptr);  // not even made
    EXPECT_EQ(MonoMemory[0], ' ');

    DebugDisplayOn = 1;
    Debug_Screen_Clear();
    EXPECT_EQ(Debug_Screen_Printf("Queue %d", 7), 7);
    EXPECT_EQ(Debug_Screen_Column(), 7);
    EXPECT_EQ(Debug_Screen_Printf("%s", std::string(300, 'y').c_str()), 255);
    Debug_Screen_Clear();
    Debug_Screen_Box(0, 0, 4, 3, 7, 0);
    // Byte 0x82 is é in code page 437. The three characters fill columns 1 to 3, so the last
    // covers the box's right side.
    Debug_Screen_Text_At("\x82t\x82", 1, 1, 7);
    Debug_Screen_Cursor(0, 3);
    Debug_Screen_Print("ok");
    std::string path = ::testing::TempDir() + "korvane_mono_view_" + std::to_string(getpid()) + ".txt";
    ASSERT_TRUE(Debug_Screen_View(path.c_str()));
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string expected = "┌──┐\n│été\n└──┘\nok\n";
    // The text has one line per row with trailing blanks dropped: four above and 21 empty ones
    // here make 25.
    for (int i = 4; i < 25; ++i) expected += "\n";
    EXPECT_EQ(text.str(), expected);
    std::remove(path.c_str());
    EXPECT_FALSE(Debug_Screen_View("/nonexistent-dir/x.txt"));
}

std::string File_Text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(Mono, TheShownPageIsKeptInTheFileTheEnvironmentNames)
{
    const std::string path = ::testing::TempDir() + "korvane_mono_live_" + std::to_string(getpid()) + ".txt";
    std::remove(path.c_str());
    platform::Mutable_Config().DebugScreenFile = path;
    auto first_line = [&] { std::string text = File_Text(path); return text.substr(0, text.find('\n')); };

    MonoScreen shown;
    // Another page, such as the debug screen's, may hold slot 0, so the new page has to be shown
    // before its text reaches the file.
    shown.Show();
    shown.Clear();
    shown.Print("tick 1");
    EXPECT_EQ(first_line(), "tick 1");
    shown.Text_At("2", 5, 0, 7);
    EXPECT_EQ(first_line(), "tick 2");
    const std::string whole = File_Text(path);
    EXPECT_EQ(std::count(whole.begin(), whole.end(), '\n'), 25);
    // A page that is not shown leaves the file alone until it is shown.
    MonoScreen other;
    other.Clear();
    other.Print("elsewhere");
    EXPECT_EQ(first_line(), "tick 2");
    other.Show();
    EXPECT_EQ(first_line(), "elsewhere");

    DebugDisplayOn = 0;
    other.Print("!");
    EXPECT_EQ(first_line(), "elsewhere");
    // The configuration outlives the test, so the name is cleared before later pages can write to
    // it.
    platform::Mutable_Config().DebugScreenFile.clear();
    std::remove(path.c_str());
}

}  // namespace
