// Stand-ins for the doubled screens' machinery another branch owns; the lead
// keeps that branch's bodies at merge and deletes this file.
#include <cstring>

#include "code/shell/colorpair.h"
#include "code/shell/scoreanim.h"
#include "library/shell.h"
#include "library/video/drawbuff.h"
#include "library/video/font.h"

ScoreAnimation* ScoreAnimations[SCORE_ANIMATION_SLOTS] = {};
DirtyAreaList ScreenDirtyAreas = {};
DrawBuffer* ScoreWorkPage = nullptr;
DrawBuffer* ScoreTextPage = nullptr;
bool ScoreSkip = false;

namespace {

void Remove_From_Slots(ScoreAnimation* animation)
{
    for (ScoreAnimation*& slot : ScoreAnimations) {
        if (slot == animation) slot = nullptr;
    }
}

}  // namespace

// Stand-in: stores the data and starts an empty timer.
ScoreAnimation::ScoreAnimation(int32_t x, int32_t y, const void* data) : X(x), Y(y), Data(data)
{
    Timer.Set(0, true);
}

// Stand-in: a text with its restore rectangle.
ScoreTimeTypedText::ScoreTimeTypedText(int32_t x, int32_t y, const char* text, const uint8_t* colours)
    : ScoreAnimation(x, y, text ? text : ""), Shown(0), Colours(colours)
{
    Add_Dirty_Area(ScreenDirtyAreas, 2 * x, 2 * y, 2 * x, 2 * y, 2 * Text_Width(static_cast<const char*>(Data)), 16);
}

// Stand-in: one character a tick at 6-pixel steps, done after its zero.
void ScoreTimeTypedText::Update()
{
    const char* text = static_cast<const char*>(Data);
    if (Shown > 0 && text[Shown - 1] == 0) {
        Remove_From_Slots(this);
        delete this;
        return;
    }
    if (Timer.Time_Left() > 0) return;
    Timer.Set(1, true);
    if (text[Shown] != 0 && ScoreTextPage && ScoreTextPage->Lock()) {
        const char one[2] = {text[Shown], 0};
        Set_Font_Colors(Colours, 0, 15);
        Draw_Text_In_Buffer(*ScoreTextPage, one, 2 * (X + 6 * Shown), 2 * Y, Colours[1], 0);
        ScoreTextPage->Unlock();
    }
    ++Shown;
}

// Stand-in: the typed text's steps ten at a time.
void ScoreTimeFastText::Update()
{
    const char* text = static_cast<const char*>(Data);
    if (Shown > 0 && text[Shown - 1] == 0) {
        Remove_From_Slots(this);
        delete this;
        return;
    }
    for (int i = 0; i < 10 && !(Shown > 0 && text[Shown - 1] == 0); ++i) {
        Timer.Set(0, true);
        ScoreTimeTypedText::Update();
    }
}

// Stand-in: the first free slot, 0 when none.
int Add_Score_Animation(ScoreAnimation* animation)
{
    for (int i = 0; i < SCORE_ANIMATION_SLOTS; ++i) {
        if (!ScoreAnimations[i]) {
            ScoreAnimations[i] = animation;
            return i;
        }
    }
    return 0;
}

// Stand-in: a full list ignores the rectangle.
void Add_Dirty_Area(DirtyAreaList& list, int32_t source_x, int32_t source_y, int32_t destination_x,
                    int32_t destination_y, int32_t width, int32_t height)
{
    if (list.Count >= DIRTY_AREA_MAX) return;
    int32_t* area = list.Areas[list.Count++];
    area[0] = source_x, area[1] = source_y, area[2] = destination_x, area[3] = destination_y;
    area[4] = width, area[5] = height;
}

// Stand-in: forgets every rectangle.
void Clear_Dirty_Areas(DirtyAreaList& list)
{
    list.Count = 0;
}

// Stand-in: a locked software copy, colour 0 transparent.
void Restore_Dirty_Areas(DirtyAreaList& list)
{
    if (!ScoreTextPage || !ScoreTextPage->Lock()) return;
    if (HiddenPageView.Lock()) {
        for (int i = 0; i < list.Count; ++i) {
            const int32_t* a = list.Areas[i];
            ScoreTextPage->Blit(HiddenPageView, a[0], a[1], a[2], a[3], a[4], a[5], 1);
        }
        HiddenPageView.Unlock();
    }
    ScoreTextPage->Unlock();
}

// Stand-in: at least one pass of Call_Back, the animations and the doubled page shown.
int Animated_Delay(int ticks)
{
    CountdownTimer wait(0, ScoreSkip ? 0 : ticks, true);
    do {
        Call_Back();
        for (ScoreAnimation* animation : ScoreAnimations) {
            if (animation) animation->Update();
        }
        if (ScoreWorkPage) Upscale_2X(*ScoreWorkPage, HiddenPageView, nullptr);
        Restore_Dirty_Areas(ScreenDirtyAreas);
        if (HiddenPageView.Lock()) {
            if (VisiblePageView.Lock()) {
                HiddenPageView.Blit(VisiblePageView, 0, 0, 0, 0, VisiblePageView.Width, VisiblePageView.Height, 0);
                VisiblePageView.Unlock();
            }
            HiddenPageView.Unlock();
        }
    } while (wait.Time_Left() > 0);
    return 0;
}
