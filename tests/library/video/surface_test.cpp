/*
 * Runs the screen, page and surface code on a headless display whose faults can be switched on:
 * refused modes, lost surfaces, failed restores, odd pitches. The fixture puts the shared globals
 * back to known values before each test, and most tests then call Start_Screen to get a primary
 * page, a back buffer and their view ports. From there they lock, draw or copy, and check the
 * result through page fields, the video layer's counters and the messages it recorded. Switches
 * must be set before the call they are meant to affect.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "library/video/ddraw.h"
#include "library/video/drawbuff.h"
#include "library/globals.h"
#include "library/video/palette.h"
#include "platform/config.h"
#include "platform/msgbox.h"
#include "platform/video.h"

namespace {

// Each test starts from a closed display and empty pages, headless.
class Surfaces : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Mutable_Config().Video = platform::VideoBackend::Headless;
        platform::Reset_Headless_Video();
        platform::Clear_Headless_Messages();
        GameInFocus = 1;
        ScreenWidth = 640;
        ScreenHeight = 400;
        // The list is global; a fresh one keeps surfaces of an earlier test out of the restore and
        // membership checks.
        SurfaceList = SurfaceListClass();
        SurfaceList.Set_Active(1);
        // Tests and the code under test can turn these two flags off, so they are set again each
        // time.
        OverlappedBlitsAllowed = 1;
        VerticalBlankWaitAllowed = 1;
    }
    void TearDown() override
    {
        // Hooks and call-backs go first, so that releasing the pages below cannot run a finished
        // test's lambdas.
        CursorHooks = {nullptr, nullptr};
        Surface_Lost_Callback = nullptr;
        Surfaces_Restored_Callback = nullptr;
        Surface_Restore_Failed_Callback = nullptr;
        // Pages give up their surfaces while the display is still open. The last reset then puts
        // the fault switches back.
        VisiblePage.Release_Surface();
        HiddenPage.Release_Surface();
        SurfaceList.Release_All();
        Leave_Screen_Mode();
        platform::Reset_Headless_Video();
    }

    // The shell's start-up of the screen: the 400-line mode, else 480; the
    // primary page; the back buffer where the card allows; the view ports.
    bool Start_Screen(bool video_back_buffer = true)
    {
        if (!Enter_Screen_Mode(ScreenWidth, ScreenHeight, 8)) {
            // The second try is made only for a height of 400. ScreenHeight is updated on success
            // because the pages and the view offset below are sized from it.
            if (ScreenHeight != 400 || !Enter_Screen_Mode(ScreenWidth, 480, 8)) return false;
            ScreenHeight = 480;
        }
        VisiblePage.Init(ScreenWidth, ScreenHeight, nullptr, 0, GBC_VISIBLE | GBC_VIDEOMEM);
        // The primary page has to lie in video memory; if it does not, the start counts as failed.
        if (platform::Video_In_System_Memory(VisiblePage.Surface)) return false;
        // An off-screen back buffer needs a byte for each pixel, 256000 at 640 x 400, besides the
        // right probe bits and the caller's consent. Otherwise a plain memory page is used.
        if (Get_Free_Video_Memory() >= uint32_t(ScreenWidth * ScreenHeight) && (Probe_Video_Hardware() & 0x01) &&
            !(Probe_Video_Hardware() & 0x20) && video_back_buffer) {
            HiddenPage.Init(ScreenWidth, ScreenHeight, nullptr, 0, GBC_VIDEOMEM);
            // Asking for video memory does not guarantee it. A surface that landed in system
            // memory is taken off the list, released and replaced by a plain memory page.
            if (platform::Video_In_System_Memory(HiddenPage.Surface)) {
                SurfaceList.Remove(HiddenPage.Surface);
                HiddenPage.Release_Surface();
                HiddenPage.Init(ScreenWidth, ScreenHeight, nullptr, 0, 0);
            } else {
                VisiblePage.Attach_Surface(HiddenPage);
            }
        } else {
            HiddenPage.Init(ScreenWidth, ScreenHeight, nullptr, 0, 0);
        }
        // Centres the 400-line picture in a 480-line mode: (480 - 400) / 2 = 40 rows stay free
        // above it and below.
        int32_t top = ScreenHeight == 480 ? 40 : 0;
        VisiblePageView.Attach(&VisiblePage, 0, top, 640, 400);
        HiddenPageView.Attach(&HiddenPage, 0, top, 640, 400);
        return true;
    }
};

TEST_F(Surfaces, NestedLocksReachTheVideoLayerOnce)
{
    ASSERT_TRUE(Start_Screen());
    // The cursor thread shares the screen's count: it may change only while
    // the cursor is frozen, so each freeze finds it as the last thaw left it.
    static int32_t thawed_at, freezes, moved_outside;
    // The hooks are plain function pointers, so their lambdas cannot capture and the counters must
    // be static. They are reset here because statics survive a repeated run.
    thawed_at = freezes = moved_outside = 0;
    CursorHooks.Freeze = [](DrawBuffer* buffer) {
        ++freezes;
        if (buffer->LockCount != thawed_at) ++moved_outside;
    };
    CursorHooks.Thaw = [](DrawBuffer* buffer) { thawed_at = buffer->LockCount; };
    const platform::VideoCounts before = platform::Video_Counts();
    // Only the first lock and the last unlock reach the video layer; those between just move the
    // count. The page's address is valid from the first to the last.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(VisiblePage.Lock(), 1);
    EXPECT_EQ(VisiblePage.LockCount, 3);
    EXPECT_NE(VisiblePage.Offset, nullptr);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(VisiblePage.Unlock(), 1);
    EXPECT_EQ(VisiblePage.Offset, nullptr);
    EXPECT_EQ(VisiblePage.LockCount, 0);
    EXPECT_EQ(platform::Video_Counts().Locks - before.Locks, 1);
    EXPECT_EQ(platform::Video_Counts().Unlocks - before.Unlocks, 1);
    EXPECT_EQ(VisiblePage.Unlock(), 1);  // one too many changes nothing
    EXPECT_EQ(platform::Video_Counts().Unlocks - before.Unlocks, 1);
    // Each call freezes the cursor, even one with nothing to do: three locks, three unlocks and
    // the surplus unlock.
    EXPECT_EQ(freezes, 7);
    EXPECT_EQ(moved_outside, 0);
    CursorHooks = {nullptr, nullptr};

    // A memory page never counts.
    DrawBuffer memory(16, 16, nullptr, 0);
    // Its address is fixed, so lock and unlock simply succeed and need not be paired.
    EXPECT_EQ(memory.Lock(), 1);
    EXPECT_EQ(memory.Lock(), 1);
    EXPECT_EQ(memory.LockCount, 0);
    EXPECT_EQ(memory.Unlock(), 1);
}

TEST_F(Surfaces, ViewPortsFollowTheLockAndThePaddedPitch)
{
    // The padding is set before the surfaces are created.
    platform::Headless_Video_Switches().PitchPadding = 16;
    ScreenHeight = 480;
    ASSERT_TRUE(Start_Screen());
    EXPECT_EQ(VisiblePageView.YPos, 40);
    ASSERT_EQ(VisiblePageView.Lock(), 1);
    // Pitch holds only the bytes beyond the visible width, while Stride is the full row: 640 + 16
    // = 656.
    EXPECT_EQ(VisiblePageView.Pitch, 16);
    EXPECT_EQ(VisiblePageView.Stride(), 656);
    // The view starts 40 padded rows into the page, 26240 bytes, so its row 2 is row 42 of the
    // page.
    EXPECT_EQ(VisiblePageView.Offset, VisiblePage.Offset + 40 * 656);
    VisiblePageView.Put_Pixel(3, 2, 77);
    EXPECT_EQ(VisiblePage.Get_Pixel(3, 42), 77);
    int32_t x = 0, y = 0;
    // The way back from an address to a point must divide by the padded row too, or y would drift
    // further down the page.
    VisiblePageView.Address_To_Point(VisiblePageView.Offset + 2 * 656 + 3, &x, &y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 2);
    ASSERT_EQ(VisiblePageView.Unlock(), 1);
    EXPECT_EQ(VisiblePageView.Offset, nullptr);
}

TEST_F(Surfaces, LocksFailOutOfFocusOrWithoutSurface)
{
    ASSERT_TRUE(Start_Screen());
    GameInFocus = 0;
    EXPECT_EQ(VisiblePage.Lock(), 0);
    GameInFocus = 1;
    ASSERT_EQ(VisiblePage.Lock(), 1);
    GameInFocus = 0;
    // Focus is checked before the count, so an already locked page refuses a further lock. One
    // unlock then matches the one lock that succeeded.
    EXPECT_EQ(VisiblePage.Lock(), 0);  // nested too
    GameInFocus = 1;
    VisiblePage.Unlock();

    // Without its surface the page has nothing to lock, and a view port on it fails in the same
    // way.
    DrawBuffer orphan(64, 64, uint8_t(GBC_VIDEOMEM));
    orphan.Release_Surface();
    EXPECT_EQ(orphan.Lock(), 0);
    ViewPort view(&orphan, 0, 0, 8, 8);
    EXPECT_EQ(view.Lock(), 0);
}

TEST_F(Surfaces, ReleasingALockedSurfaceUnlocksIt)
{
    ASSERT_TRUE(Start_Screen());
    DrawBuffer page(64, 64, uint8_t(GBC_VIDEOMEM));
    platform::VideoSurface* surface = page.Surface;
    ASSERT_TRUE(SurfaceList.Contains(surface));
    // Locked twice, so that the release has to clear a nested count and not just a single lock.
    page.Lock();
    page.Lock();
    const platform::VideoCounts before = platform::Video_Counts();
    page.Release_Surface();
    EXPECT_EQ(page.LockCount, 0);
    EXPECT_EQ(page.Surface, nullptr);
    EXPECT_FALSE(SurfaceList.Contains(surface));
    // Unlike nested calls to Unlock, which reach the video layer once, the release unlocks the
    // surface once for each lock still held.
    EXPECT_EQ(platform::Video_Counts().Unlocks - before.Unlocks, 2);
}

TEST_F(Surfaces, RefusedLineModeRetriesAtFourHundredEighty)
{
    // Only 640 x 480 is offered, so Start_Screen's first try is refused and its second one
    // succeeds.
    platform::Headless_Video_Switches().Modes = {{640, 480}};
    ASSERT_TRUE(Start_Screen());
    EXPECT_EQ(ScreenHeight, 480);
    EXPECT_EQ(DirectDrawObject, 1);
    EXPECT_EQ(platform::Video_Mode_Height(), 480);
    EXPECT_EQ(VisiblePageView.YPos, 40);
    EXPECT_EQ(HiddenPage.IsDirectDraw, 1);               // enough video memory: an off-screen surface
    EXPECT_TRUE(platform::Headless_Messages().empty());  // a refused mode shows no box

    // With no mode offered the entry fails. That also drops the display object, though it existed
    // before the call.
    platform::Headless_Video_Switches().Modes = {};
    EXPECT_EQ(Enter_Screen_Mode(640, 400, 8), 0);
    EXPECT_EQ(DirectDrawObject, 0);  // dropped, so the next try makes it again
}

TEST_F(Surfaces, BackBufferInMemoryWhenTheCardCannot)
{
    // Each row breaks one condition for an off-screen back buffer and leaves the others met. The
    // first has 100000 bytes where 256000 are needed.
    struct Case {
        const char* name;
        uint32_t free_memory;
        uint32_t caps;
        bool video_memory;
        bool option;
    } cases[] = {
        {"too little video memory", 100000, platform::VIDEO_CAPS_BLIT, true, true},
        {"no blitter", 8000000, 0, true, true},
        {"no hardware", 8000000, platform::VIDEO_CAPS_BLIT | platform::VIDEO_CAPS_NO_HARDWARE, true, true},
        {"option off", 8000000, platform::VIDEO_CAPS_BLIT, true, false},
        {"landed in system memory", 8000000, platform::VIDEO_CAPS_BLIT, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Reset_Headless_Video();
        auto& switches = platform::Headless_Video_Switches();
        switches.FreeVideoMemory = c.free_memory;
        switches.Caps = c.caps;
        switches.OffscreenInVideoMemory = c.video_memory;
        ASSERT_TRUE(Start_Screen(c.option));
        EXPECT_EQ(HiddenPage.IsDirectDraw, 0);
        EXPECT_NE(HiddenPage.Offset, nullptr);
        // The fallback page must still be usable: it has an address without a lock, and locking it
        // succeeds.
        EXPECT_EQ(HiddenPage.Lock(), 1);
        // The framework runs these two only around the whole test, so each case calls them itself
        // to start from a closed display.
        TearDown();
        SetUp();
    }
}

TEST_F(Surfaces, QueriesWithoutADisplayAnswerZero)
{
    // No mode has been entered yet. The queries answer 0, and the waits and the palette call
    // return without showing a message.
    EXPECT_EQ(Get_Free_Video_Memory(), 0u);
    EXPECT_EQ(Probe_Video_Hardware(), 0u);
    Await_Retrace();
    Await_Blit();
    Set_DD_Palette(CurrentPalette);
    EXPECT_TRUE(platform::Headless_Messages().empty());

    // A display that cannot be opened does tell the player, unlike a refused mode, which
    // Start_Screen can still answer with another height.
    platform::Headless_Video_Switches().FailOpen = true;
    EXPECT_EQ(Enter_Screen_Mode(640, 400, 8), 0);
    ASSERT_EQ(platform::Headless_Messages().size(), 1u);
    EXPECT_EQ(platform::Headless_Messages()[0].Caption, "Note");
    EXPECT_EQ(platform::Headless_Messages()[0].Icon, platform::MessageIcon::Warning);

    platform::Headless_Video_Switches().FailOpen = false;
    ASSERT_EQ(Enter_Screen_Mode(640, 400, 8), 1);
    EXPECT_EQ(Get_Free_Video_Memory(), 8u * 1024 * 1024);  // the overlap test gave its surface back
}

TEST_F(Surfaces, CapabilityFailureIsReported)
{
    ASSERT_TRUE(Start_Screen());
    platform::Headless_Video_Switches().CapsResult = platform::VIDEO_GENERIC_FAILURE;
    // The same failure is treated in two ways: the memory query answers 0 silently, the hardware
    // probe answers 0 and shows one message.
    EXPECT_EQ(Get_Free_Video_Memory(), 0u);
    EXPECT_TRUE(platform::Headless_Messages().empty());
    EXPECT_EQ(Probe_Video_Hardware(), 0u);
    EXPECT_EQ(platform::Headless_Messages().size(), 1u);
}

TEST_F(Surfaces, LossRestoreAndThePalettePutBack)
{
    ASSERT_TRUE(Start_Screen());
    uint8_t palette[768];
    // The values repeat from 0 to 63, so colour 0 is 0, 1, 2; the shown image is checked against
    // that at the end.
    for (int i = 0; i < 768; ++i) palette[i] = uint8_t(i % 64);
    Install_Palette(palette);

    // The shell's call-backs: the restored one clears both pages, locking
    // the screen again while the first lock is still under way.
    static int lost_calls, restored_calls, freeze_depth, deepest;
    // Recursive because the restored call-back locks the screen inside the outer lock, on the same
    // thread. A plain mutex would be locked twice by its owner there.
    static std::recursive_mutex cursor;
    lost_calls = restored_calls = freeze_depth = deepest = 0;
    Surface_Lost_Callback = [] { ++lost_calls; };
    Surfaces_Restored_Callback = [] {
        ++restored_calls;
        if (VisiblePage.Lock()) {
            VisiblePage.Clear(0);
            VisiblePage.Unlock();
        }
        if (HiddenPage.Lock()) {
            HiddenPage.Clear(0);
            HiddenPage.Unlock();
        }
    };
    CursorHooks.Freeze = [](DrawBuffer* buffer) {
        // The call-back locks the back buffer too; only the screen's freezes are counted, so the
        // depth stays meaningful.
        if (buffer != &VisiblePage) return;
        cursor.lock();
        deepest = std::max(deepest, ++freeze_depth);
    };
    CursorHooks.Thaw = [](DrawBuffer* buffer) {
        if (buffer != &VisiblePage) return;
        --freeze_depth;
        cursor.unlock();
    };

    platform::Headless_Lose_Surfaces();
    // Taken after the loss and before the lock, so the difference holds just what the recovery
    // did.
    const platform::VideoCounts before = platform::Video_Counts();
    // One call does it all: it notices the loss, reports it, restores the surfaces, lets the
    // call-back redraw, and still returns a valid lock.
    ASSERT_EQ(VisiblePage.Lock(), 1);
    EXPECT_EQ(lost_calls, 1);
    EXPECT_EQ(restored_calls, 1);
    EXPECT_EQ(deepest, 2);  // the restore path froze the cursor again on the same thread
    EXPECT_EQ(freeze_depth, 0);
    EXPECT_EQ(SurfaceList.SurfacesRestored, 1);
    EXPECT_EQ(VisiblePage.Get_Pixel(100, 100), 0);  // redrawn by the call-back, not the lost contents
    VisiblePage.Unlock();
    // The palette is put back once during recovery, with the colours the game had installed before
    // the loss.
    EXPECT_EQ(platform::Video_Counts().Palettes - before.Palettes, 1);
    EXPECT_EQ(std::memcmp(CurrentPalette, palette, 768), 0);

    platform::Video_Update();  // the frame ends
    std::vector<uint8_t> shown;
    int32_t width = 0, height = 0;
    ASSERT_TRUE(platform::Video_Shown_Image(shown, &width, &height));
    EXPECT_EQ(width, 640);
    EXPECT_EQ(shown[0], 0);  // colour 0 of the palette: 0, 1, 2 shifted up
    EXPECT_EQ(shown[1], 4);
    EXPECT_EQ(shown[2], 8);
}

// The screen lost while it is locked: the unlock still ends the lock, so the
// page does not stay counted as locked for ever.
TEST_F(Surfaces, SurfaceLostWhileLockedStillUnlocks)
{
    ASSERT_TRUE(Start_Screen());
    ASSERT_TRUE(VisiblePage.Lock());
    platform::Headless_Lose_Surfaces();
    EXPECT_EQ(VisiblePage.Unlock(), 1);
    EXPECT_EQ(VisiblePage.LockCount, 0);
}

TEST_F(Surfaces, FailedRestoreGivesUpAfterTwoTries)
{
    ASSERT_TRUE(Start_Screen());
    static int failed_calls, lost_calls;
    static int32_t failed_result;
    // Statics again, for the same reason as in the lock test: the call-backs cannot capture.
    failed_calls = lost_calls = 0;
    Surface_Restore_Failed_Callback = [](int32_t result) {
        ++failed_calls;
        failed_result = result;
    };
    Surface_Lost_Callback = [] { ++lost_calls; };
    platform::Headless_Video_Switches().FailRestore = true;
    platform::Headless_Lose_Surfaces();
    // The lock fails cleanly: it returns 0 and leaves no count behind. Each of its two tries
    // reports the loss and then the failed restore, hence two of both.
    EXPECT_EQ(VisiblePage.Lock(), 0);
    EXPECT_EQ(VisiblePage.LockCount, 0);
    EXPECT_EQ(lost_calls, 2);
    EXPECT_EQ(failed_calls, 2);
    EXPECT_NE(failed_result, platform::VIDEO_OK);
    EXPECT_EQ(SurfaceList.SurfacesRestored, 0);

    // Out of focus nothing is restored at all.
    SurfaceList.Set_Active(0);
    // Restores would work again from here on, so only the inactive list can be what stops the next
    // one.
    platform::Headless_Video_Switches().FailRestore = false;
    const platform::VideoCounts before = platform::Video_Counts();
    SurfaceList.Restore_All();
    EXPECT_EQ(platform::Video_Counts().Restores, before.Restores);
    EXPECT_EQ(failed_calls, 2);
    EXPECT_EQ(SurfaceList.SurfacesRestored, 0);
    SurfaceList.Set_Active(1);
    // Once the list is active the same call restores the surfaces and sets the flag.
    SurfaceList.Restore_All();
    EXPECT_EQ(SurfaceList.SurfacesRestored, 1);
}

TEST_F(Surfaces, SurfaceListKeepsTwentyDistinctSurfaces)
{
    SurfaceListClass list;
    platform::VideoSurface* fake[21];
    // Made-up, distinct addresses are enough, as the test only stores and looks up the pointers
    // and never reads through them.
    for (int i = 0; i < 21; ++i) fake[i] = reinterpret_cast<platform::VideoSurface*>(uintptr_t(0x1000 + 16 * i));
    list.Add(fake[0]);
    // Adding a surface twice takes one slot, so slot 1 stays empty.
    list.Add(fake[0]);
    EXPECT_EQ(list.Slots[1], nullptr);
    // Surfaces 0 to 19 fill the twenty slots; number 20 finds no room and is left out without an
    // error.
    for (int i = 1; i < 21; ++i) list.Add(fake[i]);
    EXPECT_EQ(list.Contains(fake[19]), 1);
    EXPECT_EQ(list.Contains(fake[20]), 0);
    list.Remove(fake[3]);
    // Removal empties the slot and moves nothing up. The next surface added takes that gap.
    EXPECT_EQ(list.Slots[3], nullptr);
    list.Add(fake[20]);
    EXPECT_EQ(list.Slots[3], fake[20]);
}

TEST_F(Surfaces, OverlappedBlitTestCatchesASmearingBlitter)
{
    ASSERT_EQ(Enter_Screen_Mode(640, 400, 8), 1);
    EXPECT_EQ(OverlappedBlitsAllowed, 1);
    Leave_Screen_Mode();
    // Set between leaving and entering, because the overlap test runs as part of entering a mode.
    platform::Headless_Video_Switches().ForwardOverlapBlits = true;
    ASSERT_EQ(Enter_Screen_Mode(640, 400, 8), 1);
    EXPECT_EQ(OverlappedBlitsAllowed, 0);
    for (auto* slot : SurfaceList.Slots) EXPECT_EQ(slot, nullptr);  // the test surface left the list again
}

TEST_F(Surfaces, RetraceWaitStopsForGoodWithoutDriverSupport)
{
    ASSERT_TRUE(Start_Screen());
    // This result means the wait will never work, so the flag is cleared and no message appears.
    platform::Headless_Video_Switches().VerticalBlankResult = platform::VIDEO_NOT_IMPLEMENTED;
    Await_Retrace();
    EXPECT_EQ(VerticalBlankWaitAllowed, 0);
    platform::Headless_Video_Switches().VerticalBlankResult = platform::VIDEO_GENERIC_FAILURE;
    // The failure set above goes unnoticed because the cleared flag keeps the wait from being
    // tried at all.
    Await_Retrace();
    EXPECT_TRUE(platform::Headless_Messages().empty());

    // With the flag on again the same failure is met and reported once.
    VerticalBlankWaitAllowed = 1;
    Await_Retrace();
    EXPECT_EQ(platform::Headless_Messages().size(), 1u);
}

TEST_F(Surfaces, BlitWaitEndsOnDoneLostOrAPersistentError)
{
    ASSERT_TRUE(Start_Screen());
    auto& switches = platform::Headless_Video_Switches();
    // The blit reports busy for five polls, so the wait has to ask repeatedly. The copy itself
    // moves 100 rows of the page down by one.
    switches.BlitBusyPolls = 5;
    ASSERT_EQ(VisiblePage.Hardware_Blit(VisiblePage, 0, 0, 0, 1, 640, 100, 0), platform::VIDEO_OK);
    Await_Blit();
    EXPECT_EQ(platform::Video_Blit_Status(PrimarySurface), platform::VIDEO_OK);

    // An error that will never clear ends the wait instead of hanging the game.
    switches.BlitStatusResult = platform::VIDEO_GENERIC_FAILURE;
    VisiblePage.Hardware_Blit(VisiblePage, 0, 0, 0, 1, 640, 100, 0);
    Await_Blit();

    platform::Headless_Lose_Surfaces();
    // A lost surface ends the wait as well. For this and the lasting error the check is simply
    // that the calls return.
    Await_Blit();
    SUCCEED();
}

TEST_F(Surfaces, HardwareBlitCopiesBetweenSurfaces)
{
    ASSERT_TRUE(Start_Screen());
    ASSERT_EQ(HiddenPage.IsDirectDraw, 1);
    // The pages are filled under a lock, which is given back before the surfaces are copied.
    ASSERT_EQ(HiddenPage.Lock(), 1);
    HiddenPage.Clear(3);
    HiddenPage.Put_Pixel(10, 10, 0);
    HiddenPage.Unlock();
    ASSERT_EQ(VisiblePage.Lock(), 1);
    VisiblePage.Clear(9);
    VisiblePage.Unlock();
    // The last argument leaves out colour 0. The copy covers (5, 5) to (24, 24): source point (10,
    // 10) lands on (15, 15), where the old 9 stays, and (25, 25) is just outside.
    EXPECT_EQ(HiddenPage.Hardware_Blit(VisiblePage, 0, 0, 5, 5, 20, 20, 1), platform::VIDEO_OK);
    ASSERT_EQ(VisiblePage.Lock(), 1);
    EXPECT_EQ(VisiblePage.Get_Pixel(5, 5), 3);
    EXPECT_EQ(VisiblePage.Get_Pixel(15, 15), 9);  // colour 0 kept out
    EXPECT_EQ(VisiblePage.Get_Pixel(25, 25), 9);
    VisiblePage.Unlock();
    // 630 + 20 goes past the width of 640, and the copy is refused, not clipped.
    EXPECT_EQ(HiddenPage.Hardware_Blit(VisiblePage, 0, 0, 630, 0, 20, 20, 0), platform::VIDEO_INVALID_RECT);
    // 1 + INT32_MAX does not fit in 32 bits. Here and in the next call the extreme values must be
    // refused and not wrap round to a rectangle that looks valid.
    EXPECT_EQ(HiddenPage.Hardware_Blit(VisiblePage, 1, 0, 0, 0, INT32_MAX, 20, 0), platform::VIDEO_INVALID_RECT);
    EXPECT_EQ(HiddenPage.Hardware_Blit(VisiblePage, 0, 0, 0, INT32_MIN, 20, -20, 0), platform::VIDEO_INVALID_RECT);
    DrawBuffer memory(8, 8, nullptr, 0);
    // A memory page has no surface to copy from, which gives a different result from a bad
    // rectangle.
    EXPECT_EQ(memory.Hardware_Blit(VisiblePage, 0, 0, 0, 0, 8, 8, 0), platform::VIDEO_INVALID_OBJECT);
}

TEST_F(Surfaces, PaletteComponentsAreShiftedToEightBits)
{
    ASSERT_TRUE(Start_Screen());
    uint8_t palette[768] = {};
    palette[3] = 63;
    palette[4] = 1;
    Set_DD_Palette(palette);
    EXPECT_EQ(PaletteAttached, 1);
    // Palette components have six bits and are multiplied by 4 for the display: 63 becomes 252 and
    // 1 becomes 4.
    EXPECT_EQ(DirectDrawColours[1][0], 252);
    EXPECT_EQ(DirectDrawColours[1][1], 4);
    EXPECT_EQ(DirectDrawColours[0][0], 0);
}

TEST(ReportResult, SentencesForEveryResult)
{
    platform::Mutable_Config().Video = platform::VideoBackend::Headless;
    platform::Clear_Headless_Messages();
    Report_DD_Result(platform::VIDEO_OK, 0);
    EXPECT_TRUE(platform::Headless_Messages().empty());
    // Success is silent unless the second argument asks for it, so three messages follow from the
    // four calls.
    Report_DD_Result(platform::VIDEO_OK, 1);
    Report_DD_Result(0x12345, 0);
    Report_DD_Result(platform::VIDEO_SURFACE_LOST, 0);
    const auto& shown = platform::Headless_Messages();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].Text, "Direct Draw request went ok.");
    // The unknown code is shown by its low 16 bits: 0x12345 becomes 0x2345, which is 9029.
    EXPECT_EQ(shown[1].Text, "Unrecognised Direct Draw result code: 9029");
    EXPECT_EQ(shown[2].Text, DD_Result_Sentence(platform::VIDEO_SURFACE_LOST));

    std::set<std::string> sentences;
    // Results 1 to 93 must each have a sentence. The set drops repeats, so 92 entries mean that
    // exactly one is shared.
    for (int32_t result = 1; result < platform::VIDEO_RESULT_COUNT; ++result) {
        const char* sentence = DD_Result_Sentence(result);
        ASSERT_NE(sentence, nullptr) << result;
        sentences.insert(sentence);
    }
    EXPECT_EQ(platform::VIDEO_RESULT_COUNT, 94);
    EXPECT_EQ(sentences.size(), 92u);  // the two out-of-memory results share theirs
    EXPECT_STREQ(DD_Result_Sentence(platform::VIDEO_OUT_OF_MEMORY),
                 DD_Result_Sentence(platform::VIDEO_OUT_OF_VIDEO_MEMORY));
    // The count itself is one past the last result and has no sentence.
    EXPECT_EQ(DD_Result_Sentence(platform::VIDEO_RESULT_COUNT), nullptr);
    platform::Clear_Headless_Messages();
}

}  // namespace
