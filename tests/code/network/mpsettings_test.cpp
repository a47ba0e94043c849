/*
 * Loads and stores the multiplayer settings file in a temporary working directory and checks the
 * globals it fills. Load() writes the text and reads it back through Load_Multiplayer_Setup(), so
 * a test sees parsing, defaults and limits together. The player's identity, serial defaults and
 * phone index are program-wide, so the fixture saves them before a test and restores them after,
 * and frees the lists that loading or scanning filled. The last two tests cover the scan that
 * lists scenario files by number and name.
 */
#include "code/network/mpsettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "code/shell/globals.h"
#include "library/globals.h"
#include "tests/support/tempdir.h"
#include "tools/scenario_writer.h"

namespace {

class MpSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.Entered());
        std::memcpy(Name, PlayerName, sizeof Name);
        Colour = PreferredColour;
        Side = PlayerSide;
        Special = SpecialFlags;
        Defaults = SerialDefaults;
        Phone = PhoneIndex;
    }
    void TearDown() override
    {
        // The lists are freed instead of restored, so a test starts without entries from the one
        // before.
        Free_MPlayer_Lists();
        std::memcpy(PlayerName, Name, sizeof Name);
        PreferredColour = Colour;
        PlayerSide = Side;
        SpecialFlags = Special;
        SerialDefaults = Defaults;
        PhoneIndex = Phone;
    }
    // Replaces the whole settings file, so a key absent from the text is absent for the loader
    // too.
    void Load(const std::string& text)
    {
        Dir.Write("KORVANE.INI", text);
        Load_Multiplayer_Setup();
    }

    testsupport::WorkingDir Dir;
    char Name[12];
    int32_t Colour = 0;
    uint8_t Side = 0;
    uint32_t Special = 0;
    SerialSettings Defaults{};
    int32_t Phone = -1;
};

// Indexes are judged against the lists they point into: phone index 4 has no phone book behind it
// and becomes -1, and init string 5 becomes 0. The colour, side and call waiting indexes fall back
// to 0, 0 and 3.
TEST_F(MpSettingsTest, OutOfRangeValuesLoadAsTheirDefaults)
{
    Load("[MultiPlayer]\r\nHandle=AVeryLongHandleName\r\nColor=9\r\nSide=2\r\nPhoneIndex=4\r\n"
         "[SerialDefaults]\r\nDialMethod=x\r\nInitStringIndex=5\r\nCallWaitStringIndex=7\r\nIRQ=0\r\nPort=2f8\r\n"
         "Baud=19200\r\nModemName=noname\r\n"
         "[InitStrings]\r\n");
    // Eleven characters and the terminator fill the 12 bytes of PlayerName.
    EXPECT_STREQ(PlayerName, "AVeryLongHa");
    EXPECT_EQ(PreferredColour, 0);
    EXPECT_EQ(PlayerSide, 0);
    EXPECT_EQ(PhoneIndex, -1);
    EXPECT_EQ(SerialDefaults.DialMethod, 0);
    EXPECT_EQ(SerialDefaults.InitStringIndex, 0);
    EXPECT_EQ(SerialDefaults.CallWaitStringIndex, 3);
    // Port 2f8 and baud 19200 are given but not kept beside IRQ 0; the second load below has IRQ 3
    // and keeps its port.
    EXPECT_EQ(SerialDefaults.Port, 0);
    EXPECT_EQ(SerialDefaults.Irq, -1);
    EXPECT_EQ(SerialDefaults.Baud, -1);
    EXPECT_STREQ(SerialDefaults.ModemName, "");
    // An empty section still yields one string, the default ATZ.
    ASSERT_EQ(InitStrings.Used_Count(), 1);
    EXPECT_STREQ(InitStrings[0], "ATZ");

    Load("[MultiPlayer]\r\nHandle=Anne\r\nColor=5\r\nSide=1\r\n[SerialDefaults]\r\nDialMethod=p\r\nIRQ=3\r\n"
         "Port=2f8\r\nBaud=19200\r\n[InitStrings]\r\n000=atz\r\n001=at&f\r\n");
    EXPECT_STREQ(PlayerName, "Anne");
    EXPECT_EQ(PreferredColour, 5);
    EXPECT_EQ(PlayerSide, 1);
    EXPECT_EQ(SerialDefaults.DialMethod, 1);
    // The port is read as hexadecimal without a prefix.
    EXPECT_EQ(SerialDefaults.Port, 0x2F8);
    // Two, not three: a load replaces the strings of the load before.
    ASSERT_EQ(InitStrings.Used_Count(), 2);
    EXPECT_STREQ(InitStrings[1], "AT&F");
}

// Entries are fields split by bars, and those missing at the end take defaults. The first entry
// stops after its port, so its IRQ and baud are -1; the second gives an empty number, which must
// stay empty and not shift the later fields.
TEST_F(MpSettingsTest, PhoneBookEntriesTakeDefaultsAndSurviveAStore)
{
    Load("[MultiPlayer]\r\nPhoneIndex=1\r\n[InitStrings]\r\n000=ATZ\r\n001=ATQ0\r\n"
         "[PhoneBook]\r\n000=anne|5551234|3f8\r\n"
         "001=bruno||2f8|3|9600|1|1|0|P|1|9|*70\r\n");
    ASSERT_EQ(PhoneBook.Used_Count(), 2);
    EXPECT_EQ(PhoneIndex, 1);
    const PhoneEntry& short_entry = *PhoneBook[0];
    EXPECT_STREQ(short_entry.Name, "ANNE");
    EXPECT_STREQ(short_entry.Number, "5551234");
    EXPECT_EQ(short_entry.Settings.Port, 0x3F8);
    EXPECT_EQ(short_entry.Settings.Irq, -1);
    EXPECT_EQ(short_entry.Settings.Baud, -1);
    EXPECT_EQ(short_entry.Settings.HardwareFlowControl, 1);
    EXPECT_EQ(short_entry.Settings.CallWaitStringIndex, 3);
    const PhoneEntry& full = *PhoneBook[1];
    EXPECT_STREQ(full.Number, "");
    EXPECT_EQ(full.Settings.DialMethod, 1);
    EXPECT_EQ(full.Settings.InitStringIndex, 1);
    // The entry asks for index 9, which falls back to 3, while its own string *70 is kept.
    EXPECT_EQ(full.Settings.CallWaitStringIndex, 3);
    EXPECT_STREQ(full.Settings.CallWaitString, "*70");

    std::strcpy(PlayerName, "Cora");
    ASSERT_TRUE(Store_Multiplayer_Setup());
    const std::string stored = Dir.Read("KORVANE.INI");
    EXPECT_LT(stored.find("000=ANNE"), stored.find("001=BRUNO"));
    EXPECT_LT(stored.find("000=ATZ"), stored.find("001=ATQ0"));
    // The name is wiped so that "Cora" can come back only from the stored file.
    std::strcpy(PlayerName, "");
    Load_Multiplayer_Setup();
    EXPECT_STREQ(PlayerName, "Cora");
    ASSERT_EQ(PhoneBook.Used_Count(), 2);
    EXPECT_STREQ(PhoneBook[0]->Name, "ANNE");
    EXPECT_STREQ(PhoneBook[1]->Name, "BRUNO");
    EXPECT_STREQ(PhoneBook[1]->Number, "");
    EXPECT_EQ(PhoneBook[1]->Settings.Baud, 9600);
    EXPECT_STREQ(PhoneBook[1]->Settings.CallWaitString, "*70");
    ASSERT_EQ(InitStrings.Used_Count(), 2);
}

// With SPECIAL_FROM_CHAT set, the name, colour and side already in memory win over the file. The
// one phone book entry would make index 0 valid, so the -1 comes from the flag and not from a
// range check.
TEST_F(MpSettingsTest, AChatProgramGameKeepsItsSpawnedPlayer)
{
    std::strcpy(PlayerName, "Spawned");
    PreferredColour = 4;
    PlayerSide = 1;
    SpecialFlags |= SPECIAL_FROM_CHAT;
    Load("[MultiPlayer]\r\nHandle=Anne\r\nColor=2\r\nSide=0\r\nPhoneIndex=0\r\n[PhoneBook]\r\n000=a|1\r\n");
    EXPECT_STREQ(PlayerName, "Spawned");
    EXPECT_EQ(PreferredColour, 4);
    EXPECT_EQ(PlayerSide, 1);
    EXPECT_EQ(PhoneIndex, -1);
}

TEST_F(MpSettingsTest, MissingSettingsFileLeavesTheSettings)
{
    std::strcpy(PlayerName, "Kept");
    Load_Multiplayer_Setup();
    EXPECT_STREQ(PlayerName, "Kept");
    // The default ATZ belongs to a file that was read; with no file the list stays empty.
    EXPECT_EQ(InitStrings.Used_Count(), 0);
}

// Numbers and names are parallel lists in ascending order, though 41 is written first. A file
// without a Name gets "Nulls-Ville", and one starting with SCG is left out.
TEST_F(MpSettingsTest, ScenariosOnDiskAreListedWithTheirNames)
{
    Dir.Write("SCM41EA.INI", "[Basic]\r\nName=ALPHA\r\n");
    Dir.Write("SCM07EA.INI", "[Basic]\r\nPlayer=Multi1\r\n");
    Dir.Write("SCG05EA.INI", "[Basic]\r\nName=Not one\r\n");
    Scan_MPlayer_Scenarios();
    ASSERT_EQ(ScenarioNumbers.Used_Count(), 2);
    EXPECT_EQ(ScenarioNumbers[0], 7);
    EXPECT_EQ(ScenarioNumbers[1], 41);
    ASSERT_EQ(ScenarioNames.Used_Count(), 2);
    EXPECT_STREQ(ScenarioNames[0], "Nulls-Ville");
    EXPECT_STREQ(ScenarioNames[1], "ALPHA");
}

TEST_F(MpSettingsTest, TheWritersScenariosScanInOrder)
{
    std::string folder = Dir.Path();
    folder.pop_back();
    // The command takes writable char pointers, so the path is copied into a vector with its own
    // terminator.
    std::vector<char> argument(folder.begin(), folder.end());
    argument.push_back('\0');
    char* argv[] = {argument.data()};
    ASSERT_EQ(Scenarios_Command(1, argv), 0);
    // The scan reads the working directory, which is the folder the command has just filled.
    Scan_MPlayer_Scenarios();
    ASSERT_EQ(ScenarioNumbers.Used_Count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ScenarioNumbers[i], i + 1);
}

}  // namespace
