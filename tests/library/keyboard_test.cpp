/*
 * Feeds scripted input and window messages to the key queue on the headless backend and checks the
 * 16-bit words that result. The low byte of a word is the key or character; 0x0100 marks shift,
 * 0x0200 control, 0x0400 alt, 0x0800 a release, 0x1000 a key without character form and 0x2000 a
 * double click. Some tests read the ring raw, others go through the queue's or Keyboard's
 * translating calls. Both act on the one shared queue, so the fixture clears it before and after
 * each test.
 */
#include "library/keyboard.h"

#include <gtest/gtest.h>

#include "platform/config.h"
#include "platform/window.h"
#include "tests/support/key_procedure.h"

namespace {

using namespace platform;

using testsupport::Key_Procedure;

class HeadlessKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The backend has to be chosen before the window is created.
        Mutable_Config().Video = VideoBackend::Headless;
        Reset_Window_State();
        ASSERT_NE(Create_Main_Window("keys", 640, 480, Key_Procedure), nullptr);
        Keyboard::Clear();
    }
    void TearDown() override
    {
        Destroy_Main_Window();
        Keyboard::Clear();
    }
    // Every word the script leaves in the queue, raw.
    std::vector<KeyCode> Words(const char* script)
    {
        EXPECT_TRUE(Headless_Input(script));
        std::vector<KeyCode> words;
        // Check answers 0 for an empty queue, so a coordinate of 0 could not be told from the end;
        // the scripts use nonzero ones.
        while (Keyboard::Queue.Check()) {
            KeyQueue& q = Keyboard::Queue;
            words.push_back(q.Ring[q.ReadIndex]);
            q.ReadIndex = (q.ReadIndex + 1) & 0xFF;
        }
        return words;
    }
};

TEST_F(HeadlessKeys, CapsLockShiftsLettersOnly)
{
    Words("press CAPSLOCK");
    EXPECT_TRUE(Get_Key_State(VK_CAPITAL) & 1);
    Headless_Input("down A");
    EXPECT_EQ(Keyboard::Queue.Check(), 0x0141);
    // The queue's own Get keeps the capital, 0x41 with the shift bit, while Keyboard::Get answers
    // the lower-case letter with that bit, 0x0161.
    EXPECT_EQ(Keyboard::Queue.Get(), 0x0141);
    EXPECT_EQ(Words("up A"), (std::vector<KeyCode>{0x0941}));
    Headless_Input("press A");
    EXPECT_EQ(Keyboard::Get(), 0x0161);
    Keyboard::Clear();
    // Caps Lock adds no shift bit to F1 or the keypad.
    EXPECT_EQ(Words("down F1\ndown NUM5"), (std::vector<KeyCode>{0x1070, 0x1065}));
    // Num Lock shifts the keypad; the keypad digit still has no character form.
    EXPECT_EQ(Words("press NUMLOCK\nup NUM5\ndown NUM5"), (std::vector<KeyCode>{0x1090, 0x1890, 0x1965, 0x1165}));
}

TEST_F(HeadlessKeys, ModifiersAndCharacters)
{
    struct Case {
        const char* Script;
        KeyCode Raw;
        KeyCode Got;  // after Get's translation
    };
    const Case cases[] = {
        {"down A", 0x0041, 0x0061},
        {"down SHIFT\ndown 1", 0x0131, 0x0121},     // '!'
        {"down SHIFT\ndown 0xBA", 0x01BA, 0x013A},  // ':'
        {"down CTRL\ndown A", 0x1241, 0x1241},
        {"down ALT\ndown X", 0x1458, 0x1458},
        {"down ESC", 0x101B, 0x101B},
        {"down SPACE", 0x0020, 0x0020},
    };
    for (const Case& c : cases) {
        // Lets go of the modifiers the previous case left held down.
        Reset_Window_State();
        Keyboard::Clear();
        Headless_Input(c.Script);
        KeyCode raw = 0;
        while ((raw = Keyboard::Queue.Check()) != 0) {
            // Drops the modifier's own words. Only the low byte is compared because these words
            // carry flags too, such as 0x1110 for shift. The first other key stays queued for Get.
            if ((raw & 0xFF) != VK_SHIFT && (raw & 0xFF) != VK_CONTROL && (raw & 0xFF) != VK_MENU) break;
            Keyboard::Queue.Get_Raw();
        }
        EXPECT_EQ(raw, c.Raw) << c.Script;
        EXPECT_EQ(Keyboard::Queue.Get(), c.Got) << c.Script;
    }
}

TEST_F(HeadlessKeys, ClickQueuesThreeWordsAndSetsTheMousePosition)
{
    Headless_Input("buttondown 100 50");
    EXPECT_EQ(Keyboard::Queue.Check(), 0x1001);
    // Taking a button word also takes its two coordinates into MouseX and MouseY, which leaves the
    // queue empty.
    EXPECT_EQ(Keyboard::Queue.Get_Raw(), 0x1001);
    EXPECT_EQ(Keyboard::Queue.MouseX, 100);
    EXPECT_EQ(Keyboard::Queue.MouseY, 50);
    EXPECT_EQ(Keyboard::Queue.Check(), 0);
    // Release, a right click and a double click; modifiers never mark buttons.
    EXPECT_EQ(Words("buttonup 100 50\ndown SHIFT\nclick 3 4 right\ndblclick 7 8"),
              (std::vector<KeyCode>{0x1801, 100, 50, 0x1110, 0x1002, 3, 4, 0x1802, 3, 4, 0x3801, 7, 8, 0x1801, 7, 8}));
    int x = 0, y = 0;
    Get_Cursor_Position(&x, &y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
}

TEST_F(HeadlessKeys, RepeatsAndScrollLockAreDropped)
{
    // Only the first press and the release are queued, however often the key repeats.
    EXPECT_EQ(Words("down A\nrepeat A\nrepeat A\nup A"), (std::vector<KeyCode>{0x0041, 0x0841}));
    EXPECT_EQ(Words("down SCROLLLOCK\nup SCROLLLOCK"), (std::vector<KeyCode>{0x1891}));
}

TEST_F(HeadlessKeys, FullRingDropsAClickButTakesAKey)
{
    KeyQueue& q = Keyboard::Queue;
    // The ring has 256 places but holds 255 words, since equal indices mean empty. After 254 words
    // one place is left: too few for a click's three words, which are dropped together, but enough
    // for a key.
    for (int i = 0; i < 254; ++i) ASSERT_EQ(q.Put(KeyCode(0x1000 + i)), 1);
    q.Handle_Window_Message(nullptr, WM_LBUTTONDOWN, 0, (50 << 16) | 100);
    EXPECT_EQ((q.WriteIndex - q.ReadIndex) & 0xFF, 254);
    q.Handle_Window_Message(nullptr, WM_KEYDOWN, 'B', 1);
    EXPECT_EQ((q.WriteIndex - q.ReadIndex) & 0xFF, 255);
    EXPECT_EQ(q.Put(0x0041), 0);
    q.Handle_Window_Message(nullptr, WM_KEYDOWN, 'C', 1);
    EXPECT_EQ((q.WriteIndex - q.ReadIndex) & 0xFF, 255);
    q.Clear();
    EXPECT_EQ(q.Check(), 0);
}

TEST_F(HeadlessKeys, CodesAboveTheTableAreIgnored)
{
    KeyQueue& q = Keyboard::Queue;
    // 0x100 is the first code past the 256 keys. The larger ones would look like valid keys if
    // only their low bits were used.
    for (uint32_t code : {0x100u, 0x1FFu, 0x7FFu, 0xFFFFFFFFu}) {
        q.Post_Key_Word(code, false);
        q.Handle_Window_Message(nullptr, WM_KEYUP, code, 0);
    }
    EXPECT_EQ(q.Check(), 0);
}

TEST_F(HeadlessKeys, ConversionsBetweenKeysAndCharacters)
{
    struct Case {
        KeyCode Word;
        KeyCode Char;
        KeyCode Vk;
    };
    const Case cases[] = {
        {0x1065, '5', 0x0065},                                                   // keypad 5 without character form
        {0x0161, 'A', 0x0141},                                                   // shifted letter
        {0x0061, 'a', 0x0041}, {0x0121, '!', 0x0131}, {0x1070, 0x1070, 0x0070},  // F1 stays a key
        {0x0861, 0, 0},                                                          // releases give nothing
    };
    for (const Case& c : cases) {
        // Key_To_Char drops the shift bit because the character already shows it, while To_VK
        // keeps it: 0x0161 gives 'A' and 0x0141.
        EXPECT_EQ(Keyboard::Key_To_Char(c.Word), c.Char) << std::hex << c.Word;
        EXPECT_EQ(Keyboard::To_VK(c.Word), c.Vk) << std::hex << c.Word;
    }
    EXPECT_EQ(Keyboard::Queue.CharToKey[uint8_t('?')], VK_OEM_2);
    // The shifted characters fill the table's second half, reached by adding 0x100 to the key.
    EXPECT_EQ(Keyboard::Queue.KeyToChar[0x100 | VK_OEM_2], '?');
    // These sit at the edges of the classes: 0x5A is Z, 0x6F the last keypad key and 0x70 F1.
    EXPECT_EQ(Keyboard::Queue.KeyClass[0x5A], 1);
    EXPECT_EQ(Keyboard::Queue.KeyClass[0x6F], 2);
    EXPECT_EQ(Keyboard::Queue.KeyClass[0x70], 0);
}

TEST_F(HeadlessKeys, PressesAndUnshiftedWords)
{
    Headless_Input("down SHIFT\ndown B\nup B");
    while ((Keyboard::Check() & 0xFF) == VK_SHIFT) Keyboard::Queue.Get_Raw();
    EXPECT_EQ(Keyboard::Check(), 0x0162);  // the key word with its letter lower-cased
    // The same queued word, now without its shift bit and in its key form; neither check removes
    // it.
    EXPECT_EQ(Keyboard::Check_Unshifted(), 0x0042);
    EXPECT_EQ(Keyboard::Get_Press(), 0x0042);
    EXPECT_EQ(Keyboard::Get_Press(), 0);  // the release
    // A negative answer means the key is held: shift was never released, B was.
    EXPECT_TRUE(Keyboard::Down(VK_SHIFT) < 0);
    EXPECT_FALSE(Keyboard::Down('B') < 0);
}

TEST(Keyboard, WithoutAQueueEveryRoutineAnswersZero)
{
    // Saved and put back at the end, since later tests in the process use the same pointer.
    KeyQueue* saved = Keyboard::Current;
    Keyboard::Current = nullptr;
    EXPECT_EQ(Keyboard::Check(), 0);
    EXPECT_EQ(Keyboard::Get(), 0);
    EXPECT_EQ(Keyboard::Get_Press(), 0);
    EXPECT_EQ(Keyboard::Key_To_Char(0x0061), 0);
    Keyboard::Clear();
    Keyboard::Current = saved;
    {
        // A new queue makes itself the current one, and its destructor sets the pointer back to
        // null.
        KeyQueue other;
        EXPECT_EQ(Keyboard::Current, &other);
    }
    EXPECT_EQ(Keyboard::Current, nullptr);
    Keyboard::Current = saved;
}

}  // namespace
