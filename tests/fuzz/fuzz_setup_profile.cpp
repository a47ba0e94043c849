// hxsetup's settings text: any text, and a section, key and value taken from
// the input. A value put is read back, and a neighbouring key keeps its value.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "setup/profile.h"

namespace {

bool Blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// What the settings file can hold as one name or value: one line, no blanks at either end.
bool Plain(const std::string& text, const char* forbidden)
{
    if (text.empty() || Blank(text.front()) || Blank(text.back())) return false;
    for (char c : text) {
        if (c == '\n' || c == '\r' || c == '\0') return false;
        for (const char* f = forbidden; *f; ++f)
            if (c == *f) return false;
    }
    return true;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Fields separated by 0 bytes: section, key, value, other key, then the text.
    std::string fields[5];
    int field = 0;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && field < 4) {
            ++field;
        } else {
            fields[field] += char(data[i]);
        }
    }
    const std::string& section = fields[0];
    const std::string& key = fields[1];
    const std::string& value = fields[2];
    const std::string& other = fields[3];
    const std::string& text = fields[4];

    const std::string before = hxsetup::Profile_Text_Get(text, section, other, "", 4096);
    const std::string put = hxsetup::Profile_Text_Put(text, section, key, value);
    if (!Plain(section, "[]") || !Plain(key, "=[") || !Plain(value, "")) return 0;
    if (hxsetup::Profile_Text_Get(put, section, key, "", 4096) != value) std::abort();
    if (Plain(other, "=[") && Lower(other) != Lower(key) &&
        hxsetup::Profile_Text_Get(put, section, other, "", 4096) != before)
        std::abort();
    // The value cut to a caller's buffer keeps its start.
    if (hxsetup::Profile_Text_Get(put, section, key, "", 4) != value.substr(0, 3)) std::abort();
    return 0;
}
