/*
 * Shows a window of VisibleLines rows, starting at TopIndex, on a list of text pointers. Adding
 * and removing rows attaches or detaches the two arrows and the slider, which report back through
 * Peer_Notify; the slider's value and TopIndex are kept in step from both sides. LIST_SCROLL_BAR
 * records whether the parts are in use, and the linking methods consult it to take them along.
 * ColorList keeps a second vector parallel to the lines, and CheckList writes its marks into the
 * text itself.
 */
#include "code/interface/listbox.h"

#include "code/interface/printer.h"
#include "library/video/drawbuff.h"
#include "library/video/font.h"
#include "library/video/shape.h"

namespace {

int32_t Shape_Width(const void* shape)
{
    return shape ? Get_Shape_File_Width(shape) : 0;
}

int32_t Shape_Height(const void* shape)
{
    return shape ? Get_Shape_File_Height(shape) : 0;
}

int32_t Bar_Width(const void* up, const void* down)
{
    return Shape_Width(up) > Shape_Width(down) ? Shape_Width(up) : Shape_Width(down);
}

}  // namespace

// The arrows sit at the top and bottom of the right edge and the slider fills the height between
// them. They are built here but stay out of the chain until Attach_Scroll_Bar.
ListBox::ListBox(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height, uint16_t style, const void* up_shape,
                 const void* down_shape)
    : ControlGadget(id, x, y, width, height, INPUT_LEFT_PRESS | INPUT_LEFT_RELEASE | INPUT_KEYBOARD, false),
      Style(style),
      UpButton(0, up_shape, x + width - Shape_Width(up_shape), y),
      DownButton(0, down_shape, x + width - Shape_Width(down_shape), y + height - Shape_Height(down_shape)),
      ScrollBar(0, x + width - Bar_Width(up_shape, down_shape), y + Shape_Height(up_shape),
                Bar_Width(up_shape, down_shape), height - Shape_Height(up_shape) - Shape_Height(down_shape), true)
{
    // Selects the font of this style, so that the line height is measured from it.
    Print_Text(nullptr, 0, 0, 0, 0, style);
    LineHeight = FontHeight + FontYSpacing - 1;
    // Without a font there is still a row to click.
    if (LineHeight < 1) LineHeight = 1;
    // A height of 50 with lines of 7 gives 49 / 7 = 7 rows; the pixel taken off is the top of the
    // frame.
    VisibleLines = (height - 1) / LineHeight;
}

ListBox::~ListBox()
{
    Detach_Scroll_Bar();
}

void ListBox::Unlink_Parts()
{
    // The qualified call goes straight to the Gadget version, past any override in Slider.
    ScrollBar.Gadget::Unlink();
    DownButton.Unlink();
    UpButton.Unlink();
}

LinkNode* ListBox::Insert_After(LinkNode& node)
{
    const bool shown = ListFlags & LIST_SCROLL_BAR;
    if (shown) Unlink_Parts();
    ControlGadget::Insert_After(node);
    if (shown) {
        // Each part goes in directly behind the list, so inserting them backwards leaves the order
        // up arrow, down arrow, slider.
        ScrollBar.Gadget::Insert_After(*this);
        DownButton.Insert_After(*this);
        UpButton.Insert_After(*this);
    }
    return Find_Head();
}

LinkNode* ListBox::Append_To(LinkNode& list)
{
    const bool shown = ListFlags & LIST_SCROLL_BAR;
    if (shown) Unlink_Parts();
    ControlGadget::Append_To(list);
    if (shown) {
        UpButton.Append_To(*this);
        DownButton.Append_To(*this);
        ScrollBar.Gadget::Append_To(*this);
    }
    return Find_Head();
}

LinkNode* ListBox::Prepend_To(LinkNode& list)
{
    const bool shown = ListFlags & LIST_SCROLL_BAR;
    if (shown) Unlink_Parts();
    ControlGadget::Prepend_To(list);
    if (shown) {
        ScrollBar.Gadget::Insert_After(*this);
        DownButton.Insert_After(*this);
        UpButton.Insert_After(*this);
    }
    // The list itself is now the head, so no search is needed.
    return this;
}

Gadget* ListBox::Unlink()
{
    // LIST_SCROLL_BAR stays set, so linking the list again brings its parts back with it.
    if (ListFlags & LIST_SCROLL_BAR) Unlink_Parts();
    return ControlGadget::Unlink();
}

// Returns the index of the last line. A null text adds nothing, and on an empty list the result is
// then -1.
int32_t ListBox::Append_Entry(const char* text)
{
    if (text) Lines.Append(text);
    Mark_Dirty();
    // With 7 visible rows the eighth line brings the scroll bar in. Further calls find it attached
    // and just update its range.
    if (Count() > VisibleLines) Attach_Scroll_Bar();
    if (ListFlags & LIST_SCROLL_BAR) ScrollBar.Set_Range(Count());
    return Count() - 1;
}

int32_t ListBox::Append_Entry(int number)
{
    if (number == 0) return Count() - 1;
    return ListBox::Append_Entry(Text_String(number));
}

int32_t ListBox::Remove_Entry(const char* text)
{
    Lines.Remove(text);
    if (Count() <= VisibleLines) Detach_Scroll_Bar();
    if (ListFlags & LIST_SCROLL_BAR) ScrollBar.Set_Range(Count());
    // A single line goes at a time, so one step back is enough to return to the last line; an
    // empty list ends at 0.
    if (SelectedIndex >= Count()) SelectedIndex = SelectedIndex > 0 ? SelectedIndex - 1 : 0;
    if (TopIndex >= Count()) {
        TopIndex = TopIndex > 0 ? TopIndex - 1 : 0;
        if (ListFlags & LIST_SCROLL_BAR) ScrollBar.Step(true);
    }
    return Count();
}

const char* ListBox::Selected_Text() const
{
    // As unsigned, -1 becomes 4294967295, so one comparison rejects negative indexes as well as
    // those past the end.
    if (uint32_t(SelectedIndex) >= uint32_t(Count())) return nullptr;
    return Lines[SelectedIndex];
}

const char* ListBox::Entry_Text(int32_t index) const
{
    if (Count() == 0) return nullptr;
    if (index < 0) index = 0;
    if (index > Count() - 1) index = Count() - 1;
    return Lines[index];
}

void ListBox::Select_Index(int32_t index)
{
    if (uint32_t(index) >= uint32_t(Count())) return;
    SelectedIndex = index;
    Mark_Dirty();
    if (index < TopIndex) {
        Scroll_To_Index(index);
    } else if (index >= TopIndex + VisibleLines) {
        Scroll_To_Index(index - VisibleLines + 1);
    }
}

// Returns the index selected before the call, even when the move would leave the list and is
// ignored.
int32_t ListBox::Move_Selection(int32_t delta)
{
    const int32_t old = SelectedIndex;
    Select_Index(SelectedIndex + delta);
    return old;
}

bool ListBox::Scroll_To_Index(int32_t index)
{
    const int32_t spare = Count() - VisibleLines;
    const int32_t low = spare < 0 ? spare : 0;
    // With 10 lines and 7 rows the top can go no further than 3, which keeps the last row filled.
    const int32_t high = spare > 0 ? spare : 0;
    if (index < low) index = low;
    if (index > high) index = high;
    // This also ends a report from the slider that merely repeats the current position.
    if (index == TopIndex) return false;
    TopIndex = index;
    Mark_Dirty();
    if (ListFlags & LIST_SCROLL_BAR) ScrollBar.Set_Value(index);
    return true;
}

// The slider makes the step and TopIndex copies its value. At either end the value stays the same
// and nothing is repainted.
void ListBox::Step(bool up)
{
    if (!(ListFlags & LIST_SCROLL_BAR)) return;
    const int32_t before = ScrollBar.Get_Value();
    ScrollBar.Step(up);
    if (ScrollBar.Get_Value() == before) return;
    TopIndex = ScrollBar.Get_Value();
    Mark_Dirty();
}

void ListBox::Set_Tab_Stops(const int32_t* stops, int32_t count)
{
    TabStops = stops;
    TabStopCount = stops ? count : 0;
}

bool ListBox::Attach_Scroll_Bar()
{
    // The early return keeps Width from being reduced twice; Detach_Scroll_Bar gives back exactly
    // the same amount.
    if (ListFlags & LIST_SCROLL_BAR) return false;
    ListFlags |= LIST_SCROLL_BAR;
    Mark_Dirty();
    Width -= ScrollBar.Width;
    // As peer of its parts the list hears of their use through Peer_Notify.
    UpButton.Set_Peer(this);
    DownButton.Set_Peer(this);
    ScrollBar.Set_Peer(this);
    UpButton.Insert_After(*this);
    DownButton.Insert_After(*this);
    ScrollBar.Gadget::Insert_After(*this);
    UpButton.Mark_Dirty();
    DownButton.Mark_Dirty();
    ScrollBar.Mark_Dirty();
    // The range and knob size describe the current lines before the slider is given its position.
    ScrollBar.Set_Range(Count());
    ScrollBar.Set_Knob_Size(VisibleLines);
    ScrollBar.Set_Value(TopIndex);
    return true;
}

bool ListBox::Detach_Scroll_Bar()
{
    if (!(ListFlags & LIST_SCROLL_BAR)) return false;
    ListFlags &= ~LIST_SCROLL_BAR;
    Width += ScrollBar.Width;
    Unlink_Parts();
    Mark_Dirty();
    return true;
}

void ListBox::Peer_Notify(uint32_t flags, KeyCode&, ControlGadget& control)
{
    // The slider is followed on every report, while an arrow acts when the button is released.
    if (&control == &ScrollBar) {
        Scroll_To_Index(ScrollBar.Get_Value());
        return;
    }
    if (!(flags & INPUT_LEFT_RELEASE)) return;
    if (&control == &UpButton) Step(true);
    if (&control == &DownButton) Step(false);
}

bool ListBox::Draw(bool forced)
{
    if (!Gadget::Draw(forced)) return false;
    const bool hidden = Hide_Mouse_Over(X, Y, X + Width, Y + Height);
    Draw_Frame_Box(X, Y, Width, Height, 10, true);
    for (int32_t row = 0; row < VisibleLines; ++row) {
        const int32_t line = TopIndex + row;
        if (line >= Count()) break;
        Paint_Entry(line, X + 1, Y + 1 + row * LineHeight, Width - 2, line == SelectedIndex);
    }
    Show_Mouse_After(hidden);
    return true;
}

void ListBox::Paint_Entry(int32_t index, int32_t x, int32_t y, int32_t width, bool selected)
{
    Paint_Text(Lines[index], x, y, width, selected);
}

void ListBox::Paint_Text(const char* line, int32_t x, int32_t y, int32_t width, bool selected)
{
    // Without these style bits a selected line differs by text colour alone; with them it gets a
    // filled bar and a remap flag.
    if (!(Style & 0x0006)) {
        Print_Tabbed_Text(line, x, y, selected ? 11 : 15, 0, Style, width, TabStops, TabStopCount);
        return;
    }
    uint16_t style = Style;
    if (selected) {
        Fill_Dialog_Rect(x, y, x + width - 1, y + LineHeight - 1, 140);
        style |= TPF_SELECTED_REMAP;
    } else if (!(Style & TPF_SCHEME_TABLE)) {
        style |= TPF_NORMAL_REMAP;
    }
    Print_Tabbed_Text(line, x, y, 3, 0, style, width, TabStops, TabStopCount);
}

bool ListBox::Action(uint32_t flags, KeyCode& key)
{
    // The release is consumed here: the key is cleared and the flag is withheld from the base
    // class.
    if (flags & INPUT_LEFT_RELEASE) {
        key = 0;
        ControlGadget::Action(flags & ~INPUT_LEFT_RELEASE, key);
        return true;
    }
    if (flags & INPUT_KEYBOARD) {
        if (key == KN_UP || key == KN_DOWN) {
            Move_Selection(key == KN_UP ? -1 : 1);
            key = 0;
            return ControlGadget::Action(INPUT_KEYBOARD, key);
        }
        // Other keys are left in key, and the base class is not told of a keyboard event.
        return ControlGadget::Action(flags & ~INPUT_KEYBOARD, key);
    }
    if (flags & INPUT_LEFT_PRESS) {
        int32_t line = (GadgetMouseY - Y - 1) / LineHeight + TopIndex;
        if (line > Count() - 1) line = Count() - 1;
        SelectedIndex = line;
    }
    return ControlGadget::Action(flags, key);
}

int32_t ColorList::Append_Entry(const char* text, int8_t colour)
{
    // A null text adds no line, so it must add no colour either, or the later colours would shift.
    if (text) Colours.Append(colour);
    return ListBox::Append_Entry(text);
}

int32_t ColorList::Append_Entry(int number, int8_t colour)
{
    if (number == 0) return Count() - 1;
    return ColorList::Append_Entry(Text_String(number), colour);
}

int32_t ColorList::Remove_Entry(const char* text)
{
    // The index has to be found while the line is still in the list.
    const int32_t index = Lines.Index_Of(text);
    if (index >= 0) Colours.Remove_At(index);
    return ListBox::Remove_Entry(text);
}

void ColorList::Set_Highlight_Style(uint8_t style, int32_t colour)
{
    HighlightStyle = style;
    HighlightColour = colour;
}

void ColorList::Paint_Entry(int32_t index, int32_t x, int32_t y, int32_t width, bool selected)
{
    const char* line = Lines[index];
    // Lines appended without a colour of their own are white.
    const uint8_t own = index < Colours.Used_Count() ? uint8_t(Colours[index]) : 15;
    const int32_t chosen = HighlightColour == -1 ? own : HighlightColour;
    const bool scheme = Style & 0x0006;
    // The styles with these bits fill their bar one pixel further right and down than the others.
    const int32_t bar_right = scheme ? x + width - 1 : x + width - 2;
    const int32_t bar_bottom = scheme ? y + LineHeight - 1 : y + LineHeight - 2;
    auto print = [&](int32_t colour, uint16_t style) {
        Print_Tabbed_Text(line, x, y, colour, 0, style, width, TabStops, TabStopCount);
    };
    if (!selected || HighlightStyle == 0) {
        print(own, Style);
        return;
    }
    // Style 1 recolours the text, 2 frames the line, 3 fills a bar in the highlight colour and 4
    // fills one in the line's own colour under text of a fixed colour. Any other value paints no
    // text for the selected line.
    switch (HighlightStyle) {
        case 1:
            print(chosen, uint16_t(Style | (scheme ? TPF_SELECTED_REMAP : 0)));
            break;
        case 2:
            if (LogicPage) {
                LogicPage->Draw_Rect(int16_t(x), int16_t(y), int16_t(x + width - 2), int16_t(y + LineHeight - 2),
                                     uint8_t(chosen));
            }
            print(own, Style);
            break;
        case 3:
            Fill_Dialog_Rect(x, y, bar_right, bar_bottom, uint8_t(HighlightColour));
            print(own, uint16_t(Style | (scheme ? TPF_SELECTED_REMAP : 0)));
            break;
        case 4:
            Fill_Dialog_Rect(x, y, bar_right, bar_bottom, own);
            print(scheme ? 12 : 14, Style);
            break;
        default:
            break;
    }
}

bool CheckList::Action(uint32_t flags, KeyCode& key)
{
    if (ReadOnly) return false;
    // The base class moves SelectedIndex to the clicked line first, so the toggle lands on that
    // line. In an empty list the index is -1 and Set_Check ignores it.
    const bool result = ListBox::Action(flags, key);
    if (flags & INPUT_LEFT_PRESS) Set_Check(SelectedIndex, !Has_Check_Mark(SelectedIndex));
    return result;
}

void CheckList::Set_Check(int32_t index, bool on)
{
    if (uint32_t(index) >= uint32_t(Count())) return;
    // The mark replaces the first character in the caller's own buffer, so the text needs a spare
    // character in front.
    char* line = const_cast<char*>(Lines[index]);
    // An empty line has no character to hold the mark.
    if (!line || !line[0]) return;
    line[0] = on ? 3 : ' ';
    Mark_Dirty();
}

bool CheckList::Has_Check_Mark(int32_t index) const
{
    if (uint32_t(index) >= uint32_t(Count())) return false;
    const char* line = Lines[index];
    return line && line[0] == 3;
}
