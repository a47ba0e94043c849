/*
 * Checks the vehicle track tables as plain data, with no map or vehicle. The first test walks each
 * curve to its end at (0, 0), then sends the last and first steps of the curves named by the 64
 * control entries through Transform_Step and compares the facings with the entry's number. The
 * second places one curve's jump step and the next curve's entry step in one shared frame and
 * bounds the gap between them. Both read an entry number as the direction come from times eight
 * plus the direction taken.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <sstream>

#include "code/world/track.h"

namespace {

// Cell steps for the eight directions, clockwise from north at index 0, with y growing downwards:
// index 2 is (1, 0), east. A direction times 32 is its facing, so east is 64.
const int DX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
const int DY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

TEST(TrackTest, EveryTrackEndsAtTheCentreAndEveryEntryFacesItsWay)
{
    for (int t = 1; t < TRACK_COUNT; ++t) {
        const TrackDescriptor& track = Tracks[t];
        ASSERT_NE(track.Steps, nullptr) << t;
        // The search stops at the first step on the centre after step 0, so a track that crosses
        // (0, 0) early fails just like one that never reaches it, where end runs up to Count.
        int end = 1;
        while (end < track.Count && (track.Steps[end].X != 0 || track.Steps[end].Y != 0)) ++end;
        EXPECT_EQ(end, track.Count - 1) << "track " << t << " ends at its last step";
        // The backing track closes with one leap from (96, 85) to the centre.
        const int checked = t == 11 ? track.Count - 1 : track.Count;
        for (int i = 1; i < checked; ++i) {
            EXPECT_LE(std::abs(track.Steps[i].X - track.Steps[i - 1].X), 21) << t << " step " << i;
            EXPECT_LE(std::abs(track.Steps[i].Y - track.Steps[i - 1].Y), 21) << t << " step " << i;
        }
    }
    EXPECT_EQ(Tracks[7].Steps[7].X, -18);
    EXPECT_EQ(Tracks[7].Steps[7].Y, 48);

    for (int entry = 0; entry < 64; ++entry) {
        const TrackControlEntry& control = TrackControl[entry];
        const int to = entry & 7;
        EXPECT_EQ(control.Final, to * 32) << entry;
        for (int column = 0; column < 2; ++column) {
            const int number = column ? control.Alternate : control.Track;
            if (number == 0) continue;
            const TrackStep& last = Tracks[number].Steps[Tracks[number].Count - 1];
            int x = last.X;
            int y = last.Y;
            Facing facing = last.Facing;
            // Transform_Step changes its arguments in place, so the step is copied out of the
            // table first. The flags fit one stored curve to the entry's own pair of directions.
            Transform_Step(control.Flags, x, y, facing);
            EXPECT_EQ(facing, to * 32) << "entry " << entry << " track " << number;
        }
        // The first step lies back along the way the move comes from.
        if (control.Track != 0) {
            int x = Tracks[control.Track].Steps[0].X;
            int y = Tracks[control.Track].Steps[0].Y;
            Facing facing = Tracks[control.Track].Steps[0].Facing;
            Transform_Step(control.Flags, x, y, facing);
            // Entry 10 is 1 * 8 + 2, from north-east to east, so its curve starts at facing 32 and
            // ends at 64. The start is held to this for tracks 1 to 6.
            const int from = entry >> 3;
            if (control.Track <= 6) {
                EXPECT_EQ(facing, from * 32) << "entry " << entry;
            }
        }
    }
    EXPECT_EQ(TrackControl[TRACK_DOCK].Track, 11);
    EXPECT_EQ(TrackControl[TRACK_DOCK].Final, 160);
    EXPECT_EQ(TrackControl[TRACK_LEAVE_REFINERY].Track, 12);
    EXPECT_EQ(TrackControl[TRACK_LEAVE_REFINERY].Final, 144);
    EXPECT_EQ(TrackControl[TRACK_LEAVE_FACTORY].Track, 13);
}

// Leaving a curve at its jump step for the next one, entered at its entry
// step from the next cell: most land one step on; some of the tables' hand-
// overs jump further, which the list shows.
TEST(TrackTest, HandOversBetweenCurves)
{
    std::ostringstream list;
    int count = 0;
    for (int entry = 0; entry < 64; ++entry) {
        const TrackControlEntry& from = TrackControl[entry];
        if (from.Track == 0 || Tracks[from.Track].Jump <= 0) continue;
        const int to = entry & 7;
        for (int next = 0; next < 8; ++next) {
            if (next == to) continue;
            const int second = (to << 3) | next;
            const TrackControlEntry& into = TrackControl[second];
            if (into.Track == 0 || Tracks[into.Track].Entry == 0) continue;
            const TrackStep& jump = Tracks[from.Track].Steps[Tracks[from.Track].Jump];
            int jx = jump.X;
            int jy = jump.Y;
            Facing jf = jump.Facing;
            Transform_Step(from.Flags, jx, jy, jf);
            const TrackStep& enter = Tracks[into.Track].Steps[Tracks[into.Track].Entry];
            int ex = enter.X;
            int ey = enter.Y;
            Facing ef = enter.Facing;
            Transform_Step(into.Flags, ex, ey, ef);
            // A curve's steps are measured from the centre of the cell it ends in. The second
            // curve ends one cell further on in direction next, so 256 a cell brings both steps
            // into the first curve's frame.
            ex += DX[next] * 256;
            ey += DY[next] * 256;
            const int dx = ex - jx;
            const int dy = ey - jy;
            list << "entry " << entry << " (track " << int(from.Track) << ") into " << second << " (track "
                 << int(into.Track) << "): " << dx << ", " << dy << "\n";
            ++count;
            const bool seamless = ((from.Track == 3 || from.Track == 5) && (into.Track == 5 || into.Track == 6)) ||
                                  (from.Track == 6 && into.Track == 3);
            if (seamless) {
                EXPECT_LE(std::abs(dx), 11) << list.str();
                EXPECT_LE(std::abs(dy), 11) << list.str();
            }
            EXPECT_LE(std::abs(dx) + std::abs(dy), 80) << "entry " << entry << " into " << second;
            // From north to north-east, then to east: (1 << 3) | 2 is 10. The exact values pin the
            // signs, which the absolute bounds above cannot see.
            if (entry == 1 && second == 10) {
                EXPECT_EQ(dx, 8);
                EXPECT_EQ(dy, -8);
            }
        }
    }
    EXPECT_GT(count, 0);
    std::cout << list.str();
}

}  // namespace
