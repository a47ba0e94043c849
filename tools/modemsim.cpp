// modemsim: modems on pseudo-terminals, one per line, that call each other.
// Each modem answers AT commands (echo, OK, ERROR), dials another modem by
// its number (its index: 0, 1, ...), which rings until it answers, and then
// relays data until "+++" between pauses of a second or a hang-up.
// Prints the modems' devices on a line, then runs until the time runs out.
//   modemsim [--modems N] [--seconds N]
// A number no modem has gives NO CARRIER, an empty one NO DIALTONE, a modem
// already in a call BUSY.
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/serial.h"

namespace {

using Clock = std::chrono::steady_clock;

// In a call the caller is Dialling and the called modem Ringing until ATA puts both Online. After
// the "+++" escape a modem is back in Command with its Partner still set, so Command alone does
// not mean free.
enum class State { Command, Ringing, Dialling, Online };

struct Modem {
    platform::SerialHandle Port = platform::NO_SERIAL;
    std::string Device;
    State Mode = State::Command;
    bool Echo = true;
    std::string Line;
    // Index into Modems, -1 for none. Dialling sets it on both sides, before the answer, and
    // Hang_Up clears both, so the two ends point at each other.
    int Partner = -1;
    Clock::time_point NextRing;
    Clock::time_point LastData;  // for the escape's guard time
    // Pluses seen in a row, counted across reads. The escape needs exactly 3, with PlusesAt the
    // time of the third.
    int Pluses = 0;
    Clock::time_point PlusesAt;
};

// Sized once in main before anything refers to an element; references to modems are held across
// calls, so it must not grow while the loop runs.
std::vector<Modem> Modems;

// Waits for the port to take the text, up to 100 sleeps of a millisecond, then drops what is left.
// One thread serves all modems, so a device that nobody reads would otherwise stall the others.
void Send(Modem& m, const std::string& text)
{
    platform::Serial_Write(m.Port, text.data(), int32_t(text.size()));
    for (int wait = 0; wait < 100 && platform::Serial_Write_Pending(m.Port); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    platform::Serial_Drop_Pending(m.Port);
}

void Result(Modem& m, const char* text)
{
    Send(m, std::string("\r\n") + text + "\r\n");
}

// Frees both ends of a call. The other end hears NO CARRIER if it was Online or Dialling; one that
// was ringing just stops, and one that had escaped to Command is freed without a message. Without
// a partner this just resets the modem.
void Hang_Up(int index)
{
    Modem& m = Modems[size_t(index)];
    if (m.Partner >= 0) {
        Modem& other = Modems[size_t(m.Partner)];
        other.Partner = -1;
        if (other.Mode == State::Online || other.Mode == State::Dialling) Result(other, "NO CARRIER");
        other.Mode = State::Command;
    }
    m.Partner = -1;
    m.Mode = State::Command;
}

// Runs one line typed in command mode, without its carriage return. An empty line gets no answer.
void Command(int index, const std::string& raw)
{
    Modem& m = Modems[size_t(index)];
    std::string line;
    for (char c : raw) line += char(std::toupper(static_cast<unsigned char>(c)));
    if (line.empty()) return;
    if (line.compare(0, 2, "AT") != 0) {
        Result(m, "ERROR");
        return;
    }
    // Empty for a plain "AT"; rest[0] is then the string's terminating zero, no branch matches and
    // the answer is OK.
    const std::string rest = line.substr(2);
    if (rest[0] == 'D') {
        std::string number;
        // Everything but digits is skipped, so "ATDT 0-1" dials 01, which is modem 1.
        for (char c : rest.substr(1)) {
            if (std::isdigit(static_cast<unsigned char>(c))) number += c;
        }
        if (number.empty()) {
            Result(m, "NO DIALTONE");
            return;
        }
        // A number too long for a long comes back as the largest long, which the range check turns
        // into NO CARRIER. A modem's own number gives the same.
        const long target = std::strtol(number.c_str(), nullptr, 10);
        if (target < 0 || target >= long(Modems.size()) || target == index) {
            Result(m, "NO CARRIER");
            return;
        }
        Modem& other = Modems[size_t(target)];
        // The partner test catches a modem that has escaped to Command but is still in its call.
        if (other.Mode != State::Command || other.Partner >= 0) {
            Result(m, "BUSY");
            return;
        }
        // The caller gets no result yet: CONNECT comes when the other end answers, NO CARRIER if
        // it hangs up. A ring time of now lets main's loop ring without the usual two seconds'
        // wait.
        m.Mode = State::Dialling;
        m.Partner = int(target);
        other.Partner = index;
        other.Mode = State::Ringing;
        other.NextRing = Clock::now();
        return;
    }
    if (rest == "A") {
        if (m.Mode != State::Ringing || m.Partner < 0) {
            Result(m, "NO CARRIER");
            return;
        }
        Modem& other = Modems[size_t(m.Partner)];
        m.Mode = other.Mode = State::Online;
        // Connecting counts as data, so the silence before an escape is measured from here at the
        // earliest.
        m.LastData = other.LastData = Clock::now();
        Result(m, "CONNECT 14400");
        Result(other, "CONNECT 14400");
        return;
    }
    if (rest.compare(0, 1, "H") == 0) {
        Hang_Up(index);
        Result(m, "OK");
        return;
    }
    // Echo switches are found anywhere in the line. Commands not known here fall through to OK as
    // well.
    if (rest.find("E0") != std::string::npos) m.Echo = false;
    if (rest.find("E1") != std::string::npos) m.Echo = true;
    if (rest.compare(0, 1, "Z") == 0) m.Echo = true;
    Result(m, "OK");
}

// Reads what has arrived and returns at once if there is nothing. The mode is looked at once for
// the whole read: Online bytes go to the partner, in other modes they build a command line.
void Take_Input(int index)
{
    Modem& m = Modems[size_t(index)];
    uint8_t buffer[1024];
    const int32_t got = platform::Serial_Read(m.Port, buffer, int32_t(sizeof buffer));
    if (got <= 0) return;
    const auto now = Clock::now();
    if (m.Mode == State::Online) {
        // "+++" counts only after a second of silence; a second more without data ends the call's data mode.
        for (int32_t i = 0; i < got; ++i) {
            // The first plus needs the silence before it, the following ones just a plus before
            // them. LastData changes after the loop, so the bytes of one read are all measured
            // against the read before.
            if (buffer[i] == '+' && (m.Pluses > 0 || now - m.LastData >= std::chrono::seconds(1))) {
                // A fourth plus makes the count 4, which main's test for 3 no longer accepts, so
                // "++++" does not escape.
                if (++m.Pluses == 3) m.PlusesAt = now;
            } else {
                m.Pluses = 0;
            }
        }
        // The pluses are relayed like other data, as it is not yet known whether they will become
        // an escape.
        if (m.Partner >= 0) Send(Modems[size_t(m.Partner)], std::string(reinterpret_cast<char*>(buffer), size_t(got)));
        m.LastData = now;
        return;
    }
    for (int32_t i = 0; i < got; ++i) {
        const char c = char(buffer[i]);
        if (m.Echo) Send(m, std::string(1, c));
        if (c == '\r') {
            const std::string line = m.Line;
            m.Line.clear();
            Command(index, line);
        } else if (c != '\n' && m.Line.size() < 80) {
            m.Line += c;
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    long count = 2, seconds = 60;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--modems")) {
            count = std::strtol(argv[i + 1], nullptr, 10);
        } else if (!std::strcmp(argv[i], "--seconds")) {
            seconds = std::strtol(argv[i + 1], nullptr, 10);
        } else {
            std::fprintf(stderr, "modemsim: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    // A count that is no number reads as 0 and so also becomes 2.
    if (count < 1 || count > 16) count = 2;
    Modems.resize(size_t(count));
    for (Modem& m : Modems) {
        m.Port = platform::Serial_Open_Pseudo_Terminal(&m.Device);
        if (m.Port == platform::NO_SERIAL) {
            std::fprintf(stderr, "modemsim: no pseudo-terminal\n");
            return 1;
        }
        std::printf("%s%s", &m == &Modems.front() ? "" : " ", m.Device.c_str());
    }
    std::printf("\n");
    // A program reading the devices through a pipe would otherwise not see them until the run
    // ends.
    std::fflush(stdout);

    const auto end = Clock::now() + std::chrono::seconds(seconds);
    // Polls each modem in turn. Input is taken before the timers are checked, so data that has
    // just arrived can still break an escape.
    while (Clock::now() < end) {
        const auto now = Clock::now();
        for (int i = 0; i < int(Modems.size()); ++i) {
            Modem& m = Modems[size_t(i)];
            Take_Input(i);
            if (m.Mode == State::Ringing && now >= m.NextRing) {
                Result(m, "RING");
                m.NextRing = now + std::chrono::seconds(2);
            }
            // The silence after the pluses: other data in this second would have reset the count.
            // The partner is kept, so ATH can still end the call.
            if (m.Mode == State::Online && m.Pluses == 3 && now - m.PlusesAt >= std::chrono::seconds(1)) {
                m.Pluses = 0;
                m.Mode = State::Command;
                Result(m, "OK");
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (Modem& m : Modems) platform::Serial_Close(m.Port);
    return 0;
}
