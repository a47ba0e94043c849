/*
 * Describes one fixed setup dialog as constant data and answers questions about it: its template,
 * its message texts, its keyboard order and its size in pixels. The template points at the control
 * table, and Next_Tab_Stop walks that same table. For drawing, Base_Units_From_Font measures the
 * font first, and Dialog_To_Pixels then scales rectangles by the result.
 */
#include "setup/dialog_template.h"

namespace hxsetup {

namespace {

// Row order is the Tab order, so moving a row changes keyboard navigation. The labels share id 0
// and cannot be looked up by id.
const TemplateControl Controls[] = {
    {ID_GROUP_RESOLUTION, ControlKind::GroupBox, "Screen Resolution", {12, 9, 152, 43}, false},
    {ID_GROUP_HARDWARE, ControlKind::GroupBox, "Hardware Options", {12, 60, 152, 44}, false},
    {ID_GROUP_COMPATIBILITY, ControlKind::GroupBox, "Multiplayer Compatability", {12, 112, 152, 34}, false},
    {ID_GROUP_OPTIONAL, ControlKind::GroupBox, "Optional Information", {12, 155, 152, 47}, false},
    {ID_RESOLUTION_400, ControlKind::RadioButton, "640 x 400 pixels", {28, 22, 120, 12}, true},
    {ID_RESOLUTION_480, ControlKind::RadioButton, "640 x 480 pixels", {28, 34, 120, 12}, true},
    {ID_VIDEO_BACK_BUFFER, ControlKind::CheckBox, "Back buffer in Video Memory", {28, 73, 120, 12}, true},
    {ID_HARDWARE_FILLS, ControlKind::CheckBox, "Allow hardware filled blits", {28, 86, 120, 12}, true},
    {ID_COMPATIBILITY, ControlKind::CheckBox, "Compatable with DOS version 1.07", {28, 125, 128, 12}, true},
    {0, ControlKind::StaticText, "Socket Number:", {20, 169, 68, 8}, false},
    {ID_SOCKET, ControlKind::EditField, "", {88, 167, 68, 12}, true},
    {0, ControlKind::StaticText, "Destination Address:", {20, 186, 68, 8}, false},
    {ID_DEST_NET, ControlKind::EditField, "", {88, 184, 68, 12}, true},
    {IDOK, ControlKind::PushButton, "OK", {15, 215, 50, 14}, true},
    {IDCANCEL, ControlKind::PushButton, "Cancel", {108, 215, 50, 14}, true},
};

constexpr int ControlCount = int(sizeof(Controls) / sizeof(Controls[0]));

const DialogTemplate Template = {
    "HXSETUP", "HXF Windows 95 Options", "MS Sans Serif", 8, 176, 237, Controls, ControlCount,
};

// Rounded as the dialog manager's MulDiv rounds.
int Scale(int value, int numerator, int denominator)
{
    // The wide product avoids int overflow. Halves round away from zero: 15 * 6 / 4 is 22.5 and
    // gives 23, and -22.5 gives -23.
    long long product = (long long)value * numerator;
    long long half = denominator / 2;
    return int(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

}  // namespace

const DialogTemplate& Setup_Template()
{
    return Template;
}

const char* Setup_String(int id)
{
    switch (id) {
        case 200:
            return "Invalid Socket Number";
        case 201:
            return "A socket number must be a positive integer number between 0 and 16383.";
        case 202:
            return "Invalid Destination Network Address";
        case 203:
            return "A destination network address must be of the format xx.xx.xx.xx\n where xx is a hexadecimal "
                   "address (ex. 73.0F.2C.8A).";
        default:
            // An unknown id gives an empty string, not null.
            return "";
    }
}

int Next_Tab_Stop(int id, bool backwards)
{
    int at = -1;
    for (int i = 0; i < ControlCount; ++i) {
        if (id != 0 && Controls[i].Id == id) at = i;
    }
    // Stepping back by one is written as adding ControlCount - 1, so the remainder never goes
    // negative.
    int step = backwards ? ControlCount - 1 : 1;
    // An unknown id or 0 starts just outside the table, so the first step lands on the first row,
    // or on the last when going backwards.
    if (at < 0) at = backwards ? 0 : ControlCount - 1;
    // One full round at most: going back from the first radio button passes the four group boxes
    // and wraps to Cancel.
    for (int n = 0; n < ControlCount; ++n) {
        at = (at + step) % ControlCount;
        if (Controls[at].TabStop) return Controls[at].Id;
    }
    return 0;
}

BaseUnits Base_Units_From_Font(int alphabet_width, int line_height)
{
    // Averages the width of 52 letters, rounded: 338 / 26 is 13, twice the average, and (13 + 1) /
    // 2 gives 7.
    return {(alphabet_width / 26 + 1) / 2, line_height};
}

DialogRect Dialog_To_Pixels(const DialogRect& rect, const BaseUnits& units)
{
    // A horizontal unit is a quarter of the base width, a vertical one an eighth of the base
    // height. With units of 6 x 13, the OK button {15, 215, 50, 14} becomes {23, 349, 75, 23}.
    return {Scale(rect.X, units.X, 4), Scale(rect.Y, units.Y, 8), Scale(rect.Width, units.X, 4),
            Scale(rect.Height, units.Y, 8)};
}

}  // namespace hxsetup
