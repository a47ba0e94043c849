/*
 * Checks command line splitting, the effect of switches on global state, the digests of option
 * words and the reading of the version text. The switch tests share a fixture whose Read builds an
 * argument array, hands it to Read_Command_Line and leaves the results in globals, where the tests
 * look for them. Message boxes are captured headlessly, so a test can also assert that nothing was
 * shown. Since the globals outlive a test, the fixture snapshots them on construction and writes
 * them back in TearDown. Splitting and digests need no fixture and are checked through return
 * values.
 */
#include "code/shell/cmdline.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "code/network/ipxmgr.h"
#include "code/shell/globals.h"
#include "library/file.h"
#include "library/globals.h"
#include "platform/codepage.h"
#include "platform/msgbox.h"
#include "tests/support/tempdir.h"

namespace {

// Swaps the two bytes to give the order in which the socket is stored. The shift is done in int,
// so the cast is what drops the excess: 0x4064 gives 0x406440 before it and 0x6440 after.
uint16_t Wire(uint16_t socket)
{
    return uint16_t(socket << 8 | socket >> 8);
}

// Every global the command line writes, put back after each test.
class CommandLineTest : public ::testing::Test {
protected:
    // Only the search path is copied here; the scalar globals were already captured by the
    // initialisers of Saved when the fixture was constructed.
    void SetUp() override
    {
        std::memcpy(SavedPath, SearchPathText, sizeof SavedPath);
        platform::Clear_Headless_Messages();
    }
    // Leaves Saved and SavedPath unchanged, so it can run more than once per test; the switch
    // table calls it by hand between cases.
    void TearDown() override
    {
        ScenarioNumber = Saved.ScenarioNumber;
        ScenarioSide = Saved.ScenarioSide;
        ScenarioDirection = Saved.ScenarioDirection;
        ChosenHouse = Saved.ChosenHouse;
        MapRevealed = Saved.MapRevealed;
        SpecialFlags = Saved.SpecialFlags;
        Compatibility = Saved.Compatibility;
        ScreenHeight = Saved.ScreenHeight;
        AttractMode = Saved.AttractMode;
        SoundOff = Saved.SoundOff;
        DebugDisplayOn = Saved.DebugDisplayOn;
        StartupMode = Saved.StartupMode;
        IpxConnections.Socket = Saved.Socket;
        DestNetSet = Saved.DestNetSet;
        DestNetAddress = Saved.DestNetAddress;
        Stealth = Saved.Stealth;
        OutsideMessages = Saved.OutsideMessages;
        ChatLaunched = Saved.ChatLaunched;
        MmxAvailable = Saved.MmxAvailable;
        std::memcpy(VersionText, Saved.VersionText, sizeof VersionText);
        // The path is rebuilt only if a test altered the text, as the -CD case does. The text goes
        // back first, so that the reset finds the old value in place.
        if (std::strcmp(SearchPathText, SavedPath)) {
            std::memcpy(SearchPathText, SavedPath, sizeof SavedPath);
            PathFile::Reset_Search_Path();
        }
        platform::Clear_Headless_Messages();
    }

    // Runs the switches as the program would see them after its path.
    bool Read(std::vector<std::string> words)
    {
        // The strings are kept in a member because Args holds bare pointers into them. Texts must
        // not change again until the parser has returned.
        Texts = std::move(words);
        // Assigning a single element also discards the arguments of an earlier Read. The cast is
        // there because argv elements are char*; this literal must never be written to.
        Args.assign(1, const_cast<char*>("korvane"));
        for (std::string& word : Texts) Args.push_back(word.data());
        return Read_Command_Line(int(Args.size()), Args.data());
    }

    // Copies the captured texts in the order they are held, so the result stays usable after the
    // message list is cleared.
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> texts;
        for (const platform::ShownMessage& message : platform::Headless_Messages()) texts.push_back(message.Text);
        return texts;
    }

    // The initialisers run as each fixture object is built, before SetUp. The leading :: is
    // essential: inside the struct the plain name means the member, which would then be
    // initialised from itself. A global newly changed by a tested switch needs a field here and a
    // line in TearDown.
    struct {
        int32_t ScenarioNumber = ::ScenarioNumber;
        uint8_t ScenarioSide = ::ScenarioSide;
        uint8_t ScenarioDirection = ::ScenarioDirection;
        HouseTypeId ChosenHouse = ::ChosenHouse;
        bool MapRevealed = ::MapRevealed;
        uint32_t SpecialFlags = ::SpecialFlags;
        int32_t Compatibility = ::Compatibility;
        int32_t ScreenHeight = ::ScreenHeight;
        bool AttractMode = ::AttractMode;
        bool SoundOff = ::SoundOff;
        int32_t DebugDisplayOn = ::DebugDisplayOn;
        uint32_t StartupMode = ::StartupMode;
        uint16_t Socket = IpxConnections.Socket;
        int32_t DestNetSet = ::DestNetSet;
        IpxAddress DestNetAddress = ::DestNetAddress;
        int32_t Stealth = ::Stealth;
        int32_t OutsideMessages = ::OutsideMessages;
        int32_t ChatLaunched = ::ChatLaunched;
        int32_t MmxAvailable = ::MmxAvailable;
        char VersionText[16] = {};
    } Saved;
    char SavedPath[sizeof SearchPathText] = {};
    std::vector<std::string> Texts;
    std::vector<char*> Args;
};

// Copies the arguments into strings, so the result does not depend on the local CommandLine.
// Element 0 is the program path, which Count includes.
std::vector<std::string> Split(const char* text, const char* program = "/games/korvane/korvane")
{
    CommandLine line;
    Split_Command_Line(program, text, line);
    return std::vector<std::string>(line.Args, line.Args + line.Count);
}

// Each case lists just the words expected after the program path. Runs of blanks yield no empty
// words, and a carriage return hides what follows: "-480 \r -XQ" gives -480 alone.
TEST(CommandText, SplitsAtBlanksAndEndsAtNulOrCarriageReturn)
{
    using Words = std::vector<std::string>;
    struct Case {
        const char* text;
        Words after_path;
    };
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"-480 -XQ", {"-480", "-XQ"}},
        {"  -480   -XQ  ", {"-480", "-XQ"}},
        {"-480\r-XQ", {"-480"}},
        {"-480 \r -XQ", {"-480"}},
        {"\r-480", {}},
        {"\"-CD a b\"", {"\"-CD", "a", "b\""}},  // no quoting
        {"-480\t-XQ", {"-480\t-XQ"}},            // only the blank separates
    };
    for (const Case& c : cases) {
        Words expected{"/games/korvane/korvane"};
        expected.insert(expected.end(), c.after_path.begin(), c.after_path.end());
        EXPECT_EQ(Split(c.text), expected) << '"' << c.text << '"';
    }
}

// Offers 21 words to a list that holds 20 entries. The path takes the first, A1 to A19 fill the
// rest, and A20 and A21 are dropped without disturbing the others.
TEST(CommandText, KeepsTheProgramPathAnd19ArgumentsOfMore)
{
    std::vector<std::string> words;
    for (int i = 1; i <= 21; ++i) words.push_back("A" + std::to_string(i));
    std::vector<const char*> argv{"korvane"};
    // These pointers are taken after words has stopped growing; a later push_back could move the
    // strings and leave them dangling.
    for (const std::string& word : words) argv.push_back(word.c_str());
    // The joined text starts at A1, so Join_Arguments leaves out argv[0]; the path is supplied
    // separately to Split.
    const std::string text = Join_Arguments(int(argv.size()), argv.data());
    EXPECT_EQ(text.substr(0, 9), "A1 A2 A3 ");

    const std::string path = "/" + std::string(300, 'p') + "/korvane";  // not cut at 280
    const std::vector<std::string> got = Split(text.c_str(), path.c_str());
    ASSERT_EQ(got.size(), 20u);
    EXPECT_EQ(got[0], path);
    EXPECT_EQ(got[1], "A1");
    EXPECT_EQ(got[19], "A19");
}

TEST_F(CommandLineTest, SetsTheDefaultsBeforeAnySwitch)
{
    // Each global starts away from its default, so the checks below pass only if Read really
    // resets it.
    ScenarioNumber = 7;
    ScenarioSide = 2;
    ScenarioDirection = 1;
    ChosenHouse = HOUSE_BADGUY;
    MapRevealed = true;
    SpecialFlags = 0xFFFFFFFFu;
    EXPECT_TRUE(Read({}));
    EXPECT_EQ(ScenarioNumber, 1);
    EXPECT_EQ(ScenarioSide, 0);
    EXPECT_EQ(ScenarioDirection, 0);
    EXPECT_EQ(ChosenHouse, HOUSE_GOODGUY);
    EXPECT_FALSE(MapRevealed);
    // The top three bits survive from the old value and the rest are replaced: 0xE0000000 from the
    // old flags plus the default 0x00380021.
    EXPECT_EQ(SpecialFlags, 0xE0380021u);

    // The same rule with the top three bits clear: nothing is carried over, so just the default
    // remains. Unknown words and a 480 without its dash are accepted silently.
    SpecialFlags = 0x1FFFFFFFu;
    EXPECT_TRUE(Read({"NOTHING-KNOWN", "480"}));
    EXPECT_EQ(SpecialFlags, 0x00380021u);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(CommandLineTest, SwitchesSetTheirGlobals)
{
    struct Case {
        std::vector<std::string> words;
        std::function<bool()> holds;
        const char* what;
    };
    // Taken before any switch is read; rejected socket values must leave exactly this. TearDown
    // restores the same value between cases.
    const uint16_t built = IpxConnections.Socket;
    // Accepted sockets run from 0 to 16383 and are added to 0x4000, so 100 becomes 0x4064. The two
    // large values equal 100 modulo 65536 and 2^32, which catches a range check made after
    // truncation. The mixed words pin down matching order: -480-MMX sets only the height, whereas
    // -MMX-QCHAT sets both of its flags.
    const Case cases[] = {
        {{"-socket100"}, [] { return IpxConnections.Socket == Wire(0x4000 + 100); }, "socket 100, any case"},
        {{"-SOCKET0"}, [] { return IpxConnections.Socket == Wire(0x4000); }, "socket 0"},
        {{"-SOCKET16383"}, [] { return IpxConnections.Socket == Wire(0x7FFF); }, "highest socket"},
        {{"-SOCKET16384"}, [&] { return IpxConnections.Socket == built; }, "socket out of range"},
        {{"-SOCKET65636"}, [&] { return IpxConnections.Socket == built; }, "socket 100 past 65536"},
        {{"-SOCKET4294967396"}, [&] { return IpxConnections.Socket == built; }, "socket 100 past 2^32"},
        {{"-SOCKET"}, [&] { return IpxConnections.Socket == built; }, "socket without a value"},
        {{"-SOCKET12X"}, [&] { return IpxConnections.Socket == built; }, "socket with junk"},
        {{"-SOCKET-5"}, [&] { return IpxConnections.Socket == built; }, "negative socket"},
        {{"-o"}, [] { return Compatibility == 1; }, "-O"},
        {{"-0"}, [] { return Compatibility == 1; }, "-0"},
        {{"X-O"}, [] { return Compatibility == 0; }, "-O is a whole argument"},
        {{"-stealth"}, [] { return Stealth == 1; }, "stealth"},
        {{"-MESSAGES"}, [] { return OutsideMessages == 1; }, "messages"},
        {{"-ATTRACT"}, [] { return AttractMode; }, "attract"},
        {{"GO-480"}, [] { return ScreenHeight == 480; }, "480 anywhere in the argument"},
        {{"-MMX"}, [] { return MmxAvailable == 1 && ChatLaunched == 0; }, "mmx"},
        {{"-MMX-QCHAT"}, [] { return MmxAvailable == 1 && ChatLaunched == 1; }, "chat lets mmx through"},
        {{"-480-MMX"}, [] { return ScreenHeight == 480 && MmxAvailable == 0; }, "first match wins"},
        {{"-XQQ"}, [] { return SoundOff && DebugDisplayOn == 0; }, "sound off"},
        {{"-xq", "-QCHAT"}, [] { return SoundOff && ChatLaunched == 1; }, "sound off, any case"},
        {{"-X"}, [] { return !SoundOff; }, "-X with no letters"},
        {{"-DESTNET0A.1b.FF.100.7"},
         [] {
             // The fields are hexadecimal in either case. The fourth, 100, is 0x100 and keeps its
             // low byte 0x00; the fifth is ignored. The remaining six bytes are 0xFF.
             const uint8_t expected[10] = {0x0A, 0x1B, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
             uint8_t got[10];
             DestNetAddress.Get_Bytes(got);
             return DestNetSet == 1 && !std::memcmp(got, expected, 10);
         },
         "destination network"},
        {{"-DESTNET1.2.3"}, [] { return DestNetSet == 0 && DestNetAddress.Is_Broadcast(); }, "three fields"},
        {{"-DESTNET"}, [] { return DestNetSet == 0; }, "no fields"},
        {{"ABC-CD\\TEMP"},
         [] {
             const std::string path = SearchPathText;
             // The size test comes first because size() - 9 is unsigned and would wrap on a
             // shorter path, making substr throw.
             return path.size() >= 9 && path.substr(path.size() - 9) == ";-CD\\TEMP";
         },
         "-CD inside the argument, path from its fourth character"},
    };
    for (const Case& c : cases) {
        // Undoes the previous case, since otherwise a flag it set could satisfy the next
        // predicate.
        TearDown();
        SetUp();
        // Fixed starting values, so that predicates expecting no change, such as Compatibility ==
        // 0 for X-O, do not depend on what the globals held before the test.
        Compatibility = 0;
        Stealth = OutsideMessages = ChatLaunched = MmxAvailable = DestNetSet = 0;
        DestNetAddress = IpxAddress();
        AttractMode = SoundOff = false;
        ScreenHeight = 400;
        DebugDisplayOn = 0;
        EXPECT_TRUE(Read(c.words)) << c.what;
        EXPECT_TRUE(c.holds()) << c.what;
        EXPECT_TRUE(Shown().empty()) << c.what;
    }
}

TEST_F(CommandLineTest, HelpAndAnInvalidSoundLetterStopStartUp)
{
    for (const char* help : {"-?", "/?", "-h", "/H"}) {
        platform::Clear_Headless_Messages();
        ScreenHeight = 400;
        // The words around the help switch show where reading stops: -480 comes after it, so the
        // height must still be 400.
        EXPECT_FALSE(Read({"-MMX", help, "-480"})) << help;
        EXPECT_EQ(ScreenHeight, 400) << help;
        // Must be an ASSERT, because the next line indexes element 0.
        ASSERT_EQ(Shown().size(), 1u) << help;
        const std::string text = Shown()[0];
        EXPECT_NE(
            text.find("\r\nParamètres:\r\n  -DESTNET  = Spécifier le numéro de réseau du système de destination\r\n"
                      "              (Syntaxe: DESTNETxx.xx.xx.xx)\r\n  -SOCKET   = ID poste réseau (0 à 16383)\r\n"
                      "  -STEALTH  = Cacher les noms en mode multijoueurs (\"Mode Boss\")\r\n"
                      "  -MESSAGES = Autorise les messages extérieurs à ce jeu.\r\n\r\n"),
            std::string::npos)
            << text;
        EXPECT_EQ(text.substr(text.size() - 4), "\r\n\r\n");
    }
    // Help is matched as a whole argument, so these longer forms count as unknown words and
    // start-up goes on.
    for (const char* help : {"-??", "-HELP"}) {
        platform::Clear_Headless_Messages();
        EXPECT_TRUE(Read({help})) << help;
        EXPECT_TRUE(Shown().empty()) << help;
    }

    platform::Clear_Headless_Messages();
    ScreenHeight = 400;
    // Q is a valid sound letter but A is not. One bad letter is enough to fail the read, show the
    // message and leave -480 unread.
    EXPECT_FALSE(Read({"-XQA", "-480"}));
    EXPECT_EQ(ScreenHeight, 400);
    EXPECT_EQ(Shown(), std::vector<std::string>{"Commande d'option invalide.\n"});
}

// The hidden words live only here and in a comment beside their digests.
TEST_F(CommandLineTest, HiddenSwitchesAreKnownByTheirDigest)
{
    EXPECT_TRUE(Read({"-bestiaire"}));
    EXPECT_EQ(SpecialFlags & (1u << 24), 1u << 24);
    EXPECT_NE(StartupMode, 0u);
    EXPECT_TRUE(Hidden_Special_Mode());

    EXPECT_TRUE(Read({"-DOUCEUR"}));
    EXPECT_EQ(SpecialFlags & 7u, 3u);
    // The second switch replaces the low three bits instead of adding to them: 3 followed by 4
    // gives 4, where OR would give 7.
    EXPECT_TRUE(Read({"-DOUCEUR", "-RIGUEUR"}));
    EXPECT_EQ(SpecialFlags & 7u, 4u);
    // Outside the low three bits only the defaults and the preserved top bits remain, so bit 24
    // from the first Read has not carried over.
    EXPECT_EQ(SpecialFlags & ~7u, 0x00380020u | (SpecialFlags & 0xE0000000u));
    EXPECT_TRUE(Read({"-PROLOGUE"}));
    EXPECT_EQ(SpecialFlags & 0x80u, 0x80u);

    // Cleared by hand because the first Read left it nonzero; the check below then shows that the
    // near misses did not set it.
    StartupMode = 0;
    // One letter short, one letter long, no dash, and a trailing suffix: none may match a digest,
    // so the flags stay at their defaults.
    EXPECT_TRUE(Read({"-BESTIAIR", "-BESTIAIREE", "BESTIAIRE", "-PROLOGUE-480"}));
    EXPECT_EQ(SpecialFlags, 0x00380021u | (SpecialFlags & 0xE0000000u));
    EXPECT_EQ(StartupMode, 0u);
    EXPECT_EQ(ScreenHeight, 480);  // not hidden, so the table reads it
}

TEST(OptionDigest, HiddenOptionValuesMatchTheirDigestsInAnyCase)
{
    // The order matters, since each word is compared with the digest at the same index.
    const char* words[HIDDEN_OPTION_KEYS] = {"SINCERE",     "SIXTUOR",  "MANEGE", "HELIPORT", "REPLIAGE",
                                             "DALLAGE",     "BUCHERON", "TREVE",  "PALMARES", "RIPOSTE",
                                             "DEBORDEMENT", "FANFARE",  "ONGLETS"};
    for (int i = 0; i < HIDDEN_OPTION_KEYS; ++i) {
        EXPECT_EQ(Hash_Option_Text(words[i]), HiddenOptionDigests[i]) << words[i];
        std::string lower = words[i];
        // This shift is valid only for A to Z, so words added to the list must be plain capitals.
        for (char& c : lower) c = char(c - 'A' + 'a');
        EXPECT_EQ(Hash_Option_Text(lower.c_str()), HiddenOptionDigests[i]) << lower;
        EXPECT_NE(Hash_Option_Text((lower + " ").c_str()), HiddenOptionDigests[i]) << lower;
        // Looking back at earlier entries compares each pair once; two equal digests would make
        // their options indistinguishable.
        for (int j = 0; j < i; ++j) EXPECT_NE(HiddenOptionDigests[i], HiddenOptionDigests[j]) << i << " " << j;
    }
}

TEST(OptionDigest, ReadsAtMost128Characters)
{
    const std::string full(128, 'K');
    // Characters after the 128th do not count, while the next two checks show that the 128th and
    // the first both do.
    EXPECT_EQ(Hash_Option_Text((full + "TAIL").c_str()), Hash_Option_Text(full.c_str()));
    EXPECT_NE(Hash_Option_Text(full.substr(0, 127).c_str()), Hash_Option_Text(full.c_str()));
    EXPECT_NE(Hash_Option_Text(("X" + full.substr(1)).c_str()), Hash_Option_Text(full.c_str()));
    // Words that differ only by padding or one letter's place stay apart.
    EXPECT_NE(Hash_Option_Text("AB"), Hash_Option_Text("ABA"));
    EXPECT_NE(Hash_Option_Text("ABCD"), Hash_Option_Text("ABDC"));
    EXPECT_NE(Hash_Option_Text(""), Hash_Option_Text("A"));
}

TEST_F(CommandLineTest, VersionTextTakesTenCharactersOfVersionFile)
{
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    testsupport::TempDir dir;
    // VERSION.TXT is looked up relative to the working directory, so the test moves into an empty
    // one to control whether the file exists.
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);

    struct Case {
        std::vector<unsigned char> file;
        const char* expected;
    };
    // The longest result is the five-character prefix plus ten characters and a terminator, which
    // exactly fills the 16 bytes. A zero byte in the file ends the text early, but line ends are
    // kept.
    const Case cases[] = {
        {{}, ".03xh"},
        {{'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'},
         ".03xh1234567890"},
        {{'b', '2', 0, 'x', 'y'}, ".03xhb2"},
        {{'-', 'F', 'R', '\r', '\n'}, ".03xh-FR\r\n"},
    };
    bool first = true;
    for (const Case& c : cases) {
        // The first case writes nothing, so it covers a missing file: the prefix stands alone and
        // the call still returns 1.
        if (!first) dir.Write("VERSION.TXT", c.file);
        first = false;
        // Filling the buffer with letters leaves no zero byte behind, so the comparison holds only
        // if the call terminates the text itself.
        std::memset(VersionText, 'z', sizeof VersionText);
        EXPECT_EQ(Read_Version_Text(), 1);
        EXPECT_STREQ(VersionText, c.expected);
    }
    // Goes back before dir leaves scope, so later tests do not run from the temporary directory.
    ASSERT_EQ(chdir(here), 0);
}

}  // namespace
