/*
 * Plays a campaign's ending as a fixed run of steps, each of which finishes before the next
 * starts. Full-screen pictures are decoded into one shared 320 by 200 page and doubled onto the
 * visible page. The target choice sets up the score screen's global pages and animation slots for
 * its own use, and clears them again before it returns. The number it returns becomes part of the
 * name of the movie played next.
 */
#include "code/shell/ending.h"

#include <cstdio>
#include <cstring>

#include "code/interface/gadget.h"
#include "code/interface/printer.h"
#include "code/shell/colorpair.h"
#include "code/shell/globals.h"
#include "code/shell/movie.h"
#include "code/shell/pending.h"
#include "code/shell/picture.h"
#include "code/shell/scoreanim.h"
#include "code/world/building.h"
#include "library/gamefile.h"
#include "library/keyboard.h"
#include "library/shell.h"
#include "library/sound/sound.h"
#include "library/timer.h"
#include "library/video/ddraw.h"
#include "library/video/drawbuff.h"
#include "library/video/font.h"
#include "library/video/mouse.h"
#include "library/video/palette.h"

namespace {

constexpr int32_t STILL_TICKS = 180;
constexpr int32_t FADE_TICKS = 15;
constexpr int32_t PICTURE_SIZE = 320 * 200;

const uint8_t PromptColours[16] = {0, 237, 237, 44, 44, 251, 251, 253, 253, 0, 0, 0, 0, 0, 82, 0};

DrawBuffer& Picture_Page()
{
    // The page is made on first use and stays in MovieBuffer, where later calls find it again.
    if (!MovieBuffer) MovieBuffer = new DrawBuffer(320, 200, nullptr, PICTURE_SIZE);
    return *MovieBuffer;
}

// The picture into the picture page; false when it did not load.
bool Load_Picture(const char* name, uint8_t* palette)
{
    DrawBuffer& picture = Picture_Page();
    // Offset is used as the decoding target, so the page has to stay locked until the picture is
    // in it.
    if (!picture.Lock()) return false;
    // Static, because 64000 bytes are a lot to put on the stack.
    static uint8_t work[PICTURE_SIZE];
    const uint16_t size = Load_CPS_Picture(name, work, PICTURE_SIZE, picture.Offset, PICTURE_SIZE, palette);
    picture.Unlock();
    return size != 0;
}

void Still_Picture()
{
    // The screen goes black first, so the new picture is drawn unseen and then faded in with its
    // own palette.
    Fade_Toward_Palette(BlackPalette, FADE_TICKS, Call_Back);
    Load_Picture("ATTRACT3.CPS", ScratchPalette);
    DrawBuffer& picture = Picture_Page();
    if (picture.Lock()) {
        if (VisiblePageView.Lock()) {
            // Row 199 is left out: 320 by 199 becomes 640 by 398, exactly double both ways.
            picture.Scale_Blit(VisiblePageView, 0, 0, 0, 0, 320, 199, 640, 398, 0, nullptr);
            VisiblePageView.Unlock();
        }
        picture.Unlock();
    }
    Fade_Toward_Palette(ScratchPalette, FADE_TICKS, Call_Back);
    Keyboard::Clear();
    CountdownTimer still(0, STILL_TICKS, true);
    while (still.Time_Left() > 0) Call_Back();
    Fade_Toward_Palette(BlackPalette, FADE_TICKS, Call_Back);
}

void Trailer_And_Teaser()
{
    GameFile trailer("TRAILER.VQA");
    // With a trailer present the still picture is shown twice, once before each movie.
    if (trailer.Exists_Anywhere()) {
        Still_Picture();
        Show_Movie("TRAILER", -1, true);
    }
    Still_Picture();
    Show_Movie("HX2TEASE", -1, true);
}

void Score_Screen()
{
    // The score screen is a hook; when none is set the ending goes on without it.
    if (FrontEnd.Score_Screen) FrontEnd.Score_Screen();
}

// Owns a sample file's bytes and stops their sound before freeing them. Copying is deleted because
// two owners would free the same bytes. Without data Start does nothing and Busy is false, so a
// missing speech counts as finished.
struct WholeSample {
    uint8_t* Data = nullptr;
    int32_t Size = 0;
    explicit WholeSample(const char* name) { Data = Read_Whole_File(name, &Size); }
    ~WholeSample() { Free(); }
    WholeSample(const WholeSample&) = delete;
    WholeSample& operator=(const WholeSample&) = delete;
    void Start() const
    {
        if (Data) Start_Sample(Data, 255, 128, 0, Size);
    }
    bool Busy() const { return Data && Sample_Busy(Data); }
    // A channel still playing it would read freed memory.
    void Free()
    {
        if (Data) Halt_Sample_Playing(Data);
        delete[] Data;
        // Cleared so that the destructor can call Free again after an explicit call.
        Data = nullptr;
    }
};

// The palette of the target choice: SATSEL.PAL when it holds a whole
// palette, else the picture's own, else the game's.
void Target_Palette(uint8_t* palette)
{
    int32_t size = 0;
    uint8_t* file = Read_Whole_File("SATSEL.PAL", &size);
    // A whole palette is 256 colours of three bytes; a shorter file is ignored.
    const bool whole = file && size >= 768;
    if (whole) std::memcpy(palette, file, 768);
    delete[] file;
    uint8_t own[768];
    // A palette byte is 6-bit, so one left at 0xFF was never written.
    std::memset(own, 0xFF, sizeof own);
    // The picture is loaded in either case, because Target_Choice copies it from the picture page
    // afterwards. Only the need for its palette differs.
    Load_Picture("SATSEL.CPS", whole ? nullptr : own);
    if (whole) return;
    bool found = false;
    // A single changed byte is enough to show that the picture brought a palette.
    for (uint8_t byte : own) found = found || byte != 0xFF;
    std::memcpy(palette, found ? own : GamePalette, 768);
}

int Target_Choice()
{
    // Stays 1 when the click falls in the upper right quarter, which no test below assigns.
    int choice = 1;
    const void* old_font = Set_Current_Font(Font12GreenGrad);
    DrawBuffer* work_page = new DrawBuffer(320, 200, nullptr, PICTURE_SIZE);
    DrawBuffer* text_page = new DrawBuffer(VisiblePageView.Width, VisiblePageView.Height, nullptr,
                                           VisiblePageView.Width * VisiblePageView.Height);
    ScoreWorkPage = work_page;
    ScoreTextPage = text_page;
    Clear_Dirty_Areas(ScoreDirtyAreas);
    Clear_Page(VisiblePageView);
    Clear_Page(HiddenPageView);
    Clear_Page(*work_page);
    Clear_Page(*text_page);

    // Static, because ColorPairPalette still points at it after this function has returned.
    static uint8_t palette[768];
    Target_Palette(palette);
    DrawBuffer& picture = Picture_Page();
    if (picture.Lock()) {
        if (work_page->Lock()) {
            // The work page gets its own copy, so whatever is done to the shared picture page
            // during the movie does not matter.
            picture.Blit(*work_page, 0, 0, 0, 0, 320, 200, 0);
            work_page->Unlock();
        }
        picture.Unlock();
    }

    // Both samples are read before the movie, so no file has to be loaded between its end and the
    // speech.
    WholeSample speech("VOSKFIN3.AUD");
    WholeSample loop("LOOPIE6M.AUD");
    Show_Movie("VUDFINAL", -1, false);

    Hide_Cursor();
    // Waiting for the retrace keeps the palette change from showing halfway down the screen.
    Await_Retrace();
    Install_Palette(palette);
    Show_Cursor();
    ColorPairStale = 1;
    ColorPairPalette = palette;
    // The table is built from the brightened colours; the screen keeps the installed ones.
    Scale_Palette(palette, 30, 30, 30, 63);
    Load_Color_Pair_Table("SATSELIN.PAL");
    Upscale_2X(*work_page, VisiblePageView, "SATSELIN.PAL");
    // Drops keys and clicks left over from the movie, which could otherwise count as a choice.
    Keyboard::Clear();

    speech.Start();
    loop.Start();
    bool prompted = false;
    for (;;) {
        // The prompt appears once, as soon as the speech ends. The extra Show_Cursor is matched by
        // the Hide_Cursor that depends on prompted after the loop.
        if (!prompted && !speech.Busy()) {
            prompted = true;
            Add_Or_Drop(new ScoreTypedText(0, 180, 677, PromptColours));
            Show_Cursor();
        }
        Animated_Delay(1);
        if (!Keyboard::Check()) {
            // The sample plays through once, so it is started again whenever it has run out.
            if (!loop.Busy()) loop.Start();
            continue;
        }
        // Clicks during the speech are thrown away, not kept for later.
        if (speech.Busy()) {
            Keyboard::Clear();
            continue;
        }
        const KeyCode key = Keyboard::Get();
        // Only a press of the left button goes on; other keys and the release are read and
        // dropped.
        if ((key & 0x10FF) != KN_LMOUSE || (key & KEY_RELEASE_BIT)) continue;
        // Without a current keyboard the position is 0, 0, which the height test below rejects.
        const int32_t x = Keyboard::Current ? Keyboard::Current->MouseX : 0;
        const int32_t y = Keyboard::Current ? Keyboard::Current->MouseY : 0;
        if (y < 44 || y > 354) continue;
        // The screen is split at 320 and 200: a click at 100, 100 gives 2, at 100, 300 gives 3, at
        // 400, 300 gives 4, and at 400, 100 leaves 1.
        if (x < 320) {
            choice = y < 200 ? 2 : 3;
        } else if (y >= 200) {
            choice = 4;
        }
        break;
    }

    if (prompted) Hide_Cursor();
    ScoreWorkPage = nullptr;
    delete work_page;
    // The animations, the prompt among them, go while the text page still exists.
    for (ScoreAnimation*& slot : ScoreObjs) {
        delete slot;
        slot = nullptr;
    }
    // Wipes the strip that holds the prompt: its row 180 is row 360 on the doubled screen.
    Clear_Rect(VisiblePageView, 0, 360, 638, 398);
    Clear_Rect(*text_page, 0, 360, 638, 398);
    Hide_Cursor();
    Keyboard::Clear();
    Set_Current_Font(old_font);
    speech.Free();
    loop.Free();
    ScoreTextPage = nullptr;
    delete text_page;
    Clear_Dirty_Areas(ScoreDirtyAreas);
    return choice;
}

}  // namespace

void ZUZ_Campaign_End()
{
    Show_Movie(TempleNuked ? "ZUZFINB" : "ZUZFINA", -1, true);
    Score_Screen();
    Show_Movie(TempleNuked ? "ZUZEND2" : "ZUZEND1", -1, true);
    Trailer_And_Teaser();
}

void VUD_Campaign_End()
{
    Score_Screen();
    const int choice = Target_Choice();
    char name[16];
    // Gives VUDEND1 to VUDEND4.
    std::snprintf(name, sizeof name, "VUDEND%d", choice);
    MovieNoFadeOnce = true;
    Show_Movie(name, -1, true);
    Trailer_And_Teaser();
}

void Campaign_End(int house)
{
    if (house == HOUSE_GOODGUY) ZUZ_Campaign_End();
    if (house == HOUSE_BADGUY) VUD_Campaign_End();
}
