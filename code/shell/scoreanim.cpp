/*
 * Runs small animations from a fixed set of slots and composes each pass of the picture.
 * Animations draw on the work page or the text page. A pass lets every slot update, doubles the
 * work page into the hidden page, lays the marked text areas over it and copies the result to the
 * visible page. Waits repeat such passes tick by tick, so nothing moves unless a screen keeps
 * waiting. A finished animation is deleted by the pass that sees it finish, but its marked area
 * stays listed, which keeps its text on the picture until the list is cleared.
 */
#include "code/interface/printer.h"
#include "code/shell/scoreanim.h"

#include <cstring>
#include <vector>

#include "code/network/serialgame.h"
#include "code/network/serialmgr.h"
#include "code/network/serialsetup.h"
#include "code/shell/colorpair.h"
#include "code/shell/globals.h"
#include "code/shell/options.h"
#include "code/shell/pending.h"
#include "code/shell/shapes.h"
#include "library/keyboard.h"
#include "library/mix.h"
#include "library/shell.h"
#include "library/sound/sound.h"
#include "library/video/drawbuff.h"
#include "library/video/font.h"
#include "library/video/mouse.h"
#include "library/video/palette.h"
#include "platform/timer.h"
#include "platform/video.h"

DrawBuffer* ScoreWorkPage = nullptr;
DrawBuffer* ScoreTextPage = nullptr;
ScoreAnimation* ScoreObjs[SCORE_ANIMATION_SLOTS] = {};
bool ScoreTyping = false;
bool ScoreSkip = false;
DirtyAreaList ScoreDirtyAreas = {};

namespace {

// A missing string becomes an empty one, so the text animations can read the first character
// without testing for null.
const char* Text_Of(int number)
{
    const char* text = Text_String(number);
    return text ? text : "";
}

// One character on the text page, through a colour set or in one colour.
void Draw_Character(char character, int32_t x, int32_t y, const uint8_t* colours, uint8_t plain)
{
    if (!ScoreTextPage || !character) return;
    uint8_t set[16];
    if (colours) {
        std::memcpy(set, colours, sizeof set);
    } else {
        std::memset(set, plain, sizeof set);
    }
    // The screens' own colours stay current for the numbers they print.
    uint8_t kept[256];
    // Set_Font_Colors changes the shared ColorXlat table, so the whole table is saved here and put
    // back after the one character is drawn.
    std::memcpy(kept, ColorXlat, sizeof kept);
    Set_Font_Colors(set, 1, 15);
    const char text[2] = {character, '\0'};
    Draw_Text_In_Buffer(*ScoreTextPage, text, x, y, set[1], 0);
    std::memcpy(ColorXlat, kept, sizeof kept);
}

// The other machine of a modem game hears from us while a score screen
// waits, and what it sends meanwhile is taken off the link.
void Keep_Serial_Link(int32_t& last_send)
{
    // The caller holds last_send across passes, so a packet goes out only once more than 40 ticks
    // have passed since the last one, however often this is called.
    if (SystemClock.Time() - last_send > 40) {
        uint8_t packet[SETUP_PACKET_SIZE] = {};
        packet[0] = 'j';
        const uint32_t latency = SerialConnections.Latency();
        // Low byte first: a latency of 0x0102 is stored as 02 01 00 00.
        for (int i = 0; i < 4; ++i) packet[SETUP_RESPONSE + i] = uint8_t(latency >> (8 * i));
        packet[SETUP_KIND] = SerialLinkKind;
        SerialConnections.Direct_Send(packet, SETUP_PACKET_SIZE, 0);
        last_send = SystemClock.Time();
    }
    // At least one byte is allocated, so data() has real storage even when LargestPacket is 0. The
    // bytes received are dropped with the vector.
    std::vector<uint8_t> waiting(size_t(SerialConnections.LargestPacket > 0 ? SerialConnections.LargestPacket : 1));
    int32_t length = 0;
    SerialConnections.Direct_Receive(waiting.data(), &length);
    SerialConnections.Service();
}

// Rearms the timer for one tick whenever it answers true, so an animation that asks on every pass
// advances at most once a tick.
bool Expired(CountdownTimer& timer)
{
    if (timer.Time_Left() != 0) return false;
    timer.Set(1);
    return true;
}

// A copy clipped to both views; colour 0 left out when transparent.
void Copy_Area(ViewPort& from, ViewPort& to, int32_t sx, int32_t sy, int32_t dx, int32_t dy, int32_t width,
               int32_t height, bool transparent)
{
    if (width <= 0 || height <= 0 || !from.Owner || !to.Owner) return;
    if (from.Owner->Surface && to.Owner->Surface) {
        // 64-bit values keep the sums in the clipping below from overflowing on extreme 32-bit
        // coordinates.
        int64_t x0 = sx, y0 = sy, x1 = dx, y1 = dy, w = width, h = height;
        // A start left of or above its view moves both starts in by as much.
        auto clip = [](int64_t& start, int64_t& other, int64_t& length) {
            if (start >= 0) return;
            other -= start;
            length += start;
            start = 0;
        };
        // The first two calls cut what lies left of or above the source, the next two do the same
        // for the destination. With sx -3, dx 10 and width 20, the source start becomes 0, the
        // destination start 13 and the width 17.
        clip(x0, x1, w);
        clip(y0, y1, h);
        clip(x1, x0, w);
        clip(y1, y0, h);
        // On the right and bottom only the size shrinks. A start beyond its view gives a size of 0
        // or less, which ends the copy at the test below.
        if (x0 + w > from.Width) w = from.Width - x0;
        if (y0 + h > from.Height) h = from.Height - y0;
        if (x1 + w > to.Width) w = to.Width - x1;
        if (y1 + h > to.Height) h = to.Height - y1;
        if (w <= 0 || h <= 0) return;
        // Hardware_Blit is given surface coordinates, so each view's own offset is added to the
        // clipped starts.
        from.Hardware_Blit(to, from.XPos + int32_t(x0), from.YPos + int32_t(y0), to.XPos + int32_t(x1),
                           to.YPos + int32_t(y1), int32_t(w), int32_t(h), transparent);
        return;
    }
    // Without two surfaces the copy needs both views locked. The source is unlocked even when the
    // destination can't be locked.
    if (!from.Lock()) return;
    if (to.Lock()) {
        from.Blit(to, sx, sy, dx, dy, width, height, transparent ? 1 : 0);
        to.Unlock();
    }
    from.Unlock();
}

}  // namespace

// ------------------------------------------------------------------ kinds

ScoreAnimation::ScoreAnimation(int32_t x, int32_t y, const void* data) : XPos(x), YPos(y), Timer(0, 0, true), Data(data)
{
}

ScoreFrameAnimation::ScoreFrameAnimation(int32_t x, int32_t y, const void* shape, int32_t frames, int32_t rate)
    : ScoreAnimation(x, y, shape), FrameCount(frames), Rate(rate)
{
}

// Never reports itself done, so it turns until Delete_Score_Animations removes it. The frame
// advances before it is drawn: with four frames the order is 1, 2, 3, 0.
bool ScoreFrameAnimation::Update()
{
    if (Timer.Time_Left() != 0) return false;
    Timer.Set(Rate);
    if (++Frame >= FrameCount) Frame = 0;
    if (ScoreWorkPage) {
        // The previous drawing page is put back, since the selection is shared with whatever draws
        // next.
        ViewPort* old = Select_Drawing_Page(ScoreWorkPage);
        Draw_Shape(Data, Frame, XPos, YPos, 0, 16, nullptr, nullptr);
        Select_Drawing_Page(old);
    }
    return false;
}

// Both sounds are looked up once here, so turning the coin needs no archive search. One that isn't
// found stays null and is skipped when played.
ScoreCreditCounter::ScoreCreditCounter(int32_t x, int32_t y, const void* shape, int32_t frames, int32_t rate)
    : ScoreFrameAnimation(x, y, shape, frames, rate)
{
    const ScoreSample cash = Fetch_Score_Sample("CASHTURN.AUD");
    const ScoreSample clock = Fetch_Score_Sample("CLOCK1.AUD");
    CashSound = cash.Data;
    CashSize = cash.Size;
    ClockSound = clock.Data;
    ClockSize = clock.Size;
}

bool ScoreCreditCounter::Update()
{
    // Tested here as well as in the base class, because the base returns false either way; without
    // this test the sounds would start again on every pass between two frames.
    if (Timer.Time_Left() != 0) return false;
    ScoreFrameAnimation::Update();
    // Frame has already advanced: frames 0 to 21 tick, 22 and 23 are silent, and 24 rings.
    if (Frame <= 21) Play_Score_Sample({ClockSound, ClockSize}, 70);
    if (Frame == 24) Play_Score_Sample({CashSound, CashSize}, 70);
    return false;
}

// Source and destination are the same rectangle, as the text page and hidden page share doubled
// coordinates: a text at (30, 50) is marked at (60, 100). The area is 16 high and as wide as the
// whole text, so characters appear as they are typed.
static ScoreAnimation* Mark_Text(ScoreAnimation* animation)
{
    const char* text = static_cast<const char*>(animation->Data);
    Add_Dirty_Area(ScoreDirtyAreas, 2 * animation->XPos, 2 * animation->YPos, 2 * animation->XPos, 2 * animation->YPos,
                   2 * Text_Width(text), 16);
    return animation;
}

// Only the pointer is kept, so the text must outlive the animation.
ScoreTypedText::ScoreTypedText(int32_t x, int32_t y, const char* text, const uint8_t* colours)
    : ScoreAnimation(x, y, text ? text : ""), Colours(colours)
{
    Mark_Text(this);
}

// Delegates to the other constructor, so the row is marked once.
ScoreTypedText::ScoreTypedText(int32_t x, int32_t y, int text_number, const uint8_t* colours)
    : ScoreTypedText(x, y, Text_Of(text_number), colours)
{
}

// Settles the character lit by the previous step and lights the next one. For "AB" the first step
// lights A, the second settles A and lights B, and the third settles B with nothing left to light.
// Shown is then 3, one past the terminator's index, which is how Update_Steps knows the text is
// finished.
void ScoreTypedText::Draw_Step()
{
    const char* text = static_cast<const char*>(Data);
    // Each character cell is 6 work-page pixels wide, 12 on the text page, so p is the next
    // character's cell and p - 12 the last one's.
    const int32_t p = 2 * (XPos + 6 * Shown);
    const int32_t r = 2 * YPos;
    if (Shown > 0) {
        const char last = text[Shown - 1];
        // These three offsets match those used for lighting, so colour 12 covers the strokes left
        // in colour 15. The character in its own colours goes on last, on top of them.
        Draw_Character(last, p - 12, r - 2, nullptr, 12);
        Draw_Character(last, p - 12, r + 2, nullptr, 12);
        Draw_Character(last, p - 10, r, nullptr, 12);
        Draw_Character(last, p - 12, r, Colours, 0);
    }
    const char next = text[Shown];
    if (next) {
        Draw_Character(next, p, r - 2, nullptr, 15);
        Draw_Character(next, p, r + 2, nullptr, 15);
        Draw_Character(next, p + 2, r, nullptr, 15);
    }
    ++Shown;
}

bool ScoreTypedText::Update_Steps(int steps)
{
    const char* text = static_cast<const char*>(Data);
    // Completion is reported on the pass after the final step. Returning here also keeps Draw_Step
    // from reading beyond the terminator.
    if (Shown > 0 && text[Shown - 1] == '\0') {
        Add_Dirty_Area(ScoreDirtyAreas, 2 * XPos, 2 * YPos, 2 * XPos, 2 * YPos, 6 * Shown + 14, 16);
        return true;
    }
    // Set before the timer test, so a text still waiting for its next tick counts as typing too.
    ScoreTyping = true;
    if (!Expired(Timer)) return false;
    for (int i = 0; i < steps; ++i) {
        Draw_Step();
        // Draw_Step has just raised Shown, so the index is at least 0. Stopping at the terminator
        // matters when several steps are asked for and the text ends early.
        if (text[Shown - 1] == '\0') break;
    }
    return false;
}

bool ScoreTypedText::Update() { return Update_Steps(1); }

bool ScoreFastText::Update() { return Update_Steps(10); }

// Just the first character of the text is drawn, though the area marked is as wide as the whole
// string.
ScoreZoomCharacter::ScoreZoomCharacter(const char* text, int32_t x, int32_t y, const uint8_t* colours)
    : ScoreAnimation(x, y, text ? text : ""), Colours(colours)
{
    Mark_Text(this);
}

// Step runs from 5 down to 0 and indexes both tables, whose values are work-page pixels: step 5
// draws at x 456 with a side of 160, step 4 at x 360 with a side of 120. The call that draws step
// 1 also puts the character in its final cell and finishes.
bool ScoreZoomCharacter::Update()
{
    static const int32_t Column[6] = {0, 80, 107, 134, 180, 228};
    static const int32_t Side[6] = {6, 20, 30, 40, 60, 80};
    const char character = *static_cast<const char*>(Data);
    if (!Expired(Timer)) return false;
    // Puts the text page back where the previous, larger character stood. At step 5 there is none,
    // and Step + 1 would index past the six entries.
    if (Step != 5 && ScoreTextPage) {
        const int32_t x = 2 * Column[Step + 1], side = 2 * Side[Step + 1];
        Copy_Area(*ScoreTextPage, HiddenPageView, x, 2 * YPos, x, 2 * YPos, side, side, false);
    }
    if (Step > 0) {
        if (ScoreTextPage) {
            // The top left corner of the text page serves as a scratch cell for scaling, so
            // anything drawn there is lost. Clearing it first removes the character used before.
            ScoreTextPage->Fill_Rect(0, 0, 14, 14, 0);
            Draw_Character(character, 0, 0, Colours, 0);
            if (HiddenPageView.Lock()) {
                const int32_t side = 2 * Side[Step];
                ScoreTextPage->Scale_Blit(HiddenPageView, 0, 0, 2 * Column[Step], 2 * YPos, 10, 10, side, side, 1,
                                          nullptr);
                HiddenPageView.Unlock();
            }
        }
        --Step;
    }
    if (Step == 0) {
        Draw_Character(character, 2 * XPos, 2 * YPos, Colours, 0);
        return true;
    }
    return false;
}

// ------------------------------------------------------------------ slots

int Add_Score_Animation(ScoreAnimation* animation)
{
    if (!animation) return -1;
    for (int i = 0; i < SCORE_ANIMATION_SLOTS; ++i) {
        if (!ScoreObjs[i]) {
            // The slot now owns the animation, and passes update the slots in index order.
            ScoreObjs[i] = animation;
            return i;
        }
    }
    return -1;
}

void Delete_Score_Animations()
{
    for (ScoreAnimation*& slot : ScoreObjs) {
        delete slot;
        slot = nullptr;
    }
}

// Compares addresses without following the pointer, so it can be asked about an animation that a
// pass has already deleted.
bool Score_Animation_Live(const ScoreAnimation* animation)
{
    if (!animation) return false;
    for (const ScoreAnimation* slot : ScoreObjs) {
        if (slot == animation) return true;
    }
    return false;
}

// ---------------------------------------------------------- restore list

void Add_Dirty_Area(DirtyAreaList& list, int32_t source_x, int32_t source_y, int32_t x, int32_t y, int32_t width,
                    int32_t height)
{
    // When the list is full a new area is dropped, and its text is then not laid over the picture.
    if (list.Count < 0 || list.Count >= DIRTY_AREA_MAX) return;
    int32_t* area = list.Areas[list.Count++];
    area[0] = source_x;
    area[1] = source_y;
    area[2] = x;
    area[3] = y;
    area[4] = width;
    area[5] = height;
}

void Clear_Dirty_Areas(DirtyAreaList& list)
{
    list.Count = 0;
}

void Restore_Dirty_Areas(DirtyAreaList& list)
{
    if (!ScoreTextPage) return;
    const int32_t count = list.Count < DIRTY_AREA_MAX ? list.Count : DIRTY_AREA_MAX;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t* area = list.Areas[i];
        Copy_Area(*ScoreTextPage, HiddenPageView, area[0], area[1], area[2], area[3], area[4], area[5], true);
    }
}

// ------------------------------------------------------------------ waits

void Score_Present(bool cursor)
{
    Call_Back();
    // Cleared before the updates, so after the loop it tells whether any text was still typing in
    // this pass.
    ScoreTyping = false;
    for (ScoreAnimation*& slot : ScoreObjs) {
        if (slot && slot->Update()) {
            delete slot;
            slot = nullptr;
        }
    }
    // Doubling has to come before the text is restored, because it writes the hidden page anew and
    // would cover the text.
    if (ScoreWorkPage) Upscale_2X(*ScoreWorkPage, HiddenPageView, nullptr);
    Restore_Dirty_Areas(ScoreDirtyAreas);
    if (cursor && Mouse) Mouse->Paint_Cursor(HiddenPageView);
    Copy_Area(HiddenPageView, VisiblePageView, 0, 0, 0, 0,
              HiddenPageView.Width < VisiblePageView.Width ? HiddenPageView.Width : VisiblePageView.Width,
              HiddenPageView.Height < VisiblePageView.Height ? HiddenPageView.Height : VisiblePageView.Height, false);
    // The cursor was painted into the hidden page just for the copy. Taking it out again keeps it
    // from being left behind there.
    if (cursor && Mouse) Mouse->Remove_Cursor(HiddenPageView, 0);
    platform::Video_Update();
}

int Animated_Delay(int ticks)
{
    // F2's key code directly follows F1's.
    if (!ScoreSkip && Keyboard::Down(platform::VK_CONTROL) && Keyboard::Down(platform::VK_F1 + 1)) {
        ScoreSkip = true;
        // Drops the key presses, so they aren't taken as the answer to a later wait for a key.
        Keyboard::Clear();
    }
    Defer_Stream_Reads = 1;
    if (ScoreSkip) {
        // One pass, but never two in the same tick: the loops that wait for
        // a text to finish must see its timer run out, on any clock.
        Score_Present(true);
        TimerSystem* clock = ActiveTimerSystem;
        const int32_t now = clock ? clock->Ticks_Since_Start() : 0;
        // The clock is read afresh on each turn, so the loop ends if the timer system goes away
        // while it waits.
        while (clock && ActiveTimerSystem && ActiveTimerSystem.load()->Ticks_Since_Start() == now) {
            platform::Clock_Idle();
        }
        Defer_Stream_Reads = 0;
        return 0;
    }
    const int32_t wait = ticks < 0 ? 0 : ticks;
    TimerSystem* clock = ActiveTimerSystem;
    const int32_t start = clock ? clock->Ticks_Since_Start() : 0;
    // A pass a tick, the last one a tick before the wait ends; without a
    // clock each pass stands for a tick, so a wait still ends.
    for (int32_t pass = 1;; ++pass) {
        Score_Present(true);
        clock = ActiveTimerSystem;
        if (!clock) {
            if (pass >= wait) break;
            continue;
        }
        const int32_t now = clock->Ticks_Since_Start();
        // With a wait of 3 from tick 100, passes run at 100, 101 and 102, and the test after the
        // idle loop ends the wait at 103. A wait of 0 ends here after its single pass.
        if (now - start >= wait) break;
        while (ActiveTimerSystem && ActiveTimerSystem.load()->Ticks_Since_Start() == now) platform::Clock_Idle();
        if (!ActiveTimerSystem || ActiveTimerSystem.load()->Ticks_Since_Start() - start >= wait) break;
    }
    Defer_Stream_Reads = 0;
    return 0;
}

void Wait_For_Key_Cycling()
{
    int32_t last_send = SystemClock.Time();
    Keyboard::Clear();
    for (int pass = 0;; ++pass) {
        // Keys are thrown away for the first 20 passes, so one pressed for the previous screen
        // can't close this one. ScoreSkip isn't looked at until then either.
        if (pass < 20) {
            while (Keyboard::Check()) Keyboard::Get();
        } else if (Keyboard::Check() || ScoreSkip) {
            break;
        }
        if (GameType == 1 || GameType == 2) Keep_Serial_Link(last_send);
        Animated_Delay(1);
        // Every eighth pass moves the five colours down one entry: a b c d e becomes b c d e a, so
        // the original order returns after 40 passes. The ranges overlap, hence memmove, and the
        // first colour is saved before it is overwritten.
        if (pass % 8 == 7) {
            uint8_t first[3];
            std::memcpy(first, ScratchPalette + 233 * 3, 3);
            std::memmove(ScratchPalette + 233 * 3, ScratchPalette + 234 * 3, 4 * 3);
            std::memcpy(ScratchPalette + 237 * 3, first, 3);
            Install_Palette(ScratchPalette);
        }
    }
    // Removes the key that ended the wait, so the next reader doesn't see it.
    Keyboard::Clear();
}

// ---------------------------------------------------------------- sounds

ScoreSample Fetch_Score_Sample(const char* name)
{
    // Stays null with size 0 unless the member is found. The data pointer is handed on as it came,
    // without a copy.
    ScoreSample sample;
    void* data = nullptr;
    int32_t size = 0;
    if (name && MixArchive::Member_Offset(name, &data, nullptr, nullptr, &size) && data) {
        sample.Data = data;
        sample.Size = size;
    }
    return sample;
}

void Play_Score_Sample(const ScoreSample& sample, int volume)
{
    if (!sample.Data) return;
    int scaled = Options.Scale_Volume(volume);
    // The volume is capped at 255 in case scaling takes it higher.
    if (scaled > 255) scaled = 255;
    Start_Sample(sample.Data, 255, scaled, 0, sample.Size);
}
