/*
 * Feeds scripted mouse and key events into a headless 640 x 400 game screen frame by frame, prints
 * what changed and writes captures. Screen_Open takes the script's path and the capture directory
 * out of the platform's configuration, parses the script into a list sorted by frame, then builds
 * the window, pages and cursor. Screen_Ready follows once the scenario's palette is loaded.
 * Screen_Frame then walks the list forward, lets the map screen take input and paint, and compares
 * the result with what was last printed. The state sits in file-level variables, so there is one
 * screen and one pass through the script per process.
 */
#include "tools/simrun/screen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "code/interface/mouse.h"
#include "code/network/queue.h"
#include "code/shell/globals.h"
#include "code/world/coord.h"
#include "code/world/object.h"
#include "code/world/type.h"
#include "library/globals.h"
#include "library/keyboard.h"
#include "library/mix.h"
#include "library/timer.h"
#include "library/video/ddraw.h"
#include "library/video/drawbuff.h"
#include "library/video/mouse.h"
#include "library/video/palette.h"
#include "platform/config.h"
#include "platform/timer.h"
#include "platform/window.h"
#include "tools/file_io.h"
#include "tools/png_writer.h"

namespace {

constexpr int SCREEN_W = 640;
constexpr int SCREEN_H = 400;

struct ScriptLine {
    long Frame;
    std::string Platform;  // the line the headless input takes, empty for a capture
    bool Capture;
};

std::vector<ScriptLine> Script;
// Index of the first script line not yet sent. It only moves forward, so it relies on Script being
// sorted by frame.
size_t NextLine = 0;
// The frames named by capture lines. Empty means that every frame is captured, provided CaptureDir
// is set.
std::set<long> Captures;
std::string CaptureDir;
std::vector<uint8_t> Palette(768);
MouseCursor* Cursor = nullptr;
// Made in Screen_Open. Screen_Frame asks it for its period without a null test, so the screen has
// to be opened first.
TimerSystem* Clock = nullptr;
// A logic frame at the normal game speed: the cursor's animation and the
// edge scrolling's timers see the clock move this much between frames.
constexpr int TICKS_PER_FRAME = 4;

// What the last printout showed.
Coord ShownView = 0xFFFFFFFFu;
int ShownCell = -2;
int ShownShape = -1;
// These pointers are compared but never followed, so one may outlive its object here. Order
// counts: the same objects selected in another order print a new line.
std::vector<GameObject*> ShownSelection;

intptr_t Procedure(platform::WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam)
{
    using namespace platform;
    // In the Windows numbering the first range also takes in the character messages, and the mouse
    // wheel lies just past the end of the second.
    if ((message >= WM_KEYDOWN && message <= WM_SYSKEYUP) || (message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK)) {
        Keyboard::Queue.Handle_Window_Message(window, message, wparam, lparam);
        return 0;
    }
    return Default_Window_Procedure(window, message, wparam, lparam);
}

// Stops at the first bad line with the path and line number as the reason. Lines already parsed
// stay in Script, but Screen_Open fails then.
bool Read_Script(const std::string& path, std::string& error)
{
    std::ifstream file(path);
    if (!file) {
        error = "cannot read the input script " + path;
        return false;
    }
    std::string text;
    int number = 0;
    while (std::getline(file, text)) {
        ++number;
        const size_t comment = text.find('#');
        if (comment != std::string::npos) text.erase(comment);
        std::istringstream words(text);
        long frame = 0;
        std::string word;
        if (!(words >> frame)) {
            // The number can't be read on a blank line either, so blank lines are told apart here.
            // The \r lets empty lines of a file with CR LF endings pass.
            if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
            error = path + " line " + std::to_string(number) + ": a line begins with its frame";
            return false;
        }
        // Frame 0 is accepted: Screen_Frame sends whatever is due up to its own frame, so such an
        // event goes out with frame 1.
        if (!(words >> word) || frame < 0) {
            error = path + " line " + std::to_string(number) + ": no event";
            return false;
        }
        ScriptLine line{frame, "", false};
        if (word == "capture") {
            line.Capture = true;
            Captures.insert(frame);
        } else if (word == "key") {
            std::string key;
            if (!(words >> key)) {
                error = path + " line " + std::to_string(number) + ": key KEY";
                return false;
            }
            line.Platform = "press " + key;
        } else {
            // Unknown words come through here too: "5 jump" is refused for its missing X Y, and "5
            // jump 1 1" further down as an unknown event.
            int x = 0, y = 0;
            std::string button = "left";
            if (!(words >> x >> y) || x < 0 || y < 0 || x >= SCREEN_W || y >= SCREEN_H) {
                error = path + " line " + std::to_string(number) + ": X Y on the 640 x 400 screen";
                return false;
            }
            // With no word left the read fails before it touches button, so "left" stands. A move
            // may carry a button as well; it is checked but not passed on.
            words >> button;
            if (button != "left" && button != "right" && button != "middle") {
                error = path + " line " + std::to_string(number) + ": the button is left, right or middle";
                return false;
            }
            // "5 click 10 20" ends up as "click 10 20 left".
            const std::string at = " " + std::to_string(x) + " " + std::to_string(y);
            if (word == "move") {
                line.Platform = "move" + at;
            } else if (word == "press") {
                line.Platform = "buttondown" + at + " " + button;
            } else if (word == "release") {
                line.Platform = "buttonup" + at + " " + button;
            } else if (word == "click") {
                line.Platform = "click" + at + " " + button;
            } else {
                error = path + " line " + std::to_string(number) + ": unknown event " + word;
                return false;
            }
        }
        Script.push_back(line);
    }
    // The stable sort keeps the file's order within a frame, so a press written before a release
    // on the same frame still comes first.
    std::stable_sort(Script.begin(), Script.end(),
                     [](const ScriptLine& a, const ScriptLine& b) { return a.Frame < b.Frame; });
    return true;
}

std::string Object_Name(GameObject* object)
{
    char text[48];
    std::snprintf(text, sizeof text, "%s@%d", object->Type_Of().Name(), int(Coord_Cell(object->Coord)));
    return text;
}

// The screen line appears only when one of its four values differs from the last printout. Events
// are listed from OutList without such a comparison, so one still queued on the next frame is
// printed again.
void Print_Changes(long frame)
{
    std::vector<GameObject*> selection;
    for (int32_t i = 0; i < SelectedObjects.Used_Count(); ++i) selection.push_back(SelectedObjects[i]);
    const int shape = MapScreen.CurrentShape;
    if (MapScreen.TacticalCoord != ShownView || MapScreen.CursorCell != ShownCell || shape != ShownShape ||
        selection != ShownSelection) {
        std::printf("Screen %ld View %d,%d Cursor %d Shape %d Selected %zu", frame, Coord_X(MapScreen.TacticalCoord),
                    Coord_Y(MapScreen.TacticalCoord), int(MapScreen.CursorCell), shape, selection.size());
        for (GameObject* object : selection) std::printf(" %s", Object_Name(object).c_str());
        std::printf("\n");
        ShownView = MapScreen.TacticalCoord;
        ShownCell = MapScreen.CursorCell;
        ShownShape = shape;
        ShownSelection = selection;
    }
    for (int i = 0; i < OutList.Count; ++i) {
        const GameEvent& event = OutList.At(i);
        const int type = event.Type();
        // The type indexes both event tables below, so one outside them is skipped.
        if (type < 0 || type >= EVENT_TYPE_COUNT) continue;
        std::printf("Event %ld %s", frame, EventNames[type]);
        // The payload starts at byte 6: a length of 3 prints bytes 6, 7 and 8. The second test
        // keeps the loop inside the event whatever length the table gives.
        for (int b = 0; b < EventLengths[type] && 6 + b < GameEvent::SIZE; ++b) std::printf(" %02X", event.Get8(6 + b));
        std::printf("\n");
    }
}

bool Write_Capture(const char* name, const std::vector<uint8_t>& palette, std::string& error)
{
    std::vector<uint8_t> pixels(size_t(SCREEN_W) * SCREEN_H);
    // A page that can't be locked counts as success without a picture, so the run goes on.
    if (!VisiblePage.Lock()) return true;
    for (int y = 0; y < SCREEN_H; ++y) {
        for (int x = 0; x < SCREEN_W; ++x) pixels[size_t(y) * SCREEN_W + x] = uint8_t(VisiblePage.Get_Pixel(x, y));
    }
    VisiblePage.Unlock();
    std::error_code ignored;
    std::filesystem::create_directories(CaptureDir, ignored);
    std::vector<uint8_t> file;
    return Make_Png(SCREEN_W, SCREEN_H, pixels, palette, file, error) &&
           Write_Host_File(CaptureDir + "/" + name, file, error);
}

bool Capture(long frame, std::string& error)
{
    if (CaptureDir.empty() || (!Captures.empty() && !Captures.count(frame))) return true;
    char name[32];
    // Padding to six digits makes names sort by frame: frame 42 becomes frame-000042.png.
    std::snprintf(name, sizeof name, "frame-%06ld.png", frame);
    return Write_Capture(name, Palette, error);
}

}  // namespace

bool Screen_Open(std::string& error)
{
    platform::Config& config = platform::Mutable_Config();
    // The runner plays the script by frame and captures the frames it names
    // itself: the platform's own player and capture stay out of it.
    const std::string script = config.InputScript;
    CaptureDir = config.CaptureDir;
    config.InputScript.clear();
    config.CaptureDir.clear();
    config.Video = platform::VideoBackend::Headless;
    config.ManualClock = true;
    Clock = new TimerSystem(60, false);
    if (!script.empty() && !Read_Script(script, error)) return false;

    platform::Reset_Window_State();
    if (!platform::Create_Main_Window("simrun", SCREEN_W, SCREEN_H, Procedure)) {
        error = "no window";
        return false;
    }
    GameInFocus = 1;
    ScreenWidth = SCREEN_W;
    ScreenHeight = SCREEN_H;
    SurfaceList = SurfaceListClass();
    SurfaceList.Set_Active(1);
    if (!Enter_Screen_Mode(SCREEN_W, SCREEN_H, 8)) {
        error = "no 640 x 400 screen";
        return false;
    }
    // The views attach to the pages and the cursor is given the visible view, so the three steps
    // have to keep this order.
    VisiblePage.Init(SCREEN_W, SCREEN_H, nullptr, 0, GBC_VISIBLE);
    HiddenPage.Init(SCREEN_W, SCREEN_H, nullptr, 0, 0);
    VisiblePageView.Attach(&VisiblePage, 0, 0, SCREEN_W, SCREEN_H);
    HiddenPageView.Attach(&HiddenPage, 0, 0, SCREEN_W, SCREEN_H);
    Cursor = new MouseCursor(&VisiblePageView, 32, 32, 0);
    platform::Clip_Cursor(SCREEN_W, SCREEN_H);
    MapScreen.Load_Once();
    return true;
}

// Takes a copy of the palette, so frame captures keep these colours even if GamePalette changes
// during play.
void Screen_Ready()
{
    // The theater's palette, as the scenario's read left it.
    Palette.assign(GamePalette, GamePalette + 768);
    Install_Palette(GamePalette);
    MapScreen.Mark_Dirty(true);
    MapScreen.Default_Cursor(0, false);
    Show_Cursor();
}

bool Screen_Frame(long frame, std::string& error)
{
    // Capture lines have no platform text and are merely stepped over; Capture looks their frames
    // up in the set.
    for (; NextLine < Script.size() && Script[NextLine].Frame <= frame; ++NextLine) {
        const ScriptLine& line = Script[NextLine];
        if (!line.Platform.empty()) platform::Headless_Input((line.Platform + "\n").c_str());
    }
    platform::Advance_Clock(Clock->Period() * TICKS_PER_FRAME);
    KeyCode key = 0;
    int x = 0, y = 0;
    MapScreen.Input(key, x, y);
    MapScreen.Paint();
    if (Cursor) Cursor->Process_Mouse();
    Print_Changes(frame);
    return Capture(frame, error);
}

// Written whenever a capture directory is set, whatever frames the script names. It uses
// CurrentPalette because Palette is still all zero before Screen_Ready.
bool Screen_Capture_Movie(std::string& error)
{
    if (CaptureDir.empty()) return true;
    return Write_Capture("movie.png", std::vector<uint8_t>(CurrentPalette, CurrentPalette + 768), error);
}
