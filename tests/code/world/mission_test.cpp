/*
 * Drives bare Probe objects through the mission queue, the timed mission dispatcher and the radio
 * link, and checks the results in the objects' own fields. An ordered mission waits in
 * MissionQueue until Begin_Mission_Now makes it current, and Frame_Update then runs its handler
 * once Timer has run out. Timers compare against the global Frame, so the tests move time by
 * assigning it. A radio contact is a pair of pointers, one on each side, which have to be made and
 * broken together.
 */
#include <gtest/gtest.h>

#include <climits>

#include "tests/code/world/probe.h"

namespace {

using MissionTest = WorldTest;

TEST_F(MissionTest, QueueSuspendAndResume)
{
    Probe* probe = new Probe;
    EXPECT_EQ(probe->Current_Mission(), MISSION_NONE);
    probe->Order_Mission(MISSION_NONE);
    EXPECT_EQ(probe->MissionQueue, MISSION_NONE);
    EXPECT_FALSE(probe->Begin_Mission_Now());

    probe->Order_Mission(MISSION_GUARD);
    EXPECT_EQ(probe->Current_Mission(), MISSION_GUARD);  // queued while none runs
    // Made nonzero so that the zero checked below has to come from Begin_Mission_Now.
    probe->Status = 3;
    Frame = 40;
    EXPECT_TRUE(probe->Begin_Mission_Now());
    EXPECT_EQ(probe->Mission, MISSION_GUARD);
    EXPECT_EQ(probe->MissionQueue, MISSION_NONE);
    EXPECT_EQ(probe->Status, 0);
    EXPECT_EQ(probe->Timer.Start, 40);
    EXPECT_EQ(probe->Timer.Delay, 0);

    probe->Order_Mission(MISSION_GUARD);  // already current
    EXPECT_EQ(probe->MissionQueue, MISSION_NONE);

    // With a mission queued, that one is suspended rather than the current.
    probe->Order_Mission(MISSION_HUNT);
    // HUNT still waits in the queue while GUARD runs, so HUNT is what gets stored, and ATTACK
    // takes its place in the queue.
    probe->Push_Mission(MISSION_ATTACK, 0, 0);
    EXPECT_EQ(probe->SuspendedMission, MISSION_HUNT);
    EXPECT_EQ(probe->MissionQueue, MISSION_ATTACK);
    probe->Change_Mission(MISSION_ATTACK);
    EXPECT_EQ(probe->MissionQueue, MISSION_NONE);
    // The queue is empty now, so the running ATTACK is stored. Resuming it queues nothing, as it
    // is already current, and MOVE stays in the queue.
    probe->Push_Mission(MISSION_MOVE, 0, 0);
    EXPECT_EQ(probe->SuspendedMission, MISSION_ATTACK);
    EXPECT_TRUE(probe->Resume_Mission());
    EXPECT_EQ(probe->SuspendedMission, MISSION_NONE);
    EXPECT_EQ(probe->MissionQueue, MISSION_MOVE);  // the current one is not queued again
    EXPECT_FALSE(probe->Resume_Mission());
}

TEST_F(MissionTest, DispatcherRunsTheHandlerWhenTheTimerRunsOut)
{
    Probe* probe = new Probe;
    probe->Frame_Update();  // a new object's timer has run out: it sleeps
    ASSERT_EQ(probe->Record().Steps.size(), 1u);
    EXPECT_EQ(probe->Record().Steps[0], MISSION_SLEEP);
    EXPECT_EQ(probe->Timer.Delay, 5);

    // The sleep handler asked for 5 frames, so frame 4 is one too early and adds no step.
    Frame = 4;
    probe->Frame_Update();
    EXPECT_EQ(probe->Record().Steps.size(), 1u);
    Frame = 5;
    probe->Order_Mission(MISSION_RESCUE);
    probe->Begin_Mission_Now();
    probe->Frame_Update();
    ASSERT_EQ(probe->Record().Steps.size(), 2u);
    EXPECT_EQ(probe->Record().Steps[1], MISSION_HUNT);  // Rescue runs the Hunt handler

    probe->Change_Mission(MissionType(40));  // out of the table: sleeps
    probe->Timer.Set(0);
    probe->Frame_Update();
    EXPECT_EQ(probe->Record().Steps.back(), MISSION_SLEEP);

    // The timer is due again, yet an object without strength runs no handler and the count stays
    // at 3.
    probe->Strength = 0;
    probe->Timer.Set(0);
    probe->Frame_Update();
    EXPECT_EQ(probe->Record().Steps.size(), 3u);
}

TEST_F(MissionTest, CountdownsFromSavedGamesDoNotOverflow)
{
    // The time passed here is 2^32 - 1 frames. Held in 32 bits it would wrap to -1 and the
    // countdown would look unexpired.
    FrameCountdown timer{INT32_MIN, INT32_MAX};
    Frame = INT32_MAX;
    EXPECT_TRUE(timer.Expired());
    // Now the clock is far behind the start. The exact remainder does not fit 32 bits, so it is
    // capped at INT32_MAX.
    timer = {INT32_MAX, INT32_MAX};
    Frame = INT32_MIN;
    EXPECT_FALSE(timer.Expired());
    EXPECT_EQ(timer.Remaining(), INT32_MAX);
    timer = {100, 10};
    Frame = 105;
    EXPECT_EQ(timer.Remaining(), 5);
    Frame = 110;
    EXPECT_TRUE(timer.Expired());
    Frame = 0;
}

TEST(MissionNameTest, NamesAndTitles)
{
    EXPECT_EQ(Mission_By_Name("area guard"), MISSION_GUARD_AREA);
    EXPECT_EQ(Mission_By_Name("SLEEP"), MISSION_SLEEP);
    EXPECT_EQ(Mission_By_Name("Missile"), MISSION_MISSILE);
    // Letter case is ignored, but a trailing space counts as part of the name and finds nothing.
    EXPECT_EQ(Mission_By_Name("Guard "), MISSION_NONE);
    EXPECT_EQ(Mission_By_Name(nullptr), MISSION_NONE);
    EXPECT_STREQ(Mission_Title(MISSION_TIMED_HUNT), "Timed Hunt");
    EXPECT_STREQ(Mission_Title(-1), "None");
    EXPECT_STREQ(Mission_Title(22), "None");
    EXPECT_STREQ(Mission_Title(200), "None");
    // The round trip needs each title to be unique, since two missions sharing one could not both
    // be found by it.
    for (int m = 0; m < MISSION_COUNT; ++m) EXPECT_EQ(Mission_By_Name(Mission_Title(m)), m);
}

using RadioTest = WorldTest;

TEST_F(RadioTest, ComeInAndOverAndOut)
{
    Probe* a = new Probe;
    Probe* b = new Probe;
    Probe* c = new Probe;
    EXPECT_EQ(a->Send_Radio(RADIO_ROGER), RADIO_STATIC);  // nobody to talk to

    EXPECT_EQ(a->Send_Radio(RADIO_HELLO, b), RADIO_ROGER);
    EXPECT_EQ(a->Radio, b);
    EXPECT_EQ(b->Radio, a);
    EXPECT_EQ(b->LastMessage, RADIO_HELLO);

    // A third party is turned away and nothing changes.
    EXPECT_EQ(c->Send_Radio(RADIO_HELLO, b), RADIO_NEGATIVE);
    EXPECT_EQ(c->Radio, nullptr);
    EXPECT_EQ(b->Radio, a);

    EXPECT_EQ(b->Send_Radio(RADIO_OVER_OUT), RADIO_ROGER);
    EXPECT_EQ(a->Radio, nullptr);
    EXPECT_EQ(b->Radio, nullptr);
    EXPECT_EQ(a->LastMessage, RADIO_OVER_OUT);
}

TEST_F(RadioTest, CallingSomeoneBusyStillSignsOffTheFormerContact)
{
    Probe* a = new Probe;
    Probe* b = new Probe;
    Probe* d = new Probe;
    Probe* e = new Probe;
    ASSERT_EQ(a->Send_Radio(RADIO_HELLO, b), RADIO_ROGER);
    ASSERT_EQ(d->Send_Radio(RADIO_HELLO, e), RADIO_ROGER);
    // The old contact is signed off even though the new one refuses, so a ends with nobody instead
    // of going back to b.
    EXPECT_EQ(a->Send_Radio(RADIO_HELLO, e), RADIO_NEGATIVE);
    EXPECT_EQ(a->Radio, nullptr);
    EXPECT_EQ(b->Radio, nullptr);
    EXPECT_EQ(b->LastMessage, RADIO_OVER_OUT);
    EXPECT_EQ(d->Radio, e);
    EXPECT_EQ(e->Radio, d);

    // Switching to a free partner works the same way.
    ASSERT_EQ(a->Send_Radio(RADIO_HELLO, b), RADIO_ROGER);
    Probe* f = new Probe;
    EXPECT_EQ(a->Send_Radio(RADIO_HELLO, f), RADIO_ROGER);
    EXPECT_EQ(b->Radio, nullptr);
    EXPECT_EQ(f->Radio, a);
}

TEST_F(RadioTest, TheDeadDoNotAnswerAndOtherMessagesGetTheObjectsAnswer)
{
    Probe* a = new Probe;
    Probe* dead = new Probe;
    dead->Strength = 0;
    EXPECT_EQ(a->Send_Radio(RADIO_HELLO, dead), RADIO_NEGATIVE);
    EXPECT_EQ(dead->Radio, nullptr);
    int32_t param = 5;
    EXPECT_EQ(a->Send_Radio(RADIO_TRYING_TO_LOAD, param, dead), RADIO_STATIC);
    EXPECT_EQ(dead->LastMessage, RADIO_TRYING_TO_LOAD);
    EXPECT_STREQ(Radio_Message_Text(RADIO_NEGATIVE), "Am unable to comply.");
    EXPECT_STREQ(Radio_Message_Text(33), "");
}

TEST_F(RadioTest, LeavingTheMapOrTheWorldEndsTheContact)
{
    Probe* a = new Probe;
    Probe* b = new Probe;
    ASSERT_TRUE(a->Put_On_Map(Cell_Coord(300)));
    ASSERT_EQ(a->Send_Radio(RADIO_HELLO, b), RADIO_ROGER);
    ASSERT_TRUE(a->Lift_Off_Map());
    EXPECT_EQ(a->Radio, nullptr);
    EXPECT_EQ(b->Radio, nullptr);

    // From limbo nothing is sent; the partner must not keep a dead pointer.
    ASSERT_EQ(a->Send_Radio(RADIO_HELLO, b), RADIO_ROGER);
    // The first lift took a off the map, so this one reports false. The link is checked after the
    // delete, because b would otherwise point at freed memory.
    EXPECT_FALSE(a->Lift_Off_Map());
    delete a;
    EXPECT_EQ(b->Radio, nullptr);
}

}  // namespace
