// The lobby's globals saved and put back around each test, the scripted
// network in place of IpxConnections, and the numbered texts the lobby
// formats.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/support/texts.h"
#include "code/interface/msglist.h"
#include "code/network/lobby.h"
#include "code/network/mpsettings.h"
#include "code/shell/cmdline.h"
#include "code/shell/globals.h"
#include "code/shell/options.h"
#include "library/globals.h"
#include "tests/code/interface/gadget_fixture.h"
#include "tests/code/network/scripted_ipx.h"
#include "tests/support/tempdir.h"

namespace nettest {

// The map is static, so the pointers handed out stay valid for the rest of the run. Entries with
// %s or %d are formats the lobby fills in; 278 with "Bruno" gives "Bruno (fermee)". Numbers not
// listed go to the gadget tests' texts.
inline const char* Lobby_Text(int number)
{
    static const std::map<int, std::string> texts = {
        {27, "Annuler"},       {37, "OK"},         {241, "ZUZ"},         {242, "VUD"},
        {270, "Partie finie"}, {271, "Absent"},    {272, "Aucune"},      {273, "Nom?"},
        {277, "%s (ouverte)"}, {278, "%s (fermee)"}, {296, "%s perdu"},  {297, "%s parti"},
        {337, "%s: %s"},       {668, "Attente de %s"}, {669, "Attente"}, {670, "%d secondes"},
        {671, "Echap"},        {672, "%s"},        {666, "Fermee"},      {667, "Pris"},
        {275, "Vieux"},        {276, "Neuf"},      {730, "Attente de l'adversaire"},
        {189, "oui"},          {190, "non"},       {263, "Carte"},       {264, "Aucune carte"},
        {265, "Credits"},      {266, "Bases"},     {267, "Davezozo"},    {268, "Caisses"},
        {269, "Ordinateurs"},  {639, "Unites"},    {640, "Niveau"},      {673, "Drapeau"},
    };
    auto found = texts.find(number);
    return found == texts.end() ? gadgettest::Text_Of(number) : found->second.c_str();
}

// Builds a full-sized zeroed packet with the command at 0 and the name from 1. At most 11
// characters are copied, so byte 12 stays zero and closes the name.
inline std::vector<uint8_t> Packet(uint8_t command, const char* name = "")
{
    std::vector<uint8_t> p(JOIN_PACKET_SIZE, 0);
    p[0] = command;
    std::strncpy(reinterpret_cast<char*>(p.data() + 1), name, 11);
    return p;
}
// Writes the low byte first, so -2 becomes FE FF FF FF. The caller must keep offset + 3 inside the
// packet, as nothing here checks it.
inline void Put32(std::vector<uint8_t>& p, int offset, int32_t v)
{
    for (int i = 0; i < 4; ++i) p[size_t(offset + i)] = uint8_t(uint32_t(v) >> (8 * i));
}
// The top byte is made unsigned before its shift by 24, since a value of 0x80 or more would not
// fit a signed int there.
inline int32_t Get32(const std::vector<uint8_t>& p, int offset)
{
    return int32_t(p[size_t(offset)] | p[size_t(offset + 1)] << 8 | p[size_t(offset + 2)] << 16 |
                   uint32_t(p[size_t(offset + 3)]) << 24);
}
// Reads up to the first zero byte, so it relies on a closed name such as Packet writes.
inline std::string Name_Of(const std::vector<uint8_t>& p) { return std::string(reinterpret_cast<const char*>(p.data() + 1)); }

// Gives a test a lobby of known state: a player called Anne, four places, no game, not hidden.
// SetUp saves the globals before it changes them and TearDown puts them back. Derived fixtures
// must call this SetUp first and this TearDown last.
class LobbyTest : public gadgettest::GadgetTest {
protected:
    void SetUp() override
    {
        GadgetTest::SetUp();
        ASSERT_TRUE(Work.Entered());
        testsupport::Install_Texts(Lobby_Text);
        OnScreenMessages.Init(0, 0, 10, 84, 13);
        std::memcpy(SavedName, PlayerName, sizeof SavedName);
        std::memcpy(SavedGame, GameName, sizeof SavedGame);
        SavedSide = PlayerSide;
        SavedColour = PlayerColour;
        SavedPreferred = PreferredColour;
        SavedStealth = Stealth;
        SavedOpen = LobbyOpen;
        SavedMax = MaxPlayers;
        SavedAhead = MaxAhead;
        SavedSpecial = SpecialFlags;
        SavedCompat = Compatibility;
        SavedIndex = ScenarioIndex;
        SavedNumber = ScenarioNumber;
        SavedLevel = BuildLevel;
        SavedCredits = MPlayerCredits;
        SavedUnits = MPlayerUnitCount;
        SavedSeed = GameSeed;
        SavedGameType = GameType;
        // From here on the lobby's traffic goes through Net: what it sends is recorded in
        // Net.Sent, and what Net.From queues is what it receives.
        LobbyManager = &Net;
        std::memset(ColourInUse, 0, sizeof ColourInUse);
        GameName[0] = '\0';
        std::strcpy(PlayerName, "Anne");
        Stealth = 0;
        LobbyOpen = 1;
        MaxPlayers = 4;
        Compatibility = 0;
    }
    void TearDown() override
    {
        // The lists go without a list box, because boxes made by a test or a derived fixture may
        // already be gone.
        Clear_Game_List(nullptr);
        Clear_Player_List(nullptr);
        Free_MPlayer_Lists();
        // Net is destroyed along with the fixture, so the global pointer must not be left on it.
        LobbyManager = &IpxConnections;
        std::memset(ColourInUse, 0, sizeof ColourInUse);
        std::memcpy(PlayerName, SavedName, sizeof SavedName);
        std::memcpy(GameName, SavedGame, sizeof SavedGame);
        PlayerSide = SavedSide;
        PlayerColour = SavedColour;
        PreferredColour = SavedPreferred;
        Stealth = SavedStealth;
        LobbyOpen = SavedOpen;
        MaxPlayers = SavedMax;
        MaxAhead = SavedAhead;
        SpecialFlags = SavedSpecial;
        Compatibility = SavedCompat;
        ScenarioIndex = SavedIndex;
        ScenarioNumber = SavedNumber;
        BuildLevel = SavedLevel;
        MPlayerCredits = SavedCredits;
        MPlayerUnitCount = SavedUnits;
        GameSeed = SavedSeed;
        GameType = SavedGameType;
        OnScreenMessages.Init(0, 0, 0, 0, 0);
        GadgetTest::TearDown();
    }
    // The packets sent with this command.
    std::vector<Datagram> Sent_Of(uint8_t command) const
    {
        // Copies the matches in the order they were sent, so an index into the result tells first
        // from later. Empty datagrams are passed over before their command byte is read.
        std::vector<Datagram> found;
        for (const Datagram& d : Net.Sent) {
            if (!d.Bytes.empty() && d.Bytes[0] == command) found.push_back(d);
        }
        return found;
    }

    // Settings files land here, never where the tests run.
    testsupport::WorkingDir Work;
    ScriptedIpx Net;
    char SavedName[12];
    char SavedGame[12];
    uint8_t SavedSide = 0, SavedColour = 0;
    int32_t SavedPreferred = 0, SavedStealth = 0, SavedOpen = 0, SavedMax = 4, SavedAhead = 3;
    uint32_t SavedSpecial = 0;
    int32_t SavedCompat = 0, SavedIndex = -1, SavedNumber = 0, SavedLevel = 0, SavedCredits = 0, SavedUnits = 0;
    uint32_t SavedSeed = 0;
    uint8_t SavedGameType = 0;
};

}  // namespace nettest
