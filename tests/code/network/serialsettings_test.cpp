#include "tests/support/texts.h"
#include "code/network/serialsettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "code/shell/pending.h"
#include "library/memory.h"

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
    PhoneIndex = 3;
    EXPECT_TRUE(Delete_Phone_Entry());
    EXPECT_EQ(PhoneBook.Used_Count(), 3);
    EXPECT_EQ(PhoneIndex, 2);
}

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
