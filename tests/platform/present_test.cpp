// The screen is shown only while nobody holds it locked: the mouse cursor
// draws on it from its own thread under a lock.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/config.h"
#include "platform/video.h"

namespace {

using namespace platform;

TEST(Presents, WaitForTheLastUnlock)
{
    Mutable_Config().Video = VideoBackend::Headless;
    Reset_Headless_Video();
    ASSERT_EQ(Video_Open(), VIDEO_OK);
    ASSERT_EQ(Video_Set_Mode(640, 400, 8), VIDEO_OK);
    VideoSurface* primary = nullptr;
    ASSERT_EQ(Video_Create_Surface(true, 0, 0, &primary), VIDEO_OK);
    uint8_t* pixels = nullptr;
    int32_t pitch = 0;
    ASSERT_EQ(Video_Lock(primary, &pixels, &pitch), VIDEO_OK);
    pixels[0] = 1;
    const int32_t presents = Video_Counts().Presents;
    std::vector<uint8_t> palette(768, 0);
    palette[3] = 255;
    EXPECT_EQ(Video_Set_Palette(palette.data()), VIDEO_OK);
    Video_Present();
    Video_Update();
    EXPECT_EQ(Video_Counts().Presents, presents);
    EXPECT_EQ(Video_Unlock(primary), VIDEO_OK);
    EXPECT_EQ(Video_Counts().Presents, presents + 1);
    std::vector<uint8_t> shown;
    int32_t width = 0, height = 0;
    ASSERT_TRUE(Video_Shown_Image(shown, &width, &height));
    EXPECT_EQ(shown[0], 255);  // pixel 0 in colour 1 of the new palette
    Video_Close();
    Reset_Headless_Video();
}

}  // namespace
