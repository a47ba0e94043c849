/*
 * Turns the radio, techno and foot layers of an object into a flat run of bytes and back, with one
 * Put_ and one Get_ function for each layer. The bytes carry no tags or lengths, so both halves of
 * a pair must pass through the same fields in the same order and widths. The radio layer writes
 * the object start itself and the foot layer writes the techno layer itself, but the techno layer
 * does not write the radio layer, so its caller must do that first. The Get_ functions fill in the
 * object even when they answer false.
 */
#include "code/world/objectimage.h"

#include "code/world/bullet.h"
#include "code/world/foot.h"
#include "code/world/radio.h"
#include "code/world/techno.h"

// Eight bytes. The casts only carry the bits, so a Start of -1 goes out as 0xFFFFFFFF and comes
// back as -1.
void Put_Timer(ImageWriter& out, const FrameCountdown& timer)
{
    out.U32(uint32_t(timer.Start));
    out.U32(uint32_t(timer.Delay));
}

void Get_Timer(ImageReader& in, FrameCountdown& timer)
{
    timer.Start = in.I32();
    timer.Delay = in.I32();
}

namespace {

void Put_Stage_Timer(ImageWriter& out, const StageTimer& stage)
{
    out.U16(stage.Stage);
    out.U8(stage.Countdown);
    out.U8(stage.Rate);
}

void Get_Stage_Timer(ImageReader& in, StageTimer& stage)
{
    stage.Stage = in.U16();
    stage.Countdown = in.U8();
    stage.Rate = in.U8();
}

// MISSION_NONE is itself legal and MISSION_COUNT is not. The argument is signed, so a saved byte
// of 128 or more is tested as a negative number.
bool Mission_Legal(int8_t mission) { return mission >= MISSION_NONE && mission < MISSION_COUNT; }

}  // namespace

void Put_Radio_Base(ImageWriter& out, const RadioObject& object)
{
    Put_Object_Base(out, object);
    out.U8(uint8_t(object.Mission));
    out.U8(uint8_t(object.SuspendedMission));
    out.U8(uint8_t(object.MissionQueue));
    out.U8(object.Status);
    Put_Timer(out, object.Timer);
    out.U8(object.LastMessage);
    out.U32(Pointer_Code(object.Radio));
}

bool Get_Radio_Base(ImageReader& in, RadioObject& object)
{
    Get_Object_Base(in, object);
    const int8_t mission = int8_t(in.U8());
    const int8_t suspended = int8_t(in.U8());
    const int8_t queued = int8_t(in.U8());
    object.Mission = MissionType(mission);
    object.SuspendedMission = MissionType(suspended);
    object.MissionQueue = MissionType(queued);
    object.Status = in.U8();
    Get_Timer(in, object.Timer);
    const uint8_t message = in.U8();
    // A message out of range is stored as 0 so that the field holds a listed value, yet the return
    // still tests the raw byte and refuses the image. The missions are stored as they came.
    object.LastMessage = RadioMessage(message < RADIO_COUNT ? message : 0);
    // This is still a code in pointer form and must not be followed before the pointers are
    // unswizzled.
    object.Radio = Code_Pointer<RadioObject>(in.U32());
    return Mission_Legal(mission) && Mission_Legal(suspended) && Mission_Legal(queued) && message < RADIO_COUNT;
}

void Put_Techno_Base(ImageWriter& out, const TechnoObject& object)
{
    out.U8(object.Flash.Bits);
    Put_Stage_Timer(out, object.AnimStage);
    out.U8(object.Cargo.Count);
    out.U32(Pointer_Code(object.Cargo.CargoHead));
    out.U16(object.Door.Stage);
    out.U8(object.Door.Countdown);
    out.U8(object.Door.Rate);
    out.U8(object.Door.LastStage);
    out.U8(object.Door.State);
    out.U8(object.Door.Flags);
    out.U16(object.KillCount);
    out.U32(object.Flags);
    out.U32(Pointer_Code(object.House));
    out.U8(object.CloakState);
    Put_Stage_Timer(out, object.CloakStage);
    out.U16(object.FireTarget);
    out.U16(object.SuspendedTarget);
    out.U8(object.BodyFacing.Current);
    out.U8(object.BodyFacing.Desired);
    out.U8(object.ReloadCount);
    out.U32(uint32_t(object.Ammo));
    out.U32(uint32_t(object.PricePaid));
}

bool Get_Techno_Base(ImageReader& in, TechnoObject& object)
{
    object.Flash.Bits = in.U8();
    Get_Stage_Timer(in, object.AnimStage);
    object.Cargo.Count = in.U8();
    object.Cargo.CargoHead = Code_Pointer<GameObject>(in.U32());
    object.Door.Stage = in.U16();
    object.Door.Countdown = in.U8();
    object.Door.Rate = in.U8();
    object.Door.LastStage = in.U8();
    object.Door.State = in.U8();
    object.Door.Flags = in.U8();
    object.KillCount = in.U16();
    object.Flags = in.U32();
    // Kept as a number for the range test at the end. The test is unsigned, so a code of
    // 0xFFFFFFFF fails too.
    const uint32_t house = in.U32();
    object.House = Code_Pointer<::House>(house);
    object.CloakState = in.U8();
    Get_Stage_Timer(in, object.CloakStage);
    object.FireTarget = in.U16();
    object.SuspendedTarget = in.U16();
    object.BodyFacing.Current = in.U8();
    object.BodyFacing.Desired = in.U8();
    object.ReloadCount = in.U8();
    object.Ammo = in.I32();
    object.PricePaid = in.I32();
    return house < HOUSE_TYPE_COUNT && object.CloakState <= CLOAK_UNCLOAKING && object.Door.State <= DOOR_CLOSING;
}

void Put_Foot_Base(ImageWriter& out, const FootObject& object)
{
    Put_Techno_Base(out, object);
    out.U8(object.FootFlags);
    out.U8(object.Speed);
    out.U16(object.HomeTarget);
    out.U16(object.Destination);
    out.U16(object.SuspendedDestination);
    out.U32(Pointer_Code(object.Team));
    out.U32(Pointer_Code(object.NextMember));
    // One byte a step. The other foot fields take 40 bytes, so the layer's 49 leave room for 9
    // steps.
    for (uint8_t step : object.Path) out.U8(step);
    Put_Timer(out, object.PathDelay);
    out.U32(uint32_t(object.PathTries));
    Put_Timer(out, object.HelpTimer);
    out.U32(object.StepCoord);
}

bool Get_Foot_Base(ImageReader& in, FootObject& object)
{
    // The techno verdict is held until the end, so the reader still moves past all the foot bytes
    // when the image is refused. The foot layer adds no test of its own.
    const bool sane = Get_Techno_Base(in, object);
    object.FootFlags = in.U8();
    object.Speed = in.U8();
    object.HomeTarget = in.U16();
    object.Destination = in.U16();
    object.SuspendedDestination = in.U16();
    object.Team = Code_Pointer<::Team>(in.U32());
    object.NextMember = Code_Pointer<FootObject>(in.U32());
    for (uint8_t& step : object.Path) step = in.U8();
    Get_Timer(in, object.PathDelay);
    object.PathTries = in.I32();
    Get_Timer(in, object.HelpTimer);
    object.StepCoord = in.U32();
    return sane;
}
