/*
 * Defines the shared state of the program: the object heaps and the managers first, then plain
 * variables with the values they hold until start-up, the lobby or a scenario changes them. Other
 * code reaches them through extern declarations. Three pieces of code sit among the data: a test
 * for the special mode, a lookup of a player's text colour, and the removal of one player from the
 * parallel player tables. One palette is filled by an initializer at the end, because its content
 * is not zero.
 */
#include "code/shell/globals.h"

#include "code/interface/mouse.h"
#include "code/interface/msglist.h"
#include "code/interface/tactical.h"
#include "code/network/ipxmgr.h"
#include "code/network/queue.h"
#include "code/network/serialmgr.h"
#include "code/shell/cmdline.h"
#include "code/shell/keys.h"
#include "code/shell/options.h"
#include "code/shell/theme.h"
#include "code/world/aircraft.h"
#include "code/world/anim.h"
#include "code/world/baselist.h"
#include "code/world/building.h"
#include "code/world/bullet.h"
#include "code/world/cell.h"
#include "code/world/factory.h"
#include "code/world/house.h"
#include "code/world/infantry.h"
#include "code/world/logic.h"
#include "code/world/object.h"
#include "code/world/overlay.h"
#include "code/world/scenario.h"
#include "code/world/smudge.h"
#include "code/world/team.h"
#include "code/world/teamtype.h"
#include "code/world/template.h"
#include "code/world/terrain.h"
#include "code/world/trigger.h"
#include "code/world/unit.h"

// The program's objects, built in this order before it starts and destroyed
// last first at its end: later ones may take values of earlier ones. None
// reaches the platform beyond memory.
ObjectHeap<Unit> Units;
ObjectHeap<Factory> Factories;
ObjectHeap<Terrain> Terrains;
ObjectHeap<Template> Templates;
ObjectHeap<Smudge> Smudges;
ObjectHeap<Overlay> Overlays;
ObjectHeap<InfantryObject> Infantry;
ObjectHeap<Bullet> Bullets;
ObjectHeap<Building> Buildings;
ObjectHeap<Anim> Anims;
ObjectHeap<AircraftObject> Aircraft;
ObjectHeap<Trigger> Triggers;
ObjectHeap<TeamType> TeamTypes;
ObjectHeap<Team> Teams;
ObjectHeap<House> Houses;
DynamicVector<GameObject*> SelectedObjects;
GameOptions Options;
LogicLayer Logic;
ThemePlayer Music;
// The map gadget is made before the screen object and goes after it.
TacticalButton TacticalMap;
GameMouse MapScreen;
EventQueue<OUTLIST_SIZE> OutList;
EventQueue<DOLIST_SIZE> DoList;
Vector<Trigger*> CellTriggers;
BaseList Base;
GameFile RecordFile("RECORD.BIN");
SerialManager SerialConnections(16, 64, 202, 0x1234);
DynamicVector<char*> InitStrings;
MessageList OnScreenMessages;
IpxAddress MessageTarget;
IpxManager IpxConnections(46, 533, 10, 8, 0x8813, 0xAA01);
IpxAddress DestNetAddress;

#include <cstring>

int32_t GameActive = 0;
int32_t Frame = 0;
int32_t ScenarioInit = 0;

int32_t ScenarioNumber = 0;
uint8_t ScenarioSide = 0;
uint8_t ScenarioDirection = 0;
uint8_t ScenarioVariant = 0;
HouseTypeId ChosenHouse = HOUSE_GOODGUY;
int32_t BuildLevel = 0;
int32_t EndCheckDelay = 0;
bool DifficultyEasy = false;
bool DifficultyHard = false;

bool PlayerWins = false;
bool PlayerLoses = false;
bool MapRevealed = false;
bool LocalPlayerOut = false;

uint32_t StartupMode = 0;

// Both conditions must hold. With bit 24 set (0x01000000) and StartupMode still 0 the answer is
// false, so flags arriving from elsewhere cannot turn the mode on alone.
bool Hidden_Special_Mode() { return (SpecialFlags & (1u << 24)) && StartupMode != 0; }
bool DebugFlag = false;
bool DebugThreat = false;
bool DebugRedrawAll = false;
bool DebugCheckMap = false;

bool Group_Voice_Flag = true;
bool SoundOff = false;
// Each palette is 256 colours of three components. They start as zeros, which is already the right
// content for BlackPalette.
uint8_t GamePalette[768];
uint8_t UnadjustedPalette[768];
uint8_t BlackPalette[768];
uint8_t WhitePalette[768];
uint8_t ScratchPalette[768];
int32_t Compatibility = 0;

platform::WindowHandle MainWindow = nullptr;

char PlayerName[12] = {};
uint8_t PlayerColour = 0;
House* PlayerHouse = nullptr;

int32_t MPlayerCount = 0;
int32_t MPlayerMax = 0;
int32_t MPlayerCredits = 0;
int32_t MPlayerUnitCount = 0;
bool MPlayerBases = false;
bool MPlayerCrates = false;
bool MPlayerComputers = false;
bool MPlayerDavezozo = false;
int32_t MPlayerLocalId = 0;
uint8_t PlayerIds[8] = {};
char MPlayerNames[MPLAYER_MAX][12] = {};
int32_t MaxPlayers = 4;
const uint8_t MultiplayerColours[MPLAYER_MAX] = {5, 8, 2, 1, 3, 10};

// Colour 0 gives 5 and colour 5 gives 10, while -1 or 6 falls back to 7 instead of reading outside
// the table.
int Player_Text_Colour(int colour)
{
    return colour >= 0 && colour < MPLAYER_MAX ? MultiplayerColours[colour] : SYSTEM_TEXT_COLOUR;
}

int32_t PreferredColour = 0;
uint8_t PlayerSide = 0;
uint32_t GameSeed = 0;

int32_t MaxAhead = 3;
int32_t SendRate = 3;
int32_t DesiredFrameRate = 30;
uint8_t CommProtocol = 0;
uint8_t PlayerId = 0;
int32_t PlayerTiming[MPLAYER_MAX] = {-1, -1, -1, -1, -1, -1};

// The caller must pass an index from 0 to count - 1 and a count no larger than MPLAYER_MAX, as
// nothing is checked here. Slots are identified by position in these tables, so an index kept from
// before the call may afterwards mean another player.
void Remove_Player_Slot(int32_t index, int32_t count)
{
    // Copying upwards reads each slot before it is overwritten. With index 1 and count 4, slots 2
    // and 3 move to 1 and 2; slot 3 keeps its old content and must be ignored.
    for (int32_t i = index; i + 1 < count; ++i) {
        PlayerIds[i] = PlayerIds[i + 1];
        MPlayerHouses[i] = MPlayerHouses[i + 1];
        std::memcpy(MPlayerNames[i], MPlayerNames[i + 1], sizeof MPlayerNames[i]);
        PlayerTiming[i] = PlayerTiming[i + 1];
    }
    // Taking out the last player copies nothing; this line alone removes it.
    --MPlayerCount;
}

bool OptionsRequested = false;
int32_t PendingRequest = 0;

int32_t MovieEscapeAllowed = 1;
int32_t SlowPalette = 1;
DrawBuffer* MovieBuffer = nullptr;
MixArchive* MoviesArchive = nullptr;
MixArchive* GeneralArchive = nullptr;
MixArchive* ScoresArchive = nullptr;

bool PlaybackGame = false;
bool RecordingActive = false;
bool AttractMode = false;
int32_t NetworkGameCount = 0;

int32_t VideoBackBuffer = 1;
const void* TextTable = nullptr;
int32_t TextTableSize = 0;
// The constant exists for its initializer, which runs the memset before main starts. Objects built
// earlier in this file would still find WhitePalette all zeros in their constructors.
[[maybe_unused]] static const bool WhiteFilled = (std::memset(WhitePalette, 63, sizeof WhitePalette), true);
bool PlayerRestarts = false;
uint8_t PicturePalette[768];
