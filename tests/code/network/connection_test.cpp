/*
 * Tests a reliable packet layer from its queues up to its framing on a serial port. Small
 * subclasses replace the virtual Send, either recording each packet or putting it on an in-memory
 * wire, so packets reach a connection only when a test hands them to Accept_Packet. Submitted
 * packets wait in a send queue until Service sends them and, for ADATA, until an ACK comes back;
 * incoming ones are acknowledged, queued and taken out in id order. Tests that depend on resend
 * times use a fixture with a manual clock, which they step one tick at a time between calls to
 * Service. The last test joins two connections through a channel that loses, repeats and reorders
 * packets.
 */
#include "code/network/connection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "code/network/commport.h"
#include "code/network/nullmodem.h"
#include "code/network/packetbuffer.h"
#include "library/timer.h"
#include "platform/config.h"
#include "platform/serial.h"
#include "platform/timer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Keeps what it sends, so a test can see the ACKs and the repeats.
class Recorder : public ReliableConnection {
public:
    // The defaults for retries and timeout keep both limits out of the way, so a connection fails
    // only in tests that pass their own. The magic matches the default of Packet, which lets the
    // two be used together without naming it.
    Recorder(int32_t send, int32_t receive, int32_t largest, uint16_t magic = 0x1234, uint32_t delta = 2,
             uint32_t retries = 0xFFFFFFFFu, int32_t timeout = -1)
        : ReliableConnection(send, receive, largest, magic, delta, retries, timeout)
    {
        Init();
    }
    int Send(const void* packet, int32_t length) override
    {
        // The bytes are copied because the pointer is only known to be valid during the call.
        const uint8_t* p = static_cast<const uint8_t*>(packet);
        Sent.emplace_back(p, p + length);
        return 1;
    }
    std::vector<Bytes> Sent;
};

// Builds the bytes a peer would send, header first and data after it. It serves both as input to
// Accept and as the expected value for recorded packets.
Bytes Packet(uint8_t type, int32_t id, Bytes data = {}, uint16_t magic = 0x1234)
{
    Bytes p(RELIABLE_HEADER_SIZE);
    Put_Reliable_Header(p.data(), magic, type, id);
    p.insert(p.end(), data.begin(), data.end());
    return p;
}

int Accept(ReliableConnection& c, const Bytes& p) { return c.Accept_Packet(p.data(), int32_t(p.size())); }

// Empties the connection of packets that are next in order and returns the first data byte of
// each, or -1 for a packet without data. It stops at the first gap in the ids. The buffer must be
// at least as large as the connection's largest packet.
std::vector<int> Take_All(ReliableConnection& c)
{
    std::vector<int> got;
    uint8_t buffer[64];
    int32_t length = 0;
    while (c.Take_Packet(buffer, &length)) got.push_back(length > 0 ? buffer[0] : -1);
    return got;
}

class ConnectionClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The manual clock is switched on before the timer system is created, so the timer never
        // runs on real time.
        platform::Mutable_Config().ManualClock = true;
        System = new TimerSystem(60, false);
    }
    void TearDown() override
    {
        delete System;
        // The global must not go on pointing at the timer system that was just deleted.
        ActiveTimerSystem = nullptr;
        platform::Mutable_Config().ManualClock = false;
    }
    // Moves the clock by exactly one timer period. Tests call it after Service, so their loop
    // counter equals the ticks passed since the first call.
    void Tick() { platform::Advance_Clock(System->Period()); }
    TimerSystem* System = nullptr;
};

TEST(ReliableConnection, AdataOutOfOrderIsDeliveredInOrderAndEachIsAcknowledged)
{
    Recorder c(4, 8, 16);
    // Id 2 is acknowledged as soon as it arrives, although it cannot be handed out until id 1 has
    // filled the gap.
    for (int id : {0, 2, 1}) {
        ASSERT_EQ(Accept(c, Packet(PACKET_ADATA, id, {uint8_t(id)})), 1);
        ASSERT_FALSE(c.Sent.empty());
        EXPECT_EQ(c.Sent.back(), Packet(PACKET_ACK, id));
    }
    EXPECT_EQ(c.Sent.size(), 3u);
    EXPECT_EQ(Take_All(c), (std::vector<int>{0, 1, 2}));
}

TEST(ReliableConnection, RepeatedAdataIsAcknowledgedAgainButQueuedOnce)
{
    Recorder c(4, 8, 16);
    // Once waiting in the queue, and once more after it was read and drained.
    for (int round = 0; round < 2; ++round) {
        // An ACK can be lost on the way, so a repeat has to be acknowledged again or the sender
        // would go on repeating it. Four arrivals therefore give four ACKs but only one queue
        // entry.
        ASSERT_EQ(Accept(c, Packet(PACKET_ADATA, 1, {1})), 1);
        ASSERT_EQ(Accept(c, Packet(PACKET_ADATA, 1, {1})), 1);
    }
    EXPECT_EQ(c.Sent.size(), 4u);
    EXPECT_EQ(c.Queue->Receive_Count(), 1);
    ASSERT_EQ(Accept(c, Packet(PACKET_ADATA, 0, {0})), 1);
    EXPECT_EQ(Take_All(c), (std::vector<int>{0, 1}));
    c.Drain_Incoming();
    // Id 0 is no longer in the queue after the drain, so it can be recognised as old only by
    // comparing it with the last id received in order.
    ASSERT_EQ(Accept(c, Packet(PACKET_ADATA, 0, {0})), 1);
    EXPECT_EQ(Take_All(c), std::vector<int>{});
    EXPECT_EQ(c.Sent.back(), Packet(PACKET_ACK, 0));
}

TEST(ReliableConnection, TheLastFreeEntryIsKeptForThePacketThatContinuesTheOrder)
{
    struct Case {
        int32_t last_in_order;
        int32_t id;
        int accepted;
    };
    // With three entries and one free, id 5 is refused after id 3 because id 4 is still missing,
    // and accepted after id 4 because it comes next. If a later packet took the last entry, id 4
    // could never get in and nothing more could be delivered.
    for (const Case& k : {Case{3, 5, 0}, Case{4, 5, 1}}) {
        Recorder c(4, 3, 16);
        for (int32_t id = 0; id <= k.last_in_order; ++id) {
            ASSERT_EQ(Accept(c, Packet(PACKET_ADATA, id)), 1);
            Take_All(c);
            // Taking and draining each packet empties the queue again, so only LastInOrderId
            // carries over into the fill below.
            c.Drain_Incoming();
        }
        ASSERT_EQ(c.LastInOrderId, k.last_in_order);
        // Fill the queue down to one free entry with packets beyond the order.
        while (c.Queue->Receive_Capacity() - c.Queue->Receive_Count() > 1) {
            // Starting from an empty queue of three, this adds ids 100 and 101 and stops with one
            // entry free.
            ASSERT_EQ(Accept(c, Packet(PACKET_ADATA, 100 + c.Queue->Receive_Count())), 1);
        }
        const size_t acks = c.Sent.size();
        EXPECT_EQ(Accept(c, Packet(PACKET_ADATA, k.id)), k.accepted) << k.last_in_order;
        EXPECT_EQ(c.Sent.size(), acks + size_t(k.accepted)) << "a refused packet is not acknowledged";
    }
}

TEST(ReliableConnection, RefusedPackets)
{
    Recorder c(4, 4, 16);
    // Sixteen data bytes are exactly the largest allowed and seventeen are one too many. The
    // six-byte case in the table begins with the right magic, so its length is all that is wrong
    // with it.
    const Bytes full = Packet(PACKET_ADATA, 0, Bytes(16, 7));
    Bytes oversized = Packet(PACKET_ADATA, 0, Bytes(17, 7));
    struct Case {
        const char* what;
        Bytes packet;
    } cases[] = {
        {"foreign magic", Packet(PACKET_ADATA, 0, {}, 0xAA01)},
        {"shorter than the header", Bytes{0x34, 0x12, 0, 0, 0, 0}},
        {"longer than an entry", oversized},
        {"unknown type", Packet(3, 0)},
        {"negative id", Packet(PACKET_ADATA, -1)},
    };
    for (const Case& k : cases) EXPECT_EQ(Accept(c, k.packet), 0) << k.what;
    EXPECT_EQ(c.Queue->Receive_Count(), 0);
    EXPECT_TRUE(c.Sent.empty());
    EXPECT_EQ(c.Accept_Packet(nullptr, 7), 0);
    // This packet also uses id 0, so it shows that the refused packets did not mark that id as
    // received.
    EXPECT_EQ(Accept(c, full), 1);

    uint8_t data[17] = {};
    EXPECT_EQ(c.Submit_Packet(data, 17, 1), 0);
    EXPECT_EQ(c.NextAdataId, 0) << "a refused packet uses no id";
    EXPECT_EQ(c.Submit_Packet(data, 16, 1), 1);
    EXPECT_EQ(c.NextAdataId, 1);
}

TEST(ReliableConnection, SubmissionsStopAtAFullQueueWithoutUsingAnId)
{
    Recorder c(2, 4, 8);
    EXPECT_EQ(c.Submit_Packet("a", 1, 1), 1);
    // A last argument of 0 submits NDATA, which has its own id counter but shares the send queue
    // with ADATA. One of each fills both entries, so the third is refused and each counter stays
    // at 1.
    EXPECT_EQ(c.Submit_Packet("b", 1, 0), 1);
    EXPECT_EQ(c.Submit_Packet("c", 1, 1), 0);
    EXPECT_EQ(c.NextAdataId, 1);
    EXPECT_EQ(c.NextNdataId, 1);
}

TEST_F(ConnectionClock, NdataIsSentOnceAndNeverAcknowledged)
{
    Recorder c(4, 4, 8);
    ASSERT_EQ(c.Submit_Packet("n", 1, 0), 1);
    // Ten ticks are well past the resend delay of 2, so a second send would show up here.
    for (int t = 0; t < 10; ++t) {
        EXPECT_EQ(c.Service(), 1);
        Tick();
    }
    ASSERT_EQ(c.Sent.size(), 1u);
    EXPECT_EQ(c.Sent[0], Packet(PACKET_NDATA, 0, {'n'}));
    EXPECT_EQ(c.Queue->Send_Count(), 0);
    EXPECT_EQ(c.Queue->Worst_Round_Trip(), 0u) << "an NDATA is no round-trip sample";

    Recorder r(4, 4, 8);
    ASSERT_EQ(Accept(r, c.Sent[0]), 1);
    EXPECT_TRUE(r.Sent.empty());
}

TEST_F(ConnectionClock, UnansweredAdataIsRepeatedEveryThirdTickUntilItsTimeOut)
{
    // A repeat needs more than 2 ticks since the last send, so sends fall on ticks 0, 3, 6 and so
    // on. At tick 60 the age equals the limit and does not exceed it, so failure comes with the
    // next send, at 63.
    Recorder c(4, 4, 8, 0x1234, 2, 0xFFFFFFFFu, 60);
    ASSERT_EQ(c.Submit_Packet("a", 1, 1), 1);
    std::vector<int> sent_at;
    int failed_at = -1;
    for (int t = 0; t <= 70 && failed_at < 0; ++t) {
        const size_t before = c.Sent.size();
        if (!c.Service()) failed_at = t;
        // Sends are noted even on the tick that fails, because the packet still goes out before
        // Service reports the failure.
        if (c.Sent.size() > before) sent_at.push_back(t);
        Tick();
    }
    ASSERT_GE(sent_at.size(), 3u);
    for (size_t i = 1; i < sent_at.size(); ++i) EXPECT_EQ(sent_at[i] - sent_at[i - 1], 3);
    EXPECT_EQ(failed_at, 63) << "the first repeat more than 60 ticks after the first send";
    EXPECT_EQ(sent_at.back(), 63);
    EXPECT_EQ(c.Queue->Send_Count(), 1) << "a failed packet stays queued";
}

TEST_F(ConnectionClock, RetryCountLimitFailsTheConnectionAndAnAckEndsTheRepeats)
{
    Recorder c(4, 4, 8, 0x1234, 2, 2, -1);
    ASSERT_EQ(c.Submit_Packet("a", 1, 1), 1);
    int t = 0;
    // Sends fall on ticks 0, 3 and 6. The third one makes Service return 0, which ends the loop.
    for (; t < 30 && c.Service(); ++t) Tick();
    EXPECT_EQ(c.Sent.size(), 3u) << "the third send exceeds two retries";

    Recorder d(4, 4, 8);
    ASSERT_EQ(d.Submit_Packet("a", 1, 1), 1);
    d.Service();
    // Five ticks exceed the resend delay, yet the ACK is taken in before the next Service, so the
    // packet is removed rather than sent again. The same five ticks become the round-trip sample.
    for (int i = 0; i < 5; ++i) Tick();
    ASSERT_EQ(Accept(d, Packet(PACKET_ACK, 0)), 1);
    EXPECT_EQ(d.Service(), 1);
    EXPECT_EQ(d.Queue->Send_Count(), 0);
    EXPECT_EQ(d.Queue->Mean_Round_Trip(), 5u);
    EXPECT_EQ(d.Sent.size(), 1u);
}

TEST(PacketBuffer, RunningMeanRoundsToNearestOnceItHas256Samples)
{
    PacketBuffer b(1, 1, 8);
    for (int i = 0; i < 256; ++i) b.Record_Round_Trip(10);
    EXPECT_EQ(b.Mean_Round_Trip(), 10u);
    // Once 256 samples are in, a new one moves the mean by a 256th of its distance: 10 + 384 / 256
    // = 11.5, which rounds to 12. An exact mean over 257 samples would be about 11.49 and round to
    // 11.
    b.Record_Round_Trip(394);
    EXPECT_EQ(b.Mean_Round_Trip(), 12u);
    EXPECT_EQ(b.Worst_Round_Trip(), 394u);
    b.Reset_Round_Trip();
    // After a reset the earlier samples carry no weight, so the first new one is the mean.
    b.Record_Round_Trip(3);
    EXPECT_EQ(b.Mean_Round_Trip(), 3u);
}

TEST(PacketBuffer, QueuesKeepTheirOrderAcrossGaps)
{
    PacketBuffer b(3, 1, 4);
    for (uint8_t v : {1, 2, 3}) ASSERT_EQ(b.Push_Outgoing(&v, 1), 1);
    EXPECT_EQ(b.Push_Outgoing("x", 1), 0);
    uint8_t out = 0;
    int32_t length = 0;
    // The last argument is a position in the order, so position 1 removes the middle packet, the
    // one holding 2.
    ASSERT_EQ(b.Pop_Outgoing(&out, &length, 1), 1);
    EXPECT_EQ(out, 2);
    const uint8_t four = 4;
    ASSERT_EQ(b.Push_Outgoing(&four, 1), 1);  // into the freed entry, at the end of the order
    std::vector<int> order;
    // Outgoing_At counts in the order of arrival, not by storage entry. The 4 therefore comes last
    // even though it may sit where the 2 was.
    for (int32_t i = 0; i < b.Send_Count(); ++i) order.push_back(b.Outgoing_At(i)->Buffer[0]);
    EXPECT_EQ(order, (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(b.Outgoing_At(3), nullptr);
    EXPECT_EQ(b.Pop_Outgoing(nullptr, nullptr, 5), 0);
    EXPECT_EQ(b.Push_Incoming("12345", 5), 0) << "longer than an entry";
}

TEST(NullModemConnection, FramesAnAckForTheByteStream)
{
    platform::Mutable_Config().ComPorts[0] = "headless";
    platform::Headless_Serial_Reset();
    CommPort port;
    ASSERT_NE(port.Open("COM1", 9600, 0, 8, 1, 0), platform::NO_SERIAL);

    NullModemConnection c(4, 4, 16, 0x1234);
    c.Init(nullptr);
    const Bytes ack = Packet(PACKET_ACK, 0);
    EXPECT_EQ(c.Send(ack.data(), 7), 0) << "no port yet";
    c.Init(&port);
    EXPECT_EQ(c.Send(ack.data(), 7), 1);
    const std::string sent = platform::Headless_Serial_Take_Written();
    port.Close();
    platform::Reload_Config();
    const std::vector<Bytes> written = {Bytes(sent.begin(), sent.end())};

    ASSERT_EQ(written.size(), 1u);
    // Multi-byte values are little-endian. Bytes 2 and 3 hold the packet's length, 7; the seven
    // packet bytes start at 34 12, followed by the four checksum bytes and a closing 0D. Doubling
    // the sum and adding each byte gives 34, 7A, F6, 1EC, 3D8, 7B0 and finally F60, stored as 60
    // 0F 00 00.
    const Bytes expected = {0xBD, 0xDA, 0x07, 0x00, 0xAF, 0xDE, 0x34, 0x12, 0x02,
                            0x00, 0x00, 0x00, 0x00, 0x60, 0x0F, 0x00, 0x00, 0x0D};
    EXPECT_EQ(written[0], expected);
    const uint8_t top[2] = {0x80, 0x00};
    EXPECT_EQ(Null_Modem_Checksum(top, 1), 0x80u);
    // The first byte is moved left once for each of the four that follow, so 0x80 becomes 0x800.
    const uint8_t carry[5] = {0x80, 0, 0, 0, 0};
    EXPECT_EQ(Null_Modem_Checksum(carry, 5), 0x00000800u) << "the top bit rotates round";
}

// The test's own generator, so no global one is disturbed.
struct Lcg {
    uint32_t State;
    explicit Lcg(uint32_t seed) : State(seed) {}
    int operator()(int low, int high)
    {
        // The low bits of such a generator repeat after short periods, so the upper sixteen are
        // used. Both ends of the range can occur: (0, 9) gives ten different values.
        State = State * 1103515245u + 12345u;
        return low + int((State >> 16) % uint32_t(high - low + 1));
    }
};

// Two connections over a channel that loses, repeats and reorders what it carries.
class LossyPeer : public ReliableConnection {
public:
    LossyPeer(std::deque<Bytes>* wire) : ReliableConnection(8, 8, 16, 0xAA01, 2, 0xFFFFFFFFu, -1), Wire(wire)
    {
        Init();
    }
    int Send(const void* packet, int32_t length) override
    {
        const uint8_t* p = static_cast<const uint8_t*>(packet);
        Wire->emplace_back(p, p + length);
        return 1;
    }
    std::deque<Bytes>* Wire;
};

TEST_F(ConnectionClock, TenThousandAdataCrossALossyChannelOnceEachInOrder)
{
    std::deque<Bytes> to_b, to_a;
    // Each peer writes into the deque the other one is fed from. The peers keep plain pointers, so
    // the deques are declared first and outlive them.
    LossyPeer a(&to_b), b(&to_a);
    Lcg random(0x5EED);
    // Loses a fifth, repeats a tenth, and swaps neighbours a fifth of the time.
    auto deliver = [&random](std::deque<Bytes>& wire, ReliableConnection& to) {
        std::vector<Bytes> batch(wire.begin(), wire.end());
        wire.clear();
        for (size_t i = 1; i < batch.size(); ++i) {
            if (random(0, 4) == 0) std::swap(batch[i - 1], batch[i]);
        }
        for (const Bytes& p : batch) {
            const int roll = random(0, 9);
            if (roll < 2) continue;
            // ACKs caused by this call go onto the receiving peer's own outgoing wire, so the
            // batch being walked does not change.
            to.Accept_Packet(p.data(), int32_t(p.size()));
            if (roll == 2) to.Accept_Packet(p.data(), int32_t(p.size()));
        }
    };
    const uint32_t total = 10000;
    uint32_t submitted = 0, received = 0;
    bool in_order = true;
    // The step limit turns a stalled connection into a failed count below instead of an endless
    // loop.
    for (int step = 0; step < 400000 && received < total; ++step) {
        while (submitted < total) {
            uint8_t data[4];
            for (int k = 0; k < 4; ++k) data[k] = uint8_t(submitted >> (8 * k));
            // The data is the submission number, low byte first. When the queue is full the number
            // is not advanced, so the same value is offered again on the next step.
            if (!a.Submit_Packet(data, 4, 1)) break;
            ++submitted;
        }
        a.Service();
        deliver(to_b, b);
        uint8_t buffer[16];
        int32_t length = 0;
        while (b.Take_Packet(buffer, &length)) {
            const uint32_t value = buffer[0] | buffer[1] << 8 | buffer[2] << 16 | uint32_t(buffer[3]) << 24;
            // One flag collects mistakes over all packets, so a single slip gives one failure
            // rather than thousands.
            if (length != 4 || value != received) in_order = false;
            ++received;
        }
        b.Service();
        deliver(to_a, a);
        Tick();
    }
    EXPECT_TRUE(in_order);
    EXPECT_EQ(received, total);
    uint8_t buffer[16];
    int32_t length = 0;
    EXPECT_EQ(b.Take_Packet(buffer, &length), 0) << "nothing arrives twice";
}

}  // namespace
