/*
 * Builds the report of a finished Internet match, turns it into bytes and hands it to the chat
 * program, and can read such packets back. Values become StatsField objects, which own a copy of
 * their data and hang in a StatsPacket's list; Create_Comms_Packet lays that list out in one
 * buffer, which the caller then owns. Send_Statistics_Packet drives the building and either sends
 * the buffer or parks it in PacketLater for a later call. The order in Add_Player matters, because
 * the same counter arrays serve twice.
 */
#include "code/network/stats.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "code/network/chatlink.h"
#include "code/network/counter.h"
#include "code/shell/cmdline.h"
#include "code/shell/globals.h"
#include "code/shell/ini.h"
#include "code/shell/options.h"
#include "code/shell/expansion.h"
#include "code/world/aircraft.h"
#include "code/world/aircrafttype.h"
#include "code/world/building.h"
#include "code/world/house.h"
#include "code/world/infantry.h"
#include "code/world/scenario.h"
#include "code/world/unit.h"
#include "library/endian.h"
#include "library/gamefile.h"
#include "library/processor.h"
#include "library/shell.h"
#include "platform/file.h"
#include "platform/system.h"
#include "platform/timer.h"

uint8_t* PacketLater = nullptr;
int32_t PacketLaterLength = 0;
// While true, Completion reports 0 whatever the houses' flags say.
bool ConnectionLost = false;

namespace {

// Zero means that the type is not a number: text, raw and unknown types. Callers use it to choose
// between converting a number and copying bytes.
int32_t Width_Of(uint16_t type)
{
    switch (type) {
    case StatsField::TYPE_INT8:
    case StatsField::TYPE_UINT8: return 1;
    case StatsField::TYPE_INT16:
    case StatsField::TYPE_UINT16: return 2;
    case StatsField::TYPE_INT32:
    case StatsField::TYPE_UINT32: return 4;
    }
    return 0;
}

// Rounds up to a multiple of 4: 3 gives 4, 4 stays 4 and 5 gives 8.
int32_t Padded(int32_t length) { return (length + 3) & ~3; }

// Ids are four characters, not terminated.
void Copy_Id(char* to, const char* id)
{
    // Zeroing first pads a short id with zeros, and a null id becomes four zeros.
    std::memset(to, 0, 4);
    for (int i = 0; i < 4 && id && id[i]; ++i) to[i] = id[i];
}

}  // namespace

// ---- StatsField ----

StatsField::StatsField(const char* id, uint16_t type, int32_t value) : Id(), Type(type), Length(0), Data(nullptr), Next(nullptr)
{
    // A type without a numeric width, or a failed allocation, leaves a field with its id and type
    // but Length 0 and null Data; Number returns 0 for it.
    Copy_Id(Id, id);
    const int32_t width = Width_Of(type);
    if (!width) return;
    Data = new (std::nothrow) uint8_t[size_t(width)];
    if (!Data) return;
    Length = uint16_t(width);
    const uint32_t bits = uint32_t(value);
    if (width == 1) {
        Data[0] = uint8_t(bits);
    } else if (width == 2) {
        const uint16_t half = uint16_t(bits);
        std::memcpy(Data, &half, 2);
    } else {
        std::memcpy(Data, &bits, 4);
    }
}

StatsField::StatsField(const char* id, const char* text) : Id(), Type(TYPE_TEXT), Length(0), Data(nullptr), Next(nullptr)
{
    Copy_Id(Id, id);
    const size_t length = std::strlen(text ? text : "") + 1;
    // The terminator is counted, so "ON" has Length 3. Length has 16 bits, so a text that would
    // not fit leaves the field empty instead of storing a cut length.
    if (length > 0xFFFF) return;
    Data = new (std::nothrow) uint8_t[length];
    if (!Data) return;
    std::memcpy(Data, text ? text : "", length);
    Length = uint16_t(length);
}

// The bytes are copied, so the caller may change its buffer afterwards. Add_Player counts on this
// when it reuses the counter arrays.
StatsField::StatsField(const char* id, const void* data, uint16_t length)
    : Id(), Type(TYPE_RAW), Length(0), Data(nullptr), Next(nullptr)
{
    Copy_Id(Id, id);
    if (!length || !data) return;
    Data = new (std::nothrow) uint8_t[length];
    if (!Data) return;
    std::memcpy(Data, data, length);
    Length = length;
}

StatsField::~StatsField() { delete[] Data; }

int32_t StatsField::Number() const
{
    // Type and Length are public, so the width is checked before the bytes are read. Text and raw
    // fields give 0 here.
    if (!Data || Length != Width_Of(Type)) return 0;
    switch (Type) {
    case TYPE_INT8: return int8_t(Data[0]);
    case TYPE_UINT8: return Data[0];
    case TYPE_INT16: {
        int16_t v;
        std::memcpy(&v, Data, 2);
        return v;
    }
    case TYPE_UINT16: {
        uint16_t v;
        std::memcpy(&v, Data, 2);
        return v;
    }
    }
    int32_t v;
    std::memcpy(&v, Data, 4);
    return v;
}

// ---- StatsPacket ----

StatsPacket::StatsPacket() : TotalLength(0), PacketId(0), Head(nullptr) {}

// Reads until fewer than 8 header bytes remain, or until a field is malformed or cannot be
// allocated; the fields before it are kept. The list ends up in the reverse of the buffer's order,
// because Append_Field puts each one at the head.
StatsPacket::StatsPacket(const uint8_t* buffer, int32_t size) : TotalLength(0), PacketId(0), Head(nullptr)
{
    if (!buffer || size < 4) return;
    TotalLength = Get_BE16(buffer);
    PacketId = Get_BE16(buffer + 2);
    const int32_t end = TotalLength < size ? TotalLength : size;
    int32_t at = 4;
    while (at + 8 <= end) {
        const uint8_t* header = buffer + at;
        const uint16_t type = Get_BE16(header + 4);
        const uint16_t length = Get_BE16(header + 6);
        if (length > end - at - 8) break;
        const uint8_t* data = header + 8;
        char id[5] = {};
        std::memcpy(id, header, 4);
        StatsField* field = nullptr;
        const int32_t width = Width_Of(type);
        if (width) {
            if (length != width) break;
            uint32_t value = width == 1 ? data[0] : (width == 2 ? Get_BE16(data) : Get_BE32(data));
            if (type == StatsField::TYPE_INT8) value = uint32_t(int32_t(int8_t(value)));
            if (type == StatsField::TYPE_INT16) value = uint32_t(int32_t(int16_t(value)));
            field = new (std::nothrow) StatsField(id, type, int32_t(value));
        } else if (type == StatsField::TYPE_TEXT) {
            // A text is kept whole and terminated, whatever the packet holds.
            std::vector<char> text(size_t(length) + 1, '\0');
            std::memcpy(text.data(), data, length);
            field = new (std::nothrow) StatsField(id, text.data());
        } else {
            // Other types keep their bytes as they came. The constructor sets TYPE_RAW, so the
            // packet's own type number has to be put back afterwards.
            field = new (std::nothrow) StatsField(id, data, length);
            if (field) field->Type = type;
        }
        if (!field) break;
        // Copy_Id stops at the first zero, so an id with bytes after a zero gets them back here.
        std::memcpy(field->Id, header, 4);
        Append_Field(field);
        at += 8 + Padded(length);
    }
}

StatsPacket::~StatsPacket()
{
    while (Head) {
        StatsField* next = Head->Next;
        delete Head;
        Head = next;
    }
}

// Takes ownership of the field. Null is ignored, so callers can pass a failed nothrow allocation
// straight in and lose just that field. With two fields of one id, Locate_Field finds the one
// added last.
void StatsPacket::Append_Field(StatsField* field)
{
    if (!field) return;
    field->Next = Head;
    Head = field;
}

uint8_t* StatsPacket::Create_Comms_Packet(int32_t* length) const
{
    int32_t total = 4;
    // Must advance exactly as the writing loop below does. Starting from 4 keeps the total a
    // multiple of 4: a single text "ON" gives 4 + 8 + 3 = 15, padded to 16.
    for (const StatsField* f = Head; f; f = f->Next) total = Padded(total + 8 + f->Length);
    uint8_t* packet = new (std::nothrow) uint8_t[size_t(total)];
    if (!packet) {
        if (length) *length = 0;
        return nullptr;
    }
    std::memset(packet, 0, size_t(total));
    Put_BE16(packet, uint16_t(total));
    Put_BE16(packet + 2, PacketId);
    int32_t at = 4;
    for (const StatsField* f = Head; f; f = f->Next) {
        uint8_t* out = packet + at;
        std::memcpy(out, f->Id, 4);
        Put_BE16(out + 4, f->Type);
        Put_BE16(out + 6, f->Length);
        const int32_t width = Width_Of(f->Type);
        if (width == 1) {
            out[8] = uint8_t(f->Number());
        } else if (width == 2) {
            Put_BE16(out + 8, uint16_t(f->Number()));
        } else if (width == 4) {
            Put_BE32(out + 8, uint32_t(f->Number()));
        } else if (f->Length) {
            std::memcpy(out + 8, f->Data, f->Length);
        }
        at = Padded(at + 8 + f->Length);
    }
    if (length) *length = total;
    return packet;
}

const StatsField* StatsPacket::Locate_Field(const char* id) const
{
    for (const StatsField* f = Head; f; f = f->Next)
        if (std::strncmp(f->Id, id, 4) == 0) return f;
    return nullptr;
}

namespace {

// The width must match, the sign need not: a TYPE_INT8 of -1 read into a uint8_t gives 255. When
// it returns 0, value keeps what it had.
template <class T>
int Number_Value(const StatsPacket& packet, const char* id, T& value)
{
    const StatsField* f = packet.Locate_Field(id);
    if (!f || Width_Of(f->Type) != int32_t(sizeof(T)) || f->Length != sizeof(T)) return 0;
    value = T(f->Number());
    return 1;
}

}  // namespace

int StatsPacket::Field_Value(const char* id, int8_t& value) const { return Number_Value(*this, id, value); }
int StatsPacket::Field_Value(const char* id, uint8_t& value) const { return Number_Value(*this, id, value); }
int StatsPacket::Field_Value(const char* id, int16_t& value) const { return Number_Value(*this, id, value); }
int StatsPacket::Field_Value(const char* id, uint16_t& value) const { return Number_Value(*this, id, value); }
int StatsPacket::Field_Value(const char* id, int32_t& value) const { return Number_Value(*this, id, value); }
int StatsPacket::Field_Value(const char* id, uint32_t& value) const { return Number_Value(*this, id, value); }

int StatsPacket::Field_Value(const char* id, char* text, int32_t size) const
{
    const StatsField* f = Locate_Field(id);
    if (!f || f->Type != StatsField::TYPE_TEXT || !text || size <= 0) return 0;
    // A Length of 3 into 12 bytes copies 3, terminator included; a Length of 40 into 12 copies 11,
    // and the zero goes to text[11].
    const int32_t length = f->Length < size ? f->Length : size - 1;
    if (length > 0) std::memcpy(text, f->Data, size_t(length));
    text[length < size ? length : size - 1] = '\0';
    return 1;
}

// Any type is accepted, and a number comes back in host order. Null data or size 0 copies nothing
// but still reports the length, so a caller can ask first and allocate then.
int StatsPacket::Field_Value(const char* id, void* data, int32_t& size) const
{
    const StatsField* f = Locate_Field(id);
    if (!f) return 0;
    const int32_t length = f->Length < size ? f->Length : size;
    if (length > 0 && data) std::memcpy(data, f->Data, size_t(length));
    size = f->Length;
    return 1;
}

// ---- the game's report ----

namespace {

const char* const SideNames[] = {"ZUZ", "VUD", "NUT", "JUR", "M01", "M02", "M03", "M04", "M05", "M06"};

const char* On_Off(bool on) { return on ? "ON" : "OFF"; }

void Add(StatsPacket& packet, const char* id, uint16_t type, int32_t value)
{
    packet.Append_Field(new (std::nothrow) StatsField(id, type, value));
}

void Add(StatsPacket& packet, const char* id, const char* text)
{
    packet.Append_Field(new (std::nothrow) StatsField(id, text));
}

// Leaves the counters in network order, so they must be turned back before anything is counted in
// them again.
void Add_Counters(StatsPacket& packet, const char* id, CounterArray* counters)
{
    if (!counters) return;
    counters->To_Network_Order();
    packet.Append_Field(new (std::nothrow) StatsField(id, counters->Data(), uint16_t(counters->Count() * 4)));
}

void Scenario_Title(char* title, int32_t size)
{
    // Zero-filled, with one byte held back from the read, so the text stays terminated when the
    // file is missing or longer than 65535 bytes.
    std::vector<char> text(65536, '\0');
    char name[32];
    std::snprintf(name, sizeof name, "%s.INI", ScenarioName);
    GameFile file(name);
    if (file.Open(1)) {
        file.Read(text.data(), int32_t(text.size()) - 1);
        file.Close();
    }
    Get_Ini_String("Basic", "Name", "Nulls-Ville", title, size, text.data());
}

// Codes 1 to 3 concern the second house and 4 to 6 the first, in the order beaten, resigned, gone;
// -1 means undecided or a missing house. A defeat overrides the bare gone flags, and the second
// house is tested first, so two defeated houses give one of 1 to 3. A first house that is defeated
// and resigned, against an undefeated second, gives 5.
int8_t Completion(House* first, House* second)
{
    if (ConnectionLost) return 0;
    int8_t status = -1;
    if (!first || !second) return status;
    auto gone = [](const House* h) { return (h->StatsFlags & 2) != 0; };
    auto resigned = [](const House* h) { return (h->StatsFlags & 1) != 0; };
    auto defeated = [](const House* h) { return (h->Flags & House::IS_DEFEATED) != 0; };
    if (gone(first)) status = 6;
    if (gone(second)) status = 3;
    if (defeated(second)) {
        status = resigned(second) ? 2 : (gone(second) ? 3 : 1);
    } else if (defeated(first)) {
        status = resigned(first) ? 5 : (gone(first) ? 6 : 4);
    }
    return status;
}

// Reuses the built counters to count what the house still has, so their built totals must already
// be in the packet. Objects without a class, civilians and cargo aircraft are left out.
void Count_Left(House* house)
{
    CounterArray* built[4] = {house->Counters[House::BUILT_INFANTRY], house->Counters[House::BUILT_UNITS],
                              house->Counters[House::BUILT_AIRCRAFT], house->Counters[House::BUILT_BUILDINGS]};
    for (CounterArray* c : built) {
        if (!c) continue;
        c->To_Host_Order();
        c->Clear();
    }
    if (built[1])
        for (int32_t i = 0; i < Units.Count(); ++i)
            if (Units[i]->House == house && Units[i]->Class) built[1]->Increment(Units[i]->Class->TypeId);
    if (built[0])
        for (int32_t i = 0; i < Infantry.Count(); ++i) {
            const InfantryObject* s = Infantry[i];
            if (s->House == house && s->Class && !s->Class->Has_Infantry_Flag(InfantryType::IS_CIVILIAN))
                built[0]->Increment(s->Class->TypeId);
        }
    if (built[2])
        for (int32_t i = 0; i < Aircraft.Count(); ++i) {
            const AircraftObject* a = Aircraft[i];
            if (a->House == house && a->Class && a->Class->TypeId != AIRCRAFT_CARGO) built[2]->Increment(a->Class->TypeId);
        }
    if (built[3])
        for (int32_t i = 0; i < Buildings.Count(); ++i)
            if (Buildings[i]->House == house && Buildings[i]->Class) built[3]->Increment(Buildings[i]->Class->TypeId);
}

// A missing house adds no fields for that player. The digit is the index plus one, so index 0
// gives NAM1, SID1 and so on.
void Add_Player(StatsPacket& packet, int index)
{
    House* house = House::Find_By_Type(MPlayerHouses[index]);
    if (!house) return;
    const char digit = char('1' + index);
    auto id = [digit](const char* three) {
        // One static buffer is enough: a StatsField copies its id on construction, and no
        // statement below asks for two ids.
        static char name[5];
        std::memcpy(name, three, 3);
        name[3] = digit;
        name[4] = '\0';
        return name;
    };
    char player_name[12];
    std::memcpy(player_name, MPlayerNames[index], sizeof player_name);
    // The copy takes a fixed 12 bytes, so the last is forced to zero and a name has at most 11
    // characters.
    player_name[sizeof player_name - 1] = '\0';
    Add(packet, id("NAM"), player_name);
    const int side = int(house->ActLike);
    Add(packet, id("SID"), side >= 0 && side < 10 ? SideNames[side] : "");
    Add(packet, id("COL"), StatsField::TYPE_UINT8, int32_t(house->Class ? house->Class->House : 0) - 4);
    Add(packet, id("CRD"), StatsField::TYPE_INT32, house->Total_Money());
    Add_Counters(packet, id("INB"), house->Counters[House::BUILT_INFANTRY]);
    Add_Counters(packet, id("UNB"), house->Counters[House::BUILT_UNITS]);
    Add_Counters(packet, id("PLB"), house->Counters[House::BUILT_AIRCRAFT]);
    Add_Counters(packet, id("BLB"), house->Counters[House::BUILT_BUILDINGS]);
    Count_Left(house);
    Add_Counters(packet, id("INL"), house->Counters[House::BUILT_INFANTRY]);
    Add_Counters(packet, id("UNL"), house->Counters[House::BUILT_UNITS]);
    Add_Counters(packet, id("PLL"), house->Counters[House::BUILT_AIRCRAFT]);
    Add_Counters(packet, id("BLL"), house->Counters[House::BUILT_BUILDINGS]);
    // From here on the counters are not refilled and stay in network order, so a second packet
    // built from the same houses would hold wrong numbers.
    Add_Counters(packet, id("INK"), house->Counters[House::KILLED_INFANTRY]);
    Add_Counters(packet, id("UNK"), house->Counters[House::KILLED_UNITS]);
    Add_Counters(packet, id("PLK"), house->Counters[House::KILLED_AIRCRAFT]);
    Add_Counters(packet, id("BLK"), house->Counters[House::KILLED_BUILDINGS]);
    Add_Counters(packet, id("BLC"), house->Counters[House::CAPTURED_BUILDINGS]);
    Add_Counters(packet, id("CRA"), house->Counters[House::CRATES_FOUND]);
    Add(packet, id("HRV"), StatsField::TYPE_UINT32, house->Harvested);
}

// Gives up after this many refusals, so a chat program that has gone never
// holds the game.
constexpr int SEND_ATTEMPTS = 10;

// Waits 60 ticks, one second. Without a timer system it returns at once, and the loop tests again
// in case the system goes away meanwhile.
void Wait_Before_Retry()
{
    if (!ActiveTimerSystem) return;
    CountdownTimer wait(0, 60, true);
    while (ActiveTimerSystem && wait.Time_Left() > 0) platform::Clock_Idle();
}

}  // namespace

uint8_t* Build_Statistics_Packet(int32_t* length, int8_t* completion)
{
    StatsPacket packet;
    Add(packet, "TYPE", StatsField::TYPE_UINT8, InternetHost ? 50 : 51);
    Add(packet, "IDNO", StatsField::TYPE_UINT32, int32_t(InternetGameId));
    Add(packet, "CRED", StatsField::TYPE_UINT32, MPlayerCredits);
    Add(packet, "BASE", On_Off(MPlayerBases));
    Add(packet, "DAVZ", On_Off(MPlayerDavezozo));
    Add(packet, "CRAT", On_Off(MPlayerCrates));
    Add(packet, "AIPL", On_Off(MPlayerComputers));
    Add(packet, "FLAG", On_Off((SpecialFlags & SPECIAL_CAPTURE_FLAG) != 0));
    Add(packet, "UNIT", StatsField::TYPE_UINT32, MPlayerUnitCount);
    Add(packet, "TECH", StatsField::TYPE_UINT32, BuildLevel);
    char title[40];
    Scenario_Title(title, sizeof title);
    Add(packet, "SCEN", title);
    const int8_t status = Completion(House::Find_By_Type(MPlayerHouses[0]), House::Find_By_Type(MPlayerHouses[1]));
    if (completion) *completion = status;
    Add(packet, "CMPL", StatsField::TYPE_INT8, status);
    Add(packet, "TIME", StatsField::TYPE_INT32, InternetStartTime);
    const int32_t seconds = GameDuration / 60;
    Add(packet, "DURA", StatsField::TYPE_INT32, seconds);
    // A match shorter than a second reports 0, which avoids dividing by zero. A GameDuration of
    // 36000 is 600 seconds; 9000 frames then give 15.
    Add(packet, "AFPS", StatsField::TYPE_INT32, seconds > 0 ? Frame / seconds : 0);
    Add(packet, "PROC", StatsField::TYPE_INT8, ProcessorFamily);
    const uint64_t memory = platform::Total_Memory_Bytes();
    // The field is signed 32-bit: a larger machine reports the largest it holds.
    Add(packet, "MEMO", StatsField::TYPE_INT32, int32_t(memory > 0x7FFFFFFF ? 0x7FFFFFFF : memory));
    Add(packet, "SPED", StatsField::TYPE_INT8, Options.GameSpeed);
    char version[40];
    const int number = Read_Version_Text();
    std::snprintf(version, sizeof version, "%d%s", number, VersionText);
    Add(packet, "VERS", version);
    uint64_t written = 0;
    if (platform::File_Write_Time(platform::Program_Path().c_str(), &written)) {
        uint8_t date[8];
        // No field type has 64 bits, so the time goes as raw bytes: low half first, each half in
        // network order. If it cannot be read, the field is left out.
        Put_BE32(date, uint32_t(written));
        Put_BE32(date + 4, uint32_t(written >> 32));
        packet.Append_Field(new (std::nothrow) StatsField("DATE", date, 8));
    }
    Add(packet, "KRYS", StatsField::TYPE_INT8, Extra_Missions_Available() ? 1 : 0);
    for (int index = 0; index < 2; ++index) Add_Player(packet, index);
    return packet.Create_Comms_Packet(length);
}

void Free_Packet_Later()
{
    delete[] PacketLater;
    PacketLater = nullptr;
    PacketLaterLength = 0;
}

// With nothing kept it builds a packet; outcomes 3 and 6 park it without an attempt to send, and
// the next call takes it out and tries. StatisticsSent is set on success alone.
void Send_Statistics_Packet()
{
    uint8_t* packet = PacketLater;
    int32_t length = PacketLaterLength;
    const bool kept = packet != nullptr;
    if (packet) {
        PacketLater = nullptr;
        PacketLaterLength = 0;
    } else {
        int8_t status = -1;
        packet = Build_Statistics_Packet(&length, &status);
        if (!packet) return;
        if (status == 3 || status == 6) {
            PacketLater = packet;
            PacketLaterLength = length;
            return;
        }
    }
    bool sent = false;
    for (int attempt = 0; attempt < SEND_ATTEMPTS && !sent; ++attempt) {
        if (attempt) Wait_Before_Retry();
        // Ten attempts with a wait before all but the first hold the game for about nine seconds,
        // plus the calls themselves.
        sent = Send_Lobby_Packet(packet, length, LOBBY_STATISTICS) == 1;
    }
    if (sent) {
        delete[] packet;
        StatisticsSent = true;
    } else if (!kept) {
        // The main loop tries once more after the game, then lets it go.
        PacketLater = packet;
        PacketLaterLength = length;
    } else {
        // A packet that came from PacketLater is not kept again, so the retrying ends here.
        delete[] packet;
    }
}
