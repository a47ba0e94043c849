// RadioObject: two objects in radio contact hold each other while a
// docking, loading or repair dialogue lasts and talk in numbered messages.
#pragma once

#include <cstdint>

#include "code/world/mission.h"

class RadioObject : public MissionObject {
public:
    RadioObject() : LastMessage(RADIO_STATIC), Radio(nullptr) {}
    explicit RadioObject(NoInitClass x) : MissionObject(x) {}
    // A contact must not be left holding an object that is gone.
    ~RadioObject() override;

    RadioMessage Hear_Radio(RadioObject* from, RadioMessage message, int32_t& param) override;
    bool Lift_Off_Map() override;
    // The contact travels in saved games as its Target.
    void Swizzle_Pointers() override;
    void Unswizzle_Pointers() override;

    // To the contact when the receiver is null; 0 when there is none.
    virtual RadioMessage Send_Radio(RadioMessage message, int32_t& param, RadioObject* to = nullptr);
    virtual RadioMessage Send_Radio(RadioMessage message, RadioObject* to = nullptr);

    bool In_Radio_Contact() const { return Radio != nullptr; }
    RadioObject* Contact_With_Whom() const { return Radio; }

    RadioMessage LastMessage;
    RadioObject* Radio;
};

// The message's text, for diagnostics; "" outside the table.
const char* Radio_Message_Text(int message);
