// Stand-ins for the score screens' animation machinery, whose own module
// replaces this file.
#include <cstring>

#include "code/interface/printer.h"
#include "code/shell/colorpair.h"
#include "code/shell/scoreanim.h"
#include "library/shell.h"
#include "library/video/drawbuff.h"

ScoreAnimation* ScoreAnimations[SCORE_ANIMATION_SLOTS] = {};
DirtyAreaList ScoreDirtyAreas{};
DrawBuffer* ScoreWorkPage = nullptr;
DrawBuffer* ScoreTextPage = nullptr;
bool ScoreSkip = false;

// Stand-in: the position, the data and a started timer of 0.
ScoreAnimation::ScoreAnimation(int32_t x, int32_t y, const void* data) : X(x), Y(y), Timer(0, 0, true), Data(data) {}

// Stand-in: the text as given.
TypedText::TypedText(int32_t x, int32_t y, const char* text, const uint8_t* colours)
    : ScoreAnimation(x, y, text ? text : ""), Colours(colours)
{
}

// Stand-in: the numbered text.
TypedText::TypedText(int32_t x, int32_t y, int number, const uint8_t* colours)
    : TypedText(x, y, Text_String(number), colours)
{
}

// Stand-in: a character a tick, drawn nowhere; leaves its slot after the last.
void TypedText::Update()
{
    const char* text = static_cast<const char*>(Data);
    if (Shown > 0 && !text[Shown - 1]) {
        for (ScoreAnimation*& slot : ScoreAnimations) {
            if (slot == this) slot = nullptr;
        }
        delete this;
        return;
    }
    ++Shown;
}

// Stand-in: the first empty slot.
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

// Stand-in: appends unless full.
void Add_Dirty_Area(DirtyAreaList& list, int32_t source_x, int32_t source_y, int32_t destination_x,
                    int32_t destination_y, int32_t width, int32_t height)
{
    if (list.Count >= DIRTY_AREA_MAX) return;
    const int32_t area[6] = {source_x, source_y, destination_x, destination_y, width, height};
    std::memcpy(list.Areas[list.Count++], area, sizeof area);
}

// Stand-in: empties the list.
void Clear_Dirty_Areas(DirtyAreaList& list) { list.Count = 0; }

// Stand-in: copies nothing.
void Restore_Dirty_Areas(DirtyAreaList&) {}

// Stand-in: Call_Back, the slots and the doubled work page shown, each tick.
int Animated_Delay(int ticks)
{
    CountdownTimer wait(0, ScoreSkip ? 0 : ticks, true);
    do {
        Call_Back();
        for (ScoreAnimation* animation : ScoreAnimations) {
            if (animation) animation->Update();
        }
        if (ScoreWorkPage) Upscale_2X(*ScoreWorkPage, HiddenPageView, nullptr);
        HiddenPageView.Blit(VisiblePageView, 0, 0, 0, 0, HiddenPageView.Width, HiddenPageView.Height, false);
    } while (wait.Time_Left() > 0);
    return 0;
}
