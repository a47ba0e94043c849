/*
 * Writes a running game to RecordFile as a plain stream of bytes and later drives the game from
 * it. The header comes first and restores the settings; after it come view and selection blocks
 * from Step_Recording and event blocks from Write_Frame_Events. Nothing in the stream tags a
 * block, so playback must read in exactly the order in which recording wrote. Playback_Step puts
 * the events it reads into DoList, executes them there, and clears GameActive when the file runs
 * out or the player breaks in.
 */
#include "code/network/record.h"

#include <cstring>

#include "code/interface/mouse.h"
#include "code/network/mpsettings.h"
#include "code/network/queue.h"
#include "code/network/sync.h"
#include "code/shell/globals.h"
#include "code/shell/pending.h"
#include "code/world/object.h"
#include "code/world/scenario.h"
#include "code/world/target.h"
#include "library/keyboard.h"
#include "platform/config.h"
#include "platform/window.h"

namespace {

constexpr int OPTIONS_IMAGE_SIZE = 62;
constexpr uint16_t KEY_ESCAPE = 0x101B;

// The header's fields in file order, little-endian, whatever the widths of
// the variables behind them.
class Image {
public:
    explicit Image(uint8_t* bytes) : Bytes(bytes) {}
    // Low byte first: 0x101B with width 2 is stored as 1B, then 10. At moves on by the width, so
    // the order of the calls alone fixes the layout, and the caller keeps it inside the buffer.
    void Put(uint32_t value, int width)
    {
        for (int i = 0; i < width; ++i) Bytes[At++] = uint8_t(value >> (8 * i));
    }
    void Put_Bytes(const void* data, int length)
    {
        std::memcpy(Bytes + At, data, size_t(length));
        At += length;
    }
    uint32_t Get(int width)
    {
        uint32_t value = 0;
        // The byte is widened to 32 unsigned bits before the shift; as a plain int, a byte of 0x80
        // or more shifted by 24 would run into the sign bit.
        for (int i = 0; i < width; ++i) value |= uint32_t(Bytes[At++]) << (8 * i);
        return value;
    }
    void Get_Bytes(void* data, int length)
    {
        std::memcpy(data, Bytes + At, size_t(length));
        At += length;
    }
    int At = 0;

private:
    uint8_t* Bytes;
};

bool Write32(uint32_t value)
{
    uint8_t bytes[4];
    Image(bytes).Put(value, 4);
    return RecordFile.Write(bytes, 4) == 4;
}

bool Read32(uint32_t& value)
{
    uint8_t bytes[4];
    if (RecordFile.Read(bytes, 4) != 4) return false;
    value = Image(bytes).Get(4);
    return true;
}

bool Colour_Ok(int32_t colour) { return colour >= 0 && colour < MPLAYER_MAX; }

// Recorded with the selection and computed again in playback to tell whether the two still match;
// the order of the objects does not affect it.
uint32_t Selection_Sum()
{
    uint32_t sum = 0;
    for (int32_t i = 0; i < SelectedObjects.Used_Count(); ++i) sum += uint16_t(SelectedObjects[i]->Target_Number());
    return sum;
}

// The cursor at the previous playback step; in attract mode a difference from it ends the replay.
int32_t LastMouseX = 0;
int32_t LastMouseY = 0;

}  // namespace

bool Recording_Wanted() { return platform::Get_Config().Record; }

bool Save_Recording_Header()
{
    // Zeroed because the options image is skipped below, not filled, and its 62 bytes still go to
    // the file.
    uint8_t bytes[RECORD_HEADER_SIZE] = {};
    Image image(bytes);
    image.Put(GameType, 1);
    image.Put(0, 1);  // the serial link's kind
    image.Put(uint32_t(BuildLevel), 4);
    image.Put_Bytes(PlayerName, 12);
    image.Put(uint32_t(PreferredColour), 4);
    image.Put(PlayerColour, 4);
    image.Put(PlayerSide, 1);
    image.Put(PlayerId, 1);
    image.Put(uint32_t(MPlayerCount), 4);
    image.Put(MPlayerBases, 4);
    image.Put(uint32_t(MPlayerCredits), 4);
    image.Put(MPlayerDavezozo, 4);
    image.Put(MPlayerCrates, 4);
    image.Put(MPlayerComputers, 4);
    image.Put(uint32_t(MPlayerUnitCount), 4);
    image.Put_Bytes(PlayerIds, 6);
    for (int i = 0; i < 6; ++i) image.Put(uint8_t(MPlayerHouses[i]), 1);
    image.Put(GameSeed, 4);
    image.Put(uint32_t(ScenarioNumber), 4);
    image.Put(ScenarioSide, 1);
    image.Put(ScenarioDirection, 1);
    image.Put(uint8_t(ChosenHouse), 1);
    image.Put(SpecialFlags, 4);
    // The options object's image; its settings are the options module's.
    image.At += OPTIONS_IMAGE_SIZE;
    image.Put(uint32_t(SendRate), 4);
    image.Put(CommProtocol, 1);
    return RecordFile.Write(bytes, RECORD_HEADER_SIZE) == RECORD_HEADER_SIZE;
}

bool Load_Recording_Header()
{
    Load_Multiplayer_Setup();
    uint8_t bytes[RECORD_HEADER_SIZE];
    if (RecordFile.Read(bytes, RECORD_HEADER_SIZE) != RECORD_HEADER_SIZE) return false;
    Image image(bytes);
    const uint8_t game_type = uint8_t(image.Get(1));
    image.Get(1);
    const int32_t build_level = int32_t(image.Get(4));
    char name[12];
    image.Get_Bytes(name, 12);
    // The file may hold twelve non-zero bytes here, so the terminator is forced.
    name[11] = '\0';
    const int32_t preferred = int32_t(image.Get(4));
    const int32_t colour = int32_t(image.Get(4));
    const uint8_t side = uint8_t(image.Get(1));
    const uint8_t id = uint8_t(image.Get(1));
    const int32_t count = int32_t(image.Get(4));
    const bool bases = image.Get(4) != 0;
    const int32_t credits = int32_t(image.Get(4));
    const bool davezozo = image.Get(4) != 0;
    const bool crates = image.Get(4) != 0;
    const bool computers = image.Get(4) != 0;
    const int32_t units = int32_t(image.Get(4));
    uint8_t ids[6];
    image.Get_Bytes(ids, 6);
    int8_t houses[6];
    image.Get_Bytes(houses, 6);
    const uint32_t seed = image.Get(4);
    const int32_t scenario = int32_t(image.Get(4));
    const uint8_t scenario_side = uint8_t(image.Get(1));
    const uint8_t direction = uint8_t(image.Get(1));
    const int8_t chosen = int8_t(image.Get(1));
    const uint32_t special = image.Get(4);
    image.At += OPTIONS_IMAGE_SIZE;
    const int32_t send_rate = int32_t(image.Get(4));
    const uint8_t protocol = uint8_t(image.Get(1));

    // Values no game is played with: the file is as good as missing.
    if (game_type > 4 || protocol > 2 || send_rate < 1 || count < 0 || count > MPLAYER_MAX) return false;
    if (!Colour_Ok(preferred) || !Colour_Ok(colour) || !Colour_Ok(id >> 4)) return false;
    // Only the ids in use are checked, by the colour in their high four bits: id 0x35 has colour
    // 3. The slots past count are copied unchecked.
    for (int i = 0; i < count; ++i) {
        if (!Colour_Ok(ids[i] >> 4)) return false;
    }

    // The header's values reach the globals only from here on, after the last check, so a refused
    // header leaves none of them half replaced.
    GameType = game_type;
    BuildLevel = build_level;
    std::memcpy(PlayerName, name, sizeof name);
    PreferredColour = preferred;
    PlayerColour = uint8_t(colour);
    PlayerSide = side;
    PlayerId = id;
    MPlayerCount = count;
    MPlayerBases = bases;
    MPlayerCredits = credits;
    MPlayerDavezozo = davezozo;
    MPlayerCrates = crates;
    MPlayerComputers = computers;
    MPlayerUnitCount = units;
    std::memcpy(PlayerIds, ids, 6);
    // The house was read as a signed byte, so a stored FF comes back as -1 and not 255.
    for (int i = 0; i < 6; ++i) MPlayerHouses[i] = HouseTypeId(houses[i]);
    GameSeed = seed;
    ScenarioNumber = scenario;
    ScenarioSide = scenario_side;
    ScenarioDirection = direction;
    ChosenHouse = HouseTypeId(chosen);
    SpecialFlags = special;
    SendRate = send_rate;
    CommProtocol = protocol;
    return true;
}

// Two passes with the same test: the count has to stand before the events, as playback reads it
// first. Call it before the frame executes, since executed events are left out.
void Write_Frame_Events()
{
    const uint32_t now = uint32_t(Frame) & GameEvent::FRAME_MASK;
    uint32_t count = 0;
    for (int i = 0; i < DoList.Count; ++i) {
        const GameEvent& event = DoList.At(i);
        if (event.Frame() == now && !event.Executed()) ++count;
    }
    Write32(count);
    for (int i = 0; i < DoList.Count; ++i) {
        const GameEvent& event = DoList.At(i);
        if (event.Frame() == now && !event.Executed()) RecordFile.Write(event.Bytes, GameEvent::SIZE);
    }
}

// A block is the view, the count and the sum in 4 bytes each, then 2 bytes for each object: 18
// bytes with three selected.
void Step_Recording()
{
    if (RecordingActive) {
        const int32_t count = SelectedObjects.Used_Count();
        Write32(MapScreen.TacticalCoord);
        Write32(uint32_t(count));
        Write32(Selection_Sum());
        for (int32_t i = 0; i < count; ++i) {
            const uint16_t target = uint16_t(SelectedObjects[i]->Target_Number());
            const uint8_t bytes[2] = {uint8_t(target), uint8_t(target >> 8)};
            RecordFile.Write(bytes, 2);
        }
        return;
    }
    if (!PlaybackGame) return;
    uint32_t value = 0;
    if (Read32(value) && value != MapScreen.TacticalCoord) {
        MapScreen.TacticalCoord = value;
        MapScreen.Mark_Dirty(true);
    }
    uint32_t count = 0;
    if (!Read32(count)) return;
    uint32_t sum = 0;
    // A sum that cannot be read counts as a difference, so the selection is then rebuilt from
    // whatever follows.
    const bool differ = !Read32(sum) || sum != Selection_Sum();
    if (differ) Deselect_Everything();
    Group_Voice_Flag = true;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t bytes[2];
        // The file ends here: so does the block, however large its count.
        if (RecordFile.Read(bytes, 2) != 2) break;
        // The two bytes are read even when the selection already matches; skipping the read would
        // leave the next block starting in the middle of this one.
        if (!differ) continue;
        GameObject* object = Target_To_Live_Object(Target(bytes[0] | (bytes[1] << 8)));
        // A target with no live object is passed over. The flag is true up to the first successful
        // Select and false for the later ones.
        if (object && object->Select()) Group_Voice_Flag = false;
    }
    Group_Voice_Flag = true;
    MapScreen.Paint();
}

void Playback_Step()
{
    if (Keyboard::Check()) {
        const uint16_t key = uint16_t(Keyboard::Get());
        if (key == KEY_ESCAPE || AttractMode) {
            GameActive = 0;
            return;
        }
    }
    int x = 0, y = 0;
    platform::Get_Cursor_Position(&x, &y);
    // On frame 0 the remembered position is still from before this playback, so it is only stored,
    // not compared.
    if (AttractMode && Frame > 0 && (x != LastMouseX || y != LastMouseY)) {
        GameActive = 0;
        return;
    }
    LastMouseX = x;
    LastMouseY = y;

    // A live single-player game never draws the CRC's value, so neither
    // does its replay.
    const bool multiplayer = GameType != 0;
    if (multiplayer) {
        Compute_Game_CRC();
        // Stored ahead of the early returns below, so frames without an event block get their CRC
        // too. The slot repeats every 32 frames: frame 33 uses slot 1.
        LockStep.CRCHistory[Frame & 31] = GameCRC;
        if (Frame == 0) return;
        // Under protocol 2 only multiples of SendRate have a block: with a rate of 3, frames 3, 6
        // and 9. Reading on another frame would take the wrong bytes; the test for above 0 guards
        // the division.
        if (CommProtocol == 2 && SendRate > 0 && Frame % SendRate != 0) return;
    }

    uint32_t count = 0;
    if (!Read32(count)) {
        GameActive = 0;
        return;
    }
    for (int32_t i = 0; i < int32_t(count); ++i) {
        GameEvent event;
        if (RecordFile.Read(event.Bytes, GameEvent::SIZE) != GameEvent::SIZE) {
            GameActive = 0;
            return;
        }
        // The mark is cleared so that the event counts as still to be run.
        event.Set_Executed(false);
        DoList.Add(event);
    }
    if (!multiplayer) {
        Execute_DoList_Single();
    } else if (!Execute_DoList(nullptr)) {
        GameActive = 0;
        return;
    }
    // Comes after execution, so the events just run leave the ring before the next block is added.
    Clean_DoList();
}
