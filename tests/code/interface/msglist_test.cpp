// The on-screen messages: posting, messages in parts, the limits, the time-outs
// and the line being typed.
#include <string>
#include <vector>

#include "code/interface/msglist.h"
#include "library/timer.h"
#include "tests/code/interface/gadget_fixture.h"

namespace {

constexpr uint16_t STYLE = 0x4046;

// Each test gets its own list and a system clock set by hand to 1000, so time-outs come out as
// exact numbers: 600 ticks give 1600. The clock is a global, so it is copied first and put back
// afterwards.
class MessageTest : public gadgettest::GadgetTest {
protected:
    void SetUp() override
    {
        GadgetTest::SetUp();
        OldClock = SystemClock;
        SystemClock.Set(1000, false);
        // Messages start at column 10, row 20, and stand 13 rows apart. The 0 sets no limit on
        // their number, and 84 bounds the typed line, of which 83 characters can be used.
        List.Init(10, 20, 0, 84, 13);
    }
    void TearDown() override
    {
        // Init also empties the list, which several tests rely on when they call it midway. Here
        // it runs while the base fixture still stands.
        List.Init(0, 0, 0, 0, 0);
        SystemClock = OldClock;
        GadgetTest::TearDown();
    }

    // The texts in list order, copied so that they outlive the labels. The line being typed is a
    // node like the others and shows up here too. The cast relies on this list holding nothing but
    // TextLabels.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const Gadget* node = List.MessageHead; node; node = node->Next_Node()) {
            texts.emplace_back(static_cast<const TextLabel*>(node)->Text);
        }
        return texts;
    }
    std::vector<int> Rows() const
    {
        std::vector<int> rows;
        for (const Gadget* node = List.MessageHead; node; node = node->Next_Node()) rows.push_back(node->Y);
        return rows;
    }
    // Parts count from 0. Calls that leave the message number at 7 and name the same sender belong
    // to one message.
    TextLabel* Part(const char* text, int part, int message = 7)
    {
        return List.Post_Message_Line(text, 4, STYLE, 600, MESSAGE_PART_FIRST + part, message);
    }
    int Type(KeyCode key) { return List.Input(key); }

    MessageList List;
    TickTimer OldClock;
};

// The expected body of a message in parts: three slots of 24 characters, 72 in all, filled up with
// blanks. No argument may exceed 24 characters, or the unsigned subtraction wraps round to a huge
// count.
std::string Slots(const char* a, const char* b, const char* c)
{
    auto pad = [](std::string text) { return text.append(24 - text.size(), ' '); };
    return pad(a) + pad(b) + pad(c);
}

TEST_F(MessageTest, LinesArePostedOnceAndPlacedRowByRow)
{
    TextLabel* first = List.Post_Message_Line("Alliance", 4, STYLE, 600, 0, 0);
    ASSERT_NE(first, nullptr);
    // The same line posted again gives back the label already there. A different second argument
    // is enough to make it a new line, as the next check shows.
    EXPECT_EQ(List.Post_Message_Line("Alliance", 4, STYLE, 600, 0, 0), first);
    EXPECT_NE(List.Post_Message_Line("Alliance", 5, STYLE, 600, 0, 0), first);
    List.Post_Message_Line("Rupture", 4, STYLE, -1, 0, 0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Alliance", "Alliance", "Rupture"}));
    EXPECT_EQ(Rows(), (std::vector<int>{20, 33, 46}));
    EXPECT_EQ(first->X, 10);
    EXPECT_EQ(first->TimeOut, 1600);
    // Texts are cut to what a buffer holds.
    const std::string longer(200, 'x');
    TextLabel* cut = List.Post_Message_Line(longer.c_str(), 4, STYLE, 600, 0, 0);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(std::string(cut->Text), std::string(MESSAGE_TEXT_MAX, 'x'));
}

TEST_F(MessageTest, PartsOfOneMessageArePutTogether)
{
    TextLabel* label = Part("Bob:Bonjour", 0);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(std::string(label->Text), "Bob:" + Slots("Bonjour", "", ""));
    // The third part, longer than its slot, keeps its 24 characters.
    EXPECT_EQ(Part("Bob:abcdefghijklmnopqrstuvwxyz", 2), label);
    EXPECT_EQ(std::string(label->Text), "Bob:" + Slots("Bonjour", "", "abcdefghijklmnopqrstuvwx"));
    // A part already there changes nothing; a short one is padded.
    EXPECT_EQ(Part("Bob:encore", 2), label);
    EXPECT_EQ(Part("Bob:ami", 1), label);
    EXPECT_EQ(std::string(label->Text), "Bob:" + Slots("Bonjour", "ami", "abcdefghijklmnopqrstuvwx"));
    // One bit for each part received: 1 + 2 + 4. The bit for part 2 was already set when "encore"
    // came, so its text was dropped.
    EXPECT_EQ(label->PartMask, 7);
    // Another sender or message number is another message.
    EXPECT_NE(Part("Eve:ami", 1), label);
    EXPECT_NE(Part("Bob:ami", 1, 8), label);
    EXPECT_EQ(List.Num_Messages(), 3);
}

TEST_F(MessageTest, OnlyTheLaterPartsAreMerged)
{
    TextLabel* second = Part("Bob:deux", 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(std::string(second->Text), "Bob:" + Slots("", "deux", ""));
    // A first part starts a label of its own even when a later part of the same message is already
    // waiting, so the blank first slot of that label stays blank.
    TextLabel* first = Part("Bob:un", 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(List.Num_Messages(), 2);
    // Without ':' the slots start at the text's beginning.
    List.Init(10, 20, 0, 84, 13);
    TextLabel* bare = Part("sans nom", 0, 3);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(Part("suite", 1, 3), bare);
    EXPECT_EQ(std::string(bare->Text), Slots("sans nom", "suite", ""));
    // A long name is shortened so that name, ':' and the three slots fit.
    const std::string name(60, 'N');
    // The 60 letters become 40, since 40 + 1 + 3 x 24 = 113, which is the whole buffer. A later
    // part with the full name must still find this label, so the shortened names are what has to
    // match.
    TextLabel* named = Part((name + ":abc").c_str(), 0, 4);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(std::string(named->Text), std::string(40, 'N') + ":" + Slots("abc", "", ""));
    EXPECT_EQ(Part((name + ":def").c_str(), 2, 4), named);
    EXPECT_EQ(std::string(named->Text).size(), size_t(MESSAGE_TEXT_MAX));
}

TEST_F(MessageTest, TheLimitsDropTheOldestButNeverTheEditLine)
{
    List.Init(0, 0, 4, 84, 13);
    ASSERT_NE(List.Add_Edit(4, STYLE, "Tous: ", 400), nullptr);
    EXPECT_EQ(List.Add_Edit(4, STYLE, "Autre: ", 400), nullptr);
    // The typed line counts towards the limit of 4. The fourth message would make five lines, so
    // "a", the oldest one that may go, is dropped and the rest close up.
    for (const char* text : {"a", "b", "c", "d"}) List.Post_Message_Line(text, 4, STYLE, 600, 0, 0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Tous: ", "b", "c", "d"}));
    EXPECT_EQ(Rows(), (std::vector<int>{0, 13, 26, 39}));
    // Ten buffers in all: the eleventh message finds none.
    List.Init(0, 0, 0, 84, 13);
    for (int i = 0; i < MESSAGE_BUFFER_COUNT; ++i) {
        EXPECT_NE(List.Post_Message_Line(std::to_string(i).c_str(), 4, STYLE, 600, 0, 0), nullptr);
    }
    // Running out of buffers differs from reaching the limit: nothing old is dropped, the new
    // message is refused and the ten stay.
    EXPECT_EQ(List.Post_Message_Line("onze", 4, STYLE, 600, 0, 0), nullptr);
    EXPECT_EQ(List.Num_Messages(), MESSAGE_BUFFER_COUNT);
}

TEST_F(MessageTest, MessagesGoWhenTheirTicksRunOut)
{
    List.Post_Message_Line("vaincu", 4, STYLE, 600, 0, 0);
    List.Post_Message_Line("reste", 4, STYLE, -1, 0, 0);
    // A message whose TimeOut is 1600 still stands at tick 1600 and goes at 1601. The one posted
    // with -1 has no time-out and moves up from row 33 to row 20.
    SystemClock.Set(1600, false);
    EXPECT_FALSE(List.Manage());
    SystemClock.Set(1601, false);
    EXPECT_TRUE(List.Manage());
    EXPECT_EQ(Texts(), std::vector<std::string>{"reste"});
    EXPECT_EQ(Rows(), std::vector<int>{20});
}

TEST_F(MessageTest, TheEditLineTakesPrintableKeysUpToItsLimits)
{
    EXPECT_EQ(List.Get_Edit_Buf(), nullptr);
    ASSERT_NE(List.Add_Edit(4, STYLE, "Tous: ", 640), nullptr);
    EXPECT_EQ(Type(KN_LMOUSE), MESSAGE_KEY_IGNORED);
    EXPECT_EQ(Type('s'), MESSAGE_KEY_ADDED);
    EXPECT_EQ(Type('a'), MESSAGE_KEY_ADDED);
    EXPECT_EQ(Type(KeyCode(KEY_VK_BIT | 0x63)), MESSAGE_KEY_ADDED);  // the keypad's 3
    EXPECT_EQ(Type(KeyCode(KEY_VK_BIT | 0x70)), MESSAGE_KEY_IGNORED);
    EXPECT_EQ(Type(KeyCode(0x8005)), MESSAGE_KEY_IGNORED);
    EXPECT_STREQ(List.Get_Edit_Buf(), "sa3");
    EXPECT_EQ(Type(KN_BACKSPACE), MESSAGE_KEY_DELETED);
    EXPECT_EQ(Type(KN_BACKSPACE), MESSAGE_KEY_DELETED);
    EXPECT_EQ(Type(KN_BACKSPACE), MESSAGE_KEY_DELETED);
    // Only three characters were typed. The fourth backspace is still answered as a deletion, but
    // it must not eat into the prefix.
    EXPECT_EQ(Type(KN_BACKSPACE), MESSAGE_KEY_DELETED);
    EXPECT_STREQ(List.Get_Edit_Buf(), "");
    EXPECT_STREQ(List.EditLabel->Text, "Tous: ");
    // At most max characters - 1 are typed.
    for (int i = 0; i < 100; ++i) Type('i');
    EXPECT_EQ(std::string(List.Get_Edit_Buf()), std::string(83, 'i'));
    // Enter sends: the line goes at the next Manage.
    EXPECT_EQ(Type(KN_RETURN), MESSAGE_KEY_SEND);
    EXPECT_TRUE(List.Manage());
    EXPECT_EQ(List.Get_Edit_Buf(), nullptr);
    EXPECT_EQ(Type('x'), MESSAGE_KEY_IGNORED);
    // A long prefix leaves the typed part what the buffer holds.
    const std::string prefix(40, 'p');
    // The width is set far out of reach, so that the buffer alone decides: after 40 characters of
    // prefix it has room for 73, fewer than the 83 otherwise allowed.
    ASSERT_NE(List.Add_Edit(4, STYLE, prefix.c_str(), 100000), nullptr);
    for (int i = 0; i < 100; ++i) Type('i');
    EXPECT_EQ(std::string(List.EditLabel->Text).size(), size_t(MESSAGE_TEXT_MAX));
}

TEST_F(MessageTest, ACharacterThatReachesTheWidthLimitIsNotKept)
{
    ASSERT_NE(List.Add_Edit(4, STYLE, "A: ", 1), nullptr);
    // Printing no text still selects the font of this style, so that Text_Width measures with the
    // one the typed line uses.
    Print_Text(nullptr, 0, 0, 4, 0, STYLE);
    const int prefix = Text_Width("A: ");
    // The trial line has to go first, because a second Add_Edit is refused while one is open.
    List.Init(10, 20, 0, 84, 13);
    // The limit is exactly the prefix and two W. The first W stays below it; the second makes the
    // line equal to it, which is already too wide.
    List.Add_Edit(4, STYLE, "A: ", prefix + 2 * Text_Width("W"));
    EXPECT_EQ(Type('W'), MESSAGE_KEY_ADDED);
    EXPECT_EQ(Type('W'), MESSAGE_KEY_IGNORED);
    EXPECT_STREQ(List.Get_Edit_Buf(), "W");
    // Escape closes the line without sending.
    EXPECT_EQ(Type(KN_ESC), MESSAGE_KEY_IGNORED);
    EXPECT_TRUE(List.Manage());
    EXPECT_EQ(List.Num_Messages(), 0);
}

}  // namespace
