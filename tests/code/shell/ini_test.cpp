/*
 * Checks reading, listing and in-place editing of INI text held in memory as one NUL-terminated
 * string. Value and Keys wrap Get_Ini_String with a buffer of their own, while Text holds a copy
 * that the Put functions may grow. The editing tests compare the whole text after each call, and
 * the later steps of a test build on what the earlier ones left.
 */
#include "code/shell/ini.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The copy is unchecked, so the initial text must be shorter than 1024 bytes. Tests pass sizeof
// data as the capacity that Put may fill.
struct Text {
    explicit Text(const char* initial) { std::strcpy(data, initial); }
    std::string str() const { return data; }
    char data[1024];
};

// Results are cut at 63 characters. A default that differs from the values in the text shows
// whether the key was found.
std::string Value(const char* section, const char* key, const char* text, const char* def = "default")
{
    char buffer[64];
    Get_Ini_String(section, key, def, buffer, sizeof buffer, text);
    return buffer;
}

std::vector<std::string> Keys(const char* section, const char* text, int size = 256)
{
    // The filling of 'x' makes sure that the NULs ending the list were written by the call and
    // were not there before.
    std::vector<char> buffer(size_t(size), 'x');
    Get_Ini_String(section, nullptr, nullptr, buffer.data(), size, text);
    std::vector<std::string> names;
    // A null key asks for the section's names, each with its NUL, and an empty name ends the list:
    // "Theater", "Height", "X", "".
    for (const char* p = buffer.data(); *p; p += std::strlen(p) + 1) names.emplace_back(p);
    return names;
}

const char* const Sample =
    "[Basic]\r\nName=First  \r\nPlayer=  GoodGuy\r\nEmpty=\r\nBlank=   \r\nMaxPlayers=4\r\n"
    "Brief=see [note]\r\n\r\n[Map]\r\nTheater=desert\r\nHeight=30\r\nX=0x1F\r\n";

TEST(IniTest, ReadsValuesTrimmedAndWithoutRegardToCase)
{
    EXPECT_EQ(Value("Basic", "Name", Sample), "First");
    EXPECT_EQ(Value("basic", "PLAYER", Sample), "GoodGuy");
    EXPECT_EQ(Value("MAP", "theater", Sample), "desert");
    // A key with nothing or only blanks after the "=" counts as having no value, just like a
    // missing one.
    EXPECT_EQ(Value("Basic", "Empty", Sample), "default");
    EXPECT_EQ(Value("Basic", "Blank", Sample), "default");
    EXPECT_EQ(Value("Basic", "Missing", Sample), "default");
    EXPECT_EQ(Value("Nowhere", "Name", Sample), "default");
    // Keys are found only at the start of a line.
    EXPECT_EQ(Value("Basic", "Players", Sample), "default");
    // A "[" inside a value does not end the section.
    EXPECT_EQ(Value("Basic", "MaxPlayers", Sample), "4");
    // Theater stands only in [Map], so the search must end where the next section begins.
    EXPECT_EQ(Value("Basic", "Theater", Sample), "default");

    EXPECT_EQ(Get_Ini_Int("Map", "Height", 62, Sample), 30);
    EXPECT_EQ(Get_Ini_Int("Map", "Width", 62, Sample), 62);
    EXPECT_EQ(Get_Ini_Int("Basic", "Empty", 7, Sample), 7);
    // "First" is a value without digits and converts to 0; the default of 7 is for keys with no
    // value.
    EXPECT_EQ(Get_Ini_Int("Basic", "Name", 7, Sample), 0);
    EXPECT_EQ(Get_Ini_Hex("Map", "X", Sample), 0x1Fu);
    // The same "30" that reads as thirty in decimal is 48 here.
    EXPECT_EQ(Get_Ini_Hex("Map", "Height", Sample), 0x30u);
    // "desert" gives d and e, then stops at s.
    EXPECT_EQ(Get_Ini_Hex("Map", "Theater", Sample), 0xDEu);  // as far as it is hexadecimal
    EXPECT_EQ(Get_Ini_Hex("Basic", "Player", Sample), 0u);
    EXPECT_EQ(Get_Ini_Hex("Map", "None", Sample), 0u);
}

TEST(IniTest, ResultPointsAtTheLineOrTheBody)
{
    char buffer[16];
    // The result points into the text at the start of the key's line, not at the value, and is
    // null when the key is missing.
    const char* line = Get_Ini_String("Map", "Height", "", buffer, sizeof buffer, Sample);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(std::strncmp(line, "Height=30", 9), 0);
    EXPECT_EQ(Get_Ini_String("Map", "Width", "", buffer, sizeof buffer, Sample), nullptr);
    // Without a section the default is copied and the buffer itself comes back.
    EXPECT_EQ(Get_Ini_String(nullptr, "Width", "dflt", buffer, sizeof buffer, Sample), buffer);
    EXPECT_STREQ(buffer, "dflt");
    // The buffer takes at most size - 1 characters.
    char small[4];
    Get_Ini_String("Basic", "Player", "", small, sizeof small, Sample);
    EXPECT_STREQ(small, "Goo");
}

TEST(IniTest, ValueOfTheLastLineWithoutLineEndIsRead)
{
    const char* text = "[S]\r\nA=1\r\nLast=9";
    EXPECT_EQ(Value("S", "A", text), "1");
    EXPECT_EQ(Value("S", "Last", text), "9");
    // With a null buffer of size 0 the call still tells whether the key exists.
    EXPECT_NE(Get_Ini_String("S", "Last", nullptr, nullptr, 0, text), nullptr);

    Text edited(text);
    EXPECT_EQ(Put_Ini_String("S", "Last", "10", edited.data, sizeof edited.data), 1);
    // The rewritten line gains the line end the old one lacked.
    EXPECT_EQ(edited.str(), "[S]\r\nA=1\r\nLast=10\r\n");
}

// Text written on this system ends its lines with LF alone, or mixes both.
TEST(IniTest, LinesEndedByLineFeedAloneReadAsWithCarriageReturns)
{
    // LF alone, then two mixtures of both endings, one of which stops right after the last value.
    for (const char* text : {"[Basic]\nName= First \nPlayer=GoodGuy\n\n[Map]\nHeight=30\n",
                             "[Basic]\r\nName= First \nPlayer=GoodGuy\r\n\n[Map]\r\nHeight=30",
                             "[Basic]\nName= First \r\nPlayer=GoodGuy\n\r\n[Map]\nHeight=30\r\n"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Value("Basic", "Name", text), "First");
        EXPECT_EQ(Value("Basic", "Player", text), "GoodGuy");
        EXPECT_EQ(Value("Basic", "Height", text), "default");
        EXPECT_EQ(Get_Ini_Int("Map", "Height", 62, text), 30);
        EXPECT_EQ(Keys("Basic", text), (std::vector<std::string>{"Name", "Player"}));
    }

    Text text("[S]\n\nOld=1\n[T]\nA=2\n");
    EXPECT_EQ(Put_Ini_String("S", "New", "2", text.data, sizeof text.data), 1);
    // The new line gets CR LF even in LF text, and the lines around it keep their own endings.
    EXPECT_EQ(text.str(), "[S]\nNew=2\r\n\nOld=1\n[T]\nA=2\n");
    EXPECT_EQ(Put_Ini_String("S", "Old", "3", text.data, sizeof text.data), 1);
    EXPECT_EQ(Value("S", "Old", text.data), "3");
    EXPECT_EQ(Value("T", "A", text.data), "2");
}

TEST(IniTest, KeyWithoutEqualsSignTakesNothingFromTheNextLine)
{
    // Looking for the "=" past the end of the line would give Bare the value 5.
    const char* text = "[S]\r\nBare\r\nNext=5\r\n";
    EXPECT_EQ(Value("S", "Bare", text), "default");
    EXPECT_EQ(Value("S", "Next", text), "5");
}

TEST(IniTest, ListsTheKeysOfASection)
{
    EXPECT_EQ(Keys("Map", Sample), (std::vector<std::string>{"Theater", "Height", "X"}));
    // Name, Player, Empty, Blank, MaxPlayers and Brief: keys without a value are listed too.
    EXPECT_EQ(Keys("Basic", Sample).size(), 6u);
    // After an empty line under the header the first name is still a name.
    const char* spaced = "[UNITS]\r\n\r\n0= GoodGuy,MTNK\r\n1 = BadGuy,LTNK\r\n\r\n[Next]\r\nA=1\r\n";
    // The blank before the "=" in "1 = BadGuy" is not part of the name.
    EXPECT_EQ(Keys("UNITS", spaced), (std::vector<std::string>{"0", "1"}));
    // The listing stops before a name that would not fit with room to spare.
    EXPECT_EQ(Keys("Map", Sample, 17), (std::vector<std::string>{"Theater", "Height"}));
    // Theater and Height take 8 and 7 bytes with their NULs, 15 in all. A size of 17 leaves two
    // bytes over and holds both; 16 leaves one, so Height is dropped. Likewise 9 is too small for
    // Theater alone.
    EXPECT_EQ(Keys("Map", Sample, 16), (std::vector<std::string>{"Theater"}));
    EXPECT_EQ(Keys("Map", Sample, 9), (std::vector<std::string>{}));
}

TEST(IniTest, PutKeepsAKeysPlaceAndPutsNewKeysFirst)
{
    Text text("[A]\r\nOne=1\r\nTwo=2\r\n[B]\r\nX=1\r\n");
    // The key is found without regard to case and its line stays in place, but takes the spelling
    // of the call, so One becomes one.
    EXPECT_EQ(Put_Ini_String("A", "one", "11", text.data, sizeof text.data), 1);
    EXPECT_EQ(text.str(), "[A]\r\none=11\r\nTwo=2\r\n[B]\r\nX=1\r\n");
    EXPECT_EQ(Put_Ini_String("B", "New", "n", text.data, sizeof text.data), 1);
    EXPECT_EQ(text.str(), "[A]\r\none=11\r\nTwo=2\r\n[B]\r\nNew=n\r\nX=1\r\n");
    // A null value removes the key's whole line.
    EXPECT_EQ(Put_Ini_String("A", "Two", nullptr, text.data, sizeof text.data), 1);
    EXPECT_EQ(text.str(), "[A]\r\none=11\r\n[B]\r\nNew=n\r\nX=1\r\n");
    EXPECT_EQ(Put_Ini_Int("C", "Count", -42, text.data, sizeof text.data), 1);
    // A missing section is added at the end, after an empty line.
    EXPECT_EQ(text.str(), "[A]\r\none=11\r\n[B]\r\nNew=n\r\nX=1\r\n\r\n[C]\r\nCount=-42\r\n");
    EXPECT_EQ(Get_Ini_Int("C", "Count", 0, text.data), -42);
    // A null key empties the section but leaves its header.
    EXPECT_EQ(Put_Ini_String("B", nullptr, nullptr, text.data, sizeof text.data), 1);
    // The empty line before the next section stays.
    EXPECT_EQ(text.str(), "[A]\r\none=11\r\n[B]\r\n\r\n[C]\r\nCount=-42\r\n");
    // Removing from a missing section adds nothing.
    EXPECT_EQ(Put_Ini_String("D", nullptr, nullptr, text.data, sizeof text.data), 1);
    EXPECT_EQ(Put_Ini_String("D", "K", nullptr, text.data, sizeof text.data), 1);
    EXPECT_EQ(Value("D", "K", text.data), "default");
}

TEST(IniTest, NewKeysGoUnderTheHeaderAboveAnEmptyLine)
{
    // The new key goes directly under the header, not after the empty line, and Old must still be
    // found below that line.
    Text text("[S]\r\n\r\nOld=1\r\n");
    EXPECT_EQ(Put_Ini_String("S", "New", "2", text.data, sizeof text.data), 1);
    EXPECT_EQ(text.str(), "[S]\r\nNew=2\r\n\r\nOld=1\r\n");
    EXPECT_EQ(Value("S", "Old", text.data), "1");
}

TEST(IniTest, PutThatWouldNotFitChangesNothing)
{
    char text[32] = "[S]\r\nKey=1\r\n";
    const std::string before = text;
    // The text has 12 characters; swapping the "1" for these 24 makes 35, while 32 bytes hold 31
    // and the NUL.
    EXPECT_EQ(Put_Ini_String("S", "Key", "a much longer value plus", text, sizeof text), 0);
    EXPECT_EQ(std::string(text), before);
    EXPECT_EQ(Put_Ini_String("Other", "Key", "value", text, sizeof text), 0);
    EXPECT_EQ(std::string(text), before);
    // Exactly full, NUL included, fits.
    EXPECT_EQ(Put_Ini_String("S", "Key", "12345678901234567890", text, sizeof text), 1);
    // 12 less the old digit plus 20 new ones is 31, and the NUL fills the last byte.
    EXPECT_EQ(std::strlen(text), 31u);

    Text big("[S]\r\n");
    const std::string long_value(300, 'v');
    // There is ample room in 1024 bytes, so this refusal comes from the value's own length. The
    // 60-letter section name below is refused in the same way.
    EXPECT_EQ(Put_Ini_String("S", "Key", long_value.c_str(), big.data, sizeof big.data), 0);
    EXPECT_EQ(big.str(), "[S]\r\n");
    const std::string long_name(60, 'n');
    EXPECT_EQ(Put_Ini_String(long_name.c_str(), "Key", "1", big.data, sizeof big.data), 0);
    EXPECT_EQ(Value(long_name.c_str(), "Key", big.data), "default");
}

TEST(IniTest, NullTextOrSection)
{
    // Writing with no section and no text does nothing and still reports 1; reading null text
    // gives the default, or 0 for hexadecimal.
    EXPECT_EQ(Put_Ini_String(nullptr, "K", "V", nullptr, 0), 1);
    EXPECT_EQ(Put_Ini_Int(nullptr, "K", 1, nullptr, 0), 1);
    EXPECT_EQ(Get_Ini_Int("S", "K", 5, nullptr), 5);
    EXPECT_EQ(Get_Ini_Hex("S", "K", nullptr), 0u);
}

}  // namespace
