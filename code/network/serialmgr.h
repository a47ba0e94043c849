// SerialManager: the connection manager of two-player games over a serial
// cable or a modem: one null-modem connection on the serial port, the reader
// that turns the byte stream back into packets, and the modem's dialogue
// (initialising, dialling, answering, hanging up).
#pragma once

#include <cstdint>

#include "code/network/commport.h"
#include "code/network/connmgr.h"
#include "code/network/nullmodem.h"
#include "library/vector.h"

// One serial or modem configuration.
struct SerialSettings {
    int32_t Port;             // 0x3F8, 0x2F8, 0x3E8, 0x2E8 (COM1-COM4), 1 a named port or modem, 0 none
    int32_t Irq;              // -1 none
    int32_t Baud;             // -1 none
    uint8_t DialMethod;       // 0 tone, 1 pulse
    int32_t InitStringIndex;  // -1 none
    int32_t CallWaitStringIndex;
    char CallWaitString[16];
    int32_t Init;
    int32_t Compression;
    int32_t ErrorCorrection;
    int32_t HardwareFlowControl;
    char ModemName[63];
};

// The modem init strings, 41-byte texts; pieces of one string are sent as
// commands of their own, split at '|'.
extern DynamicVector<char*> InitStrings;
enum : char { INIT_STRING_SEPARATOR = '|' };

// The dial and answer results.
enum : int {
    MODEM_CONNECTED = 0,
    MODEM_NO_CARRIER = 1,
    MODEM_BUSY = 2,
    MODEM_ERROR = 3,
    MODEM_NO_DIALTONE = 4,
    MODEM_CANCELLED = 5,
};

enum : int32_t {
    SERIAL_ECHO_SIZE = 500,
    SERIAL_ABORTED = -16,  // the abort check's answer
};

class SerialManager : public ConnectionManager {
public:
    SerialManager(int32_t send_queue, int32_t receive_queue, int32_t largest_packet, uint16_t magic);
    ~SerialManager() override;
    SerialManager(const SerialManager&) = delete;
    SerialManager& operator=(const SerialManager&) = delete;

    int Init(int32_t port, int32_t irq, const char* modem_name, int32_t baud, int32_t parity, int32_t word_length,
             int32_t stop_bits, int32_t hardware_flow);
    int Verify_Port(const SerialSettings& settings);
    void Shutdown();
    void Close();
    void Init_Send_Queue();
    int Port_Release_Hook(int32_t value);

    int Service() override;
    int Direct_Send(const void* data, int32_t length, int ack_wanted, int32_t id = 0) override;
    int Direct_Receive(void* buffer, int32_t* length, int32_t* id = nullptr) override;
    int32_t Peer_Count() override { return Connected; }
    int32_t Peer_Id(int32_t) override { return 0; }
    int32_t Peer_Index(int32_t) override { return 0; }
    int32_t Broadcast_Send_Count() override;
    int32_t Broadcast_Receive_Count() override;
    int32_t Direct_Send_Count(int32_t) override { return Broadcast_Send_Count(); }
    int32_t Direct_Receive_Count(int32_t) override { return Broadcast_Receive_Count(); }
    void Reset_Latency() override;
    uint32_t Latency() override;
    void Set_Retry_Timing(uint32_t retry_delta, uint32_t max_retries, int32_t timeout) override;
    void Set_Debug_Display(int32_t index, int32_t offset, int32_t size, const char* const* names,
                           int32_t name_count) override;
    void Debug_Screen_Print(int32_t index, int redraw) override;

    int Init_Modem(const SerialSettings& settings, int no_title);
    int Dial_Number(const char* number, int32_t dial_type, int redial);
    int Answer_Call(int reconnect);
    int Drop_Call();
    uint32_t Line_Status();
    int Send_Command(const char* command, char terminator, char* reply, int32_t reply_length, int32_t delay,
                     int32_t tries);
    void Setup_Abort_Modem();
    void Remove_Abort_Modem();
    void Setup_Modem_Echo(void (*echo)(char));
    void Remove_Modem_Echo();
    void Reset_Modem_Echo();
    // CR becomes 1 and LF 2, so the text shows on one line.
    void Translate_Connect_Message();
    // The value of a text of digits only, else -1.
    static int32_t Digits_Value(const char* text);

    uint8_t* PacketBuffer;
    int32_t LargestPacket;
    char* EchoBuffer;
    int32_t EchoSize;
    int32_t EchoCount;  // cleared by Init
    int32_t EchoFlags[2];
    int32_t ModemWaitCarrier;  // ms
    int32_t HangUpTime;        // ms
    int32_t GuardTime;         // ms
    char EscapeChar;
    NullModemConnection* Connection;
    int32_t Connected;
    platform::SerialHandle PortHandle;
    int32_t SendQueueSize;
    int32_t ReceiveQueueSize;
    uint16_t Magic;
    uint8_t* RawBuffer;
    int32_t RawSize;
    int32_t RawCount;
    int32_t RawStart;  // where the buffered bytes begin
    uint32_t RetryDelta;
    uint32_t MaxRetries;
    int32_t Timeout;
    int32_t CrcErrors;
    int32_t SendOverflows;
    int32_t ReceiveOverflows;

    ModemInfo* Modem;  // the registered modem Init chose by name
    int32_t PortSelector;
    char ConnectMessage[80];

private:
    const char* Port_Name(int32_t selector, const char* modem_name);
    void Drop_Raw(int32_t count);
};

// A direct cable: a port whose modem operations do nothing.
class NullModemPort : public CommPort {
public:
    uint32_t Line_Status() override { return 0; }
    int Drive_DTR(int) override { return 0; }
    int32_t Get_Modem_Result(int32_t, char*, int32_t) override { return 0; }
    void Dial_Modem(const char*) override {}
    int Send_Command_Get_Response(const char*, char, char*, int32_t, int32_t, int32_t) override { return 0; }
    void Set_Echo_Function(void (*)(char)) override {}
    void Set_Abort_Function(int32_t (*)()) override {}
};

// 0 while SerialManager::Drop_Call runs, 1 after it.
extern int32_t DropCallDone;
