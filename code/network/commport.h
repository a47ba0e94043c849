// CommPort: one serial port, polled once a pass and never waited on, with a
// receive ring and the modem's AT dialogue on top. ModemInfo: an installed
// modem's description from the registry.
#pragma once

#include <cstdint>

#include "platform/registry.h"
#include "platform/serial.h"

enum : int32_t {
    COMM_RING_SIZE = 2048,
    COMM_REPLY_AREA = 80,
    COMM_WRITE_TICKS = 300,
    COMM_NO_ANSWER = -10,
    COMM_WRITE_PENDING = 997,
};

class CommPort {
public:
    CommPort();
    virtual ~CommPort();
    CommPort(const CommPort&) = delete;
    CommPort& operator=(const CommPort&) = delete;

    // The port's handle, or NO_SERIAL when it cannot be opened.
    virtual platform::SerialHandle Open(const char* name, int32_t baud, int32_t parity, int32_t word_length,
                                        int32_t stop_bits, int32_t hardware_flow);
    virtual void Set_Modem_Dial_Type(uint8_t type);
    virtual uint32_t Line_Status();
    virtual int Drive_DTR(int on);
    // The ticks left, or the abort function's result.
    virtual int32_t Get_Modem_Result(int32_t delay, char* buffer, int32_t length);
    virtual void Dial_Modem(const char* number);
    // 1 OK (or a three-digit reply), 2 the numeric "0", 3 ERROR, -10 no answer.
    virtual int Send_Command_Get_Response(const char* command, char terminator, char* reply, int32_t reply_length,
                                          int32_t delay, int32_t tries);
    virtual void Set_Echo_Function(void (*echo)(char));
    virtual void Set_Abort_Function(int32_t (*abort)());

    void Close();
    int32_t Service();
    int32_t Read(void* buffer, int32_t length);
    int Write(const void* data, int32_t length);
    void Wait_For_Write();
    platform::SerialHandle Port_Handle() const { return Handle; }

    int32_t FramingErrors;
    int32_t IoErrors;
    int32_t Overruns;
    int32_t ReceiveOverflows;
    int32_t ParityErrors;
    int32_t TransmitFull;
    int32_t InQueue;
    int32_t OutQueue;
    uint8_t* Ring;
    int32_t ReadPending;
    int32_t WritePending;
    int32_t RingRead;
    int32_t RingWrite;
    platform::SerialHandle Handle;
    uint8_t DialType;  // 0 tone
    void (*Echo)(char);
    int32_t (*Abort)();
    uint8_t Staging[COMM_RING_SIZE];
};

// The port's waits run on the clock the game's timers run on, with or
// without a timer system: 60 ticks a second.
int32_t Comm_Ticks();
void Comm_Pause(uint32_t milliseconds);

class ModemInfo {
public:
    explicit ModemInfo(int32_t number);
    ~ModemInfo();
    ModemInfo(const ModemInfo&) = delete;
    ModemInfo& operator=(const ModemInfo&) = delete;

    char* Model;
    char* AttachedTo;
    char* ErrorControl_On;
    char* ErrorControl_Off;
    char* Compression_On;
    char* Compression_Off;
    char* FlowControl_Hard;
    char* FlowControl_Off;
};

platform::RegistryKey Open_Registry_Subkey(platform::RegistryKey key, const char* name, bool close_parent);
platform::RegistryKey Find_Registry_Key_By_Value(platform::RegistryKey key, const char* value_name, const char* text);

extern CommPort* SerialPort;
