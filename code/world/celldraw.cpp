/*
 * Paints one map cell in layers: ground icon, smudge, overlay, placement cursor, then flag, so
 * that later pieces cover earlier ones. The pass number picks the layers, which lets the ground be
 * drawn separately from what stands on it. Ground icons go through a helper that prefers a cached
 * hardware blit and falls back to a locked software draw. Output goes to LogicPage, clipped to the
 * tactical window.
 */
#include "code/world/celldraw.h"

#include <cstdio>

#include "code/interface/mouse.h"
#include "code/interface/printer.h"
#include "code/shell/globals.h"
#include "code/shell/pending.h"
#include "code/shell/shapes.h"
#include "code/world/cell.h"
#include "code/world/coord.h"
#include "code/world/house.h"
#include "code/world/overlay.h"
#include "code/world/smudge.h"
#include "code/world/template.h"
#include "library/video/drawbuff.h"
#include "library/video/glyphcache.h"
#include "library/video/iconset.h"
#include "library/video/shapecache.h"
#include "library/video/textwindow.h"


namespace {

// The icon at a position of a set, through the cache when the page is a
// video surface that can take a hardware blit, else drawn in software.
void Draw_Template_Icon(const void* set, int position, int x, int y)
{
    // Both routes clip to the tactical window, whose X and Width count units of 8 pixels while Y
    // and Height count single pixels.
    ViewPort* page = LogicPage;
    if (!set || !page || !page->Owner) return;
    const TextWindow& window = WindowList[TACTICAL_WINDOW];
    const int left = window.X * 8, top = window.Y, width = window.Width * 8, height = window.Height;
    DrawBuffer* owner = page->Owner;
    // The cached blit is tried only while the buffer has no lock outstanding. A negative entry
    // means the cache has no place for the icon, and control falls through to the software draw.
    if (owner->Surface && owner->LockCount == 0) {
        const int32_t entry = Get_Cached_Icon(set, position);
        if (entry >= 0) {
            // The blit targets the whole surface, so the page's own position is added to the clip
            // corner. Draw_Icon below works inside the page and gets the corner without it.
            Blit_Cached_Icon(entry, owner->Surface, x, y, page->XPos + left, page->YPos + top, width, height);
            ++CachedIconsDrawn;
            return;
        }
    }
    if (!page->Lock()) return;
    Draw_Icon(*page, set, position, x, y, nullptr, left, top, width, height);
    page->Unlock();
    ++UncachedIconsDrawn;
}

}  // namespace

// Pass 0 draws everything, pass 1 leaves out overlay, cursor and flag, and pass 2 leaves out the
// ground icon. Smudges are drawn on every pass. x and y count from the corner of the tactical
// window.
void MapCell::Draw_At(int x, int y, int pass)
{
    const int cell = Cell_Number();
    if (DebugFlag) {
        if (LogicPage && LogicPage->Lock()) {
            const TextWindow& window = WindowList[TACTICAL_WINDOW];
            const uint8_t colour = uint8_t(Table_Random_Range(1, 254));
            LogicPage->Fill_Rect(int16_t(window.X * 8 + x), int16_t(window.Y + y), int16_t(window.X * 8 + x + 23),
                                 int16_t(window.Y + y + 23), colour);
            LogicPage->Unlock();
        }
        char text[64];
        std::snprintf(text, sizeof text, "%d\r%2X%c\r%02X.%02X", cell, OccupyFlags, OccupierPtr ? '*' : ' ', Overlay,
                      OverlayData);
        Print_Format("%s", x + 12, y, 15, 0, TPF_CENTER, text);
        return;
    }

    if (pass == 0 || pass == 1) {
        // A cell without a template borrows the clear template, and Clear_Icon then chooses the
        // icon in place of TIcon.
        const TemplateType* type = TemplateType::Type_Record(TType == TEMPLATE_NONE ? TEMPLATE_CLEAR : TType);
        if (type && type->ImageData) {
            Draw_Template_Icon(type->ImageData, TType == TEMPLATE_NONE ? Clear_Icon() : TIcon, x, y);
        }
    }

    if (const SmudgeType* smudge = SmudgeType::Type_Record(Smudge)) smudge->Draw_At(x, y, SmudgeData);

    if (pass == 0 || pass == 2) {
        if (const OverlayType* overlay = OverlayType::Type_Record(Overlay)) {
            if (overlay->ImageData) {
                // TheaterShapeMode is a global read by the shape drawing, so it is put back to 0
                // at once; otherwise later shapes would be drawn in this overlay's mode.
                TheaterShapeMode = overlay->Is_Theater_Image() ? 1 : 0;
                Draw_Shape(overlay->ImageData, OverlayData, x + 12, y + 12, TACTICAL_WINDOW, 0x1030, nullptr,
                           ShapeTranslucencyTable);
                TheaterShapeMode = 0;
            }
        }
        if ((Flags & CELL_PLACEMENT) && TransIconset && LogicPage && LogicPage->Lock()) {
            // Icon 0 marks a cell that can be built on. Icon 2 marks a refusal, either of the
            // whole placement or of this cell alone.
            const int icon = MapScreen.PlacementAllowed && Is_Clear_To_Build() ? 0 : 2;
            const TextWindow& window = WindowList[TACTICAL_WINDOW];
            Draw_Icon(*LogicPage, TransIconset, icon, x, y, nullptr, window.X * 8, window.Y,
                      window.Width * 8, window.Height);
            LogicPage->Unlock();
        }
        if (Flags & CELL_FLAG) {
            const House* house = House::Find_By_Type(Owner);
            const uint8_t* remap = house ? house->RemapTable : nullptr;
            // The game frame picks one of 14 pictures, so frame 30 shows picture 2. Adding 12
            // centres the flag in the 24-pixel cell.
            Draw_Shape(Fetch_Shape("FLAGFLY.SHP"), Frame % 14, x + 12, y + 12, TACTICAL_WINDOW, 0x1120, remap,
                       ShapeTranslucencyTable);
        }
    }
}
