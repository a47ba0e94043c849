#include "code/shell/effects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/interface/mouse.h"
#include "code/shell/pending.h"
#include "code/world/coord.h"
#include "code/shell/options.h"
#include "library/gamefile.h"
#include "library/globals.h"
#include "library/mix.h"
#include "library/sound/sound.h"
#include "platform/config.h"
#include "platform/timer.h"
#include "tests/support/tempdir.h"
#include "tools/aud_writer.h"
#include "tools/sound_set.h"

namespace {

struct Started {
    std::string File;
    int Volume, Pan, Priority, Handle;
};
std::vector<Started> Samples;

// The sound system on the recording device, with the sound set's archives
// in a fresh directory and the view's top-left corner at cell 10,10, ten
// cells wide.
class Effects : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Here.Entered());
        platform::Mutable_Config().Audio = platform::AudioBackend::Headless;
        platform::Mutable_Config().ManualClock = true;
        platform::Reset_Headless_Audio();
        GameInFocus = 1;
        ASSERT_EQ(Sound_Init(nullptr, 16, 0, 22050), 1);
        std::string error;
        ASSERT_TRUE(Write_Sound_Set(Dir.Path(), error)) << error;
        Effects_Archive = new MixArchive("SOUNDF.MIX");
        ASSERT_TRUE(Effects_Archive->Cache());
        Speech_Archive = new MixArchive("SPEECF.MIX");
        Samples.clear();
        SoundWatchers.Sample_Started = [](const char* file, int volume, int pan, int priority, int handle) {
            Samples.push_back({file, volume, pan, priority, handle});
        };
        SpeechQueued = SpeechLoaded = 255;
        OldCorner = MapScreen.TacticalCoord;
        OldWidth = MapScreen.TacLeptonWidth;
        MapScreen.TacticalCoord = XY_Coord(10 * 256, 10 * 256);
        MapScreen.TacLeptonWidth = 10 * 256;
        OldHeight = MapScreen.TacLeptonHeight;
        MapScreen.TacLeptonHeight = 0;
        OldFlags = SpecialFlags;
    }
    void TearDown() override
    {
        Sound_End();
        delete Effects_Archive;
        delete Speech_Archive;
        for (int i = 0; i < FILE_TABLE_SIZE; ++i) FileTable[i].Close();
        platform::Reset_Headless_Audio();
        platform::Mutable_Config().ManualClock = false;
        SoundWatchers = {};
        SpeechQueued = SpeechLoaded = 255;
        SpeechLength = 0;
        MapScreen.TacticalCoord = OldCorner;
        MapScreen.TacLeptonWidth = OldWidth;
        MapScreen.TacLeptonHeight = OldHeight;
        SpecialFlags = OldFlags;
    }
    // The clock runs until the speech is over; false when it never ends.
    static bool Speech_Ends()
    {
        for (int t = 0; t < 5000; t += 15) {
            if (!Saying()) return true;
            platform::Advance_Clock(15);
        }
        return false;
    }

    testsupport::TempDir Dir;
    testsupport::CurrentDir Here{Dir.Path()};
    MixArchive* Effects_Archive = nullptr;
    MixArchive* Speech_Archive = nullptr;
    Coord OldCorner = 0;
    int32_t OldWidth = 0;
    int32_t OldHeight = 0;
    uint32_t OldFlags = 0;
};

TEST_F(Effects, PlaceViewVariationAndVolumeGiveFileVolumePanAndPriority)
{
    const Coord none = 0;
    struct Case {
        int Effect;
        Coord At;
        int Variation;
        uint32_t Flags;
        const char* File;
        int Volume, Pan, Priority;
    } cases[] = {
        // Heard here: the options' 224 of 255; GUN18's row priority is 4.
        {41, none, 0, 0, "GUN18.AUD", 223, 0, 3},
        // In the view (a cell-high one on row 10): as if heard here.
        {41, Cell_Coord(XY_Cell(15, 10)), 0, 0, "GUN18.AUD", 223, 0, 3},
        // Ten cells off, a row above the view: quieter, no pan yet.
        {41, Cell_Coord(XY_Cell(20, 9)), 0, 0, "GUN18.AUD", 94, 0, 1},
        // One more column, past half a view from the centre: pans right.
        {41, Cell_Coord(XY_Cell(21, 9)), 0, 0, "GUN18.AUD", 92, 12288, 1},
        {41, Cell_Coord(XY_Cell(0, 9)), 0, 0, "GUN18.AUD", 94, -30720, 1},
        // 64 cells or more away: the floor of 25 before the options' volume.
        {41, Cell_Coord(XY_Cell(63, 63)), 0, 0, "GUN18.AUD", 22, 32767, 0},
        // Four variations of a reply, priority 10.
        {19, none, 3, 0, "ACKNO.V01", 223, 0, 9},
        {19, none, 2, 0, "ACKNO.V03", 223, 0, 9},
        {19, none, 0, 0, "ACKNO.V03", 223, 0, 9},
        {19, none, -1, 0, "ACKNO.V00", 223, 0, 9},
        {19, none, -4, 0, "ACKNO.V02", 223, 0, 9},
        // The alternate set replaces the weapons' .AUD only under its switch.
        {33, none, 0, 0x400, "BAZOOK1.JUV", 223, 0, 1},
        {33, none, 0, 0, "BAZOOK1.AUD", 223, 0, 1},
        {19, none, 1, 0x400, "ACKNO.V01", 223, 0, 9},
    };
    for (const Case& c : cases) {
        Samples.clear();
        SpecialFlags = c.Flags;
        const int handle = Play_Effect_At(c.Effect, c.At, c.Variation);
        ASSERT_GE(handle, 0) << c.File;
        ASSERT_EQ(Samples.size(), 1u) << c.File;
        EXPECT_EQ(Samples[0].File, c.File);
        EXPECT_EQ(Samples[0].Volume, c.Volume) << c.File << " " << c.At;
        EXPECT_EQ(Samples[0].Pan, c.Pan) << c.File << " " << c.At;
        EXPECT_EQ(Samples[0].Priority, c.Priority) << c.File << " " << c.At;
        // What the device was given.
        EXPECT_TRUE(SoundData.Channels[handle].Playing);
        EXPECT_EQ(SoundData.Channels[handle].Priority, c.Priority);
        EXPECT_EQ(SoundData.Channels[handle].Volume, c.Volume * 128);
        Halt_Sample(handle);
    }
}

TEST_F(Effects, NumbersOutsideTheTablesSilenceAndMissingFilesPlayNothing)
{
    for (int effect : {200, 108, -1, 255}) EXPECT_EQ(Play_Effect_At(effect, 0), -1) << effect;
    EXPECT_EQ(Play_Effect(200, 255), -1);
    // Not in the set.
    EXPECT_EQ(Play_Effect_At(13, 0), -1);
    for (int line : {60, 46, -1, 255}) {
        Say(line);
        EXPECT_EQ(SpeechQueued, 255) << line;
    }
    EXPECT_FALSE(Saying());
    // The options' effects volume 0 silences effects and speech.
    Options.Volume = 0;
    EXPECT_EQ(Play_Effect_At(41, 0), -1);
    Say(12);
    EXPECT_EQ(SpeechQueued, 255);
    Options.Volume = 224;
    EXPECT_TRUE(Samples.empty());
}

TEST_F(Effects, ALineSaidTwiceIsReadOnceAndOneAskedWhileAnotherWaitsIsLost)
{
    Say(12);
    Say(18);
    EXPECT_EQ(SpeechQueued, 12);
    EXPECT_TRUE(Saying());
    ASSERT_EQ(Samples.size(), 1u);
    EXPECT_EQ(Samples[0].File, "REINFOR1.AUD");
    EXPECT_EQ(Samples[0].Priority, 254);
    EXPECT_EQ(Samples[0].Volume, 224);
    EXPECT_EQ(Samples[0].Pan, 0);
    // While it plays a new line waits; it is not started over it.
    Say(12);
    Process_Speech();
    EXPECT_EQ(Samples.size(), 1u);
    ASSERT_TRUE(Speech_Ends());
    // The line kept in the buffer plays again with its file gone.
    delete Speech_Archive;
    Speech_Archive = nullptr;
    EXPECT_EQ(SpeechQueued, 255);
    Say(12);
    Process_Speech();
    ASSERT_EQ(Samples.size(), 3u);
    EXPECT_EQ(Samples[2].File, "REINFOR1.AUD");
    EXPECT_GE(Samples[2].Handle, 0);
    // Base attack (18) was lost while 12 waited; a line without its file is silent.
    ASSERT_TRUE(Speech_Ends());
    Say(18);
    Process_Speech();
    EXPECT_EQ(Samples.size(), 3u);
    EXPECT_FALSE(Saying());
}

TEST_F(Effects, ASpeechLinePlaysTheBytesReadWhateverItsHeaderClaims)
{
    // A header that claims far more than the file holds, and a file longer
    // than the speech buffer.
    std::vector<uint8_t> line;
    std::string error;
    ASSERT_TRUE(Write_Aud(Make_Tone(22050, true, false, 500, 300, 9000), AudWriteOptions{}, line, error)) << error;
    const size_t whole = line.size();
    line[2] = line[3] = line[4] = 0x7F;
    Dir.Write("REINFOR1.AUD", line);
    std::vector<uint8_t> longer;
    AudWriteOptions raw;
    raw.Codec = AudCodec::Raw;
    ASSERT_TRUE(Write_Aud(Make_Tone(22050, true, false, 300, 1500, 9000), raw, longer, error)) << error;
    ASSERT_GT(longer.size(), size_t(SPEECH_BUFFER_SIZE));
    Dir.Write("BASEATK1.AUD", longer);

    Say(12);
    Process_Speech();
    ASSERT_EQ(Samples.size(), 1u);
    EXPECT_GE(Samples[0].Handle, 0);
    EXPECT_EQ(SpeechLength, int32_t(whole));
    EXPECT_TRUE(Speech_Ends());
    Say(18);
    Process_Speech();
    ASSERT_EQ(Samples.size(), 2u);
    EXPECT_EQ(SpeechLength, SPEECH_BUFFER_SIZE);
    EXPECT_TRUE(Speech_Ends());
}

TEST_F(Effects, HushDropsTheQueuedLineAndStopsTheSpokenOne)
{
    Say(12);
    Process_Speech();
    ASSERT_TRUE(Sample_Busy(SpeechBuffer));
    Say(18);
    Hush();
    EXPECT_EQ(SpeechQueued, 255);
    EXPECT_FALSE(Sample_Busy(SpeechBuffer));
    EXPECT_FALSE(Saying());
}

}  // namespace
