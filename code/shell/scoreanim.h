// The small self-running animations of the score, map, side and ending
// screens (typed texts, counters, looping shapes) in eight slots, the
// restore list that keeps sharp text over a doubled picture, and the paced
// wait that runs them and presents the picture every tick.
#pragma once

#include <cstdint>

#include "library/timer.h"

class DrawBuffer;

class ScoreAnimation {
public:
    ScoreAnimation(int32_t x, int32_t y, const void* data);
    virtual void Update() {}
    virtual ~ScoreAnimation() = default;

    int32_t X;
    int32_t Y;
    CountdownTimer Timer;
    const void* Data;
};

// Types its text one character a tick onto the text page, and deletes
// itself once the text is complete.
class TypedText : public ScoreAnimation {
public:
    TypedText(int32_t x, int32_t y, const char* text, const uint8_t* colours);
    TypedText(int32_t x, int32_t y, int number, const uint8_t* colours);
    void Update() override;

    int32_t Shown = 0;
    const uint8_t* Colours;
};

constexpr int SCORE_ANIMATION_SLOTS = 8;
extern ScoreAnimation* ScoreAnimations[SCORE_ANIMATION_SLOTS];
// The first empty slot's index; 0 (and not stored) when all are taken.
int Add_Score_Animation(ScoreAnimation* animation);

constexpr int DIRTY_AREA_MAX = 128;
struct DirtyAreaList {
    int32_t Areas[DIRTY_AREA_MAX][6];  // source x, y, destination x, y, width, height
    int32_t Count;
};
extern DirtyAreaList ScoreDirtyAreas;
void Add_Dirty_Area(DirtyAreaList& list, int32_t source_x, int32_t source_y, int32_t destination_x,
                    int32_t destination_y, int32_t width, int32_t height);
void Clear_Dirty_Areas(DirtyAreaList& list);
void Restore_Dirty_Areas(DirtyAreaList& list);

// The screen's 320 x 200 picture, shown doubled, and its text page of the
// visible view's size; the screen owns both.
extern DrawBuffer* ScoreWorkPage;
extern DrawBuffer* ScoreTextPage;
// Ctrl+F2 held during a wait: every later wait lasts no ticks.
extern bool ScoreSkip;

// Runs the animations and presents the picture each tick, at least once; 0.
int Animated_Delay(int ticks);
