// The machinery of the doubled screens: a 320 x 200 work page shown doubled
// with sharp text from a full-size text page laid over it, the self-running
// animations in eight slots, and the paced wait that runs them each tick.
#pragma once

#include <cstdint>

#include "library/timer.h"

class DrawBuffer;

constexpr int SCORE_ANIMATION_SLOTS = 8;
constexpr int DIRTY_AREA_MAX = 128;

class ScoreAnimation {
public:
    ScoreAnimation(int32_t x, int32_t y, const void* data);
    virtual ~ScoreAnimation() = default;
    ScoreAnimation(const ScoreAnimation&) = delete;
    ScoreAnimation& operator=(const ScoreAnimation&) = delete;
    virtual void Update() {}

    int32_t X;
    int32_t Y;
    CountdownTimer Timer;
    const void* Data;
};

// One character a tick, in the colour set (16 indices).
class ScoreTimeTypedText : public ScoreAnimation {
public:
    ScoreTimeTypedText(int32_t x, int32_t y, const char* text, const uint8_t* colours);
    void Update() override;

    int32_t Shown;
    const uint8_t* Colours;
};

// Up to ten characters a tick.
class ScoreTimeFastText : public ScoreTimeTypedText {
public:
    using ScoreTimeTypedText::ScoreTimeTypedText;
    void Update() override;
};

extern ScoreAnimation* ScoreAnimations[SCORE_ANIMATION_SLOTS];
// The first empty slot's index; 0 and not stored when all are taken.
int Add_Score_Animation(ScoreAnimation* animation);

// Text-page rectangles copied onto the doubled picture each tick.
struct DirtyAreaList {
    int32_t Areas[DIRTY_AREA_MAX][6];
    int32_t Count;
};
extern DirtyAreaList ScreenDirtyAreas;
void Add_Dirty_Area(DirtyAreaList& list, int32_t source_x, int32_t source_y, int32_t destination_x,
                    int32_t destination_y, int32_t width, int32_t height);
void Clear_Dirty_Areas(DirtyAreaList& list);
void Restore_Dirty_Areas(DirtyAreaList& list);

// Owned by the screen that shows them; null outside it.
extern DrawBuffer* ScoreWorkPage;
extern DrawBuffer* ScoreTextPage;
// Ctrl+F2 during a wait: every later wait lasts one pass.
extern bool ScoreSkip;

int Animated_Delay(int ticks);
