/*
 * Drives the load, save and delete dialog through its own loop with scripted keys and clicks, over
 * a demo mission read in the test's working folder, and checks the result and the files left
 * behind. A test queues lines in Script, the installed Call_Back hands them over as the dialog
 * polls, and a watch on text lookups fills AskedTexts, so a message box is recognised by the text
 * number it asked for. Saves are real files with modification times set by hand, since the list is
 * ordered by them. Clock, world and pages must stand before a dialog is built.
 */
#include "code/interface/printer.h"
#include "tests/support/texts.h"
#include "code/shell/loadsave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "code/interface/listbox.h"
#include "code/shell/globals.h"
#include "code/world/savegame.h"
#include "code/world/scenario.h"
#include "library/shell.h"
#include "library/timer.h"
#include "platform/file.h"
#include "platform/timer.h"
#include "tests/code/interface/gadget_fixture.h"
#include "tests/code/world/runner_fixture.h"
#include "tools/picture_writer.h"
#include "tools/scenario_writer.h"
#include "tools/simrun/runner.h"

namespace {

using Bytes = std::vector<unsigned char>;

std::vector<int> AskedTexts;
std::deque<std::string> Script;

// Falls back to one fixed word, so a lookup never yields null. The "Texteother" expected in the
// list test is this word put before the description "other".
const char* Plain_Text(int number)
{
    const char* text = gadgettest::Text_Of(number);
    return text ? text : "Texte";
}

// Feeds the next scripted input whenever the queue has run dry, and moves
// the manual clock so that timed boxes end.
void Script_Call_Back()
{
    platform::Clock_Idle();
    // The next line waits until the keys of the one before have been read, so each RETURN reaches
    // whichever box is polling at that moment.
    if (!Script.empty() && !Keyboard::Check()) {
        platform::Headless_Input(Script.front().c_str());
        Script.pop_front();
    }
}

class LoadSave : public gadgettest::GadgetTest {
protected:
    void SetUp() override
    {
        // Chosen before the timer system is made, so its ticks run from the start on time that
        // moves only when code advances it.
        platform::Mutable_Config().ManualClock = true;
        Timers = new TimerSystem(60, false);
        GadgetTest::SetUp();
        ASSERT_TRUE(Here.Entered());
        Runner_Start_Up();
        // Comes after the base set-up, so that this lookup is the one in force when the dialog
        // asks for its texts.
        testsupport::Install_Texts(Plain_Text);
        Text_Watch = [](int number) { AskedTexts.push_back(number); };
        GameType = 0;
        // Matches the SCG07EA files written below. Saves made by the tests record it, and the list
        // test reads 7 back.
        ScenarioNumber = 7;
        ChosenHouse = HOUSE_GOODGUY;
        const WholeScenario world = Demo_Scenario(false);
        Here.Write("SCG07EA.INI", world.Text);
        Here.Write("SCG07EA.BIN", Bytes(world.Map.begin(), world.Map.end()));
        ASSERT_TRUE(Read_Scenario("SCG07EA"));
        Hidden.Init(640, 400, nullptr, 0, 0);
        // Kept before the view is pointed at the fixture's own page; it must be put back before
        // Hidden is destroyed.
        OldHidden = HiddenPageView;
        HiddenPageView.Attach(&Hidden, 0, 0, 640, 400);
        VisiblePageView.Attach(&VisiblePage, 0, 0, 640, 400);
        KeptHooks = Current_Shell_Hooks();
        ShellHooks hooks = KeptHooks;
        hooks.Call_Back = Script_Call_Back;
        Install_Shell_Hooks(hooks);
        // Cleared last, because the watch is already on while the scenario is read and may have
        // noted texts of its own.
        AskedTexts.clear();
        Script.clear();
    }
    void TearDown() override
    {
        Text_Watch = nullptr;
        testsupport::Install_Texts(nullptr);
        Install_Shell_Hooks(KeptHooks);
        platform::Set_Free_Disk_Bytes(-2);
        HiddenPageView = OldHidden;
        VisiblePageView = ViewPort();
        runnertest::Leave_World();
        GadgetTest::TearDown();
        // Deleted only after the base tear-down has run, and the global pointer is nulled next so
        // that it cannot dangle.
        delete Timers;
        ActiveTimerSystem = nullptr;
        platform::Mutable_Config().ManualClock = false;
    }
    // Saves of the world, newest last: the stamps are two seconds apart.
    void Save(int slot, const char* description, int age)
    {
        ASSERT_TRUE(Write_Saved_Game(slot, description));
        char name[16];
        Save_Game_Name(name, slot);
        // One unit of age is ten seconds into the past, so age 4 is a stamp forty seconds old. A
        // larger age stands further down the list.
        std::filesystem::last_write_time(
            Here.Path(name), std::filesystem::file_time_type::clock::now() - std::chrono::seconds(10 * age));
    }
    // Leaves slots 0, 2 and 5 in use, slot 5 being the newest but not valid, and a .BAK copy that
    // must not be listed. Slot 1 stays free for the save dialog to offer.
    void Beside_Four()
    {
        Save(0, "first", 4);
        Save(2, "second", 3);
        Save(5, "other", 1);
        char name[16];
        Save_Game_Name(name, 5);
        std::string bytes = Here.Read(name);
        // One flipped bit makes the entry invalid while its description can still be read.
        bytes[49] = char(bytes[49] ^ 1);  // another version
        Here.Write(name, Bytes(bytes.begin(), bytes.end()));
        // Writing the file again gave it the current time, so its stamp is set back once more.
        std::filesystem::last_write_time(Here.Path(name),
                                         std::filesystem::file_time_type::clock::now() - std::chrono::seconds(10));
        Here.Write("SAVEGAME.BAK", Here.Read("SAVEGAME.000"));
    }
    bool Asked(int text) const { return std::find(AskedTexts.begin(), AskedTexts.end(), text) != AskedTexts.end(); }
    // The middle of list row k: the list starts at (84, 94) of a 640 x 400 view.
    std::string Click_Row(int k)
    {
        ListBox probe(0, 0, 0, 472, 178, 0x4016, nullptr, nullptr);
        // With a line height of 10, row 3 would be clicked at y = 94 + 1 + 30 + 5 = 130. The probe
        // box supplies the real height.
        return "click 200 " + std::to_string(94 + 1 + k * probe.LineHeight + probe.LineHeight / 2);
    }

    testsupport::WorkingDir Here;
    TimerSystem* Timers = nullptr;
    DrawBuffer Hidden;
    ViewPort OldHidden;
    ShellHooks KeptHooks{};
};

// The extension must be exactly three digits. Case and folder do not matter, leading zeros drop
// out, and -1 marks a name that is no save.
TEST(SaveFileSlot, OnlyThreeDigitExtensions)
{
    EXPECT_EQ(Save_File_Slot("SAVEGAME.000"), 0);
    EXPECT_EQ(Save_File_Slot("dir/savegame.042"), 42);
    EXPECT_EQ(Save_File_Slot("SAVEGAME.999"), 999);
    EXPECT_EQ(Save_File_Slot("SAVEGAME.BAK"), -1);
    EXPECT_EQ(Save_File_Slot("SAVEGAME.1"), -1);
    EXPECT_EQ(Save_File_Slot("SAVEGAME.0001"), -1);
    EXPECT_EQ(Save_File_Slot("SAVEGAME"), -1);
}

TEST_F(LoadSave, TheListNewestFirstWithTheNewSlot)
{
    Beside_Four();
    LoadSaveDialog dialog(LoadSaveDialog::SAVE);
    dialog.Fill_List(nullptr);
    ASSERT_EQ(dialog.Files.Used_Count(), 4);
    // Slot 1 is the lowest number free beside 0, 2 and 5. Its stamp, the largest 32-bit value,
    // keeps the new row above any real file.
    EXPECT_EQ(dialog.Files[0]->Slot, 1);
    EXPECT_EQ(dialog.Files[0]->Stamp, 0xFFFFFFFFu);
    EXPECT_EQ(dialog.Files[1]->Slot, 5);
    EXPECT_STREQ(dialog.Files[1]->Text, "Texteother");
    EXPECT_EQ(dialog.Files[1]->Valid, 0);
    EXPECT_EQ(dialog.Files[2]->Slot, 2);
    EXPECT_STREQ(dialog.Files[2]->Text, "second");
    EXPECT_EQ(dialog.Files[2]->Scenario, 7);
    EXPECT_EQ(dialog.Files[3]->Slot, 0);
    EXPECT_EQ(dialog.Files[3]->Valid, 1);
    EXPECT_TRUE(Asked(694));
    EXPECT_TRUE(Asked(249));
}

// The newest row is the invalid one: the first RETURN picks it, the second closes the message of
// text 245, and ESC leaves. Text 709 belongs to a load that goes ahead, so it must not be asked
// for.
TEST_F(LoadSave, LoadingAnotherVersionIsRefused)
{
    Beside_Four();
    Script = {"press RETURN", "press RETURN", "press ESC"};
    LoadSaveDialog dialog(LoadSaveDialog::LOAD);
    EXPECT_EQ(dialog.Process(), 0);
    EXPECT_TRUE(Asked(245));
    EXPECT_FALSE(Asked(709));
}

TEST_F(LoadSave, LoadingTheNewestGoodOneReplacesTheWorld)
{
    Save(0, "first", 4);
    Script = {"press RETURN"};
    LoadSaveDialog dialog(LoadSaveDialog::LOAD);
    EXPECT_EQ(dialog.Process(), 1);
    EXPECT_TRUE(Asked(709));
    EXPECT_GT(Houses.Count(), 0);
}

// The game's own Call_Back never moves the manual clock: the dialog's loop
// and the loading box must, or a scripted wait and the box's second never end.
TEST_F(LoadSave, OnTheManualClockTheDialogAndItsBoxMoveTimeThemselves)
{
    Save(0, "first", 4);
    // Static because the hook is a plain function pointer, so its lambda cannot capture. It is
    // zeroed apart from its definition so that a repeated run counts afresh.
    static long calls;
    calls = 0;
    ShellHooks hooks = KeptHooks;
    hooks.Call_Back = [] {
        // A stuck clock fails the test rather than hang it.
        if (++calls == 2000000) {
            ADD_FAILURE() << "the clock stood still";
            platform::Advance_Clock(100000);
        }
    };
    Install_Shell_Hooks(hooks);
    // The whole script goes in at once. Its wait runs on the manual clock, so RETURN arrives only
    // if the dialog's loop moves that clock.
    ASSERT_TRUE(platform::Headless_Input("wait 500\npress RETURN\n"));
    // 500 ms of wait and 60 ticks at 60 a second make about 1500 ms; the bound of 1400 leaves room
    // for rounding.
    const uint64_t start = platform::Clock_Milliseconds();
    LoadSaveDialog dialog(LoadSaveDialog::LOAD);
    EXPECT_EQ(dialog.Process(), 1);
    EXPECT_TRUE(Asked(709));
    // The script's wait, then the box's 60 ticks.
    EXPECT_GE(platform::Clock_Milliseconds() - start, 1400u);
    EXPECT_LT(calls, 2000000);
}
// RETURN only closes the message. The dialog then ends by itself with 0, so no ESC is scripted.
TEST_F(LoadSave, NothingToLoadOrDelete)
{
    Script = {"press RETURN"};
    LoadSaveDialog dialog(LoadSaveDialog::DELETE);
    EXPECT_EQ(dialog.Process(), 0);
    EXPECT_TRUE(Asked(649));
}

// A refused save leaves the dialog open, so only the third attempt ends Process with 1. The rows
// are slots 1, 5, 2 and 0, which makes Click_Row(3) pick slot 0.
TEST_F(LoadSave, SavingWantsADescriptionAndRoom)
{
    Beside_Four();
    // One byte short of 4 MiB: too little for a new slot, yet saving over slot 0 still goes
    // through.
    platform::Set_Free_Disk_Bytes(0x3FFFFF);
    // An empty description, then a new slot on a full disk, then .000.
    Script = {"press RETURN", "press RETURN", "type abc",     "press RETURN",
              "press RETURN", Click_Row(3),   "press RETURN", "press RETURN"};
    LoadSaveDialog dialog(LoadSaveDialog::SAVE);
    EXPECT_EQ(dialog.Process(), 1);
    EXPECT_TRUE(Asked(246));
    EXPECT_TRUE(Asked(702));
    EXPECT_TRUE(Asked(701));
    char description[SAVE_DESCRIPTION_SIZE];
    int32_t scenario = 0;
    HouseTypeId house = HOUSE_NONE;
    ASSERT_TRUE(Read_Saved_Game_Header(0, description, scenario, house));
    // The row's text came into the field, and the typing went on after it.
    EXPECT_STREQ(description, "first");
    // The refused save must not leave even an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(Here.Path("SAVEGAME.001")));
}

// Each delete takes two RETURNs, one to pick the row and one to confirm.
TEST_F(LoadSave, AConfirmedDeleteRemovesThatFileOnly)
{
    Save(0, "first", 2);
    Save(2, "second", 1);
    // Newest first: .002 goes, then .000 and the dialog closes.
    Script = {"press RETURN", "press RETURN", "press RETURN", "press RETURN"};
    LoadSaveDialog dialog(LoadSaveDialog::DELETE);
    EXPECT_EQ(dialog.Process(), 1);
    EXPECT_FALSE(std::filesystem::exists(Here.Path("SAVEGAME.002")));
    EXPECT_FALSE(std::filesystem::exists(Here.Path("SAVEGAME.000")));
    EXPECT_TRUE(Asked(248));
}

TEST_F(LoadSave, DeleteDeclinedKeepsTheFile)
{
    Save(0, "first", 2);
    Here.Write("SAVEGAME.BAK", Here.Read("SAVEGAME.000"));
    // RIGHT moves off the confirming button, so the next RETURN declines. The dialog is still open
    // then and needs the ESC.
    Script = {"press RETURN", "press RIGHT", "press RETURN", "press ESC"};
    LoadSaveDialog dialog(LoadSaveDialog::DELETE);
    EXPECT_EQ(dialog.Process(), 0);
    EXPECT_TRUE(std::filesystem::exists(Here.Path("SAVEGAME.000")));
    EXPECT_TRUE(std::filesystem::exists(Here.Path("SAVEGAME.BAK")));
}

TEST_F(LoadSave, AFailedLoadInAGameEndsIt)
{
    Save(0, "first", 1);
    std::string bytes = Here.Read("SAVEGAME.000");
    // The shortened file can still be picked, and fails with text 244 rather than the 245 of
    // another version. A load that breaks off leaves no whole world to play on, so GameActive must
    // drop to 0.
    bytes.resize(200);
    Here.Write("SAVEGAME.000", Bytes(bytes.begin(), bytes.end()));
    GameActive = 1;
    Script = {"press RETURN", "press RETURN", "press ESC"};
    LoadSaveDialog dialog(LoadSaveDialog::LOAD);
    EXPECT_EQ(dialog.Process(), 0);
    EXPECT_TRUE(Asked(244));
    EXPECT_EQ(GameActive, 0);
}

TEST_F(LoadSave, TheDialogStandsOverTheTitlePicture)
{
    Save(0, "first", 1);
    // One index throughout the picture, so counting 77 tells picture from dialog.
    Bytes pixels(640 * 400, 77);
    const Bytes rgb(768, 9);
    Bytes pcx;
    ASSERT_TRUE(Make_Pcx_Picture(pixels.data(), 640, 400, rgb.data(), pcx));
    Here.Write("XTITLE.PCX", pcx);
    Script = {"press ESC"};
    LoadSaveDialog dialog(LoadSaveDialog::LOAD);
    EXPECT_EQ(dialog.Process(), 0);
    // Outside the 500 x 312 panel at (70, 44) the picture; inside, the dialog.
    EXPECT_EQ(Count_Of(0, 0, 640, 44, 77), 640 * 44);
    EXPECT_EQ(Count_Of(0, 0, 70, 400, 77), 70 * 400);
    // Up to half of the 156000 panel pixels may be 77, so the dialog's own drawing may use that
    // index too.
    EXPECT_LT(Count_Of(70, 44, 500, 312, 77), 500 * 312 / 2);
}

}  // namespace
