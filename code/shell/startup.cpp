/*
 * Takes the program from launch to a running game. Start_Up_Game sets up heaps, hooks, archives,
 * palettes, texts and type tables in that rough order, since later steps load from what earlier
 * ones registered. Start_Game and Start_Saved_Game then share Prepare_Game, which clears the old
 * world and copies the setup into the globals, before they read a scenario or a save. GameActive
 * is 0 during that clearing, goes to 1 just before the read and falls back to 0 if the read fails.
 * Start_Up_World is a smaller preparation that can be called again and again.
 */
#include "code/shell/startup.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "code/interface/mouse.h"
#include "code/interface/msgbox.h"
#include "code/interface/printer.h"
#include "code/network/mpsettings.h"
#include "code/network/queue.h"
#include "code/shell/cmdline.h"
#include "code/shell/gameframe.h"
#include "code/shell/campmap.h"
#include "code/shell/ending.h"
#include "code/shell/globals.h"
#include "code/shell/mainloop.h"
#include "code/shell/ini.h"
#include "code/shell/mainwindow.h"
#include "code/shell/movie.h"
#include "code/shell/options.h"
#include "code/shell/mpscore.h"
#include "code/shell/score.h"
#include "code/shell/pending.h"
#include "code/shell/picture.h"
#include "code/shell/theater.h"
#include "code/shell/theme.h"
#include "code/world/aircraft.h"
#include "code/world/aircrafttype.h"
#include "code/world/anim.h"
#include "code/world/building.h"
#include "code/world/buildingtype.h"
#include "code/world/bullet.h"
#include "code/world/factory.h"
#include "code/world/house.h"
#include "code/world/housetype.h"
#include "code/world/infantry.h"
#include "code/world/infantrytype.h"
#include "code/world/object.h"
#include "code/world/overlay.h"
#include "code/world/reinforce.h"
#include "code/world/savegame.h"
#include "code/world/scenario.h"
#include "code/world/score.h"
#include "code/world/smudge.h"
#include "code/world/team.h"
#include "code/world/teamtype.h"
#include "code/world/template.h"
#include "code/world/terrain.h"
#include "code/world/trigger.h"
#include "code/world/typenumber.h"
#include "code/world/unit.h"
#include "code/world/unittype.h"
#include "library/gamefile.h"
#include "library/keyboard.h"
#include "library/memory.h"
#include "library/mix.h"
#include "library/mono.h"
#include "library/random.h"
#include "library/shell.h"
#include "library/sound/sound.h"
#include "library/texts.h"
#include "library/video/ddraw.h"
#include "library/video/drawbuff.h"
#include "library/video/mouse.h"
#include "library/video/palette.h"
#include "library/video/shape.h"
#include "platform/file.h"
#include "platform/system.h"

namespace {

// Reads a file into text with one zero byte added, so that it can be parsed as a C string: 10
// bytes give a vector of 11. An empty file succeeds with the zero alone; a missing file, a failed
// open or a short read gives false.
bool Read_Whole(const char* name, std::vector<char>& text)
{
    GameFile file(name);
    if (!file.Exists_Anywhere() || !file.Open(1)) return false;
    int32_t size = file.Size();
    if (size < 0) size = 0;
    text.assign(size_t(size) + 1, '\0');
    const int32_t got = size > 0 ? file.Read(text.data(), size) : 0;
    file.Close();
    return got == size;
}

// The heaps in start-up's order and sizes, once per process.
void Set_Heaps()
{
    // Start_Up_World and Start_Up_Game both come here, and the flag keeps the second from setting
    // the heaps again under objects already made.
    static bool done = false;
    if (done) return;
    done = true;
    Units.Set_Heap(UNIT_MAX);
    Factories.Set_Heap(FACTORY_MAX);
    Terrains.Set_Heap(TERRAIN_MAX);
    Templates.Set_Heap(TEMPLATE_MAX);
    Smudges.Set_Heap(SMUDGE_MAX);
    Overlays.Set_Heap(OVERLAY_MAX);
    Infantry.Set_Heap(INFANTRY_MAX);
    Bullets.Set_Heap(BULLET_MAX);
    Buildings.Set_Heap(BUILDING_MAX);
    Anims.Set_Heap(ANIM_MAX);
    Aircraft.Set_Heap(AIRCRAFT_MAX);
    Triggers.Set_Heap(TRIGGER_MAX);
    TeamTypes.Set_Heap(TEAMTYPE_MAX);
    Teams.Set_Heap(TEAM_MAX);
    Houses.Set_Heap(HOUSE_MAX);
}

// Building and unit types are not among these; both start-ups initialise them on their own
// afterwards.
void Install_Types()
{
    AircraftType::Init_Types();
    InfantryType::Init_Types();
    TemplateType::Init_Types();
    TerrainType::Init_Types();
    OverlayType::Init_Types();
    SmudgeType::Init_Types();
    BulletType::Init_Types();
    AnimType::Init_Types();
}

// The part common to a new game and a saved one. It returns with GameActive still 0, and the
// caller raises it.
void Prepare_Game(const GameSetup& setup)
{
    // Out of play, the old world's objects leave without touching cells or houses.
    GameActive = 0;
    Empty_Scenario();
    Install_Types();
    PlayerWins = PlayerLoses = false;
    // A game of its own, never the next mission of one run before it; a
    // network game's scenario leaves the build level as the game began.
    CarriedMoney = 0;
    BuildLevel = 0;
    GameType = setup.Network;
    SpecialFlags = setup.Special;
    Init_Queue();
    MPlayerCount = setup.Players;
    MPlayerMax = setup.Houses;
    MPlayerComputers = setup.Computers;
    MPlayerBases = setup.Bases;
    MPlayerUnitCount = setup.Units;
    MPlayerCredits = setup.Credits;
    // With 4 players only 0 to 3 are taken; anything else makes the local player number 0.
    MPlayerLocalId = setup.LocalPlayer >= 0 && setup.LocalPlayer < setup.Players ? setup.LocalPlayer : 0;
    for (int player = 0; player < MPLAYER_MAX; ++player) {
        // The index goes in the high four bits and its parity in the lowest: player 2 gets 0x20,
        // player 3 gets 0x31. Every slot is filled, not just those of the players taking part.
        PlayerIds[player] = uint8_t(player << 4 | (player & 1));
        std::snprintf(MPlayerNames[player], sizeof MPlayerNames[player], "Player %d", player + 1);
    }
}

}  // namespace

// Works in three layers: heaps and map screen once, the common shape archive when it has to be
// renewed, and buffer, fonts and types on every call.
void Start_Up_World()
{
    static bool started = false;
    if (!started) {
        started = true;
        Set_Heaps();
        MapScreen.Load_Once();
    }
    // The shapes that are the same in every theater, those of the directory
    // the game starts in: read again when it starts in another.
    static MixArchive* plain = nullptr;
    static std::filesystem::path plain_dir;
    std::error_code failed;
    const std::filesystem::path here = std::filesystem::current_path(failed);
    // The first call, an archive no longer registered and a changed directory all lead to a new
    // one. Deleting null does nothing, so the first call needs no case of its own.
    if (!plain || !plain->Is_Registered() || here != plain_dir) {
        delete plain;
        plain = new MixArchive("KORVANE.MIX");
        // Fetch_Shape refuses members of an archive that is not cached.
        plain->Cache();
        plain_dir = here;
    }
    // The rest again on every call: whoever ran in between may have set the
    // shape buffer, the type tables or the seams otherwise.
    static uint8_t work[256 * 1024];
    // The buffer is static because its address is kept for use after this call. Its 262144 bytes
    // hold a frame of up to 512 by 512 pixels.
    Set_Shape_Buffer(work, int32_t(sizeof work));
    Load_Fonts();
    Install_Types();
    // Animation lifetimes come from the shapes' frame counts, screen or not.
    BulletType::Load_Once();
    AnimType::Load_Once();
    BuildingType::Init_Types();
    UnitType::Init_Types();
}

// Each round reads the current hooks, changes its own fields and installs the whole set, so hooks
// set by others survive. The second round reads them afresh instead of reusing the first copy.
void Start_Up_Shell()
{
    ShellHooks hooks = Current_Shell_Hooks();
    hooks.Fatal_Error = Show_Fatal_Error;
    hooks.Switch_Data_Disc_Archives = Switch_Disc_Archives;
    Install_Shell_Hooks(hooks);
    Install_Movie_Shell_Hooks(MovieShellHooks{Set_Palette_Deferred, Set_Movie_Palette});
    FrontEnd.Show_Movie = Show_Movie;
    FrontEnd.Score_Screen = Show_Score_Screen;
    FrontEnd.Network_Score_Screen = Multiplayer_Score_Screen;
    // The game loop's part.
    hooks = Current_Shell_Hooks();
    hooks.Call_Back = Game_Call_Back;
    Install_Shell_Hooks(hooks);
    FrontEnd.Fade_To_Game_Palette = Fade_To_Game_Palette;
    FrontEnd.Wait_Tick = Wait_One_Tick;
    FrontEnd.Exit_Program = Exit_Program;
    FrontEnd.Choose_Next_Mission = Campaign_Map_Screen;
}


namespace {

constexpr int32_t GAME_SHAPE_BUFFER_SIZE = 15794175;
// These are bits of SpecialFlags. With PLAY_INTRO set, start-up leaves out the black palette,
// Show_Intro and the title picture; FROM_CHAT leaves out only Show_Intro. EXTRA_SOUNDS adds
// ZOUNDS.MIX when digital sound is on.
constexpr uint32_t PLAY_INTRO = 0x80u;
constexpr uint32_t FROM_CHAT = 1u << 28;
constexpr uint32_t EXTRA_SOUNDS = 1u << 10;

void Game_Debug_Print(const char* text)
{
    // The text goes in as an argument, so a percent sign in it is printed and not taken as a
    // format.
    if (platform::Debug_Output_Enabled()) platform::Debug_Output("%s", text);
}

int Numbered_Box(int text, int button1, int button2)
{
    return MessageBox().Process_Ids(text, button1, button2);
}

// The caption goes to the box's constructor and the rest to the call, which fits the box to the
// FrontEnd.Text_Box slot.
int Own_Text_Box(const char* text, int caption, int button1, int button2)
{
    return MessageBox(caption).Process_Button_Ids(text, button1, button2);
}

// Registers the archive when its file is there; cached when asked and it
// registered. Null when there is no such file.
MixArchive* Register(const char* name, bool cache)
{
    MixArchive* archive = new MixArchive(name);
    if (archive && !archive->Is_Registered()) {
        delete archive;
        return nullptr;
    }
    if (archive && cache) archive->Cache();
    // A caller may drop this pointer, since a registered archive can be found again by name
    // through Find_Archive.
    return archive;
}

void Register_Matching(const char* pattern, bool cache)
{
    for (const std::string& name : platform::Find_Files(pattern)) {
        // Names already registered are passed over, so overlapping patterns or a repeated call add
        // no second copy.
        if (!MixArchive::Find_Archive(name.c_str())) Register(name.c_str(), cache);
    }
}

bool Digital_Sound()
{
    return Audio_Available && !SoundOff;
}

// Loading the picture also fills ScratchPalette, which the caller still has to install. Two
// DirectDraw pages are copied by hardware without a lock, as a locked surface cannot be blitted
// that way; otherwise both are locked and copied in software.
void Show_Title()
{
    Load_PCX_To_Page("XTITLE.PCX", HiddenPageView, ScratchPalette);
    if (HiddenPageView.IsDirectDraw && VisiblePageView.IsDirectDraw) {
        // The hardware copy works on whole surfaces and so needs the views' own positions, where
        // the software copy below starts at 0, 0 of each view.
        HiddenPageView.Hardware_Blit(VisiblePageView, HiddenPageView.XPos, HiddenPageView.YPos, VisiblePageView.XPos,
                                     VisiblePageView.YPos, HiddenPageView.Width, HiddenPageView.Height, 0);
    } else if (HiddenPageView.Lock()) {
        if (VisiblePageView.Lock()) {
            HiddenPageView.Blit(VisiblePageView, 0, 0, 0, 0, HiddenPageView.Width, HiddenPageView.Height, 0);
            VisiblePageView.Unlock();
        }
        HiddenPageView.Unlock();
    }
}

void Clear_Visible()
{
    if (!VisiblePage.Lock()) return;
    VisiblePage.Clear(0);
    VisiblePage.Unlock();
}

// Hides are counted, and each Show_Cursor is expected to take one off: from 3 down to 1 takes two
// calls. The guard ends the loop after 256 tries if the count does not fall.
void Show_Mouse_Down_To(int32_t count)
{
    if (!Mouse) return;
    for (int guard = 0; Mouse->HideCount > count && guard < 256; ++guard) Show_Cursor();
}

}  // namespace

// Start_Up_Shell comes after the first install because it builds on the hooks then in force.
// Start_Up_Game calls this before it registers archives, so the out-of-memory and surface handlers
// are already in place while they load.
void Install_Library_Slots()
{
    ShellHooks hooks = Current_Shell_Hooks();
    hooks.Prog_End = Game_Prog_End;
    hooks.Call_Back = Game_Call_Back;
    hooks.Debug_Print = Game_Debug_Print;
    Install_Shell_Hooks(hooks);
    Start_Up_Shell();
    Memory_Error_Handler = Out_Of_Memory_Abort;
    Surface_Lost_Callback = On_Focus_Lost;
    // The lambda only drops the argument the callback is given; a failed restore is handled as a
    // loss of focus.
    Surface_Restore_Failed_Callback = [](int32_t) { On_Focus_Lost(); };
    Surfaces_Restored_Callback = On_Focus_Regained;
    Sound_Lost_Hook = On_Sound_Lost;
    FrontEnd.Message_Box = Numbered_Box;
    FrontEnd.Text_Box = Own_Text_Box;
    FrontEnd.Campaign_End = Campaign_End;
}

// Steps may not be moved freely: hooks come before archives, archives before the texts and shapes
// read from them, and each type's Init_Types before its Load_Once. The only value returned is
// true; a missing archive does not stop the start.
bool Start_Up_Game()
{
    // The resource library of the original is not loaded: nothing uses it.
    Set_Heaps();
    for (int16_t& waypoint : MapScreen.Waypoints) waypoint = -1;
    Keyboard::Clear();
    Keyboard::Queue.Clear();

    static void* shapes = nullptr;
    // Allocated once and kept, so a repeated start-up reuses the block. If the allocation fails,
    // size 0 goes along with the null.
    if (!shapes) shapes = Alloc_Block(GAME_SHAPE_BUFFER_SIZE, MEM_NORMAL);
    Set_Shape_Buffer(shapes, shapes ? GAME_SHAPE_BUFFER_SIZE : 0);
    Install_Library_Slots();

    const int32_t disc = RequiredDataDisc;
    // The -2 holds only while these three archives are registered; the saved disc number is put
    // back straight after.
    RequiredDataDisc = -2;
    Register("HXLOCAL.MIX", true);
    Register("UPDATE.MIX", false);
    Register("UPDATEC.MIX", true);
    RequiredDataDisc = disc;

    Load_Fonts();

    const bool intro = (SpecialFlags & PLAY_INTRO) != 0;
    std::memset(WhitePalette, 63, sizeof WhitePalette);
    // The first install uses 1 in every byte and the second 0. The zeros stay, so BlackPalette is
    // truly black from here on.
    std::memset(BlackPalette, 1, sizeof BlackPalette);
    if (!intro) Install_Palette(BlackPalette);
    std::memset(BlackPalette, 0, sizeof BlackPalette);
    if (!intro) {
        Install_Palette(BlackPalette);
        Clear_Visible();
    }
    Install_Palette(GamePalette);

    void* cursors = nullptr;
    int32_t cursors_size = 0;
    if (MixArchive::Member_Offset("MOUSE.SHP", &cursors, nullptr, nullptr, &cursors_size) && cursors) {
        Install_Mouse_Shapes(cursors, cursors_size);
        if (void* arrow = MouseShapeSet ? Get_Shape_From_Set(const_cast<void*>(MouseShapeSet), 0) : nullptr) {
            Set_Cursor_Image(0, 0, arrow);
            // At most one hide is left, and the call with 0 near the end of start-up takes that
            // off too.
            Show_Mouse_Down_To(1);
        }
    }

    while (!GameInFocus && platform::Main_Window_Handle()) Keyboard::Check();
    // Clears a restore noted while the loop above waited for focus.
    SurfaceList.SurfacesRestored = 0;

    // A loose language file beats the archives' copy.
    static uint8_t* loose_texts = nullptr;
    const char* language = Language_File_Name("KORVANE");
    int32_t size = 0;
    // TextTable points straight into this block, which is why it is static and is freed only when
    // a later start-up replaces it.
    delete[] loose_texts;
    loose_texts = nullptr;
    // Opening the file serves only to see whether it is there; it is closed again and then read
    // whole.
    const int loose = language ? platform::File_Open(language, platform::FILE_READ) : -1;
    if (loose >= 0) {
        platform::File_Close(loose);
        loose_texts = Read_Whole_File(language, &size);
    }
    if (loose_texts) {
        TextTable = loose_texts;
        TextTableSize = size;
    } else if (language) {
        void* member = nullptr;
        int32_t member_size = 0;
        MixArchive::Member_Offset(language, &member, nullptr, nullptr, &member_size);
        // Here the table points into the archive's memory and is not ours to free. A missing
        // member leaves a null table of size 0.
        TextTable = member;
        TextTableSize = member ? member_size : 0;
    }

    {
        GameFile palette("TEMPERAT.PAL");
        if (palette.Exists_Anywhere() && palette.Open(1)) {
            // If the file is missing, GamePalette keeps what it held.
            palette.Read(GamePalette, int32_t(sizeof GamePalette));
            palette.Close();
        }
    }

    // SC*.MIX also matches SCORES.MIX: found here, that registration is the
    // music archive, so that a disc switch moves it rather than adding a copy.
    Register_Matching("SC*.MIX", true);
    Register_Matching("SS*.MIX", false);
    // An earlier GENERAL.MIX is deleted and registered anew, whereas KORVANE.MIX, MOVIES.MIX and
    // SCORES.MIX are taken over when already there.
    if (MixArchive* old = MixArchive::Find_Archive("GENERAL.MIX")) delete old;
    GeneralArchive = Register("GENERAL.MIX", false);
    MixArchive* game_art = MixArchive::Find_Archive("KORVANE.MIX");
    if (!game_art) game_art = Register("KORVANE.MIX", false);
    Register("TRANSIT.MIX", false);
    MoviesArchive = MixArchive::Find_Archive("MOVIES.MIX");
    if (!MoviesArchive) MoviesArchive = Register("MOVIES.MIX", false);
    ScoresArchive = MixArchive::Find_Archive("SCORES.MIX");
    if (!ScoresArchive) ScoresArchive = Register("SCORES.MIX", false);
    // Scans once the music archive has been found or registered.
    Music.Scan();
    if (GameFile("SPEECF.MIX").Exists_Anywhere()) Register("SPEECF.MIX", false);
    MixArchive* sounds = Register("SOUNDF.MIX", false);

    Setup_Movie_Config();
    if (ChatLaunched) SpecialFlags |= FROM_CHAT;
    // Read back from the flags, so it is also true when the bit was set without ChatLaunched.
    const bool from_chat = (SpecialFlags & FROM_CHAT) != 0;
    if (!intro && !from_chat) Show_Intro(true);
    if (!intro) {
        // This first call has to come before the palette install, as it loads the picture's
        // colours into ScratchPalette. The picture is then drawn again with the cursor hidden.
        Show_Title();
        Await_Retrace();
        Hide_Cursor();
        Install_Palette(ScratchPalette);
        Show_Title();
        Show_Cursor();
    }

    // Repeated between the long steps, so that the hooked Game_Call_Back keeps running while the
    // game loads.
    Call_Back();
    // Caching waits until the title stage is past but comes before the Load_Once calls, as shapes
    // can be fetched only from a cached archive.
    if (game_art) game_art->Cache();
    if (Digital_Sound()) {
        if (sounds) sounds->Cache();
        if (SpecialFlags & EXTRA_SOUNDS) Register("ZOUNDS.MIX", true);
    }
    Call_Back();
    Debug_Screen_Clear();
    Call_Back();

    MapScreen.Load_Once();
    Options.Apply_Score_Volume();
    Install_Types();
    BuildingType::Init_Types();
    UnitType::Init_Types();
    GameObject::Load_Once();
    BuildingType::Load_Once();
    BulletType::Load_Once();
    HouseType::Load_Once();
    TemplateType::Load_Once();
    OverlayType::Load_Once();
    SmudgeType::Load_Once();
    UnitType::Load_Once();
    InfantryType::Load_Once();
    AnimType::Load_Once();
    AircraftType::Load_Once();
    House::Load_Once();

    // The speech buffer is the effects module's own, made with the program.
    Call_Back();
    MapScreen.Default_Cursor(0, false);
    Show_Mouse_Down_To(0);
    Call_Back();

    Scan_MPlayer_Scenarios();
    MPlayerScores.Count = 0;
    MPlayerScores.Second = 0;
    MPlayerScores.GameIndex = 0;
    for (MPlayerScore& record : MPlayerScores.Records) {
        record.Name[0] = '\0';
        record.Wins = 0;
        // A real count cannot be -1, so a game not yet played differs from one without kills.
        for (int32_t& kills : record.Kills) kills = -1;
    }

    // Both palettes leave start-up with the colours in ScratchPalette, which replace those read
    // from TEMPERAT.PAL.
    std::memcpy(GamePalette, ScratchPalette, sizeof GamePalette);
    std::memcpy(UnadjustedPalette, ScratchPalette, sizeof UnadjustedPalette);
    Options.Read_Settings();
    return true;
}

// The name comes without extension and must not be null. By the time a fault is returned the old
// world is already gone, so a failed start leaves no game to go back to.
GameStartFault Start_Game(const char* name, const GameSetup& setup)
{
    Prepare_Game(setup);
    // As the front end does before every game.
    Seed_Runtime_Random(setup.Seed);
    // Seed, table index and frame count are all set afresh, so that nothing of the previous game's
    // random state carries over.
    RandomSeed = setup.Seed;
    RandomTableIndex = 0;
    Frame = 0;
    // A name of the SC?NN form gives the mission's number.
    ScenarioNumber = 1;
    // The length test keeps the two digits inside the string. "SCG05EA" gives 5 and "SCB12EA"
    // gives 12; a name without digits there stays mission 1. The cast is needed because isdigit is
    // undefined for negative characters.
    if (std::strlen(name) >= 5 && std::isdigit(uint8_t(name[3])) && std::isdigit(uint8_t(name[4]))) {
        ScenarioNumber = (name[3] - '0') * 10 + (name[4] - '0');
    }

    char file[64];
    // 59 characters, the four of the extension and the closing zero fill the 64 bytes exactly.
    std::snprintf(file, sizeof file, "%.59s.INI", name);
    std::vector<char> text;
    if (!Read_Whole(file, text)) return GameStartFault::NoScenarioText;
    std::snprintf(file, sizeof file, "%.59s.BIN", name);
    GameFile map(file);
    char probe[2];
    // Only whether the answer is null counts, so two bytes are enough for the text.
    const bool templates =
        Get_Ini_String("TEMPLATE", nullptr, "", probe, int32_t(sizeof probe), text.data()) != nullptr;
    // The map may come from the BIN file or from a TEMPLATE section in the INI text; one of them
    // is enough.
    if (!map.Exists_Anywhere() && !templates) return GameStartFault::NoMap;
    // Objects go on the map only in play.
    GameActive = 1;
    if (!Read_Scenario(name)) {
        GameActive = 0;
        return GameStartFault::BadScenario;
    }
    return GameStartFault::None;
}

// Unlike Start_Game, this sets neither the random seed nor the frame count before reading. The
// setup goes into the globals first and the save is read after it.
GameStartFault Start_Saved_Game(int slot, const GameSetup& setup)
{
    Prepare_Game(setup);
    GameActive = 1;
    if (!Read_Saved_Game(slot)) {
        GameActive = 0;
        return GameStartFault::BadSave;
    }
    return GameStartFault::None;
}
