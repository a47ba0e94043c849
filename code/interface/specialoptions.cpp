/*
 * Edits a local copy of ten flag bits through check boxes and, on OK or Escape, queues the
 * resulting word as an event instead of writing SpecialFlags itself. The on array holds the truth
 * and the boxes just show it, so the two are switched together. Afterwards the map is repainted
 * over the dialog and the former drawing page is selected again.
 */
#include "code/interface/specialoptions.h"

#include <cstdint>

#include "code/interface/button.h"
#include "code/interface/mouse.h"
#include "code/interface/optionsmenu.h"
#include "code/interface/printer.h"
#include "code/network/queue.h"
#include "library/globals.h"
#include "library/video/drawbuff.h"
#include "library/video/mouse.h"

namespace {

constexpr int ROW_COUNT = 10;
constexpr int32_t FIRST_BOX = 100, OK = 200, CANCEL = 201;

// Text is the id of the label and Bit the position of the flag in the word, counted from 0.
struct Row {
    int Text;
    int Bit;
};
const Row Rows[ROW_COUNT] = {
    {678, 4}, {602, 9}, {603, 12}, {604, 13}, {605, 11}, {607, 18}, {680, 21}, {610, 22}, {611, 23}, {655, 6},
};

}  // namespace

void Special_Options_Dialog()
{
    const uint32_t start = SpecialFlags;
    TextButton ok(OK, 37, 0x16, 47, 166);
    TextButton cancel(CANCEL, 27, 0x16, 228, 166);
    cancel.Append_To(ok);
    CheckBox* boxes[ROW_COUNT] = {};
    bool on[ROW_COUNT] = {};
    for (int i = 0; i < ROW_COUNT; ++i) {
        boxes[i] = new CheckBox(FIRST_BOX + i, 49, 39 + 10 * i);
        // Links the box into the chain headed by ok, which is what the painting and input below go
        // through.
        boxes[i]->Insert_After(ok);
        on[i] = (start >> Rows[i].Bit) & 1;
        if (on[i]) {
            boxes[i]->Switch_On();
        } else {
            boxes[i]->Switch_Off();
        }
    }
    MapScreen.Force_Cursor_Shape(0, false);
    ViewPort* old_page = Select_Drawing_Page(&VisiblePageView);

    bool redraw = true, done = false;
    while (!done) {
        // If the pass fails the loop ends without queuing anything, as with Cancel.
        if (!Dialog_Pass(redraw, DialogOrder::RESTORED_FIRST)) break;
        if (redraw) {
            redraw = false;
            Hide_Cursor();
            Draw_Dialog_Box(601, 42, 19, 236, 162);
            for (int i = 0; i < ROW_COUNT; ++i) {
                Print_Text_Id(Rows[i].Text, boxes[i]->X + 10, boxes[i]->Y, 3, 0, 0x4016);
            }
            ok.Paint_Chain(true);
            Show_Cursor();
        }

        const KeyCode key = ok.Input();
        if (key == (KN_BUTTON | OK) || key == KN_ESC) {
            // Starting from the word read on entry keeps the bits that have no row. A row with bit
            // 9 sets or clears 0x200 and leaves the rest alone.
            uint32_t word = start;
            for (int i = 0; i < ROW_COUNT; ++i) {
                const uint32_t bit = 1u << Rows[i].Bit;
                word = on[i] ? (word | bit) : (word & ~bit);
            }
            OutList.Add(GameEvent::Special(word));
            done = true;
        } else if (key == (KN_BUTTON | CANCEL)) {
            done = true;
        } else if (key) {
            // Box ids start at 100, so KN_BUTTON | 103 gives row 3. The range check drops codes
            // that belong to no box.
            const int row = int(key & ~KN_BUTTON) - FIRST_BOX;
            if (row >= 0 && row < ROW_COUNT) {
                on[row] = !on[row];
                if (on[row]) {
                    boxes[row]->Switch_On();
                } else {
                    boxes[row]->Switch_Off();
                }
            }
        }
    }

    MapScreen.Restore_Cursor_Shape();
    HiddenPage.Clear(0);
    MapScreen.Mark_Dirty(true);
    MapScreen.Paint();
    // The boxes were made with new and are freed here, while the ok button that heads their chain
    // still exists.
    for (CheckBox* box : boxes) delete box;
    Select_Drawing_Page(old_page);
}
