// The dialog template "HXSETUP" and the program's string table. Positions and
// sizes are dialog units: a quarter of the font's average character width
// across, an eighth of its height down.
#pragma once

#include <cstddef>

namespace hxsetup {

enum ControlId {
    IDOK = 1,
    IDCANCEL = 2,
    ID_RESOLUTION_400 = 100,
    ID_RESOLUTION_480 = 101,
    ID_GROUP_RESOLUTION = 102,
    ID_GROUP_HARDWARE = 103,
    ID_GROUP_COMPATIBILITY = 104,
    ID_VIDEO_BACK_BUFFER = 105,
    ID_HARDWARE_FILLS = 106,
    ID_COMPATIBILITY = 107,
    ID_SOCKET = 108,
    ID_DEST_NET = 109,
    ID_GROUP_OPTIONAL = 110,
};

enum class ControlKind { GroupBox, RadioButton, CheckBox, StaticText, EditField, PushButton };

struct DialogRect {
    int X, Y, Width, Height;
};

struct TemplateControl {
    int Id;  // 0 for the static texts, which have none
    ControlKind Kind;
    const char* Text;
    DialogRect Rect;
    bool TabStop;
};

struct DialogTemplate {
    const char* Name;
    const char* Caption;
    const char* FontName;
    int FontPoints;
    int Width, Height;
    const TemplateControl* Controls;  // in template order, which is also the tab order
    std::size_t ControlCount;
};

const DialogTemplate& Setup_Template();

// The texts of the string table; an empty text for an id it does not hold.
const char* Setup_String(int id);

// The control the focus moves to from id in tab order (backwards for
// Shift+Tab), wrapping round; from nowhere (0), the first tab stop (the
// last one backwards).
int Next_Tab_Stop(int id, bool backwards = false);

// Dialog base units from the font: the pixel width of "A".."Z" "a".."z" and
// the font's line height.
struct BaseUnits {
    int X, Y;
};
BaseUnits Base_Units_From_Font(int alphabet_width, int line_height);
DialogRect Dialog_To_Pixels(const DialogRect& rect, const BaseUnits& units);

}  // namespace hxsetup
