#include "code/shell/globals.h"

#include "code/network/queue.h"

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
bool DebugFlag = false;
bool DebugThreat = false;
bool DebugRedrawAll = false;
bool DebugCheckMap = false;

bool Group_Voice_Flag = true;
uint8_t GamePalette[768];
uint8_t UnadjustedPalette[768];
uint8_t BlackPalette[768];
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
bool MPlayerCaptureFlag = false;
int32_t MPlayerLocalId = 0;
uint8_t MPlayerColours[MPLAYER_MAX] = {};
HouseTypeId MPlayerSides[MPLAYER_MAX] = {};
char MPlayerNames[MPLAYER_MAX][12] = {};

int32_t MaxAhead = 3;
int32_t SendRate = 3;
int32_t DesiredFrameRate = 30;
uint8_t CommProtocol = 0;
uint8_t PlayerId = 0;
int32_t PlayerTiming[MPLAYER_MAX] = {-1, -1, -1, -1, -1, -1};
bool OptionsRequested = false;

EventQueue<OUTLIST_SIZE> OutList;
EventQueue<DOLIST_SIZE> DoList;

bool PlaybackGame = false;
int32_t NetworkGameCount = 0;
int32_t NetworkGamesPlayed = 0;
