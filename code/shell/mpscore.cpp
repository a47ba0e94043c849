/*
 * Shows the multiplayer results over an animated background. The background is drawn into a 320 x
 * 200 work page, doubled onto the screen and faded in, and its frames then run to the end. After
 * that one row per named player is typed out, with short waits between the texts. The texts are
 * animations that keep pointers to their strings, and the two score pages are shared through
 * globals. The closing steps therefore delete the animations first, then detach the pages and free
 * them, and finally put back the font, spacing, palette and cursor.
 */
#include "code/shell/mpscore.h"

#include <cstdio>
#include <new>

#include "code/interface/mouse.h"
#include "code/interface/printer.h"
#include "code/shell/colorpair.h"
#include "code/shell/globals.h"
#include "code/shell/scoreanim.h"
#include "code/shell/theme.h"
#include "code/world/score.h"
#include "library/globals.h"
#include "library/movie/qsa.h"
#include "library/shell.h"
#include "library/video/drawbuff.h"
#include "library/video/font.h"
#include "library/video/mouse.h"
#include "library/video/palette.h"

const uint8_t MultiplayerScoreColours[7][16] = {
    {0, 5, 238, 241, 242, 242, 242, 242, 242, 0, 0, 0, 0, 0, 125, 0},
    {0, 34, 36, 38, 40, 40, 40, 0, 40, 0, 0, 0, 0, 0, 32, 0},
    {0, 2, 10, 11, 11, 11, 11, 0, 11, 0, 0, 0, 0, 0, 9, 0},
    {0, 209, 210, 211, 212, 212, 212, 0, 212, 0, 0, 0, 0, 0, 208, 0},
    {0, 18, 20, 22, 24, 24, 24, 0, 24, 0, 0, 0, 0, 0, 16, 0},
    {0, 202, 203, 204, 205, 205, 205, 0, 205, 0, 0, 0, 0, 0, 200, 0},
    {0, 236, 235, 234, 233, 233, 233, 0, 233, 0, 0, 0, 0, 0, 237, 0},
};

namespace {

// Once Add_Score_Animation accepts the object it is no longer this method's to delete; a negative
// answer means it was refused and must be freed here. The text is not copied here, so it has to
// outlive the animation.
void Type(const char* text, int32_t x, int32_t y, const uint8_t* colours)
{
    ScoreAnimation* typed = new (std::nothrow) ScoreTypedText(x, y, text, colours);
    if (typed && Add_Score_Animation(typed) < 0) delete typed;
}

void Clear_Visible()
{
    if (VisiblePageView.Lock()) {
        VisiblePageView.Clear(0);
        VisiblePageView.Unlock();
    }
}

}  // namespace

void Multiplayer_Score_Screen()
{
    // Saved with the font further down, since both are global and the rest of the program expects
    // its own values back.
    const int32_t spacing = FontXSpacing;
    FontXSpacing = 0;
    MapScreen.Default_Cursor(0, false);
    Music.Request_Song(34);

    DrawBuffer* work = new DrawBuffer(320, 200, nullptr, 320 * 200);
    DrawBuffer* text = new DrawBuffer(VisiblePageView.Width, VisiblePageView.Height, nullptr,
                                      VisiblePageView.Width * VisiblePageView.Height);
    ScoreWorkPage = work;
    ScoreTextPage = text;
    Clear_Dirty_Areas(ScoreDirtyAreas);
    if (MovieBuffer) MovieBuffer->Clear(0);
    if (work) work->Clear(0);
    if (HiddenPage.Lock()) {
        HiddenPage.Clear(0);
        HiddenPage.Unlock();
    }
    if (text) text->Clear(0);
    Install_Palette(BlackPalette);

    QSAAnimation* anim = Open_QSA_Animation("MLTIPLY3.QSA", nullptr, 0, QSA_OPEN_NO_FRAME_BUFFER, ScratchPalette);
    if (Mouse) Mouse->Hide_Cursor();
    Clear_Visible();
    // Marks the colour-pair table for rebuilding from ScratchPalette before the first doubling.
    // Only the pointer is stored, so the scaling on the next lines is still taken into account.
    ColorPairStale = 1;
    ColorPairPalette = ScratchPalette;
    Scale_Palette(ScratchPalette, 30, 30, 30, 63);
    if (anim && work) Draw_QSA_Frame(anim, *work, 1, 0, 0);
    // The black palette is still installed, so the first picture is put up unseen and then appears
    // through the fade.
    if (work) Upscale_2X(*work, VisiblePageView, "MULTSCOR.PAL");
    Fade_Toward_Palette(ScratchPalette, 7, Call_Back);
    if (anim) {
        const int32_t count = Get_QSA_Frame_Count(anim);
        for (int32_t frame = 1; frame < count; ++frame) {
            if (work) Draw_QSA_Frame(anim, *work, frame, 0, 0);
            Animated_Delay(2);
        }
        Close_QSA_Animation(anim);
    }

    const void* old_font = Set_Current_Font(Font12GreenGrad);
    Call_Back();
    if (work) Select_Drawing_Page(work);

    MultiplayerScoreTable& table = MPlayerScores;
    const int32_t index = table.Column();
    // Four games are stored but only three columns fit, so the oldest drops out: kills of 5, 2, 7,
    // 4 become 2, 7, 4, 4 and the first three are shown. This changes MPlayerScores itself, not a
    // copy.
    if (index == 3) {
        for (MPlayerScore& record : table.Records) {
            for (int slot = 0; slot < 3; ++slot) record.Kills[slot] = record.Kills[slot + 1];
        }
    }
    // Each number is a text of its own: a typed text reads it every tick.
    char numbers[SCORE_RECORD_MAX][4][16] = {};
    int row = 0;
    for (int r = 0; r < SCORE_RECORD_MAX; ++r) {
        MPlayerScore& record = table.Records[r];
        // Unused records take no line, as row advances only for a named player: the lines shown
        // lie at y 41, 53, 65 and so on.
        if (!record.Name[0]) continue;
        record.Name[sizeof record.Name - 1] = '\0';
        // A colour outside 0 to 5 falls back to the first set; set 6 is kept for the closing
        // message.
        const int colour = record.Colour >= 0 && record.Colour < 6 ? record.Colour : 0;
        const uint8_t* colours = MultiplayerScoreColours[colour];
        const int32_t y = 41 + 12 * row++;
        Type(record.Name, 15, y, colours);
        Animated_Delay(20);
        std::snprintf(numbers[r][0], sizeof numbers[r][0], "%d", record.Wins);
        Type(numbers[r][0], 118, y, colours);
        Animated_Delay(6);
        // Index 0 gives one column, 1 gives two, and 2 or 3 give three, at x 225, 249 and 273. A
        // negative count leaves its column blank without moving the others.
        for (int slot = 0; slot <= (index < 2 ? index : 2); ++slot) {
            if (record.Kills[slot] < 0) continue;
            std::snprintf(numbers[r][slot + 1], sizeof numbers[r][slot + 1], "%d", record.Kills[slot]);
            Type(numbers[r][slot + 1], 225 + 24 * slot, y, colours);
            Animated_Delay(6);
        }
    }
    Type(Text_String(577), 90, 185, MultiplayerScoreColours[6]);
    Wait_For_Key_Cycling();

    // Has to come before the pages are freed and the numbers array goes out of scope, since the
    // texts refer to that array.
    Delete_Score_Animations();
    Music.Request_Song(-1);
    Fade_Toward_Palette(BlackPalette, 7, Call_Back);
    Clear_Visible();
    // Installed only after the screen is cleared, so the score picture never shows in the game's
    // colours.
    Install_Palette(GamePalette);
    // Moves drawing off the work page before that page is deleted.
    Select_Drawing_Page(&VisiblePageView);
    ScoreWorkPage = nullptr;
    ScoreTextPage = nullptr;
    delete work;
    delete text;
    Clear_Dirty_Areas(ScoreDirtyAreas);
    Set_Current_Font(old_font);
    FontXSpacing = spacing;
    ScoreSkip = false;
    if (Mouse) Mouse->Show_Cursor();
}
