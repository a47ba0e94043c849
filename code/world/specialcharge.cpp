/*
 * Runs a charge that is granted, counts down, becomes ready and is spent. Recharge starts the
 * countdown, and repeated calls of AI turn its end into the ready flag; Discharge then starts the
 * next round or, for a one-time charge, takes it away. Suspending keeps the frames left aside
 * until the charge is resumed.
 */
#include "code/world/specialcharge.h"

#include "code/shell/effects.h"
#include "code/shell/pending.h"
#include "code/world/saveimage.h"

SpecialCharge::SpecialCharge(int32_t recharge_time, uint8_t ready_speech, uint8_t charging_speech,
                             uint8_t impatient_speech, uint8_t suspended_speech)
    : Flags(0), LastStage(-1), Remaining(0), ReadySpeech(ready_speech), ChargingSpeech(charging_speech),
      ImpatientSpeech(impatient_speech), SuspendedSpeech(suspended_speech), RechargeTime(recharge_time)
{
    Countdown.Set(0);
}

void SpecialCharge::Announce(uint8_t speech) const
{
    if (speech != SPEECH_NONE) Say(speech);
}

bool SpecialCharge::Enable(bool one_time, bool announce, bool quiet)
{
    if (Is_Present()) return false;
    Flags |= IS_PRESENT;
    if (one_time) {
        Flags |= IS_ONE_TIME;
    } else {
        Flags &= uint8_t(~IS_ONE_TIME);
    }
    // The present flag has to be set before this, since Recharge refuses an absent charge.
    const bool result = Recharge(announce && !quiet);
    // This must follow Recharge, which clears the suspended flag. A one-time charge keeps
    // counting, because Suspend refuses it.
    if (quiet) Suspend(true);
    return result;
}

bool SpecialCharge::Remove(bool forced)
{
    if (!Is_Present()) return false;
    if (Is_One_Time() && !forced) return false;
    Flags &= uint8_t(~(IS_PRESENT | IS_READY));
    return true;
}

bool SpecialCharge::Recharge(bool announce)
{
    if (!Is_Present() || Is_Ready()) return false;
    // No real stage is -1, so the next AI call during the countdown reports a change.
    LastStage = -1;
    Flags &= uint8_t(~IS_SUSPENDED);
    Countdown.Set(RechargeTime);
    if (announce) Announce(ChargingSpeech);
    return true;
}

bool SpecialCharge::Suspend(bool suspend)
{
    if (!Is_Present() || Is_Ready() || Is_One_Time()) return false;
    if (suspend == Is_Suspended()) return false;
    if (suspend) {
        Remaining = Countdown.Remaining();
        Flags |= IS_SUSPENDED;
    } else {
        // The countdown starts afresh with the frames that were left, so time spent suspended does
        // not count.
        Countdown.Set(Remaining);
        Flags &= uint8_t(~IS_SUSPENDED);
    }
    return true;
}

bool SpecialCharge::Discharge(bool announce)
{
    if (!Is_Present() || !Is_Ready() || Is_Suspended()) return false;
    Flags &= uint8_t(~IS_READY);
    if (Is_One_Time()) {
        Flags &= uint8_t(~(IS_ONE_TIME | IS_PRESENT));
        // True means that the one-time charge is used up and gone; a lasting charge answers false
        // even when it was spent.
        return true;
    }
    Recharge(announce);
    return false;
}

bool SpecialCharge::AI(bool announce)
{
    if (!Is_Present() || Is_Ready()) return false;
    if (Is_Suspended()) {
        // The -1 doubles as the mark that the suspension was already reported, so AI answers true
        // at most once for it.
        if (LastStage == -1) return false;
        LastStage = -1;
        return true;
    }
    if (Countdown.Remaining() > 0) {
        const int stage = Anim_Stage();
        if (stage == LastStage) return false;
        LastStage = stage;
        return true;
    }
    Flags |= IS_READY;
    if (announce) Announce(ReadySpeech);
    return true;
}

int SpecialCharge::Anim_Stage() const
{
    if (!Is_Present()) return 0;
    if (Is_Ready()) return STAGE_FULL;
    int64_t left = Is_Suspended() ? Remaining : Countdown.Remaining();
    if (left < 0) left = 0;
    // A saved game may bring back more frames left than a whole charge.
    const int64_t recharge = RechargeTime > 0 ? RechargeTime : 0;
    if (left > recharge) left = recharge;
    uint64_t elapsed = uint64_t(recharge - left);
    // Elapsed time becomes a fraction of 256: with 1000 frames and 250 left, 750 * 256 / 1000 =
    // 192, three quarters. The 128 added below rounds the stage to the nearest whole. A recharge
    // time of 0 gives stage 0.
    if (recharge != 0) elapsed = elapsed * 256 / uint64_t(recharge);
    uint64_t scaled = elapsed * STAGE_FULL + 128;
    if (scaled > 0xFFFFFF) scaled = 0xFFFFFF;
    return int(scaled / 256);
}

void SpecialCharge::Repeat_Click_Response() const { Announce(Is_Suspended() ? SuspendedSpeech : ImpatientSpeech); }

void SpecialCharge::Force_Charged(bool announce)
{
    if (!Is_Present()) return;
    // The countdown is left as it is, since the ready flag is tested before it.
    Flags |= IS_READY;
    Flags &= uint8_t(~IS_SUSPENDED);
    if (announce) Announce(ReadySpeech);
}

void SpecialCharge::Save_Image(uint8_t* bytes) const
{
    ImageWriter out(bytes, IMAGE_SIZE);
    // Load_Image reads the fields in this same order, so both must change together.
    out.U8(Flags);
    out.U32(uint32_t(Countdown.Start));
    out.U32(uint32_t(Countdown.Delay));
    out.U32(uint32_t(LastStage));
    out.U32(uint32_t(Remaining));
    out.U8(ReadySpeech);
    out.U8(ChargingSpeech);
    out.U8(ImpatientSpeech);
    out.U8(SuspendedSpeech);
    out.U32(uint32_t(RechargeTime));
}

void SpecialCharge::Load_Image(const uint8_t* bytes)
{
    ImageReader in(bytes, IMAGE_SIZE);
    Flags = in.U8();
    Countdown.Start = in.I32();
    Countdown.Delay = in.I32();
    LastStage = in.I32();
    Remaining = in.I32();
    ReadySpeech = in.U8();
    ChargingSpeech = in.U8();
    ImpatientSpeech = in.U8();
    SuspendedSpeech = in.U8();
    RechargeTime = in.I32();
}
