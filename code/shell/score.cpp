/*
 * Works out the end-of-mission score and runs the screen that shows it. Gather_Score copies the
 * houses' losses and harvests into ScoreRecord and returns the inputs; Compute_Score turns them
 * into percentages, a total and minutes without touching shared state. Show_Score_Screen calls the
 * two first, since its tally bars read the same record, then publishes its pages through
 * ScoreWorkPage and ScoreTextPage, types headings and counts figures up with Animated_Delay as the
 * clock, and hands the total to the hall of fame. Font, spacing and shape cache are put back
 * before it returns.
 */
#include "code/shell/score.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "code/interface/mouse.h"
#include "code/interface/printer.h"
#include "code/shell/campmap.h"
#include "code/shell/colorpair.h"
#include "code/shell/globals.h"
#include "code/shell/hallfame.h"
#include "code/shell/mainloop.h"
#include "code/shell/scoreanim.h"
#include "code/shell/shapes.h"
#include "code/shell/tallies.h"
#include "code/shell/theme.h"
#include "code/world/house.h"
#include "code/world/logic.h"
#include "code/world/object.h"
#include "code/world/scenario.h"
#include "library/keyboard.h"
#include "library/mix.h"
#include "library/movie/qsa.h"
#include "library/shell.h"
#include "library/sound/sound.h"
#include "library/video/drawbuff.h"
#include "library/video/font.h"
#include "library/video/mouse.h"
#include "library/video/palette.h"
#include "library/video/shapecache.h"

// Font colour sets of sixteen entries. Type_Text counts the rows from 1, Set_Font_Colors is given
// them from 0, so set 2 and ScoreColours[1] are the same row.
const uint8_t ScoreColours[4][16] = {
    {16, 18, 20, 22, 24, 24, 24, 24, 24, 25, 26, 27, 28, 29, 16, 31},
    {32, 34, 36, 38, 40, 40, 40, 40, 40, 41, 42, 43, 44, 45, 33, 47},
    {96, 98, 100, 102, 104, 104, 104, 104, 104, 105, 106, 107, 108, 109, 97, 111},
    {0, 0, 236, 0, 235, 0, 234, 0, 233, 0, 0, 0, 0, 0, 237, 0},
};

int32_t Score_Word(int word)
{
    if (word < 0 || word > 11) return 0;
    return ScoreRecord.*SCORE_WORDS[word];
}

void Set_Score_Word(int word, int32_t value)
{
    if (word < 0 || word > 11) return;
    ScoreRecord.*SCORE_WORDS[word] = value;
}

namespace {

int64_t Not_Below_Zero(int64_t value)
{
    return value < 0 ? 0 : value;
}

// ratio is in 256ths, and 128 is added to round: 171 gives (17100 + 128) / 256 = 67. A ratio over
// 256, such as more money left than earned, stops at 100.
int32_t Percent_Of_Ratio(uint64_t ratio)
{
    const uint64_t percent = (ratio * 100 + 128) / 256;
    return percent > 100 ? 100 : int32_t(percent);
}

}  // namespace

ScoreResult Compute_Score(const ScoreInputs& in)
{
    ScoreResult result{};
    // At least 1, so the division below cannot be by zero. 30 survivors and 10 losses give 30 *
    // 256 / 40 = 192, which is 75 percent.
    const uint64_t survivors = uint64_t(in.Survivors < 1 ? 1 : in.Survivors);
    const uint64_t lost = uint64_t(Not_Below_Zero(in.GoodGuyUnitsLost) + Not_Below_Zero(in.GoodGuyBuildingsLost));
    result.Leadership = Percent_Of_Ratio(survivors * 256 / (survivors + lost));

    // The 1 on both sides keeps the divisor above zero: 2000 left of 4000 gives 2001 * 256 / 4001
    // = 128, which is 50 percent.
    const uint64_t money = uint64_t(Not_Below_Zero(in.Money)) + 1;
    const uint64_t earned = uint64_t(Not_Below_Zero(in.Harvested) + Not_Below_Zero(in.InitialCredits)) + 1;
    uint64_t ratio = money * 256 / earned;
    if (ratio == 0) ratio = 1;
    result.Economy = Percent_Of_Ratio(ratio);

    // Leadership 75 and economy 50 make (3000 + 700 + 4600) / 100 = 83; two full percentages make
    // 100. At build level 4 the 83 becomes 83 * 5 = 415.
    int64_t total = (40 * int64_t(result.Leadership) + 14 * int64_t(result.Economy) + 4600) / 100;
    if (total < 1) total = 1;
    total *= Not_Below_Zero(in.BuildLevel) + 1;
    result.Total = total > INT32_MAX ? INT32_MAX : int32_t(total);
    // 3600 units of mission time go to the minute, and a minute begun counts: 7199 gives 2, and 0
    // gives 1.
    result.Minutes = int32_t(Not_Below_Zero(in.MissionTime) / 3600 + 1);
    return result;
}

// Fills ScoreRecord before reading it back, as the tally bars use the record after this returns. A
// house that does not exist counts as 0; without a player house the money fields keep their
// defaults.
ScoreInputs Gather_Score(int side)
{
    const House* bad = House::Find_By_Type(HOUSE_BADGUY);
    const House* good = House::Find_By_Type(HOUSE_GOODGUY);
    const House* neutral = House::Find_By_Type(HOUSE_NEUTRAL);
    Set_Score_Word(SCORE_BADGUY_UNITS_LOST, bad ? bad->UnitsLost : 0);
    Set_Score_Word(SCORE_GOODGUY_UNITS_LOST, good ? good->UnitsLost : 0);
    Set_Score_Word(SCORE_NEUTRAL_UNITS_LOST, neutral ? neutral->UnitsLost : 0);
    Set_Score_Word(SCORE_BADGUY_BUILDINGS_LOST, bad ? bad->BuildingsLost : 0);
    Set_Score_Word(SCORE_GOODGUY_BUILDINGS_LOST, good ? good->BuildingsLost : 0);
    Set_Score_Word(SCORE_NEUTRAL_BUILDINGS_LOST, neutral ? neutral->BuildingsLost : 0);
    Set_Score_Word(SCORE_BADGUY_HARVESTED, bad ? bad->Harvested : 0);
    Set_Score_Word(SCORE_GOODGUY_HARVESTED, good ? good->Harvested : 0);

    ScoreInputs in;
    for (int i = 0; i < Logic.Count(); ++i) {
        const GameObject* object = Logic[i];
        if (object && object->Owner() == side) ++in.Survivors;
    }
    in.GoodGuyUnitsLost = Score_Word(SCORE_GOODGUY_UNITS_LOST);
    in.GoodGuyBuildingsLost = Score_Word(SCORE_GOODGUY_BUILDINGS_LOST);
    if (PlayerHouse) {
        const int64_t money = int64_t(PlayerHouse->Davezozo) + PlayerHouse->Credits;
        in.Money = money > INT32_MAX ? INT32_MAX : money < INT32_MIN ? INT32_MIN : int32_t(money);
        in.InitialCredits = PlayerHouse->InitialCredits;
    }
    in.Harvested = Score_Word(side == HOUSE_BADGUY ? SCORE_BADGUY_HARVESTED : SCORE_GOODGUY_HARVESTED);
    in.BuildLevel = BuildLevel;
    in.MissionTime = Score_Word(SCORE_MISSION_TIME);
    return in;
}

namespace {

void Type_Text(int number, int32_t x, int32_t y, int set)
{
    ScoreAnimation* text = new (std::nothrow) ScoreTypedText(x, y, number, ScoreColours[set - 1]);
    // A negative answer means the text was not taken and is still ours to delete; an accepted one
    // belongs to the animation slots.
    if (text && Add_Score_Animation(text) < 0) delete text;
}

void Draw_Into_Work_Page()
{
    if (ScoreWorkPage) Select_Drawing_Page(ScoreWorkPage);
}

}  // namespace

void Show_Score_Screen()
{
    const int side = PlayerHouse && PlayerHouse->Class_Id() == HOUSE_BADGUY ? 1 : 0;
    HallOfFame fame("HALLFAME.DAT");
    const int32_t spacing = FontXSpacing;
    const char* const pair_file = side ? "SVUDPAL1.PAL" : "SCORPAL1.PAL";
    // Leaves before the pages, the font spacing or the shape cache are changed, so nothing needs
    // putting back.
    if (Hidden_Special_Mode()) return;

    const ScoreResult score = Compute_Score(Gather_Score(side));

    DrawBuffer* work = new DrawBuffer(320, 200, nullptr, 320 * 200);
    DrawBuffer* text = new DrawBuffer(VisiblePageView.Width, VisiblePageView.Height, nullptr,
                                      VisiblePageView.Width * VisiblePageView.Height);
    // MovieBuffer is borrowed when it exists. own_picture is null then, so the delete at the end
    // never frees the shared buffer.
    DrawBuffer* own_picture = MovieBuffer ? nullptr : new DrawBuffer(320, 200, nullptr, 320 * 200);
    DrawBuffer* picture = MovieBuffer ? MovieBuffer : own_picture;
    ScoreWorkPage = work;
    ScoreTextPage = text;
    if (text) text->Clear(0);
    Clear_Dirty_Areas(ScoreDirtyAreas);
    Disable_Shape_Cache();
    ScoreSkip = false;
    FontXSpacing = 0;
    MapScreen.Default_Cursor(0, false);
    Music.Request_Song(34);

    if (VisiblePageView.Lock()) {
        VisiblePageView.Clear(0);
        VisiblePageView.Unlock();
    }
    if (work) work->Clear(0);
    if (picture) picture->Clear(0);
    if (Mouse) Mouse->Remove_Cursor(HiddenPageView, 0);
    if (HiddenPage.Lock()) {
        HiddenPage.Clear(0);
        HiddenPage.Unlock();
    }
    // Black first, so that drawing and upscaling the opening picture stays unseen until the fade
    // below.
    Install_Palette(BlackPalette);
    if (picture) Select_Drawing_Page(picture);

    const ScoreSample country = Fetch_Score_Sample("COUNTRY4.AUD");
    const ScoreSample sfx = Fetch_Score_Sample("SFX4.AUD");
    const ScoreSample beep = Fetch_Score_Sample("BEEPY6.AUD");
    const void* bar_yellow = side ? nullptr : Fetch_Shape("BAR3YLW.SHP");
    const void* bar_red = side ? nullptr : Fetch_Shape("BAR3RED.SHP");
    const void* old_font = Set_Current_Font(Font12GreenGrad);
    Call_Back();
    if (Mouse) Mouse->Hide_Cursor();

    QSAAnimation* anim =
        Open_QSA_Animation(side ? "SCRSCN1.QSA" : "S-ZUZIN2.QSA", nullptr, 0, QSA_OPEN_NO_FRAME_BUFFER, ScratchPalette);
    if (anim && picture) Draw_QSA_Frame(anim, *picture, 1, 0, 0);
    if (picture && work) picture->Blit(*work, 0, 0, 0, 0, 320, 200, 0);

    Scale_Palette(ScratchPalette, 30, 30, 30, 63);
    ColorPairPalette = ScratchPalette;
    ColorPairStale = 1;
    Load_Color_Pair_Table(pair_file);
    if (work) Upscale_2X(*work, VisiblePageView, pair_file);
    Fade_Toward_Palette(ScratchPalette, 7, Call_Back);

    Play_Score_Sample(country, 90);
    if (anim) {
        const int32_t count = Get_QSA_Frame_Count(anim);
        Defer_Stream_Reads = 1;
        for (int32_t frame = 1; frame < count; ++frame) {
            if (work) Draw_QSA_Frame(anim, *work, frame, 0, 0);
            Animated_Delay(2);
            Defer_Stream_Reads = 1;
        }
        Defer_Stream_Reads = 0;
        Close_QSA_Animation(anim);
    }

    // These go straight into the first three slots, so they come before the first Type_Text, which
    // could otherwise have a text in one of them, lost when overwritten.
    ScoreObjs[0] = new (std::nothrow) ScoreFrameAnimation(233, 2, Fetch_Shape("TIME.SHP"), 30, 4);
    ScoreObjs[1] = new (std::nothrow) ScoreFrameAnimation(4, 97, Fetch_Shape("HISCORE1.SHP"), 10, 4);
    ScoreObjs[2] = new (std::nothrow) ScoreFrameAnimation(8, 172, Fetch_Shape("HISCORE2.SHP"), 10, 4);

    if (side && picture && work) {
        ViewPort* kept = Select_Drawing_Page(picture);
        Draw_Shape(Fetch_Shape("LOGOS.SHP"), 1, 0, 0, 0, 16, nullptr, nullptr);
        Select_Drawing_Page(kept);
        Dissolve_Copy(0, 0, 128, 88, *picture, *work, 1, false);
    }

    Draw_Into_Work_Page();
    Type_Text(581, 200, 3, 1);
    Type_Text(582, 182, 26, 1);
    Type_Text(583, 182, 38, 1);
    Type_Text(584, 182, 50, 1);
    Play_Score_Sample(sfx, 120);
    Animated_Delay(13);

    // Dirty areas are in screen coordinates, twice the work page's: the counter printed at 264, 26
    // is covered from 528, 52.
    Add_Dirty_Area(ScoreDirtyAreas, 528, 52, 528, 52, 48, 12);
    Add_Dirty_Area(ScoreDirtyAreas, 528, 76, 528, 76, 48, 12);
    Add_Dirty_Area(ScoreDirtyAreas, 528, 100, 528, 100, 48, 12);
    Add_Dirty_Area(ScoreDirtyAreas, 550, 18, 550, 18, 64, 12);
    Keyboard::Clear();
    Set_Font_Colors(ScoreColours[0], 0, 15);
    const int32_t best = score.Leadership > score.Economy ? score.Leadership : score.Economy;
    int32_t shown = 0;
    // Leadership counts from pass 0, economy from 30 and the total from 60, so the last pass, 160,
    // gives them 160, 130 and 100 steps.
    for (int32_t l = 0; l <= 160; ++l) {
        Print_Counter("%3d%%", l, score.Leadership, 264, 26);
        if (l >= 30) Print_Counter("%3d%%", l - 30, score.Economy, 264, 38);
        if (l >= 60) {
            Print_Counter("%3d", shown, score.Total, 264, 50);
            // The step drops the remainder: a total of 415 rises by 4 to 400, and one below 100
            // stays at 0. The print after the loop puts the exact total up.
            shown += score.Total / 100;
        }
        Print_Elapsed_Time(score.Minutes);
        Animated_Delay(1);
        Play_Score_Sample(beep, 60);
        // A key jumps to 158, and the increment leaves two more passes, 159 and 160. With a best
        // of 75 this works up to pass 69; keys pressed later are not taken here.
        if (Keyboard::Check() && l < best - 5) {
            Keyboard::Clear();
            l = 158;
        }
    }
    Print_Counter("%3d", score.Total, score.Total, 264, 50);

    Animated_Delay(60);
    if (side) Show_Credits_Tally(side, 1);
    Animated_Delay(60);

    Draw_Into_Work_Page();
    Play_Score_Sample(sfx, 90);
    Type_Text(585, side ? 146 : 144, side ? 90 : 78, 2);
    Animated_Delay(9);
    if (side) {
        Type_Text(586, 200, 114, 2);
        Animated_Delay(4);
    }
    Type_Text(587, side ? 224 : 150, 90, 2);
    Type_Text(595, side ? 224 : 150, 102, 2);
    Animated_Delay(6);

    Set_Font_Colors(ScoreColours[1], 0, 15);
    if (side) {
        Show_Soldier_Tally();
    } else {
        Show_Tally_Bars(bar_yellow, bar_red,
                        Score_Word(SCORE_GOODGUY_UNITS_LOST) + Score_Word(SCORE_NEUTRAL_UNITS_LOST),
                        Score_Word(SCORE_BADGUY_UNITS_LOST), 88);
    }

    Draw_Into_Work_Page();
    Play_Score_Sample(sfx, 90);
    if (side) {
        Type_Text(589, 146, 128, 1);
        Type_Text(590, 146, 136, 1);
        Animated_Delay(9);
        Type_Text(586, 200, 152, 1);
        Animated_Delay(4);
    } else {
        Type_Text(588, 144, 126, 1);
        Animated_Delay(9);
    }
    Type_Text(587, side ? 224 : 150, side ? 128 : 138, 1);
    Type_Text(595, side ? 224 : 150, side ? 140 : 150, 1);
    Animated_Delay(7);

    if (side) {
        Animated_Delay(6);
        Set_Font_Colors(ScoreColours[0], 0, 15);
        Show_Building_Tally();
    } else {
        Show_Tally_Bars(bar_yellow, bar_red,
                        Score_Word(SCORE_GOODGUY_BUILDINGS_LOST) + Score_Word(SCORE_NEUTRAL_BUILDINGS_LOST),
                        Score_Word(SCORE_BADGUY_BUILDINGS_LOST), 136);
    }

    // Waits for the last typed heading, since the credits tally and the hall of fame heading come
    // after it; the delay runs at least once even when nothing is typing.
    do {
        Animated_Delay(1);
    } while (ScoreTyping);
    if (Keyboard::Check()) Keyboard::Clear();
    if (!side) Show_Credits_Tally(side, 1);

    Play_Score_Sample(sfx, 90);
    Type_Text(591, 28, 110, 3);
    Animated_Delay(9);

    fame.Run(score.Total, ScenarioNumber, picture);

    Keyboard::Clear();
    Delete_Score_Animations();
    Fade_Toward_Palette(BlackPalette, 7, Call_Back);
    if (VisiblePageView.Lock()) {
        VisiblePageView.Clear(0);
        VisiblePageView.Unlock();
    }
    if (Mouse) Mouse->Show_Cursor();
    Music.Request_Song(-1);
    Fade_Toward_Palette(BlackPalette, 7, Call_Back);
    if (VisiblePageView.Lock()) {
        VisiblePageView.Clear(0);
        VisiblePageView.Unlock();
    }
    // Installed after the clearing, or the score picture would flash up in the game's colours.
    Install_Palette(GamePalette);
    Set_Current_Font(old_font);
    FontXSpacing = spacing;
    ScoreSkip = false;
    // Moves drawing off the picture and the work page before they are deleted; the two page
    // pointers are cleared for the same reason.
    Select_Drawing_Page(&VisiblePageView);
    ScoreWorkPage = nullptr;
    ScoreTextPage = nullptr;
    delete work;
    delete text;
    delete own_picture;
    Clear_Dirty_Areas(ScoreDirtyAreas);
    Restore_Shape_Cache();
}
