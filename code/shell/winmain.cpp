/*
 * Takes the program from process start to exit: it checks the machine, reads the settings, makes
 * window, sound, screen mode and pages, runs the session and closes everything. The order matters.
 * The settings fix the screen height before the window is made, the mode may still change that
 * height before the pages are allocated, and the views laid on the pages serve the mouse and the
 * text window. A start that fails once the timer exists is undone through Stop_Start and answers
 * 255.
 */
#include "code/shell/winmain.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "code/network/ipxmgr.h"
#include "code/shell/cmdline.h"
#include "code/shell/globals.h"
#include "code/shell/ini.h"
#include "code/shell/mainloop.h"
#include "code/shell/mainwindow.h"
#include "code/shell/options.h"
#include "code/shell/startuptexts.h"
#include "library/globals.h"
#include "library/keyboard.h"
#include "library/memory.h"
#include "library/misc.h"
#include "library/processor.h"
#include "library/sound/sound.h"
#include "library/timer.h"
#include "library/video/ddraw.h"
#include "library/video/drawbuff.h"
#include "library/video/mouse.h"
#include "library/video/shapecache.h"
#include "library/video/shaperows.h"
#include "library/video/textwindow.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/msgbox.h"
#include "platform/timer.h"
#include "platform/video.h"

namespace {

constexpr const char* SETTINGS = "KORVANE.INI";
constexpr int32_t LEAST_RAM = 5000000;
constexpr int64_t LEAST_DISK = 4194304;
// Room for the PlayIntro line the start writes into the text.
constexpr int32_t SETTINGS_ROOM = 64;

void Show_Box(const char* text, platform::MessageIcon icon)
{
    platform::Message_Box(text, "Hexfall", icon);
}

// The numbered texts built into the program come as UTF-8; boxes take the
// game's code page.
void Show_Built_In_Text(const char* utf8)
{
    Show_Box(platform::Utf8_To_Cp850(utf8).c_str(), platform::MessageIcon::Warning);
}

// What a failed start made so far goes; the window's own shutdown closes
// the devices without ending the process.
int Stop_Start()
{
    // Works at any point of the start: before the window is made MainWindow is null and only the
    // general shutdown runs. FinalLoopState is up just while the window is destroyed.
    if (MainWindow) {
        FinalLoopState = 1;
        platform::Destroy_Main_Window();
        MainWindow = nullptr;
        FinalLoopState = 0;
    }
    Game_Prog_End();
    return 255;
}

// Waits one second by the platform's clock and then asks whether the program's timer has moved. A
// single tick of difference is enough to pass.
bool Wait_One_Second_For_Ticks()
{
    const int32_t before = ProgramTimer->Ticks_Since_Start();
    const uint64_t start = platform::Clock_Milliseconds();
    while (platform::Clock_Milliseconds() - start < 1000) platform::Clock_Idle();
    return ProgramTimer->Ticks_Since_Start() != before;
}

void Make_Program_Directory_Current(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    if (!slash) {
        platform::Set_Current_Directory(".");
        return;
    }
    // The path is not cut at any length.
    char* directory = Copy_Text(path);
    if (!directory) return;
    // Cuts the copy at the last slash. "/games/korvane" becomes "/games", while "/korvane" keeps
    // its one slash, since an empty string would not name the root.
    directory[slash == path ? 1 : slash - path] = '\0';
    platform::Set_Current_Directory(directory);
    Free_Block(directory);
}

// Makes the visible page, which must lie in video memory, and the hidden page, which may fall back
// to system memory, then lays the two game views over them. Answers false only when the visible
// page fails.
bool Make_Pages()
{
    VisiblePage.Init(ScreenWidth, ScreenHeight, nullptr, 0, GBC_VISIBLE);
    if (!VisiblePage.Surface || platform::Video_In_System_Memory(VisiblePage.Surface)) {
        Show_Built_In_Text(TEXT_736);
        return false;
    }
    const uint32_t hardware = Probe_Video_Hardware();
    // At one byte a pixel a 640 by 400 page needs 256000 free bytes. The settings can also turn
    // the video memory page off through VideoBackBuffer.
    const bool video_memory = Get_Free_Video_Memory() >= uint32_t(ScreenWidth * ScreenHeight) && (hardware & 1) &&
                              !(hardware & 32) && VideoBackBuffer;
    if (video_memory) {
        HiddenPage.Init(ScreenWidth, ScreenHeight, nullptr, 0, GBC_VIDEOMEM);
        if (!HiddenPage.Surface || platform::Video_In_System_Memory(HiddenPage.Surface)) {
            // The surface leaves the list before it is released, so that the list does not go on
            // naming it. The page is then made again without asking for video memory.
            if (HiddenPage.Surface) SurfaceList.Remove(HiddenPage.Surface);
            HiddenPage.Release_Surface();
            HiddenPage.Init(ScreenWidth, ScreenHeight, nullptr, 0, 0);
        } else {
            // The pages are attached to each other only here, where both are known to be in video
            // memory.
            VisiblePage.Attach_Surface(HiddenPage);
        }
    } else {
        HiddenPage.Init(ScreenWidth, ScreenHeight, nullptr, 0, 0);
    }
    // The 640 x 400 game area sits 40 lines down a 480-line screen.
    const int32_t top = VisiblePage.Height == 480 ? 40 : 0;
    VisiblePageView.Attach(&VisiblePage, 0, top, 640, 400);
    HiddenPageView.Attach(&HiddenPage, 0, top, 640, 400);
    return true;
}

void Clear_Page(DrawBuffer& page)
{
    // A page that cannot be locked is left as it is.
    if (!page.Lock()) return;
    page.Clear(0);
    page.Unlock();
}

// The start is recorded so that only the first one plays the intro.
void Read_Intro_Settings()
{
    int32_t size = 0;
    char* text = Read_Settings_File(SETTINGS, SETTINGS_ROOM, size);
    // Without the file both the intro flag and SlowPalette keep their values.
    if (!text) return;
    char play[4] = {};
    Get_Ini_String("Intro", "PlayIntro", "Yes", play, int32_t(sizeof play), text);
    // Only "No", in any case of letters, or a launch by the chat program turns the intro off; a
    // missing line counts as "Yes". The four bytes of play just hold "Yes" and its end.
    if (Compare_No_Case(play, "No") == 0 || ChatLaunched) {
        SpecialFlags &= ~0x80u;
    } else {
        SpecialFlags |= 0x80u;
    }
    SlowPalette = Get_Ini_Int("Options", "SlowPalette", 1, text);
    if (Put_Ini_String("Intro", "PlayIntro", "No", text, size)) {
        // A failed write leaves the old file; the intro plays again next time.
        Write_Settings_File(SETTINGS, text, int32_t(std::strlen(text)));
    }
    Free_Block(text);
}

}  // namespace

int64_t Free_Disk_Space()
{
    return platform::Free_Disk_Bytes(".");
}

void Read_Display_Options(const char* text)
{
    if (!text) return;
    // Only the value 1 gives 480 lines; every other value, or none, gives 400.
    ScreenHeight = Get_Ini_Int("Options", "Resolution", 0, text) == 1 ? 480 : 400;
    VideoBackBuffer = Get_Ini_Int("Options", "VideoBackBuffer", 1, text);
    HardwareFillsOn = Get_Ini_Int("Options", "HardwareFills", 1, text);
    Compatibility = Get_Ini_Int("Options", "Compatibility", 0, text);
    const int32_t socket = Get_Ini_Int("Options", "Socket", 0, text);
    // 1 to 16383 become sockets 0x4001 to 0x7FFF. Zero or a value outside that range leaves the
    // number as it was.
    if (socket >= 1 && socket <= 16383) IpxConnections.Set_Socket_Number(uint16_t(0x4000 + socket));
    char net[16] = {};
    Get_Ini_String("Options", "DestNet", "", net, int32_t(sizeof net), text);
    if (net[0]) Parse_Dest_Net(net);
}

int WinMain(InstanceHandle instance, InstanceHandle, const char* command_text, int32_t show_command)
{
    ChatLaunched = 0;
    if (Query_Free_Ram(0) < LEAST_RAM) {
        std::fputs(platform::Cp850_To_Utf8("M\x82moire vive (RAM) insuffisante.\n").c_str(), stdout);
        return 255;
    }

    CommandLine line;
    Split_Command_Line(instance ? instance : "", command_text ? command_text : "", line);
    Make_Program_Directory_Current(line.Path.c_str());
    // Nothing has been allocated for the game yet, so the start can return here without a
    // shutdown.
    if (!Read_Command_Line(line.Count, line.Args)) return 0;

    ProgramTimer = new TimerSystem(60, false);
    if (!ProgramTimer || !Wait_One_Second_For_Ticks()) {
        platform::Message_Box(
            "Error - L'horloge syst\x8Ame n'a pas pu s'initialiser en raison de l'instabilit\x82 "
            "du syt\x8Ame. Vous devez red\x82marrer Windows.",
            "Hexfall", platform::MessageIcon::Error);
        return Stop_Start();
    }
    if (Detect_MMX()) MmxAvailable = 1;
    Init_Shape_Cache();

    const int64_t free_disk = Free_Disk_Space();
    // A negative answer means the free space could not be told, and the start then goes on.
    if (free_disk >= 0 && free_disk < LEAST_DISK) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "Espace disque insuffisant pour lancer Hexfall.\nVous devez disposer de %d Mo d'espace "
                      "disponsible sur disque dur.",
                      4);
        Show_Box(text, platform::MessageIcon::Warning);
        return Stop_Start();
    }

    int32_t size = 0;
    char* settings = Read_Settings_File(SETTINGS, 0, size);
    // Missing settings count as an ordinary exit with code 0. There is no window yet, so the
    // general shutdown is enough.
    if (!settings) {
        Show_Info_Message("Lancez d'abord le programme de configuration SETUP.\n");
        Game_Prog_End();
        return 0;
    }
    // Must come before the window and the screen mode, which both take their size from
    // ScreenHeight.
    Read_Display_Options(settings);
    Free_Block(settings);

    if (!Make_Main_Window(show_command, ScreenWidth, ScreenHeight)) return Stop_Start();
    Sound_Init(MainWindow, 16, 0, 22050);

    bool mode = Enter_Screen_Mode(ScreenWidth, ScreenHeight, 8) != 0;
    // A refused 400-line mode is tried again with 480 lines. ScreenHeight has to follow, because
    // Make_Pages sizes the pages by it and then moves the game area down.
    if (!mode && ScreenHeight == 400) {
        mode = Enter_Screen_Mode(640, 480, 8) != 0;
        if (mode) ScreenHeight = 480;
    }
    if (!mode) {
        Show_Built_In_Text(TEXT_735);
        return Stop_Start();
    }
    if (!Make_Pages()) return Stop_Start();

    Options.Adjust_For_Resolution();
    WindowList[0].X = 0;
    WindowList[0].Y = 0;
    // The text window's width counts in units of 8 pixels, so 640 gives 80, while its height stays
    // in pixels.
    WindowList[0].Width = VisiblePageView.Width / 8;
    WindowList[0].Height = VisiblePageView.Height;

    Reserve_Emergency_Memory();
    Memory_Error_Handler = Out_Of_Memory_Abort;
    if (MmxAvailable) Enable_MMX_Shape_Rows();
    Mouse = new MouseCursor(&VisiblePageView, 32, 32);

    Read_Intro_Settings();
    // An intro that plays because of the settings cannot be broken off.
    if (SpecialFlags & 0x80u) MovieEscapeAllowed = 0;

    const int result = Run_Game_Session();

    Clear_Page(VisiblePage);
    Clear_Page(HiddenPage);
    FinalLoopState = 1;
    platform::Destroy_Main_Window();
    while (FinalLoopState == 1 && platform::Main_Window_Handle()) Keyboard::Check();
    MainWindow = nullptr;
    return result;
}

#ifndef KORVANE_NO_MAIN
int main(int argc, char** argv)
{
    const std::string text = Join_Arguments(argc - 1, argv + 1);
    std::string program = platform::Program_Directory();
    program.append("korvane");
    return WinMain(program.c_str(), nullptr, text.c_str(), 1);
}
#endif
