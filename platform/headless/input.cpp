// Scripted key and mouse input (the line format is in platform/window.h).
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <sstream>
#include <string>

#include "platform/config.h"
#include "platform/timer.h"
#include "platform/window.h"
#include "platform/window_input.h"

namespace platform {

namespace {

enum class Kind { Key, Button, Move, Focus, Close, Wait };

// One flat record serves every kind, and What decides which fields count. Down is the key or
// button state, but for Focus it says whether focus is gained; Milliseconds matters for Wait
// alone.
struct Event {
    Kind What;
    uint8_t Vk = 0;
    bool Down = false;
    bool Repeat = false;
    bool Right = false;
    bool Double = false;
    int Button = 0;
    int X = 0;
    int Y = 0;
    uint32_t Milliseconds = 0;
};

// Guards Pending, Waiting and ResumeAt. It is not re-entrant, so it must be free before Add_Script
// is called and while an event is being delivered.
std::mutex ScriptLock;
std::deque<Event> Pending;
bool Waiting = false;
// The clock reading at which the running wait ends; it means something only while Waiting is true.
uint64_t ResumeAt = 0;
bool FileLoaded = false;

struct Name {
    const char* Text;
    uint8_t Vk;
    bool Right;
};

const Name Names[] = {
    {"SHIFT", VK_SHIFT, false},       {"RSHIFT", VK_SHIFT, true},     {"CTRL", VK_CONTROL, false},
    {"RCTRL", VK_CONTROL, true},      {"ALT", VK_MENU, false},        {"RALT", VK_MENU, true},
    {"CAPSLOCK", VK_CAPITAL, false},  {"NUMLOCK", VK_NUMLOCK, false}, {"SCROLLLOCK", VK_SCROLL, false},
    {"ESC", VK_ESCAPE, false},        {"RETURN", VK_RETURN, false},   {"SPACE", VK_SPACE, false},
    {"TAB", VK_TAB, false},           {"BACK", VK_BACK, false},       {"DELETE", VK_DELETE, false},
    {"INSERT", VK_INSERT, false},     {"HOME", VK_HOME, false},       {"END", VK_END, false},
    {"PGUP", VK_PRIOR, false},        {"PGDN", VK_NEXT, false},       {"LEFT", VK_LEFT, false},
    {"RIGHT", VK_RIGHT, false},       {"UP", VK_UP, false},           {"DOWN", VK_DOWN, false},
    {"MULTIPLY", VK_MULTIPLY, false}, {"ADD", VK_ADD, false},         {"SUBTRACT", VK_SUBTRACT, false},
    {"DECIMAL", VK_DECIMAL, false},   {"DIVIDE", VK_DIVIDE, false},   {"PAUSE", VK_PAUSE, false},
};

// The whole word must be a number from low to high, or value is left alone. Base 0 lets strtol
// read the prefix: "0x1B" is 27 and "010" is octal, so 8.
bool Parse_Number(const std::string& word, long low, long high, long* value)
{
    if (word.empty()) return false;
    char* end = nullptr;
    long number = std::strtol(word.c_str(), &end, 0);
    if (!end || *end != '\0' || number < low || number > high) return false;
    *value = number;
    return true;
}

// The tests run from the most specific form to the raw code, and their order settles clashes: "7"
// is the digit key, while key code 7 has to be written "0x07". An empty word fails every test.
bool Parse_Key(const std::string& word, uint8_t* vk, bool* right)
{
    *right = false;
    if (word.size() == 1 && std::isalnum((unsigned char)word[0])) {
        *vk = uint8_t(std::toupper((unsigned char)word[0]));
        return true;
    }
    for (const Name& name : Names) {
        if (strcasecmp(word.c_str(), name.Text) == 0) {
            *vk = name.Vk;
            *right = name.Right;
            return true;
        }
    }
    long number = 0;
    // "F12" gives number 12 and so VK_F1 + 11. A lone "F" never gets here, because the
    // single-letter test has taken it.
    if ((word[0] == 'F' || word[0] == 'f') && Parse_Number(word.substr(1), 1, 24, &number)) {
        *vk = uint8_t(VK_F1 + number - 1);
        return true;
    }
    if (strncasecmp(word.c_str(), "NUM", 3) == 0 && Parse_Number(word.substr(3), 0, 9, &number)) {
        *vk = uint8_t(VK_NUMPAD0 + number);
        return true;
    }
    if (Parse_Number(word, 1, 0xFE, &number)) {
        *vk = uint8_t(number);
        return true;
    }
    return false;
}

bool Parse_Button(const std::string& word, int* button)
{
    // A missing button word means left, so "click 10 20" is a left click.
    if (word.empty() || strcasecmp(word.c_str(), "left") == 0) return *button = 0, true;
    if (strcasecmp(word.c_str(), "right") == 0) return *button = 1, true;
    if (strcasecmp(word.c_str(), "middle") == 0) return *button = 2, true;
    return false;
}

Event Key(uint8_t vk, bool down, bool right = false, bool repeat = false)
{
    Event event{Kind::Key};
    event.Vk = vk;
    event.Down = down;
    event.Right = right;
    event.Repeat = repeat;
    return event;
}

// Appends the line's events to out and answers false for a line it cannot read. Blank lines and
// "#" comments count as read and add nothing.
bool Parse_Line(const std::string& line, std::deque<Event>& out)
{
    std::istringstream words(line);
    std::string verb;
    if (!(words >> verb) || verb[0] == '#') return true;
    std::string a, b, c, extra;
    if (verb == "type") {
        std::string rest;
        // The text is taken raw rather than word by word, so blanks inside it and at its end are
        // typed too; only those before it are dropped.
        std::getline(words, rest);
        size_t first = rest.find_first_not_of(" \t");
        if (first == std::string::npos) return false;
        for (char ch : rest.substr(first)) {
            // The low byte is the key and bit 0x100 asks for shift. A scan of 0x141 becomes shift
            // down, 0x41 down, 0x41 up, shift up; a negative scan refuses the line.
            int16_t scan = Key_Scan(ch);
            if (scan < 0) return false;
            bool shift = scan & 0x100;
            if (shift) out.push_back(Key(VK_SHIFT, true));
            out.push_back(Key(uint8_t(scan), true));
            out.push_back(Key(uint8_t(scan), false));
            if (shift) out.push_back(Key(VK_SHIFT, false));
        }
        return true;
    }
    // Operands that are not there stay empty, and the checks below count operands by that. A
    // fourth operand refuses the line for every verb read from here on.
    words >> a >> b >> c;
    if (words >> extra) return false;
    uint8_t vk = 0;
    bool right = false;
    long x = 0, y = 0;
    if (verb == "down" || verb == "up" || verb == "repeat" || verb == "press") {
        if (!b.empty() || !Parse_Key(a, &vk, &right)) return false;
        if (verb == "down") out.push_back(Key(vk, true, right));
        if (verb == "up") out.push_back(Key(vk, false, right));
        if (verb == "repeat") out.push_back(Key(vk, true, right, true));
        if (verb == "press") {
            out.push_back(Key(vk, true, right));
            out.push_back(Key(vk, false, right));
        }
        return true;
    }
    if (verb == "click" || verb == "dblclick" || verb == "buttondown" || verb == "buttonup" || verb == "move") {
        if (!Parse_Number(a, -32768, 32767, &x) || !Parse_Number(b, -32768, 32767, &y)) return false;
        Event event{verb == "move" ? Kind::Move : Kind::Button};
        event.X = int(x);
        event.Y = int(y);
        if (verb == "move") {
            if (!c.empty()) return false;
            out.push_back(event);
            return true;
        }
        if (!Parse_Button(c, &event.Button)) return false;
        // Only the press carries the double mark. "dblclick 5 6" queues a press with Double set
        // and then a plain release at the same point, with no ordinary click before them.
        event.Double = verb == "dblclick";
        event.Down = verb != "buttonup";
        out.push_back(event);
        if (verb == "click" || verb == "dblclick") {
            event.Down = false;
            event.Double = false;
            out.push_back(event);
        }
        return true;
    }
    if (verb == "focus") {
        long value = 0;
        if (!b.empty() || !Parse_Number(a, 0, 1, &value)) return false;
        Event event{Kind::Focus};
        event.Down = value != 0;
        out.push_back(event);
        return true;
    }
    if (verb == "close") {
        if (!a.empty()) return false;
        out.push_back(Event{Kind::Close});
        return true;
    }
    if (verb == "wait") {
        long ms = 0;
        if (!b.empty() || !Parse_Number(a, 0, 0x7FFFFFFF, &ms)) return false;
        Event event{Kind::Wait};
        event.Milliseconds = uint32_t(ms);
        out.push_back(event);
        return true;
    }
    return false;
}

// Parses the whole text into a local queue and appends it in one locked step, so events from two
// scripts added at once do not mix. A bad line is reported by number and makes the answer false,
// but the good lines around it are still queued. Null text counts as empty.
bool Add_Script(const char* text, const char* origin)
{
    std::istringstream lines(text ? text : "");
    std::string line;
    int number = 0;
    bool all = true;
    std::deque<Event> parsed;
    while (std::getline(lines, line)) {
        ++number;
        // Lines are split at "\n", so a file with "\r\n" endings leaves a "\r" that would spoil
        // the last word or be taken as text to type.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!Parse_Line(line, parsed)) {
            std::fprintf(stderr, "%s line %d: not understood: %s\n", origin, number, line.c_str());
            all = false;
        }
    }
    std::lock_guard<std::mutex> guard(ScriptLock);
    Pending.insert(Pending.end(), parsed.begin(), parsed.end());
    return all;
}

void Load_File()
{
    // Set before the file is tried, so that a missing file is reported once and not again at every
    // pump.
    FileLoaded = true;
    const std::string& path = Get_Config().InputScript;
    if (path.empty()) return;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        std::fprintf(stderr, "KORVANE_INPUT: cannot open %s\n", path.c_str());
        return;
    }
    std::string text;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0) text.append(chunk, got);
    std::fclose(file);
    Add_Script(text.c_str(), path.c_str());
}

}  // namespace

bool Headless_Input(const char* script)
{
    return Add_Script(script, "input");
}

// A wait that has begun counts as unspent until a later Pump_Script finds its time over. Under
// another backend the answer is always false.
bool Headless_Input_Spent()
{
    if (Get_Config().Video != VideoBackend::Headless) return false;
    // Loading first keeps a call made before the first pump from taking an unread script for a
    // finished one. It must come before the guard, since Load_File locks ScriptLock through
    // Add_Script.
    if (!FileLoaded) Load_File();
    std::lock_guard<std::mutex> guard(ScriptLock);
    return Pending.empty() && !Waiting;
}

namespace input {

// Delivers events in order until the queue is empty or a wait holds it up. It never sleeps: during
// a wait it returns at once and relies on being called again.
void Pump_Script()
{
    if (!FileLoaded) Load_File();
    for (;;) {
        Event event;
        {
            std::lock_guard<std::mutex> guard(ScriptLock);
            if (Waiting) {
                if (Clock_Milliseconds() < ResumeAt) return;
                Waiting = false;
            }
            if (Pending.empty()) return;
            event = Pending.front();
            Pending.pop_front();
            if (event.What == Kind::Wait) {
                Waiting = true;
                // The time runs from when the wait is reached, not from when it was queued.
                // Reached at clock 1000, "wait 500" holds back the events behind it until 1500.
                ResumeAt = Clock_Milliseconds() + event.Milliseconds;
                continue;
            }
        }
        // The lock has been released here, so a handler may itself add script lines without a
        // deadlock.
        switch (event.What) {
            case Kind::Key:
                Key_Event(event.Vk, event.Down, event.Repeat, event.Right);
                break;
            case Kind::Button:
                Mouse_Button(event.Button, event.Down, event.Double, event.X, event.Y);
                break;
            case Kind::Move:
                Mouse_Move(event.X, event.Y);
                break;
            case Kind::Focus:
                Focus(event.Down);
                break;
            case Kind::Close:
                Close_Request();
                break;
            // Waits are dealt with under the lock above and do not come this far.
            case Kind::Wait:
                break;
        }
    }
}

void Reset_Script()
{
    std::lock_guard<std::mutex> guard(ScriptLock);
    Pending.clear();
    Waiting = false;
    // Makes the next pump, or the next Headless_Input_Spent under the headless backend, read the
    // script file again from its start.
    FileLoaded = false;
}

}  // namespace input

}  // namespace platform
