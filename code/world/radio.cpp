/*
 * Keeps the two ends of a radio contact in step while messages pass between them. A hello makes
 * the receiver store the caller and answer roger, after which the caller stores the receiver; an
 * over and out clears both ends. Leaving the map or being destroyed also ends the contact, and for
 * saving the pointer is swapped for a target number and back.
 */
#include "code/world/radio.h"

#include "code/world/target.h"
#include "code/world/techno.h"

namespace {

// Indexed by message number, so the order must follow the RadioMessage values.
const char* const RadioTexts[RADIO_COUNT] = {
    "hisssss",
    "Roger.",
    "Come in.",
    "Over and out.",
    "Requesting transport.",
    "Attach to transport.",
    "I've got a delivery for you.",
    "I'm performing load/unload maneuver. Be careful.",
    "I'm clear.",
    "You are clear to unload. Driving away now.",
    "Am unable to comply.",
    "I'm starting construction now... act busy.",
    "I've finished construction. You are free.",
    "We bumped, redraw yourself please.",
    "I'm trying to load up now.",
    "May I become a passenger?",
    "Are you ready to receive shipment?",
    "Are you trying to become a passenger?",
    "Move to location X.",
    "Do you need to move?",
    "All right already. Now what?",
    "I'm a passenger now.",
    "Backup into refinery now.",
    "Run away!",
    "Tether established.",
    "Tether broken.",
    "Repair one step.",
    "Are you prepared to fight?",
    "Attack this target please.",
    "Reload one step.",
    "Take this kick! You... You...",
    "Take this punch! You... You...",
    "Fancy a little fisticuffs, eh?",
};

}  // namespace

const char* Radio_Message_Text(int message)
{
    if (message < 0 || message >= RADIO_COUNT) return "";
    return RadioTexts[message];
}

RadioObject::~RadioObject()
{
    // Lifting off the map ends the contact, but an object released from
    // limbo never sends its "Over and out.".
    if (Radio && Radio->Radio == this) Radio->Radio = nullptr;
    Radio = nullptr;
}

RadioMessage RadioObject::Send_Radio(RadioMessage message, int32_t& param, RadioObject* to)
{
    if (!to) {
        to = Radio;
        if (!to) return RADIO_STATIC;
    }
    // Dropped before the other side hears, so that if its handling calls back, this object is
    // already out of contact.
    if (to == Radio && message == RADIO_OVER_OUT) Radio = nullptr;

    if (message != RADIO_HELLO) return to->Hear_Radio(this, message, param);

    // An old contact is ended before the new one is asked, so a refused hello leaves this object
    // with none.
    Send_Radio(RADIO_OVER_OUT, param, nullptr);
    if (to->Hear_Radio(this, RADIO_HELLO, param) == RADIO_ROGER) {
        Radio = to;
        return RADIO_ROGER;
    }
    return RADIO_NEGATIVE;
}

RadioMessage RadioObject::Send_Radio(RadioMessage message, RadioObject* to)
{
    int32_t scratch = 0;
    return Send_Radio(message, scratch, to);
}

RadioMessage RadioObject::Hear_Radio(RadioObject* from, RadioMessage message, int32_t& param)
{
    LastMessage = message;
    if (from == Radio && message == RADIO_OVER_OUT) {
        GameObject::Hear_Radio(from, message, param);
        Radio = nullptr;
        return RADIO_ROGER;
    }
    if (message == RADIO_HELLO && Strength != 0) {
        // A repeated hello from the present contact is accepted; one from a third object is
        // refused.
        if (Radio && Radio != from) return RADIO_NEGATIVE;
        Radio = from;
        return RADIO_ROGER;
    }
    return GameObject::Hear_Radio(from, message, param);
}

bool RadioObject::Lift_Off_Map()
{
    if (!In_Limbo()) Send_Radio(RADIO_OVER_OUT);
    return GameObject::Lift_Off_Map();
}

void RadioObject::Swizzle_Pointers()
{
    // The field now holds a number in a pointer's place and must not be followed until
    // Unswizzle_Pointers has run.
    if (Radio) Radio = reinterpret_cast<RadioObject*>(uintptr_t(Radio->Target_Number()));
    MissionObject::Swizzle_Pointers();
}

void RadioObject::Unswizzle_Pointers()
{
    if (Radio) Radio = Target_To_Techno(Target(reinterpret_cast<uintptr_t>(Radio)));
    MissionObject::Unswizzle_Pointers();
}
