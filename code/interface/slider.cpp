/*
 * Converts between a value and screen pixels, draws the result, and turns presses and drags into
 * new values. The setters report whether anything changed, and Gauge::Action uses that to decide
 * whether its base class sees the event. Slider swaps the fixed thumb for one whose start and
 * length are cached by Recompute_Knob, so a change of range, page size or value must go through
 * the setters rather than the fields. Its own plus and minus buttons report back through
 * Peer_Notify.
 */
#include "code/interface/slider.h"

#include "code/interface/printer.h"
#include "code/shell/shapes.h"

namespace {

// A product of the 8.8 mapping, kept to 24 bits, then divided down.
int32_t Scaled(uint64_t product)
{
    // Adding 128 rounds to the nearest whole, and the cap limits the result to 65535. A product of
    // 12672 gives 12800 / 256 = 50, while 12671 gives 49.
    product += 128;
    if (product > 0xFFFFFF) product = 0xFFFFFF;
    return int32_t(product / 256);
}

}  // namespace

Gauge::Gauge(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height)
    : ControlGadget(id, x, y, width, height, INPUT_LEFT_PRESS | INPUT_LEFT_HELD | INPUT_LEFT_RELEASE, true)
{
    // The range goes first, because Maximum starts at 0 and Set_Value clamps to it.
    Gauge::Set_Range(255);
    Gauge::Set_Value(0);
    Options = GAUGE_THUMB | GAUGE_FILLED | (width > height ? uint32_t(GAUGE_HORIZONTAL) : 0u);
}

bool Gauge::Set_Range(int32_t maximum)
{
    if (maximum == Maximum) return false;
    Maximum = maximum;
    Mark_Dirty();
    return true;
}

// The upper clamp runs before the lower one, so a negative limit still ends at 0. The result tells
// whether the stored value changed, not whether the input was in range.
bool Gauge::Set_Value(int32_t value)
{
    if (value > Maximum) value = Maximum;
    if (value < 0) value = 0;
    if (value == Value) return false;
    Value = value;
    Mark_Dirty();
    return true;
}

void Gauge::Use_Thumb(bool on)
{
    if (on) {
        Options |= GAUGE_THUMB;
    } else {
        Options &= ~GAUGE_THUMB;
    }
}

// The frame takes one pixel at either end, hence the span of Length() - 2. With origin 10, length
// 102 and maximum 255, pixel 61 lies 50 into the span: 50 * 256 / 100 = 128, and 128 * 255 scales
// down to 128.
int32_t Gauge::Position_To_Value(int32_t pixel) const
{
    const int32_t span = Length() - 2;
    int32_t p = pixel - (Origin() + 1);
    if (p > span) p = span;
    if (p < 0) p = 0;
    const uint64_t fraction = span != 0 ? uint64_t(uint32_t(p)) * 256 / uint32_t(span) : uint64_t(p);
    return Scaled(fraction * uint32_t(Maximum));
}

// Counts from Origin() itself, not from the first pixel inside the frame, so it is no exact
// inverse of Position_To_Value. In a gauge with origin 10, length 102 and maximum 255, value 128
// lands on pixel 60, which reads back as 125.
int32_t Gauge::Value_To_Position(int32_t value) const
{
    const uint64_t fraction =
        Maximum != 0 ? uint64_t(uint32_t(value)) * 256 / uint32_t(Maximum) : uint64_t(uint32_t(value));
    return Origin() + Scaled(uint64_t(uint32_t(Length() - 2)) * fraction);
}

int32_t Gauge::Mouse_Along() const
{
    return (Options & GAUGE_HORIZONTAL) ? GadgetMouseX : GadgetMouseY;
}

void Gauge::Fill_Bar(int32_t from, int32_t to, uint8_t colour)
{
    if (Options & GAUGE_HORIZONTAL) {
        Fill_Dialog_Rect(from, Y + 1, to, Y + Height - 2, colour);
    } else {
        Fill_Dialog_Rect(X + 1, from, X + Width - 2, to, colour);
    }
}

bool Gauge::Draw(bool forced)
{
    if (!ControlGadget::Draw(forced)) return false;
    const bool hidden = Hide_Mouse_Over(X, Y, X + Width - 1, Y + Height - 1);
    Draw_Frame_Box(X, Y, Width, Height, 6, true);
    if (Options & GAUGE_FILLED) {
        const int32_t p = Value_To_Position(Value);
        // Value 0 maps to Origin(), which is the frame, so no bar is drawn for it.
        if (p >= Origin() + 1) Fill_Bar(Origin() + 1, p, 167);
    }
    if (Options & GAUGE_THUMB) Draw_Thumb();
    Show_Mouse_After(hidden);
    return true;
}

void Gauge::Draw_Thumb()
{
    int32_t at = Value_To_Position(Value);
    const int32_t end = Value_To_Position(Maximum);
    // Near the maximum the thumb is pulled back to stay on the frame. With origin 10 and length
    // 102, end is 110, so value 255 draws from 108 to 111, the last pixel.
    if (end < at + 4) at = end - 2;
    if (Options & GAUGE_HORIZONTAL) {
        Draw_Frame_Box(at, Y, 4, Height, 7, true);
    } else {
        Draw_Frame_Box(X, at, Width, 4, 7, true);
    }
}

bool Gauge::Action(uint32_t flags, KeyCode& key)
{
    // Without a thumb the gauge is for display: it takes the event and clears the key.
    if (!(Options & GAUGE_THUMB)) {
        key = 0;
        return true;
    }
    Capture_Process(flags);
    if ((flags & INPUT_LEFT_PRESS) || ((flags & INPUT_LEFT_HELD) && StickyGadget == this)) {
        const int32_t mouse = Mouse_Along();
        if (flags & INPUT_LEFT_PRESS) {
            const int32_t thumb = Value_To_Position(Value);
            // The distance from thumb to mouse is taken on the press and kept for the whole drag,
            // so the thumb does not jump. With the thumb at 60 for value 128, a press at 63 starts
            // with 3; pixel 60 would read 125, so the loop settles on 2.
            GrabOffset = (mouse > thumb && mouse - thumb < Thumb_Pixels()) ? mouse - thumb : 0;
            // Taking the thumb never lowers the value.
            while (GrabOffset > 0 && Position_To_Value(mouse - GrabOffset) < Value) --GrabOffset;
        }
        // With no change the base class gets empty flags and the key is cleared, so holding the
        // mouse still yields no key.
        if (!Set_Value(Position_To_Value(mouse - GrabOffset))) {
            ControlGadget::Action(0, key);
            key = 0;
            return true;
        }
        return ControlGadget::Action(flags, key);
    }
    return ControlGadget::Action(flags & ~INPUT_LEFT_HELD, key);
}

bool TriColorGauge::Set_First_Limit(int32_t value)
{
    // Out of range values are refused here, not clamped, and Maximum itself is refused too, so the
    // range has to be set before the limits.
    if (value < 0 || value >= Maximum) return false;
    FirstLimit = value;
    Mark_Dirty();
    return true;
}

bool TriColorGauge::Set_Second_Limit(int32_t value)
{
    if (value < 0 || value >= Maximum) return false;
    SecondLimit = value;
    Mark_Dirty();
    return true;
}

bool TriColorGauge::Draw(bool forced)
{
    if (!ControlGadget::Draw(forced)) return false;
    const bool hidden = Hide_Mouse_Over(X, Y, X + Width - 1, Y + Height - 1);
    Draw_Frame_Box(X, Y, Width, Height, (State & GADGET_DISABLED) ? 7 : 6, true);
    const int32_t start = Origin() + 1;
    const int32_t end = Value_To_Position(Value);
    // A band ends at its limit or at the value, whichever comes first. With origin 10, length 102,
    // maximum 255, limits 85 and 170 and value 200, the bands run 11 to 43, 44 to 76 and 77 to 88.
    const int32_t first = Value <= FirstLimit ? end : Value_To_Position(FirstLimit);
    if (first >= start) Fill_Bar(start, first, 6);
    if (Value > FirstLimit) {
        const int32_t second = Value <= SecondLimit ? end : Value_To_Position(SecondLimit);
        if (second > first) Fill_Bar(first + 1, second, 5);
        if (Value > SecondLimit && end > second) Fill_Bar(second + 1, end, 3);
    }
    if (Options & GAUGE_THUMB) Draw_Thumb();
    Show_Mouse_After(hidden);
    return true;
}

Slider::Slider(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height, bool embedded)
    : Gauge(id, x, y, width, height), SliderOptions(embedded ? uint32_t(SLIDER_EMBEDDED) : 0u)
{
    Options &= ~GAUGE_FILLED;
    if (!embedded) {
        // The buttons lie beyond the two ends of a horizontal slider and share its id. Making the
        // slider their peer is what lets Peer_Notify tell them apart by address.
        PlusButton = new ShapeButton(id, Fetch_Shape("BTN-PLUS.SHP"), x + width + 2, y);
        MinusButton = new ShapeButton(id, Fetch_Shape("BTN-MINS.SHP"), x - 6, y);
        PlusButton->Set_Peer(this);
        MinusButton->Set_Peer(this);
        PlusButton->LinkNode::Insert_After(*this);
        MinusButton->LinkNode::Insert_After(*this);
        PlusButton->Mark_Dirty();
        MinusButton->Mark_Dirty();
    }
    // The Gauge constructor ran Gauge's own setters, so the cached thumb has not been computed
    // until now.
    Set_Knob_Size(1);
    Recompute_Knob();
}

Slider::~Slider()
{
    delete PlusButton;
    delete MinusButton;
}

void Slider::Release_Buttons()
{
    // Unlinked but not deleted: the destructor still owns both buttons.
    if (PlusButton) PlusButton->Unlink();
    if (MinusButton) MinusButton->Unlink();
}

LinkNode* Slider::Insert_After(LinkNode& node)
{
    Release_Buttons();
    return Gauge::Insert_After(node);
}

LinkNode* Slider::Append_To(LinkNode& list)
{
    Release_Buttons();
    return Gauge::Append_To(list);
}

LinkNode* Slider::Prepend_To(LinkNode& list)
{
    Release_Buttons();
    return Gauge::Prepend_To(list);
}

// Start and length are fractions of the full length, frame included. For length 108, maximum 255
// and size 16 the thumb is 7 pixels, and value 239 puts its start at 101, exactly 108 - 7. The
// minimum of 4 keeps a small page visible, and the last clamp makes room for it.
void Slider::Recompute_Knob()
{
    const uint64_t length = uint32_t(Length());
    const uint64_t size_ratio = Maximum ? uint64_t(uint32_t(ThumbSize)) * 256 / uint32_t(Maximum) : uint32_t(ThumbSize);
    const uint64_t value_ratio = Maximum ? uint64_t(uint32_t(Value)) * 256 / uint32_t(Maximum) : uint32_t(Value);
    ThumbLength = Scaled(length * size_ratio);
    if (ThumbLength < 4) ThumbLength = 4;
    ThumbStart = Scaled(length * value_ratio);
    if (ThumbStart > Length() - ThumbLength) ThumbStart = Length() - ThumbLength;
}

bool Slider::Set_Range(int32_t maximum)
{
    if (!Gauge::Set_Range(maximum)) return false;
    Recompute_Knob();
    return true;
}

void Slider::Set_Knob_Size(int32_t size)
{
    // Clamped against the current Maximum, so call this after Set_Range. The size is at least 1
    // even when the range is 0.
    if (size > Maximum) size = Maximum;
    if (size < 1) size = 1;
    ThumbSize = size;
    Mark_Dirty();
    Recompute_Knob();
}

bool Slider::Set_Value(int32_t value)
{
    // The value is the start of the page, so it stops one page short of the maximum: 255 with size
    // 16 allows up to 239.
    if (value > Maximum - ThumbSize) value = Maximum - ThumbSize;
    if (!Gauge::Set_Value(value)) return false;
    Recompute_Knob();
    return true;
}

// Up means toward 0. Stepping past either end is left to the clamps in Set_Value.
void Slider::Page(bool up)
{
    Set_Value(up ? Value - ThumbSize : Value + ThumbSize);
}

void Slider::Step(bool up)
{
    Set_Value(up ? Value - 1 : Value + 1);
}

void Slider::Peer_Notify(uint32_t flags, KeyCode&, ControlGadget& control)
{
    // The step comes on release, so holding a button does not repeat it.
    if (!(flags & INPUT_LEFT_RELEASE)) return;
    if (&control == PlusButton) Step(false);
    if (&control == MinusButton) Step(true);
}

bool Slider::Draw(bool forced)
{
    if (!(SliderOptions & SLIDER_EMBEDDED)) return Gauge::Draw(forced);
    if (!ControlGadget::Draw(forced)) return false;
    const bool hidden = Hide_Mouse_Over(X, Y, X + Width - 1, Y + Height - 1);
    Draw_Frame_Box(X, Y, Width, Height, 6, true);
    Draw_Thumb();
    Show_Mouse_After(hidden);
    return true;
}

void Slider::Draw_Thumb()
{
    if (Options & GAUGE_HORIZONTAL) {
        Draw_Frame_Box(X + ThumbStart, Y, ThumbLength, Height, 7, true);
    } else {
        Draw_Frame_Box(X, Y + ThumbStart, Width, ThumbLength, 7, true);
    }
}

bool Slider::Action(uint32_t flags, KeyCode& key)
{
    if (!(flags & INPUT_LEFT_PRESS)) return Gauge::Action(flags, key);
    const int32_t start = Origin() + 1 + ThumbStart;
    const int32_t mouse = Mouse_Along();
    // A press beside the thumb pages once. Gauge::Action then gets no flags, which skips its drag
    // branch and keeps the value from also jumping to the mouse; the copy takes whatever is done
    // to the key. On each path the real key ends as 0, so the press itself returns no key code.
    KeyCode ignored = key;
    if (mouse < start) {
        Page(true);
        Gauge::Action(0, ignored);
    } else if (mouse > start + ThumbLength) {
        Page(false);
        Gauge::Action(0, ignored);
    } else {
        Gauge::Action(flags, key);
    }
    key = 0;
    return true;
}
