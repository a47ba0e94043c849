// Real key and mouse events sent to a real SDL window on a private X display.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "library/keyboard.h"
#include "platform/config.h"
#include "platform/window.h"
#include "tests/support/key_procedure.h"
#include "tests/support/xvfb.h"

namespace {

using namespace platform;

using testsupport::Key_Procedure;

// Pumps until count words are queued or two seconds pass; answers them raw.
std::vector<KeyCode> Words(size_t count)
{
    std::vector<KeyCode> words;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (words.size() < count && std::chrono::steady_clock::now() < until) {
        // Check also pumps window messages, so calling it repeatedly is what brings the events in.
        if (Keyboard::Queue.Check() == 0) continue;
        KeyQueue& q = Keyboard::Queue;
        // The ring is read directly because Get would translate the word. The mask wraps the index
        // after 255. On a timeout fewer words come back, so callers check the size before
        // indexing.
        words.push_back(q.Ring[q.ReadIndex]);
        q.ReadIndex = (q.ReadIndex + 1) & 0xFF;
    }
    return words;
}

TEST(SdlKeys, RealEventsBecomeKeyWords)
{
    testsupport::PrivateDisplay display("1024x768x24");
    if (!display.Ready()) GTEST_SKIP() << "no Xvfb";
    Mutable_Config().Video = VideoBackend::Sdl;
    Mutable_Config().Windowed = true;
    Reset_Window_State();
    ASSERT_NE(Create_Main_Window("korvane-keys", 640, 480, Key_Procedure), nullptr);
    // Let the window be mapped before anything is sent to it.
    auto mapped = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < mapped) Keyboard::Queue.Check();
    std::string id = "$(xdotool search --sync --name korvane-keys | head -1)";
    // Keys go to the focused window. The Clear that follows drops whatever mapping and focusing
    // queued.
    ASSERT_EQ(display.Run("xdotool windowfocus --sync " + id), 0);
    Keyboard::Clear();

    ASSERT_EQ(display.Run("xdotool key a"), 0);
    // A press and its release; 0x0800 marks the release.
    EXPECT_EQ(Words(2), (std::vector<KeyCode>{0x0041, 0x0841}));

    // Six words: Caps Lock, A and Caps Lock again, each down and up. The second Caps Lock turns
    // the lock off for the later steps. A's words at 2 and 3 carry the shift bit 0x0100.
    ASSERT_EQ(display.Run("xdotool key Caps_Lock key a key Caps_Lock"), 0);
    std::vector<KeyCode> caps = Words(6);
    ASSERT_EQ(caps.size(), 6u);
    EXPECT_EQ(caps[2], 0x0141);
    EXPECT_EQ(caps[3], 0x0941);

    ASSERT_EQ(display.Run("xdotool key shift+1 key F1"), 0);
    // Shift goes down first, so the 1 is word 1 and F1's press is word 4. F1 has the bit 0x1000
    // because it has no character form.
    std::vector<KeyCode> shifted = Words(6);
    ASSERT_EQ(shifted.size(), 6u);
    EXPECT_EQ(shifted[1], 0x0131);
    EXPECT_EQ(shifted[4], 0x1070);

    ASSERT_EQ(display.Run("xdotool mousemove --window " + id + " 100 50 click 1"), 0);
    std::vector<KeyCode> click = Words(6);
    // Each button event queues three words: the button, then x and y.
    EXPECT_EQ(click, (std::vector<KeyCode>{0x1001, 100, 50, 0x1801, 100, 50}));

    ASSERT_EQ(display.Run("xdotool mousemove --window " + id + " 30 40 click --repeat 2 --delay 60 3"), 0);
    std::vector<KeyCode> twice = Words(12);
    // The second press comes within the double-click time and gains 0x2000.
    EXPECT_EQ(twice, (std::vector<KeyCode>{0x1002, 30, 40, 0x1802, 30, 40, 0x3802, 30, 40, 0x1802, 30, 40}));

    ASSERT_EQ(display.Run("xdotool key b"), 0);
    Words(0);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    KeyCode got = 0;
    while (!got && std::chrono::steady_clock::now() < until) got = Keyboard::Check();
    // Check answers the translated character and leaves it queued, so Get returns the same one.
    EXPECT_EQ(got, 'b');
    EXPECT_EQ(Keyboard::Get(), 'b');
    Keyboard::Clear();
    Destroy_Main_Window();
}

}  // namespace
