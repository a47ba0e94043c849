// SpecialCharge: the charge timer of one special weapon of a house: whether
// it has the weapon, whether it is used once, how far it has charged,
// whether charging waits for power, and what is said at each turn.
#pragma once

#include <cstdint>

#include "code/world/mission.h"

class SpecialCharge {
public:
    enum : uint8_t {
        IS_PRESENT = 0x01,
        IS_ONE_TIME = 0x02,
        IS_READY = 0x04,
        IS_SUSPENDED = 0x08,
    };
    enum : uint8_t { SPEECH_NONE = 255 };
    static constexpr int32_t IMAGE_SIZE = 25;
    static constexpr int32_t STAGE_FULL = 102;

    SpecialCharge() : SpecialCharge(0, SPEECH_NONE, SPEECH_NONE, SPEECH_NONE, SPEECH_NONE) {}
    SpecialCharge(int32_t recharge_time, uint8_t ready_speech, uint8_t charging_speech,
                  uint8_t impatient_speech, uint8_t suspended_speech);

    bool Enable(bool one_time, bool announce, bool quiet);
    bool Remove(bool forced);
    bool Recharge(bool announce);
    bool Suspend(bool suspend);
    bool Discharge(bool announce);
    // Whether the sidebar button must be redrawn.
    bool AI(bool announce);
    // 0 to 102.
    int Anim_Stage() const;
    void Repeat_Click_Response() const;
    void Force_Charged(bool announce);

    bool Is_Present() const { return (Flags & IS_PRESENT) != 0; }
    bool Is_One_Time() const { return (Flags & IS_ONE_TIME) != 0; }
    bool Is_Ready() const { return (Flags & IS_READY) != 0; }
    bool Is_Suspended() const { return (Flags & IS_SUSPENDED) != 0; }

    void Save_Image(uint8_t* bytes) const;
    void Load_Image(const uint8_t* bytes);

    uint8_t Flags;
    FrameCountdown Countdown;
    int32_t LastStage;
    int32_t Remaining;
    uint8_t ReadySpeech;
    uint8_t ChargingSpeech;
    uint8_t ImpatientSpeech;
    uint8_t SuspendedSpeech;
    int32_t RechargeTime;

private:
    void Announce(uint8_t speech) const;
};
