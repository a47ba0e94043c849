/*
 * Checks the MIX archive writer, its parser and its commands, largely by reading results back
 * through the game's own archive and file classes. The round-trip fixture writes an archive to a
 * temporary directory and opens it as a MixArchive, which registers itself; members are then read
 * by bare name through GameFile. Registration is shared between tests, so the fixture deletes its
 * archives after each one. Damaged input is made by cutting or patching the bytes of a good
 * archive, and the commands are run in-process.
 */
#include "tools/mix_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "library/gamefile.h"
#include "library/mix.h"
#include "library/shell.h"
#include "tests/support/tempdir.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::TempDir;

Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Steps of 7 wrap at 256 and go through all byte values before repeating, so shifted or swapped
// data shows up.
Bytes Pattern(size_t length, uint8_t seed)
{
    Bytes out(length);
    for (size_t i = 0; i < length; ++i) out[i] = uint8_t(seed + i * 7);
    return out;
}

// Reads a whole file by the name alone, wherever GameFile finds it, such as in a registered
// archive. Failure to open and a short read give marker texts, so a comparison shows which of them
// happened.
std::string Read_Member(const char* name)
{
    GameFile file(name);
    if (!file.Open(1)) return "<absent>";
    std::string text(size_t(file.Size()), '\0');
    int32_t got = file.Read(text.data(), int32_t(text.size()));
    file.Close();
    return got == int32_t(text.size()) ? text : "<short>";
}

// The words are held by value: argv points into their buffers during the call. The first word is
// the command's first argument, not a program name.
int Run_Command(int (*command)(int, char**), std::vector<std::string> words)
{
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    return command(int(argv.size()), argv.data());
}

class MixRoundTrip : public testing::Test {
protected:
    void TearDown() override
    {
        // Runs before Dir is destroyed, so the archives go before the directory that holds their
        // files.
        for (MixArchive* archive : Made) delete archive;
    }
    MixArchive* Pack(const std::string& name, const std::vector<MixMember>& members)
    {
        std::string error;
        // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and this
        // method has to return one.
        EXPECT_TRUE(Write_Mix(Dir.Path(name), members, error)) << error;
        Made.push_back(new MixArchive(Dir.Path(name).c_str()));
        return Made.back();
    }
    TempDir Dir;
    std::vector<MixArchive*> Made;
};

TEST_F(MixRoundTrip, MembersReadBackThroughTheGameFiles)
{
    std::vector<MixMember> members = {
        {"RULES.INI", Text("[General]\n")}, {"MOUSE.SHP", Pattern(300, 1)}, {"empty.bin", {}}, {"ABC", Text("abc")},
        {"big.bin", Pattern(70000, 9)},
    };
    MixArchive* archive = Pack("ALL.MIX", members);
    ASSERT_TRUE(archive->Is_Registered());
    ASSERT_EQ(archive->Entry_Count(), 5);
    // Sorted by signed id: the negative id of MOUSE.SHP comes before ABC's.
    const MixEntry* entries = archive->Entries();
    for (int i = 1; i < 5; ++i) EXPECT_LT(entries[i - 1].Id, entries[i].Id);
    // Gives the entry's index, or 5 when the id is missing; the check against 5 below therefore
    // proves that ABC is present.
    auto place = [&](int32_t id) {
        return std::find_if(entries, entries + 5, [id](const MixEntry& entry) { return entry.Id == id; }) - entries;
    };
    // As a signed number 0xDDFB9A0F is negative and sorts first. The id 0x00434241 is the letters
    // A, B, C with the first in the low byte.
    EXPECT_LT(place(int32_t(0xDDFB9A0F)), place(0x00434241));
    EXPECT_LT(place(0x00434241), 5);

    // The uncached pass has to come first, because the archive stays cached once Cache has run.
    for (bool cached : {false, true}) {
        if (cached) archive->Cache();
        for (const MixMember& member : members) {
            EXPECT_EQ(Read_Member(member.Name.c_str()), std::string(member.Data.begin(), member.Data.end()))
                << member.Name << (cached ? " cached" : "");
        }
    }
}

TEST_F(MixRoundTrip, EmptyArchive)
{
    MixArchive* archive = Pack("EMPTY.MIX", {});
    EXPECT_TRUE(archive->Is_Registered());
    EXPECT_EQ(archive->Entry_Count(), 0);
    // An empty archive is just its header: a 2-byte count and a 4-byte body size, all zero.
    EXPECT_EQ(Dir.Read("EMPTY.MIX"), std::string(6, '\0'));
    // With no archive holding the name, the offset is 0.
    EXPECT_EQ(MixArchive::Member_Offset("ANYTHING"), 0);
    EXPECT_EQ(archive->Cache(), 1);
}

TEST_F(MixRoundTrip, TheFirstRegisteredCopyWins)
{
    Pack("FIRST.MIX", {{"SHARED.TXT", Text("first")}});
    // The name differs from the first archive's only in case, which does not matter for lookup, so
    // both archives hold the same member.
    Pack("SECOND.MIX", {{"shared.txt", Text("second")}, {"OWN.TXT", Text("own")}});
    EXPECT_EQ(Read_Member("Shared.Txt"), "first");
    EXPECT_EQ(Read_Member("OWN.TXT"), "own");
}

TEST_F(MixRoundTrip, NestedCachedArchive)
{
    Bytes inner;
    std::string error;
    ASSERT_TRUE(Build_Mix({{"DEEP.TXT", Text("deep inside")}}, inner, error));
    Pack("OUTER.MIX", {{"INNER.MIX", inner}, {"TOP.TXT", Text("top")}});
    // Opened by bare name, the inner archive is found as a member of OUTER.MIX, which must
    // therefore be packed and registered first.
    Made.push_back(new MixArchive("INNER.MIX"));
    ASSERT_TRUE(Made.back()->Is_Registered());
    ASSERT_EQ(MixArchive::Cache_File("inner.mix"), 1);
    EXPECT_EQ(Read_Member("DEEP.TXT"), "deep inside");
    EXPECT_EQ(Read_Member("TOP.TXT"), "top");
}

TEST(MixWriter, RefusesNamesThatShareAnId)
{
    Bytes archive;
    std::string error;
    // Names that differ only in case give the same id, and the reader could not tell the two
    // members apart.
    EXPECT_FALSE(Build_Mix({{"A.TXT", Text("1")}, {"a.txt", Text("2")}}, archive, error));
    EXPECT_NE(error.find("share the id"), std::string::npos);
}

TEST(MixWriter, ParseRefusesDamagedArchives)
{
    Bytes good;
    std::string error;
    ASSERT_TRUE(Build_Mix({{"ONE", Text("1111")}, {"TWO", Text("22")}}, good, error));
    std::vector<MixListing> entries;
    int32_t body = 0;
    ASSERT_TRUE(Parse_Mix(good, entries, body, error)) << error;
    EXPECT_EQ(entries.size(), 2u);
    // The body starts behind the 6-byte header and two index entries of 12 bytes, at 30.
    EXPECT_EQ(body, 6 + 24);

    Bytes past = good;
    // The size is at byte 8 of an entry, after the id and the offset. The body has 4 + 2 = 6
    // bytes, so a size of 9 does not fit at any offset.
    past[6 + 8] = 9;  // the first entry's size now runs past the body
    Bytes negative = good;
    // Sets the high byte of the count, which is stored low byte first: 0x8002 is -32766 as a
    // signed 16-bit number.
    negative[1] = 0x80;
    struct Case {
        const char* Name;
        Bytes Data;
        const char* Message;
    };
    // The cuts leave 5 of the header's 6 bytes, 20 of the 30 bytes up to the body, and a body one
    // byte short.
    const Case cases[] = {
        {"short header", Bytes(good.begin(), good.begin() + 5), "header cut short"},
        {"short index", Bytes(good.begin(), good.begin() + 20), "index cut short"},
        {"short body", Bytes(good.begin(), good.end() - 1), "body cut short"},
        {"entry past the body", past, "outside the body"},
        {"negative count", negative, "negative"},
    };
    for (const Case& test : cases) {
        EXPECT_FALSE(Parse_Mix(test.Data, entries, body, error)) << test.Name;
        EXPECT_NE(error.find(test.Message), std::string::npos) << test.Name << ": " << error;
    }
}

TEST_F(MixRoundTrip, DamagedArchivesThroughTheReader)
{
    Bytes good;
    std::string error;
    ASSERT_TRUE(Build_Mix({{"ONE", Text("1111")}, {"TWO", Text("22")}}, good, error));
    std::vector<MixListing> entries;
    int32_t body = 0;
    ASSERT_TRUE(Parse_Mix(good, entries, body, error));

    // Index cut short: not registered.
    Dir.Write("CUT.MIX", std::vector<unsigned char>(good.begin(), good.begin() + 20));
    Made.push_back(new MixArchive(Dir.Path("CUT.MIX").c_str()));
    EXPECT_FALSE(Made.back()->Is_Registered());

    // One entry running past the body: that member is absent, the other reads.
    Bytes past = good;
    // The index is sorted by id and not by the order of packing, so the entry for ONE has to be
    // looked up before it is patched.
    size_t bad = entries[0].Id == Mix_Name_Id("ONE") ? 0 : 1;
    // Size 50 against a body of 6 bytes; only the low byte needs changing, as the others are 0.
    past[6 + 12 * bad + 8] = 50;
    Dir.Write("PAST.MIX", std::vector<unsigned char>(past.begin(), past.end()));
    Made.push_back(new MixArchive(Dir.Path("PAST.MIX").c_str()));
    ASSERT_TRUE(Made.back()->Is_Registered());
    EXPECT_EQ(Read_Member("ONE"), "<absent>");
    EXPECT_EQ(Read_Member("TWO"), "22");
}

TEST(MixCommands, PackListAndExtract)
{
    TempDir dir;
    dir.Write("IN/A.TXT", "alpha");
    dir.Write("IN/MOUSE.SHP", "shape");
    std::string archive = dir.Path("OUT.MIX");
    ASSERT_EQ(Run_Command(Mix_Pack_Command, {archive, dir.Path("IN/A.TXT"), dir.Path("IN/MOUSE.SHP")}), 0);

    testing::internal::CaptureStdout();
    ASSERT_EQ(Run_Command(Mix_List_Command, {archive, "mouse.shp"}), 0);
    std::string listing = testing::internal::GetCapturedStdout();
    // The archive stores ids, not names, so only entries whose names are given on the command line
    // get one; the other line ends in a blank. A.TXT has the lower signed id and comes first.
    EXPECT_EQ(listing, "B0A85CD6          0          5 \nDDFB9A0F          5          5 mouse.shp\n");

    std::filesystem::create_directory(dir.Path("X"));
    // Files are written under the spelling asked for, a.txt here, although the member was packed
    // as A.TXT.
    ASSERT_EQ(Run_Command(Mix_Extract_Command, {archive, dir.Path("X"), "a.txt", "MOUSE.SHP"}), 0);
    EXPECT_EQ(dir.Read("X/a.txt"), "alpha");
    EXPECT_EQ(dir.Read("X/MOUSE.SHP"), "shape");
    // With no names given, all members are extracted, each named after its id in hex.
    ASSERT_EQ(Run_Command(Mix_Extract_Command, {archive, dir.Path("X")}), 0);
    EXPECT_EQ(dir.Read("X/DDFB9A0F"), "shape");
    EXPECT_NE(Run_Command(Mix_Extract_Command, {archive, dir.Path("X"), "NONE"}), 0);

    dir.Write("BAD.MIX", "\x01");
    EXPECT_NE(Run_Command(Mix_List_Command, {dir.Path("BAD.MIX")}), 0);
    EXPECT_NE(Run_Command(Mix_Pack_Command, {dir.Path("P.MIX"), dir.Path("MISSING")}), 0);
    // A missing source must not leave a partly written archive behind.
    EXPECT_FALSE(dir.Exists("P.MIX"));
    EXPECT_NE(Run_Command(Mix_Pack_Command, {dir.Path("P.MIX"), dir.Path("IN/A.TXT"), dir.Path("IN/A.TXT")}), 0);
    EXPECT_NE(Run_Command(Mix_List_Command, {}), 0);
}

TEST(MixCommands, ListAndExtractReadOnlyTheIndexAndTheMembersAsked)
{
    // A gigabyte archive, sparse on disk: listing it and taking one member
    // out of its far end reads a few bytes, not the body.
    TempDir dir;
    const int32_t body = 1000000000;
    struct Entry {
        const char* Name;
        int32_t Offset;
        const char* Data;
    } entries[] = {{"FIRST.BIN", 0, "first"}, {"LAST.BIN", body - 4, "last"}};
    // This index is written by hand, so it has to be put into the id order that the writer would
    // otherwise provide.
    if (MixArchive::Compare_Ids(Mix_Name_Id("LAST.BIN"), Mix_Name_Id("FIRST.BIN")) < 0) std::swap(entries[0], entries[1]);
    std::vector<uint8_t> head;
    // Appends a number low byte first, whatever the machine's own byte order.
    auto put32 = [&](uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8) head.push_back(uint8_t(v >> shift));
    };
    head = {2, 0};
    put32(uint32_t(body));
    for (const Entry& entry : entries) {
        put32(uint32_t(Mix_Name_Id(entry.Name)));
        put32(uint32_t(entry.Offset));
        put32(uint32_t(std::strlen(entry.Data)));
    }
    const std::string archive = dir.Path("BIG.MIX");
    {
        std::ofstream out(archive, std::ios::binary);
        out.write(reinterpret_cast<const char*>(head.data()), std::streamsize(head.size()));
    }
    // The stream above is closed by its block, so the header is on disk before the file grows.
    // Growing it fills the body with zeros without writing them.
    std::filesystem::resize_file(archive, head.size() + size_t(body));
    {
        // Opening with in as well as out keeps the contents; out alone would empty the file.
        std::fstream out(archive, std::ios::binary | std::ios::in | std::ios::out);
        for (const Entry& entry : entries) {
            out.seekp(std::streamoff(head.size()) + entry.Offset);
            out.write(entry.Data, std::streamsize(std::strlen(entry.Data)));
        }
    }

    testing::internal::CaptureStdout();
    ASSERT_EQ(Run_Command(Mix_List_Command, {archive, "last.bin"}), 0);
    std::string listing = testing::internal::GetCapturedStdout();
    // LAST.BIN takes the last four bytes of the body: 1000000000 - 4 = 999999996.
    EXPECT_NE(listing.find(" 999999996          4 last.bin\n"), std::string::npos) << listing;
    std::filesystem::create_directory(dir.Path("X"));
    ASSERT_EQ(Run_Command(Mix_Extract_Command, {archive, dir.Path("X"), "LAST.BIN", "first.bin"}), 0);
    EXPECT_EQ(dir.Read("X/LAST.BIN"), "last");
    EXPECT_EQ(dir.Read("X/first.bin"), "first");

    // Cut short, it says so rather than reading past the end.
    std::filesystem::resize_file(archive, head.size() + size_t(body) - 1);
    EXPECT_NE(Run_Command(Mix_List_Command, {archive}), 0);
}

}  // namespace
