/*
 * Builds the demo archives once in memory and checks them from two sides: most tests look at the
 * member lists and raw bytes, and one writes the set to disk and reads it back through the game's
 * archive, file, shape and animation code. The fixture's static set is shared by the tests and
 * only read, so a test that changed it would change what later ones see. Its archives have a fixed
 * order, which lets two builds, or the set and its registered archives, be compared by index.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "library/endian.h"
#include "library/gamefile.h"
#include "library/mix.h"
#include "library/movie/qsa.h"
#include "library/video/shape.h"
#include "tests/support/archive_order.h"
#include "tests/support/tempdir.h"
#include "tools/demo_set.h"
#include "tools/mix_writer.h"

namespace {

using testsupport::TempDir;

// The set is made once for the whole suite and freed after its last test; tests that need a second
// build make their own.
class DemoSet : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string error;
        Set = new std::vector<DemoArchive>();
        ASSERT_TRUE(Make_Demo_Set(*Set, error)) << error;
    }
    static void TearDownTestSuite()
    {
        delete Set;
        Set = nullptr;
    }
    static const DemoArchive* Archive(const std::string& name)
    {
        for (const DemoArchive& archive : *Set) {
            if (archive.Name == name) return &archive;
        }
        return nullptr;
    }
    // Null means that either the archive or the member is missing. Names are compared with their
    // case.
    static const MixMember* Member(const std::string& archive, const std::string& name)
    {
        const DemoArchive* in = Archive(archive);
        if (!in) return nullptr;
        for (const MixMember& member : in->Members) {
            if (member.Name == name) return &member;
        }
        return nullptr;
    }
    static std::vector<DemoArchive>* Set;
};
std::vector<DemoArchive>* DemoSet::Set = nullptr;

TEST_F(DemoSet, HoldsTheNineArchivesAndEachNameOnce)
{
    std::vector<std::string> names;
    for (const DemoArchive& archive : *Set) names.push_back(archive.Name);
    // The order is checked as well as the names.
    EXPECT_EQ(names, (std::vector<std::string>{"HXLOCAL.MIX", "GENERAL.MIX", "KORVANE.MIX", "MOVIES.MIX", "SCORES.MIX",
                                               "SPEECF.MIX", "SOUNDF.MIX", "TEMPERAT.MIX", "TEMPICNF.MIX"}));
    // Keyed by id and not by name, so two different names that come to the same id fail just as a
    // repeated name does.
    std::map<int32_t, std::string> ids;
    for (const DemoArchive& archive : *Set) {
        for (const MixMember& member : archive.Members) {
            const bool shared = std::count(Demo_Shared_Names().begin(), Demo_Shared_Names().end(), member.Name) > 0;
            // An insert does not replace what is there: for an id already taken, the entry still
            // names the first holder, and that is what the message prints. Only the names on the
            // shared list may occur again.
            auto [at, fresh] = ids.insert({Mix_Name_Id(member.Name), archive.Name + ":" + member.Name});
            EXPECT_TRUE(fresh || shared) << member.Name << " also in " << at->second;
        }
    }
}

// The sidebar draws the theater's icons only: without them its strips show
// empty slots.
TEST_F(DemoSet, EverySidebarIconHasItsTheaterCopy)
{
    int icons = 0;
    for (const MixMember& member : Archive("KORVANE.MIX")->Members) {
        const size_t at = member.Name.rfind("ICNH.SHP");
        // The ending is 8 characters long, so a match counts only when it closes the name: in
        // NUKEICNH.SHP it starts at 4, and 4 + 8 is the whole 12.
        if (at == std::string::npos || at + 8 != member.Name.size()) continue;
        ++icons;
        // The theater's name keeps at most four characters of the stem. A shorter stem stays
        // whole, as in HQICNH.TEM.
        const std::string theater = member.Name.substr(0, std::min<size_t>(at, 4)) + "ICNH.TEM";
        EXPECT_NE(Member("TEMPERAT.MIX", theater), nullptr) << theater;
    }
    // Keeps the loop from passing because it found few icons or none.
    EXPECT_GT(icons, 40);
}

TEST_F(DemoSet, TwoBuildsAreTheSameBytes)
{
    std::vector<DemoArchive> again;
    std::string error;
    ASSERT_TRUE(Make_Demo_Set(again, error)) << error;
    // Must hold before the loop uses one index for both sets.
    ASSERT_EQ(again.size(), Set->size());
    for (size_t i = 0; i < again.size(); ++i) {
        std::vector<uint8_t> first, second;
        // Compared after packing, so the check covers the archive bytes that would be written and
        // not just the members' data.
        ASSERT_TRUE(Build_Mix((*Set)[i].Members, first, error)) << error;
        ASSERT_TRUE(Build_Mix(again[i].Members, second, error)) << error;
        EXPECT_EQ(first, second) << again[i].Name;
    }
}

TEST_F(DemoSet, StartUpFilesSitInTheFirstArchive)
{
    for (const char* name : {"KORVANE.FRE", "12GREEN.FNT", "12GRNGRD.FNT", "8FAT.FNT", "8POINT.FNT", "3POINT.FNT",
                             "6POINT.FNT", "LED.FNT", "VCR.FNT", "GRAD6FNT.FNT", "MOUSE.SHP", "TEMPERAT.PAL"}) {
        bool found = false;
        for (const MixMember& member : Archive("HXLOCAL.MIX")->Members) {
            std::string upper = member.Name;
            // The wanted names are in capitals, so the member's name is raised first. The cast
            // keeps toupper from getting a negative value.
            for (char& c : upper) c = char(std::toupper(uint8_t(c)));
            found = found || upper == name;
        }
        EXPECT_TRUE(found) << name;
    }
    // 256 colours of three bytes each.
    EXPECT_EQ(Member("HXLOCAL.MIX", "TEMPERAT.PAL")->Data.size(), 768u);
    // Every font draws the printable ASCII and the French letters of our texts.
    for (const MixMember& font : Archive("HXLOCAL.MIX")->Members) {
        // The length is tested first, since subtracting 4 from a shorter one would wrap around.
        if (font.Name.size() < 4 || font.Name.compare(font.Name.size() - 4, 4, ".FNT") != 0) continue;
        const std::vector<uint8_t>& d = font.Data;
        ASSERT_GE(d.size(), 16u) << font.Name;
        // Bytes 8 and 9 give the place of the width table, low byte first: 0x14 and 0x02 would
        // mean 0x214, or 532. The table has one byte per character, so 256 bytes must follow that
        // place before it is indexed.
        const size_t widths = size_t(d[8] | d[9] << 8);
        ASSERT_LE(widths + 256, d.size()) << font.Name;
        std::vector<int> letters;
        for (int c = 0x21; c <= 0x7E; ++c) letters.push_back(c);
        // Code page 850 values, such as 0x82 for e acute; 0xAE and 0xAF are the French quotation
        // marks. The plain range above starts after the space, so no width is asked of that.
        for (int c : {0x82, 0x8A, 0x88, 0x85, 0x83, 0x87, 0x93, 0x8C, 0x8B, 0x97, 0x96, 0x89, 0x90, 0xD4, 0xB7, 0x80,
                      0xAE, 0xAF}) {
            letters.push_back(c);
        }
        for (int c : letters) EXPECT_GT(d[widths + size_t(c)], 0) << font.Name << " lacks " << c;
    }
    EXPECT_EQ(Member("TEMPERAT.MIX", "TEMPERAT.PAL"), nullptr);

    // Every number the game prints has a text, and the offsets stay 16-bit.
    const std::vector<uint8_t>& language = Member("HXLOCAL.MIX", "KORVANE.FRE")->Data;
    ASSERT_LT(language.size(), 65536u);
    // Two bytes for each number from 0 to 750 make 1,502, so the last offset read below, at bytes
    // 1,500 and 1,501, lies inside the file.
    ASSERT_GT(language.size(), 751u * 2);
    for (int number = 18; number <= 750; ++number) {
        // Offsets count from the start of the file, low byte first. A zero byte at the offset is
        // an empty text.
        const uint16_t offset = uint16_t(language[size_t(number * 2)] | language[size_t(number * 2 + 1)] << 8);
        ASSERT_LT(offset, language.size()) << number;
        EXPECT_NE(language[offset], 0) << "text " << number << " is empty";
    }
}

TEST_F(DemoSet, SamplesAreTheGamesFormatAndCounts)
{
    int aud = 0, variants = 0;
    for (const MixMember& member : Archive("SOUNDF.MIX")->Members) {
        // The last four characters, so each name must have at least that many. The three-character
        // test below takes .V00 to .V09 alike.
        const std::string tail = member.Name.substr(member.Name.size() - 4);
        aud += tail == ".AUD";
        variants += tail.substr(0, 3) == ".V0";
    }
    EXPECT_EQ(aud, 92);
    EXPECT_EQ(variants, 60);
    EXPECT_EQ(Archive("SPEECF.MIX")->Members.size(), 46u);
    size_t themes = 0;
    for (const MixMember& member : Archive("SCORES.MIX")->Members) themes += member.Data.size();
    // The limit is on all the themes together: 3,145,728 bytes.
    EXPECT_LT(themes, 3u * 1024 * 1024);
    for (const char* archive : {"SOUNDF.MIX", "SPEECF.MIX", "SCORES.MIX"}) {
        for (const MixMember& member : Archive(archive)->Members) {
            const std::vector<uint8_t>& d = member.Data;
            // A 12-byte header and the 8-byte head of one chunk.
            ASSERT_GE(d.size(), 20u) << member.Name;
            EXPECT_EQ(d[0] | d[1] << 8, 22050) << member.Name;
            EXPECT_EQ(d[10], 2) << member.Name;   // 16-bit mono
            EXPECT_EQ(d[11], 99) << member.Name;  // IMA ADPCM
            // Every chunk but the last gives 2,048 bytes, so fills of 8,192 tile.
            size_t at = 12;
            // Each chunk has an 8-byte head that begins with its compressed size and its output
            // size. The walk steps over head and data, and ends when less than a head is left.
            while (at + 8 <= d.size()) {
                const int compressed = d[at] | d[at + 1] << 8, output = d[at + 2] | d[at + 3] << 8;
                at += 8 + size_t(compressed);
                // Bytes still to come mean that the chunk just passed was not the last, which
                // alone may be short. Four chunks of 2,048 make one fill of 8,192.
                if (at < d.size()) {
                    EXPECT_EQ(output, 2048) << member.Name;
                }
            }
            if (std::strcmp(archive, "SPEECF.MIX") == 0) {
                EXPECT_LT(d.size(), 50000u) << member.Name;
            }
        }
    }
}

// The set written out and registered as start-up does, the fetched names
// fetched and the read ones read through the game's own file layer.
TEST_F(DemoSet, ReadsBackThroughTheGamesArchives)
{
    TempDir dir;
    std::string error;
    ASSERT_TRUE(Write_Demo_Set(dir.Path(), error)) << error;
    // Unregistered whatever the outcome, so later tests search their own.
    struct Owned : std::vector<MixArchive*> {
        ~Owned()
        {
            for (MixArchive* archive : *this) delete archive;
        }
    } registered;
    for (const DemoArchive& archive : *Set) registered.push_back(new MixArchive(dir.Path(archive.Name).c_str()));
    // Handed over from last to first, so HXLOCAL.MIX comes last. The test before the decrement
    // lets the unsigned index reach 0 without wrapping.
    for (size_t i = registered.size(); i-- > 0;) testsupport::Search_Early(registered[i]);
    // These five are loaded into memory and their members fetched by pointer. The members of the
    // other four are opened as files, and there only the size is compared.
    const std::set<std::string> cached = {"HXLOCAL.MIX", "KORVANE.MIX", "SOUNDF.MIX", "TEMPERAT.MIX", "TEMPICNF.MIX"};
    for (size_t i = 0; i < registered.size(); ++i) {
        ASSERT_TRUE(registered[i]->Is_Registered()) << (*Set)[i].Name;
        if (cached.count((*Set)[i].Name)) {
            ASSERT_TRUE(registered[i]->Cache());
        }
    }
    for (size_t i = 0; i < Set->size(); ++i) {
        for (const MixMember& member : (*Set)[i].Members) {
            if (cached.count((*Set)[i].Name)) {
                // No earlier uncached archive hides it.
                const void* data = MixArchive::Fetch_Member(member.Name.c_str());
                ASSERT_NE(data, nullptr) << member.Name;
                // The lookup takes just a name, so one that sits in two of the cached archives
                // passes only if the bytes found match both copies.
                EXPECT_EQ(std::memcmp(data, member.Data.data(), member.Data.size()), 0) << member.Name;
            } else {
                GameFile file(member.Name.c_str());
                EXPECT_EQ(file.Size(), int32_t(member.Data.size())) << member.Name;
            }
        }
    }
    // The frame counts the game indexes up to.
    const std::pair<const char*, int> counts[] = {
        {"E1.SHP", 532},      {"HCLOCK.SHP", 110},   {"OPTIONS.SHP", 18},   {"SELECT.SHP", 1},   {"TIME.SHP", 30},
        {"HISCORE1.SHP", 10}, {"HISCORE2.SHP", 10},  {"LOGOS.SHP", 2},      {"BAR3YLW.SHP", 121},
        {"BAR3RED.SHP", 121}, {"CREDS.SHP", 32},     {"COUNTRYE.SHP", 18},  {"COUNTRYA.SHP", 17},
    };
    for (const auto& [name, frames] : counts) {
        const void* shape = MixArchive::Fetch_Member(name);
        ASSERT_NE(shape, nullptr) << name;
        EXPECT_GE(int(Get_Shape_Count(shape)), frames) << name;
    }
    // The screens' animations, read with their palettes as the screens open them.
    const std::pair<const char*, int> animations[] = {
        {"CHOOSE.QSA", 15},   {"S-ZUZIN2.QSA", 20}, {"SCRSCN1.QSA", 20}, {"MLTIPLY3.QSA", 12},
        {"GREYERTH.QSA", 1},  {"E-BWTOCL.QSA", 1},  {"HEARTH_E.QSA", 75}, {"HEARTH_A.QSA", 75},
        {"EUROPE.QSA", 16},   {"AFRICA.QSA", 16},
    };
    for (const auto& [name, frames] : animations) {
        uint8_t palette[768] = {};
        QSAAnimation* animation = Open_QSA_Animation(name, nullptr, 0, 0, palette);
        ASSERT_NE(animation, nullptr) << name;
        EXPECT_GE(Get_QSA_Frame_Count(animation), frames) << name;
        EXPECT_EQ(Get_QSA_Width(animation), 320) << name;
        EXPECT_TRUE(QSA_Has_Palette(animation)) << name;
        Close_QSA_Animation(animation);
    }
    for (const char* name : {"CLICK_E.CPS", "CLICK_A.CPS", "ATTRACT3.CPS"}) {
        EXPECT_NE(Member("GENERAL.MIX", name), nullptr) << name;
    }
    // Zero colour tables would paint black.
    for (const char* name : {"TUNITS.MRF", "TSHADOW.MRF", "TSHADE.MRF", "TCLOCK.MRF"}) {
        const MixMember* table = Member("TEMPERAT.MIX", name);
        ASSERT_NE(table, nullptr) << name;
        EXPECT_TRUE(std::any_of(table->Data.begin(), table->Data.end(), [](uint8_t b) { return b != 0; })) << name;
    }
}

}  // namespace
