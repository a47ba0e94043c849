// The scrolling list of the dialogs: rows of text the list points at but
// does not own, one of them selected, and a scroll bar of two arrows and a
// slider that joins the dialog's chain only while the rows do not fit.
// Variants colour each row or keep a check mark in its first character.
#pragma once

#include <cstdint>

#include "code/interface/slider.h"
#include "library/vector.h"

enum : uint32_t { LIST_SCROLL_BAR = 0x01 };

class ListBox : public ControlGadget {
public:
    ListBox(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height, uint16_t style, const void* up_shape,
            const void* down_shape);
    ~ListBox() override;

    // The scroll bar's parts move with the list.
    LinkNode* Insert_After(LinkNode& node) override;
    LinkNode* Append_To(LinkNode& list) override;
    LinkNode* Prepend_To(LinkNode& list) override;
    Gadget* Unlink() override;

    void Peer_Notify(uint32_t flags, KeyCode& key, ControlGadget& control) override;
    bool Draw(bool forced) override;
    bool Action(uint32_t flags, KeyCode& key) override;

    virtual int32_t Append_Entry(const char* text);
    virtual int32_t Append_Entry(int number);
    virtual bool Attach_Scroll_Bar();
    virtual void Nudge(bool up) { Step(up); }
    virtual int32_t Count() const { return Lines.Used_Count(); }
    virtual int32_t Selected_Index() const { return SelectedIndex; }
    // Null when no line is selected.
    virtual const char* Selected_Text() const;
    virtual const char* Entry_Text(int32_t index) const;
    virtual int32_t Move_Selection(int32_t delta);
    virtual int32_t Remove_Entry(const char* text);
    virtual bool Detach_Scroll_Bar();
    virtual void Select_Index(int32_t index);
    // The stops must outlive the list.
    virtual void Set_Tab_Stops(const int32_t* stops, int32_t count);
    virtual bool Scroll_To_Index(int32_t index);
    virtual void Step(bool up);
    virtual void Paint_Entry(int32_t index, int32_t x, int32_t y, int32_t width, bool selected);

    uint16_t Style = 0;
    const int32_t* TabStops = nullptr;
    int32_t TabStopCount = 0;
    DynamicVector<const char*> Lines;
    int32_t LineHeight = 1;
    int32_t VisibleLines = 0;
    uint32_t ListFlags = 0;
    ShapeButton UpButton;
    ShapeButton DownButton;
    Slider ScrollBar;
    int32_t SelectedIndex = 0;
    int32_t TopIndex = 0;

protected:
    // The text of a line as the plain list paints it.
    void Paint_Text(const char* line, int32_t x, int32_t y, int32_t width, bool selected);

private:
    void Unlink_Parts();
};

class ColorList : public ListBox {
public:
    using ListBox::ListBox;

    using ListBox::Append_Entry;
    virtual int32_t Append_Entry(const char* text, int8_t colour);
    virtual int32_t Append_Entry(int number, int8_t colour);
    int32_t Remove_Entry(const char* text) override;
    void Paint_Entry(int32_t index, int32_t x, int32_t y, int32_t width, bool selected) override;
    virtual void Set_Highlight_Style(uint8_t style, int32_t colour);

    DynamicVector<int8_t> Colours;
    uint8_t HighlightStyle = 1;
    int32_t HighlightColour = -1;  // -1: the line's own colour
};

// The first character of each line is its mark: 3 when set, a blank when
// clear; the lines must be writable.
class CheckList : public ListBox {
public:
    using ListBox::ListBox;

    bool Action(uint32_t flags, KeyCode& key) override;
    void Set_Check(int32_t index, bool on);
    bool Has_Check_Mark(int32_t index) const;

    int32_t ReadOnly = 0;
};
