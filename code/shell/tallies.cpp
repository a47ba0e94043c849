/*
 * Plays the score screen's tallies as blocking loops that draw a step, print its number and wait
 * in Animated_Delay. Small scenes and bar ends are composed in the top left corner of MovieBuffer,
 * which serves as scratch space, and copied from there to ScoreWorkPage. Numbers go to
 * ScoreTextPage, whose coordinates are twice those of the work page. A waiting key is polled more
 * often than it is cleared, so one press can shorten several waits in a row.
 */
#include "code/interface/printer.h"
#include "code/shell/tallies.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "code/shell/effects.h"
#include "code/shell/globals.h"
#include "code/shell/pending.h"
#include "code/shell/score.h"
#include "code/shell/scoreanim.h"
#include "code/shell/shapes.h"
#include "code/world/house.h"
#include "code/world/infantrydo.h"
#include "library/keyboard.h"
#include "library/random.h"
#include "library/video/drawbuff.h"
#include "library/video/font.h"
#include "library/video/shape.h"

void (*Score_Counter_Printed)(int64_t value, int32_t x, int32_t y) = nullptr;

namespace {

struct Remap {
    uint8_t Table[256];
};

Remap Identity()
{
    Remap remap;
    for (int i = 0; i < 256; ++i) remap.Table[i] = uint8_t(i);
    return remap;
}

// The pairs run from, to. Entries are written by index and never looked up, so pairs don't chain:
// with 123 to 215 and 215 to 219 in one list, colour 123 still ends as 215.
void Set(Remap& remap, std::initializer_list<int> pairs)
{
    for (const int* at = pairs.begin(); at + 1 < pairs.end(); at += 2) remap.Table[at[0]] = uint8_t(at[1]);
}

// The soldiers' and the scenes' colour tables.
struct SceneRemaps {
    Remap R[5];
    SceneRemaps()
    {
        for (Remap& remap : R) remap = Identity();
        const std::initializer_list<int> shared = {23,  208, 26,  209, 27,  210, 28,  211, 29,  212,
                                                   31,  213, 122, 214, 123, 215, 124, 216, 125, 217,
                                                   127, 218, 215, 219, 216, 220, 217, 221, 218, 222};
        Set(R[0], shared);
        for (int r = 1; r <= 2; ++r) {
            Set(R[r], shared);
            Set(R[r], {21, 176, 126, 149, 139, 108});
        }
        // Moves the sixteen colours 176-191 to 192-207 by index only; colour 21, set to 176 above,
        // stays 176.
        for (int c = 176; c <= 191; ++c) R[1].Table[c] = uint8_t(c + 16);
        Set(R[3], {114, 206, 115, 197, 116, 73,  117, 72,  118, 71,  130, 184, 132, 124, 133, 122, 134, 118, 144,
                   116, 150, 181, 153, 207, 154, 75,  155, 127, 163, 131, 164, 121, 168, 67,  169, 153, 216, 187});
        Set(R[4], {16, 176, 17, 229, 18, 130, 19, 228, 20, 227, 21, 226, 22, 177, 23, 208, 24, 225, 25, 224,
                   26, 209, 27, 210, 28, 211, 29, 212, 30, 223, 31, 213, 42, 230, 43, 231, 44, 160, 45, 232});
    }
};

// Numbers run from 1 to 5. The tables are built on the first call and live as long as the program,
// so soldiers may keep the pointer.
const uint8_t* Remap_Of(int number)
{
    static const SceneRemaps remaps;
    return remaps.R[number - 1].Table;
}

int64_t Not_Below_Zero(int64_t value)
{
    return value < 0 ? 0 : value;
}
int64_t Larger(int64_t a, int64_t b)
{
    return a > b ? a : b;
}
int64_t Smaller(int64_t a, int64_t b)
{
    return a < b ? a : b;
}

bool Key_Waiting()
{
    return Keyboard::Check() != 0;
}

int32_t Frame_Count(const void* shape)
{
    return shape && Shape_Size(shape) > 0 ? Get_Shape_File_Count(shape) : 0;
}

// Puts the caller's drawing page back afterwards, so a detour to the scratch picture doesn't
// redirect later drawing.
void Draw_On(ViewPort* page, const void* shape, int32_t frame, int32_t x, int32_t y, int32_t flags, const uint8_t* fade)
{
    if (!page) return;
    ViewPort* old = Select_Drawing_Page(page);
    Draw_Shape(shape, frame, x, y, 0, flags, fade, nullptr);
    Select_Drawing_Page(old);
}

void Copy(DrawBuffer* from, DrawBuffer* to, int32_t sx, int32_t sy, int32_t dx, int32_t dy, int32_t width,
          int32_t height)
{
    if (from && to) from->Blit(*to, sx, sy, dx, dy, width, height, 0);
}

DrawBuffer* Picture_Page()
{
    return MovieBuffer;
}

// A format from the language file when it holds exactly the "%d"s wanted
// and no other conversion; else the built-in one.
const char* Checked_Format(int number, int wanted, const char* fallback)
{
    const char* text = Text_String(number);
    if (!*text) return fallback;
    int found = 0;
    for (const char* at = text; *at; ++at) {
        if (*at != '%') continue;
        if (at[1] == '%') {
            ++at;
            continue;
        }
        // A width is allowed ("%02d"), nothing else.
        const char* end = at + 1;
        while (*end >= '0' && *end <= '9' && end - at < 4) ++end;
        if (*end != 'd') return fallback;
        ++found;
        at = end;
    }
    return found == wanted ? text : fallback;
}

// Clears 14 pixels for each character of the new text only. A number printed again at the same
// place must therefore not get shorter, or old digits would stay; the tallies count upwards.
void Print_Plain(const char* text, int32_t x, int32_t y)
{
    if (!ScoreTextPage) return;
    const int32_t length = int32_t(std::strlen(text));
    ScoreTextPage->Fill_Rect(int16_t(x), int16_t(y), int16_t(x + 14 * length), int16_t(y + 14), 12);
    Draw_Text_In_Buffer(*ScoreTextPage, text, x, y, ColorXlat[1], 0);
}

}  // namespace

void Print_Counter(const char* format, int64_t value, int64_t maximum, int32_t x, int32_t y)
{
    const int64_t shown = Smaller(value, maximum);
    // The watcher gets the capped value and the undoubled coordinates, even when there is no text
    // page to print on.
    if (Score_Counter_Printed) Score_Counter_Printed(shown, x, y);
    char text[32];
    std::snprintf(text, sizeof text, format, int(shown));
    Print_Plain(text, 2 * x, 2 * y);
}

// 75 minutes give 1:15 with the built-in format, 700 are held to 599 and give 9:59, and a negative
// time shows as 0.
void Format_Elapsed_Time(int32_t minutes, char (&text)[64])
{
    if (minutes < 60) {
        std::snprintf(text, sizeof text, Checked_Format(594, 1, "%d"), minutes < 0 ? 0 : minutes);
    } else {
        if (minutes > 599) minutes = 599;
        std::snprintf(text, sizeof text, Checked_Format(593, 2, "%d:%02d"), minutes / 60, minutes % 60);
    }
}

void Print_Elapsed_Time(int32_t minutes)
{
    char text[64];
    Format_Elapsed_Time(minutes, text);
    Print_Plain(text, 550, 18);
}

void Show_Credits_Tally(int side, int colour_set)
{
    const uint8_t* colours = ScoreColours[colour_set - 1];
    ScoreAnimation* label = new (std::nothrow) ScoreTypedText(182, side ? 62 : 167, 592, colours);
    // A negative result means the list didn't take the animation, so it is still ours to delete;
    // otherwise the list holds it.
    if (label && Add_Score_Animation(label) < 0) delete label;
    Animated_Delay(15);

    ScoreCreditCounter* counter =
        new (std::nothrow) ScoreCreditCounter(276, side ? 58 : 173, Fetch_Shape("CREDS.SHP"), 32, 2);
    if (counter && Add_Score_Animation(counter) < 0) {
        delete counter;
        // Cleared so that the wait and the slot search below don't touch the deleted counter.
        counter = nullptr;
    }

    const int64_t money = PlayerHouse ? Not_Below_Zero(int64_t(PlayerHouse->Davezozo) + PlayerHouse->Credits) : 0;
    const int32_t x = side ? 236 : 228;
    const int32_t y = side ? 74 : 177;
    Add_Dirty_Area(ScoreDirtyAreas, 2 * x, 2 * y, 2 * x, 2 * y, 60, 12);
    Set_Font_Colors(colours, 0, 15);
    // Starting below zero makes the first number printed 0, since each step is clamped to zero
    // from below.
    int64_t n = -50;
    do {
        // Steps shrink near the end and grow with the sum. 300 credits count by 20 up to 200 and
        // then by 5; 5000 count by 50 all the way, because money / 100 outweighs the smaller
        // steps.
        int64_t step = money - n < 101 ? 5 : 20;
        if (money - n > 1000) step += 30;
        n = Not_Below_Zero(n + Larger(step, money / 100));
        Print_Counter("%d", n, money, x, y);
        Animated_Delay(2);
        if (Key_Waiting()) {
            Keyboard::Clear();
            // Leaves one more pass, whose step is at least 5, so the full sum is still printed
            // before the loop ends. Clearing the key keeps it from hurrying the next tally.
            n = money - 5;
        }
    } while (n < money);

    while (Score_Animation_Live(counter) && counter->Frame > 19 && !ScoreSkip) Animated_Delay(1);
    // Only addresses are compared, so a counter that has already left the list matches no slot and
    // isn't deleted here.
    for (ScoreAnimation*& slot : ScoreObjs) {
        if (counter && slot == counter) {
            delete slot;
            slot = nullptr;
        }
    }
}

// The larger value gets a bar of 119 steps and the other its share: 30 against 10 gives 119 and
// 39. The length is also the shape's frame number, so it must stay within the frames the shape
// has.
void Show_Tally_Bars(const void* first_shape, const void* second_shape, int32_t first, int32_t second, int32_t row)
{
    const int64_t a = Not_Below_Zero(first), b = Not_Below_Zero(second);
    const int64_t m = Larger(Larger(a, b), 1);
    int64_t la = a * 119 / m, lb = b * 119 / m;
    // Below 20 a bar grows 5 steps for each unit instead, so 3 against 1 gives 15 and 5 rather
    // than a full-length bar for a handful of losses.
    if (m < 20) {
        la = 5 * a;
        lb = 5 * b;
    }
    const int64_t d = Larger(Larger(la, lb), 1);
    DrawBuffer* picture = Picture_Page();
    if (picture) {
        picture->Fill_Rect(0, 0, 124, 9, 0);
        // Kept aside as the source of the last growth step of both bars, which copies a strip of
        // it 3 pixels wider than the bar.
        Draw_On(picture, second_shape, 120, 0, 0, 0, nullptr);
    }
    if (ScoreWorkPage) Select_Drawing_Page(ScoreWorkPage);

    struct Bar {
        const void* Shape;
        int64_t Value;
        int64_t Length;
        int32_t Y;
    };
    const Bar bars[2] = {{first_shape, a, la, row}, {second_shape, b, lb, row + 12}};
    for (const Bar& bar : bars) {
        Add_Dirty_Area(ScoreDirtyAreas, 594, 2 * bar.Y + 4, 594, 2 * bar.Y + 4, 60, 12);
        for (int64_t k = 1; k <= bar.Length; ++k) {
            if (k < bar.Length) {
                Draw_On(ScoreWorkPage, bar.Shape, int32_t(k), 172, bar.Y, 0, nullptr);
            } else {
                Copy(picture, ScoreWorkPage, 0, 0, 172, bar.Y, int32_t(bar.Length + 3), 9);
            }
            Print_Counter("%d", k * bar.Value / d, bar.Value, 297, bar.Y + 2);
            // The key is left waiting, so a single press drops the sound and the delays of the
            // rest of this bar and of the second one.
            if (!Key_Waiting()) {
                Play_Score_Sample(Fetch_Score_Sample("BEEPY6.AUD"), 110);
                Animated_Delay(2);
            }
        }
        // Draws the resting bar and its exact value. This is also the only drawing for a value of
        // 0, whose loop never runs, and it covers a count that rounding left short.
        Draw_On(ScoreWorkPage, bar.Shape, int32_t(bar.Length), 172, bar.Y, 0, nullptr);
        Print_Counter("%d", bar.Value, bar.Value, 297, bar.Y + 2);
        if (!Key_Waiting()) Animated_Delay(40);
    }
}

namespace {

// One figure of the casualty scene. Action indexes Controls, Frame counts within that action, and
// Countdown is the number of scene draws left before the frame moves on.
struct Soldier {
    int32_t X;
    int32_t Y;
    const void* Shape;
    const uint8_t* Remap;
    int32_t Action;  // -1: gone
    int32_t Frame;
    int32_t Countdown;
    const DoControl* Controls;
};

constexpr int32_t SCENE_X = 266, SCENE_Y = 88, SCENE_W = 54, SCENE_H = 34;

// Draws and also advances the figures, so each call is one tick of their animation. The picture
// must still hold the clean background at the scene's own place, from which the corner is wiped
// each time.
void Draw_Scene(Soldier (&soldiers)[15])
{
    DrawBuffer* picture = Picture_Page();
    Copy(picture, picture, SCENE_X, SCENE_Y, 0, 0, SCENE_W, SCENE_H);
    for (Soldier& soldier : soldiers) {
        if (soldier.Action < 0) continue;
        const DoControl& control = soldier.Controls[soldier.Action];
        Draw_On(picture, soldier.Shape, control.Frame + soldier.Frame, soldier.X, soldier.Y, 304, soldier.Remap);
        // A countdown of 3 runs out on the fourth call, so a frame lasts four draws.
        if (--soldier.Countdown < 0) {
            soldier.Countdown = 3;
            if (++soldier.Frame >= control.Count) {
                soldier.Frame = 0;
                // An action before the deaths falls back to standing, held for a random 1 to 16
                // draws so that the figures don't move in step. A finished death removes the
                // figure for good.
                if (soldier.Action < DO_DEATH_22) {
                    soldier.Action = 0;
                    soldier.Countdown = Random_Byte() & 15;
                } else {
                    soldier.Action = -1;
                }
            }
        }
    }
    Copy(picture, ScoreWorkPage, 0, 0, SCENE_X, SCENE_Y, SCENE_W, SCENE_H);
}

// Grows the groups' bars to min(progress, value) on the scratch picture and fells the soldier the
// bar has reached. It must follow Draw_Scene, which wipes the corner, and a copy to the work page
// must follow it.
void Apply_Losses(Soldier (&soldiers)[15], const int64_t (&values)[3], int64_t progress)
{
    static const int32_t Rows[3] = {4, 16, 28};
    DrawBuffer* picture = Picture_Page();
    for (int group = 0; group < 3; ++group) {
        const int64_t v = values[group];
        if (v <= 0) continue;
        const int16_t end = int16_t(Smaller(progress, v));
        const int16_t top = int16_t(Rows[group]);
        if (picture) {
            picture->Fill_Rect(0, top, end, int16_t(top + 1), group == 0 ? 9 : 8);
            picture->Fill_Rect(1, int16_t(top + 2), int16_t(end + 1), int16_t(top + 2), 0);
            picture->Put_Pixel(end + 1, top + 1, 0);
        }
        if (v >= progress) {
            // Each soldier stands for 11 steps: progress 1-10 is row 0, 11-21 row 1, and 44 up to
            // the cap of 52 row 4. A value of 23 thus fells three of the five.
            const int64_t row = progress / 11;
            if (row > 4) continue;
            Soldier& soldier = soldiers[group * 5 + row];
            // The same progress is applied many times over, so a soldier already dying or gone
            // must not start again.
            if (soldier.Action >= DO_DEATH_22 || soldier.Action < 0) continue;
            soldier.Action = row == 0 ? DO_DEATH_22 : DO_DEATH_22 + (Random_Byte() & 3);
            soldier.Frame = 0;
            soldier.Countdown = 1;
        }
    }
}

bool Anyone_Dying(const Soldier (&soldiers)[15])
{
    for (const Soldier& soldier : soldiers) {
        if (soldier.Action >= DO_DEATH_22) return true;
    }
    return false;
}

}  // namespace

void Show_Soldier_Tally()
{
    const int64_t real[3] = {Not_Below_Zero(Score_Word(SCORE_GOODGUY_UNITS_LOST)),
                             Not_Below_Zero(Score_Word(SCORE_BADGUY_UNITS_LOST)),
                             Not_Below_Zero(Score_Word(SCORE_NEUTRAL_UNITS_LOST))};
    int64_t values[3] = {real[0], real[1], real[2]};
    const int64_t most = Larger(Larger(Larger(values[0], values[1]), values[2]), 1);
    // Scales the bars to 52 steps while the printed numbers keep the real losses: 104, 30 and 0
    // become 52, 15 and 0. A loss scaled down to 0 fells nobody, though its number still counts
    // up.
    if (most > 52) {
        for (int64_t& value : values) value = value * 52 / most;
    }
    // At least 1, as it divides below and even an empty tally has to print its zeros.
    const int64_t count = Larger(Larger(Larger(values[0], values[1]), values[2]), 1);

    const void* rifle = Fetch_Shape("E1.SHP");
    const void* civilian = Fetch_Shape("C1.SHP");
    Soldier soldiers[15];
    for (int group = 0; group < 3; ++group) {
        for (int k = 0; k < 5; ++k) {
            Soldier& soldier = soldiers[group * 5 + k];
            soldier.X = 11 + 10 * group;
            soldier.Y = 7 + 10 * k;
            soldier.Shape = group == 2 ? civilian : rifle;
            soldier.Remap = Remap_Of(group + 1);
            soldier.Action = 0;
            soldier.Frame = 0;
            soldier.Countdown = Random_Byte() & 31;
            soldier.Controls = group == 2 ? CivilianControls : E1Controls;
        }
    }
    Draw_Scene(soldiers);
    Score_Present(true);
    Animated_Delay(40);
    for (int32_t y : {180, 204, 228}) Add_Dirty_Area(ScoreDirtyAreas, 496, y, 496, y, 60, 12);

    const ScoreSample beep = Fetch_Score_Sample("BEEPY6.AUD");
    for (int64_t i = 1; i <= count; ++i) {
        for (int pass = 0; pass < 3; ++pass) {
            Draw_Scene(soldiers);
            Apply_Losses(soldiers, values, i);
            // Draw_Scene has copied the corner already, but without the bars drawn since.
            Copy(Picture_Page(), ScoreWorkPage, 0, 0, SCENE_X, SCENE_Y, SCENE_W, SCENE_H);
            for (int group = 0; group < 3; ++group) {
                // Reaches the real loss exactly at i == count; halfway through the example above
                // it shows 52 and 15.
                Print_Counter("%d", i * real[group] / count, real[group], 248, 90 + 12 * group);
            }
            if (!Key_Waiting()) Animated_Delay(3);
        }
        Play_Score_Sample(beep, 110);
    }
    if (Key_Waiting()) Keyboard::Clear();
    for (int group = 0; group < 3; ++group) Print_Counter("%d", real[group], real[group], 248, 90 + 12 * group);
    // Goes on until the last deaths have played out. It ends because a finished soldier turns to
    // -1, which Anyone_Dying doesn't count.
    do {
        Draw_Scene(soldiers);
        Apply_Losses(soldiers, values, count);
        Copy(Picture_Page(), ScoreWorkPage, 0, 0, SCENE_X, SCENE_Y, SCENE_W, SCENE_H);
        Animated_Delay(1);
    } while (Anyone_Dying(soldiers));
}

void Show_Building_Tally()
{
    DrawBuffer* picture = Picture_Page();
    // Takes the background before anything is drawn over it; every pass below restores the scene's
    // corner from this copy.
    Copy(ScoreWorkPage, picture, 0, 0, 0, 0, 320, 200);
    Animated_Delay(30);
    for (int32_t y : {256, 280, 304}) {
        Add_Dirty_Area(ScoreDirtyAreas, 528, y, 528, y, 60, 12);
        Print_Plain("0", 528, y);
    }

    const void* factory = Fetch_Shape("FACT.SHP");
    const void* fireball = Fetch_Shape("FBALL1.SHP");
    const void* commando = Fetch_Shape("VRKO.SHP");
    const int32_t factory_frames = Frame_Count(factory);
    const int32_t fireball_frames = Frame_Count(fireball);
    const DoControl& walk = CommandoControls[DO_WALK];
    for (int32_t i = 0; i <= 97; ++i) {
        Copy(picture, picture, 256, 128, 0, 0, 64, 48);
        // The factory stands whole until pass 60, shows its last but one frame to 65 and its last
        // at 66 and 67, then is no longer drawn. The fireballs start at 61 and 65, two passes a
        // frame, and cover the change.
        const int32_t frame = i < 60 ? 0 : i <= 65 ? factory_frames - 2 : factory_frames - 1;
        if (i == 60) Play_Effect(39, 255, 0, 0);
        if (i < 68) Draw_On(picture, factory, frame < 0 ? 0 : frame, 0, 0, 272, Remap_Of(4));
        if (i >= 61 && (i - 61) / 2 < fireball_frames)
            Draw_On(picture, fireball, (i - 61) / 2, 10, 10, 304, Remap_Of(5));
        if (i > 64 && (i - 64) / 2 < fireball_frames)
            Draw_On(picture, fireball, (i - 64) / 2, 50, 30, 304, Remap_Of(5));
        const int32_t step = walk.Count ? (i / 2) % walk.Count : 0;
        Draw_On(picture, commando, walk.Frame + 6 * walk.Jump + step, 32 + i, 40, 304, Remap_Of(3));
        Copy(picture, ScoreWorkPage, 0, 0, 256, 128, 64, 48);
        Score_Present(true);
        if (!Key_Waiting()) Animated_Delay(1);
    }

    const int64_t values[3] = {Not_Below_Zero(Score_Word(SCORE_GOODGUY_BUILDINGS_LOST)),
                               Not_Below_Zero(Score_Word(SCORE_BADGUY_BUILDINGS_LOST)),
                               Not_Below_Zero(Score_Word(SCORE_NEUTRAL_BUILDINGS_LOST))};
    const int64_t most = Larger(Larger(values[0], values[1]), values[2]);
    const ScoreSample beep = Fetch_Score_Sample("BEEPY6.AUD");
    for (int64_t n = 0; n <= most; ++n) {
        // A key finishes the count at once, however long it would run.
        const bool key = Key_Waiting();
        // Print_Counter caps each group at its own value, so with 3 and 8 the first stays at 3
        // while the second counts on.
        for (int group = 0; group < 3; ++group) {
            Print_Counter("%d", key ? values[group] : n, values[group], 264, 128 + 12 * group);
        }
        if (key) break;
        Play_Score_Sample(beep, 110);
        Animated_Delay(1);
    }
}
