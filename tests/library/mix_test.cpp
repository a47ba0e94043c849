/*
 * Builds archive files byte by byte in a temporary directory and checks how their members are
 * looked up, cached and read. Constructing an archive reads its header and index and, if they make
 * sense, adds it to the global list headed by MixArchives; lookups walk that list in order of
 * registration. Game files take a disk file first and then an archive member, read from memory
 * when the archive is cached and through the archive's own file otherwise. The fixture replaces
 * the shell hooks, so that requests for the data disc are counted, and puts them back after each
 * test.
 */
#include "library/mix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "library/gamefile.h"
#include "library/shell.h"
#include "platform/config.h"
#include "tests/support/tempdir.h"

namespace {

using Bytes = std::vector<unsigned char>;
using testsupport::TempDir;

void Put16(Bytes& out, int32_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void Put32(Bytes& out, int32_t value)
{
    // Low byte first. The shift works on the unsigned value, so negative fields, which the damaged
    // archives need, come out as their two's complement bytes.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(uint32_t(value) >> shift));
}

int32_t Id(std::string name)
{
    // Archive ids come from the upper-cased name, and the checksum is taken as signed because the
    // index is ordered that way: MOUSE.SHP gives 0xDDFB9A0F, a negative id that sorts before ABC.
    for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
    return int32_t(Buffer_Checksum(name.data(), int32_t(name.size())));
}

// An archive laid out by hand, so that every field can be made wrong.
Bytes Raw_Mix(int32_t count, int32_t body_size, const std::vector<MixEntry>& entries, const Bytes& body)
{
    Bytes out;
    // The header takes 6 bytes and each entry 12, so the body starts at 6 + 12 x count when the
    // count matches the entries. Nothing here is sorted or checked against the rest.
    Put16(out, count);
    Put32(out, body_size);
    for (const MixEntry& entry : entries) {
        Put32(out, entry.Id);
        Put32(out, entry.Offset);
        Put32(out, entry.Size);
    }
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

struct Member {
    std::string Name;
    Bytes Data;
};

Bytes Mix(std::vector<Member> members)
{
    // The index must ascend by signed id, so the members are sorted before the body is laid out in
    // the same order.
    std::sort(members.begin(), members.end(), [](const Member& a, const Member& b) { return Id(a.Name) < Id(b.Name); });
    std::vector<MixEntry> entries;
    Bytes body;
    for (const Member& member : members) {
        entries.push_back({Id(member.Name), int32_t(body.size()), int32_t(member.Data.size())});
        body.insert(body.end(), member.Data.begin(), member.Data.end());
    }
    return Raw_Mix(int32_t(members.size()), int32_t(body.size()), entries, body);
}

Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Byte n holds first + n modulo 256, so a byte that was read tells which offset it came from.
Bytes Counting(int length, int first = 0)
{
    Bytes out;
    for (int i = 0; i < length; ++i) out.push_back(uint8_t(first + i));
    return out;
}

int Switches = 0;
// Accepts the request for the disc: a result of 1 lets the program carry on, while the 0 of
// Refuse_Switch ends it.
int Count_Switch(int)
{
    ++Switches;
    return 1;
}
int Refuse_Switch(int)
{
    return 0;
}
void Say_End()
{
    // Death tests match what the child process writes to stderr, so this shows that the hook ran
    // before the exit.
    std::fputs("prog end\n", stderr);
}

class Archives : public testing::Test {
protected:
    void SetUp() override
    {
        Switches = 0;
        ShellHooks hooks{};
        hooks.Switch_Data_Disc_Archives = Count_Switch;
        Install_Shell_Hooks(hooks);
        PathFile::Clear_Search_Path();
    }
    void TearDown() override
    {
        // Closes table entries a test left open while their archives still exist; the archives are
        // deleted next, before the default hooks return.
        for (int i = 0; i < FILE_TABLE_SIZE; ++i) FileTable[i].Close();
        for (MixArchive* archive : Made) delete archive;
        Install_Shell_Hooks(Default_Shell_Hooks());
        platform::Mutable_Config().Drives.clear();
    }
    MixArchive* Register(const std::string& name, const Bytes& bytes)
    {
        Dir.Write(name, bytes);
        return Make(Dir.Path(name));
    }
    // Takes the name as given, for archives reached by drive, search path or from inside another
    // archive. The fixture owns the result until Destroy.
    MixArchive* Make(const std::string& name)
    {
        Made.push_back(new MixArchive(name.c_str()));
        return Made.back();
    }
    void Destroy(MixArchive* archive)
    {
        // Taken out of Made first, or TearDown would delete it a second time. The archive must
        // come from Make, since erasing at end() is undefined.
        Made.erase(std::find(Made.begin(), Made.end(), archive));
        delete archive;
    }
    TempDir Dir;
    std::vector<MixArchive*> Made;
};

TEST(Checksum, KnownValues)
{
    // The value is the sum of the little-endian words MOUS, E.SH and P, with the running sum
    // rotated left by one bit before each: 0x53554F4D, then 0xEEFDCCDF, then 0xDDFB9A0F. ABC is a
    // single word filled up with a zero byte.
    EXPECT_EQ(Buffer_Checksum("MOUSE.SHP", 9), 0xDDFB9A0Fu);
    EXPECT_EQ(Buffer_Checksum("ABC", 3), 0x00434241u);
    EXPECT_EQ(Buffer_Checksum("ABCD", 4), 0x44434241u);
    EXPECT_EQ(Buffer_Checksum("ABC", 0), 0u);
    EXPECT_EQ(Buffer_Checksum(nullptr, 4), 0u);
    EXPECT_LT(int32_t(Buffer_Checksum("MOUSE.SHP", 9)), 0);
    EXPECT_EQ(MixArchive::Compare_Ids(-1, 1), -1);
    // Subtracting these two would overflow and turn the sign around.
    EXPECT_EQ(MixArchive::Compare_Ids(INT32_MAX, INT32_MIN), 1);
    EXPECT_EQ(MixArchive::Compare_Ids(7, 7), 0);
}

TEST_F(Archives, LookupUpperCasesACopyOfTheName)
{
    Register("A.MIX", Mix({{"MOUSE.SHP", Text("cursor")}, {"ABC", Text("abc")}}));
    char name[] = "mouse.shp";
    int32_t size = 0;
    MixArchive* where = nullptr;
    // The optional results are data, archive, offset and size, in that order; a null pointer skips
    // one. The name is an array here so that an upper-casing in place would show.
    EXPECT_EQ(MixArchive::Member_Offset(name, nullptr, &where, nullptr, &size), 1);
    EXPECT_STREQ(name, "mouse.shp");
    EXPECT_EQ(size, 6);
    EXPECT_EQ(where, MixArchives);
    // A string literal is safe to pass.
    EXPECT_EQ(MixArchive::Member_Offset("abc"), 1);
    EXPECT_EQ(MixArchive::Member_Offset("ABD"), 0);
    EXPECT_EQ(MixArchive::Member_Offset(nullptr), 0);
}

TEST_F(Archives, OffsetsForCachedAndUncachedArchives)
{
    // Ten entries, the one looked up at body offset 100.
    int32_t target = Id("TARGET");
    // The ids count up from target - 9, which must not wrap below the lowest 32-bit value and
    // break the order.
    ASSERT_GT(target, INT32_MIN + 9);
    std::vector<MixEntry> entries;
    for (int i = 0; i < 10; ++i) entries.push_back({target - 9 + i, i == 9 ? 100 : 0, i == 9 ? 20 : 1});
    Bytes body = Counting(120);
    MixArchive* archive = Register("TEN.MIX", Raw_Mix(10, 120, entries, body));
    ASSERT_TRUE(archive->Is_Registered());

    // Starts as a non-null value, so the null checked below has to be written by the lookup.
    void* data = &data;
    int32_t offset = 0;
    ASSERT_EQ(MixArchive::Member_Offset("target", &data, nullptr, &offset), 1);
    // Not cached, the offset is that in the file: 6 for the header, 10 x 12 for the index and 100
    // in the body.
    EXPECT_EQ(offset, 226);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(MixArchive::Fetch_Member("target"), nullptr);

    EXPECT_EQ(MixArchive::Cache_File("ten.mix"), 1);
    EXPECT_TRUE(archive->Is_Cached());
    EXPECT_EQ(archive->Cache(), 1);
    ASSERT_EQ(MixArchive::Member_Offset("TARGET", &data, nullptr, &offset), 1);
    EXPECT_EQ(offset, 100);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(data)[0], 100);
    EXPECT_EQ(MixArchive::Fetch_Member("TARGET"), data);
    EXPECT_EQ(MixArchive::Cache_File("NONE.MIX"), 0);
}

TEST_F(Archives, FirstRegisteredArchiveWins)
{
    Register("1.MIX", Mix({{"SAME", Text("first")}}));
    Register("2.MIX", Mix({{"OTHER", Text("x")}}));
    MixArchive* third = Register("3.MIX", Mix({{"SAME", Text("third")}, {"LAST", Text("y")}}));
    MixArchive* where = nullptr;
    ASSERT_EQ(MixArchive::Member_Offset("SAME", nullptr, &where), 1);
    EXPECT_EQ(where, MixArchives);
    ASSERT_EQ(MixArchive::Member_Offset("LAST", nullptr, &where), 1);
    EXPECT_EQ(where, third);

    // Taking the head out makes its successor the head.
    MixArchive* second = MixArchives->Next_Archive();
    Destroy(MixArchives);
    EXPECT_EQ(MixArchives, second);
    ASSERT_EQ(MixArchive::Member_Offset("SAME", nullptr, &where), 1);
    EXPECT_EQ(where, third);
}

TEST_F(Archives, EmptyAndMissingArchives)
{
    MixArchive* empty = Register("EMPTY.MIX", Raw_Mix(0, 0, {}, {}));
    EXPECT_TRUE(empty->Is_Registered());
    EXPECT_EQ(MixArchives, empty);
    EXPECT_EQ(MixArchive::Member_Offset(""), 0);
    EXPECT_EQ(MixArchive::Cache_File("EMPTY.MIX"), 1);

    MixArchive* missing = Make(Dir.Path("NONE.MIX"));
    EXPECT_FALSE(missing->Is_Registered());
    EXPECT_EQ(empty->Next_Archive(), nullptr);
    // Both asked the shell for the data disc.
    EXPECT_EQ(Switches, 2);
}

TEST_F(Archives, DamagedHeadersAndIndexesAreNotRegistered)
{
    MixEntry one{Id("A"), 0, 1};
    struct Case {
        const char* Name;
        Bytes Data;
    };
    // A registered archive would be at the head of the empty list. The short header has 3 of its 6
    // bytes; the short index promises 3 entries, 36 bytes, and holds 12.
    const Case cases[] = {
        {"negative count", Raw_Mix(-1, 1, {one}, Text("a"))},
        {"negative body", Raw_Mix(1, -1, {one}, Text("a"))},
        {"short header", Bytes{1, 0, 1}},
        {"short index", Raw_Mix(3, 1, {one}, {})},
        {"nothing", Bytes{}},
    };
    for (const Case& test : cases) {
        MixArchive* archive = Register("BAD.MIX", test.Data);
        EXPECT_FALSE(archive->Is_Registered()) << test.Name;
        EXPECT_EQ(MixArchives, nullptr) << test.Name;
        Destroy(archive);
    }
}

TEST_F(Archives, EntriesOutsideTheBodyAreAbsent)
{
    // The body has 4 bytes. PAST would end at 12, so the lookup passes it over and goes on to the
    // next archive, which has a usable entry of that name.
    std::vector<MixEntry> entries = {{Id("PAST"), 2, 10}, {Id("NEG"), -1, 1}, {Id("SIZE"), 0, -1}, {Id("OK"), 0, 4}};
    std::sort(entries.begin(), entries.end(), [](const MixEntry& a, const MixEntry& b) { return a.Id < b.Id; });
    Register("BAD.MIX", Raw_Mix(4, 4, entries, Text("good")));
    Register("GOOD.MIX", Mix({{"PAST", Text("later")}}));
    MixArchive* where = nullptr;
    ASSERT_EQ(MixArchive::Member_Offset("PAST", nullptr, &where), 1);
    EXPECT_EQ(where, MixArchives->Next_Archive());
    EXPECT_EQ(MixArchive::Member_Offset("NEG"), 0);
    EXPECT_EQ(MixArchive::Member_Offset("SIZE"), 0);
    EXPECT_EQ(MixArchive::Member_Offset("OK"), 1);
}

TEST_F(Archives, EntriesWhoseFileOffsetOverflowsAreAbsent)
{
    // Inside a 2 GB body, but past what a file offset can hold once the index is added.
    std::vector<MixEntry> entries = {{Id("HIGH"), INT32_MAX - 10, 10}, {Id("LOW"), 0, 2}};
    std::sort(entries.begin(), entries.end(), [](const MixEntry& a, const MixEntry& b) { return a.Id < b.Id; });
    // Header and index take 30 bytes, so HIGH would start at INT32_MAX + 20 in the file. The body
    // itself holds just 2 bytes, which does not keep the archive from being registered.
    Register("HUGE.MIX", Raw_Mix(2, INT32_MAX, entries, Text("ok")));
    EXPECT_EQ(MixArchive::Member_Offset("HIGH"), 0);
    EXPECT_EQ(MixArchive::Member_Offset("LOW"), 1);
}

TEST_F(Archives, RandomBytesNeverReadOutsideAMember)
{
    std::mt19937 random(1234);
    const char* names[] = {"A", "B", "MOUSE.SHP", "ABC", "RULES.INI"};
    for (int round = 0; round < 200; ++round) {
        Bytes data(random() % 120);
        for (unsigned char& byte : data) byte = uint8_t(random());
        // Keep the count small most of the time so that the index is read at all.
        if (data.size() >= 6 && round % 2) {
            // Bytes 0 and 1 are the count, now below 8, and byte 5 is the top of the body size,
            // often zeroed to keep that positive.
            data[0] = uint8_t(random() % 8);
            data[1] = 0;
            data[5] = uint8_t(random() % 2 ? 0 : data[5]);
        }
        // Now and then entries with the ids of known names, so that lookups hit.
        for (size_t at = 6; at + 4 <= data.size() && at < 6 + 12 * 8; at += 12) {
            if (random() % 2) {
                int32_t id = Id(names[random() % 5]);
                for (int k = 0; k < 4; ++k) data[at + k] = uint8_t(uint32_t(id) >> (8 * k));
            }
        }
        MixArchive* archive = Register("RANDOM.MIX", data);
        for (const char* name : names) {
            GameFile file(name);
            uint8_t buffer[256];
            int32_t got = file.Read(buffer, sizeof(buffer));
            EXPECT_GE(got, 0);
            EXPECT_LE(got, int32_t(data.size()));
        }
        Destroy(archive);
    }
}

TEST_F(Archives, FindArchiveMatchesTheEndOfTheFullName)
{
    platform::Mutable_Config().Drives = "C=" + Dir.Path();
    Dir.Write("GAME/GENERAL.MIX", Mix({}));
    MixArchive* general = Make("C:\\GAME\\GENERAL.MIX");
    ASSERT_TRUE(general->Is_Registered());
    EXPECT_EQ(MixArchive::Find_Archive("general.mix"), general);
    EXPECT_EQ(MixArchive::Find_Archive("game\\general.mix"), general);
    EXPECT_EQ(MixArchive::Find_Archive("X:\\LONGER\\C:\\GAME\\GENERAL.MIX"), nullptr);
    EXPECT_EQ(MixArchive::Find_Archive("eneral.mi"), nullptr);
}

TEST_F(Archives, TheSearchPathResolvesArchiveNames)
{
    Dir.Write("DATA/PATH.MIX", Mix({{"IN", Text("x")}}));
    PathFile::Add_Search_Dir((Dir.Path() + "DATA\\").c_str());
    MixArchive* archive = Make("PATH.MIX");
    PathFile::Clear_Search_Path();
    // The path was emptied after construction, so the archive must have kept the directory it was
    // found in.
    EXPECT_TRUE(archive->Is_Registered());
    EXPECT_EQ(std::string(archive->File_Name()), Dir.Path() + "DATA\\PATH.MIX");
}

using ArchivesDeathTest = Archives;

TEST_F(ArchivesDeathTest, ShortBodyEndsTheProgram)
{
    // Header and index are whole, so the archive registers; the missing 40 bytes are noticed when
    // caching reads the body.
    Register("CUT.MIX", Raw_Mix(1, 50, {{Id("A"), 0, 10}}, Counting(10)));
    EXPECT_EXIT(MixArchive::Cache_File("CUT.MIX"), testing::ExitedWithCode(255),
                "Fichier .MIX corrumpu \".*CUT.MIX\". Essai de lecture de 50, mais 10 obtenu.");
}

TEST_F(ArchivesDeathTest, RefusedDiscEndsTheProgram)
{
    Dir.Write("A.MIX", Mix({}));
    ShellHooks hooks{};
    hooks.Switch_Data_Disc_Archives = Refuse_Switch;
    hooks.Prog_End = Say_End;
    Install_Shell_Hooks(hooks);
    // The archive is made inside the statement, hence in the child process, and the file is whole:
    // the refused disc alone ends the program.
    EXPECT_EXIT(MixArchive archive(Dir.Path("A.MIX").c_str()), testing::ExitedWithCode(255), "prog end");
}

class GameFiles : public Archives {};

TEST_F(GameFiles, MembersReadInChunksAndNeverPastTheirEnd)
{
    Bytes hundred = Counting(100);
    for (bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "cached" : "through the archive file");
        MixArchive* archive = Register("M.MIX", Mix({{"HUNDRED.BIN", hundred}, {"NEXT.BIN", Counting(50, 200)}}));
        if (cached) archive->Cache();
        GameFile file("hundred.bin");
        ASSERT_EQ(file.Open(1), 1);
        EXPECT_TRUE(file.Is_Member());
        EXPECT_EQ(file.Size(), 100);
        uint8_t buffer[64];
        EXPECT_EQ(file.Read(buffer, 64), 64);
        EXPECT_EQ(buffer[63], 63);
        EXPECT_EQ(file.Read(buffer, 64), 36);
        EXPECT_EQ(buffer[35], 99);
        EXPECT_EQ(file.Read(buffer, 64), 0);

        // Origins are 0 for the start, 1 for the current position and 2 for the end. Positions are
        // held within 0 to 100, so -30 from the clamped end gives 70.
        EXPECT_EQ(file.Seek(-10, 0), 0);
        EXPECT_EQ(file.Seek(10, 2), 100);
        EXPECT_EQ(file.Seek(-30, 1), 70);
        EXPECT_EQ(file.Read(buffer, 1), 1);
        EXPECT_EQ(buffer[0], 70);
        EXPECT_EQ(std::string(file.File_Name()), "hundred.bin");
        file.Close();
        EXPECT_FALSE(file.Is_Open());

        // Closed: opened for the one read.
        EXPECT_EQ(file.Read(buffer, 10), 10);
        EXPECT_FALSE(file.Is_Open());
        Destroy(archive);
    }
    EXPECT_EQ(Switches, 2);
}

TEST_F(GameFiles, CachedMembersNeedNoHandle)
{
    Register("C.MIX", Mix({{"DATA", Text("cached")}}))->Cache();
    GameFile file("DATA");
    ASSERT_EQ(file.Open(), 1);
    EXPECT_TRUE(file.Is_Open());
    EXPECT_EQ(file.Handle(), -1);
    file.Close();
    EXPECT_FALSE(file.Is_Open());
}

TEST_F(GameFiles, LooseFilesComeBeforeArchives)
{
    // The member is named by the full path, so that the archive and the disk can offer the same
    // name.
    Register("L.MIX", Mix({{Dir.Path("LOOSE.TXT"), Text("archived")}}));
    GameFile file(Dir.Path("LOOSE.TXT").c_str());
    EXPECT_EQ(file.Exists_Anywhere(), 1);
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, 16), 8);
    EXPECT_STREQ(buffer, "archived");

    Dir.Write("LOOSE.TXT", "disk");
    EXPECT_EQ(file.Exists_Anywhere(), 1);
    std::memset(buffer, 0, sizeof(buffer));
    ASSERT_EQ(file.Open(1), 1);
    EXPECT_FALSE(file.Is_Member());
    EXPECT_EQ(file.Read(buffer, 16), 4);
    EXPECT_STREQ(buffer, "disk");
    file.Close();
}

TEST_F(GameFiles, ReopeningUnderAnotherNameSearchesAgain)
{
    Register("R.MIX", Mix({{"FIRST", Text("first")}}))->Cache();
    Dir.Write("DATA/SECOND.TXT", "second");
    PathFile::Add_Search_Dir((Dir.Path() + "DATA\\").c_str());
    for (const char* first : {"FIRST", "SECOND.TXT"}) {
        GameFile file;
        ASSERT_EQ(file.Open_Named(first, 1), 1) << first;
        // The file is still open from the line above; what it held of the first source, cached
        // member or disk file, must not decide the read below.
        ASSERT_EQ(file.Open_Named("SECOND.TXT", 1), 1) << first;
        char buffer[8] = {};
        EXPECT_EQ(file.Read(buffer, 8), 6);
        EXPECT_STREQ(buffer, "second");
        file.Close();
    }
    PathFile::Clear_Search_Path();
}

TEST_F(GameFiles, WritingAMemberFailsAndLeavesNoLooseFile)
{
    for (bool cached : {false, true}) {
        MixArchive* archive = Register("W.MIX", Mix({{Dir.Path("SAVED.BIN"), Text("member")}}));
        if (cached) archive->Cache();
        GameFile file(Dir.Path("SAVED.BIN").c_str());
        ASSERT_EQ(file.Open(1), 1);
        // Making the archive has already counted one request, so the count starts afresh to catch
        // the one that the refused write causes.
        Switches = 0;
        EXPECT_EQ(file.Write("xx", 2), 0);
        EXPECT_EQ(Switches, 1);
        file.Close();
        EXPECT_FALSE(Dir.Exists("SAVED.BIN"));
        char buffer[8] = {};
        EXPECT_EQ(file.Read(buffer, 8), 6);
        Destroy(archive);
    }

    // Closed, a write would open the name for writing: a member is refused
    // all the same, while a loose file of the name is written.
    for (bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "cached" : "uncached");
        MixArchive* archive = Register("S.MIX", Mix({{Dir.Path("SCORES.DAT"), Text("scores")}}));
        if (cached) archive->Cache();
        GameFile file(Dir.Path("SCORES.DAT").c_str());
        Switches = 0;
        EXPECT_EQ(file.Write("xx", 2), 0);
        EXPECT_EQ(Switches, 1);
        EXPECT_FALSE(file.Is_Open());
        EXPECT_FALSE(Dir.Exists("SCORES.DAT"));
        char buffer[8] = {};
        EXPECT_EQ(file.Read(buffer, 8), 6);
        EXPECT_STREQ(buffer, "scores");
        Dir.Write("SCORES.DAT", "disk");
        EXPECT_EQ(file.Write("loose", 5), 5);
        EXPECT_EQ(Dir.Read("SCORES.DAT"), "loose");
        // Left in place, it would be found ahead of the member on the second turn.
        std::filesystem::remove(Dir.Path("SCORES.DAT"));
        Destroy(archive);
    }

    // Opening for writing makes a disk file, as asked.
    GameFile fresh(Dir.Path("NEW.BIN").c_str());
    ASSERT_EQ(fresh.Open(2), 1);
    EXPECT_EQ(fresh.Write("new", 3), 3);
    fresh.Close();
    EXPECT_EQ(Dir.Read("NEW.BIN"), "new");
}

TEST_F(GameFiles, AMissingArchiveFileFailsTheOpenAfterReporting)
{
    Register("GONE.MIX", Mix({{"INSIDE", Text("x")}}));
    // The index is already in memory, so the member is still found, but the archive file it should
    // be read from cannot be opened.
    std::filesystem::remove(Dir.Path("GONE.MIX"));
    GameFile file("INSIDE");
    Switches = 0;
    EXPECT_EQ(file.Open(1), 0);
    EXPECT_EQ(Switches, 1);
    EXPECT_FALSE(file.Is_Open());
    EXPECT_EQ(std::string(file.File_Name()), "INSIDE");
    char buffer[4];
    EXPECT_EQ(file.Read(buffer, 4), 0);
}

TEST_F(GameFiles, NestedArchives)
{
    Bytes inner = Mix({{"DEEP.TXT", Text("deep")}});
    for (bool outer_cached : {false, true}) {
        SCOPED_TRACE(outer_cached ? "outer cached" : "outer on disk");
        MixArchive* outer = Register("OUTER.MIX", Mix({{"INNER.MIX", inner}, {"TOP.TXT", Text("top")}}));
        if (outer_cached) outer->Cache();
        // Found by its bare name as a member of the outer archive, since no disk file has that
        // name.
        MixArchive* nested = Make("INNER.MIX");
        ASSERT_TRUE(nested->Is_Registered());
        EXPECT_EQ(nested->Entry_Count(), 1);

        // Not cached, its members cannot be read: it is no disk file.
        GameFile file("DEEP.TXT");
        EXPECT_EQ(file.Open(1), 0);

        EXPECT_EQ(MixArchive::Cache_File("INNER.MIX"), 1);
        char buffer[8] = {};
        EXPECT_EQ(file.Read(buffer, 8), 4);
        EXPECT_STREQ(buffer, "deep");
        Destroy(nested);
        Destroy(outer);
    }
}

TEST_F(GameFiles, HandleInterface)
{
    Register("H.MIX", Mix({{"MEMBER", Text("0123456789")}}))->Cache();
    int32_t handles[FILE_TABLE_SIZE];
    for (int i = 0; i < FILE_TABLE_SIZE; ++i) {
        // Handles are table indexes, handed out from the lowest free one; with the table full the
        // next open gives -1.
        handles[i] = Open_File("MEMBER", 1);
        EXPECT_EQ(handles[i], i);
    }
    EXPECT_EQ(Open_File("MEMBER", 1), -1);
    EXPECT_EQ(File_Size(handles[3]), 10);
    EXPECT_EQ(Seek_File(handles[3], 4, 0), 4);
    char buffer[8] = {};
    EXPECT_EQ(Read_File(handles[3], buffer, 3), 3);
    EXPECT_STREQ(buffer, "456");
    for (int32_t bad : {-1, 10}) {
        EXPECT_EQ(Read_File(bad, buffer, 3), 0);
        EXPECT_EQ(Write_File(bad, buffer, 3), 0);
        EXPECT_EQ(Seek_File(bad, 0, 0), 0);
        EXPECT_EQ(File_Size(bad), 0);
        EXPECT_EQ(Close_File(bad), 0);
    }
    Close_File(handles[5]);
    EXPECT_EQ(Read_File(handles[5], buffer, 3), 0);

    std::string disk = Dir.Path("DISK.BIN");
    int32_t handle = Open_File(disk.c_str(), 2);
    EXPECT_EQ(handle, 5);
    EXPECT_EQ(Write_File(handle, "abc", 3), 3);
    EXPECT_EQ(Close_File(handle), 1);
    EXPECT_EQ(File_Exists(disk.c_str()), 1);
    EXPECT_EQ(File_Exists("member"), 1);
    EXPECT_EQ(File_Exists(Dir.Path("NONE").c_str()), 0);
    // Slot 5 is free again, so this -1 comes from the missing file and not from a full table.
    EXPECT_EQ(Open_File(Dir.Path("NONE").c_str(), 1), -1);
}

TEST_F(ArchivesDeathTest, ARefusedDiscOnAFileErrorEndsTheProgram)
{
    ShellHooks hooks{};
    hooks.Switch_Data_Disc_Archives = Refuse_Switch;
    hooks.Prog_End = Say_End;
    Install_Shell_Hooks(hooks);
    GameFile file;
    // A refused disc after a file error takes the same way out as one during construction:
    // Prog_End, then exit code 255.
    EXPECT_EXIT(file.Error(3), testing::ExitedWithCode(255), "prog end");
}

}  // namespace
