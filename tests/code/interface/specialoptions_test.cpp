/*
 * Runs the special options dialog with scripted keys and clicks and reads the resulting flag word
 * back from the outgoing event list. The dialog works on a copy: SpecialFlags stays as it was, and
 * the edited word travels in a SPECIAL event. Tests therefore set SpecialFlags and the script
 * first, call the dialog, and then inspect OutList or the snapshot of the screen.
 */
#include "code/interface/specialoptions.h"

#include <string>
#include <vector>

#include "tests/code/interface/dialog_fixture.h"

namespace {

using dialogtest::DialogTest;
using dialogtest::Seen;


// Bits 0, 8 (capture the flag) and 31 lie outside the rows; bit 4 is row 0's.
constexpr uint32_t START = 1u | (1u << 8) | (1u << 31) | (1u << 4);

class SpecialOptionsTest : public DialogTest {
protected:
    // The words the SPECIAL events carry.
    std::vector<uint32_t> Sent()
    {
        std::vector<uint32_t> sent;
        for (int i = 0; i < OutList.Count; ++i) {
            EXPECT_EQ(OutList.At(i).Type(), EVENT_SPECIAL);
            sent.push_back(OutList.At(i).Get32(6));
        }
        return sent;
    }
    // Rows are 10 pixels apart from y 39, and the click lands 3 pixels inside the box; row 2 gives
    // 52, 62.
    static std::string Box(int row) { return Click(49 + 3, 39 + 10 * row + 3); }
};

TEST_F(SpecialOptionsTest, OkSendsTheWordAndCancelNothing)
{
    const std::string ok = Click(47 + 6, 166 + 4), cancel = Click(228 + 6, 166 + 4);
    struct Case {
        const char* Name;
        std::string Script;
        std::vector<uint32_t> Sent;
    };
    // START carries bits that no row shows, so each expected word also proves that those bits pass
    // through unchanged. Rows do not follow bit order: boxes 2 and 8 stand for bits 12 and 23, and
    // row 9 for bit 6.
    const Case cases[] = {
        {"OK untouched sends the same word", ok, {START}},
        {"Escape acts as OK", "press ESC", {START}},
        {"e flips row 1, bit 9", "press E\n" + ok, {START | (1u << 9)}},
        {"d flips row 0 off", "press D\n" + ok, {START & ~(1u << 4)}},
        {"m flips row 9, bit 6", "press M\n" + ok, {START | (1u << 6)}},
        {"a click on a box flips it", Box(2) + Box(8) + ok, {START | (1u << 12) | (1u << 23)}},
        {"twice is as before", "press E\npress E\n" + ok, {START}},
        {"n is no row", "press N\n" + ok, {START}},
        {"Cancel sends nothing", "press E\n" + cancel, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        OutList.Clear();
        Keyboard::Clear();
        SpecialFlags = START;
        Script(c.Script);
        Special_Options_Dialog();
        EXPECT_EQ(Sent(), c.Sent);
        EXPECT_EQ(SpecialFlags, START) << "the word changes only when the event runs";
        Keyboard::Clear();
    }
}

TEST_F(SpecialOptionsTest, AFullEventListDropsTheWord)
{
    // With no slot left the new word is dropped, and the last IDLE event must not be overwritten
    // to make room.
    for (int i = 0; i < OUTLIST_SIZE; ++i) ASSERT_TRUE(OutList.Add(GameEvent::Plain(EVENT_IDLE)));
    Script("press E\npress ESC");
    Special_Options_Dialog();
    EXPECT_EQ(OutList.Count, OUTLIST_SIZE);
    EXPECT_EQ(OutList.At(OUTLIST_SIZE - 1).Type(), EVENT_IDLE);
}

TEST_F(SpecialOptionsTest, ANetworkGameThatEndsSendsNothing)
{
    GameType = 3;
    dialogtest::Network_Game_Going(false);
    Script("press E\npress ESC");
    Special_Options_Dialog();
    EXPECT_EQ(Frame, 1);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(SpecialOptionsTest, TheCrossesFollowTheFlags)
{
    SpecialFlags = START | (1u << 22);
    Watch_Redraw(2, "press ESC");
    Special_Options_Dialog();
    Snap_To_Page(Seen().Snapshot);
    Expect_Frame(42, 19, 236, 162, "special options");
    // Index is the row, value is the bit it shows. START and bit 22 together put crosses in rows 0
    // and 7 and leave the other eight plain.
    const int bits[10] = {4, 9, 12, 13, 11, 18, 21, 22, 23, 6};
    for (int row = 0; row < 10; ++row) {
        const bool on = (SpecialFlags >> bits[row]) & 1;
        // The box's frame, then its cross or its plain fill.
        EXPECT_EQ(Pixel(49 + 1, 39 + 10 * row + 1), on ? 12 : 13) << row;
        EXPECT_EQ(Pixel(49 + 3, 39 + 10 * row + 3), on ? 12 : 13) << row;
        // The label starts 10 pixels right of the box.
        EXPECT_GT(Count_Not(59, 39 + 10 * row, 40, 7, 12), 0) << row;
    }
    EXPECT_EQ(Pixel(47 + 3, 166), 14);
    EXPECT_EQ(Pixel(228 + 3, 166), 14);
    Capture("special-options.png");
    Expect_Redrawn("special options");
}

}  // namespace
