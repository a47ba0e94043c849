/*
 * Builds the 13-byte records that carry player commands and lock-step messages, and carries them
 * out. The static makers stamp house, type and frame through the private constructor, then write
 * the payload from byte 6 on; Execute reads the same offsets back, so a maker and its case must
 * change together. Execute rejects an unknown type or a dead sender first, then switches on the
 * type, passing the longer jobs to helpers above it. Byte fields that can be negative are read
 * back through int8_t. MaxAhead, DesiredFrameRate, SpecialFlags and Timing are globals that the
 * events change.
 */
#include "code/network/event.h"

#include <cstdio>

#include "code/interface/mouse.h"
#include "code/interface/msglist.h"
#include "code/interface/printer.h"
#include "code/network/chatlink.h"
#include "code/shell/effects.h"
#include "code/shell/globals.h"
#include "code/shell/pending.h"
#include "code/shell/theme.h"
#include "code/world/anim.h"
#include "code/world/building.h"
#include "code/world/foot.h"
#include "code/world/house.h"
#include "code/world/target.h"
#include "code/world/team.h"
#include "code/world/techno.h"
#include "code/shell/options.h"
#include "library/shell.h"

// Indexed by EventType, so the order must follow the enum exactly.
const char* const EventNames[EVENT_TYPE_COUNT] = {
    "EMPTY",    "ALLY",      "MEGAMISSION", "IDLE",      "SCATTER",       "DESTRUCT",  "DEPLOY",
    "PLACE",    "OPTIONS",   "GAMESPEED",   "PRODUCE",   "SUSPEND",       "ABANDON",   "PRIMARY",
    "SPECIAL_PLACE", "EXIT", "ANIMATION",   "REPAIR",    "SELL",          "SPECIAL",   "FRAMESYNC",
    "MESSAGE",  "RESPONSE_TIME", "FRAMEINFO", "TIMING",  "PROCESS_TIME",
};

// Counts bytes from offset 6, in enum order. EVENT_MEGAMISSION has 7: object 2, mission 1, target
// 2 and destination 2, which fill bytes 6 to 12.
const uint8_t EventLengths[EVENT_TYPE_COUNT] = {0, 4, 7, 2, 2, 0, 0, 3, 0, 4, 5, 1, 1,
                                           2, 6, 0, 6, 2, 2, 4, 0, 0, 1, 7, 4, 2};

// Filled by an EVENT_TIMING that raises MaxAhead; a later one of that sort overwrites the window.
TimingWindow Timing;

namespace {

// Both ends are accepted: -1 arrives as byte 0xFF and is sign-extended before the test.
constexpr int MISSION_FIRST = -1;
constexpr int MISSION_LAST = 21;
constexpr uint32_t SPECIAL_SHOW_ALL = 1u << 9;
constexpr int TEXT_SPECIAL_CHANGED = 688;
constexpr int SPEECH_BATTLE_CONTROL_TERMINATED = 11;

// The format must hold exactly one int conversion. Longer text is cut to fit the 96 bytes.
void Debug_Line(const char* format, int value)
{
    char line[96];
    std::snprintf(line, sizeof(line), format, value);
    Debug_Print(line);
}

// The slot is tested before the object is fetched, so an unused slot gives null.
House* Live_House(int slot) { return Houses.Is_Slot_Used(slot) ? Houses.Slot_Object(slot) : nullptr; }

// Guards the cast to FootObject; a structure fails it.
bool Is_Foot_Kind(ClassKind kind)
{
    return kind == ClassKind::Infantry || kind == ClassKind::Vehicle || kind == ClassKind::Aircraft;
}

// The object of a target when it is live, active and free to take orders.
TechnoObject* Orderable(Target target)
{
    // The live test comes before the conversion, since the target number comes from a record and
    // its object may have gone by the time the event runs.
    if (!Target_To_Live_Object(target)) return nullptr;
    TechnoObject* techno = Target_To_Techno(target);
    if (!techno || !techno->Is_Active() || techno->In_Limbo() || techno->Is_Tethered()) return nullptr;
    return techno;
}

void Execute_Mega_Mission(const GameEvent& event)
{
    // The mission is checked before anything is touched, so a bad value leaves the object's radio,
    // team and orders as they were.
    const int mission = int8_t(event.Get8(8));
    if (mission < MISSION_FIRST || mission > MISSION_LAST) return;
    const Target object = event.Get16(6);
    const Target target = event.Get16(9);
    const Target destination = event.Get16(11);
    if (!Target_To_Live_Object(object)) return;
    TechnoObject* techno = Target_To_Techno(object);
    if (!techno || !techno->Is_Active()) return;
    // The attack target is preferred for the blink; the destination serves only when there is
    // none. Null when neither names a live object.
    GameObject* blink = Target_To_Live_Object(target != TARGET_NONE ? target : destination);
    // Old radio contact is ended before the new orders are given, but a tethered object keeps its
    // contact.
    if (!techno->Is_Tethered() && techno->In_Radio_Contact()) techno->Send_Radio(RADIO_OVER_OUT);
    const ClassKind kind = techno->Kind_Of();
    if (kind == ClassKind::Infantry || kind == ClassKind::Vehicle) {
        FootObject* foot = static_cast<FootObject*>(techno);
        // A direct order takes infantry and vehicles out of their team. Aircraft are not in this
        // test, though Is_Foot_Kind counts them below.
        if (foot->Team) foot->Team->Drop_Member(foot, -1);
    }
    // Depends on the local player, so machines can differ here: the blink shows to those friendly
    // to the ordered object, or to all with bit 9 of SpecialFlags set.
    if (blink && ((PlayerHouse && PlayerHouse->Friendly_To_Object(techno)) || (SpecialFlags & SPECIAL_SHOW_ALL))) {
        blink->Blink_As_Target(7);
    }
    techno->Order_Mission(MissionType(mission));
    // For guard area the target is the place to guard: it becomes both home and destination, the
    // attack target is cleared, and the record's own destination goes unused.
    if (mission == MISSION_GUARD_AREA && Is_Foot_Kind(kind)) {
        static_cast<FootObject*>(techno)->HomeTarget = target;
        techno->Order_Target(TARGET_NONE);
        techno->Order_Destination(target);
    } else {
        techno->Order_Target(target);
        techno->Order_Destination(destination);
    }
}

void Exit_Game()
{
    // GameActive is cleared last, after the spoken line has ended; Call_Back runs throughout the
    // wait.
    Music.Request_Song(-1);
    Say(SPEECH_BATTLE_CONTROL_TERMINATED);
    while (Saying()) Call_Back();
    GameActive = 0;
}

void Execute_Animation(const GameEvent& event)
{
    // Read as signed, so byte 0xFF becomes -1 and is refused along with types past the end.
    const int type = int8_t(event.Get8(6));
    if (type < 0 || type >= ANIM_TYPE_COUNT) return;
    const int owner = int8_t(event.Get8(7));
    Anim* anim = new Anim(type, Coord(event.Get32(8)), 0, 1);
    if (!anim) return;
    // The animation is created on each machine and merely hidden where it is not meant to be seen.
    // Owner -1 shows it to all; owner 3 shows it to the player whose house is 3, and to others
    // only with bit 9 of SpecialFlags set.
    const bool own = PlayerHouse && owner == int(PlayerHouse->Class->House);
    if (owner != -1 && !own && !(SpecialFlags & SPECIAL_SHOW_ALL)) anim->AnimFlags |= Anim::IS_HIDDEN;
}

void Special_Changed(const GameEvent& event, const House* sender)
{
    // The whole word is replaced, not merged, so the sender must supply the flags that are to stay
    // set.
    SpecialFlags = event.Get32(6);
    const char* format = Text_String(TEXT_SPECIAL_CHANGED);
    char line[160];
    Format_Names(line, sizeof line, format, sender->Name, "");
    OnScreenMessages.Post_Message_Line(line, Player_Text_Colour(sender->RemapColour), House::MESSAGE_STYLE, 1200, 0, 0);
    MapScreen.Mark_Dirty(false);
}

// Limits before narrowing: 0 gives 1 and 300 gives 255. A bare cast would turn 256 into 0, a
// look-ahead of no frames.
uint8_t Clamp_Ahead(int32_t value) { return uint8_t(value < 1 ? 1 : (value > 255 ? 255 : value)); }

}  // namespace

int Local_House_Index()
{
    if (!PlayerHouse) return 0;
    const int32_t index = Houses.Index_Of(PlayerHouse);
    // The header has four bits for the house, hence the mask; a house not found in the heap counts
    // as 0.
    return index < 0 ? 0 : index & 15;
}

uint8_t Player_Id_Of(int player)
{
    if (player < 0 || player >= MPLAYER_MAX) return 0;
    return PlayerIds[player];
}

// Bytes starts zeroed and each setter changes only its own bits, so the executed bit and the id in
// byte 5 stay 0 until set by others.
GameEvent::GameEvent(EventType type)
{
    Set_House_Index(Local_House_Index());
    Set_Type(type);
    Set_Frame(uint32_t(::Frame));
}

GameEvent GameEvent::Plain(EventType type) { return GameEvent(type); }

GameEvent GameEvent::With_Short(EventType type, uint16_t value)
{
    GameEvent event(type);
    event.Put16(6, value);
    return event;
}

GameEvent GameEvent::With_Long(EventType type, uint32_t value)
{
    GameEvent event(type);
    event.Put32(6, value);
    return event;
}

GameEvent GameEvent::Special(uint32_t flags) { return With_Long(EVENT_SPECIAL, flags); }

GameEvent GameEvent::With_Shorts(EventType type, uint16_t first, uint16_t second)
{
    GameEvent event(type);
    event.Put16(6, first);
    event.Put16(8, second);
    return event;
}

// An owner of -1 is stored as 0xFF and comes back as -1 in Execute_Animation.
GameEvent GameEvent::Animation(int8_t anim, int8_t owner, Coord coord)
{
    GameEvent event(EVENT_ANIMATION);
    event.Put8(6, uint8_t(anim));
    event.Put8(7, uint8_t(owner));
    event.Put32(8, coord);
    return event;
}

// The fullest payload: destination ends at byte 12, the last of the record.
GameEvent GameEvent::Mega_Mission(Target object, int8_t mission, Target target, Target destination)
{
    GameEvent event(EVENT_MEGAMISSION);
    event.Put16(6, object);
    event.Put8(8, uint8_t(mission));
    event.Put16(9, target);
    event.Put16(11, destination);
    return event;
}

// The value sits at the odd offset 7; Put32 writes single bytes, so alignment does not matter.
GameEvent GameEvent::With_Kind_Long(EventType type, int8_t kind, uint32_t value)
{
    GameEvent event(type);
    event.Put8(6, uint8_t(kind));
    event.Put32(7, value);
    return event;
}

GameEvent GameEvent::With_Kind_Short(EventType type, int8_t kind, uint16_t value)
{
    GameEvent event(type);
    event.Put8(6, uint8_t(kind));
    event.Put16(7, value);
    return event;
}

// The second value lies at offset 10, right behind the four bytes of the first, where
// EVENT_SPECIAL_PLACE reads its 16-bit value.
GameEvent GameEvent::With_Long_Short(EventType type, uint32_t first, uint16_t second)
{
    GameEvent event(type);
    event.Put32(6, first);
    event.Put16(10, second);
    return event;
}

void GameEvent::Execute() const
{
    // Type is signed, so a byte of 0x80 or more is negative; both ends need testing. The header is
    // then logged and nothing else happens.
    const int type = Type();
    if (type < 0 || type >= EVENT_TYPE_COUNT) {
        Debug_Line("Packet type %d received\n", type);
        Debug_Line("\tID = %d\n", House_Index());
        Debug_Line("\tFrame = %d\n", int(Frame()));
        Debug_Line("\tMPlayer ID = %d\n", Id());
        return;
    }
    House* sender = Live_House(House_Index());
    if (!sender) return;

    switch (type) {
    case EVENT_ALLY: {
        const int32_t other = int32_t(Get32(6));
        House* house = Live_House(other);
        if (!house) break;
        // The event toggles: sent twice it ends where it began. The full 32-bit index has to name
        // a live house before it is cut to eight bits.
        if (sender->Friendly_To_House(house)) {
            sender->Leave_Alliance(other & 0xFF);
        } else {
            sender->Join_Alliance(other & 0xFF);
        }
        break;
    }
    case EVENT_MEGAMISSION: Execute_Mega_Mission(*this); break;
    case EVENT_IDLE:
        if (TechnoObject* techno = Orderable(Get16(6))) {
            // Destination and target are cleared first, so the object goes idle with no order left
            // to follow.
            techno->Order_Destination(TARGET_NONE);
            techno->Order_Target(TARGET_NONE);
            techno->Go_Idle(false);
        }
        break;
    case EVENT_SCATTER:
        if (TechnoObject* techno = Orderable(Get16(6))) techno->Step_Aside(0, true);
        break;
    case EVENT_DESTRUCT:
        Debug_Print("HXF95 - Resignation packet received\n");
        sender->Schedule_Destruction();
        sender->StatsFlags |= 1;
        break;
    // Matches With_Kind_Short: kind at byte 6, 16-bit value at byte 7, both taken as signed.
    case EVENT_PLACE: sender->Place_Produced_Object(int8_t(Get8(6)), int16_t(Get16(7))); break;
    case EVENT_OPTIONS: OptionsRequested = true; break;
    case EVENT_GAMESPEED: {
        const int32_t speed = int32_t(Get32(6));
        Options.Set_Game_Speed(speed);
        break;
    }
    case EVENT_PRODUCE: sender->Begin_Build(int8_t(Get8(6)), int32_t(Get32(7))); break;
    case EVENT_SUSPEND: sender->Hold_Build(int8_t(Get8(6))); break;
    case EVENT_ABANDON: sender->Cancel_Build(int8_t(Get8(6))); break;
    case EVENT_PRIMARY: {
        GameObject* object = Target_To_Live_Object(Get16(6));
        // The kind must be checked before the cast to Building, as the target may name any sort of
        // object.
        if (object && object->Is_Active() && object->Kind_Of() == ClassKind::Structure) {
            static_cast<Building*>(object)->Switch_Primary();
        }
        break;
    }
    case EVENT_SPECIAL_PLACE: sender->Launch_Special_Weapon(Get8(6), int16_t(Get16(10))); break;
    case EVENT_EXIT: Exit_Game(); break;
    case EVENT_ANIMATION: Execute_Animation(*this); break;
    case EVENT_REPAIR: {
        const Target target = Get16(6);
        if (!Target_To_Live_Object(target)) break;
        TechnoObject* techno = Target_To_Techno(target);
        if (techno && techno->Is_Active()) techno->Repair(-1);
        break;
    }
    case EVENT_SELL: {
        const Target target = Get16(6);
        TechnoObject* techno = Target_To_Live_Object(target) ? Target_To_Techno(target) : nullptr;
        // Only the owner can sell an object. When that test fails the target may still be a map
        // cell, in which case the sender's house is asked to sell the wall there.
        if (techno && techno->Is_Active() && techno->House == sender) {
            techno->Sell_Off(-1);
        } else if (Is_Target_Cell(target)) {
            sender->Sell_Wall_Piece(Target_To_Cell(target));
        }
        break;
    }
    case EVENT_SPECIAL: Special_Changed(*this, sender); break;
    case EVENT_RESPONSE_TIME:
        Debug_Line("HXF95 - Changing MaxAhead to %d frames\n", Get8(12));
        MaxAhead = Clamp_Ahead(Get8(12));
        break;
    case EVENT_TIMING: {
        Debug_Print("HXF95 - Timing packet received\n");
        const int32_t ahead = Clamp_Ahead(Get16(8));
        // Must run before MaxAhead is overwritten. With MaxAhead 10, an event of frame 100 asking
        // for 15 opens the window from 100 to 115; one asking for 10 or less leaves Timing alone.
        // Frame() here is the event's own stamp, not the current game frame.
        if (ahead > MaxAhead) {
            Timing.Open = true;
            Timing.Start = Frame();
            Timing.End = Frame() + uint32_t(ahead);
        }
        DesiredFrameRate = Get16(6);
        MaxAhead = ahead;
        // A chat program that stopped beating means a slow link: look further ahead.
        if (SpecialFlags & SPECIAL_FROM_CHAT) MaxAhead = Clamp_Ahead(int32_t(MaxAhead + ChatLink.Heartbeat_Age() / 4200));
        Debug_Line("HXF95 -  Timing packet: DesiredFrameRate = %d\n", DesiredFrameRate);
        Debug_Line("HXF95 -  Timing packet: MaxAhead = %d\n", MaxAhead);
        break;
    }
    case EVENT_PROCESS_TIME:
        for (int i = 0; i < MPlayerCount && i < MPLAYER_MAX; ++i) {
            // The sender is matched by the id in byte 5, not by house index. The first match takes
            // the value, and an unknown id changes nothing.
            if (Player_Id_Of(i) == Id()) {
                PlayerTiming[i] = Get16(6);
                Debug_Line("HXF95 - Received PROCESS_TIME packet of %04x ticks\n", Get16(6));
                break;
            }
        }
        break;
    // Types without a case, such as EVENT_EMPTY and EVENT_FRAMESYNC, have no effect here.
    default: break;
    }
}
