// Gauges: a value from 0 to a maximum shown as a bar along the longer side,
// with a thumb that the mouse drags. Values and pixels are mapped in 8.8
// fixed point, rounded by adding 128 and kept to 24 bits. The slider's
// thumb is as long as its page, clicks beside it page, and it may carry a
// plus and a minus button of its own.
#pragma once

#include <cstdint>

#include "code/interface/button.h"

enum : uint32_t {
    GAUGE_FILLED = 0x01,
    GAUGE_THUMB = 0x02,  // shown and interactive
    GAUGE_HORIZONTAL = 0x04,
};

class Gauge : public ControlGadget {
public:
    Gauge(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height);

    bool Draw(bool forced) override;
    bool Action(uint32_t flags, KeyCode& key) override;
    virtual bool Set_Range(int32_t maximum);
    virtual bool Set_Value(int32_t value);
    virtual int32_t Get_Value() const { return Value; }
    virtual void Use_Thumb(bool on);
    virtual int32_t Thumb_Pixels() const { return 8; }
    virtual void Draw_Thumb();
    virtual int32_t Position_To_Value(int32_t pixel) const;
    virtual int32_t Value_To_Position(int32_t value) const;

    uint32_t Options = 0;
    int32_t Maximum = 0;
    int32_t Value = 0;
    int32_t GrabOffset = 0;

protected:
    int32_t Origin() const { return (Options & GAUGE_HORIZONTAL) ? X : Y; }
    int32_t Length() const { return (Options & GAUGE_HORIZONTAL) ? Width : Height; }
    int32_t Mouse_Along() const;
    void Fill_Bar(int32_t from, int32_t to, uint8_t colour);
};

// Three coloured bands up to the value; no dialog makes one.
class TriColorGauge : public Gauge {
public:
    TriColorGauge(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height) : Gauge(id, x, y, width, height) {}

    bool Draw(bool forced) override;
    virtual bool Set_First_Limit(int32_t value);
    virtual bool Set_Second_Limit(int32_t value);

    int32_t FirstLimit = 0;
    int32_t SecondLimit = 0;
};

enum : uint32_t { SLIDER_EMBEDDED = 0x01 };

class Slider : public Gauge {
public:
    Slider(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height, bool embedded = false);
    ~Slider() override;

    // The plus and minus buttons are the slider's own: linking the slider
    // into a list takes them out of the chain they were built in.
    LinkNode* Insert_After(LinkNode& node) override;
    LinkNode* Append_To(LinkNode& list) override;
    LinkNode* Prepend_To(LinkNode& list) override;

    void Peer_Notify(uint32_t flags, KeyCode& key, ControlGadget& control) override;
    bool Draw(bool forced) override;
    bool Action(uint32_t flags, KeyCode& key) override;
    bool Set_Range(int32_t maximum) override;
    bool Set_Value(int32_t value) override;
    int32_t Thumb_Pixels() const override { return ThumbLength; }
    void Draw_Thumb() override;
    virtual void Set_Knob_Size(int32_t size);
    virtual void Page(bool up);
    virtual void Step(bool up);

    ShapeButton* PlusButton = nullptr;
    ShapeButton* MinusButton = nullptr;
    uint32_t SliderOptions = 0;
    int32_t ThumbSize = 1;
    int32_t ThumbLength = 0;
    int32_t ThumbStart = 0;

private:
    void Recompute_Knob();
    void Release_Buttons();
};
