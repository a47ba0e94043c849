/*
 * Exercises SerialManager over the headless serial port, from raw bytes up to modem calls.
 * Hand-built frames, sound and damaged, are fed in and read back through Service and
 * Direct_Receive, and the manager's own output is taken from the port. For modem work a responder
 * plays the modem and a stub message box records the numbers shown. The manager works through the
 * global SerialPort, so the tests close it and reset the port when done.
 */
#include "code/network/serialmgr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "code/network/connection.h"
#include "code/shell/pending.h"
#include "library/keyboard.h"
#include "platform/config.h"
#include "platform/serial.h"
#include "platform/window.h"
#include "tests/support/key_procedure.h"
#include "tests/support/tempdir.h"

namespace {

using platform::Headless_Serial_Feed;
using platform::Headless_Serial_Take_Written;

std::string Frame_Of(uint8_t type, int32_t id, const std::string& data)
{
    std::vector<uint8_t> packet(7);
    Put_Reliable_Header(packet.data(), 0x1234, type, id);
    packet.insert(packet.end(), data.begin(), data.end());
    std::vector<uint8_t> frame(packet.size() + NULL_MODEM_FRAME_EXTRA);
    Build_Null_Modem_Frame(frame.data(), packet.data(), int32_t(packet.size()));
    return std::string(frame.begin(), frame.end());
}

class SerialLink : public testing::Test {
protected:
    void SetUp() override
    {
        platform::Mutable_Config().ComPorts[0] = "headless";
        platform::Mutable_Config().ManualClock = true;
        platform::Headless_Serial_Reset();
        ASSERT_EQ(Manager.Init(0x3F8, 4, nullptr, 19200, 0, 8, 1, 1), 1);
    }
    void TearDown() override
    {
        Manager.Close();
        platform::Headless_Serial_Reset();
        platform::Reload_Config();
    }

    // The packets taken after servicing the link a few times.
    std::vector<std::string> Taken(int passes = 8)
    {
        std::vector<std::string> packets;
        char buffer[256];
        // Each pass services the link once and then empties the receive queue, so packets come
        // back in arrival order.
        for (int i = 0; i < passes; ++i) {
            Manager.Service();
            int32_t length = 0;
            while (Manager.Direct_Receive(buffer, &length)) packets.emplace_back(buffer, size_t(length));
        }
        return packets;
    }

    // 202 is the largest packet: the 7-byte header and up to 195 bytes of data.
    SerialManager Manager{16, 64, 202, 0x1234};
};

// Damaged bytes and a good frame arrive in one feed, and the reader must find the good one behind
// them. A complete frame with a wrong sum counts as a CRC error; noise and impossible lengths are
// skipped without counting.
TEST_F(SerialLink, TheReaderFindsFramesAmongDamagedBytes)
{
    std::string long_frame = Frame_Of(PACKET_NDATA, 0, "x");
    long_frame[2] = char(203);  // longer than any frame the reader takes
    std::string bad_sum = Frame_Of(PACKET_NDATA, 1, "bad");
    bad_sum[bad_sum.size() - 2] ^= 0x40;
    // The garbage holds both marker bytes, BD and DA, but never DA straight after BD, so no frame
    // may start in it.
    struct Case {
        const char* Name;
        std::string Before;
        int32_t CrcErrors;
    } cases[] = {
        {"garbage", "\x01\xBD\x02\xDA\xBDnoise\r\n", 0},
        {"a length over the largest packet", long_frame, 0},
        {"a wrong checksum", bad_sum, 1},
        {"a marker cut short", "\xBD\xDA\x05", 0},
    };
    // The cases share one Manager, so the good packets take ids 10 to 13 and none repeats an
    // earlier one.
    int32_t id = 0;
    for (const Case& c : cases) {
        Headless_Serial_Feed(c.Before + Frame_Of(PACKET_NDATA, 10 + id, "good"));
        EXPECT_EQ(Taken(), std::vector<std::string>{"good"}) << c.Name;
        EXPECT_EQ(Manager.CrcErrors, c.CrcErrors) << c.Name;
        Manager.CrcErrors = 0;
        ++id;
    }
}

// The last three bytes come in a second feed, so the partial frame must survive between Service
// calls without being delivered. The single ACK frame at the end shows that it was not
// acknowledged early either.
TEST_F(SerialLink, AFrameSplitAcrossReadsWaitsForItsChecksum)
{
    const std::string frame = Frame_Of(PACKET_ADATA, 0, "split");
    Headless_Serial_Feed(frame.substr(0, frame.size() - 3));
    EXPECT_TRUE(Taken().empty());
    Headless_Serial_Feed(frame.substr(frame.size() - 3));
    EXPECT_EQ(Taken(), std::vector<std::string>{"split"});
    // The ADATA was answered with an ACK frame.
    EXPECT_EQ(Headless_Serial_Take_Written(), Frame_Of(PACKET_ACK, 0, ""));
}

// 196 bytes and the 7-byte header make 203, one over the limit; 195 make exactly 202. The refused
// send is counted and puts nothing in the port, since the output is one frame long.
TEST_F(SerialLink, DataLongerThanTheReaderTakesIsRefused)
{
    const std::string data(196, 'd');
    EXPECT_EQ(Manager.Direct_Send(data.data(), 196, 0), 0);
    EXPECT_EQ(Manager.SendOverflows, 1);
    EXPECT_EQ(Manager.Direct_Send(data.data(), 195, 0), 1);
    Manager.Service();
    const std::string sent = Headless_Serial_Take_Written();
    EXPECT_EQ(sent.size(), size_t(195 + 7 + NULL_MODEM_FRAME_EXTRA));
    // A frame of the largest size is read back whole.
    Headless_Serial_Feed(sent);
    EXPECT_EQ(Taken().size(), 1u);
}

// Address 0x2F8 leads to ComPorts[1], whose path cannot be opened. After that failure the global
// SerialPort must be null, and Service must return 0 without a port.
TEST(SerialManager, APortThatDoesNotOpenLeavesNothingOpen)
{
    platform::Mutable_Config().ComPorts[1] = "/nonexistent/tty";
    SerialManager manager(16, 64, 202, 0x1234);
    EXPECT_EQ(manager.Init(0x2F8, 3, nullptr, 9600, 0, 8, 1, 0), 0);
    EXPECT_EQ(SerialPort, nullptr);
    EXPECT_EQ(manager.Peer_Count(), 0);
    EXPECT_EQ(manager.Init(0x1234, 3, nullptr, 9600, 0, 8, 1, 0), 0) << "no port at that address";
    EXPECT_EQ(manager.Service(), 0);
    platform::Reload_Config();
}

// A modem that answers its commands, as the test's table says.
class ModemTest : public SerialLink {
protected:
    void SetUp() override
    {
        SerialLink::SetUp();
        Boxes.clear();
        // Boxes is static, so this lambda can reach it without a capture.
        FrontEnd.Message_Box = [](int text, int, int) {
            Boxes.push_back(text);
            return 0;
        };
        FrontEnd.Text_Box = [](const char*, int, int, int) { return 0; };
    }
    // A listed command is echoed and then answered, so AT comes back as AT, a carriage return and
    // the reply; a command not in the table gets silence. The table is copied into the responder,
    // which outlives this call.
    void Answer(std::vector<std::pair<std::string, std::string>> replies)
    {
        platform::Headless_Serial_Set_Responder([replies](const std::string& line) {
            for (const auto& r : replies) {
                if (line == r.first) {
                    Headless_Serial_Feed(line + "\r" + r.second);
                    return;
                }
            }
        });
    }
    static std::vector<int> Boxes;
};
std::vector<int> ModemTest::Boxes;

// Init_Modem sends AT, the parts of the init string split at the bar, then ATS0=0. A failing init
// string shows box 723 and a failing ATS0=0 shows 727. In the second run ATZ fails and AT&F9 is
// not in the table, yet 723 appears once: the string counts as one step.
TEST_F(ModemTest, InitialisingCountsTheCommandsThatFail)
{
    InitStrings.Append(const_cast<char*>("ATZ|AT&F9"));
    SerialSettings settings{};
    settings.InitStringIndex = 0;
    Answer({{"AT", "\r\nOK\r\n"}, {"ATZ", "\r\nOK\r\n"}, {"AT&F9", "\r\nERROR\r\n"}, {"ATS0=0", "\r\nOK\r\n"}});
    EXPECT_EQ(Manager.Init_Modem(settings, 0), 1);
    EXPECT_EQ(Boxes, (std::vector<int>{723}));
    Boxes.clear();
    Answer({{"AT", "\r\nOK\r\n"}, {"ATZ", "\r\nERROR\r\n"}, {"ATS0=0", "\r\nERROR\r\n"}});
    EXPECT_EQ(Manager.Init_Modem(settings, 0), 1) << "two failures still go on";
    EXPECT_EQ(Boxes, (std::vector<int>{723, 727}));

    // An index past the list sends the empty command, as no init string does.
    settings.InitStringIndex = 7;
    // Drops the output of the earlier runs, so the searches below see this call alone.
    Headless_Serial_Take_Written();
    Answer({{"AT", "\r\nOK\r\n"}, {"ATS0=0", "\r\nOK\r\n"}});
    EXPECT_EQ(Manager.Init_Modem(settings, 0), 1);
    const std::string written = Headless_Serial_Take_Written();
    EXPECT_EQ(written.find("ATZ"), std::string::npos);
    // A second carriage return straight after AT and its own is the empty command going out.
    EXPECT_NE(written.find("AT\r\r"), std::string::npos);
    InitStrings.Clear();
}

// Port 1 asks for the port by modem name: ALPHA 28800 matches the second model whatever the case,
// and its COM1 is the headless port. That modem's settings go out with AT in front, so &K3 becomes
// AT&K3. Three commands fail, showing 724, 725 and 727; that is one more than the two tolerated
// above, so 728 follows and the result is 0.
TEST_F(ModemTest, ARegisteredModemAddsItsOwnCommands)
{
    testsupport::TempDir dir;
    // The temporary stream closes at the end of the statement, so the file is complete before Init
    // needs it.
    std::ofstream(dir.Path("registry.txt")) << "[System\\CurrentControlSet\\Services\\Class\\Modem\\0000]\n"
                                               "Model=Beta 14400\nAttachedTo=COM9\n"
                                               "[System\\CurrentControlSet\\Services\\Class\\Modem\\0001]\n"
                                               "Model=Alpha 28800\nAttachedTo=COM1\n"
                                               "[System\\CurrentControlSet\\Services\\Class\\Modem\\0001\\Settings]\n"
                                               "FlowControl_Hard=&K3\nCompression_Off=%C0\nErrorControl_Off=\\N0\n";
    platform::Mutable_Config().Registry = dir.Path("registry.txt");
    Manager.Close();
    ASSERT_EQ(Manager.Init(1, 0, "ALPHA 28800", 19200, 0, 8, 1, 1), 1);
    SerialSettings settings{};
    settings.InitStringIndex = -1;
    settings.HardwareFlowControl = 1;
    Answer({{"AT", "\r\nOK\r\n"},
            {"AT&K3", "\r\nERROR\r\n"},
            {"AT%C0", "\r\nERROR\r\n"},
            {"AT\\N0", "\r\nOK\r\n"},
            {"ATS0=0", "\r\nERROR\r\n"}});
    EXPECT_EQ(Manager.Init_Modem(settings, 1), 0);
    EXPECT_EQ(Boxes, (std::vector<int>{724, 725, 727, 728}));
}

// The last case gets its echo but no result, and the wait ends as no carrier. ConnectMessage still
// holds the first case's text at the end, so the failures must leave it alone.
TEST_F(ModemTest, DiallingEndsOnTheModemsReply)
{
    struct Case {
        const char* Reply;
        int Result;
    } cases[] = {{"\r\nCONNECT 28800\r\n", MODEM_CONNECTED},
                 {"\r\nNO CARRIER\r\n", MODEM_NO_CARRIER},
                 {"\r\nBUSY\r\n", MODEM_BUSY},
                 {"\r\nNO DIALTONE\r\n", MODEM_NO_DIALTONE},
                 {"\r\nERROR\r\n", MODEM_ERROR},
                 {"", MODEM_NO_CARRIER}};
    for (const Case& c : cases) {
        Answer({{"ATDT5551234", c.Reply}});
        EXPECT_EQ(Manager.Dial_Number("5551234", 0, 0), c.Result) << c.Reply;
    }
    EXPECT_STREQ(Manager.ConnectMessage, "CONNECT 28800");
}

// No responder is set, so the modem stays silent and the key has to end the dial. The window must
// exist before the key is pressed.
TEST_F(ModemTest, EscapeCancelsTheDial)
{
    ASSERT_NE(platform::Create_Main_Window("modem", 640, 400, testsupport::Key_Procedure), nullptr);
    ASSERT_TRUE(platform::Headless_Input("press ESC\n"));
    EXPECT_EQ(Manager.Dial_Number("5551234", 0, 0), MODEM_CANCELLED);
    Keyboard::Clear();
    platform::Destroy_Main_Window();
}

TEST_F(ModemTest, AnsweringPicksUpOnRing)
{
    Headless_Serial_Feed("\r\nRING\r\n");
    Answer({{"ATA", "\r\nCONNECT 14400\r\n"}});
    EXPECT_EQ(Manager.Answer_Call(0), MODEM_CONNECTED);
    EXPECT_STREQ(Manager.ConnectMessage, "CONNECT 14400");
    EXPECT_EQ(Headless_Serial_Take_Written(), "ATA\r");
}

// Drop_Call tries AT first; an OK means the modem is already in command mode and nothing more is
// sent. The second modem ignores what it gets until +++, then accepts ATH and ATZ.
TEST_F(ModemTest, HangingUp)
{
    // In command mode: the first AT is enough.
    Answer({{"AT", "\r\nOK\r\n"}});
    EXPECT_EQ(Manager.Drop_Call(), 1);
    EXPECT_EQ(Headless_Serial_Take_Written(), "AT\r");
    EXPECT_EQ(DropCallDone, 1);

    // On line, deaf to DTR: the escape sequence brings it back.
    static bool command_mode;
    command_mode = false;
    platform::Headless_Serial_Set_Responder([](const std::string& line) {
        if (line == "+++") {
            command_mode = true;
            Headless_Serial_Feed("\r\nOK\r\n");
        } else if (command_mode) {
            Headless_Serial_Feed(line + "\r\r\nOK\r\n");
        }
    });
    EXPECT_EQ(Manager.Drop_Call(), 1);
    const std::string written = Headless_Serial_Take_Written();
    // The escape sequence goes out without a carriage return, so ATH follows it directly.
    EXPECT_NE(written.find("+++ATH\r"), std::string::npos) << written;
    EXPECT_NE(written.find("ATZ\r"), std::string::npos);
    EXPECT_TRUE(platform::Headless_Serial_DTR());
}

}  // namespace

namespace {

// Line_Status probes with AT. Silence means the modem is on line and the carrier bit stands; an OK
// means command mode, and the bit is dropped although the port still reports it.
TEST_F(ModemTest, TheCarrierCountsOnlyWhileTheModemIsNotInCommandMode)
{
    platform::Headless_Serial_Set_Status(platform::SERIAL_CTS | platform::SERIAL_DSR | platform::SERIAL_CARRIER);
    EXPECT_EQ(Manager.Line_Status(), platform::SERIAL_CTS | platform::SERIAL_DSR | platform::SERIAL_CARRIER);
    Answer({{"AT", "\r\nOK\r\n"}});
    EXPECT_EQ(Manager.Line_Status(), platform::SERIAL_CTS | platform::SERIAL_DSR);
}

// A result of 0 means the port opened. 0x3F8 and 0x2F8 are looked up by address, port 1 by the
// name in ModemName, and port 0 fails.
TEST(SerialManager, VerifyingAPortOpensAndClosesIt)
{
    platform::Mutable_Config().ComPorts[0] = "headless";
    platform::Mutable_Config().ComPorts[1] = "/nonexistent/tty";
    SerialManager manager(16, 64, 202, 0x1234);
    SerialSettings settings{};
    settings.Baud = 9600;
    struct Case {
        int32_t Port;
        const char* Name;
        int Result;
    } cases[] = {{0x3F8, "", 0}, {0x2F8, "", 1}, {1, "COM1", 0}, {1, "COM2", 1}, {0, "", 1}};
    for (const Case& c : cases) {
        settings.Port = c.Port;
        std::snprintf(settings.ModemName, sizeof settings.ModemName, "%s", c.Name);
        EXPECT_EQ(manager.Verify_Port(settings), c.Result) << c.Port << " " << c.Name;
        ASSERT_NE(SerialPort, nullptr);
        EXPECT_EQ(SerialPort->Port_Handle(), platform::NO_SERIAL) << "closed again";
    }
    // Verify_Port closes the handle but leaves the global object allocated, so it is deleted and
    // nulled here.
    delete SerialPort;
    SerialPort = nullptr;
    platform::Reload_Config();
}

}  // namespace
