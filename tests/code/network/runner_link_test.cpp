/*
 * Gives Runner_Link the text of a link and checks which global connection manager it returns, or
 * that unusable text yields null and a message. The serial case runs on a headless port and the
 * inet case on loopback addresses.
 */
#include <gtest/gtest.h>

#include <string>

#include "code/network/ipxconn.h"
#include "code/network/ipxmgr.h"
#include "code/network/serialmgr.h"
#include "code/network/tcpip.h"
#include "code/shell/globals.h"
#include "platform/config.h"
#include "platform/serial.h"
#include "tools/simrun/runner.h"

namespace {

TEST(RunnerLink, EachKindOfLinkFromItsText)
{
    std::string error;
    for (const char* bad :
         {"", "carrier pigeon", "serial LPT1", "inet somewhere client", "inet 127.0.10.3 both", "ipx 127.0.10.2"}) {
        // Emptied for each text, so a message from an earlier one cannot satisfy the check below.
        error.clear();
        EXPECT_EQ(Runner_Link(bad, error), nullptr) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }

    platform::Mutable_Config().ComPorts[0] = "headless";
    platform::Headless_Serial_Reset();
    EXPECT_EQ(Runner_Link("serial COM1", error), &SerialConnections);
    EXPECT_EQ(SerialConnections.Peer_Count(), 1);
    SerialConnections.Close();

    InternetGamePort = 41290;
    platform::Mutable_Config().InetBind = "127.0.10.2";
    EXPECT_EQ(Runner_Link("inet 127.0.10.3 server", error), &IpxConnections) << error;
    EXPECT_EQ(InternetLink.Connected, 1);
    EXPECT_EQ(IpxConnections.Peer_Count(), 1);
    // The managers and settings are global, so the peer, link, window and config are undone for
    // later tests.
    IpxConnections.Remove_Peer(1);
    InternetLink.Close();
    InternetGamePort = 1234;
    platform::Destroy_Main_Window();
    GameType = 0;
    IpxConnection::Configured = false;
    platform::Reload_Config();
}

}  // namespace
