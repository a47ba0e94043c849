// What the score, campaign and ending screens share: small self-running
// animations in eight slots, the restore list that lays sharp text over the
// doubled picture, and the paced wait that runs them and shows the picture
// once a tick. A screen sets ScoreWorkPage and ScoreTextPage before it
// waits and clears them when it frees the pages.
#pragma once

#include <cstdint>

#include "library/timer.h"

class DrawBuffer;

// The 320 x 200 picture, shown doubled, and the page of the visible view's
// size that text goes to at doubled coordinates.
extern DrawBuffer* ScoreWorkPage;
extern DrawBuffer* ScoreTextPage;

class ScoreAnimation {
public:
    // Text kinds also mark their row of the text page for restoring.
    ScoreAnimation(int32_t x, int32_t y, const void* data);
    virtual ~ScoreAnimation() = default;
    ScoreAnimation(const ScoreAnimation&) = delete;
    ScoreAnimation& operator=(const ScoreAnimation&) = delete;

    // Once a tick; true when the animation is done and its owner deletes it.
    virtual bool Update() { return false; }

    int32_t XPos;
    int32_t YPos;
    CountdownTimer Timer;
    const void* Data;
};

// A shape's frames in turn at (x, y) of the work page.
class ScoreFrameAnimation : public ScoreAnimation {
public:
    ScoreFrameAnimation(int32_t x, int32_t y, const void* shape, int32_t frames, int32_t rate);
    bool Update() override;

    int32_t Frame = 0;
    int32_t FrameCount;
    int32_t Rate;
};

// The turning coin: a frame animation that ticks and rings as it turns.
class ScoreCreditCounter : public ScoreFrameAnimation {
public:
    ScoreCreditCounter(int32_t x, int32_t y, const void* shape, int32_t frames, int32_t rate);
    bool Update() override;

    const void* CashSound;
    int32_t CashSize = 0;
    const void* ClockSound;
    int32_t ClockSize = 0;
};

// A text typed one character a tick, the leading one lit.
class ScoreTypedText : public ScoreAnimation {
public:
    // colours: a 16-entry font colour set that outlives the animation.
    ScoreTypedText(int32_t x, int32_t y, const char* text, const uint8_t* colours);
    ScoreTypedText(int32_t x, int32_t y, int text_number, const uint8_t* colours);
    bool Update() override;

    int32_t Shown = 0;
    const uint8_t* Colours;

protected:
    void Draw_Step();
    // Up to that many characters once the tick is due.
    bool Update_Steps(int steps);
};

// The same, up to ten characters a tick.
class ScoreFastText : public ScoreTypedText {
public:
    using ScoreTypedText::ScoreTypedText;
    bool Update() override;
};

// One character that shrinks from large to its cell at (x, y).
class ScoreZoomCharacter : public ScoreAnimation {
public:
    ScoreZoomCharacter(const char* text, int32_t x, int32_t y, const uint8_t* colours);
    bool Update() override;

    int32_t Step = 5;
    const uint8_t* Colours;
};

constexpr int SCORE_ANIMATION_SLOTS = 8;
extern ScoreAnimation* ScoreObjs[SCORE_ANIMATION_SLOTS];
// Cleared each tick, set by every text that still has characters to show.
extern bool ScoreTyping;
// Ctrl+F2 during a wait: every later wait is one pass.
extern bool ScoreSkip;

// The slot the animation took, or -1 when all are taken: it is then not
// stored and the caller still owns it.
int Add_Score_Animation(ScoreAnimation* animation);
// The same for an animation nobody waits on: deleted when no slot takes it.
inline void Add_Or_Drop(ScoreAnimation* animation)
{
    if (Add_Score_Animation(animation) < 0) delete animation;
}
// Deletes every slotted animation.
void Delete_Score_Animations();
// Whether the animation is still in a slot (a done one is deleted there).
bool Score_Animation_Live(const ScoreAnimation* animation);

constexpr int DIRTY_AREA_MAX = 128;
struct DirtyAreaList {
    // source x, source y, destination x, destination y, width, height
    int32_t Areas[DIRTY_AREA_MAX][6];
    int32_t Count;
};
extern DirtyAreaList ScoreDirtyAreas;

void Add_Dirty_Area(DirtyAreaList& list, int32_t source_x, int32_t source_y, int32_t x, int32_t y, int32_t width,
                    int32_t height);
void Clear_Dirty_Areas(DirtyAreaList& list);
// Lays the listed text-page rectangles over HiddenPageView, colour 0 left out.
void Restore_Dirty_Areas(DirtyAreaList& list);

// Runs the animations and shows the picture every tick for the ticks (one
// pass at least); answers 0.
int Animated_Delay(int ticks);
// One pass without pacing: the call-back, the animations, the doubled
// picture with its text, and the page shown; the cursor only when asked.
void Score_Present(bool cursor);

// Waits for a key while entries 233-237 of ScratchPalette cycle.
void Wait_For_Key_Cycling();

// Starts a sample from the archives at priority 255, pan 0, volume scaled by
// the options' sound volume; a missing sample plays nothing.
struct ScoreSample {
    const void* Data = nullptr;
    int32_t Size = 0;
};
ScoreSample Fetch_Score_Sample(const char* name);
void Play_Score_Sample(const ScoreSample& sample, int volume);
