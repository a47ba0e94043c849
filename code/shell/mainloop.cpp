/*
 * Alternates between choosing a game and running it. Front_End steps a small state machine until a
 * choice holds, then seeds the random generators, picks the link that fits GameType and starts the
 * scenario. Run_Game_Session runs the frames, serves the menu requests raised on the way and takes
 * the links down before asking again. GameType, SpecialFlags and PlaybackGame carry the decision
 * between the two and survive into the next round, so what the session leaves in them decides
 * where the next front end opens. SessionFrames is tested in both, so a frame limit can end a run
 * at the menus as well as in a game.
 */
#include "code/shell/mainloop.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "code/interface/mouse.h"
#include "code/interface/msglist.h"
#include "code/interface/printer.h"
#include "code/network/event.h"
#include "code/network/ipxmgr.h"
#include "code/network/queue.h"
#include "code/network/record.h"
#include "code/network/serialmgr.h"
#include "code/network/sync.h"
#include "code/network/tcpip.h"
#include "code/shell/cmdline.h"
#include "code/shell/gameframe.h"
#include "code/shell/globals.h"
#include "code/shell/movie.h"
#include "code/shell/options.h"
#include "code/shell/pending.h"
#include "code/shell/picture.h"
#include "code/network/chatlink.h"
#include "code/network/internet.h"
#include "code/network/lanjoin.h"
#include "code/network/lobby.h"
#include "code/network/mpmenu.h"
#include "code/network/mpsettings.h"
#include "code/network/serialgame.h"
#include "code/network/serialsetup.h"
#include "code/network/spawn.h"
#include "code/network/stats.h"
#include "code/interface/specialoptions.h"
#include "code/shell/expansion.h"
#include "code/shell/loadsave.h"
#include "code/shell/mainwindow.h"
#include "code/shell/pickside.h"
#include "code/shell/startup.h"
#include "code/shell/titlemenu.h"
#include "code/shell/theme.h"
#include "code/world/scenario.h"
#include "code/world/score.h"
#include "code/world/voice.h"
#include "library/gamefile.h"
#include "library/globals.h"
#include "library/keyboard.h"
#include "library/misc.h"
#include "library/random.h"
#include "library/shell.h"
#include "library/timer.h"
#include "library/video/drawbuff.h"
#include "library/video/mouse.h"
#include "library/video/palette.h"
#include "library/video/shapecache.h"
#include "platform/config.h"
#include "platform/system.h"
#include "platform/timer.h"

// Zeroed once start-up has succeeded, then raised by the frame loop and, at a title no one can
// answer, by Unattended_Title_Done.
long SessionFrames = 0;

namespace {

// Title_Menu's result is stored straight into the front end's state, so these numbers must agree
// with what that menu returns.
enum : int {
    STATE_PLAYBACK = -1,
    STATE_EXPANSION = 0,
    STATE_CAMPAIGN = 1,
    STATE_INTERNET = 2,
    STATE_LOAD = 3,
    STATE_MULTIPLAYER = 4,
    STATE_ATTRACT = 5,
    STATE_QUIT = 6,
    STATE_NOTHING = 7,
    STATE_TITLE = 8,
};

// While this is set and memory is not small, Front_End goes to the campaign choice without showing
// the title. It is cleared just before a new scenario starts, so the next round opens normally.
constexpr uint32_t INTRO_BIT = 1u << 7;
// Marks a session arranged by the chat program. SendRate is then left as it was found, and the end
// of the game closes the Internet link and calls Spawn_QChat.
constexpr uint32_t CHAT_BIT = 1u << 28;
// 12 * 1024 * 1024 bytes. The test is a strict less-than, so a machine with exactly this much does
// not count as small.
constexpr uint64_t SMALL_MACHINE = 12582912;
constexpr int TITLE_THEME = 35;
constexpr int LOADED_GAME_THEME = 14;
constexpr int TITLE_TIMEOUT = 3600;
constexpr const char* DEFAULT_SERVER_ADDRESS = "127.0.0.1";

// Set when a scenario could not be started: the session ends with it.
int SessionFailure = 0;

bool Game_File_Exists(const char* name)
{
    GameFile file(name);
    return file.Exists_Anywhere() != 0;
}

void Music_Off() { Music.Request_Song(THEME_QUEUE_NONE); }

// A negative limit means no limit. A limit of 0 is already met before the first frame, since 0 >=
// 0.
bool Frames_Done()
{
    const long limit = platform::Get_Config().Frames;
    return limit >= 0 && SessionFrames >= limit;
}

// Both pages must be locked for the blit. If the second lock fails the first is still released,
// and the target keeps its old picture.
void Copy_Page(ViewPort& from, ViewPort& to)
{
    if (!from.Lock()) return;
    if (to.Lock()) {
        from.Blit(to, 0, 0, 0, 0, from.Width, from.Height, 0);
        to.Unlock();
    }
    from.Unlock();
}

// The picture is built on the hidden page and copied over in one go. The fade runs just on the
// first drawing and then switches itself off through the reference, so a redraw after a cancelled
// dialog appears at once.
void Draw_Title(bool& first_drawing)
{
    Hide_Cursor();
    Load_PCX_To_Page("XTITLE.PCX", HiddenPageView, ScratchPalette);
    // The title's colours become the game palette, which later fades such as Fade_To_Game_Palette
    // aim for.
    std::memcpy(GamePalette, ScratchPalette, sizeof GamePalette);
    Copy_Page(HiddenPageView, VisiblePageView);
    if (first_drawing) {
        Fade_Toward_Palette(ScratchPalette, 30, Call_Back);
        first_drawing = false;
    }
    const int version = Read_Version_Text();
    ViewPort* old = Select_Drawing_Page(&VisiblePageView);
    Print_Format("V.%d%s", VisiblePageView.Width - 1, VisiblePageView.Height - 10, 13, 0, TPF_RIGHT, version,
                 VersionText);
    Select_Drawing_Page(old);
    Show_Cursor();
}

// The bands above and below the 400 lines of a 480-line screen.
void Blank_Bands()
{
    if (!VisiblePage.Lock()) return;
    // Rows 0 to 39 and 440 to 479 are filled, which leaves rows 40 to 439, the 400 lines of the
    // picture.
    VisiblePage.Fill_Rect(0, 0, int16_t(VisiblePage.Width - 1), 39, 0);
    VisiblePage.Fill_Rect(0, 440, int16_t(VisiblePage.Width - 1), 479, 0);
    VisiblePage.Unlock();
}

// Waits the ticks, serving Call_Back; without a clock it does not wait.
void Wait_Serving(int32_t ticks)
{
    CountdownTimer wait(0, ticks, true);
    while (ActiveTimerSystem && wait.Time_Left() > 0) {
        Call_Back();
        platform::Clock_Idle();
    }
}

// The attract run's still, doubled onto the screen between the movies.
bool Play_Attract_Picture()
{
    if (!Game_File_Exists("ATTRACT3.CPS")) return false;
    // Static storage keeps these 129,000 bytes off the stack, but two calls can't overlap.
    static uint8_t work[65000];
    static uint8_t pixels[320 * 200];
    if (Load_CPS_Picture("ATTRACT3.CPS", work, int32_t(sizeof work), pixels, int32_t(sizeof pixels), ScratchPalette)) {
        DrawBuffer picture;
        picture.Init(320, 200, pixels, int32_t(sizeof pixels), 0);
        if (picture.Lock()) {
            if (VisiblePageView.Lock()) {
                // The target is 640 by 398, so the width is exactly doubled while the height falls
                // two lines short of 400.
                picture.Scale_Blit(VisiblePageView, 0, 0, 0, 0, 320, 200, 640, 398, 0, nullptr);
                VisiblePageView.Unlock();
            }
            picture.Unlock();
        }
    }
    Fade_Toward_Palette(ScratchPalette, 15, Call_Back);
    Keyboard::Clear();
    Wait_Serving(180);
    Fade_Toward_Palette(BlackPalette, 15, Call_Back);
    return true;
}

void Attract_Sequence()
{
    Music_Off();
    Music.Stop();
    Call_Back();
    Show_Intro(false);
    Hide_Cursor();
    for (const char* movie : {"TRAILER", "SIZZLE", "SIZZLE2"}) {
        // The existence test needs the full file name, while the player is given the bare one. The
        // longest, "SIZZLE2.VQA", takes 12 bytes with its terminator and fits.
        char file[16];
        std::snprintf(file, sizeof file, "%s.VQA", movie);
        if (!Game_File_Exists(file)) continue;
        Fade_Toward_Palette(BlackPalette, 15, Call_Back);
        VisiblePage.Clear(0);
        Play_Attract_Picture();
        Show_Front_End_Movie(movie, THEME_QUEUE_NONE, true);
    }
    Play_Attract_Picture();
    Show_Front_End_Movie("HX2TEASE", THEME_QUEUE_NONE, true);
    Show_Cursor();
    Music.Request_Song(TITLE_THEME);
}

// The Internet game the chat program arranged; false sends the front end
// to its next state (set here).
bool Start_Internet_Game(int& state)
{
    if (InternetLink.Init() == 0) {
        GameType = 0;
        // Without this the quit state would not last: Front_End sends a chat session with a packet
        // waiting back to the multiplayer state before it looks at the state set here.
        SpecialFlags &= ~CHAT_BIT;
        state = STATE_QUIT;
        return false;
    }
    Load_Multiplayer_Setup();
    const bool host = InternetHost != 0;
    InternetLink.Set_Server_Address(DEFAULT_SERVER_ADDRESS);
    if (host) {
        InternetLink.Start_Server();
    } else {
        InternetLink.Start_Client();
    }
    // Only what waits now: a peer that keeps sending would hold the start forever.
    int waiting = 0;
    // The ring is counted once, before reading. With three entries waiting, at most three packets
    // are read and thrown away, with 30 ticks after each; packets that arrive meanwhile do not
    // lengthen the loop.
    for (const auto& entry : InternetLink.ReceiveRing) waiting += entry.Flags & 1;
    uint8_t scratch[1024];
    for (int i = 0; i < waiting && InternetLink.Read(scratch, int32_t(sizeof scratch)) > 0; ++i) Wait_Serving(30);
    Init_Network();
    // The options file is named just when no chat packet is there to supply the settings.
    Read_Game_Options(ChatLink.Take_Packet() ? nullptr : "VORERODA.INI");
    const int connected = host ? Server_Remote_Connect() : Client_Remote_Connect();
    if (!connected) {
        InternetLink.Close();
        GameType = 0;
        state = STATE_TITLE;
        // The chat bit stays set on this path, so a packet left behind would make Front_End start
        // the same game again instead of showing the title.
        ChatLink.Free_Packet();
        return false;
    }
    return true;
}

// Runs before the player has chosen anything, so values that depend on the game type, such as
// CommProtocol and SendRate, get their plain defaults here and are raised by Front_End after the
// choice.
void Reset_Game_State()
{
    GameActive = 1;
    DoList.Clear();
    OutList.Clear();
    Frame = 0;
    PlayerWins = PlayerLoses = PlayerRestarts = false;
    LocalPlayerOut = false;
    MapRevealed = false;
    // The pending placement points at objects and types of the game before, so it is dropped
    // before a new scenario is built.
    MapScreen.Set_Placement_Shape(nullptr);
    MapScreen.PendingObject = nullptr;
    MapScreen.PendingType = nullptr;
    MapScreen.BandX1 = MapScreen.BandY1 = MapScreen.BandX2 = MapScreen.BandY2 = 0;
    CommProtocol = 0;
    // A chat session keeps the rate it already has; the same test guards the later change to 5.
    if (!(SpecialFlags & CHAT_BIT)) SendRate = 3;
    ProcessTicks = 0;
    ProcessFrames = 0;
    DesiredFrameRate = 30;
    Timing = TimingWindow{};
    // Every record of the table, not only the first four, starts the game unplayed.
    const int column = MPlayerScores.Column();
    for (MPlayerScore& record : MPlayerScores.Records) record.Kills[column] = -1;
    MapScreen.Default_Cursor(0, false);
}

}  // namespace

// Each pass of the loop handles one state. A dialog that is cancelled puts the title state back
// and asks for a redraw, while a success sets chosen and leaves the loop for the steps common to
// every kind of game. Returning false ends the session; SessionFailure tells a failed scenario
// from an ordinary quit.
bool Front_End(int first_game)
{
    ChatLink.Enable_Receive();
    const bool small_machine = platform::Total_Memory_Bytes() < SMALL_MACHINE;
    if ((SpecialFlags & INTRO_BIT) && small_machine) {
        VisiblePage.Clear(0);
        Show_Front_End_Movie("INTRO2", THEME_QUEUE_NONE);
        MovieEscapeAllowed = 1;
        Fade_Toward_Palette(GamePalette, 15, Call_Back);
        // Counts as a later game from here on, so the title is drawn without its opening fade.
        first_game = 1;
        VisiblePage.Clear(0);
    }
    Reset_Game_State();
    // A GameType left from the last game leads back to the multiplayer state. With a serial link
    // still connected that opens the host or join dialog again rather than the title.
    int state = GameType == 0 ? STATE_TITLE : STATE_MULTIPLAYER;
    Music.Request_Song(TITLE_THEME);

    bool chosen = false;
    bool loaded = false;
    bool redraw = !(SpecialFlags & INTRO_BIT) || small_machine;
    bool first_drawing = first_game == 0;
    // A recording that won't open, or whose header won't load, turns playback off and the normal
    // menus follow.
    if (PlaybackGame) {
        if (RecordFile.Open(1) && Load_Recording_Header()) {
            chosen = true;
            Music_Off();
        } else {
            RecordFile.Close();
            PlaybackGame = false;
        }
    }
    if (ChatLaunched) {
        SpecialFlags &= ~INTRO_BIT;
        Music_Off();
        GameType = 4;
        state = STATE_INTERNET;
        redraw = false;
        Select_Drawing_Page(&VisiblePageView);
    }

    while (!chosen) {
        // A title left unattended counts its ticks in SessionFrames, and this is where such a run
        // leaves the menus.
        if (Frames_Done()) return false;
        if (redraw) {
            Draw_Title(first_drawing);
            redraw = false;
        }
        if ((SpecialFlags & INTRO_BIT) && !small_machine) {
            Music_Off();
            state = STATE_CAMPAIGN;
        }
        // Tested before the title menu, so a waiting packet overrides the current state and no
        // menu is shown in between.
        if ((SpecialFlags & CHAT_BIT) && ChatLink.Take_Packet()) {
            Check_From_QChat();
            Music_Off();
            state = STATE_MULTIPLAYER;
            GameType = 4;
        } else if (ChatLink.Take_Packet()) {
            Check_From_QChat();
            if (ScreenHeight == 480) Blank_Bands();
        }
        if (state == STATE_TITLE) {
            // The choice is handled by the switch in the same pass.
            state = Title_Menu(TITLE_TIMEOUT);
            Call_Back();
        }
        switch (state) {
        case STATE_EXPANSION:
            if (Extra_Missions_Dialog()) {
                Music_Off();
                GameType = 0;
                chosen = true;
            } else {
                state = STATE_TITLE;
                redraw = true;
            }
            break;
        case STATE_CAMPAIGN:
            // These defaults come before Pick_Side_Screen so that its own changes to them hold.
            // The special mode is looked up after that screen, so its side 2 replaces whatever was
            // picked.
            ScenarioNumber = 1;
            ScenarioSide = 0;
            ScenarioDirection = 0;
            ChosenHouse = HOUSE_GOODGUY;
            BuildLevel = 1;
            CarriedMoney = 0;
            Music_Off();
            Pick_Side_Screen();
            if (Hidden_Special_Mode()) {
                ScenarioSide = 2;
                ScenarioDirection = 0;
            }
            GameType = 0;
            chosen = true;
            break;
        case STATE_INTERNET:
            // A packet already waiting skips the menu. Otherwise the menu must succeed and a
            // packet must be there afterwards; either failing leads back to the title.
            if (!ChatLink.Take_Packet() && (!Internet_Menu() || !ChatLink.Take_Packet())) {
                state = STATE_TITLE;
                redraw = true;
            } else {
                Check_From_QChat();
                // The next pass starts the Internet game if the chat bit is set by then. Without
                // the bit it asks for the kind of game instead.
                state = STATE_MULTIPLAYER;
                GameType = 4;
            }
            break;
        case STATE_LOAD: {
            LoadSaveDialog dialog(LoadSaveDialog::LOAD);
            if (dialog.Process()) {
                Music.Request_Song(LOADED_GAME_THEME);
                // A loaded game already has its scenario, so Start_Scenario is skipped for it
                // further down.
                loaded = true;
                chosen = true;
            } else {
                state = STATE_TITLE;
                redraw = true;
            }
            break;
        }
        case STATE_MULTIPLAYER: {
            bool ready = true;
            // Asks for the kind of game when there is none, when an Internet game lacks the chat
            // bit, or when a serial game has no connection. A result of 0 means nothing was chosen
            // and leads to the title.
            if (GameType == 0 || (GameType == 4 && !(SpecialFlags & CHAT_BIT)) ||
                ((GameType == 1 || GameType == 2) && !SerialConnections.Connected)) {
                GameType = uint8_t(Choose_Multiplayer_Game());
                ready = GameType != 0;
            } else if (GameType == 1 || GameType == 2) {
                // Type 2 hosts and type 1 joins. When the dialog is refused, Serial_Menu's answer
                // becomes the new type and ready stays false, so an answer of 1 or 2 comes round
                // to this state again and 0 goes to the title.
                if (!(GameType == 2 ? Link_Host_Dialog() : Link_Join_Dialog())) {
                    GameType = uint8_t(Serial_Menu());
                    ready = false;
                }
            } else if (GameType == 4) {
                ready = Start_Internet_Game(state);
                if (!ready) {
                    // The quit state set by a failed link needs no title picture.
                    redraw = state == STATE_TITLE;
                    break;
                }
            }
            if (!ready || GameType == 0) {
                state = GameType == 0 ? STATE_TITLE : STATE_MULTIPLAYER;
                redraw = GameType == 0;
                break;
            }
            if (GameType == 3) {
                // Both steps must succeed: the network is brought up first, and only then are
                // players gathered. Failure clears the type, otherwise the multiplayer state would
                // try the same network again.
                if (Init_Network() && Remote_Connect()) {
                    Options.ScoreVolume = 0;
                    ScenarioSide = 4;
                    ScenarioDirection = 0;
                    Music_Off();
                    chosen = true;
                } else {
                    GameType = 0;
                    state = STATE_TITLE;
                    redraw = true;
                }
            } else {
                Music_Off();
                ScenarioSide = 3;
                ScenarioDirection = 0;
                Options.ScoreVolume = 0;
                chosen = true;
            }
            break;
        }
        case STATE_ATTRACT:
            Attract_Sequence();
            // The sequence faded to black and played movies, so the title has to fade its colours
            // in again.
            first_drawing = true;
            state = STATE_TITLE;
            redraw = true;
            break;
        case STATE_QUIT:
            Music_Off();
            Fade_Toward_Palette(BlackPalette, 30, Call_Back);
            return false;
        case STATE_PLAYBACK:
            // Set first, so a recording that is absent or unreadable simply falls back to the
            // title menu.
            state = STATE_TITLE;
            if (AttractMode && RecordFile.Exists_Anywhere()) {
                PlaybackGame = true;
                if (RecordFile.Open(1) && Load_Recording_Header()) {
                    Music_Off();
                    chosen = true;
                } else {
                    RecordFile.Close();
                    PlaybackGame = false;
                }
            }
            break;
        default: break;
        }
    }

    if (GameType == 4) {
        CommProtocol = 2;
        if (!(SpecialFlags & CHAT_BIT)) SendRate = 5;
    }
    // The lock step runs over the game's own link.
    if (GameType == 1 || GameType == 2) {
        GameConnections = &SerialConnections;
    } else if (GameType == 3 || GameType == 4) {
        GameConnections = LobbyManager;
    } else {
        GameConnections = nullptr;
    }
    Keyboard::Clear();
    // A new solo game draws a fresh seed. Playback and linked games keep the GameSeed they already
    // have, since the same events give the same game only from the same random numbers.
    if (GameType == 0 && !PlaybackGame) {
        Seed_Random();
        GameSeed = Runtime_Random_State();
    }
    // The generator is set back to the noted state, so the game starts from exactly the value kept
    // in GameSeed.
    Seed_Runtime_Random(GameSeed);
    RandomSeed = GameSeed;
    // The replies' own generator starts with the game, on this machine only.
    Seed_Voice_Random(GameSeed);

    if (!loaded) {
        char name[16];
        // The variant byte -1: one of the variants that exist.
        Make_Scenario_Name(name, ScenarioNumber, ScenarioSide, ScenarioDirection, 255);
        if (state != STATE_CAMPAIGN) {
            Fade_Toward_Palette(BlackPalette, 15, Call_Back);
            HiddenPage.Clear(0);
            VisiblePage.Clear(0);
        }
        Show_Cursor();
        SpecialFlags &= ~INTRO_BIT;
        if (!Start_Scenario(name, true)) {
            std::fprintf(stderr, "korvane: the scenario %s cannot be started\n", name);
            SessionFailure = 255;
            return false;
        }
    }
    OnScreenMessages.Init(MapScreen.TacPixelX, MapScreen.TacPixelY, 6, 84, ScreenWidth == 320 ? 7 : 13);
    Call_Back();
    for (int i = 0; i < 4; ++i) Hide_Cursor();
    if (Mouse) Mouse->Remove_Cursor(HiddenPageView, 0);
    // From here the map is painted while the screen is black; Run_Game_Session fades the finished
    // picture in.
    Fade_Toward_Palette(BlackPalette, 15, Call_Back);
    HiddenPage.Clear(0);
    VisiblePage.Clear(0);
    Select_Drawing_Page(&VisiblePageView);
    MapScreen.Mark_Dirty(true);
    Call_Back();
    MapScreen.Paint();
    // With the rate of 5 set above, this gives 3 * 5 = 15. It comes after the scenario's start, so
    // it has the last word on MaxAhead.
    if (CommProtocol == 2 && GameType != 0 && !(SpecialFlags & CHAT_BIT)) MaxAhead = 3 * SendRate;
    return true;
}

int Run_Game_Session()
{
    if (!Start_Up_Game()) return 255;
    SessionFailure = 0;
    SessionFrames = 0;
    int first_game = 0;
    while (Front_End(first_game)) {
        first_game = 1;
        ScenarioInit = 0;
        // No call-back is served during this fade, unlike the one that ends the game.
        Fade_Toward_Palette(GamePalette, 15, nullptr);
        Keyboard::Clear();
        if (PlaybackGame) {
            Hide_Cursor();
        } else {
            Show_Cursor();
        }
        PendingRequest = 0;
        if (GameType == 4) {
            Start_Game_Timer();
        } else {
            // The chat link stops receiving during games other than type 4; Front_End enables it
            // again at the start of the next round.
            ChatLink.Disable_Receive();
        }
        BoxTextureFrame = 1;
        bool quit = false;
        for (;;) {
            const bool over = Run_Game_Frame();
            ++SessionFrames;
            if (over) break;
            if (Frames_Done()) {
                quit = true;
                break;
            }
            // The options event asks for the menu on every machine.
            if (OptionsRequested && PendingRequest == 0) PendingRequest = 1;
            OptionsRequested = false;
            if (PendingRequest >= 1 && PendingRequest <= 3) {
                MapScreen.Tip_Text(0, 0, 0, 0, false, 0);
                MapScreen.Force_Cursor_Shape(0, false);
                if (PendingRequest == 1) {
                    Options.Process();
                } else if (PendingRequest == 2) {
                    if (Resign_Dialog()) {
                        // Confirming just queues the event; the loop goes on and nothing is ended
                        // at this point.
                        OutList.Add(GameEvent::Plain(EVENT_DESTRUCT));
                    }
                } else {
                    Special_Options_Dialog();
                }
                MapScreen.Restore_Cursor_Shape();
                PendingRequest = 0;
            }
            // A request may have ended the game: no frame runs after it.
            if (GameActive == 0) break;
        }
        BoxTextureFrame = 0;
        Fade_Toward_Palette(BlackPalette, 30, Call_Back);
        VisiblePage.Clear(0);
        if (PlaybackGame) RecordFile.Close();
        // This test must come before the playback branch resets GameType. A replayed network game
        // never opened its link, so no sign-off is made for it.
        if (!PlaybackGame) {
            if (GameType == 1 || GameType == 2) {
                Serial_Sign_Off();
            } else if (GameType == 3) {
                Shutdown_Network();
            }
        } else {
            Show_Cursor();
            GameType = 0;
            PlaybackGame = false;
        }
        // GameType 4 has no branch above; its link is closed here, and the type is cleared so that
        // the next front end opens on the title.
        if (SpecialFlags & CHAT_BIT) {
            Shutdown_Network();
            InternetLink.Close();
            ChatLaunched = 0;
            SpecialFlags &= ~CHAT_BIT;
            ChatLink.Free_Packet();
            GameType = 0;
            Spawn_QChat(0);
        }
        // Checked after the links are down, so a run stopped by its frame limit gets the same
        // cleanup as a finished game.
        if (quit) break;
    }
    Free_MPlayer_Lists();
    return SessionFailure;
}

bool Unattended_Title_Done(int32_t& last)
{
    const int32_t now = SystemClock.Time();
    // With last at 100 and the clock at 160, 60 is added. While scripted input remains nothing is
    // counted, yet last still moves on, so that time is not added later.
    if (platform::Headless_Input_Spent() && now > last) SessionFrames += now - last;
    last = now;
    return Frames_Done();
}

void Fade_To_Game_Palette(int ticks) { Fade_Toward_Palette(GamePalette, ticks, Call_Back); }

void Wait_One_Tick()
{
    // The clock's value would not change without a timer system, and the loop below would never
    // end.
    if (!ActiveTimerSystem) return;
    // Waits for the next change of the clock, so the real wait can be shorter than a full tick.
    const int32_t start = SystemClock.Time();
    while (SystemClock.Time() == start) platform::Clock_Idle();
}

void Exit_Program(int code)
{
    // The devices are closed while static objects still exist, as std::exit destroys those.
    Prog_End();
    std::exit(code);
}
