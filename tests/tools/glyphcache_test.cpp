/*
 * Drives the icon cache on a headless display with a fixed amount of video memory: icon sets with
 * a known pattern are registered, cached into surfaces and blitted, and the surfaces' pixels are
 * compared with the pattern. A set has to be registered before its icons can be cached, and
 * invalidation undoes both. The cache lives in globals, so the fixture clears it before and after
 * each test. A rebuild reads the icons again from the sets' own memory, so a set must stay in
 * place for as long as it is registered.
 */
#include "library/video/glyphcache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "library/endian.h"
#include "library/globals.h"
#include "library/mix.h"
#include "library/video/ddraw.h"
#include "library/video/drawbuff.h"
#include "library/video/iconset.h"
#include "platform/config.h"
#include "platform/video.h"
#include "tests/support/tempdir.h"
#include "tools/icon_writer.h"
#include "tools/mix_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// 576 bytes, at one byte a pixel.
constexpr int32_t ICON_BYTES = 24 * 24;
constexpr int32_t TARGET_WIDTH = 160, TARGET_HEIGHT = 80;

// A row runs up by one per column from a start that moves by 7 per tile: tile 0 has 1 to 24, tile
// 1 has 8 to 31. No pixel is 0, so a drawn icon stands out from the zeroed target, and the column
// shift shows where a clipped blit began.
IconTile Tile(int n)
{
    IconTile tile;
    tile.Pixels.resize(ICON_TILE_BYTES);
    for (int i = 0; i < ICON_TILE_BYTES; ++i) tile.Pixels[size_t(i)] = uint8_t(1 + (i % 24 + 7 * n) % 250);
    return tile;
}

// Without a position count the map has one position per tile, up to 255. Positions wrap over the
// tiles: 2 tiles and 4 positions give the map 0, 1, 0, 1. With positions asked for, there must be
// at least one tile.
Bytes Set_Of(int tiles, int positions = -1)
{
    std::vector<IconTile> all;
    for (int n = 0; n < tiles; ++n) all.push_back(Tile(n));
    Bytes map;
    for (int p = 0; p < (positions < 0 ? std::min(tiles, 255) : positions); ++p)
        map.push_back(uint8_t(p % std::min(tiles, 255)));
    Bytes set;
    std::string error;
    EXPECT_TRUE(Make_Icon_Set(all, map, set, error)) << error;
    return set;
}

// A headless display with room in video memory for 50 icons and the target page.
class GlyphCache : public testing::Test {
protected:
    void SetUp() override
    {
        platform::Mutable_Config().Video = platform::VideoBackend::Headless;
        platform::Reset_Headless_Video();
        // 12,800 bytes for the target and 28,800 for the icons. The target is made first, so what
        // it leaves is room for exactly 50.
        platform::Headless_Video_Switches().FreeVideoMemory = TARGET_WIDTH * TARGET_HEIGHT + 50 * ICON_BYTES;
        GameInFocus = 1;
        ASSERT_TRUE(Enter_Screen_Mode(640, 400, 8));
        Target.Init(TARGET_WIDTH, TARGET_HEIGHT, nullptr, 0, GBC_VIDEOMEM);
        ASSERT_NE(Target.Surface, nullptr);
        // A target in system memory would leave its 12,800 bytes free for 22 more icons, and the
        // counts in the eviction test would be wrong.
        ASSERT_FALSE(platform::Video_In_System_Memory(Target.Surface));
        Reset_Cache();
    }
    // Cached icons go first, then the sets' registrations, then the target and the display they
    // were made on. The sets' bytes are still there, since members are destroyed after this.
    void TearDown() override
    {
        Reset_Cache();
        for (const Bytes* set : Sets) Release_Icon_Memory(set->data(), int64_t(set->size()));
        Target.Release_Surface();
        SurfaceList.Release_All();
        Leave_Screen_Mode();
        platform::Reset_Headless_Video();
    }
    static void Reset_Cache()
    {
        // Comes before the entries are blanked: it lets go of their surfaces, whose pointers would
        // otherwise be lost. The draw counts are cleared too, because they help decide when an
        // eviction pass runs.
        Invalidate_Cached_Icons();
        for (CachedIcon& icon : CachedIcons) icon = CachedIcon{};
        CachedIconsDrawn = UncachedIconsDrawn = 0;
    }
    // A list does not move its elements when it grows, so both the kept addresses and the returned
    // data pointers hold until the fixture is destroyed.
    const void* Keep(Bytes&& set)
    {
        Owned.push_back(std::move(set));
        Sets.push_back(&Owned.back());
        return Owned.back().data();
    }
    // The 24 x 24 pixels a surface holds.
    static Bytes Surface_Pixels(platform::VideoSurface* surface, int32_t x = 0, int32_t y = 0, int32_t width = 24,
                                int32_t height = 24)
    {
        uint8_t* pixels = nullptr;
        int32_t pitch = 0;
        Bytes out;
        // A failed lock gives an empty result, which cannot match the pixels a test expects.
        if (platform::Video_Lock(surface, &pixels, &pitch) != platform::VIDEO_OK) return out;
        for (int32_t row = 0; row < height; ++row) {
            // Copied a row at a time because the surface's pitch may be more than the width asked
            // for.
            out.insert(out.end(), pixels + (y + row) * pitch + x, pixels + (y + row) * pitch + x + width);
        }
        platform::Video_Unlock(surface);
        return out;
    }
    // The same rectangle cut from the pattern itself, to compare with what a clipped blit left. It
    // must lie within the 24 x 24 tile.
    static Bytes Tile_Part(int n, int32_t x, int32_t y, int32_t width, int32_t height)
    {
        const IconTile tile = Tile(n);
        Bytes out;
        for (int32_t row = 0; row < height; ++row) {
            out.insert(out.end(), tile.Pixels.begin() + (y + row) * 24 + x,
                       tile.Pixels.begin() + (y + row) * 24 + x + width);
        }
        return out;
    }

    DrawBuffer Target;
    std::list<Bytes> Owned;
    std::vector<const Bytes*> Sets;
};

TEST_F(GlyphCache, RegistrationOrderAndThePositionTableLimit)
{
    const void* big = Keep(Set_Of(300));
    const void* next = Keep(Set_Of(2));
    Add_Icon_Set_To_Cache(big, 0);
    Add_Icon_Set_To_Cache(next, 0);
    EXPECT_EQ(Find_Icon_Set_Slot(big), 0);
    EXPECT_EQ(Find_Icon_Set_Slot(next), 1);
    // Two bytes per icon: the space goes by the 300 icons of the first set, not by the 255
    // positions of its map.
    EXPECT_EQ(IconSetList[1].Start, 600);
    Invalidate_Cached_Icons();

    // Twenty sets counted at 150 icons fill the 6000 bytes; the 21st does not fit.
    std::vector<const void*> sets;
    for (int i = 0; i < 21; ++i) {
        Bytes set = Set_Of(1);
        // Only the icon count in the header is raised; the set still has one real icon. At 300
        // bytes each, the twentieth set starts at 19 * 300 = 5700 and ends at 6000. Registering
        // without precaching keeps the false count from being used to read icons.
        Put_LE16(set.data() + 4, 150);
        sets.push_back(Keep(std::move(set)));
        Add_Icon_Set_To_Cache(sets.back(), 0);
    }
    EXPECT_EQ(Find_Icon_Set_Slot(sets[19]), 19);
    EXPECT_EQ(IconSetList[19].Start, 5700);
    EXPECT_EQ(Find_Icon_Set_Slot(sets[20]), -1);
    EXPECT_EQ(IconSetList[20].Set, nullptr);
    // A set that found no room has no slot, so its icons cannot be cached, while the last one that
    // fitted still works.
    EXPECT_EQ(Get_Cached_Icon(sets[20], 0), -1);
    EXPECT_EQ(Get_Cached_Icon(sets[19], 0), 0);
}

TEST_F(GlyphCache, AnIconIsCachedOnceAndBlitsClipped)
{
    const void* set = Keep(Set_Of(3));
    EXPECT_EQ(Get_Cached_Icon(set, 1), -1);  // not registered
    Add_Icon_Set_To_Cache(set, 0);
    const int32_t entry = Get_Cached_Icon(set, 1);
    ASSERT_EQ(entry, 0);
    platform::VideoSurface* surface = CachedIcons[entry].Surface;
    // Asking again gives the same entry and surface and takes no new one, so entry 1 is still
    // free.
    EXPECT_EQ(Get_Cached_Icon(set, 1), entry);
    EXPECT_EQ(CachedIcons[entry].Surface, surface);
    EXPECT_EQ(Find_Free_Cached_Icon(), 1);
    EXPECT_EQ(Surface_Pixels(surface), Tile(1).Pixels);
    EXPECT_EQ(Get_Cached_Icon(set, 3), -1);  // past the map
    EXPECT_EQ(Get_Cached_Icon(nullptr, 0), -1);

    // At x = -10 inside a window at (20, 10): source columns 10 to 23 at the window's left edge.
    EXPECT_EQ(Blit_Cached_Icon(entry, Target.Surface, -10, 0, 20, 10, 100, 50), platform::VIDEO_OK);
    EXPECT_EQ(Surface_Pixels(Target.Surface, 20, 10, 14, 24), Tile_Part(1, 10, 0, 14, 24));
    EXPECT_EQ(Surface_Pixels(Target.Surface, 19, 10, 1, 24), Bytes(24, 0));
    EXPECT_EQ(Surface_Pixels(Target.Surface, 34, 10, 1, 24), Bytes(24, 0));
    // Past the right and bottom edges: cut there.
    EXPECT_EQ(Blit_Cached_Icon(entry, Target.Surface, 90, 40, 20, 10, 100, 50), platform::VIDEO_OK);
    EXPECT_EQ(Surface_Pixels(Target.Surface, 110, 50, 10, 10), Tile_Part(1, 0, 0, 10, 10));
    EXPECT_EQ(Surface_Pixels(Target.Surface, 120, 50, 1, 10), Bytes(10, 0));
    EXPECT_EQ(CachedIcons[entry].UseCount, 2);
    // Wholly outside: nothing, and not counted.
    EXPECT_EQ(Blit_Cached_Icon(entry, Target.Surface, 100, 0, 20, 10, 100, 50), platform::VIDEO_OK);
    EXPECT_EQ(CachedIcons[entry].UseCount, 2);
    EXPECT_NE(Blit_Cached_Icon(7, Target.Surface, 0, 0, 0, 0, 100, 50), platform::VIDEO_OK);

    // After invalidation nothing is cached until the set is registered again.
    Invalidate_Cached_Icons();
    EXPECT_EQ(CachedIcons[entry].Surface, nullptr);
    EXPECT_EQ(Get_Cached_Icon(set, 1), -1);
    Add_Icon_Set_To_Cache(set, 0);
    EXPECT_EQ(Get_Cached_Icon(set, 1), 0);
}

TEST_F(GlyphCache, FullAtThe51stIconThenEvictsTheLeastUsed)
{
    const void* set = Keep(Set_Of(60));
    Add_Icon_Set_To_Cache(set, 1);  // precaches every position the map has
    // Icon and entry numbers agree because the cache was empty and was filled in map order.
    for (int32_t entry = 0; entry < 50; ++entry) {
        ASSERT_EQ(CachedIcons[entry].Valid, 1) << entry;
        EXPECT_EQ(Get_Cached_Icon(set, entry), entry);
    }
    EXPECT_EQ(CachedIcons[50].Valid, 0);
    EXPECT_EQ(CachedIcons[50].Surface, nullptr);  // the one in system memory was let go
    EXPECT_EQ(IconCacheFull, 1);
    // Entry 50 stays set aside for icon 50, the first without room, and counts the requests turned
    // away after it. The next request for icon 50 itself makes it 10.
    EXPECT_EQ(CachedIcons[50].WantedCount, 9);  // positions 51 to 59 waited for it
    EXPECT_EQ(Get_Cached_Icon(set, 50), -1);    // too few draws for an eviction pass yet
    EXPECT_EQ(CachedIcons[50].WantedCount, 10);

    // Entry 7 is never drawn and entry 3 once; the others three times each.
    for (int32_t entry = 0; entry < 50; ++entry) {
        const int times = entry == 7 ? 0 : (entry == 3 ? 1 : 3);
        for (int i = 0; i < times; ++i) Blit_Cached_Icon(entry, Target.Surface, 0, 0, 0, 0, 24, 24);
    }
    // Set by hand in place of many draws, so that the request turned away above now starts an
    // eviction pass.
    CachedIconsDrawn = 400;
    UncachedIconsDrawn = 700;
    // One entry is wanted more than 5 times: one least-used entry goes.
    EXPECT_EQ(Get_Cached_Icon(set, 50), 50);
    EXPECT_EQ(CachedIcons[7].Valid, 0);
    EXPECT_EQ(CachedIcons[3].Valid, 1);
    EXPECT_EQ(IconCacheFull, 0);
    EXPECT_EQ(CachedIconsDrawn, 0);
    EXPECT_EQ(UncachedIconsDrawn, 0);
    EXPECT_EQ(Surface_Pixels(CachedIcons[50].Surface), Tile(50).Pixels);

    // With room again, entry 7 is taken for icon 51; icon 7 must not come back as entry 7.
    Release_Cached_Icon(49);
    EXPECT_EQ(Get_Cached_Icon(set, 51), 7);
    EXPECT_EQ(Surface_Pixels(CachedIcons[7].Surface), Tile(51).Pixels);
    const int32_t again = Get_Cached_Icon(set, 7);
    // If eviction had left icon 7's old link to entry 7, this would return the pixels of icon 51.
    // Being turned away is as good an answer as a new entry, so the pixels are compared only when
    // there is one.
    EXPECT_NE(again, 7);
    if (again >= 0) {
        EXPECT_EQ(Surface_Pixels(CachedIcons[again].Surface), Tile(7).Pixels);
    }
}

TEST_F(GlyphCache, PrecachingReadsOnlyTheMapTheSetHas)
{
    // Four positions over two icons, the map the last bytes of the record:
    // reading 256 map bytes would run past it.
    Bytes set = Set_Of(2, 4);
    // Bytes 28 to 31 of the set give the place of the map; this makes sure that its four bytes
    // really are the last.
    ASSERT_EQ(Get_LE32(set.data() + 28) + 4, set.size());
    const void* kept = Keep(std::move(set));
    Add_Icon_Set_To_Cache(kept, 1);
    EXPECT_EQ(CachedIcons[0].Valid, 1);
    EXPECT_EQ(CachedIcons[1].Valid, 1);
    // Positions 2 and 3 name icons 0 and 1 again, so four positions fill two entries.
    EXPECT_EQ(CachedIcons[2].Valid, 0);
    EXPECT_EQ(Get_Cached_Icon(kept, 4), -1);
}

TEST_F(GlyphCache, LostSurfacesAreRefilledFromTheirIcons)
{
    const void* set = Keep(Set_Of(2));
    Add_Icon_Set_To_Cache(set, 1);
    platform::Headless_Lose_Surfaces();
    // A lost surface makes the blit fail until the rebuild. The entries keep their icon numbers,
    // which tell the rebuild what to copy back.
    EXPECT_NE(Blit_Cached_Icon(0, Target.Surface, 0, 0, 0, 0, 24, 24), platform::VIDEO_OK);
    Rebuild_Icon_Cache();
    EXPECT_EQ(Surface_Pixels(CachedIcons[0].Surface), Tile(0).Pixels);
    EXPECT_EQ(Surface_Pixels(CachedIcons[1].Surface), Tile(1).Pixels);
}

TEST_F(GlyphCache, ANewTheaterLetsGoOfTheOldOnesIcons)
{
    testsupport::TempDir dir;
    std::string error;
    // Writes an archive of three sets with 2, 3 and 4 icons and loads it into memory, so that
    // members can be fetched by pointer. The filler's length differs between the two archives. The
    // caller deletes the archive.
    const auto theater = [&](const std::string& name, int first) {
        std::vector<MixMember> members;
        for (int n = 0; n < 3; ++n) members.push_back({"T" + std::to_string(n) + ".TEM", Set_Of(2 + n)});
        members.push_back({"SHIFT.BIN", Bytes(size_t(first), 0)});
        EXPECT_TRUE(Write_Mix(dir.Path(name), members, error)) << error;
        MixArchive* archive = new MixArchive(dir.Path(name).c_str());
        EXPECT_EQ(archive->Cache(), 1);
        return archive;
    };
    MixArchive* old_archive = theater("TEMPICNF.MIX", 1);
    for (int n = 0; n < 3; ++n) {
        Add_Icon_Set_To_Cache(MixArchive::Fetch_Member(("T" + std::to_string(n) + ".TEM").c_str()), 1);
    }
    // 2 + 3 + 4 icons take entries 0 to 8.
    EXPECT_EQ(Find_Free_Cached_Icon(), 9);
    EXPECT_NE(IconSetList[2].Set, nullptr);

    // The theater's archive goes: its registrations and entries go with it,
    // so a rebuild never reads the freed body.
    delete old_archive;
    for (const IconSetSlot& slot : IconSetList) EXPECT_EQ(slot.Set, nullptr);
    for (const CachedIcon& icon : CachedIcons) EXPECT_EQ(icon.Valid, 0);
    Rebuild_Icon_Cache();

    MixArchive* new_archive = theater("DESEICNF.MIX", 7);
    const void* first = MixArchive::Fetch_Member("T0.TEM");
    Add_Icon_Set_To_Cache(first, 1);
    // Slot 0 and start 0 show that the old sets gave back both their slots and their space in the
    // position table.
    EXPECT_EQ(Find_Icon_Set_Slot(first), 0);
    EXPECT_EQ(IconSetList[0].Start, 0);
    const int32_t entry = Get_Cached_Icon(first, 1);
    ASSERT_GE(entry, 0);
    EXPECT_EQ(Surface_Pixels(CachedIcons[entry].Surface), Tile(1).Pixels);
    // These sets are not among those the fixture releases, so deleting the archive is what drops
    // their registrations.
    delete new_archive;
}

TEST_F(GlyphCache, NoDisplayNoCache)
{
    const void* set = Keep(Set_Of(1));
    Add_Icon_Set_To_Cache(set, 0);
    // Put back afterwards, because the end of this test and the teardown need the display.
    const int32_t display = DirectDrawObject;
    DirectDrawObject = 0;
    EXPECT_EQ(Get_Cached_Icon(set, 0), -1);
    DirectDrawObject = display;
    // Icons of another size are drawn in software.
    Bytes small = Set_Of(1);
    // The first two bytes are the icon's width. Only the header changes; the pixels are still
    // those of a 24 x 24 icon.
    Put_LE16(small.data(), 16);
    const void* other = Keep(std::move(small));
    Add_Icon_Set_To_Cache(other, 0);
    EXPECT_EQ(Get_Cached_Icon(other, 0), -1);
    // Entry 0 shows that neither refusal above used up an entry, and that the set can be cached
    // once the display is back.
    EXPECT_EQ(Get_Cached_Icon(set, 0), 0);
}

}  // namespace
