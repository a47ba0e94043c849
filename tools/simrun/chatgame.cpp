/*
 * Waits for a packet from the chat program, then turns the globals read from it into runner
 * options and a link text. Runner_Chat_Begin and Runner_Chat_End go around the game in that order,
 * since Begin clears the StatisticsSent flag by which End decides whether to report.
 */
#include "tools/simrun/chatgame.h"

#include <chrono>
#include <thread>

#include "code/network/chatlink.h"
#include "code/network/spawn.h"
#include "code/network/stats.h"
#include "code/shell/cmdline.h"
#include "code/shell/globals.h"
#include "library/globals.h"
#include "platform/dde.h"

bool Runner_Chat_Spawn(RunnerOptions& options, std::string& link, int seconds, std::string& error)
{
    ChatLaunched = 1;
    ChatLink.Enable_Receive();
    if (ChatLink.Another_Copy()) {
        error = "another copy serves the game's name";
        return false;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // The packet is tried before the clock, so even a wait of zero seconds looks once.
    while (!ChatLink.Take_Packet()) {
        if (std::chrono::steady_clock::now() > until) {
            error = "no start-game text came";
            return false;
        }
        // Events are pumped on this thread between tries, and the short sleep keeps the loop from
        // spinning.
        platform::Pump_Dde_Events();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Check_From_QChat();
    if (!(SpecialFlags & SPECIAL_FROM_CHAT)) {
        error = "the start-game text lacks the address, port or role";
        return false;
    }
    Read_Game_Options(nullptr);
    options.Seed = GameSeed;
    options.Special = SpecialFlags;
    options.Network = 4;
    options.Players = 2;
    options.Houses = 2;
    // The host is player 0 and the other side player 1.
    options.LocalPlayer = InternetHost ? 0 : 1;
    options.Bases = MPlayerBases;
    options.Units = MPlayerUnitCount;
    options.Credits = MPlayerCredits;
    options.Computers = MPlayerComputers;
    options.Protocol = 2;
    options.MaxAhead = ChatMaxAhead;
    options.SendRate = ChatSendRate;
    link = std::string("inet ") + InternetServerText + (InternetHost ? " server" : " client");
    return true;
}

void Runner_Chat_Begin()
{
    Start_Game_Timer();
    StatisticsSent = false;
    ConnectionLost = false;
    Free_Packet_Later();
}

void Runner_Chat_End()
{
    if (!StatisticsSent) {
        Stop_Game_Timer();
        Send_Statistics_Packet();
    }
    // A second try, made only if the first left the flag unset and PacketLater is set.
    if (!StatisticsSent && PacketLater) Send_Statistics_Packet();
    ChatLaunched = 0;
    SpecialFlags &= ~SPECIAL_FROM_CHAT;
    ChatLink.Free_Packet();
    Spawn_QChat(false);
}
