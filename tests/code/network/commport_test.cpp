/*
 * Exercises a serial port class and a modem lookup without real hardware. Most tests run on a
 * fixture that maps COM1 to an in-memory device: a test feeds bytes or installs a responder, calls
 * the port, then compares the returned code, the caller's buffer and the bytes written. The
 * fixture's clock moves only when code advances it, so elapsed time can be compared exactly. One
 * test uses an operating system pseudo-terminal instead, because it needs a far side that does not
 * read. The last test writes a registry as text and looks modems up by index. Global configuration
 * is shared state, so it has to be set before a port is opened and reloaded afterwards.
 */
#include "code/network/commport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "platform/config.h"
#include "platform/serial.h"
#include "platform/timer.h"
#include "tests/support/tempdir.h"

namespace {

using platform::Headless_Serial_Feed;
using platform::Headless_Serial_Take_Written;

// The scripted device on COM1, on the manual clock so the waits are exact.
class ScriptedPort : public testing::Test {
protected:
    void SetUp() override
    {
        // Entry 0 of ComPorts backs "COM1" and entry 1 backs "COM2", so the entry must be filled
        // in before Open looks the name up.
        platform::Mutable_Config().ComPorts[0] = "headless";
        platform::Mutable_Config().ManualClock = true;
        platform::Headless_Serial_Reset();
        ASSERT_NE(Port.Open("COM1", 19200, 0, 8, 1, 0), platform::NO_SERIAL);
    }
    void TearDown() override
    {
        // The port lets go of the device before the device is reset, and the configuration is
        // reloaded last because the open port was set up from it.
        Port.Close();
        platform::Headless_Serial_Reset();
        platform::Reload_Config();
    }
    CommPort Port;
};

TEST_F(ScriptedPort, CommandRepliesAreReadPastTheEchoAndEmptyLines)
{
    struct Case {
        const char* Answer;  // what the modem sends after the command's echo
        int Result;
        const char* Reply;  // what the caller's buffer holds
    } cases[] = {
        {"\r\nOK\r\n", 1, ""},
        {"\r\n0\r", 2, ""},
        {"\r\nERROR\r\n", 3, ""},
        {"\r\n123\r\n", 1, "123"},
    };
    for (const Case& c : cases) {
        const std::string answer = c.Answer;
        // The responder outlives this statement, so it holds its own copy of the answer. It is
        // handed the line without its carriage return, which is why it compares with "ATI4"
        // although "ATI4\r" is what gets written.
        platform::Headless_Serial_Set_Responder([answer](const std::string& line) {
            if (line == "ATI4") Headless_Serial_Feed(line + "\r" + answer);
        });
        char reply[16];
        std::memset(reply, 0, sizeof reply);
        // A recognised result word or digit is reported through the return value and leaves the
        // buffer empty: OK gives 1, 0 gives 2 and ERROR gives 3. Other text, such as 123, gives 1
        // and is copied to the buffer. The echoed "ATI4" must not be taken for the reply.
        EXPECT_EQ(Port.Send_Command_Get_Response("ATI4", '\r', reply, sizeof reply, 2000, 1), c.Result) << c.Answer;
        EXPECT_STREQ(reply, c.Reply) << c.Answer;
        EXPECT_EQ(Headless_Serial_Take_Written(), "ATI4\r");
    }
}

TEST_F(ScriptedPort, AnUnansweredCommandIsRepeatedThenGivesUp)
{
    char reply[16] = "unchanged";
    EXPECT_EQ(Port.Send_Command_Get_Response("AT", '\r', reply, sizeof reply, 1000, 2), COMM_NO_ANSWER);
    // Each unanswered try leaves the command, its '\r' and one more '\r', so two tries make
    // "AT\r\rAT\r\r". The answered commands in the test above leave just the single '\r'.
    EXPECT_EQ(Headless_Serial_Take_Written(), "AT\r\rAT\r\r");
    // The buffer started as "unchanged", so a failed command has to empty it rather than leave old
    // text that could pass for a reply.
    EXPECT_STREQ(reply, "");
    // With a try count of 0 nothing is written at all, yet the result is the same as for silence.
    EXPECT_EQ(Port.Send_Command_Get_Response("AT", '\r', reply, sizeof reply, 1000, 0), COMM_NO_ANSWER);
    EXPECT_EQ(Headless_Serial_Take_Written(), "");
}

TEST_F(ScriptedPort, AReplyLongerThanTheCallersBufferStaysTerminated)
{
    platform::Headless_Serial_Set_Responder(
        [](const std::string&) { Headless_Serial_Feed("CONNECT 28800/ARQ/V34\r\n"); });
    char reply[9];
    // Filling with 'x' makes a missing terminator visible. Nine bytes leave room for eight
    // characters and the zero, so "CONNECT 28800/ARQ/V34" is cut to "CONNECT " with its trailing
    // space.
    std::memset(reply, 'x', sizeof reply);
    Port.Send_Command_Get_Response("ATA", '\r', reply, sizeof reply, 500, 1);
    EXPECT_STREQ(reply, "CONNECT ");
}

TEST_F(ScriptedPort, ReadHandsOutWhatTheRingHoldsEvenWhenNothingNewCame)
{
    Headless_Serial_Feed("abcdef");
    char out[8] = {};
    EXPECT_EQ(Port.Read(out, 4), 4);
    EXPECT_EQ(std::string(out, 4), "abcd");
    // The first Read took four of the six bytes, and the device has nothing further to give. The
    // other two must still come out of the ring, and the count is 2 although 8 were asked for.
    EXPECT_EQ(Port.Read(out, 8), 2);
    EXPECT_EQ(std::string(out, 2), "ef");
    EXPECT_EQ(Port.Read(out, 8), 0);
}

TEST_F(ScriptedPort, TheServiceReadsOnlyIntoTheRingsFreeSpace)
{
    // 3003 bytes are fed. Service takes one byte less than the ring's size, the two reads return
    // 1000 and 2003, and together they account for all of them.
    Headless_Serial_Feed(std::string(3000, 'z') + "end");
    EXPECT_EQ(Port.Service(), COMM_RING_SIZE - 1);
    char out[COMM_RING_SIZE];
    EXPECT_EQ(Port.Read(out, 1000), 1000);
    // What did not fit waited in the device, in order.
    EXPECT_EQ(Port.Read(out, COMM_RING_SIZE), 2003);
    // The first read removed 1000 of the 3000 'z' bytes, so 2000 more precede "end" in the second
    // read.
    EXPECT_EQ(std::string(out + 2000, 3), "end");
    EXPECT_EQ(Port.Read(out, COMM_RING_SIZE), 0);
}

TEST_F(ScriptedPort, TheAbortFunctionEndsTheWaitAtOnce)
{
    // A nonzero return from the abort function becomes the result of the wait. The clock must not
    // have moved, even though the wait was allowed 50000 milliseconds.
    Port.Set_Abort_Function([]() -> int32_t { return -16; });
    const uint64_t before = platform::Clock_Milliseconds();
    char reply[81];
    EXPECT_EQ(Port.Get_Modem_Result(50000, reply, sizeof reply), -16);
    EXPECT_EQ(platform::Clock_Milliseconds(), before);
}

TEST_F(ScriptedPort, AnEchoWithoutEndStopsAfterFourTimesTheDelay)
{
    // The echo arrives without the carriage return that would end it, so the wait has to give up
    // by time. With a delay of 1600 that is 6400 milliseconds at least, and the test allows
    // anything below 9600.
    Headless_Serial_Feed("ATDT5551234");
    const uint64_t before = platform::Clock_Milliseconds();
    char reply[81];
    EXPECT_EQ(Port.Get_Modem_Result(1600, reply, sizeof reply), 0);
    const uint64_t spent = platform::Clock_Milliseconds() - before;
    EXPECT_GE(spent, 4 * 1600u);
    EXPECT_LT(spent, 6 * 1600u);
}

TEST_F(ScriptedPort, DialTypesChooseToneOrPulse)
{
    Port.Set_Modem_Dial_Type(0);
    Port.Dial_Modem("5551234");
    // Taking the written bytes also empties them, so the second check sees the pulse command
    // alone.
    EXPECT_EQ(Headless_Serial_Take_Written(), "ATDT5551234\r");
    Port.Set_Modem_Dial_Type(1);
    Port.Dial_Modem("5551234");
    EXPECT_EQ(Headless_Serial_Take_Written(), "ATDP5551234\r");
}

TEST_F(ScriptedPort, EchoedBytesSkipTheCarriageReturn)
{
    // Being static, the string can be used by a lambda without captures. It also keeps its text
    // between runs in one process, hence the clear.
    static std::string echoed;
    echoed.clear();
    Port.Set_Echo_Function([](char c) { echoed += c; });
    Headless_Serial_Feed("OK\r\n");
    char out[8];
    // The carriage return still counts among the four bytes Read returns; it is left out of the
    // echo alone.
    EXPECT_EQ(Port.Read(out, 8), 4);
    EXPECT_EQ(echoed, "OK\n");
}

// A pseudo-terminal whose other side reads nothing: the write cannot finish.
TEST(CommPort, AWriteStillPendingAfterItsTimeIsDropped)
{
    platform::Mutable_Config().ManualClock = true;
    std::string device;
    const platform::SerialHandle far = platform::Serial_Open_Pseudo_Terminal(&device);
    ASSERT_NE(far, platform::NO_SERIAL);
    platform::Mutable_Config().ComPorts[1] = device;
    {
        CommPort port;
        ASSERT_NE(port.Open("COM2", 9600, 0, 8, 1, 0), platform::NO_SERIAL);
        // One mebibyte is far more than a terminal buffers, so with nobody reading the far side
        // the write stays pending.
        const std::string flood(1 << 20, 'a');
        EXPECT_EQ(port.Write(flood.data(), int32_t(flood.size())), COMM_WRITE_PENDING);
        const uint64_t before = platform::Clock_Milliseconds();
        port.Wait_For_Write();
        // The manual clock has to be advanced by the wait itself, by at least 5000 milliseconds,
        // before the write is given up.
        EXPECT_GE(platform::Clock_Milliseconds() - before, 5000u);
        EXPECT_EQ(port.WritePending, 0);
        // What had gone out reaches the far side a moment later.
        char sink[4096];
        // Fifty empty reads in a row, a real millisecond apart, count as drained, and any data
        // restarts the count. Without this, leftover 'a' bytes would arrive ahead of the "X"
        // below. The sleep uses real time because the operating system moves these bytes, whatever
        // the manual clock says.
        for (int quiet = 0; quiet < 50;) {
            if (platform::Serial_Read(far, sink, sizeof sink) > 0) {
                quiet = 0;
            } else {
                ++quiet;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        EXPECT_EQ(port.Write("X", 1), 1);
        std::string after;
        // The number of passes is bounded, so a lost byte fails the comparison instead of hanging
        // the test.
        for (int pass = 0; pass < 500 && after.empty(); ++pass) {
            const int32_t n = platform::Serial_Read(far, sink, sizeof sink);
            if (n > 0) after.assign(sink, size_t(n));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(after, "X");
    }
    platform::Serial_Close(far);
    platform::Reload_Config();
}

TEST(ModemInfo, RegisteredModemsNameTheirPorts)
{
    testsupport::TempDir dir;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a ModemInfo reads it.
    std::ofstream(dir.Path("registry.txt")) << "# two modems and a third without a port\n"
                                               "[System\\CurrentControlSet\\Services\\Class\\Modem\\0000]\n"
                                               "Model=Alpha 28800\n"
                                               "AttachedTo=COM2\n"
                                               "[SYSTEM\\currentcontrolset\\Services\\Class\\Modem\\0000\\settings]\n"
                                               "FlowControl_Hard=&K3\n"
                                               "Compression_On=%C1\n"
                                               "[System\\CurrentControlSet\\Services\\Class\\Modem\\0001]\n"
                                               "Model=Beta 14400\n"
                                               "[Enum\\Root\\MDMGEN\\0000]\n"
                                               "Driver=Modem\\0001\n"
                                               "PORTNAME=COM3\n"
                                               "[System\\CurrentControlSet\\Services\\Class\\Modem\\0002]\n"
                                               "Model=Gamma\n";
    platform::Mutable_Config().Registry = dir.Path("registry.txt");
    {
        ModemInfo alpha(0);
        ASSERT_NE(alpha.Model, nullptr);
        EXPECT_STREQ(alpha.Model, "Alpha 28800");
        EXPECT_STREQ(alpha.AttachedTo, "COM2");
        ASSERT_NE(alpha.FlowControl_Hard, nullptr);
        // The settings key is spelled in a different case from the modem's own key, so finding
        // this value shows that key names match regardless of case.
        EXPECT_STREQ(alpha.FlowControl_Hard, "&K3");
        EXPECT_STREQ(alpha.Compression_On, "%C1");
        // A value missing from the registry is a null pointer, so callers must test for null
        // before using one.
        EXPECT_EQ(alpha.FlowControl_Off, nullptr);
        ModemInfo beta(1);
        // Beta has no AttachedTo. Its port comes from the Enum entry whose Driver value,
        // Modem\0001, points back at this modem.
        EXPECT_STREQ(beta.AttachedTo, "COM3");
        EXPECT_EQ(beta.ErrorControl_On, nullptr);
        ModemInfo gamma(2);
        // With neither AttachedTo nor an Enum entry, the model's name is used as the port name.
        EXPECT_STREQ(gamma.AttachedTo, "Gamma");
        ModemInfo none(3);
        EXPECT_EQ(none.Model, nullptr);
        EXPECT_EQ(none.AttachedTo, nullptr);
    }
    platform::Mutable_Config().Registry.clear();
    // Index 0 found Alpha a moment ago; without a registry file the same index finds nothing.
    ModemInfo without(0);
    EXPECT_EQ(without.Model, nullptr);
    platform::Reload_Config();
}

}  // namespace
