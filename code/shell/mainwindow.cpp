/*
 * Owns the main window and turns its messages into changes of focus, input, network traffic and
 * shutdown. Losing the focus stores the running theme and silences sound; once the pump sees the
 * focus back it waits about a second and posts a registered message, and handling that message
 * restarts the theme. GameInFocus is what the window procedure last heard and PreviousFocus what
 * the pump last acted on, so their difference marks a return. Shutdown passes through
 * Game_Prog_End whether the window is destroyed or memory runs out.
 */
#include "code/shell/mainwindow.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "code/interface/mouse.h"
#include "code/interface/msgbox.h"
#include "code/interface/printer.h"
#include "code/network/lobby.h"
#include "code/network/serialmgr.h"
#include "code/network/tcpip.h"
#include "code/shell/globals.h"
#include "code/shell/theme.h"
#include "library/globals.h"
#include "library/keyboard.h"
#include "library/memory.h"
#include "library/movie/vqaaudio.h"
#include "library/profile.h"
#include "library/sound/sound.h"
#include "library/timer.h"
#include "library/video/ddraw.h"
#include "library/video/drawbuff.h"
#include "library/video/glyphcache.h"
#include "library/video/mouse.h"
#include "library/video/palette.h"
#include "platform/msgbox.h"
#include "platform/timer.h"

// Lands with the network games.


int32_t FinalLoopState = 0;
// Deleted and set to null by Game_Prog_End.
TimerSystem* ProgramTimer = nullptr;
int32_t ShowCommand = 0;
uint32_t HxGotFocusMessage = 0;
uint8_t SavedTheme = THEME_QUEUE_NONE;
// Starts at 1 so that the first pump does not take the start-up focus for a return and wait.
int32_t PreviousFocus = 1;

namespace {

constexpr int32_t TICK_MS = 16;
// Multiplied by TICK_MS this gives 60 * 16 = 960 milliseconds.
constexpr int32_t FOCUS_RETURN_TICKS = 60;
constexpr int32_t RESERVE_SIZE = 256 * 1024;

void* Reserve = nullptr;
int32_t MainThread = 0;
// A sound buffer lost on the mixer's thread: handled by the next pump.
std::atomic<bool> LostElsewhere{false};

void Clear_Page(DrawBuffer& page)
{
    if (!page.Lock()) return;
    page.Clear(0);
    page.Unlock();
}

// Every message waiting now; false once WM_QUIT is taken.
bool Dispatch_Waiting()
{
    platform::WindowMessage message;
    // Looking first means Get_Message is called just when something waits, so the pump does not
    // block on an empty queue.
    while (platform::Peek_Message(&message, false)) {
        if (!platform::Get_Message(&message)) return false;
        platform::Translate_Message(message);
        platform::Dispatch_Message(message);
    }
    return true;
}

void Show_Mouse_Fully()
{
    if (!Mouse) return;
    // Hiding is counted, so one call may not be enough. The guard ends the loop after 256 tries if
    // the count does not fall.
    for (int guard = 0; Mouse->HideCount > 0 && guard < 256; ++guard) Show_Cursor();
}

}  // namespace

bool Make_Main_Window(int32_t show_command, int32_t width, int32_t height)
{
    MainWindow = platform::Create_Main_Window("Hexfall", width, height, Windows_Procedure);
    // Leaves before the thread id and the call-backs are set, so a failed start hooks nothing up.
    if (!MainWindow) return false;
    ShowCommand = show_command;
    MainThread = platform::Current_Thread_Id();
    HxGotFocusMessage = platform::Register_Window_Message("HX_GOT_FOCUS");
    // The window takes the focus as it is made; a headless run has no
    // desktop to give it.
    platform::Post_Message(MainWindow, platform::WM_ACTIVATEAPP, 1, 0);
    Surface_Lost_Callback = On_Focus_Lost;
    Surface_Restore_Failed_Callback = [](int32_t) { On_Focus_Lost(); };
    Sound_Lost_Hook = On_Sound_Lost;
    Surfaces_Restored_Callback = On_Focus_Regained;
    return true;
}

// The registered message is tested ahead of the switch because its number is known only at run
// time and can't be a case label. Messages handled here return 0; the rest go to the default
// procedure.
intptr_t Windows_Procedure(platform::WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam)
{
    using namespace platform;
    // The test for zero keeps an unregistered message from matching message number 0.
    if (HxGotFocusMessage && message == HxGotFocusMessage) {
        Restart_Primary_Buffer(1);
        if (!SoundOff && SavedTheme < THEME_COUNT) Music.Request_Song(SavedTheme);
        // Emptying the slot lets the next loss of focus store a theme again.
        SavedTheme = THEME_QUEUE_NONE;
        return 0;
    }
    switch (message) {
        case WM_DESTROY:
            Game_Prog_End();
            Invalidate_Cached_Icons();
            VisiblePage.Release_Surface();
            HiddenPage.Release_Surface();
            SurfaceList.Release_All();
            Leave_Screen_Mode();
            Stop_Profiler();
            Post_Quit_Message(0);
            // A non-zero value means the program is waiting for this shutdown, so it is told with
            // 2 and control returns. Otherwise nobody is waiting, and the process has to end right
            // here.
            if (FinalLoopState) {
                FinalLoopState = 2;
                return 0;
            }
            // Destroyed while the game still ran: a close from outside.
            Shutdown_Network();
            if (InternetLink.Started) InternetLink.Close();
            // std::_Exit does not flush the streams, so this must come first.
            std::fflush(nullptr);
            std::_Exit(0);
        case WM_ACTIVATEAPP:
            GameInFocus = int32_t(wparam);
            if (!GameInFocus) On_Focus_Lost();
            SurfaceList.Set_Active(GameInFocus);
            SurfaceList.Restore_All();
            return 0;
        case WM_SYSCOMMAND:
            // Alt+F4 and the screen saver neither close nor interrupt the game.
            if ((wparam & 0xFFF0) == SC_CLOSE || (wparam & 0xFFF0) == SC_SCREENSAVE) return 0;
            return Default_Window_Procedure(window, message, wparam, lparam);
        default:
            break;
    }
    // Relies on the key messages and the mouse messages each being numbered without gaps.
    if ((message >= WM_KEYDOWN && message <= WM_SYSKEYUP) || (message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK)) {
        Keyboard::Queue.Handle_Window_Message(window, message, wparam, lparam);
        return 0;
    }
    if (message >= WM_USER + 101 && message <= WM_USER + 105) {
        InternetLink.Handle_Window_Message(window, message, wparam, lparam);
        return 0;
    }
    return Default_Window_Procedure(window, message, wparam, lparam);
}

void Process_Messages()
{
    // The exchange reads and clears the flag in one step, so a loss reported by the mixer during
    // the call is kept for the next pump.
    if (LostElsewhere.exchange(false)) On_Focus_Lost();
    if (!GameInFocus) {
        On_Focus_Lost();
        if (!Dispatch_Waiting()) return;
    }
    // Runs once per return, because PreviousFocus is updated at the end. Messages are still
    // dispatched during the wait, so the focus can go again before it is over.
    if (!PreviousFocus && GameInFocus) {
        Pause_Movie_Audio();
        const uint64_t start = platform::Clock_Milliseconds();
        while (platform::Clock_Milliseconds() - start < uint64_t(FOCUS_RETURN_TICKS * TICK_MS)) {
            if (!Dispatch_Waiting()) break;
            platform::Clock_Idle();
        }
        Resume_Movie_Audio();
        if (HxGotFocusMessage) platform::Post_Message(MainWindow, HxGotFocusMessage, 0, 0);
    }
    PreviousFocus = GameInFocus;
}

// Can be called on every pump while the focus is away: a theme is stored just when the slot is
// empty, so later calls, after the music has stopped, do not overwrite it.
void On_Focus_Lost()
{
    if (Audio_Available && SavedTheme == THEME_QUEUE_NONE && Music.Current >= 0) SavedTheme = uint8_t(Music.Current);
    Music.Stop();
    Halt_All_Samples();
    platform::Clip_Cursor(0, 0);
}

void On_Sound_Lost()
{
    // The music and the samples belong to the main thread.
    if (platform::Current_Thread_Id() == MainThread) {
        On_Focus_Lost();
    } else {
        LostElsewhere = true;
    }
}

void On_Focus_Regained()
{
    Rebuild_Icon_Cache();
    MapScreen.Mark_Dirty(true);
    Restart_Primary_Buffer(1);
    if (Mouse) Mouse->Clip_Cursor();
    Clear_Page(VisiblePage);
    Clear_Page(HiddenPage);
    Install_Palette(GamePalette);
}

// The pointers are set to null after deletion, so a second pass, such as a destroy message during
// shutdown, deletes nothing twice.
void Game_Prog_End()
{
    if (GameType == 1 || GameType == 2) SerialConnections.Port_Release_Hook(0);
    Sound_End();
    delete Mouse;
    Mouse = nullptr;
    delete ProgramTimer;
    ProgramTimer = nullptr;
}

void Reserve_Emergency_Memory()
{
    if (!Reserve) Reserve = Alloc_Block(RESERVE_SIZE, MEM_NORMAL);
}

void Out_Of_Memory_Abort()
{
    static const char TEXT[] = "Error - out of memory.";
    static bool entered = false;
    if (entered) {
        // The box itself ran out: no second box, only the way out.
        std::fprintf(stderr, "%s\n", TEXT);
        std::fflush(nullptr);
        std::_Exit(255);
    }
    entered = true;
    // Must come before the box is made, as the box needs memory of its own.
    Free_Block(Reserve);
    std::fprintf(stderr, "%s\n", TEXT);
    Reserve = nullptr;
    Clear_Page(VisiblePage);
    Install_Palette(GamePalette);
    Show_Mouse_Fully();
    // The game's own box needs its font and a page with a surface or memory behind it; earlier
    // than that, the platform's box is used.
    if (Font8Point && (VisiblePage.Surface || VisiblePage.Offset)) {
        MessageBox().Process(TEXT, "Abort");
    } else {
        platform::Message_Box(TEXT, "Hexfall", platform::MessageIcon::Error, {"Abort"});
    }
    Game_Prog_End();
    Invalidate_Cached_Icons();
    platform::Post_Quit_Message(0);
    std::fflush(nullptr);
    std::_Exit(255);
}
