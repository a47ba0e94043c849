/*
 * Checks the small platform services: configuration from the environment, text conversion between
 * code page 850 and UTF-8, headless message boxes, and the memory and time queries. Configuration,
 * scripted answers and recorded messages are shared state, so the tests reload or clear what they
 * depend on first.
 */
#include "platform/codepage.h"
#include "platform/config.h"
#include "platform/msgbox.h"
#include "platform/system.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(Config, EnvironmentChoosesBackends)
{
    setenv("KORVANE_VIDEO", "headless", 1);
    setenv("KORVANE_AUDIO", "off", 1);
    setenv("KORVANE_CLOCK", "manual", 1);
    setenv("KORVANE_FRAMES", "12", 1);
    setenv("KORVANE_WINDOWED", "1", 1);
    // The variables are set first because the reload is what turns them into settings.
    platform::Reload_Config();
    const platform::Config& config = platform::Get_Config();
    EXPECT_EQ(config.Video, platform::VideoBackend::Headless);
    EXPECT_EQ(config.Audio, platform::AudioBackend::Off);
    EXPECT_TRUE(config.ManualClock);
    EXPECT_EQ(config.Frames, 12);
    EXPECT_TRUE(config.Windowed);

    // Trailing text spoils the whole number: the result is -1, not 12. The removed variables put
    // their flags back to false.
    setenv("KORVANE_FRAMES", "12x", 1);
    unsetenv("KORVANE_CLOCK");
    unsetenv("KORVANE_WINDOWED");
    setenv("KORVANE_AUDIO", "headless", 1);
    platform::Reload_Config();
    EXPECT_EQ(platform::Get_Config().Frames, -1);
    EXPECT_FALSE(platform::Get_Config().ManualClock);
    EXPECT_FALSE(platform::Get_Config().Windowed);
    EXPECT_EQ(platform::Get_Config().Audio, platform::AudioBackend::Headless);
}

TEST(CodePage, FrenchTextsRoundTrip)
{
    // The byte 0x82 is é, 0x85 is à and 0x87 is ç in code page 850. A hex escape takes in as many
    // hex digits as follow, so it matters that t and the space are not ones.
    const std::string cp850 = "Lancez d'abord le programme de configuration \x82t\x82 \x85 \x87";
    const std::string utf8 = platform::Cp850_To_Utf8(cp850);
    EXPECT_EQ(utf8, "Lancez d'abord le programme de configuration été à ç");
    EXPECT_EQ(platform::Utf8_To_Cp850(utf8), cp850);
    // The three bytes form one character and give a single question mark.
    EXPECT_EQ(platform::Utf8_To_Cp850("\xE2\x82\xAC"), "?");  // the euro sign has no place
    EXPECT_EQ(platform::Utf8_To_Cp850("a\xC3"), "a?");          // cut sequence
}

TEST(MessageBox, HeadlessKeepsTheTextAndAnswersTheScriptedButton)
{
    platform::Mutable_Config().Video = platform::VideoBackend::Headless;
    platform::Clear_Headless_Messages();
    EXPECT_EQ(platform::Message_Box("Erreur \x82", "HXF", platform::MessageIcon::Error, {"Abort"}), 0);
    // The answer is the index of a button, so 1 means the second one.
    platform::Set_Headless_Answer(1);
    EXPECT_EQ(platform::Message_Box("Oui ?", nullptr, platform::MessageIcon::None, {"Oui", "Non"}), 1);
    // Index 5 does not exist in a box with one button, so the answer falls back to 0.
    platform::Set_Headless_Answer(5);
    EXPECT_EQ(platform::Message_Box("x", "y"), 0);
    platform::Set_Headless_Answer(0);
    const auto& shown = platform::Headless_Messages();
    ASSERT_EQ(shown.size(), 3u);
    // Text comes in as code page 850 and is recorded as UTF-8.
    EXPECT_EQ(shown[0].Text, "Erreur é");
    EXPECT_EQ(shown[0].Buttons, std::vector<std::string>{"Abort"});
    // A box given no buttons gets a single OK.
    EXPECT_EQ(shown[2].Buttons, std::vector<std::string>{"OK"});
}

TEST(System, MemoryAndTimeAnswer)
{
    EXPECT_GT(platform::Free_Memory_Bytes(), 0u);
    // The bound is far above a count of seconds since startup, so the value has to be counted from
    // the Unix epoch.
    EXPECT_GT(platform::Wall_Time_Seconds(), 1700000000);
}

}  // namespace
