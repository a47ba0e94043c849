/*
 * Tests the window and message layer with scripted input in place of a real display.
 * Headless_Input turns lines of text into queued messages, which a test takes with Peek_Message or
 * Get_Message and may hand to Dispatch_Message, which calls the window procedure. That procedure
 * records what reaches it, so delivered messages can be told from those merely queued. Window
 * state is global, so the fixture resets it and creates a new window for each test.
 */
#include "platform/window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/config.h"
#include "platform/timer.h"

namespace {

using namespace platform;

// Has no lock, so Recording_Procedure must run on the test's own thread.
std::vector<WindowMessage> Seen;

intptr_t Recording_Procedure(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam)
{
    Seen.push_back(WindowMessage{window, message, wparam, lparam});
    // The code 3 tells this quit from the one a test posts itself with 5.
    if (message == WM_DESTROY) Post_Quit_Message(3);
    // Passing messages on matters: the default handling is what destroys the window on WM_CLOSE.
    return Default_Window_Procedure(window, message, wparam, lparam);
}

class HeadlessWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        Mutable_Config().Video = VideoBackend::Headless;
        Reset_Window_State();
        // Emptied before the window is created, so tests count from what creation itself sends,
        // which is nothing.
        Seen.clear();
        Window = Create_Main_Window("test", 640, 480, Recording_Procedure);
        ASSERT_NE(Window, nullptr);
    }
    void TearDown() override
    {
        // Also called when the test has already destroyed the window, as the close tests do.
        Destroy_Main_Window();
        Mutable_Config().ManualClock = false;
    }
    // Takes every waiting message, as the game's loop does.
    std::vector<WindowMessage> Drain()
    {
        std::vector<WindowMessage> taken;
        WindowMessage message;
        while (Peek_Message(&message, true)) taken.push_back(message);
        return taken;
    }
    WindowHandle Window = nullptr;
};

TEST_F(HeadlessWindow, PostPeekGetDispatch)
{
    EXPECT_TRUE(Post_Message(Window, WM_USER + 101, 7, -9));
    EXPECT_TRUE(Post_Message(nullptr, WM_USER + 102, 0, 0));
    WindowMessage message;
    ASSERT_TRUE(Peek_Message(&message, false));
    ASSERT_TRUE(Peek_Message(&message, false));  // still there
    EXPECT_EQ(message.Message, WM_USER + 101u);
    ASSERT_TRUE(Get_Message(&message));
    EXPECT_EQ(message.WParam, 7u);
    EXPECT_EQ(message.LParam, -9);
    // Posting and taking a message do not call the procedure; dispatching does, so Seen gets its
    // first entry here.
    Dispatch_Message(message);
    ASSERT_EQ(Seen.size(), 1u);
    EXPECT_EQ(Seen[0].Message, WM_USER + 101u);
    EXPECT_EQ(Seen[0].Window, Window);
    ASSERT_TRUE(Get_Message(&message));
    EXPECT_EQ(message.Message, WM_USER + 102u);
    EXPECT_FALSE(Peek_Message(&message, true));

    Post_Quit_Message(5);
    // False marks the quit, but the message is still filled in, so the exit code can be read from
    // WParam.
    EXPECT_FALSE(Get_Message(&message));
    EXPECT_EQ(message.Message, WM_QUIT);
    EXPECT_EQ(message.WParam, 5u);
}

TEST_F(HeadlessWindow, GetWaitsForAPostFromAnotherThread)
{
    std::thread poster([] {
        // The delay makes it likely that Get_Message is already waiting and has to be woken.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Post_Message(nullptr, WM_USER + 103, 1, 2);
    });
    WindowMessage message;
    EXPECT_TRUE(Get_Message(&message));
    EXPECT_EQ(message.Message, WM_USER + 103u);
    poster.join();
}

TEST_F(HeadlessWindow, PostsFromAnotherThreadWhileTheWindowComesAndGoes)
{
    // Network notifications may be posted while the shell tears the window down.
    std::atomic<bool> stop{false};
    std::thread poster([&] {
        // The limit keeps the queue from growing without end. Results are ignored, because a post
        // is refused while there is no window.
        for (int posts = 0; posts < 20000 && !stop.load(); ++posts) Post_Message(nullptr, WM_USER + 104, 0, 0);
    });
    for (int i = 0; i < 200; ++i) {
        Destroy_Main_Window();
        ASSERT_NE(Create_Main_Window("test", 640, 480, Recording_Procedure), nullptr);
    }
    stop.store(true);
    // Joined before the queue is emptied, so nothing can arrive after the last peek. WM_QUIT may
    // turn up as well, since the procedure posts it on WM_DESTROY.
    poster.join();
    WindowMessage message;
    while (Peek_Message(&message, true)) EXPECT_TRUE(message.Message == WM_USER + 104 || message.Message == WM_QUIT);
}

TEST_F(HeadlessWindow, CloseRequestDestroysTheWindow)
{
    Headless_Input("close");
    WindowMessage message;
    ASSERT_TRUE(Get_Message(&message));
    EXPECT_EQ(message.Message, WM_CLOSE);
    Dispatch_Message(message);
    // One dispatch gives two entries: the close, then WM_DESTROY sent straight to the procedure
    // without passing through the queue.
    ASSERT_EQ(Seen.size(), 2u);
    EXPECT_EQ(Seen[1].Message, WM_DESTROY);
    EXPECT_EQ(Main_Window_Handle(), nullptr);
    EXPECT_FALSE(Post_Message(nullptr, WM_USER, 0, 0));
    EXPECT_FALSE(Get_Message(&message));  // the quit the procedure posted
    EXPECT_EQ(message.WParam, 3u);
}

TEST_F(HeadlessWindow, SystemCloseLeftToTheDefaultBecomesClose)
{
    Send_Message(Window, WM_SYSCOMMAND, SC_SCREENSAVE, 0);
    EXPECT_NE(Main_Window_Handle(), nullptr);
    Send_Message(Window, WM_SYSCOMMAND, SC_CLOSE, 0);
    // The two system commands come first, then the close and destroy set off by the second. The
    // screen saver command leaves the window alone.
    ASSERT_EQ(Seen.size(), 4u);
    EXPECT_EQ(Seen[2].Message, WM_CLOSE);
    EXPECT_EQ(Seen[3].Message, WM_DESTROY);
    EXPECT_EQ(Main_Window_Handle(), nullptr);
}

TEST_F(HeadlessWindow, RegisteredMessagesAreStable)
{
    uint32_t got_focus = Register_Window_Message("HX_GOT_FOCUS");
    // Registered numbers start at 0xC000, as in Windows, well clear of the WM_USER values used
    // here.
    EXPECT_GE(got_focus, 0xC000u);
    EXPECT_EQ(Register_Window_Message("HX_GOT_FOCUS"), got_focus);
    EXPECT_NE(Register_Window_Message("OTHER"), got_focus);
    EXPECT_EQ(Register_Window_Message(""), 0u);
}

TEST_F(HeadlessWindow, KeyMessagesAndKeyStates)
{
    ASSERT_TRUE(Headless_Input("down ALT\ndown F4\nup F4\nup ALT\npress F10\ndown Q\nrepeat Q\nup Q\ndown RSHIFT"));
    WindowMessage message;
    // This peek removes nothing, so no key message has been taken yet. A negative key state means
    // the key is down.
    ASSERT_TRUE(Peek_Message(&message, false));
    // The backend knows every key at once; the game's view follows the messages it takes.
    EXPECT_TRUE(Get_Async_Key_State(VK_SHIFT) < 0);
    EXPECT_FALSE(Get_Key_State(VK_SHIFT) < 0);
    struct Expected {
        uint32_t Message;
        uintptr_t Key;
        intptr_t Bits;
    };
    // Keys give the WM_SYS kind while ALT is held, and so does F10 alone. The release of ALT still
    // carries the ALT bit, and the right shift arrives as plain VK_SHIFT with the right-hand bit.
    const Expected expected[] = {
        {WM_SYSKEYDOWN, VK_MENU, KEY_ALT_DOWN},
        {WM_SYSKEYDOWN, VK_F1 + 3, KEY_ALT_DOWN},
        {WM_SYSKEYUP, VK_F1 + 3, KEY_ALT_DOWN | KEY_WAS_DOWN | KEY_TRANSITION},
        {WM_SYSKEYUP, VK_MENU, KEY_ALT_DOWN | KEY_WAS_DOWN | KEY_TRANSITION},
        {WM_SYSKEYDOWN, VK_F10, 0},
        {WM_SYSKEYUP, VK_F10, KEY_WAS_DOWN | KEY_TRANSITION},
        {WM_KEYDOWN, 'Q', 0},
        {WM_KEYDOWN, 'Q', KEY_WAS_DOWN},
        {WM_KEYUP, 'Q', KEY_WAS_DOWN | KEY_TRANSITION},
        {WM_KEYDOWN, VK_SHIFT, KEY_RIGHT_HAND},
    };
    std::vector<WindowMessage> taken = Drain();
    ASSERT_EQ(taken.size(), std::size(expected));
    for (size_t i = 0; i < taken.size(); ++i) {
        EXPECT_EQ(taken[i].Message, expected[i].Message) << i;
        EXPECT_EQ(taken[i].WParam, expected[i].Key) << i;
        // The 1 is the repeat count in the low bits.
        EXPECT_EQ(taken[i].LParam, 1 | expected[i].Bits) << i;
    }
    EXPECT_TRUE(Get_Key_State(VK_SHIFT) < 0);
    EXPECT_TRUE(Get_Key_State(VK_RSHIFT) < 0);
    EXPECT_FALSE(Get_Key_State(VK_LSHIFT) < 0);
    EXPECT_FALSE(Get_Key_State(VK_MENU) < 0);
}

TEST_F(HeadlessWindow, TranslateGivesCharactersOfTheUsLayout)
{
    Headless_Input("down SHIFT\ndown 2\nup SHIFT\ndown 0xDE\npress CAPSLOCK\ndown G\ndown F2");
    std::vector<uintptr_t> characters;
    WindowMessage message;
    while (Peek_Message(&message, true)) {
        if (message.Message == WM_CHAR) characters.push_back(message.WParam);
        // Translating queues a WM_CHAR, which this same loop meets on a later pass. F2 has no
        // character and adds none.
        Translate_Message(message);
    }
    EXPECT_EQ(characters, (std::vector<uintptr_t>{'@', '\'', 'G'}));
    // The high byte holds the shift state and the low byte the key, so '@' is shift with 2. A
    // character with no key gives -1.
    EXPECT_EQ(Key_Scan('@'), 0x0100 | '2');
    EXPECT_EQ(Key_Scan('z'), 'Z');
    EXPECT_EQ(Key_Scan('\x82'), -1);
}

TEST_F(HeadlessWindow, MouseFocusAndMoves)
{
    Headless_Input("move 1 1\nmove 5 6\nfocus 0\nbuttondown 10 20 right\nmove 11 21\nfocus 1");
    std::vector<WindowMessage> taken = Drain();
    ASSERT_EQ(taken.size(), 5u);
    EXPECT_EQ(taken[0].Message, WM_MOUSEMOVE);  // the two moves became one
    // The later position wins, packed with y in the high 16 bits and x in the low.
    EXPECT_EQ(taken[0].LParam, (6 << 16) | 5);
    EXPECT_EQ(taken[1].Message, WM_ACTIVATEAPP);
    EXPECT_EQ(taken[1].WParam, 0u);
    EXPECT_EQ(taken[2].Message, WM_RBUTTONDOWN);
    EXPECT_EQ(taken[2].LParam, (20 << 16) | 10);
    // No release was scripted, so the move still reports the right button as held.
    EXPECT_EQ(taken[3].WParam, MK_RBUTTON);
    EXPECT_EQ(taken[4].Message, WM_ACTIVATEAPP);
    EXPECT_EQ(taken[4].WParam, 1u);
}

TEST_F(HeadlessWindow, ScriptErrorsAreReportedAndSkipped)
{
    // The faults are missing or extra words, unknown names, values out of range and a character
    // with no key.
    const char* bad[] = {"down",    "down NOSUCHKEY", "down A B", "click 1",   "click 1 2 sideways", "focus 2",
                         "wait -1", "wait x",         "jump 1",   "type \x82", "move 1 99999"};
    for (const char* line : bad) EXPECT_FALSE(Headless_Input(line)) << line;
    EXPECT_TRUE(Headless_Input("# comment only\n\n   \npress 0x41\r\n"));
    std::vector<WindowMessage> taken = Drain();
    // One press makes a down and an up. A total of two proves that the bad lines queued nothing.
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].WParam, uintptr_t('A'));
}

TEST_F(HeadlessWindow, WaitHoldsTheRestOfTheScriptUntilTheClockMoves)
{
    // Time now moves only through Advance_Clock, so the wait can be checked to the millisecond:
    // nothing at 99, both messages of B at 100.
    Mutable_Config().ManualClock = true;
    Headless_Input("press A\nwait 100\npress B");
    EXPECT_EQ(Drain().size(), 2u);
    Advance_Clock(99);
    EXPECT_EQ(Drain().size(), 0u);
    Advance_Clock(1);
    std::vector<WindowMessage> taken = Drain();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].WParam, uintptr_t('B'));
}

TEST(InputScript, ReadFromTheFileNamedByTheEnvironment)
{
    std::string path = ::testing::TempDir() + "korvane_input_script_" + std::to_string(getpid()) + ".txt";
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("type Hi\n", file);
    std::fclose(file);
    Mutable_Config().Video = VideoBackend::Headless;
    Mutable_Config().InputScript = path;
    // The reset follows the change of path so that the new script is taken up. No window is
    // needed, as peeking alone brings out its messages.
    Reset_Window_State();
    WindowMessage message;
    std::vector<uintptr_t> downs;
    while (Peek_Message(&message, true)) {
        if (message.Message == WM_KEYDOWN) downs.push_back(message.WParam);
    }
    // The capital H needs shift, while the small i is typed without it.
    EXPECT_EQ(downs, (std::vector<uintptr_t>{VK_SHIFT, 'H', 'I'}));
    // Cleared before the second reset, so later tests do not start with this script.
    Mutable_Config().InputScript.clear();
    Reset_Window_State();
    std::remove(path.c_str());
}

}  // namespace
