/*
 * Checks the writer that turns a UTF-8 text list into a block of numbered code page 850 strings.
 * Blocks are read back through the library's own Get_Table_String, so writer and reader have to
 * agree on the layout. The shipped list, small lists with gaps and broken lists are each tried.
 */
#include "tools/language_writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/texts.h"

namespace {

std::string Text(const std::vector<uint8_t>& block, int number)
{
    // Null becomes a visible marker, since a string cannot be built from null and a failed lookup
    // must differ from an empty text.
    const char* text = Get_Table_String(block.data(), number, int32_t(block.size()));
    return text ? text : "<null>";
}

TEST(LanguageWriter, BuildsOurFrenchTextsInCodePage850)
{
    std::ifstream file(Default_Texts_Path(), std::ios::binary);
    ASSERT_TRUE(file) << Default_Texts_Path();
    std::stringstream source;
    source << file.rdbuf();
    std::vector<uint8_t> block;
    std::string error;
    ASSERT_TRUE(Build_Language_File(source.str(), block, error)) << error;
    ASSERT_LE(block.size(), 65535u);

    EXPECT_EQ(Text(block, 18), "OUI");
    // The literals are split because a hex escape takes in all hex digits that follow: the C of
    // CHOU would otherwise become part of the escape.
    EXPECT_EQ(Text(block, 23),
              "MISSION \x90"
              "CHOU\x90"
              "E");  // É is 0x90
    EXPECT_EQ(Text(block, 36),
              "Sp\x82"
              "cial");              // é is 0x82
    EXPECT_EQ(Text(block, 0), "");  // not listed
    EXPECT_EQ(Text(block, 20), "");
    EXPECT_EQ(Text(block, 750), "CIBLE FINALE");
    EXPECT_EQ(Text(block, 751), "");  // past the table
}

TEST(LanguageWriter, LineBreaksTrailingBlanksAndGaps)
{
    std::vector<uint8_t> block;
    std::string error;
    // A written backslash and n become a line break, the blank before the line end stays, and the
    // carriage return goes.
    ASSERT_TRUE(Build_Language_File("# comment\r\n2\tun\\ndeux \r\n5\t\n7\tà\n", block, error)) << error;
    EXPECT_EQ(Text(block, 2), "un\ndeux ");
    EXPECT_EQ(Text(block, 5), "");
    EXPECT_EQ(Text(block, 7), "\x85");
    for (int n : {0, 1, 3, 4, 6}) EXPECT_EQ(Text(block, n), "") << n;
    // The highest number is 7, so the table has entries 0 to 7 of two bytes each, low byte first:
    // 8 * 2 = 16.
    EXPECT_EQ(block[0] | block[1] << 8, 16);  // text 0 begins right behind the eight offsets
}

TEST(LanguageWriter, RefusesBadSources)
{
    const std::pair<const char*, std::string> bad[] = {
        {"no tab", "12 douze\n"},
        {"not a number", "x\tdouze\n"},
        {"listed twice", "3\ta\n3\tb\n"},
        {"out of order", "4\ta\n3\tb\n"},
        {"no texts", "# rien\n"},
        {"no code page 850 form", "1\t\xE2\x82\xAC\n"},  // the euro sign
        {"too large a number", "40000\ta\n"},
        {"more than 65535 bytes", "1\t" + std::string(70000, 'a') + "\n"},
    };
    for (const auto& [name, source] : bad) {
        std::vector<uint8_t> block;
        std::string error;
        // A refusal must also leave a message for the user.
        EXPECT_FALSE(Build_Language_File(source, block, error)) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
}

}  // namespace
