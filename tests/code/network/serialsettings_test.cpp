/*
 * Checks the serial settings at two levels. The direct tests call the functions that turn typed
 * text and list lines into a SerialSettings record and back, and compare the choices object, the
 * record or the global list. The dialog tests run whole dialogs on the bench, either with scripted
 * clicks and keys or by taking a snapshot and looking at its pixels. PhoneBook and InitStrings are
 * globals shared by both levels, so the fixtures free them before and after each test that changes
 * them.
 */
#include "tests/support/texts.h"
#include "code/network/serialsettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "code/network/commport.h"
#include "code/shell/pending.h"
#include "library/memory.h"
#include "library/video/font.h"
#include "platform/config.h"
#include "tests/code/interface/dialog_fixture.h"

namespace {

class SerialSettingsTest : public testing::Test {
protected:
    void SetUp() override
    {
        Free_MPlayer_Lists();
        PhoneIndex = -1;
        SerialDefaults = Default_Serial_Settings();
        testsupport::Install_Texts([](int number) -> const char* { return number == 323 ? "Standard" : ""; });
    }
    void TearDown() override
    {
        Free_MPlayer_Lists();
        PhoneIndex = -1;
        testsupport::Install_Texts(nullptr);
    }
    // The entry is handed to PhoneBook and not freed by the test. Port 0 stands for the default
    // settings, hence the Irq of -1.
    static PhoneEntry* Entry(const char* name, const char* number, int32_t port, int32_t baud)
    {
        auto* entry = static_cast<PhoneEntry*>(Alloc_Block(int32_t(sizeof(PhoneEntry)), MEM_CLEAR));
        std::strcpy(entry->Name, name);
        std::strcpy(entry->Number, number);
        entry->Settings.Port = port;
        entry->Settings.Irq = port ? 3 : -1;
        entry->Settings.Baud = baud;
        PhoneBook.Append(entry);
        return entry;
    }
};

TEST_F(SerialSettingsTest, ThePortEntryReadsWhatIsTyped)
{
    struct Case {
        const char* Typed;
        int32_t Start;  // the selected line before
        int Message;
        int32_t Selected;
        const char* Shown;
    };
    PortChoices ports;
    ports.Modems = {"Line Modem 28800"};
    const int32_t modem = 4, custom = 5;
    // The order matters: comx is refused with message 703 and leaves the COM7 of the case before
    // it.
    const Case cases[] = {
        {"2f8", modem, 0, 1, "COM2"},          {"com3", custom, 0, 2, "COM3"}, {"com7x", custom, 0, custom, "COM7"},
        {"comx", custom, 703, custom, "COM7"}, {"foo", custom, 0, custom, "foo"}, {"anything", 0, 0, 0, "COM1"},
    };
    for (const Case& c : cases) {
        ports.Selected = c.Start;
        EXPECT_EQ(Port_Entry_Text(ports, c.Typed), c.Message) << c.Typed;
        EXPECT_EQ(ports.Selected, c.Selected) << c.Typed;
        EXPECT_EQ(ports.Shown(), c.Shown) << c.Typed;
    }
    SerialSettings settings = Default_Serial_Settings();
    ports.Selected = custom;
    Port_Entry_Text(ports, "com7");
    // A stored port of 1 means that ModemName tells which port to use.
    Store_Port(ports, settings);
    EXPECT_EQ(settings.Port, 1);
    EXPECT_STREQ(settings.ModemName, "COM7");
    // 63 characters typed: the name keeps 62 and its zero.
    const std::string long_name(63, 'n');
    Port_Entry_Text(ports, long_name.c_str());
    Store_Port(ports, settings);
    EXPECT_EQ(std::string(settings.ModemName), std::string(62, 'n'));
    EXPECT_EQ(settings.ModemName[62], '\0');
}

// Goes the other way from Store_Port. The address 0x2A0 has no line, so it shows in hex on the
// custom line; a port of 1 is matched by name whatever the case.
TEST_F(SerialSettingsTest, TheRecordPicksItsLine)
{
    PortChoices ports;
    ports.Modems = {"Line Modem 28800"};
    SerialSettings settings = Default_Serial_Settings();
    settings.Port = 0x2A0;
    Select_Port(ports, settings);
    EXPECT_EQ(ports.Selected, ports.Custom_Line());
    EXPECT_EQ(ports.Line(ports.Selected), "CUSTOM - 2a0");
    settings.Port = 1;
    std::strcpy(settings.ModemName, "line modem 28800");
    Select_Port(ports, settings);
    EXPECT_EQ(ports.Selected, 4);
    settings.Port = 0x3E8;
    settings.ModemName[0] = '\0';
    Select_Port(ports, settings);
    EXPECT_EQ(ports.Shown(), "COM3");
}

// Entries sort by name, then by number as text: 5550001 precedes 55512345678901234 because 0 is
// below 1 at the fourth character. The 17-digit number is shown as its first 12 digits and three
// dots, and a rate of -1 shows text 323 in brackets. Filling the list sorts the book itself, so
// PhoneIndex has to move from 0 to 2 to stay on ZED.
TEST_F(SerialSettingsTest, ThePhoneBookSortsListsAndDials)
{
    Entry("ZED", "5550002", 0x2F8, 38400);
    Entry("ANNE", "55512345678901234", 0, -1);
    Entry("ANNE", "5550001", 0x3F8, 19200);
    PhoneIndex = 0;  // ZED
    std::vector<std::string> lines;
    Fill_Phone_Book_List(lines);
    const std::vector<std::string> expected = {"ANNE\t5550001\t19200", "ANNE\t555123456789...\t[Standard]",
                                               "ZED\t5550002\t38400"};
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(PhoneIndex, 2) << "the selection follows its entry";

    // The selected entry's own number adds nothing to the book; a different one is added as NONAME
    // and becomes the selection.
    EXPECT_TRUE(Dial_Typed_Number("5550002")) << "the selected entry's own number";
    EXPECT_EQ(PhoneBook.Used_Count(), 3);
    EXPECT_TRUE(Dial_Typed_Number("5559999"));
    EXPECT_EQ(PhoneBook.Used_Count(), 4);
    EXPECT_STREQ(PhoneBook[PhoneIndex]->Name, "NONAME");
    EXPECT_EQ(PhoneBook[PhoneIndex]->Settings.Port, 0);
    PhoneIndex = -1;
    EXPECT_FALSE(Dial_Typed_Number("")) << "nothing selected, nothing typed";

    EXPECT_FALSE(Delete_Phone_Entry()) << "nothing selected";
    EXPECT_EQ(PhoneBook.Used_Count(), 4);
    // Index 3 is the last of four entries. Once it is deleted the index would point past the end,
    // so it steps back to 2.
    PhoneIndex = 3;
    EXPECT_TRUE(Delete_Phone_Entry());
    EXPECT_EQ(PhoneBook.Used_Count(), 3);
    EXPECT_EQ(PhoneIndex, 2);
}

// The flag tells whether the entry has settings of its own. With false, work is ignored and the
// default markers go in; using the same entry again shows that the earlier rate of 28800 does not
// linger.
TEST_F(SerialSettingsTest, AcceptedEntriesAreUpperCaseWithTheirSettings)
{
    PhoneEntry entry{};
    SerialSettings work = Default_Serial_Settings();
    work.Port = 0x2F8;
    work.Irq = 3;
    work.Baud = 28800;
    Store_Phone_Entry(entry, "bob", "555-12a", true, work);
    EXPECT_STREQ(entry.Name, "BOB");
    EXPECT_STREQ(entry.Number, "555-12A");
    EXPECT_EQ(entry.Settings.Baud, 28800);
    Store_Phone_Entry(entry, "", "1", false, work);
    EXPECT_STREQ(entry.Name, "NONAME");
    EXPECT_EQ(entry.Settings.Port, 0);
    EXPECT_EQ(entry.Settings.Irq, -1);
    EXPECT_EQ(entry.Settings.Baud, -1);
    EXPECT_EQ(entry.Settings.CallWaitStringIndex, 3);
}

}  // namespace

namespace settingsdialog {

TEST(SerialChoices, BaudAndCallWaitingLines)
{
    const struct {
        int32_t Baud, Line;
    } bauds[] = {{14400, 0}, {19200, 1}, {28800, 2}, {38400, 3}, {57600, 4}, {115200, 4}, {9600, 4}};
    // A rate without a line of its own, such as 9600 or 115200, falls to the last line.
    for (const auto& b : bauds) EXPECT_EQ(Baud_Line(b.Baud), b.Line) << b.Baud;

    SerialSettings settings = Default_Serial_Settings();
    settings.CallWaitStringIndex = 1;
    std::strcpy(settings.CallWaitString, "#99,");
    CallWaitChoices waits;
    Select_Call_Wait(waits, settings);
    EXPECT_EQ(waits.Shown(), "70#,");
    EXPECT_EQ(waits.Line(3), "CUSTOM - #99,");
    waits.Selected = 3;
    EXPECT_EQ(waits.Shown(), "#99,");
    std::strcpy(waits.Custom, "123456789012345");
    Store_Call_Wait(waits, settings);
    EXPECT_EQ(settings.CallWaitStringIndex, 3);
    EXPECT_STREQ(settings.CallWaitString, "123456789012345") << "15 characters and the zero";
    // The lines run from 0 to 3, so an index of 7 ends on the custom line.
    settings.CallWaitStringIndex = 7;
    Select_Call_Wait(waits, settings);
    EXPECT_EQ(waits.Selected, 3);
}

class InitStringsTest : public testing::Test {
protected:
    void SetUp() override
    {
        Free_MPlayer_Lists();
        for (const char* text : {"ATZ", "AT&F", "ATM0"}) Add_Init_String(text, &Index);
    }
    void TearDown() override { Free_MPlayer_Lists(); }
    std::vector<std::string> Strings() const
    {
        std::vector<std::string> all;
        for (int32_t i = 0; i < InitStrings.Used_Count(); ++i) all.emplace_back(InitStrings[i]);
        return all;
    }
    int32_t Index = -1;
};

// Filling sorts InitStrings in place. The & sorts before the letters, giving AT&F, ATM0, ATZ, so
// an Index of 0 for ATZ must become 2. The selected string is also copied to text, and the null
// arguments show that this works without them.
TEST_F(InitStringsTest, TheListIsSortedAndTheIndexFollowsItsString)
{
    char text[INIT_STRING_SIZE] = "junk";
    Index = 0;  // ATZ
    Fill_Init_String_List(nullptr, nullptr, text, &Index);
    EXPECT_EQ(Strings(), (std::vector<std::string>{"AT&F", "ATM0", "ATZ"}));
    EXPECT_EQ(Index, 2);
    EXPECT_STREQ(text, "ATZ");
    Index = 3;
    Fill_Init_String_List(nullptr, nullptr, text, &Index);
    EXPECT_EQ(Index, 0) << "past the end: the first";
    EXPECT_STREQ(text, "AT&F");
    Index = -1;
    Fill_Init_String_List(nullptr, nullptr, text, &Index);
    EXPECT_EQ(Index, -1);
    EXPECT_STREQ(text, "") << "nothing selected, nothing shown";

    // The string is put in upper case and sorts first, because C comes before F after the shared
    // AT&.
    ASSERT_TRUE(Add_Init_String("at&c1", &Index));
    Fill_Init_String_List(nullptr, nullptr, text, &Index);
    EXPECT_EQ(Strings(), (std::vector<std::string>{"AT&C1", "AT&F", "ATM0", "ATZ"}));
    EXPECT_EQ(Index, 0) << "the new string is selected";
    EXPECT_FALSE(Add_Init_String("", &Index));

    Index = 1;
    ASSERT_TRUE(Delete_Init_String(&Index));
    Fill_Init_String_List(nullptr, nullptr, text, &Index);
    EXPECT_EQ(Strings(), (std::vector<std::string>{"AT&C1", "ATM0", "ATZ"}));
    Index = -1;
    EXPECT_FALSE(Delete_Init_String(&Index)) << "nothing selected";
    EXPECT_EQ(InitStrings.Used_Count(), 3);
}

// The settings dialog run whole on the dialog bench, from a script.
class SettingsDialogTest : public dialogtest::DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        Free_MPlayer_Lists();
        for (const char* text : {"ATZ", "AT&F"}) {
            int32_t index = 0;
            Add_Init_String(text, &index);
        }
        // The array counts from 0, so these are COM2 and COM7, the ports the first dialog test
        // starts from and ends on.
        platform::Mutable_Config().ComPorts[1] = "headless";
        platform::Mutable_Config().ComPorts[6] = "headless";
        // Lets TearDown delete a SerialPort left by the dialog, but not one that existed before
        // the test.
        HadPort = SerialPort != nullptr;
        // Where the lists' lines fall: the font the dialog lists in.
        Print_Text(nullptr, 0, 0, 0, 0, 0x4016);
        // Print_Text sets the font even without text, so it must come first: with another font's
        // height the clicks would land on the wrong lines.
        Line = FontHeight + FontYSpacing - 1;
    }
    void TearDown() override
    {
        Free_MPlayer_Lists();
        platform::Mutable_Config().ComPorts[1].clear();
        platform::Mutable_Config().ComPorts[6].clear();
        if (!HadPort) {
            delete SerialPort;
            SerialPort = nullptr;
        }
        DialogTest::TearDown();
    }
    // A click on line N of a list whose top is at y.
    std::string Line_Click(int32_t x, int32_t top, int n) const { return Click(x, top + 1 + Line * n + Line / 2); }
    bool HadPort = false;
    int32_t Line = 1;
};

TEST_F(SettingsDialogTest, TheListsFillTheRecordOnOk)
{
    SerialSettings settings = Default_Serial_Settings();
    settings.Port = 0x2F8;
    settings.Irq = 3;
    settings.Baud = 19200;
    settings.InitStringIndex = -1;  // nothing in the entry to type after
    settings.CallWaitStringIndex = 0;
    // Static so that the lambda can count without a capture, and set to 0 below in case the test
    // runs again.
    static int boxes = 0;
    boxes = 0;
    FrontEnd.Message_Box = [](int, int, int) { return ++boxes, 0; };
    Script(Line_Click(200, 84, 4) + "type com|7\npress RETURN\n" +  // a custom port; a bar neither typed nor acted on
           Line_Click(340, 84, 3) +                             // 38400
           Line_Click(460, 84, 3) + "type *7|0\npress RETURN\n" +  // the custom call-waiting text, no bar
           Click(200, 176) + "type at&c0\n" + Click(500, 176) +   // add AT&C0
           Click(180, 325));                                      // OK
    ASSERT_EQ(Serial_Settings_Dialog(settings), 1);
    EXPECT_EQ(settings.Baud, 38400);
    EXPECT_EQ(settings.CallWaitStringIndex, 3);
    EXPECT_STREQ(settings.CallWaitString, "*70");
    ASSERT_EQ(InitStrings.Used_Count(), 3);
    EXPECT_STREQ(InitStrings[settings.InitStringIndex], "AT&C0");
    EXPECT_STREQ(InitStrings[0], "AT&C0") << "sorted";
    EXPECT_EQ(settings.Port, 1);
    EXPECT_STREQ(settings.ModemName, "COM7");
    EXPECT_EQ(boxes, 0) << "\"com\" alone would have been refused";
}

TEST_F(SettingsDialogTest, TheDialogShowsItsListsWithTheRecordsLines)
{
    SerialSettings settings = Default_Serial_Settings();
    settings.Port = 0x2A0;
    settings.Baud = 57600;
    // The snapshot is due at 3 and Escape at 5, so the picture is taken while the dialog is still
    // open.
    dialogtest::Seen().SnapAt = 3;
    dialogtest::Seen().ScriptAt = 5;
    dialogtest::Seen().Late = "press ESC";
    EXPECT_EQ(Serial_Settings_Dialog(settings), 0);
    ASSERT_FALSE(dialogtest::Seen().Snapshot.empty());
    // Each list shows the record's line selected: the custom port, the last rate, the
    // record's string where the sort put it, the custom prefix.
    const struct {
        int32_t X, Y, W, Selected;
    } lists[] = {{60, 84, 240, 4}, {320, 84, 100, 4}, {60, 192, 400, 1}, {440, 84, 140, 3}};
    for (const auto& list : lists) {
        for (int n = 0; n < 5; ++n) {
            const int32_t y = list.Y + 1 + Line * n + Line / 2;
            // The point sampled is 12 pixels in from the list's right edge, where colour 140 marks
            // the selected line. Testing five lines also shows that no second one is marked.
            EXPECT_EQ(Pixel(list.X + list.W - 12, y) == 140, n == list.Selected) << list.X << "," << list.Y << " line " << n;
        }
    }
    Capture("serial-settings-dialog.png");
}

// The script selects ATZ, deletes it, picks another rate and cancels. The record keeps its 28800,
// but InitStrings is not part of the record, so the deletion stands in spite of Cancel.
TEST_F(SettingsDialogTest, DeleteTakesTheSelectedStringAndCancelKeepsTheRecord)
{
    SerialSettings settings = Default_Serial_Settings();
    settings.Port = 0x3F8;
    settings.Irq = 4;
    settings.Baud = 28800;
    settings.InitStringIndex = 0;
    const SerialSettings before = settings;
    Script(Line_Click(200, 192, 1) + Click(500, 200) + Line_Click(340, 84, 0) + Click(440, 325));
    EXPECT_EQ(Serial_Settings_Dialog(settings), 0);
    EXPECT_EQ(std::memcmp(&settings, &before, sizeof settings), 0) << "Cancel leaves the record";
    ASSERT_EQ(InitStrings.Used_Count(), 1);
    EXPECT_STREQ(InitStrings[0], "AT&F") << "ATZ, the second line once sorted, went";
}

TEST_F(SettingsDialogTest, TheModemOptionsAndPhoneBookStandWhereTheyAreDrawn)
{
    struct Case {
        const char* Name;
        std::function<void()> Run;
        int32_t X, Y, W, H;        // the box
        int32_t InX, InY, InW, InH;  // a control inside it
    };
    SerialSettings settings = Default_Serial_Settings();
    PhoneEntry* entry = static_cast<PhoneEntry*>(Alloc_Block(int32_t(sizeof(PhoneEntry)), MEM_CLEAR));
    std::strcpy(entry->Name, "ANNE");
    std::strcpy(entry->Number, "5550001");
    PhoneBook.Append(entry);
    const Case cases[] = {
        {"modem options", [&] { Modem_Options_Dialog(settings); }, 150, 115, 340, 170, 360, 145, 50, 62},
        {"phone book", [] { Phone_Book_Dialog(); }, 40, 50, 560, 300, 52, 108, 536, 174},
    };
    for (const Case& c : cases) {
        VisiblePage.Clear(0);
        // A fresh Watch clears the snapshot and script of the case before.
        dialogtest::Seen() = dialogtest::Watch();
        dialogtest::Seen().SnapAt = 3;
        dialogtest::Seen().ScriptAt = 5;
        dialogtest::Seen().Late = "press ESC";
        c.Run();
        ASSERT_FALSE(dialogtest::Seen().Snapshot.empty()) << c.Name;
        Snap_To_Page(dialogtest::Seen().Snapshot);
        // The strip starts 6 pixels above the box and is 4 high, so it ends 2 short of it: rows
        // 109 to 112 for the modem options, whose box starts at 115.
        EXPECT_EQ(Count_Not(c.X - 6, c.Y - 6, c.W + 12, 4, 0), 0) << c.Name << ": nothing above the box";
        EXPECT_GT(Count_Not(c.X, c.Y, c.W, c.H, 0), c.W * c.H / 2) << c.Name;
        // The pixel 4 in from the left edge at half height serves as the background colour;
        // another colour inside the control's area shows that something was drawn there.
        EXPECT_GT(Count_Not(c.InX, c.InY, c.InW, c.InH, Pixel(c.X + 4, c.Y + c.H / 2)), 0) << c.Name;
        Capture(std::string("serial-") + (c.X == 150 ? "modem-options" : "phone-book") + ".png");
    }
}

}  // namespace settingsdialog
