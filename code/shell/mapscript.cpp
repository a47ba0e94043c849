/*
 * Plays the campaign map between missions as a chain of stages that share one CampaignMapRun.
 * Map_Set_Up opens the animations and creates the two shared pages, the grey, colouring, zoom and
 * region stages play in turn, Map_Prompts asks for a choice, one of the two closing stages shows
 * the country, and Map_Tear_Down releases what is left. Pictures are composed at 320 by 200 on
 * run.Picture and ScoreWorkPage and doubled for the screen, while text sits on ScoreTextPage at
 * screen size, so its coordinates are twice those of the picture. The stages must keep their
 * order, because each uses pages and palettes the earlier ones prepared.
 */
#include "code/shell/mapscript.h"

#include <cstring>

#include "code/interface/printer.h"
#include "code/shell/campmap.h"
#include "code/shell/colorpair.h"
#include "code/shell/countrybox.h"
#include "code/shell/effects.h"
#include "code/shell/globals.h"
#include "code/shell/options.h"
#include "code/shell/picture.h"
#include "code/shell/scoreanim.h"
#include "code/shell/shapes.h"
#include "code/shell/theme.h"
#include "library/globals.h"
#include "library/keyboard.h"
#include "library/mix.h"
#include "library/movie/qsa.h"
#include "library/shell.h"
#include "library/sound/sound.h"
#include "library/video/ddraw.h"
#include "library/video/drawbuff.h"
#include "library/video/font.h"
#include "library/video/mouse.h"
#include "library/video/palette.h"

namespace {

constexpr int MAP_THEME = 35;

// A file that did not open counts as 0 frames, so the stages' loops pass over it.
int Frames(const QSAAnimation* animation)
{
    return animation ? Get_QSA_Frame_Count(animation) : 0;
}

// A frame the file does not have is not drawn.
void Draw_Frame(QSAAnimation* animation, ViewPort& page, int frame)
{
    if (animation && frame >= 0 && frame < Get_QSA_Frame_Count(animation)) Draw_QSA_Frame(animation, page, frame, 0, 0);
}

// The caller's pointer is cleared through the reference, which lets Map_Tear_Down close everything
// again without knowing how far the stages got.
void Close(QSAAnimation*& animation)
{
    if (animation) Close_QSA_Animation(animation);
    animation = nullptr;
}

// The defaults copy a whole 320 by 200 picture to the top left corner.
void Copy_Page(DrawBuffer& from, ViewPort& to, int x = 0, int y = 0, int width = 320, int height = 200, int tx = 0,
               int ty = 0)
{
    if (!from.Lock()) return;
    if (to.Lock()) {
        from.Blit(to, x, y, tx, ty, width, height, 0);
        to.Unlock();
    }
    from.Unlock();
}

void Fill(ViewPort& page, int x1, int y1, int x2, int y2, uint8_t colour)
{
    if (!page.Lock()) return;
    page.Fill_Rect(int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2), colour);
    page.Unlock();
}

void Clear(ViewPort& page)
{
    if (!page.Lock()) return;
    page.Clear(0);
    page.Unlock();
}

// The palette becomes the table's, brightened; the next doubling rebuilds the
// table unless the file held it.
void Prepare(uint8_t* palette, const char* file)
{
    ColorPairPalette = palette;
    // Marked stale before the file is tried, so a table that can't be loaded is rebuilt. The
    // scaling works in place: the palette in the run stays brightened for later fades.
    ColorPairStale = 1;
    Scale_Palette(palette, 30, 30, 30, 63);
    Load_Color_Pair_Table(file);
}

void Double(const char* file = nullptr)
{
    Upscale_2X(*ScoreWorkPage, VisiblePageView, file);
}

void Keep_Table(const char* file)
{
    // If no doubling has rebuilt the table yet, it is done now, so that the saved one belongs to
    // the current palette.
    if (ColorPairStale) Rebuild_Color_Pair_Table();
    Save_Color_Pair_Table(file);
}

int Text_Pixels(int number)
{
    return Text_Width(Text_String(number));
}

// A text the slots have no room for is not run.
void Type(const char* text, int x, int y, const uint8_t* colours, bool fast)
{
    ScoreAnimation* animation = fast ? new ScoreFastText(x, y, text, colours)
                                     : new ScoreTypedText(x, y, text, colours);
    // A negative result means no slot took the animation, so it still belongs to this function and
    // is deleted here.
    if (Add_Score_Animation(animation) < 0) delete animation;
}

void Type(int number, int x, int y, const uint8_t* colours, bool fast = false)
{
    Type(Text_String(number), x, y, colours, fast);
}

void Play_At(const CampaignMapRun& run, int sample, int volume)
{
    Map_Play(run, sample, volume);
}

void Zoom_Sounds(const CampaignMapRun& run, int frame)
{
    switch (frame) {
    case 16: case 33: case 44: case 73: Play_At(run, MAP_TEXT2, 90); break;
    case 70: Play_At(run, MAP_TEXT2, 90); Play_At(run, MAP_BEEPY2, 90); break;
    case 72: Play_At(run, MAP_BEEPY2, 90); break;
    case 21: case 27: Play_At(run, MAP_TARGET1, 90); break;
    case 45: case 47: case 49: Play_At(run, MAP_BEEPY6, 90); break;
    case 51: Play_At(run, MAP_WORLD2, 90); break;
    case 74: Play_At(run, MAP_TARGET2, 110); break;
    default: break;
    }
}

void Zoom_Action(int frame)
{
    // The band behind the line shown is lit one frame and cleared the next,
    // as the next line starts.
    DrawBuffer& text = *ScoreTextPage;
    // The text's x, y and width are in picture units. A line typed at y 10 starts at row 20 of the
    // text page, and the band covers rows 20 to 44 across twice the text's width.
    auto band = [&text](int shown, uint8_t colour) { Fill(text, 0, 20, 2 * Text_Pixels(shown), 44, colour); };
    switch (frame) {
    case 1: Type(744, 0, 10, MapColoursB, true); break;
    case 16: band(744, 12); break;
    case 17:
        band(744, 0);
        Type("ANALYZING", 0, 10, MapColoursB, true);
        break;
    // Measured on text 745 while "ANALYZING" shows, as it always was.
    case 33: band(745, 12); break;
    case 34:
        band(745, 0);
        Type(746, 0, 10, MapColoursB, true);
        break;
    case 44: band(746, 12); break;
    case 45:
        band(746, 0);
        Type(747, 0, 10, MapColoursB, true);
        break;
    case 70: band(747, 12); break;
    case 71:
        band(747, 0);
        Type(748, 0, 10, MapColoursB, true);
        break;
    case 74: Type(749, 0, 22, MapColoursB, true); break;
    default: break;
    }
}

void Read_Dark_Palette(const char* name, uint8_t* palette)
{
    int32_t size = 0;
    uint8_t* bytes = Read_Whole_File(name, &size);
    // 768 bytes are 256 colours of three components. A missing or shorter file leaves the palette
    // as it was.
    if (bytes && size >= 768) std::memcpy(palette, bytes, 768);
    delete[] bytes;
}

}  // namespace

// An index out of range or a sample that was not found is passed over without a sound, so the
// stages need no checks of their own.
void Map_Play(const CampaignMapRun& run, int sample, int volume)
{
    if (sample < 0 || sample >= MAP_SAMPLES || !run.Samples[sample]) return;
    const int scaled = Options.Scale_Volume(volume);
    const int handle = Start_Sample(run.Samples[sample], 255, scaled, 0);
    // The watcher hears the volume after the player's setting has been applied, together with the
    // handle of the started sample.
    if (SoundWatchers.Sample_Started) SoundWatchers.Sample_Started(MapSampleNames[sample], scaled, 0, 255, handle);
}

// run.Picture must exist already, since it is cleared here but not created. Map_Tear_Down does not
// delete it either, so it stays with the caller.
void Map_Set_Up(CampaignMapRun& run)
{
    Music.Request_Song(MAP_THEME);
    ScoreWorkPage = new DrawBuffer(320, 200, nullptr, 320 * 200);
    // Falls back to 640 by 400 when the visible view has no size yet.
    const int width = VisiblePageView.Width > 0 ? VisiblePageView.Width : 640;
    const int height = VisiblePageView.Height > 0 ? VisiblePageView.Height : 400;
    ScoreTextPage = new DrawBuffer(width, height, nullptr, width * height);
    Clear(*ScoreTextPage);
    Clear_Dirty_Areas(ScoreDirtyAreas);
    const bool e = run.Side == 0;
    // Opening an animation also fills the palette passed with it, which the stages hand to Prepare
    // later.
    run.Grey = Open_QSA_Animation("GREYERTH.QSA", nullptr, 0, QSA_OPEN_NO_FRAME_BUFFER, run.GreyPalette);
    run.Colouring = Open_QSA_Animation("E-BWTOCL.QSA", nullptr, 0, QSA_OPEN_NO_FRAME_BUFFER, run.ColourPalette);
    run.Zoom = Open_QSA_Animation(e ? "HEARTH_E.QSA" : "HEARTH_A.QSA", nullptr, 0, QSA_OPEN_NO_FRAME_BUFFER,
                                  run.ZoomPalette);
    // Four files are possible: the side picks Europe or Africa, and the last mission replaces
    // either with its own region.
    const char* region = run.Last ? (e ? "HBOSNIA.QSA" : "HSAFRICA.QSA") : (e ? "EUROPE.QSA" : "AFRICA.QSA");
    run.Region = Open_QSA_Animation(region, nullptr, 0, QSA_OPEN_NO_FRAME_BUFFER, run.RegionPalette);
    for (int i = 0; i < MAP_SAMPLES; ++i) run.Samples[i] = MixArchive::Fetch_Member(MapSampleNames[i]);
    Clear(*run.Picture);
    Clear(*ScoreWorkPage);
    Hide_Cursor();
    Clear(HiddenPageView);
}

void Map_Grey_Earth(CampaignMapRun& run)
{
    // The zoom's table is prepared first and the grey one second, so the grey palette is the one
    // in force when the fade begins.
    Prepare(run.ZoomPalette, "MAP1.PAL");
    Draw_Frame(run.Grey, *run.Picture, 0);
    Dissolve_Copy(0, 0, 320, 200, *run.Picture, *ScoreWorkPage, 0, false);
    ScoreWorkPage->Put_Pixel(237, 92, 0);
    ScoreWorkPage->Put_Pixel(237, 93, 0);
    Double("MAP1.PAL");
    Prepare(run.GreyPalette, "MAP_LOCL.PAL");
    Play_At(run, MAP_APPEAR1, 110);
    Fade_Toward_Palette(run.GreyPalette, 15, Call_Back);
    // Frame 0 is already on the work page through the dissolve, so the loop starts at 1.
    for (int frame = 1; frame < Frames(run.Grey); ++frame) {
        Animated_Delay(4);
        Draw_Frame(run.Grey, *ScoreWorkPage, frame);
    }
    Close(run.Grey);
    Keep_Table("MAP_LOCL.PAL");
    Animated_Delay(4);
}

void Map_Colouring(CampaignMapRun& run)
{
    Clear(*run.Picture);
    Draw_Frame(run.Colouring, *run.Picture, 0);
    Prepare(run.ColourPalette, "MAP_GRY2.PAL");
    // Changing the palette during the retrace keeps the screen from showing old and new colours in
    // one refresh.
    Await_Retrace();
    Install_Palette(run.ColourPalette);
    Copy_Page(*run.Picture, *ScoreWorkPage);
    Animated_Delay(4);
    for (int frame = 1; frame < Frames(run.Colouring); ++frame) {
        Draw_Frame(run.Colouring, *ScoreWorkPage, frame);
        Animated_Delay(4);
    }
    Close(run.Colouring);
    Keep_Table("MAP_GRY2.PAL");
}

void Map_Zoom(CampaignMapRun& run)
{
    Clear(*run.Picture);
    Draw_Frame(run.Zoom, *run.Picture, 1);
    Copy_Page(*run.Picture, *ScoreWorkPage);
    Double();
    // The mission-end pause has waited out the speech's countdown already.
    Hush();
    Copy_Page(*run.Picture, *ScoreWorkPage);
    Double();
    Play_At(run, MAP_SFX4, 130);
    Play_At(run, MAP_TEXT2, 90);
    // Sounds and text are keyed to the frame number and started before the frame is drawn, so a
    // different delay shifts them along with the picture.
    for (int frame = 1; frame < Frames(run.Zoom); ++frame) {
        Zoom_Sounds(run, frame);
        Zoom_Action(frame);
        Draw_Frame(run.Zoom, *ScoreWorkPage, frame);
        Animated_Delay(3);
    }
    // Covers the last two lines together: text 748 at rows 20 to 44 and text 749, typed at y 22,
    // at rows 44 to 68.
    Fill(*ScoreTextPage, 0, 20, 2 * Text_Pixels(748), 68, 12);
    Animated_Delay(1);
    Fill(*ScoreTextPage, 0, 20, 2 * Text_Pixels(748), 68, 0);
    Animated_Delay(1);
    Close(run.Zoom);
    // Drops keys pressed during the zoom, so that they do not answer a later prompt.
    Keyboard::Clear();
    Clear_Dirty_Areas(ScoreDirtyAreas);
}

// Shows the progress on the region map: up to two labelled pictures, three lines of text, then the
// animation leading to the choice. Start selects the frames for the progress and End the first
// frame of the closing animation.
void Map_Region_Approach(CampaignMapRun& run)
{
    DrawBuffer& picture = *run.Picture;
    DrawBuffer& work = *ScoreWorkPage;
    DrawBuffer& text = *ScoreTextPage;
    const int tx = run.LabelX;
    const int s = run.Start;
    Clear(picture);
    Draw_Frame(run.Region, picture, 0);
    Copy_Page(picture, work);
    Prepare(run.RegionPalette, "MAP_PROG.PAL");
    // Keeps the region's first frame untouched; Map_Close_Ordinary draws the chosen country on it.
    run.RegionBase = new DrawBuffer(320, 200, nullptr, 320 * 200);
    Copy_Page(picture, *run.RegionBase);
    if (s != 0) {
        Draw_Frame(run.Region, picture, s);
        Copy_Page(picture, work);
    }
    Install_Palette(run.RegionPalette);
    Animated_Delay(45);
    // Kept like the earlier screens' tables, so later showings need not rebuild it.
    Keep_Table("MAP_PROG.PAL");

    // Saves the 120 by 8 piece under the label. After frame s + 1 has been dissolved in, the piece
    // is put back into the picture, which undoes what that frame drew there.
    Copy_Page(picture, *run.LabelStrip, tx, 1, 120, 8);
    Play_At(run, MAP_TEXT2, 90);
    Type(run.Side == 0 ? 500 : 501, tx, 2, MapColoursA);
    Animated_Delay(60);
    Play_At(run, MAP_COUNTRY1, 90);
    Draw_Frame(run.Region, picture, s + 1);
    Dissolve_Copy(0, 0, 320, 200, picture, work, 1, true);
    Copy_Page(*run.LabelStrip, picture, 0, 0, 120, 8, tx, 1);
    Animated_Delay(85);
    // The same area is filled on both pages in their own scale: with tx at 10, columns 10 to 116
    // on the work page and 20 to 232 on the text page.
    Fill(work, tx, 0, tx + 106, 8, 12);
    Fill(text, 2 * tx, 0, 2 * tx + 212, 16, 12);
    Double();
    Copy_Page(picture, *run.LabelStrip, tx, 1, 120, 8);
    if (!run.Last) {
        Play_At(run, MAP_TEXT2, 90);
        Type(run.Side == 0 ? 501 : 500, tx, 12, MapColoursA);
        Animated_Delay(65);
    }
    Play_At(run, MAP_COUNTRY1, 90);
    Draw_Frame(run.Region, picture, s + 2);
    Dissolve_Copy(0, 0, 320, 200, picture, work, 1, true);
    // The strip taken at row 1 is laid at row 11, where the second label was typed.
    Copy_Page(*run.LabelStrip, picture, 0, 0, 120, 8, tx, 11);
    if (!run.Last) Animated_Delay(85);
    Fill(work, tx, 12, tx + 106, 20, 12);
    Fill(text, 2 * tx, 24, 2 * tx + 212, 40, 12);
    Double();
    Play_At(run, MAP_TEXT2, 90);
    Type(502, 0, 160, MapColoursA);
    Animated_Delay(20);
    Type(503, 0, 170, MapColoursA);
    Animated_Delay(20);
    Type(504, 0, 180, MapColoursA);
    Animated_Delay(50);
    // An ordinary mission clears the three text lines from every page before the animation. The
    // last mission leaves them and changes to a table of its own.
    if (!run.Last) {
        Fill(picture, 0, 160, 120, 186, 0);
        Fill(work, 0, 160, 120, 186, 0);
        Fill(text, 0, 320, 240, 372, 12);
        Fill(VisiblePageView, 0, 320, 240, 372, 0);
        Fill(HiddenPageView, 0, 320, 240, 372, 0);
        Clear_Dirty_Areas(ScoreDirtyAreas);
        Dissolve_Copy(0, 0, 320, 200, picture, work, 0, false);
    } else {
        const char* table = run.Side == 0 ? "LASTSCNG.PAL" : "LASTSCNB.PAL";
        ColorPairPalette = CurrentPalette;
        ColorPairStale = 1;
        Load_Color_Pair_Table(table);
        Double(table);
    }

    // For ordinary missions steps 3 and 4 come five times each: at step 4 e is set to 2, the loop
    // raises it to 3, and this happens four times. That makes 13 + 8 = 21 drawings, while the
    // sound of step 2 is heard once.
    const int t = run.End;
    const int limit = run.Last ? Frames(run.Region) - 4 : 13;
    // Twice the x of text 750, which is typed at 0 or 180, so the band lies under it on the text
    // page.
    const int b = run.Side == 0 ? 0 : 360;
    int repeats = 0;
    for (int e = 0; e < limit; ++e) {
        if (e == 0 || e == 2) Play_At(run, MAP_BEEPY3, 90);
        if (e == 6) Play_At(run, MAP_NEWTARG1, 90);
        if (run.Last) {
            if (e == 23) Type(750, run.Side == 0 ? 0 : 180, 10, MapColoursB, true);
            if (e == 35) Fill(text, b, 20, b + 2 * Text_Pixels(750), 44, 12);
            if (e == 36) Fill(text, b, 20, b + 2 * Text_Pixels(750), 44, 0);
        }
        Draw_Frame(run.Region, work, t + e);
        Animated_Delay(6);
        if (!run.Last && e == 4 && repeats < 4) {
            ++repeats;
            e = 2;
        }
    }
    Play_At(run, MAP_BEEPY6, 90);
    if (!run.Last) {
        Fill(picture, 0, 160, 120, 186, 0);
        Fill(work, 0, 160, 120, 186, 0);
        Fill(text, 0, 320, 240, 372, 12);
    }
    Double();
}

void Map_Prompts(CampaignMapRun& run)
{
    // Both lines start at PromptX, and the closing stages wipe from that same column.
    Play_At(run, MAP_TEXT2, 90);
    Type(505, run.PromptX, 160, MapColoursA);
    Cycle_Map_Palette(16, run.RegionPalette);
    Type(506, run.PromptX, 170, MapColoursA);
    Cycle_Map_Palette(24, run.RegionPalette);
}

void Map_Close_Ordinary(CampaignMapRun& run)
{
    const int x0 = run.PromptX;
    // The animation is no longer needed, as the picture is built again from RegionBase.
    Close(run.Region);
    const void* shapes = Fetch_Shape(run.Side == 0 ? "COUNTRYE.SHP" : "COUNTRYA.SHP");
    Hide_Cursor();
    Fill(*ScoreWorkPage, x0, 160, x0 + 102, 178, 12);
    Fill(*ScoreTextPage, 2 * x0, 320, 2 * x0 + 204, 356, 12);
    // Wipes the 24 columns to the right of the first block, so together the two cover x0 to x0 +
    // 126.
    Fill(*ScoreWorkPage, x0 + 102, 160, x0 + 126, 178, 12);
    Fill(*ScoreTextPage, 2 * x0 + 204, 320, 2 * x0 + 252, 356, 12);
    Double();
    const CampaignMapEntry& entry = CampaignMapTable[run.Row];
    const int country = entry.Country[run.Dir][run.Choice];
    // The second side's positions begin 18 entries into the table: country 3 becomes entry 21. An
    // entry past the end falls back to the centre, 160 by 100. The shape itself is still chosen by
    // the plain country number.
    const int position = country + (run.Side == 1 ? 18 : 0);
    const MapPoint at = position < COUNTRY_POSITIONS ? CountryPositions[position] : MapPoint{160, 100};
    // The shape is drawn on the selected page, so the picture is selected for it and the former
    // page restored afterwards.
    ViewPort* old = Select_Drawing_Page(run.Picture);
    Copy_Page(*run.RegionBase, *run.Picture);
    if (shapes && run.Picture->Lock()) {
        Draw_Shape(shapes, country, at.X, at.Y, 0, 0x30, nullptr, nullptr);
        run.Picture->Unlock();
    }
    Select_Drawing_Page(old);
    Copy_Page(*run.Picture, *ScoreWorkPage);
    Double();
    // The grey stage is over, so its palette array is reused for the darkened colours.
    Read_Dark_Palette("DARK_E.PAL", run.GreyPalette);
    Prepare(run.GreyPalette, "MAP_LOC2.PAL");
    Double("MAP_LOC2.PAL");
    Fade_Toward_Palette(run.GreyPalette, 15, Call_Back);
    // The mask drops bit 7 and passes on the lower seven bits.
    Show_Country_Info(run.Mask & 127, at.X, at.Y);
}

void Map_Close_Last(CampaignMapRun& run)
{
    const int x0 = run.PromptX;
    Read_Dark_Palette(run.Side == 0 ? "DARK_B.PAL" : "DARK_SA.PAL", run.GreyPalette);
    Prepare(run.GreyPalette, "MAP_LOC3.PAL");
    Double("MAP_LOC3.PAL");
    Install_Palette(run.GreyPalette);
    Hide_Cursor();
    Fill(*ScoreWorkPage, x0, 160, 319, 178, 12);
    Fill(*ScoreTextPage, 2 * x0, 320, 639, 356, 12);
    Double();
    // The final frame still comes from the region animation, so it is closed after this drawing,
    // unlike in the ordinary ending.
    Draw_Frame(run.Region, *ScoreWorkPage, Frames(run.Region) - 1);
    Install_Palette(run.GreyPalette);
    Close(run.Region);
    Copy_Page(*ScoreWorkPage, *run.Picture);
    Show_Country_Info(20, 160, run.Side == 0 ? 0 : 160);
}

// Also copes with a run that stopped early: closed animations and pages that were never made are
// null, and both closing and deleting accept that. LabelStrip is deleted here although Map_Set_Up
// does not create it.
void Map_Tear_Down(CampaignMapRun& run)
{
    Music.Request_Song(-1);
    Fade_Toward_Palette(BlackPalette, 15, nullptr);
    Close(run.Grey);
    Close(run.Colouring);
    Close(run.Zoom);
    Close(run.Region);
    for (ScoreAnimation*& animation : ScoreObjs) {
        delete animation;
        // Emptied slots can be taken again by the next screen that adds animations.
        animation = nullptr;
    }
    delete run.RegionBase;
    run.RegionBase = nullptr;
    delete ScoreTextPage;
    ScoreTextPage = nullptr;
    delete ScoreWorkPage;
    ScoreWorkPage = nullptr;
    Clear_Dirty_Areas(ScoreDirtyAreas);
    delete run.LabelStrip;
    run.LabelStrip = nullptr;
}
