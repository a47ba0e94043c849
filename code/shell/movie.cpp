/*
 * Plays a movie full screen and restores the sound format and cursor around it. Show_Movie fills
 * the configuration, opens the file through Movie_File_Handler and loads the colour-pair tables
 * before playback starts. The player decodes into the 320 x 200 movie page, and
 * Movie_Frame_Callback doubles that page onto the visible one. A palette can be parked by
 * Set_Palette_Deferred, and the frame call-back then applies it before the picture.
 * Set_Movie_Palette takes the loaded tables in file order, one for each palette, so the order of
 * palettes and tables must match. Switch_Disc_Archives stands apart and swaps three archives with
 * the music stopped.
 */
#include "code/shell/movie.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "code/shell/colorpair.h"
#include "code/shell/globals.h"
#include "code/shell/pending.h"
#include "code/shell/theme.h"
#include "library/gamefile.h"
#include "library/globals.h"
#include "library/keyboard.h"
#include "library/mix.h"
#include "library/shell.h"
#include "library/sound/sound.h"
#include "library/movie/vqaaudio.h"
#include "library/video/drawbuff.h"
#include "library/video/mouse.h"
#include "library/video/palette.h"
#include "platform/timer.h"
#include "platform/window.h"

int32_t CurrentDataDisc = -1;
bool MovieAborted = false;
bool MovieNoFadeOnce = false;
bool MoviePlaying = false;
MovieConfig GameMovieConfig{};

namespace {

// Slots 0 to PaletteTableCount - 1 hold tables allocated by Load_Movie_Palette_Tables and owned
// here. NextPaletteTable stays between 0 and the count, and a value equal to the count means that
// no table is left.
uint8_t* PaletteTables[MOVIE_TABLE_MAX] = {};
int32_t PaletteTableCount = 0;
int32_t NextPaletteTable = 0;

// A palette that arrived while the program had no focus.
uint8_t DeferredPalette[768];
bool DeferredPending = false;

// The palette whose table the doubler builds when the movie brought none.
uint8_t MoviePalette[768];

void Install_Flat(uint8_t value)
{
    uint8_t palette[768];
    std::memset(palette, value, sizeof palette);
    Install_Palette(palette);
}

void Clear_Visible_Page()
{
    if (VisiblePage.Lock()) {
        VisiblePage.Clear(0);
        VisiblePage.Unlock();
    }
}

// The palette installed is never the one asked for twice in a row, so the
// next movie's first palette always takes.
void Black_Screen()
{
    Clear_Visible_Page();
    Install_Flat(1);
    Install_Palette(BlackPalette);
}

// Answers -1 when nothing plays, which Switch_Disc_Archives takes as a sign to leave the silence
// alone.
int Theme_Playing() { return Music.Still_Playing() ? Music.Current : -1; }
void Request_Theme(int theme) { Music.Request_Song(theme); }
void Stop_Music() { Music.Stop(); }

DrawBuffer& Movie_Page()
{
    // Start-up makes it; one made here serves a caller that has not.
    if (!MovieBuffer) MovieBuffer = new DrawBuffer(320, 200, nullptr, 320 * 200);
    return *MovieBuffer;
}

}  // namespace

// A missing name, file or count leaves the loaded tables as they were. The count is read byte by
// byte, lowest first, so the result does not depend on the machine's byte order.
int32_t Load_Movie_Palette_Tables(const char* name)
{
    if (!name) return PaletteTableCount;
    GameFile file(name);
    if (!file.Exists_Anywhere() || !file.Open(1)) return PaletteTableCount;
    uint8_t word[4];
    if (file.Read(word, 4) != 4) {
        file.Close();
        return PaletteTableCount;
    }
    const uint32_t count = uint32_t(word[0]) | uint32_t(word[1]) << 8 | uint32_t(word[2]) << 16 |
                           uint32_t(word[3]) << 24;
    // Static because its 32,896 bytes are a heavy load for the stack; two loads must therefore not
    // run at the same time.
    static uint8_t triangle[MOVIE_TABLE_TRIANGLE];
    // The limit covers the tables of earlier loads too, so a large count in the file cannot run
    // past PaletteTables.
    for (uint32_t i = 0; i < count && PaletteTableCount < MOVIE_TABLE_MAX; ++i) {
        if (file.Read(triangle, MOVIE_TABLE_TRIANGLE) != MOVIE_TABLE_TRIANGLE) break;
        uint8_t* table = new (std::nothrow) uint8_t[COLOR_PAIR_TABLE_SIZE];
        if (!table) break;
        const uint8_t* row = triangle;
        // The file stores row r as r + 1 bytes, and each byte is written to both mirrored places.
        // Row 2 starts at byte 3, so its column 1 is byte 4 and goes to table[513] and table[258].
        for (int32_t r = 0; r < 256; ++r) {
            for (int32_t c = 0; c <= r; ++c) {
                table[r * 256 + c] = row[c];
                table[c * 256 + r] = row[c];
            }
            row += r + 1;
        }
        PaletteTables[PaletteTableCount++] = table;
    }
    file.Close();
    return PaletteTableCount;
}

// Resets the next index as well, so the first palette after a new load takes table 0.
void Free_Movie_Palette_Tables()
{
    for (int32_t i = 0; i < PaletteTableCount; ++i) {
        delete[] PaletteTables[i];
        PaletteTables[i] = nullptr;
    }
    PaletteTableCount = 0;
    NextPaletteTable = 0;
}

int32_t Movie_Palette_Table_Count() { return PaletteTableCount; }

void Set_Next_Movie_Palette_Table(int32_t index)
{
    // With 3 tables loaded, an index of 7 becomes 3: the next palette then finds no table and has
    // one built.
    NextPaletteTable = index < 0 ? 0 : index > PaletteTableCount ? PaletteTableCount : index;
}

void Set_Movie_Palette(const uint8_t* palette)
{
    if (!palette) return;
    uint8_t shown[768];
    // Works on a copy, so the caller's palette stays unscaled. The mask keeps each component
    // within 0 to 63, the range the scaling is capped to.
    for (int32_t i = 0; i < 768; ++i) shown[i] = palette[i] & 0x3F;
    Scale_Palette(shown, 15, 15, 15, 63);
    if (NextPaletteTable < PaletteTableCount) {
        // The table is this palette's now: a screen's stale mark from before
        // the movie must not have it rebuilt from that screen's palette.
        std::memcpy(ColorPairTable, PaletteTables[NextPaletteTable++], COLOR_PAIR_TABLE_SIZE);
        ColorPairStale = 0;
    } else {
        // No table of the movie's left: the doubler builds one for this
        // palette rather than use the cleared table, which puts colour 0
        // in every second column.
        std::memcpy(MoviePalette, shown, sizeof MoviePalette);
        // ColorPairPalette keeps a pointer that is read after this method returns, so it must
        // point at the static copy and not at the local array.
        ColorPairPalette = MoviePalette;
        ColorPairStale = 1;
    }
    Install_Palette(shown);
}

// Holds one palette only: a later call overwrites an earlier one still waiting. A length below 768
// replaces just the first bytes, and the third argument is not used.
void Set_Palette_Deferred(const uint8_t* palette, int32_t length, int32_t)
{
    if (!palette || length <= 0) return;
    if (length > 768) length = 768;
    std::memcpy(DeferredPalette, palette, size_t(length));
    DeferredPending = true;
}

void Apply_Deferred_Palette()
{
    if (!DeferredPending) return;
    DeferredPending = false;
    Set_Movie_Palette(DeferredPalette);
}

// Must run before each movie: it starts from the defaults and assigns OptionFlags afresh, so
// Show_Movie can add the sound option only afterwards.
void Setup_Movie_Config()
{
    MoviePlayer::Default_Config(&GameMovieConfig);
    DrawBuffer& page = Movie_Page();
    GameMovieConfig.DrawerCallback = Movie_Frame_Callback;
    // The player draws straight into the movie page, so that page must stay allocated while the
    // movie runs.
    GameMovieConfig.ImageBuffer = page.Offset;
    GameMovieConfig.ImageWidth = 320;
    GameMovieConfig.ImageHeight = 200;
    GameMovieConfig.FrameRate = -1;
    GameMovieConfig.DrawRate = -1;
    GameMovieConfig.DrawFlags = MOVIE_DRAW_BUFFER | MOVIE_DRAW_NO_SKIP;
    GameMovieConfig.OptionFlags = 0x180;
    if (SlowPalette) GameMovieConfig.OptionFlags |= MOVIE_OPTION_SLOW_PALETTE;
    if (DebugDisplayOn) GameMovieConfig.OptionFlags |= MOVIE_OPTION_MONO;
    GameMovieConfig.SoundDevice = SoundData.Device;
    GameMovieConfig.PrimaryBuffer = SoundData.Primary;
}

// Answers 1 after an allowed Escape and 0 otherwise. Any other key is taken from the queue and
// dropped.
int32_t Movie_Frame_Callback(uint8_t* image, int32_t)
{
    KeyCode key = 0;
    if (Keyboard::Check()) {
        key = Keyboard::Get();
        Keyboard::Clear();
    }
    // The palette goes first because it also sets up the colour-pair table that the doubling below
    // needs.
    Apply_Deferred_Palette();
    // A dropped frame leaves the picture as it was.
    if (image) Upscale_2X(Movie_Page(), VisiblePageView, nullptr);
    if (MovieEscapeAllowed && key == (KEY_VK_BIT | 0x1B)) {
        Keyboard::Clear();
        MovieAborted = true;
        return 1;
    }
    if (!GameInFocus) {
        Pause_Movie_Audio();
        // Also ends when the window is gone, since the focus could then never return and the loop
        // would not finish.
        while (!GameInFocus && platform::Main_Window_Handle()) {
            Keyboard::Check();
            platform::Clock_Idle();
        }
        Resume_Movie_Audio();
    }
    return 0;
}

// Answers 0 for success and 1 for failure. IoWord owns the GameFile from a successful open until
// the close; a failed open deletes the file at once and leaves IoWord alone.
int32_t Movie_File_Handler(MoviePlayer* player, int32_t action, void* buffer, int32_t length)
{
    GameFile* file = static_cast<GameFile*>(player->IoWord);
    switch (action) {
        case MOVIE_IO_OPEN: {
            file = new GameFile(static_cast<const char*>(buffer));
            if (file->Exists_Anywhere() && file->Open(1)) {
                file->Set_Buffer_Hint(8192);
                player->IoWord = file;
                return 0;
            }
            delete file;
            return 1;
        }
        case MOVIE_IO_CLOSE:
            if (file) {
                file->Close();
                delete file;
            }
            // Cleared so that a second close does nothing and a later read or seek fails instead
            // of using a deleted file.
            player->IoWord = nullptr;
            return 0;
        case MOVIE_IO_READ:
            if (!file || length < 0) return 1;
            // A read that comes up short counts as a failure, even when some bytes arrived.
            return file->Read(buffer, length) < length ? 1 : 0;
        case MOVIE_IO_SEEK: {
            if (!file) return 1;
            // A null buffer seeks from the start, else from where the file is.
            const int32_t to = buffer ? file->Seek(length, 1) : file->Seek(length, 0);
            return to < 0 ? 1 : 0;
        }
        default:
            return 1;
    }
}

void Show_Movie(const char* name, int theme, bool clear_afterwards)
{
    if (GameType != 0) return;
    std::memset(ColorPairTable, 0, COLOR_PAIR_TABLE_SIZE);
    if (!name) return;
    char movie[32], tables[32];
    // Names of up to 27 characters fit with the extension and the terminator. The table name has
    // the same length, so this one check covers both.
    if (std::snprintf(movie, sizeof movie, "%s.VQA", name) >= int(sizeof movie)) return;
    std::snprintf(tables, sizeof tables, "%s.VQP", name);

    Setup_Movie_Config();
    // A palette left waiting by an earlier movie must not colour this one's first frame.
    DeferredPending = false;
    Hide_Cursor();
    Request_Theme(theme);
    if (!MovieNoFadeOnce) {
        Fade_Toward_Palette(BlackPalette, 15, Call_Back);
        Black_Screen();
    }
    MovieNoFadeOnce = false;
    Keyboard::Clear();

    if (Audio_Available) GameMovieConfig.OptionFlags |= MOVIE_OPTION_SOUND;

    MoviePlayer* player = MoviePlayer::Create();
    if (player) {
        player->Set_IO_Handler(Movie_File_Handler);
        if (player->Open(movie, &GameMovieConfig) == MOVIE_OK) {
            MovieAborted = false;
            // Loading appends, so leftover tables would otherwise come before this movie's own and
            // pair with the wrong palettes.
            Free_Movie_Palette_Tables();
            Load_Movie_Palette_Tables(tables);
            // Cleared so that no picture from earlier use of the page lies under the first frame.
            DrawBuffer& page = Movie_Page();
            if (page.Lock()) {
                page.Clear(0);
                page.Unlock();
            }
            MoviePlaying = true;
            player->Play(0);
            player->Close();
            MoviePlaying = false;
            Free_Movie_Palette_Tables();
            Set_Primary_Format();
            if (MovieAborted) {
                Clear_Visible_Page();
                clear_afterwards = true;
            }
        }
        MoviePlayer::Destroy(player);
    }
    // Runs even when the movie could not be opened, so the caller gets the black screen it asked
    // for either way.
    if (clear_afterwards) Black_Screen();
    Show_Cursor();
}

int Show_Intro(bool logo_only)
{
    Hide_Cursor();
    if (logo_only) {
        Show_Movie("LOGO", 255, false);
    } else {
        Show_Movie("INTRO2", 255, true);
    }
    Show_Cursor();
    return 0;
}

int Switch_Disc_Archives(int disc)
{
    if (disc == -2) return 1;
    // Read before the music stops, because afterwards the answer would be -1 and the theme would
    // be lost.
    const int theme = Theme_Playing();
    Stop_Music();
    // For -1 or the current disc the archives stay, but the music has still been stopped and is
    // requested again below.
    if (disc >= 0 && disc != CurrentDataDisc) {
        CurrentDataDisc = disc;
        Stop_Music();
        delete MoviesArchive;
        delete GeneralArchive;
        delete ScoresArchive;
        // Registered anew, so they come after every other archive.
        MoviesArchive = new MixArchive("MOVIES.MIX");
        GeneralArchive = new MixArchive("GENERAL.MIX");
        ScoresArchive = new MixArchive("SCORES.MIX");
        // Scans only once the new archives are registered, so the songs are looked up in them.
        Music.Scan();
    }
    if (theme != -1) Request_Theme(theme);
    return 1;
}
