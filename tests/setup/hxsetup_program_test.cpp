// The real program on a private X display, driven with xdotool.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "tests/setup/scratch_dir.h"
#include "tests/support/xvfb.h"

namespace {

namespace fs = std::filesystem;

// Used as an exact window title: Find_Window anchors it at both ends, so if the program's caption
// changes, the search runs out and each test here stops at its first window check.
const char* const Caption = "HXF Windows 95 Options";

// Binary mode keeps CR LF pairs intact for the exact comparisons. A file that cannot be opened
// reads as an empty string, so absence is checked separately with fs::exists.
std::string Read_Bytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// Screenshots are kept beside the test program for looking at.
std::string Keep_Path(const char* name)
{
    // The error_code form does not throw. When the link cannot be read, the bare name is used and
    // the picture lands in the current directory.
    std::error_code error;
    fs::path program = fs::read_symlink("/proc/self/exe", error);
    return (error ? fs::path(name) : program.parent_path() / name).string();
}

// Replaces the old content. The stream closes on return, so a program started afterwards finds all
// the bytes.
void Write_Bytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file << bytes;
}

// Each test gets its own display, directory and child process. The usual order is Write_Bytes,
// Start, Find_Window, then Keys or Click, then Wait_Exit before the written file is compared.
class HxsetupProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Display.Ready());
        // A copy of its own, since the program keeps its settings beside itself.
        Dir = setuptest::Scratch_Dir("hxsetup_" + setuptest::Test_Name());
        fs::copy_file(HXSETUP_PATH, Dir / "hxsetup");
    }

    void TearDown() override
    {
        // Child must be positive here: kill with -1 would signal every process the user may
        // signal. The waitpid reaps the killed program before its directory is removed.
        if (Child > 0) {
            kill(Child, SIGKILL);
            waitpid(Child, nullptr, 0);
        }
        fs::remove_all(Dir);
    }

    // Started from another directory: the program must find its own.
    void Start()
    {
        // Built before the fork, so the child only has to pass the finished string to execl.
        std::string program = (Dir / "hxsetup").string();
        Child = fork();
        if (Child == 0) {
            // _exit skips the exit handlers and stdio buffers copied from the test process. 126
            // stands for a failed chdir and 127 for a failed exec.
            if (chdir("/") != 0) _exit(126);
            // Keeps GTK from reaching for an accessibility bus and GSettings from using the user's
            // stored settings.
            setenv("NO_AT_BRIDGE", "1", 1);
            setenv("GSETTINGS_BACKEND", "memory", 1);
            execl(program.c_str(), "hxsetup", static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(Child, 0);
    }

    // The exit status, or -1 when it is still running after the wait.
    int Wait_Exit(int seconds)
    {
        // Polls with WNOHANG every 20 ms against the steady clock, so a change of the system time
        // does not alter the wait. A program ended by a signal gives 128 plus its number, for
        // example 139 for signal 11.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (waitpid(Child, &status, WNOHANG) == Child) {
                // The process is reaped and its number may be reused, so TearDown must not signal
                // it again.
                Child = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

    // Runs a command through the shell with DISPLAY set for that command alone and returns its
    // standard output. The exit status is dropped; a command that fails silently or cannot be
    // started gives an empty string.
    std::string Output(const std::string& command)
    {
        std::string line = "DISPLAY=" + Display.Display() + " " + command;
        std::string text;
        if (std::FILE* pipe = popen(line.c_str(), "r")) {
            char buffer[256];
            while (std::fgets(buffer, sizeof(buffer), pipe)) text += buffer;
            pclose(pipe);
        }
        return text;
    }

    // The first visible window of that exact name, once it is there.
    std::string Find_Window(const std::string& name)
    {
        // --sync blocks until a window matches and timeout ends that after 60 seconds, leaving no
        // output and so an empty id. The name is a regular expression inside single quotes, so it
        // must hold neither a quote nor special characters.
        std::string found = Output("timeout 60 xdotool search --sync --onlyvisible --name '^" + name + "$'");
        std::string id = found.substr(0, found.find('\n'));
        if (!id.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return id;
    }

    // The keys argument starts with the xdotool subcommand, "key" or "type". These send to
    // whichever window has the focus, hence the windowfocus first. The closing pause is there
    // because xdotool returns once the events are sent, not once the program has handled them. A
    // failed ASSERT leaves only this helper, not the calling test.
    void Keys(const std::string& window, const std::string& keys)
    {
        ASSERT_EQ(Display.Run("xdotool windowfocus --sync " + window), 0);
        ASSERT_EQ(Display.Run("xdotool " + keys), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }

    // Picks a number out of lines such as WIDTH=352, skipping the field name and its equals sign.
    // Gives -1 when the field is not there, as when the window is gone.
    int Geometry(const std::string& window, const std::string& field)
    {
        std::string shell = Output("xdotool getwindowgeometry --shell " + window);
        std::size_t at = shell.find(field + "=");
        return at == std::string::npos ? -1 : std::atoi(shell.c_str() + at + field.size() + 1);
    }

    // A click in the middle of a control, placed by its share of the template since the pixels follow the font.
    void Click(const std::string& window, int x, int y, int width, int height)
    {
        // 176 and 237 are the template's width and height and must follow it. Multiplying before
        // dividing keeps the fraction: for the control at 28, 34 sized 120 by 12, the middle is
        // 88, 40, which in a window of 352 by 504 is pixel 176, 85.
        int px = (x + width / 2) * Geometry(window, "WIDTH") / 176;
        int py = (y + height / 2) * Geometry(window, "HEIGHT") / 237;
        ASSERT_EQ(Display.Run("xdotool mousemove --sync --window " + window + " " + std::to_string(px) + " " +
                              std::to_string(py) + " click 1"),
                  0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }

    // The centring test computes with 1280 and 1024, so the two must change together.
    testsupport::PrivateDisplay Display{"1280x1024x24"};
    fs::path Dir;
    // -1 means there is no process to wait for or kill.
    pid_t Child = -1;
};

// Runs the program from start to saved file: position, picture, then typing with Enter alone
// leading from the socket field to OK.
TEST_F(HxsetupProgram, OpensCentredAndOkWritesTheFile)
{
    // The name differs from the game's only in case; that file is the one used.
    const fs::path ini = Dir / "korvane.ini";
    const std::string before = "[Options]\r\nResolution=0\r\nVideoBackBuffer=1\r\nSocket=77\r\n[Other]\r\nX=1\r\n";
    Write_Bytes(ini, before);
    Start();
    std::string window = Find_Window(Caption);
    ASSERT_FALSE(window.empty());

    int width = Geometry(window, "WIDTH"), height = Geometry(window, "HEIGHT");
    // Dialog units grow with the font, so the pixel size must exceed the template's own numbers.
    EXPECT_GT(width, 176);
    EXPECT_GT(height, 237);
    // One pixel of tolerance covers the halving of an odd remainder.
    EXPECT_NEAR(Geometry(window, "X"), (1280 - width) / 2, 1);
    EXPECT_NEAR(Geometry(window, "Y"), (1024 - height) / 2, 1);

    // The picture is the dialog, not an empty window.
    fs::path shot = Dir / "shot.ppm";
    ASSERT_EQ(Display.Run("import -window " + window + " ppm:" + shot.string()), 0);
    Display.Run("import -window " + window + " " + Keep_Path("hxsetup_dialog.png"));
    std::ifstream picture(shot, std::ios::binary);
    std::string magic;
    int shot_width = 0, shot_height = 0, maximum = 0;
    // A P6 header ends in exactly one whitespace byte. The single get() takes it; another >> could
    // also swallow pixel bytes that look like whitespace.
    picture >> magic >> shot_width >> shot_height >> maximum;
    picture.get();
    ASSERT_EQ(magic, "P6");
    EXPECT_EQ(shot_width, width);
    EXPECT_EQ(shot_height, height);
    std::set<uint32_t> colours;
    // Going through uint8_t matters where char is signed: 0xFF would otherwise become -1 and fill
    // the upper bits. A blank window would yield a single colour.
    for (char rgb[3]; picture.read(rgb, 3);)
        colours.insert(uint32_t(uint8_t(rgb[0])) << 16 | uint32_t(uint8_t(rgb[1])) << 8 | uint8_t(rgb[2]));
    EXPECT_GT(colours.size(), 16u);

    // Tab to the socket field, whose text the focus selects; what passes its limit is dropped; Enter there only
    // moves on.
    Keys(window, "key --delay 40 Tab Tab Tab Tab Tab");
    // The five-character limit leaves 12345, which is below 16384 and so passes validation later.
    Keys(window, "type --delay 40 123456");
    Keys(window, "key Return");
    EXPECT_EQ(Wait_Exit(0), -1);
    EXPECT_EQ(Read_Bytes(ini), before);
    // The focus is now on the address field, which takes 11 characters, so the final 9 is dropped.
    Keys(window, "type --delay 40 73.0F.2C.8A9");
    Keys(window, "key Return");
    EXPECT_EQ(Read_Bytes(ini), before);
    // The previous Return moved from the address to OK; this one presses it.
    Keys(window, "key Return");
    EXPECT_EQ(Wait_Exit(60), 0);
    // Socket changes where it stood, while the three missing keys go in at the end of the section,
    // ahead of [Other].
    EXPECT_EQ(Read_Bytes(ini),
              "[Options]\r\nResolution=0\r\nVideoBackBuffer=1\r\nSocket=12345\r\nHardwareFills=0\r\n"
              "Compatibility=0\r\nDestNet=73.0F.2C.8A\r\n[Other]\r\nX=1\r\n");
    EXPECT_FALSE(fs::exists(Dir / "KORVANE.INI"));
}

TEST_F(HxsetupProgram, InvalidSocketWarnsAndWritesNothing)
{
    const fs::path ini = Dir / "KORVANE.INI";
    Start();
    std::string window = Find_Window(Caption);
    ASSERT_FALSE(window.empty());
    Keys(window, "key --delay 40 Tab Tab Tab Tab Tab");
    Keys(window, "type --delay 40 20000");
    // Two Tabs lead from the socket over the address to OK. 20000 is above the highest accepted
    // socket, 16383.
    Keys(window, "key --delay 40 Tab Tab Return");
    std::string warning = Find_Window("Invalid Socket Number");
    ASSERT_FALSE(warning.empty());
    Display.Run("import -window " + warning + " " + Keep_Path("hxsetup_warning.png"));
    EXPECT_FALSE(fs::exists(ini));
    EXPECT_EQ(Wait_Exit(0), -1);

    // Once the box is gone the focus is back on the socket field.
    Keys(warning, "key Return");
    // The focus selects the old 20000, so 5 replaces it. Without the selection the result could
    // not be Socket=5.
    Keys(window, "type 5");
    Keys(window, "key --delay 40 Tab Tab Return");
    EXPECT_EQ(Wait_Exit(60), 0);
    EXPECT_EQ(Read_Bytes(ini),
              "[Options]\r\nResolution=1\r\nVideoBackBuffer=0\r\nHardwareFills=0\r\nCompatibility=0\r\nSocket=5\r\n"
              "DestNet=\r\n");
}

TEST_F(HxsetupProgram, FailedWriteWarnsAndTheDialogStays)
{
    const fs::path ini = Dir / "KORVANE.INI";
    const std::string before = "[Options]\r\nSocket=3\r\n";
    Write_Bytes(ini, before);
    fs::permissions(ini, fs::perms::owner_read);
    Start();
    std::string window = Find_Window(Caption);
    ASSERT_FALSE(window.empty());
    Keys(window, "key --delay 40 Tab Tab Tab Tab Tab");
    Keys(window, "type --delay 40 44");
    Keys(window, "key --delay 40 Tab Tab Return");
    std::string warning = Find_Window("Settings Not Saved");
    ASSERT_FALSE(warning.empty());
    EXPECT_EQ(Wait_Exit(0), -1);
    Keys(warning, "key Return");
    // Allows a full second for an exit that must not come after the warning is closed.
    EXPECT_EQ(Wait_Exit(1), -1);
    EXPECT_EQ(Read_Bytes(ini), before);
    // Once writable, the same values as typed go in.
    fs::permissions(ini, fs::perms::owner_read | fs::perms::owner_write);
    // The focus is still on OK, so a single Return saves; on another field it would only move on.
    Keys(window, "key Return");
    EXPECT_EQ(Wait_Exit(60), 0);
    EXPECT_EQ(Read_Bytes(ini),
              "[Options]\r\nSocket=44\r\nResolution=1\r\nVideoBackBuffer=0\r\nHardwareFills=0\r\n"
              "Compatibility=0\r\nDestNet=\r\n");
}

TEST_F(HxsetupProgram, EscapeLeavesTheFileAsItWas)
{
    const fs::path ini = Dir / "KORVANE.INI";
    // Bare LF line ends and an unknown resolution would both show up as differences if the file
    // were rewritten by OK.
    const std::string before = "[Options]\nResolution=9\n";
    Write_Bytes(ini, before);
    Start();
    std::string window = Find_Window(Caption);
    ASSERT_FALSE(window.empty());
    // Toggles the first control and the third, so there are unsaved changes for Escape to discard.
    Keys(window, "key --delay 40 space Tab Tab space");
    Keys(window, "key Escape");
    EXPECT_EQ(Wait_Exit(60), 0);
    EXPECT_EQ(Read_Bytes(ini), before);
}

TEST_F(HxsetupProgram, MouseClickOnOkWritesWhereverTheFocusWas)
{
    const fs::path ini = Dir / "KORVANE.INI";
    Start();
    std::string window = Find_Window(Caption);
    ASSERT_FALSE(window.empty());
    Keys(window, "key --delay 40 Tab Tab Tab Tab Tab");
    Keys(window, "type 7");
    Click(window, 28, 34, 120, 12);  // 640 x 480
    // The focus is on a resolution button by now, where Enter would only move on; the click must
    // press OK all the same.
    Click(window, 15, 215, 50, 14);  // OK
    EXPECT_EQ(Wait_Exit(60), 0);
    EXPECT_EQ(Read_Bytes(ini),
              "[Options]\r\nResolution=1\r\nVideoBackBuffer=0\r\nHardwareFills=0\r\nCompatibility=0\r\nSocket=7\r\n"
              "DestNet=\r\n");
}

// Enter acts on the focused Cancel button: the program ends with status 0 and the file stays the
// same. One control earlier, on OK, the same key would save.
TEST_F(HxsetupProgram, EnterOnCancelIsCancel)
{
    const fs::path ini = Dir / "KORVANE.INI";
    const std::string before = "[Options]\r\nSocket=3\r\n";
    Write_Bytes(ini, before);
    Start();
    std::string window = Find_Window(Caption);
    ASSERT_FALSE(window.empty());
    Keys(window, "key --delay 40 shift+Tab Return");  // backwards from the first control: Cancel
    EXPECT_EQ(Wait_Exit(60), 0);
    EXPECT_EQ(Read_Bytes(ini), before);
}

}  // namespace
