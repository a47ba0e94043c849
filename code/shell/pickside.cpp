/*
 * Lets the player pick a campaign side, then plays that side's preview. Sounds, the emblem
 * animation and both previews are opened before the loop, so nothing has to be loaded between the
 * click and the movie. Each pass draws a frame into MovieBuffer, copies its middle to the work
 * page and lets Animated_Delay set the pace; a click stores the side and a stop frame, and the
 * loop ends once the speech is over and that frame comes round. ScoreTextPage, ScoreWorkPage and
 * ScoreObjs are shared with the score animations, so they are emptied before the pages are freed.
 */
#include "code/shell/pickside.h"

#include <cstring>

#include "code/interface/printer.h"
#include "code/shell/colorpair.h"
#include "code/shell/globals.h"
#include "code/shell/movie.h"
#include "code/shell/picture.h"
#include "code/shell/scoreanim.h"
#include "library/keyboard.h"
#include "library/movie/qsa.h"
#include "library/movie/vqa.h"
#include "library/shell.h"
#include "library/sound/sound.h"
#include "library/timer.h"
#include "library/video/drawbuff.h"
#include "library/video/font.h"
#include "library/video/mouse.h"
#include "library/video/palette.h"

namespace {

constexpr uint32_t INTRO_DUE = 1u << 7;
constexpr int32_t STRUGGLE_PERIOD = 63;
constexpr uint8_t NO_CHOICE = 255;

const uint8_t TextColours1[16] = {0, 201, 186, 147, 97, 238, 238, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const uint8_t TextColours2[16] = {0, 168, 217, 218, 225, 212, 218, 0, 225, 0, 0, 0, 0, 0, 212, 0};
const uint8_t TextColours3[16] = {0, 23, 16, 18, 20, 28, 18, 28, 20, 0, 0, 0, 0, 0, 28, 0};

// Owns a sound file's block for as long as the screen runs. A missing file leaves Data null: Start
// then answers -1 and Busy false, so a lost speech does not hold up the loop.
struct WholeSample {
    uint8_t* Data = nullptr;
    int32_t Size = 0;
    explicit WholeSample(const char* name) { Data = Read_Whole_File(name, &Size); }
    // A channel still playing it would read freed memory.
    ~WholeSample()
    {
        if (Data) Halt_Sample_Playing(Data);
        delete[] Data;
    }
    // A copy would free the same block twice. The speeches array still builds, because its
    // elements are constructed in place.
    WholeSample(const WholeSample&) = delete;
    WholeSample& operator=(const WholeSample&) = delete;
    int Start(int priority, int volume) const { return Data ? Start_Sample(Data, priority, volume, 0, Size) : -1; }
    bool Busy() const { return Data && Sample_Busy(Data); }
};

// The reference lets the caller's pointer go null with the player, so closing the same one again
// does nothing.
void Close_Movie(MoviePlayer*& movie)
{
    if (!movie) return;
    movie->Close();
    MoviePlayer::Destroy(movie);
    movie = nullptr;
}

void Play_Movie(MoviePlayer*& movie)
{
    if (!movie) return;
    MovieAborted = false;
    MoviePlaying = true;
    movie->Play(0);
    MoviePlaying = false;
    Close_Movie(movie);
}

void Delete_Slot_Animations()
{
    for (ScoreAnimation*& slot : ScoreObjs) {
        delete slot;
        slot = nullptr;
    }
}

bool Slots_Empty()
{
    for (ScoreAnimation* slot : ScoreObjs) {
        if (slot) return false;
    }
    return true;
}

}  // namespace

MoviePlayer* Open_Movie(const char* name)
{
    Setup_Movie_Config();
    if (!SoundOff && Audio_Available) GameMovieConfig.OptionFlags |= MOVIE_OPTION_SOUND;
    MoviePlayer* movie = MoviePlayer::Create();
    if (!movie) return nullptr;
    movie->Set_IO_Handler(Movie_File_Handler);
    if (movie->Open(name, &GameMovieConfig) != MOVIE_OK) {
        MoviePlayer::Destroy(movie);
        return nullptr;
    }
    return movie;
}

void Pick_Side_Screen()
{
    const int32_t spacing = FontXSpacing;
    DrawBuffer* text_page = new DrawBuffer(VisiblePageView.Width, VisiblePageView.Height, nullptr,
                                           VisiblePageView.Width * VisiblePageView.Height);
    DrawBuffer* work_page = new DrawBuffer(320, 200, nullptr, 320 * 200);
    ScoreTextPage = text_page;
    ScoreWorkPage = work_page;
    if (!MovieBuffer) MovieBuffer = new DrawBuffer(320, 200, nullptr, 320 * 200);
    DrawBuffer& picture = *MovieBuffer;
    Clear_Dirty_Areas(ScoreDirtyAreas);
    Hide_Cursor();
    const void* old_font = Set_Current_Font(Font12GreenGrad);
    Call_Back();
    const WholeSample struggle("STRUGGLE.AUD");
    const WholeSample speeches[2] = {WholeSample("ZUZ_SLC3.AUD"), WholeSample("VUD_SLC3.AUD")};

    // Machines here always have the memory the intro asks for.
    if (SpecialFlags & INTRO_DUE) {
        Clear_Page(VisiblePage);
        MovieNoFadeOnce = true;
        Show_Movie("INTRO2", -1, false);
        MovieEscapeAllowed = 1;
    }

    QSAAnimation* choose =
        Open_QSA_Animation("CHOOSE.QSA", nullptr, 0, QSA_OPEN_STREAM | QSA_OPEN_NO_FRAME_BUFFER, ScratchPalette);
    Call_Back();
    // The table and the screen both take their colours from ScratchPalette, which the animation
    // was opened with, so these steps come after the opening.
    ColorPairPalette = ScratchPalette;
    ColorPairStale = 1;
    Load_Color_Pair_Table("SIDES.PAL");
    // The GoodGuy preview's tables follow the BadGuy one's.
    Free_Movie_Palette_Tables();
    MoviePlayer* previews[2] = {};
    previews[1] = Open_Movie("VUD1PRE.VQA");
    // The result is where the next file's tables begin; the GoodGuy preview is pointed there
    // before it plays.
    const int32_t bad_tables = Load_Movie_Palette_Tables("VUD1PRE.VQP");
    Call_Back();
    previews[0] = Open_Movie("ZUZ1.VQA");
    Load_Movie_Palette_Tables("ZUZ1.VQP");
    Call_Back();

    Clear_Page(HiddenPage);
    // The typed texts are copied from it wherever a letter's cell lies.
    Clear_Page(*text_page);
    Clear_Page(*work_page);
    Clear_Page(picture);
    Clear_Page(VisiblePage);
    Install_Palette(ScratchPalette);
    int struggle_channel = struggle.Start(255, 64);
    CountdownTimer struggle_timer(0, STRUGGLE_PERIOD, true);

    Add_Or_Drop(new ScoreTypedText(0, 180, 661, TextColours1));
    Add_Or_Drop(new ScoreTypedText(0, 187, 662, TextColours1));
    Add_Or_Drop(new ScoreTypedText(180, 180, 663, TextColours2));
    Add_Or_Drop(new ScoreTypedText(103, 194, 664, TextColours3));
    Keyboard::Clear();
    while (Cursor_State() > 0) Show_Cursor();

    const int32_t frames = choose ? Get_QSA_Frame_Count(choose) : 0;
    uint8_t stop = NO_CHOICE;
    int side = -1;
    int32_t frame = 0;
    bool texts_done = false;
    for (;;) {
        // Without the stop frame among the animation's frames the speech's end alone leaves.
        if (side >= 0 && !speeches[side].Busy() && (frame == stop || frames <= stop)) break;
        if (choose) {
            Draw_QSA_Frame(choose, picture, frame, 0, 0);
            if (picture.Lock()) {
                if (work_page->Lock()) {
                    // Rows 22 to 177 are copied, which leaves the strip from row 180, where the
                    // typed texts stand, untouched.
                    picture.Blit(*work_page, 0, 22, 0, 22, 320, 156, 0);
                    work_page->Unlock();
                }
                picture.Unlock();
            }
        }
        // The exit test sees the number of the frame to be drawn next: for side 1 the loop leaves
        // when frame has reached 14, with 13 the last one drawn. If the speech is still running
        // then, the animation goes round at least once more.
        ++frame;
        if (!struggle.Busy() || struggle_timer.Time_Left() == 0) {
            // The old channel is halted first, or two copies would sound over each other after the
            // 63 ticks.
            if (struggle_channel >= 0) Halt_Sample(struggle_channel);
            struggle_channel = struggle.Start(255, 64);
            struggle_timer.Set(STRUGGLE_PERIOD);
        }
        Animated_Delay(3);
        if (!texts_done && Slots_Empty()) {
            texts_done = true;
            Show_Cursor();
        }
        if (frame >= frames) frame = 0;
        // After a choice stop is 0 or 14, so later clicks cannot change the side.
        if (stop == NO_CHOICE && Keyboard::Check()) {
            const KeyCode key = Keyboard::Get();
            const int32_t x = Keyboard::Current ? Keyboard::Current->MouseX : 0;
            const int32_t y = Keyboard::Current ? Keyboard::Current->MouseY : 0;
            // The mask ignores the key code's other bits. Coordinates are the doubled screen's:
            // 200, 150 picks side 0, 400, 150 picks side 1, and x = 308 falls in the gap between
            // them and picks nothing. Without a keyboard object both are 0, which is outside.
            if ((key & 0x10FF) == 0x1001 && y > 96 && y < 300) {
                if (x > 36 && x < 296) {
                    side = 0;
                    stop = 0;
                } else if (x > 320 && x < 600) {
                    side = 1;
                    stop = 14;
                }
                if (side >= 0) {
                    ChosenHouse = side ? HOUSE_BADGUY : HOUSE_GOODGUY;
                    ScenarioSide = uint8_t(side);
                    speeches[side].Start(255, 255);
                }
            }
        }
    }

    Hide_Cursor();
    Close_QSA_Animation(choose);
    Clear_Rect(*work_page, 0, 180, 319, 199);
    Clear_Rect(VisiblePageView, 0, 360, 638, 398);
    Upscale_2X(*work_page, VisiblePageView, "SIDES.PAL");
    Keyboard::Clear();
    Clear_Page(picture);

    if (Hidden_Special_Mode()) {
        Close_Movie(previews[0]);
        Close_Movie(previews[1]);
    } else if (side == 0) {
        Close_Movie(previews[1]);
        // Skips the BadGuy tables, which were loaded first; without this the GoodGuy preview would
        // start on the wrong ones.
        Set_Next_Movie_Palette_Table(bad_tables);
        Play_Movie(previews[0]);
    } else {
        Close_Movie(previews[0]);
        Play_Movie(previews[1]);
    }
    Free_Movie_Palette_Tables();
    Set_Primary_Format();
    Delete_Slot_Animations();

    if (side == 0) {
        Clear_Page(VisiblePage);
        // BlackPalette is shared and serves elsewhere as black, so the 1s stay in it just for this
        // one installation.
        std::memset(BlackPalette, 1, sizeof BlackPalette);
        Install_Palette(BlackPalette);
        std::memset(BlackPalette, 0, sizeof BlackPalette);
    } else {
        MovieNoFadeOnce = true;
    }

    Set_Current_Font(old_font);
    FontXSpacing = spacing;
    // Cleared before the pages are deleted, so that no animation step draws into freed memory.
    ScoreTextPage = nullptr;
    ScoreWorkPage = nullptr;
    delete text_page;
    delete work_page;
    Clear_Dirty_Areas(ScoreDirtyAreas);
}
