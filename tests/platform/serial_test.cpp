/*
 * Tests serial ports against a pseudo-terminal, whose far end plays the device on the line, and
 * against a scripted headless device. Port names are looked up in the ComPorts configuration,
 * where COM3 is entry 2, so tests set an entry before opening and reload the configuration
 * afterwards. Reads return at once with what is there, so expected bytes are polled for.
 */
#include "platform/serial.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/config.h"

namespace {

using namespace platform;

// A pseudo-terminal passes bytes on a moment later.
std::string Read_Some(SerialHandle port, size_t wanted)
{
    // Gives up after 500 passes, about a second of sleeping; the short string then fails the
    // caller's comparison.
    std::string got;
    char buffer[256];
    for (int pass = 0; pass < 500 && got.size() < wanted; ++pass) {
        const int32_t n = Serial_Read(port, buffer, sizeof buffer);
        if (n > 0) {
            got.append(buffer, size_t(n));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    return got;
}

class PseudoTerminal : public testing::Test {
protected:
    void SetUp() override
    {
        // The far end comes first, because opening it yields the device path that COM3 must hold.
        Far = Serial_Open_Pseudo_Terminal(&Device);
        ASSERT_NE(Far, NO_SERIAL);
        Mutable_Config().ComPorts[2] = Device;
        Port = Serial_Open("COM3");
        ASSERT_NE(Port, NO_SERIAL);
    }
    void TearDown() override
    {
        Serial_Close(Port);
        Serial_Close(Far);
        Reload_Config();
    }
    std::string Device;
    SerialHandle Far = NO_SERIAL;
    SerialHandle Port = NO_SERIAL;
};

TEST_F(PseudoTerminal, SettingsReachTheDevice)
{
    // 14400 and 28800 have no speed constant in Linux termios, yet must read back exactly.
    struct Case {
        int32_t Baud;
        bool Flow;
    } cases[] = {{9600, false}, {19200, true}, {14400, true}, {28800, false}, {115200, false}};
    for (const Case& c : cases) {
        SerialSettings settings;
        settings.Baud = c.Baud;
        settings.HardwareFlow = c.Flow;
        ASSERT_TRUE(Serial_Configure(Port, settings)) << c.Baud;
        EXPECT_EQ(Serial_Speed(Port), c.Baud);
        EXPECT_EQ(Serial_Hardware_Flow(Port), c.Flow) << c.Baud;
    }
    SerialSettings bad;
    bad.WordLength = 9;
    EXPECT_FALSE(Serial_Configure(Port, bad));
    EXPECT_EQ(Serial_Speed(Port), 115200) << "a refused setting leaves the port as it was";
}

TEST_F(PseudoTerminal, BytesPassRawBothWays)
{
    // A terminal in its usual mode would alter or act on such bytes: line ends are translated,
    // 0x03 interrupts, 0x11 and 0x13 are flow control.
    const std::string sent = "AT\r\n\x03\x11\x13\xff";
    ASSERT_TRUE(Serial_Write(Port, sent.data(), int32_t(sent.size())));
    EXPECT_FALSE(Serial_Write_Pending(Port));
    EXPECT_EQ(Read_Some(Far, sent.size()), sent);
    ASSERT_TRUE(Serial_Write(Far, "\r\nOK", 4));
    EXPECT_EQ(Read_Some(Port, 4), "\r\nOK");
    char buffer[8];
    // An empty port gives 0 instead of blocking.
    EXPECT_EQ(Serial_Read(Port, buffer, sizeof buffer), 0);
}

TEST_F(PseudoTerminal, HasNoModemLines)
{
    // The lines are reported as on, although DTR cannot be set.
    EXPECT_EQ(Serial_Modem_Status(Port), SERIAL_CTS | SERIAL_DSR | SERIAL_CARRIER);
    EXPECT_FALSE(Serial_Set_DTR(Port, false));
}

TEST(SerialPort, NamesWithoutADeviceDoNotOpen)
{
    Mutable_Config().ComPorts[4] = "";
    EXPECT_EQ(Serial_Device("COM5"), "");
    EXPECT_EQ(Serial_Open("COM5"), NO_SERIAL);
    EXPECT_EQ(Serial_Open("LPT1"), NO_SERIAL);
    // Unlike COM5, COM2 has a default device when its entry is empty.
    EXPECT_EQ(Serial_Device("COM2"), Get_Config().ComPorts[1].empty() ? "/dev/ttyS1" : Get_Config().ComPorts[1]);
    Mutable_Config().ComPorts[4] = "/nonexistent/tty";
    EXPECT_EQ(Serial_Open("COM5"), NO_SERIAL);
    Reload_Config();
}

TEST(SerialPort, TheScriptedDeviceOpensOnce)
{
    Mutable_Config().ComPorts[0] = "headless";
    Headless_Serial_Reset();
    const SerialHandle port = Serial_Open("COM1");
    ASSERT_NE(port, NO_SERIAL);
    // The device has one user at a time, until the first handle is closed.
    EXPECT_EQ(Serial_Open("COM1"), NO_SERIAL);
    Serial_Close(port);
    const SerialHandle again = Serial_Open("COM1");
    EXPECT_NE(again, NO_SERIAL);
    Serial_Close(again);
    Reload_Config();
}

}  // namespace
