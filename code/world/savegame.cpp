/*
 * Saves the running game to a numbered file and loads it back. A save turns the links between
 * objects into numbers, builds the file in memory, writes it under a scratch name, turns the
 * numbers back into pointers and then renames the file. A load empties the world, reads the
 * sections in the order they were written and leaves numbers where pointers belong until
 * World_Codes_Live has checked them; Unswizzle_Loaded then decodes them. The layout is spelled out
 * once for writing and once for reading, so both sides must change together. A load refused after
 * the world was emptied ends in Drop_World, and Refusal names the stage it had reached.
 */
#include "code/world/savegame.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <vector>

#include "code/interface/mouse.h"
#include "code/shell/globals.h"
#include "code/world/aircraft.h"
#include "code/world/aircrafttype.h"
#include "code/world/anim.h"
#include "code/world/baselist.h"
#include "code/world/building.h"
#include "code/world/buildingtype.h"
#include "code/world/bullet.h"
#include "code/world/factory.h"
#include "code/world/house.h"
#include "code/world/infantry.h"
#include "code/world/infantrytype.h"
#include "code/world/logic.h"
#include "code/world/objectimage.h"
#include "code/world/overlay.h"
#include "code/world/scenario.h"
#include "code/world/smudge.h"
#include "code/world/target.h"
#include "code/world/team.h"
#include "code/world/teamtype.h"
#include "code/world/template.h"
#include "code/world/terrain.h"
#include "code/world/trigger.h"
#include "code/world/unit.h"
#include "code/world/unittype.h"
#include "library/endian.h"
#include "library/file.h"
#include "library/misc.h"
#include "library/shell.h"
#include "library/video/shapecache.h"
#include "platform/file.h"

namespace {

// The sum of Put_Cell_Image's fields: 4 bytes of flags, 8 single bytes, 4 for the occupant, 3
// times 4 for the overlappers, 1 of occupancy bits, 3 of padding and 1 for the land, 33 in all.
constexpr int32_t CELL_IMAGE_SIZE = 33;
// Part of the file format: Put_Screen_Image refuses a save whose fields run past it, so a new
// screen field needs room here and a matching read.
constexpr int32_t SCREEN_IMAGE_SIZE = 1686;
// A cell with this flag has four more bytes after its image, the trigger's number. Writer and
// reader both decide by the flag, so the two must agree or every later record is read out of step.
constexpr uint32_t CELL_HAS_TRIGGER = 0x10;
constexpr uint32_t CELL_TRANSIENT = 0x03;
// Stands in the theater byte for "none"; real theaters must stay below it.
constexpr uint8_t NO_THEATER = 255;
// Years of play; what lies above it would overflow the timers that count from it.
constexpr uint32_t FRAME_MAX = 0x3FFFFFFF;
// The save is built under this name and takes the slot's name once it is complete, so a write that
// fails halfway leaves the slot's earlier file as it was.
constexpr const char* SCRATCH_NAME = "SAVEGAME.NEW";
// No world writes more; a file claiming more is not a saved game.
constexpr int32_t SAVE_FILE_MAX = 64 << 20;

// A saved game held whole in memory: the records move a few bytes at a
// time, the disk sees one read at Open and one write at Close.
class SaveGameFile final : public BasicFile {
public:
    explicit SaveGameFile(const char* name) : BasicFile(name) {}

    // Bit 2 of rights selects writing. A write starts with an empty buffer; a read pulls the whole
    // file in at once and closes it again if it is larger than SAVE_FILE_MAX.
    int Open(int rights = 1) override
    {
        Bytes.clear();
        Loaded.reset();
        LoadedSize = 0;
        At = 0;
        Writing = (rights & 2) != 0;
        if (!BasicFile::Open(rights)) return 0;
        if (Writing) return 1;
        const int32_t size = BasicFile::Size();
        if (size > SAVE_FILE_MAX) {
            BasicFile::Close();
            return 0;
        }
        // Read straight into unfilled room: zeroing it first costs as much as the read.
        Loaded.reset(size > 0 ? new (std::nothrow) uint8_t[size_t(size)] : nullptr);
        // A failed allocation or read leaves LoadedSize at 0. Open still reports success then, and
        // the first field asked for fails instead.
        const int32_t got = Loaded ? BasicFile::Read(Loaded.get(), size) : 0;
        LoadedSize = got > 0 ? got : 0;
        return 1;
    }
    int32_t Read(void* buffer, int32_t length) override
    {
        // Seek may put At beyond the loaded bytes, so the position is tested before the
        // subtraction below, which would otherwise give a negative count.
        if (length <= 0 || !buffer || At >= LoadedSize) return 0;
        const int32_t count = Min(length, LoadedSize - At);
        std::memcpy(buffer, Loaded.get() + At, size_t(count));
        At += count;
        return count;
    }
    // The next length bytes where they lie, or null (and nothing taken) when
    // fewer are left.
    const uint8_t* Take(int32_t length)
    {
        // Compares against what is left rather than adding At and length, so a huge length can't
        // overflow. The pointer handed out lies in Loaded and dies with Close or the next Open.
        if (length < 0 || At > LoadedSize || length > LoadedSize - At) return nullptr;
        const uint8_t* bytes = Loaded.get() + At;
        At += length;
        return bytes;
    }
    int32_t Write(const void* buffer, int32_t length) override
    {
        if (!Writing || !Is_Open() || length <= 0 || !buffer) return 0;
        // Seek keeps At within SAVE_FILE_MAX, so this difference is not negative and the sum At +
        // length on the next line can't overflow.
        if (length > SAVE_FILE_MAX - At) return 0;
        // Grows but does not shrink: writing 4 bytes at position 100 of a 5000-byte buffer
        // replaces them and keeps the rest. Save_Map_Section relies on this to fill in its cell
        // count afterwards. A gap left by seeking past the end becomes zeros.
        if (size_t(At + length) > Bytes.size()) Bytes.resize(size_t(At + length));
        std::memcpy(Bytes.data() + At, buffer, size_t(length));
        At += length;
        return length;
    }
    int32_t Seek(int32_t offset, int whence = 0) override
    {
        if (!Is_Open()) return -1;
        // The usual whence values: 1 counts from the current position, 2 from the end, anything
        // else from the start. The sum is made in 64 bits so that it can be range-checked before
        // it is narrowed.
        const int64_t base = whence == 1 ? At : whence == 2 ? int64_t(Size()) : 0;
        const int64_t to = base + offset;
        if (to < 0 || to > SAVE_FILE_MAX) return -1;
        At = int32_t(to);
        return At;
    }
    // While writing, the size is what has been gathered so far, as nothing reaches the disk before
    // Close.
    int32_t Size() override { return Writing ? int32_t(Bytes.size()) : LoadedSize; }
    // A save is complete only when every byte reached the disk.
    int Close() override
    {
        // Closing twice is harmless but reports failure, so a writer must take its answer from the
        // first Close.
        if (!Is_Open()) return 0;
        bool good = true;
        if (Writing && !Bytes.empty()) {
            good = BasicFile::Write(Bytes.data(), int32_t(Bytes.size())) == int32_t(Bytes.size());
        }
        // The file is closed even when the write fell short; both results must be good for the
        // save to count.
        const int closed = BasicFile::Close();
        Bytes.clear();
        Loaded.reset();
        LoadedSize = 0;
        At = 0;
        return good && closed;
    }

private:
    std::vector<uint8_t> Bytes;
    std::unique_ptr<uint8_t[]> Loaded;
    int32_t LoadedSize = 0;
    // Shared by Read, Take, Write and Seek. Seek may leave it past the end of the data, but not
    // past SAVE_FILE_MAX.
    int32_t At = 0;
    bool Writing = false;
};

// A short write counts as a failure, so callers can chain these with && and stop at the first one.
bool Put(BasicFile& file, const void* bytes, int32_t size) { return file.Write(bytes, size) == size; }
// Readers take the file's own class, so that a saved game's buffer is read
// without a virtual call per field.
template <class File>
bool Get(File& file, void* bytes, int32_t size)
{
    return file.Read(bytes, size) == size;
}

// A little-endian number of 1, 2 or 4 bytes.
bool Put_Number(BasicFile& file, uint32_t value, int32_t size)
{
    // Room for the largest size, so size must not exceed 4. The low byte goes first whatever the
    // machine's own order: 0x1234 with size 2 is written as 34 12.
    uint8_t bytes[4];
    for (int32_t i = 0; i < size; ++i) bytes[i] = uint8_t(value >> (8 * i));
    return Put(file, bytes, size);
}

template <class File>
bool Get_Number(File& file, uint32_t& value, int32_t size)
{
    uint8_t bytes[4];
    // On a short read value is left as it was, so callers must not use it after a false.
    if (!Get(file, bytes, size)) return false;
    value = 0;
    for (int32_t i = 0; i < size; ++i) value |= uint32_t(bytes[i]) << (8 * i);
    return true;
}

bool Put32(BasicFile& file, uint32_t value) { return Put_Number(file, value, 4); }
bool Put16(BasicFile& file, uint16_t value) { return Put_Number(file, value, 2); }
template <class File>
bool Get32(File& file, uint32_t& value)
{
    return Get_Number(file, value, 4);
}

template <class File>
bool Get16(File& file, uint16_t& value)
{
    // Set by Get_Number on success alone, and read below only after that.
    uint32_t wide;
    if (!Get_Number(file, wide, 2)) return false;
    value = uint16_t(wide);
    return true;
}

bool Put8(BasicFile& file, uint8_t value) { return Put(file, &value, 1); }
template <class File>
bool Get8(File& file, uint8_t& value)
{
    return Get(file, &value, 1);
}

// The mission's score words, each little-endian, in their record order.
bool Save_Score(BasicFile& file)
{
    for (auto word : SCORE_WORDS) {
        if (!Put32(file, uint32_t(ScoreRecord.*word))) return false;
    }
    return true;
}

template <class File>
bool Load_Score(File& file)
{
    // Words go into ScoreRecord as they arrive, so a file that ends midway leaves a mix of old and
    // new; the caller then refuses the whole load.
    for (auto word : SCORE_WORDS) {
        uint32_t value;
        if (!Get32(file, value)) return false;
        ScoreRecord.*word = int32_t(value);
    }
    return true;
}

// A text field: its fixed bytes, always terminated once read.
template <class File>
bool Get_Text(File& file, char* text, int32_t size)
{
    // size must be at least 1. A short read may already have filled part of text, which is why
    // Read_Game_Globals reads into a local buffer first.
    if (!Get(file, text, size)) return false;
    text[size - 1] = '\0';
    return true;
}

// -1 is an unset waypoint; anything else must be a cell of the grid, since it will be used as an
// index.
bool Waypoint_Legal(int16_t cell) { return cell == -1 || (cell >= 0 && cell < MAP_CELL_TOTAL); }

// The cells whose records hold an occupant, an overlapper or a trigger, in
// the file's order: every other cell is blank once read, so the checks and
// the decoding after the read visit only these.
struct LinkedCells {
    // Only the first Count entries mean anything; the rest are not initialised. Listed keeps a
    // cell from being entered twice, so the array can't overflow however often a file repeats a
    // cell.
    uint16_t Cell[MAP_CELL_TOTAL];
    int32_t Count = 0;
    uint8_t Listed[MAP_CELL_TOTAL] = {};
};

bool Has_Links(const MapCell& cell)
{
    // Works on pointers and on undecoded numbers alike, as both are zero when there is nothing.
    // The flag alone is enough, so that a cell with a trigger and no objects is still decoded.
    return cell.OccupierPtr || cell.Overlapper[0] || cell.Overlapper[1] || cell.Overlapper[2] ||
           (cell.Flags & CELL_HAS_TRIGGER);
}

// ---------------------------------------------------------------- the numbers a file may name

// Every number is checked against what the file brought before any is
// turned back into a pointer: a number that names no live slot would
// become a pointer to freed memory.
bool Live_Object_Code(uint32_t code)
{
    // Zero is "no object" and passes. Callers for which a link is compulsory, such as
    // Layer_Codes_Live, test for zero themselves.
    if (code == 0) return true;
    // The range test comes first because narrowing to Target would drop the high bits: 0x10005
    // would be looked up as 5 and could pass as somebody else's number.
    return code <= 0xFFFF && Target_To_Live_Object(Target(code)) != nullptr;
}

bool Live_Techno_Code(uint32_t code)
{
    if (code == 0) return true;
    return code <= 0xFFFF && Target_To_Techno(Target(code)) != nullptr;
}

bool Live_Foot_Code(uint32_t code)
{
    if (code == 0) return true;
    const TargetKind kind = Target_Kind(Target(code));
    // The kind above may come from a narrowed code, but Live_Techno_Code refuses anything over
    // 0xFFFF. Buildings are technos too, so the kind test is what keeps one out of a team's member
    // chain.
    return Live_Techno_Code(code) &&
           (kind == TargetKind::Vehicle || kind == TargetKind::Infantry || kind == TargetKind::Aircraft);
}

template <class T>
bool Live_Slot_Code(uint32_t code, ObjectHeap<T>& heap, TargetKind kind)
{
    if (code == 0) return true;
    // The kind is checked before the slot, or a number of another kind with the same index would
    // pass as a slot of this heap.
    return code <= 0xFFFF && Target_Kind(Target(code)) == kind && heap.Is_Slot_Used(Target_Index(Target(code)));
}

bool Live_Trigger_Code(uint32_t code) { return Live_Slot_Code(code, Triggers, TargetKind::Trigger); }
bool Live_Team_Code(uint32_t code) { return Live_Slot_Code(code, Teams, TargetKind::Team); }
bool Live_TeamType_Code(uint32_t code) { return Live_Slot_Code(code, TeamTypes, TargetKind::TeamType); }
// House links are coded by house type, not by target number, so 0 is a type like the others and
// gets no free pass: the file must have brought that house.
bool Live_House_Code(uint32_t code) { return code < uint32_t(HOUSE_TYPE_COUNT) && House::Find_By_Type(int(code)); }

bool Object_Codes_Live(const GameObject& object)
{
    // The three checks build on each other as the classes do: object links first, then the
    // techno's, then the foot's. A new saved link belongs in the check of the class that holds it,
    // or it is decoded unchecked.
    return Live_Object_Code(Pointer_Code(object.Next)) && Live_Trigger_Code(Pointer_Code(object.Trigger));
}

bool Techno_Codes_Live(const TechnoObject& object)
{
    return Object_Codes_Live(object) && Live_Techno_Code(Pointer_Code(object.Radio)) &&
           Live_House_Code(Pointer_Code(object.House)) && Live_Object_Code(Pointer_Code(object.Cargo.CargoHead));
}

bool Foot_Codes_Live(const FootObject& object)
{
    return Techno_Codes_Live(object) && Live_Team_Code(Pointer_Code(object.Team)) &&
           Live_Foot_Code(Pointer_Code(object.NextMember));
}

template <class T, class Check>
bool All_Live(ObjectHeap<T>& heap, Check check)
{
    // Walks live objects by position rather than by slot. An empty heap passes.
    for (int32_t i = 0; i < heap.Count(); ++i) {
        if (!check(*heap.Live_Object(i))) return false;
    }
    return true;
}

bool Layer_Codes_Live(const Layer& layer)
{
    for (int32_t i = 0; i < layer.Count(); ++i) {
        // A layer entry must name an object. Zero is refused here although Live_Object_Code
        // accepts it, since an entry would decode to null.
        const uint32_t code = Pointer_Code(layer[i]);
        if (code == 0 || !Live_Object_Code(code)) return false;
    }
    return true;
}

bool World_Codes_Live(const LinkedCells& linked)
{
    // Must run after the heaps are loaded and before anything is decoded: it reads the links as
    // numbers and asks the heaps whether the slots they name are in use.
    for (int32_t i = 0; i < linked.Count; ++i) {
        const int32_t cell = linked.Cell[i];
        const MapCell& here = MapScreen[cell];
        if (!Live_Object_Code(Pointer_Code(here.OccupierPtr))) return false;
        for (GameObject* over : here.Overlapper) {
            if (!Live_Object_Code(Pointer_Code(over))) return false;
        }
        if ((here.Flags & CELL_HAS_TRIGGER) && !Live_Trigger_Code(Pointer_Code(CellTriggers[cell]))) return false;
    }
    if (!Live_Object_Code(Pointer_Code(MapScreen.PendingObject))) return false;
    if (!All_Live(TeamTypes, [](TeamType&) { return true; })) return false;
    if (!All_Live(Teams, [](Team& team) {
            // A team can't be without its type, so 0 is refused for Class, while Member may be 0
            // for an empty team.
            return Pointer_Code(team.Class) != 0 && Live_TeamType_Code(Pointer_Code(team.Class)) &&
                   Live_House_Code(Pointer_Code(team.House)) && Live_Foot_Code(Pointer_Code(team.Member));
        })) {
        return false;
    }
    if (!All_Live(Triggers, [](Trigger& trigger) { return Live_TeamType_Code(Pointer_Code(trigger.Team)); })) {
        return false;
    }
    if (!All_Live(Aircraft, Foot_Codes_Live) || !All_Live(Infantry, Foot_Codes_Live) ||
        !All_Live(Units, Foot_Codes_Live)) {
        return false;
    }
    if (!All_Live(Buildings, [](Building& building) {
            const uint32_t factory = Pointer_Code(building.Factory);
            // A building's factory is coded as slot plus one, so that 0 can mean none: code 1 is
            // slot 0, code 8 is slot 7.
            return Techno_Codes_Live(building) && (factory == 0 || Factories.Is_Slot_Used(int32_t(factory) - 1));
        })) {
        return false;
    }
    if (!All_Live(Anims, [](Anim& anim) {
            return Object_Codes_Live(anim) && Live_Object_Code(Pointer_Code(anim.Object));
        })) {
        return false;
    }
    if (!All_Live(Bullets, [](Bullet& bullet) {
            return Object_Codes_Live(bullet) && Live_Techno_Code(Pointer_Code(bullet.Payback));
        })) {
        return false;
    }
    auto ground = [](GameObject& object) { return Object_Codes_Live(object); };
    if (!All_Live(Overlays, ground) || !All_Live(Smudges, ground) || !All_Live(Templates, ground) ||
        !All_Live(Terrains, ground)) {
        return false;
    }
    if (!Layer_Codes_Live(Logic)) return false;
    for (const Layer& layer : MapScreen.Layers) {
        if (!Layer_Codes_Live(layer)) return false;
    }
    // The selection was filled by Read_Game_Globals with raw numbers. Like a layer entry, a
    // selected one must name a live object.
    for (int32_t i = 0; i < SelectedObjects.Used_Count(); ++i) {
        const uint32_t code = Pointer_Code(SelectedObjects[i]);
        if (code == 0 || !Live_Object_Code(code)) return false;
    }
    return Live_House_Code(Pointer_Code(PlayerHouse));
}

// Once decoded, no chain may run in a circle: the occupants of a cell, a
// cargo hold, a team's members.
bool Chain_Ends(GameObject* head, int32_t limit)
{
    // A chain without a loop can't be longer than the number of live objects. With a limit of 3, a
    // chain of three ends after step 3, while a loop reaches step 4 and is refused.
    for (int32_t steps = 0; head; head = head->Next) {
        if (++steps > limit) return false;
    }
    return true;
}

// Follows real pointers, so it may run only after Unswizzle_Loaded and after every number was
// found live.
bool Chains_End(const LinkedCells& linked)
{
    // The live objects of all the kinds together. It is looser than needed for a team's members,
    // but still ends the walk round a loop.
    const int32_t limit = Units.Count() + Infantry.Count() + Aircraft.Count() + Buildings.Count() +
                          Terrains.Count() + Bullets.Count() + Anims.Count() + Overlays.Count() + Smudges.Count() +
                          Templates.Count();
    for (int32_t i = 0; i < linked.Count; ++i) {
        if (!Chain_Ends(MapScreen[linked.Cell[i]].OccupierPtr, limit)) return false;
    }
    auto cargo = [limit](TechnoObject& object) { return Chain_Ends(object.Cargo.CargoHead, limit); };
    if (!All_Live(Units, cargo) || !All_Live(Aircraft, cargo) || !All_Live(Buildings, cargo) ||
        !All_Live(Infantry, cargo)) {
        return false;
    }
    return All_Live(Teams, [limit](Team& team) {
        int32_t steps = 0;
        for (FootObject* member = team.Member; member; member = member->NextMember) {
            if (++steps > limit) return false;
        }
        return true;
    });
}

// A contact is always held by both ends; a one-sided one would leave the
// other end pointing at a freed object once the first is deleted.
bool Contacts_Mutual()
{
    // Compares decoded pointers, so it too must wait for Unswizzle_Loaded. An object with no
    // contact passes.
    auto mutual = [](TechnoObject& object) { return !object.Radio || object.Radio->Radio == &object; };
    return All_Live(Units, mutual) && All_Live(Aircraft, mutual) && All_Live(Buildings, mutual) &&
           All_Live(Infantry, mutual);
}

// ---------------------------------------------------------------- the map section

template <class T>
bool Held_By(ObjectHeap<T>& heap, const GameObject* object)
{
    // The object may already be dead, so it is not looked into: its address gives a slot, and the
    // slot must be in use and hold that same address.
    const int32_t slot = heap.Index_Of(object);
    return heap.Is_Slot_Used(slot) && static_cast<const GameObject*>(heap.Slot_Object(slot)) == object;
}

// A mark that a dead object left behind (an overlap entry, say) names no
// object: it is written as none rather than followed, or the file would name
// a slot that is not live and be refused.
GameObject* Object_Code(const GameObject* object)
{
    if (!object) return nullptr;
    // The kinds that may be linked from a cell or be the object in hand. Overlays, smudges and
    // templates are not asked, so a pointer to one of those would be written as none.
    const bool live = Held_By(Units, object) || Held_By(Infantry, object) || Held_By(Aircraft, object) ||
                      Held_By(Buildings, object) || Held_By(Terrains, object) || Held_By(Bullets, object) ||
                      Held_By(Anims, object);
    // The object is asked for its number only once a heap has vouched for it. The result is a
    // number dressed as a pointer and must not be followed.
    return live ? Code_Pointer<GameObject>(object->Target_Number()) : nullptr;
}

void Put_Cell_Image(const MapCell& cell, uint8_t* bytes)
{
    // The offsets that Get_Cell_Image reads by hand: flags at 0, the eight single bytes at 4 to
    // 11, the occupant at 12, the overlappers at 16, 20 and 24, occupancy bits at 28, padding at
    // 29 to 31, land at 32. Moving a field here means moving it there.
    ImageWriter out(bytes, CELL_IMAGE_SIZE);
    out.U32(cell.Flags);
    out.U8(cell.TType);
    out.U8(cell.TIcon);
    out.U8(cell.Overlay);
    out.U8(cell.OverlayData);
    out.U8(cell.Smudge);
    out.U8(cell.SmudgeData);
    out.U8(cell.Owner);
    out.U8(cell.SecondOwner);
    // The link is coded on the way into the image; the cell itself keeps its pointer, so a save
    // has nothing to restore on the map.
    out.U32(Pointer_Code(Object_Code(cell.OccupierPtr)));
    for (GameObject* over : cell.Overlapper) out.U32(Pointer_Code(Object_Code(over)));
    out.U8(cell.OccupyFlags);
    out.U8(0);
    out.U8(0);
    out.U8(0);
    out.U8(cell.Land);
}

// At fixed offsets: a grid's worth of cells is read on every load.
bool Get_Cell_Image(MapCell& cell, const uint8_t* bytes)
{
    cell.Flags = Get_LE32(bytes);
    cell.TType = bytes[4];
    cell.TIcon = bytes[5];
    cell.Overlay = bytes[6];
    cell.OverlayData = bytes[7];
    cell.Smudge = bytes[8];
    cell.SmudgeData = bytes[9];
    cell.Owner = bytes[10];
    cell.SecondOwner = bytes[11];
    // From here until Unswizzle_Cells the links hold numbers. Nothing may follow them in between.
    cell.OccupierPtr = Code_Pointer<GameObject>(Get_LE32(bytes + 12));
    for (int i = 0; i < 3; ++i) cell.Overlapper[i] = Code_Pointer<GameObject>(Get_LE32(bytes + 16 + 4 * i));
    cell.OccupyFlags = bytes[28];
    cell.Land = bytes[32];
    // These bytes index type tables, where 255 means none. Land has no such value and must lie
    // inside its table.
    const bool template_ok = cell.TType == 255 || cell.TType < TEMPLATE_TYPE_COUNT;
    const bool overlay_ok = cell.Overlay == 255 || cell.Overlay < OVERLAY_TYPE_COUNT;
    const bool smudge_ok = cell.Smudge == 255 || cell.Smudge < SMUDGE_TYPE_COUNT;
    const bool owner_ok = cell.Owner == 255 || cell.Owner < HOUSE_TYPE_COUNT;
    return template_ok && overlay_ok && smudge_ok && owner_ok && cell.Land < LAND_COUNT;
}

// A cell is written when it differs from an empty one in anything the game
// keeps: every flag but the radar's queue mark and the placement cursor
// (so a lone waypoint mark or flag stays), its template, overlay, smudge,
// owner, occupancy bits, occupant or overlappers.
bool Cell_Worth_Saving(const MapCell& cell)
{
    // A record costs 39 bytes, 43 with a trigger, so blank cells are left out. The loader relies
    // on the emptied world for those.
    return cell.TType != 255 || cell.Overlay != 255 || cell.Smudge != 255 || cell.Owner != 255 ||
           (cell.Flags & ~CELL_TRANSIENT) != 0 || cell.OccupyFlags != 0 || cell.OccupierPtr || cell.Overlapper[0] ||
           cell.Overlapper[1] || cell.Overlapper[2];
}

void Put_Radar_Image(const GameMouse& screen, ImageWriter& out);
void Put_Power_Image(const GameMouse& screen, ImageWriter& out);

// The sidebar, its strips, the tab bar and the help tip.
void Put_Panel_Image(const GameMouse& screen, ImageWriter& out)
{
    // Get_Panel_Image takes the same values back in the same order and widths. The images carry no
    // field names, so one value added on one side alone shifts everything behind it.
    for (int32_t value : {screen.SidebarX, screen.SidebarY, screen.SidebarWidth, screen.PanelWidth, screen.PanelHeight,
                          screen.TopOffset, screen.Margin, screen.RowsShown}) {
        out.U32(uint32_t(value));
    }
    for (const SidebarStrip& strip : screen.Column) {
        out.U16(uint16_t(strip.FlashCount));
        out.U8(strip.FlashCountdown);
        out.U8(strip.FlashRate);
        for (int32_t value : {strip.FlashEntry, strip.IconWidth, strip.IconHeight, strip.ColumnPitch, strip.IconXOffset,
                              strip.ButtonSpacing, strip.X, strip.Y, strip.ColumnId}) {
            out.U32(uint32_t(value));
        }
        out.U8(strip.Flags);
        for (int32_t value : {strip.TopIndex, strip.PendingSteps, strip.SlideOffset, strip.EntryCount}) {
            out.U32(uint32_t(value));
        }
        // Type ids and factory slots both fit 16 bits; the image has no room for more.
        for (const SidebarStrip::Entry& entry : strip.Entries) {
            out.U16(uint16_t(entry.Id));
            out.U8(entry.Kind);
            out.U16(uint16_t(entry.Factory));
        }
    }
    out.U8(screen.SidebarFlags);
    out.U32(uint32_t(screen.Credits.Target));
    out.U32(uint32_t(screen.Credits.Shown));
    out.U8(screen.Credits.Flags);
    out.U32(uint32_t(screen.Credits.Countdown));
    out.U8(screen.TabFlags);
    out.U32(uint32_t(screen.TabWidth));
    out.U32(uint32_t(screen.TabHeight));
    out.U8(screen.HelpFlags);
    for (int32_t value : {screen.Cost, screen.RequestX, screen.RequestY, screen.TipX, screen.TipY, screen.TextWidth,
                          screen.TextNumber, screen.TextColour}) {
        out.U32(uint32_t(value));
    }
}

// An entry of a kind the strips never hold, an id outside its table or a
// factory that is not a live job would be looked up blindly every frame.
bool Strip_Entry_Legal(const SidebarStrip::Entry& entry)
{
    // -1 means that no factory works on the entry. Whether another number names a live one can't
    // be told yet, as the heaps come later in the file; Strip_Factories_Live asks then.
    if (entry.Factory < -1) return false;
    if (entry.Kind == PRODUCE_SPECIAL) return entry.Id >= SPECIAL_ION_CANNON && entry.Id <= SPECIAL_AIR_STRIKE;
    if (entry.Kind != 2 && entry.Kind != 4 && entry.Kind != 6 && entry.Kind != 8) return false;
    return Type_From_Kind(entry.Kind, entry.Id) != nullptr;
}

// Once the heaps are in: each job an entry names is a live factory.
bool Strip_Factories_Live()
{
    // Here the slot is stored as it is, with -1 for none, unlike a building's link, which holds
    // slot plus one. Only entries below EntryCount count; Get_Panel_Image has already kept that
    // within the array.
    for (const SidebarStrip& strip : MapScreen.Column) {
        for (int32_t i = 0; i < strip.EntryCount; ++i) {
            const int32_t factory = strip.Entries[i].Factory;
            if (factory != -1 && !Factories.Is_Slot_Used(factory)) return false;
        }
    }
    return true;
}

// Far beyond any screen, yet small enough that no placement sum overflows.
constexpr int32_t STRIP_SPAN_MAX = 0x7FFF;

bool Get_Panel_Image(GameMouse& screen, ImageReader& in)
{
    for (int32_t* value : {&screen.SidebarX, &screen.SidebarY, &screen.SidebarWidth, &screen.PanelWidth,
                           &screen.PanelHeight, &screen.TopOffset, &screen.Margin, &screen.RowsShown}) {
        *value = in.I32();
    }
    // A bad value is remembered rather than returned at once, so that the reader moves over the
    // whole panel and the fields behind it are read from their proper places.
    bool sane = true;
    for (SidebarStrip& strip : screen.Column) {
        strip.FlashCount = int16_t(in.U16());
        strip.FlashCountdown = in.U8();
        strip.FlashRate = in.U8();
        strip.FlashEntry = in.I32();
        // The strip's buttons and icons are placed by sums of its geometry,
        // in this load and the next: a refused one never reaches the strip.
        int32_t* const geometry[] = {&strip.IconWidth, &strip.IconHeight, &strip.ColumnPitch, &strip.IconXOffset,
                                     &strip.ButtonSpacing, &strip.X, &strip.Y};
        int32_t read[std::size(geometry)];
        bool placed = true;
        // All seven values are read even after a bad one, to keep the reader in step. They reach
        // the strip together or not at all.
        for (int32_t& value : read) {
            value = in.I32();
            placed = placed && value >= 0 && value <= STRIP_SPAN_MAX;
        }
        for (size_t i = 0; placed && i < std::size(geometry); ++i) *geometry[i] = read[i];
        sane = sane && placed;
        strip.ColumnId = in.I32();
        strip.Flags = in.U8();
        for (int32_t* value : {&strip.TopIndex, &strip.PendingSteps, &strip.SlideOffset, &strip.EntryCount}) {
            *value = in.I32();
        }
        for (SidebarStrip::Entry& entry : strip.Entries) {
            entry.Id = int16_t(in.U16());
            entry.Kind = in.U8();
            entry.Factory = int16_t(in.U16());
        }
        // TopIndex must name an entry, except that an empty strip has it at 0. The range of
        // EntryCount is settled here, before the loop below uses it as an index limit.
        sane = sane && strip.EntryCount >= 0 && strip.EntryCount <= STRIP_ENTRY_MAX && strip.TopIndex >= 0 &&
               (strip.TopIndex < strip.EntryCount || strip.TopIndex == 0) && strip.SlideOffset >= 0 &&
               strip.SlideOffset <= 48 && (strip.ColumnId == 0 || strip.ColumnId == 1);
        // Stops at the first illegal entry. Slots beyond EntryCount are read but not judged, as
        // they are not in use.
        for (int32_t i = 0; sane && i < strip.EntryCount; ++i) sane = Strip_Entry_Legal(strip.Entries[i]);
    }
    // The column numbers must match their places: the first strip is 0 and the second 1.
    sane = sane && screen.Column[0].ColumnId == 0 && screen.Column[1].ColumnId == 1;
    screen.SidebarFlags = in.U8();
    screen.Credits.Target = in.I32();
    screen.Credits.Shown = in.I32();
    screen.Credits.Flags = in.U8();
    screen.Credits.Countdown = in.I32();
    screen.TabFlags = in.U8();
    screen.TabWidth = in.I32();
    screen.TabHeight = in.I32();
    screen.HelpFlags = in.U8();
    for (int32_t* value : {&screen.Cost, &screen.RequestX, &screen.RequestY, &screen.TipX, &screen.TipY,
                           &screen.TextWidth, &screen.TextNumber, &screen.TextColour}) {
        *value = in.I32();
    }
    return sane;
}

// False when the fields outgrow the image, which the file format fixes.
bool Put_Screen_Image(const GameMouse& screen, uint8_t* bytes)
{
    // Get_Screen_Image is the mirror of this list, down to the words it skips. Values the load
    // doesn't take back are still written, to keep the layout.
    ImageWriter out(bytes, SCREEN_IMAGE_SIZE);
    // The cell vector: virtual table, cells (a buffer, rebuilt), count, flags.
    out.U32(0);
    out.U32(0);
    out.U32(uint32_t(screen.Count()));
    out.U8(0);
    out.U32(screen.RedrawFlags);
    out.U32(uint32_t(screen.MapCellX));
    out.U32(uint32_t(screen.MapCellY));
    out.U32(uint32_t(screen.MapCellWidth));
    out.U32(uint32_t(screen.MapCellHeight));
    out.U32(uint32_t(screen.TotalValue));
    out.U32(uint32_t(screen.XSize));
    out.U32(uint32_t(screen.YSize));
    out.U32(uint32_t(screen.Size));
    for (int16_t cell : screen.GrowthList) out.U16(uint16_t(cell));
    out.U32(uint32_t(screen.GrowthCount));
    for (int16_t cell : screen.SpreadList) out.U16(uint16_t(cell));
    out.U32(uint32_t(screen.SpreadCount));
    out.U16(uint16_t(screen.ScanPosition));
    out.U8(screen.ScanFlags);
    out.U32(uint32_t(screen.Theater));
    out.U32(screen.TacticalCoord);
    out.U32(uint32_t(screen.TacLeptonWidth));
    out.U32(uint32_t(screen.TacLeptonHeight));
    // The three layers travel in their own section; here they are buffers.
    for (int i = 0; i < DISPLAY_LAYER_COUNT; ++i) {
        // Five words for each layer, written as zeros and skipped by the reader.
        for (int word = 0; word < 5; ++word) out.U32(0);
    }
    for (int16_t cell : screen.Waypoints) out.U16(uint16_t(cell));
    for (int16_t cell : screen.ViewBookmarks) out.U16(uint16_t(cell));
    // Coded through Object_Code like a cell's links, so the live screen keeps its pointer during a
    // save.
    out.U32(Pointer_Code(Object_Code(screen.PendingObject)));
    out.U32(0);  // the placement type follows from the object
    out.U8(screen.PendingHouse);
    for (int16_t offset : screen.PlacementList) out.U16(uint16_t(offset));
    out.U8(screen.PlacementAllowed);
    out.U16(uint16_t(screen.CursorCell));
    out.U16(uint16_t(screen.CursorOffset));
    out.U32(uint32_t(screen.TacPixelX));
    out.U32(uint32_t(screen.TacPixelY));
    out.U32(screen.DesiredTacticalCoord);
    out.U8(screen.DisplayFlags);
    out.U32(uint32_t(screen.BandX1));
    out.U32(uint32_t(screen.BandY1));
    out.U32(uint32_t(screen.BandX2));
    out.U32(uint32_t(screen.BandY2));
    Put_Radar_Image(screen, out);
    Put_Power_Image(screen, out);
    Put_Panel_Image(screen, out);
    out.U32(uint32_t(screen.DefaultShape));
    return out.Position() <= SCREEN_IMAGE_SIZE;
}

// A view of the grid's size whose corner lies in the map area.
bool View_Legal(const GameMouse& screen, Coord corner)
{
    // A coordinate packs x into the low 16 bits and y into the high 16, 256 units to a cell.
    // 0x01800240 gives x = 576, which is cell 2 plus 64, and y = 384, cell 1 plus 128. The corner
    // may lie exactly on the far edge of the map area.
    const int32_t x = uint16_t(corner), y = uint16_t(corner >> 16);
    const int32_t limit = MAP_CELL_W * 256;
    return screen.TacLeptonWidth >= 0 && screen.TacLeptonWidth <= limit && screen.TacLeptonHeight >= 0 &&
           screen.TacLeptonHeight <= limit && x >= screen.MapCellX * 256 &&
           x <= (screen.MapCellX + screen.MapCellWidth) * 256 && y >= screen.MapCellY * 256 &&
           y <= (screen.MapCellY + screen.MapCellHeight) * 256;
}

bool List_Legal(const int16_t* list, int32_t count, int32_t max)
{
    // The count is checked against the array's size before the loop trusts it. Entries past the
    // count are left unchecked.
    if (count < 0 || count > max) return false;
    for (int32_t i = 0; i < count; ++i) {
        if (list[i] < 0 || list[i] >= MAP_CELL_TOTAL) return false;
    }
    return true;
}

// The radar's and the power bar's fields. The geometry is this screen's
// and is not taken from the file.
void Put_Radar_Image(const GameMouse& screen, ImageWriter& out)
{
    // The first ten values are this screen's layout, which Get_Radar_Image reads and throws away;
    // they hold their place in the format.
    for (int32_t value : {screen.BoxX, screen.BoxY, screen.BoxWidth, screen.BoxHeight, screen.AreaX, screen.AreaY,
                          screen.AreaWidth, screen.AreaHeight, screen.PairWidth, screen.PairHeight}) {
        out.U32(uint32_t(value));
    }
    out.U32(screen.RadarFlags);
    for (int32_t value : {screen.RadarColumn, screen.RadarRow, screen.RadarCell, screen.PixelX, screen.PixelY,
                          screen.ImageWidth, screen.ViewWidth, screen.ImageHeight, screen.ViewHeight,
                          screen.PlotCount, screen.Zoom}) {
        out.U32(uint32_t(value));
    }
    for (int16_t cell : screen.PlotList) out.U16(uint16_t(cell));
}

bool Get_Radar_Image(GameMouse& screen, ImageReader& in)
{
    for (int i = 0; i < 10; ++i) in.U32();
    screen.RadarFlags = in.U32();
    screen.RadarColumn = in.I32();
    screen.RadarRow = in.I32();
    // The saved cell number is skipped and worked out again below from row and column, so the
    // three can't disagree.
    in.I32();
    screen.PixelX = in.I32();
    screen.PixelY = in.I32();
    screen.ImageWidth = in.I32();
    screen.ViewWidth = in.I32();
    screen.ImageHeight = in.I32();
    screen.ViewHeight = in.I32();
    screen.PlotCount = in.I32();
    screen.Zoom = in.I32();
    for (int16_t& cell : screen.PlotList) cell = int16_t(in.U16());
    // All the radar's words have been read by now, so returning early here leaves the reader where
    // the power bar begins.
    if (screen.Zoom < 1 || screen.Zoom > RADAR_ZOOM_MAX) return false;
    if (screen.RadarColumn < 0 || screen.RadarRow < 0 || screen.ViewWidth < 0 || screen.ViewHeight < 0 ||
        screen.RadarColumn + screen.ViewWidth > MAP_CELL_W || screen.RadarRow + screen.ViewHeight > MAP_CELL_H) {
        return false;
    }
    // The picture must be exactly the view times the zoom: a view 30 cells wide at zoom 3 must
    // come with an image width of 90. The product is made in 64 bits.
    if (int64_t(screen.ViewWidth) * screen.Zoom != screen.ImageWidth ||
        int64_t(screen.ViewHeight) * screen.Zoom != screen.ImageHeight || screen.PixelX < 0 || screen.PixelY < 0 ||
        screen.PixelX > RADAR_ZOOM_MAX || screen.PixelY > RADAR_ZOOM_MAX) {
        return false;
    }
    // Rows times the grid's width plus the column; the checks above keep both inside the grid.
    screen.RadarCell = screen.RadarRow * MAP_CELL_W + screen.RadarColumn;
    return List_Legal(screen.PlotList, screen.PlotCount, RADAR_DOT_MAX);
}

void Put_Power_Image(const GameMouse& screen, ImageWriter& out)
{
    for (int32_t value :
         {screen.BarX, screen.BarY, screen.BarWidth, screen.BarHeight, screen.BarPair1, screen.BarPair2}) {
        out.U32(uint32_t(value));
    }
    out.U8(screen.PowerFlags);
    for (int32_t value : {screen.RecordedDrain, screen.RecordedOutput, screen.DesiredDrainHeight,
                          screen.DesiredOutputHeight, screen.DrainHeight, screen.OutputHeight, screen.DrainWobble,
                          screen.OutputWobble}) {
        out.U32(uint32_t(value));
    }
    out.U16(uint16_t(screen.OutputDirection));
    out.U16(uint16_t(screen.DrainDirection));
}

// A height walks toward its target; pointing away it would never arrive.
bool Walk_Legal(int32_t height, int32_t target, int16_t direction)
{
    // Direction is one step down, none or up. At height 10 with target 14 only 1 is accepted; when
    // the two are equal all three are, since there is nowhere left to walk.
    if (height < 0 || target < 0 || direction < -1 || direction > 1) return false;
    return height == target || direction == (target > height ? 1 : -1);
}

bool Get_Power_Image(GameMouse& screen, ImageReader& in)
{
    // The bar's six layout values are passed over, as the radar's are.
    for (int i = 0; i < 6; ++i) in.U32();
    screen.PowerFlags = in.U8();
    screen.RecordedDrain = in.I32();
    screen.RecordedOutput = in.I32();
    screen.DesiredDrainHeight = in.I32();
    screen.DesiredOutputHeight = in.I32();
    screen.DrainHeight = in.I32();
    screen.OutputHeight = in.I32();
    screen.DrainWobble = in.I32();
    screen.OutputWobble = in.I32();
    screen.OutputDirection = int16_t(in.U16());
    screen.DrainDirection = int16_t(in.U16());
    // Judged after the last read, so a refusal still leaves the reader at the start of the panel.
    return screen.DrainWobble >= 0 && screen.DrainWobble <= POWER_WOBBLE_MAX && screen.OutputWobble >= 0 &&
           screen.OutputWobble <= POWER_WOBBLE_MAX &&
           Walk_Legal(screen.DrainHeight, screen.DesiredDrainHeight, screen.DrainDirection) &&
           Walk_Legal(screen.OutputHeight, screen.DesiredOutputHeight, screen.OutputDirection);
}

// The grid's shape is this build's; anything else is refused before the
// cells are made from it.
bool Get_Screen_Image(GameMouse& screen, const uint8_t* bytes)
{
    ImageReader in(bytes, SCREEN_IMAGE_SIZE);
    // Passes over the 13 bytes of the cell vector: three words and a flag byte. The count in it
    // isn't needed, as the grid's size is checked below.
    in.U32();
    in.U32();
    in.U32();
    in.U8();
    screen.RedrawFlags = in.U32();
    const int32_t x = in.I32();
    const int32_t y = in.I32();
    const int32_t width = in.I32();
    const int32_t height = in.I32();
    const int32_t total = in.I32();
    const int32_t x_size = in.I32();
    const int32_t y_size = in.I32();
    const int32_t size = in.I32();
    // Refused before any of the map's measures are stored, so the screen doesn't take on a shape
    // its cells don't have.
    if (x_size != MAP_CELL_W || y_size != MAP_CELL_H || size != MAP_CELL_TOTAL) return false;
    if (x < 0 || y < 0 || width < 0 || height < 0 || x + width > MAP_CELL_W || y + height > MAP_CELL_H) return false;
    screen.MapCellX = x;
    screen.MapCellY = y;
    screen.MapCellWidth = width;
    screen.MapCellHeight = height;
    screen.TotalValue = total;
    screen.XSize = x_size;
    screen.YSize = y_size;
    screen.Size = size;
    for (int16_t& cell : screen.GrowthList) cell = int16_t(in.U16());
    screen.GrowthCount = in.I32();
    for (int16_t& cell : screen.SpreadList) cell = int16_t(in.U16());
    screen.SpreadCount = in.I32();
    screen.ScanPosition = int16_t(in.U16());
    screen.ScanFlags = in.U8();
    // These lists and the scan position index the grid directly, so a bad one ends the load here.
    // Fail_Read then clears up what has been stored so far.
    if (!List_Legal(screen.GrowthList, screen.GrowthCount, DAVEZOZO_LIST_MAX) ||
        !List_Legal(screen.SpreadList, screen.SpreadCount, DAVEZOZO_LIST_MAX) || screen.ScanPosition < 0 ||
        screen.ScanPosition >= MAP_CELL_TOTAL) {
        return false;
    }
    in.U32();  // the theater: its own byte leads the section
    screen.TacticalCoord = in.U32();
    screen.TacLeptonWidth = in.I32();
    screen.TacLeptonHeight = in.I32();
    for (int i = 0; i < DISPLAY_LAYER_COUNT * 5; ++i) in.U32();
    bool sane = true;
    for (int16_t& cell : screen.Waypoints) {
        cell = int16_t(in.U16());
        sane = sane && Waypoint_Legal(cell);
    }
    for (int16_t& cell : screen.ViewBookmarks) {
        cell = int16_t(in.U16());
        sane = sane && Waypoint_Legal(cell);
    }
    // A number until Unswizzle_Loaded decodes it. The type stays null until then, as it is taken
    // from the object itself.
    screen.PendingObject = Code_Pointer<GameObject>(in.U32());
    in.U32();
    screen.PendingType = nullptr;
    screen.PendingHouse = in.U8();
    for (int16_t& offset : screen.PlacementList) offset = int16_t(in.U16());
    screen.PlacementAllowed = in.U8() != 0;
    screen.CursorCell = int16_t(in.U16());
    screen.CursorOffset = int16_t(in.U16());
    screen.TacPixelX = in.I32();
    screen.TacPixelY = in.I32();
    screen.DesiredTacticalCoord = in.U32();
    screen.DisplayFlags = in.U8();
    screen.BandX1 = in.I32();
    screen.BandY1 = in.I32();
    screen.BandX2 = in.I32();
    screen.BandY2 = in.I32();
    sane = sane && screen.CursorCell >= -1 && screen.CursorCell < MAP_CELL_TOTAL;
    // Both the view now shown and the one being scrolled to must fit. The check uses the map area
    // and view size stored above, so it can't be moved ahead of them.
    sane = sane && View_Legal(screen, screen.TacticalCoord) && View_Legal(screen, screen.DesiredTacticalCoord);
    // The call stands to the left of && on purpose: the other way round, an earlier failure would
    // skip the read and the next part would start at the wrong byte.
    sane = Get_Radar_Image(screen, in) && sane;
    sane = Get_Power_Image(screen, in) && sane;
    sane = Get_Panel_Image(screen, in) && sane;
    screen.DefaultShape = in.I32();
    return sane && (screen.PendingHouse < HOUSE_TYPE_COUNT || screen.PendingHouse == 255);
}

bool Save_Map_Section(BasicFile& file)
{
    const int shown = MapScreen.Theater;
    // Any value outside the theater table is written as NO_THEATER, so the byte never wraps into a
    // wrong theater.
    const uint8_t theater = shown >= 0 && shown < THEATER_COUNT ? uint8_t(shown) : NO_THEATER;
    if (!Put8(file, theater)) return false;
    uint8_t screen[SCREEN_IMAGE_SIZE];
    if (!Put_Screen_Image(MapScreen, screen)) return false;
    if (!Write_Image(file, screen, SCREEN_IMAGE_SIZE)) return false;
    // The number of records isn't known before the cells have been gone through, so a zero holds
    // its place and this position is kept to fill it in later.
    const int32_t count_at = file.Seek(0, 1);
    if (count_at < 0 || !Put32(file, 0)) return false;
    uint32_t count = 0;
    for (int32_t cell = 0; cell < MapScreen.Count(); ++cell) {
        const MapCell& here = MapScreen[cell];
        if (!Cell_Worth_Saving(here)) continue;
        uint8_t image[CELL_IMAGE_SIZE];
        Put_Cell_Image(here, image);
        // One record: the cell number, the image with its length before it, and the trigger's
        // number if the flag is set. Load_Map_Section takes the first three as one block.
        if (!Put16(file, uint16_t(cell)) || !Write_Image(file, image, CELL_IMAGE_SIZE)) return false;
        const Trigger* trigger = CellTriggers[cell];
        if ((here.Flags & CELL_HAS_TRIGGER) && !Put32(file, trigger ? trigger->As_Target() : TARGET_NONE)) return false;
        ++count;
    }
    const int32_t end = file.Seek(0, 1);
    // Goes back to put the true count over the zero, then returns to the end; without the second
    // Seek the heaps would be written over the cells.
    if (end < 0 || file.Seek(count_at, 0) != count_at || !Put32(file, count)) return false;
    return file.Seek(end, 0) == end;
}

// Takes the file's theater and screen, then fills the named cells. Cells the file leaves out stay
// as the emptied world made them, so Empty_Scenario must have run before. Their links are left as
// numbers and listed in linked.
bool Load_Map_Section(SaveGameFile& file, LinkedCells& linked)
{
    uint8_t theater;
    if (!Get8(file, theater)) return false;
    // 255 is the one value allowed outside the theater table, which is indexed next.
    if (theater != NO_THEATER && theater >= THEATER_COUNT) return false;
    const int wanted = theater == NO_THEATER ? THEATER_NONE : int(theater);
    if (wanted != THEATER_NONE) MapScreen.Read_Theater(wanted, false);
    uint8_t screen[SCREEN_IMAGE_SIZE];
    if (!Read_Image(file, screen, SCREEN_IMAGE_SIZE)) return false;
    if (!Get_Screen_Image(MapScreen, screen)) return false;
    // The grid's shape is this build's (the image was refused otherwise), and
    // emptying the world has just made every cell blank: they are not made
    // again. A fresh grid has never kept the file's total.
    MapScreen.TotalValue = 0;
    if (MapScreen.Count() != MAP_CELL_TOTAL) {
        MapScreen.Alloc_Cells();
        MapScreen.Init_Cells();
    }
    linked.Count = 0;
    uint32_t count;
    if (!Get32(file, count) || count > uint32_t(MAP_CELL_TOTAL)) return false;
    // Each record: its cell number, the image's length, the image, and the
    // trigger's number when the cell has one.
    constexpr int32_t RECORD_SIZE = 2 + 4 + CELL_IMAGE_SIZE;
    for (uint32_t i = 0; i < count; ++i) {
        // Gives the record's bytes where they lie in the file's buffer, without a copy. A file cut
        // short yields null and nothing is touched.
        const uint8_t* record = file.Take(RECORD_SIZE);
        if (!record) return false;
        // Offsets within the 39 bytes: cell number at 0, image length at 2, image at 6. Any length
        // but 33 is refused, since the fixed offsets would read the wrong fields.
        const uint16_t cell = Get_LE16(record);
        if (cell >= MAP_CELL_TOTAL || Get_LE32(record + 2) != uint32_t(CELL_IMAGE_SIZE)) return false;
        MapCell& here = MapScreen[cell];
        if (!Get_Cell_Image(here, record + 6)) return false;
        // Cleared first, so a cell named a second time without a trigger doesn't keep the one from
        // its earlier record.
        CellTriggers[cell] = nullptr;
        if (here.Flags & CELL_HAS_TRIGGER) {
            uint32_t trigger;
            // The flag promises a trigger, so a number of 0 contradicts it and is refused.
            if (!Get32(file, trigger) || trigger == 0) return false;
            CellTriggers[cell] = Code_Pointer<Trigger>(trigger);
        }
        // A cell named twice is listed once; its last record is what it holds.
        if (Has_Links(here) && !linked.Listed[cell]) {
            linked.Listed[cell] = 1;
            linked.Cell[linked.Count++] = cell;
        }
    }
    return true;
}

// ---------------------------------------------------------------- heaps and layers

// Every heap after the houses, in the file's order; stops at the first false.
template <class Visit>
bool Object_Heaps(Visit visit)
{
    // This order is the file format: save and load both walk it, and HeapNames repeats it. Moving
    // a heap breaks existing files, and a new one needs its name in the same place.
    return visit(TeamTypes) && visit(Teams) && visit(Triggers) && visit(Aircraft) && visit(Anims) &&
           visit(Buildings) && visit(Bullets) && visit(Infantry) && visit(Overlays) && visit(Smudges) &&
           visit(Templates) && visit(Terrains) && visit(Units) && visit(Factories);
}

bool Save_Heaps(BasicFile& file)
{
    // Turns the heap's integer result into the bool that Object_Heaps stops on.
    auto save = [&file](auto& heap) { return heap.Save_Objects(file) != 0; };
    return save(Houses) && Object_Heaps(save);
}

// Points at constant text, so it stays valid after the load that set it. Each stage sets it before
// it begins, so after a failure it names the culprit.
const char* Refusal = "";

// In the file's order: the houses, then Object_Heaps.
const char* const HeapNames[] = {"houses",      "team types", "teams",    "triggers",  "aircraft",
                                 "animations",  "buildings",  "projectiles", "infantry", "overlays",
                                 "smudges",     "templates",  "terrain",  "vehicles",  "factories"};

bool Load_Heaps(SaveGameFile& file)
{
    size_t heap_number = 0;
    auto load = [&file, &heap_number](auto& heap) {
        // Set before the heap is read, so that a failure leaves that heap's name behind. The range
        // test covers a heap added without a name.
        Refusal = HeapNames[heap_number < std::size(HeapNames) ? heap_number : 0];
        ++heap_number;
        return heap.Load_Objects(file) != 0;
    };
    return load(Houses) && Object_Heaps(load);
}

bool Save_Layer(BasicFile& file, const Layer& layer)
{
    // The entries must already be numbers, made by Swizzle_All_Pointers; Pointer_Code just takes
    // them out.
    if (!Put32(file, uint32_t(layer.Count()))) return false;
    for (int32_t i = 0; i < layer.Count(); ++i) {
        if (!Put32(file, Pointer_Code(layer[i]))) return false;
    }
    return true;
}

// A layer can't hold more entries than there are objects to put in it.
bool Load_Layer(SaveGameFile& file, Layer& layer, int32_t max)
{
    uint32_t count;
    if (!Get32(file, count) || count > uint32_t(max)) return false;
    layer.Clear();
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t code;
        // The numbers go in unjudged, zeros included. Layer_Codes_Live looks at them once
        // everything has been read.
        if (!Get32(file, code) || !layer.Append(Code_Pointer<GameObject>(code))) return false;
    }
    return true;
}

int32_t Object_Capacity()
{
    // Counts slots, not live objects, so the limit doesn't depend on what the file brought.
    return Units.Length() + Infantry.Length() + Aircraft.Length() + Buildings.Length() + Terrains.Length() +
           Bullets.Length() + Anims.Length();
}

bool Save_Layers(BasicFile& file)
{
    if (!Save_Layer(file, Logic)) return false;
    for (const Layer& layer : MapScreen.Layers) {
        if (!Save_Layer(file, layer)) return false;
    }
    return true;
}

bool Load_Layers(SaveGameFile& file)
{
    if (!Load_Layer(file, Logic, Object_Capacity())) return false;
    for (Layer& layer : MapScreen.Layers) {
        if (!Load_Layer(file, layer, Object_Capacity())) return false;
    }
    return true;
}

// ---------------------------------------------------------------- the world's pointers

void Swizzle_Layer(Layer& layer)
{
    // Asks each object for its number through its pointer, so it must not be run twice: the second
    // time there would be a number to follow.
    for (int32_t i = 0; i < layer.Count(); ++i) layer[i] = Code_Pointer<GameObject>(layer[i]->Target_Number());
}

void Unswizzle_Layer(Layer& layer)
{
    // Undoes Swizzle_Layer, and decodes the numbers of a load too. After a load it relies on
    // World_Codes_Live having found each of them live.
    for (int32_t i = 0; i < layer.Count(); ++i) layer[i] = Target_To_Object(Target(Pointer_Code(layer[i])));
}

void Unswizzle_Cells(const LinkedCells& linked)
{
    // Most cells hold nothing: a number of 0 is no object and stays null.
    auto decode = [](GameObject*& coded) {
        if (coded) coded = Target_To_Object(Target(Pointer_Code(coded)));
    };
    for (int32_t i = 0; i < linked.Count; ++i) {
        const int32_t cell = linked.Cell[i];
        MapCell& here = MapScreen[cell];
        decode(here.OccupierPtr);
        for (GameObject*& over : here.Overlapper) decode(over);
        Trigger*& trigger = CellTriggers[cell];
        // Decided by the flag rather than the value, matching the reader, which stores a number
        // just for flagged cells.
        if (here.Flags & CELL_HAS_TRIGGER) trigger = Target_To_Trigger(Target(Pointer_Code(trigger)));
    }
}

void Pointers_To_Ids_In_Heaps()
{
    // The visitor returns true so that Object_Heaps doesn't stop before the last heap. The houses
    // are not among these; callers treat them separately.
    Object_Heaps([](auto& heap) {
        heap.Pointers_To_Ids();
        return true;
    });
}

void Ids_To_Pointers_In_Heaps()
{
    Object_Heaps([](auto& heap) {
        heap.Ids_To_Pointers();
        return true;
    });
}

// The pieces of the world that follow from what was read.
void Rebuild_After_Load()
{
    // Counted afresh from the teams, as the tally isn't saved. It follows each team's Class, so
    // the pointers must be decoded. A count stays at 255 rather than wrapping to 0.
    for (uint8_t& live : TeamTypeLive) live = 0;
    for (int32_t i = 0; i < Teams.Count(); ++i) {
        const int32_t slot = TeamTypes.Index_Of(Teams.Live_Object(i)->Class);
        if (slot >= 0 && slot < TEAMTYPE_MAX && TeamTypeLive[slot] < 255) ++TeamTypeLive[slot];
    }
    // Triggers are made only as a scenario is read, each in the lowest free
    // slot: slot order is the order the houses' lists were built in.
    for (int32_t slot = 0; slot < Triggers.Length(); ++slot) {
        if (!Triggers.Is_Slot_Used(slot)) continue;
        Trigger* trigger = Triggers.Slot_Object(slot);
        if (trigger->House != HOUSE_NONE) House_Triggers(trigger->House).Append(trigger);
    }
}

// ---------------------------------------------------------------- failure

void Drop_World()
{
    // References go first, then the things they refer to: cells, layers, selection and lists are
    // emptied before the heaps take their slots back, so nothing is left pointing into them.
    for (int32_t cell = 0; cell < MapScreen.Count(); ++cell) {
        MapCell& here = MapScreen[cell];
        here.OccupierPtr = nullptr;
        for (GameObject*& over : here.Overlapper) over = nullptr;
        CellTriggers[cell] = nullptr;
    }
    MapScreen.PendingObject = nullptr;
    MapScreen.PendingType = nullptr;
    Logic.Clear();
    for (Layer& layer : MapScreen.Layers) layer.Clear();
    SelectedObjects.Clear();
    Base.Clear();
    PlayerHouse = nullptr;
    for (int id = 0; id < HOUSE_TYPE_COUNT; ++id) House_Triggers(id).Clear();
    // A house owns only its counters, which loading leaves unmade.
    while (Houses.Count() > 0) {
        House* house = Houses[Houses.Count() - 1];
        // The destructor is run by hand before the slot is released. Taking the last house each
        // time lets the count run down to zero.
        house->~House();
        Houses.Release_Object(house);
    }
    // Objects read from a refused file may hold numbers where pointers
    // belong: their slots go back without a destructor that would follow them.
    Object_Heaps([](auto& heap) {
        heap.Release_All();
        return true;
    });
    // Whatever happened before, the next game starts on a whole grid.
    if (MapScreen.Count() != MAP_CELL_TOTAL) {
        MapScreen.XSize = MAP_CELL_W;
        MapScreen.YSize = MAP_CELL_H;
        MapScreen.Size = MAP_CELL_TOTAL;
        MapScreen.Alloc_Cells();
    }
    // Comes last, when no half-read link is left for it to meet, and brings the rest of the
    // scenario back to its empty state.
    Empty_Scenario();
}

bool Fail_Read(BasicFile& file)
{
    // Returns false so that a caller can close, clean up and refuse in one statement. For use once
    // Empty_Scenario has run; before that the old world is still whole and should be kept.
    file.Close();
    Drop_World();
    return false;
}

// ---------------------------------------------------------------- the header

void Make_Description_Line(uint8_t* line, const char* description)
{
    // The text is cut at SAVE_DESCRIPTION_MAX, and four closing bytes follow it wherever it ends,
    // so the line's size must be at least that maximum plus 4. "ABC" fills 7 bytes and zeros the
    // rest. A null description gives an empty line.
    std::memset(line, 0, SAVE_DESCRIPTION_SIZE);
    int length = 0;
    if (description) {
        while (length < SAVE_DESCRIPTION_MAX && description[length]) ++length;
        std::memcpy(line, description, size_t(length));
    }
    line[length] = '\r';
    line[length + 1] = '\n';
    line[length + 2] = 0;
    line[length + 3] = 0x1A;
}

bool Write_Everything(BasicFile& file, const char* description)
{
    uint8_t line[SAVE_DESCRIPTION_SIZE];
    Make_Description_Line(line, description);
    // PlayerHouse holds a house type here, not a pointer, as the caller has coded everything
    // first.
    const uint8_t house = uint8_t(Pointer_Code(PlayerHouse));
    // Description, scenario number, house and version form the header that Read_Saved_Game_Header
    // reads by fixed offsets: 4, 1 and 4 bytes after the description.
    if (!Put(file, line, SAVE_DESCRIPTION_SIZE) || !Put32(file, uint32_t(ScenarioNumber)) || !Put8(file, house) ||
        !Put32(file, SAVE_GAME_VERSION)) {
        return false;
    }
    Call_Back();
    // From here on the sections must come in the order in which Read_Saved_Game takes them: map,
    // heaps, layers, score, base list, globals.
    if (!Save_Map_Section(file)) return false;
    Call_Back();
    if (!Save_Heaps(file)) return false;
    Call_Back();
    if (!Save_Layers(file) || !Save_Score(file) || !Base.Save(file)) return false;
    return Write_Game_Globals(file);
}

int Archive_Side(HouseTypeId house)
{
    // Scenarios from 20 up in game type 0 use archive side 2 whichever house is played. Otherwise
    // HOUSE_GOODGUY gives 0 and any other house 1.
    if (ScenarioNumber >= 20 && GameType == 0) return 2;
    return house == HOUSE_GOODGUY ? 0 : 1;
}

}  // namespace

void Save_Game_Name(char* buffer, int slot)
{
    // The slot is brought into 0 to 999 so the name keeps its length: 7 gives SAVEGAME.007, 1005
    // gives SAVEGAME.005, and a negative slot gives 000. With its terminator that is 13 bytes, and
    // the buffer must have the 16 promised here.
    std::snprintf(buffer, 16, "SAVEGAME.%03d", slot < 0 ? 0 : slot % 1000);
}

// The screen chain's links (the cells' occupants, overlappers and triggers,
// the object being placed) are coded as they are written, so that no mark
// of the live map changes; Unswizzle_All_Pointers decodes them after a read.
void Swizzle_All_Pointers()
{
    Pointers_To_Ids_In_Heaps();
    Swizzle_Layer(Logic);
    for (Layer& layer : MapScreen.Layers) Swizzle_Layer(layer);
    // Reads through PlayerHouse and its Class, which is why the houses are coded last. 255 marks
    // that there is no player house.
    PlayerHouse = Code_Pointer<House>(PlayerHouse && PlayerHouse->Class ? uint8_t(PlayerHouse->Class->House) : 255);
    for (int32_t i = 0; i < SelectedObjects.Used_Count(); ++i) {
        SelectedObjects[i] = Code_Pointer<GameObject>(SelectedObjects[i]->Target_Number());
    }
    Houses.Pointers_To_Ids();
}

namespace {

// Every number back to its pointer: after a write and after a read.
void Restore_Pointers()
{
    // The houses are coded last and decoded first, so they hold real pointers while all the rest
    // is being turned either way.
    Houses.Ids_To_Pointers();
    Ids_To_Pointers_In_Heaps();
    Unswizzle_Layer(Logic);
    for (Layer& layer : MapScreen.Layers) Unswizzle_Layer(layer);
    // The byte goes through int8_t so that the 255 written for "none" becomes -1 before the
    // lookup.
    PlayerHouse = House::Find_By_Type(int8_t(uint8_t(Pointer_Code(PlayerHouse))));
    for (int32_t i = 0; i < SelectedObjects.Used_Count(); ++i) {
        SelectedObjects[i] = Target_To_Object(Target(Pointer_Code(SelectedObjects[i])));
    }
}

// A read also takes the player's side and the mission's name from the file.
void Unswizzle_Loaded(const LinkedCells& linked)
{
    // Cells are decoded here and not in Restore_Pointers, because a save leaves them as pointers
    // and decoding those would ruin the live map.
    Unswizzle_Cells(linked);
    Restore_Pointers();
    GameObject*& pending = MapScreen.PendingObject;
    pending = Target_To_Object(Target(Pointer_Code(pending)));
    if (pending) {
        // The file doesn't hold the type or the placement shape; both follow from the object,
        // which must be a real pointer by now.
        MapScreen.PendingType = const_cast<ObjectType*>(&pending->Type_Of());
        MapScreen.Set_Placement_Shape(MapScreen.PendingType->Footprint(true));
    } else {
        MapScreen.PendingType = nullptr;
        MapScreen.Set_Placement_Shape(nullptr);
    }
    if (PlayerHouse) {
        const HouseTypeId house = PlayerHouse->Class_Id();
        // Three houses decide the side; with any other, ScenarioSide stays as it was. The name
        // below is built from it, so this has to come first.
        ChosenHouse = house;
        if (house == HOUSE_GOODGUY) ScenarioSide = 0;
        else if (house == HOUSE_BADGUY) ScenarioSide = 1;
        else if (house == HOUSE_SPECIAL) ScenarioSide = 2;
    }
    Make_Scenario_Name(ScenarioName, ScenarioNumber, ScenarioSide, ScenarioDirection, ScenarioVariant);
}

}  // namespace

// Any cell may hold a link here, not only those a read named.
void Unswizzle_All_Pointers()
{
    // Its list is filled by going through the grid once, so no cell can come up twice and Listed
    // isn't needed.
    LinkedCells all;
    for (int32_t cell = 0; cell < MapScreen.Count() && cell < MAP_CELL_TOTAL; ++cell) {
        if (Has_Links(MapScreen[cell])) all.Cell[all.Count++] = uint16_t(cell);
    }
    Unswizzle_Loaded(all);
}

bool Write_Game_Globals(BasicFile& file)
{
    // Meant to run while the pointers are coded: the player's house and the selection are written
    // as the numbers they hold at that moment.
    const uint32_t selected = uint32_t(SelectedObjects.Used_Count());
    bool good = Put32(file, Pointer_Code(PlayerHouse)) && Put32(file, uint32_t(ScenarioNumber)) &&
                Put32(file, uint32_t(Frame)) && Put(file, WinMovie, SCENARIO_TEXT_SIZE) &&
                Put(file, LoseMovie, SCENARIO_TEXT_SIZE) && Put32(file, selected);
    for (uint32_t i = 0; good && i < selected; ++i) good = Put32(file, Pointer_Code(SelectedObjects[int32_t(i)]));
    for (int16_t cell : MapScreen.Waypoints) good = good && Put16(file, uint16_t(cell));
    // Read_Game_Globals treats everything from here on as optional and stops at the first missing
    // item, so a new field belongs at the very end.
    good = good && Put8(file, ScenarioDirection) && Put8(file, ScenarioVariant) &&
           Put32(file, uint32_t(CarriedMoney)) && Put32(file, uint32_t(CarryOverPercent)) &&
           Put32(file, uint32_t(BuildLevel)) && Put(file, BriefMovie, SCENARIO_TEXT_SIZE);
    for (int16_t cell : MapScreen.ViewBookmarks) good = good && Put16(file, uint16_t(cell));
    return good && Put32(file, uint32_t(EndCheckDelay)) && Put(file, BriefingText, SCENARIO_TEXT_SIZE) &&
           Put(file, ActionMovie, SCENARIO_TEXT_SIZE) && Put8(file, LastSabotagedType) &&
           Put8(file, TempleNuked ? 1 : 0);
}

// What follows the waypoints may be missing from a file: each item then
// keeps its value. What is there is still checked.
bool Read_Game_Globals(BasicFile& file)
{
    // The compulsory part is read into locals, and the old globals stay untouched until the
    // waypoints have been checked. The selection is the exception: it is replaced on the way.
    uint32_t house, number, frame, selected;
    char win[SCENARIO_TEXT_SIZE], lose[SCENARIO_TEXT_SIZE];
    if (!Get32(file, house) || !Get32(file, number) || !Get32(file, frame) ||
        !Get_Text(file, win, SCENARIO_TEXT_SIZE) || !Get_Text(file, lose, SCENARIO_TEXT_SIZE) ||
        !Get32(file, selected)) {
        return false;
    }
    // Room left for every count and timer that runs off the frame.
    if (house >= uint32_t(HOUSE_TYPE_COUNT) || frame > FRAME_MAX || selected > uint32_t(Object_Capacity())) {
        return false;
    }
    SelectedObjects.Clear();
    for (uint32_t i = 0; i < selected; ++i) {
        uint32_t code;
        // Numbers again, put in as they come; World_Codes_Live checks them before they are
        // decoded.
        if (!Get32(file, code) || !SelectedObjects.Append(Code_Pointer<GameObject>(code))) return false;
    }
    int16_t waypoints[WAYPOINT_COUNT];
    for (int16_t& cell : waypoints) {
        uint16_t value;
        if (!Get16(file, value) || !Waypoint_Legal(int16_t(value))) return false;
        cell = int16_t(value);
    }
    PlayerHouse = Code_Pointer<House>(house);
    ScenarioNumber = int32_t(number);
    Frame = int32_t(frame);
    std::memcpy(WinMovie, win, sizeof win);
    std::memcpy(LoseMovie, lose, sizeof lose);
    // The waypoints are in the file twice, in the screen image and here. These are read later and
    // are the ones that stay.
    std::memcpy(MapScreen.Waypoints, waypoints, sizeof waypoints);

    uint8_t byte;
    uint32_t word;
    char text[SCENARIO_TEXT_SIZE];
    // Files written before it was kept lose a sabotage's campaign branch.
    LastSabotagedType = 255;
    // ... and play the ending of a temple that fell otherwise.
    TempleNuked = false;
    // The file may end at any of the items from here on, and that is not a failure: what was read
    // is kept and the rest keeps its value.
    if (!Get8(file, byte)) return true;
    ScenarioDirection = byte;
    if (!Get8(file, byte)) return true;
    ScenarioVariant = byte;
    if (!Get32(file, word)) return true;
    CarriedMoney = int32_t(word);
    if (!Get32(file, word)) return true;
    CarryOverPercent = int32_t(word);
    if (!Get32(file, word)) return true;
    BuildLevel = int32_t(word);
    // Read into a local first, so that a file ending inside the text leaves BriefMovie whole.
    if (!Get_Text(file, text, SCENARIO_TEXT_SIZE)) return true;
    std::memcpy(BriefMovie, text, sizeof text);
    for (int16_t& cell : MapScreen.ViewBookmarks) {
        uint16_t value;
        if (!Get16(file, value)) return true;
        // A bookmark that is missing ends the read well, but one that is present and illegal
        // refuses the file.
        if (!Waypoint_Legal(int16_t(value))) return false;
        cell = int16_t(value);
    }
    if (!Get32(file, word)) return true;
    EndCheckDelay = int32_t(word);
    if (!Get_Text(file, text, SCENARIO_TEXT_SIZE)) return true;
    std::memcpy(BriefingText, text, sizeof text);
    if (!Get_Text(file, text, SCENARIO_TEXT_SIZE)) return true;
    std::memcpy(ActionMovie, text, sizeof text);
    if (!Get8(file, byte)) return true;
    LastSabotagedType = byte;
    if (Get8(file, byte)) TempleNuked = byte != 0;
    return true;
}

bool Write_Saved_Game(int slot, const char* description)
{
    char name[16];
    Save_Game_Name(name, slot);
    // From here to Restore_Pointers the live world holds numbers instead of pointers, so no game
    // code that follows a link may run in between.
    Swizzle_All_Pointers();
    bool good = false;
    {
        SaveGameFile file(SCRATCH_NAME);
        if (file.Open(2)) {
            good = Write_Everything(file, description);
            // Close comes first in the expression so that it is called even after a failed write.
            // It is also where the bytes reach the disk, so its answer decides.
            good = file.Close() && good;
        }
    }
    // Done whether or not the save worked, since the game goes on with this world either way.
    Restore_Pointers();
    Call_Back();
    // A failed rename counts as a failed save, and the scratch file is then deleted.
    if (good) good = platform::File_Rename(SCRATCH_NAME, name) != 0;
    if (!good) platform::File_Delete(SCRATCH_NAME);
    return good;
}

bool Read_Saved_Game_Header(int slot, char* description, int32_t& scenario, HouseTypeId& house)
{
    // The caller's buffer must hold SAVE_DESCRIPTION_SIZE bytes: the longest text is one byte
    // less, plus the terminator.
    description[0] = '\0';
    char name[16];
    Save_Game_Name(name, slot);
    BasicFile file(name);
    if (!file.Open(1)) return false;
    // One read for the whole header: a list of saves reads many of them.
    uint8_t header[SAVE_DESCRIPTION_SIZE + 9] = {};
    const int32_t got = file.Read(header, int32_t(sizeof header));
    file.Close();
    char line[SAVE_DESCRIPTION_SIZE];
    std::memcpy(line, header, sizeof line);
    const uint8_t* fields = header + SAVE_DESCRIPTION_SIZE;
    const uint32_t number = Get_LE32(fields);
    const uint8_t id = fields[4];
    const uint32_t version = Get_LE32(fields + 5);
    // Each field counts only if the file was long enough to hold it. A caller's scenario and house
    // keep their values when theirs is missing, even though the result is false.
    const bool has_line = got >= SAVE_DESCRIPTION_SIZE;
    const bool has_number = got >= SAVE_DESCRIPTION_SIZE + 4;
    const bool has_house = got >= SAVE_DESCRIPTION_SIZE + 5;
    const bool has_version = got >= SAVE_DESCRIPTION_SIZE + 9;
    // What was read is kept, so that a list can show a refused file's text.
    if (has_line) {
        line[SAVE_DESCRIPTION_SIZE - 1] = '\0';
        size_t length = std::strlen(line);
        // Drops the line ending added by Make_Description_Line, and only when both characters are
        // there.
        if (length >= 2 && line[length - 2] == '\r' && line[length - 1] == '\n') length -= 2;
        std::memcpy(description, line, length);
        description[length] = '\0';
    }
    if (has_number) scenario = int32_t(number);
    if (has_house) house = HouseTypeId(int8_t(id));
    return has_version && version == SAVE_GAME_VERSION;
}

const char* Saved_Game_Refusal() { return Refusal; }

bool Read_Saved_Game(int slot)
{
    char name[16];
    Save_Game_Name(name, slot);
    Refusal = "file";
    SaveGameFile file(name);
    if (!file.Open(1)) return false;
    uint8_t line[SAVE_DESCRIPTION_SIZE];
    uint32_t number;
    uint8_t house;
    Refusal = "header";
    // The one failure after opening that leaves the running game alone, as nothing has been
    // emptied yet.
    if (!Get(file, line, SAVE_DESCRIPTION_SIZE) || !Get32(file, number) || !Get8(file, house)) {
        file.Close();
        return false;
    }
    Call_Back();
    // Emptied before the version is known, as the format has always done.
    Empty_Scenario();
    uint32_t version;
    Refusal = "version";
    if (!Get32(file, version) || version != SAVE_GAME_VERSION) return Fail_Read(file);
    Call_Back();
    ScenarioNumber = int32_t(number);
    // Must come before the map section, whose first step reads the theater's data.
    if (!Switch_Data_Disc_Archives(Archive_Side(HouseTypeId(int8_t(house))))) {
        Fatal_Error("The data of saved game %d can't be found.", slot);
    }
    Call_Back();
    Refusal = "map";
    // Filled by the map section and used three times more: to check the links, to decode them and
    // to walk the chains.
    LinkedCells linked;
    if (!Load_Map_Section(file, linked)) return Fail_Read(file);
    Call_Back();
    if (!Load_Heaps(file)) return Fail_Read(file);
    Call_Back();
    Refusal = "layers";
    if (!Load_Layers(file)) return Fail_Read(file);
    Refusal = "score";
    if (!Load_Score(file)) return Fail_Read(file);
    const int32_t at = file.Seek(0, 1);
    Base.Clear();
    Refusal = "base list";
    // The base list is told how many bytes are left in the file, counted from the position taken
    // above.
    if (at < 0 || !Base.Load(file, file.Size() - at)) return Fail_Read(file);
    Refusal = "globals";
    if (!Read_Game_Globals(file)) return Fail_Read(file);
    Refusal = "links";
    // The last point at which the world can be refused without a number having been followed.
    // Every new kind of saved link has to be covered before this line.
    if (!World_Codes_Live(linked) || !Strip_Factories_Live()) return Fail_Read(file);
    file.Close();
    Unswizzle_Loaded(linked);
    // These checks follow pointers and so had to wait for the decoding. The file is already
    // closed, so a failure drops the world directly instead of going through Fail_Read.
    if (!Chains_End(linked) || !Contacts_Mutual()) {
        Drop_World();
        return false;
    }
    Refusal = "";
    // Needs decoded teams and triggers, and is reached only by a load that has passed all its
    // checks.
    Rebuild_After_Load();
    MapScreen.ScrollTimer.Set(0);
    MapScreen.Build_Buttons();
    MapScreen.DisplayFlags |= DISPLAY_REDRAW;
    MapScreen.RedrawFlags |= REDRAW_COMPLETE;
    ScenarioInit = 0;
    // The loaded strips' buttons join the new gadget list.
    MapScreen.Sidebar::Build_Buttons();
    Call_Back();
    return true;
}
