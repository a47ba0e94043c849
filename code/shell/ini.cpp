/*
 * Reads and edits INI text held as one zero-terminated string in memory, without building any
 * index. Each call finds the section's range afresh, then looks for the key's line inside it, so
 * edits need no bookkeeping. Reading copies the value into the caller's buffer over a default;
 * writing removes the old line and puts the new one in by shifting the rest of the text. The
 * integer and hex functions are thin layers over the string ones.
 */
#include "code/shell/ini.h"

#include <cstdio>
#include <cstring>

#include "library/misc.h"

namespace {

constexpr int SECTION_NAME_MAX = 49;
// The limit covers the whole written line: key, equals sign, value and the CR LF.
constexpr int KEY_LINE_MAX = 255;

bool Is_Space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// An empty line just before p: the body or the next section starts on
// its line break instead, so that new keys go right under the header.
// Files written on this system end their lines with LF alone.
const char* Back_Over_Empty_Line(const char* text, const char* p)
{
    // In "[A]", CR LF, CR LF, "K=1", p comes in at K and goes back two, to the CR of the empty
    // line. Only one empty line is taken back, however many were skipped.
    if (p - text > 4 && p[-1] == '\n' && p[-2] == '\r' && p[-3] == '\n') return p - 2;
    if (p - text > 2 && p[-1] == '\n' && p[-2] == '\n') return p - 1;
    return p;
}

// A range inside the caller's text, with End just past the last character. Any edit of the text
// makes both pointers stale.
struct Section {
    const char* Body;
    const char* End;
};

// Names longer than 49 characters are never found, which keeps the header within its buffer.
bool Find_Section(const char* section, const char* text, Section& found)
{
    const size_t name_length = std::strlen(section);
    if (name_length > size_t(SECTION_NAME_MAX)) return false;
    char header[SECTION_NAME_MAX + 3];
    std::snprintf(header, sizeof header, "[%s]", section);
    const size_t header_length = std::strlen(header);

    const char* p = text;
    while ((p = std::strchr(p, '[')) != nullptr) {
        // A header counts only at the start of a line, in any case. The closing bracket is part of
        // the comparison, so [Unit] does not match [Units].
        if ((p == text || p[-1] == '\n') && Compare_No_Case(p, header, int32_t(header_length)) == 0) break;
        ++p;
    }
    if (!p) return false;

    const char* body = p + header_length;
    while (*body && Is_Space(*body)) ++body;
    body = Back_Over_Empty_Line(text, body);

    const char* end = body;
    // A bracket inside a value does not end the section; only one at the start of a line does.
    // When the next header follows at once, Body and End meet and the section is empty.
    while ((end = std::strchr(end, '[')) != nullptr) {
        if (end > text && end[-1] == '\n') break;
        ++end;
    }
    if (end) {
        end = Back_Over_Empty_Line(text, end);
    } else {
        end = text + std::strlen(text);
    }
    found.Body = body;
    found.End = end;
    return true;
}

// The key's line inside the section, or null.
const char* Find_Key(const Section& section, const char* key, const char* text)
{
    const size_t length = std::strlen(key);
    if (length == 0) return nullptr;
    const char first = Upper(key[0]);
    for (const char* p = section.Body; p < section.End && *p; ++p) {
        if (Upper(*p) != first) continue;
        // Only the start of a line can hold a key, so the same word inside a value is passed over.
        if (p == text || p[-1] != '\n') continue;
        if (Compare_No_Case(p, key, int32_t(length)) != 0) continue;
        const char after = p[length];
        // The character after the name must end it: looking for Cost must not stop at "Costs=5".
        if (after == '=' || after == ' ' || after == '\t' || after == '\r' || after == '\n') return p;
    }
    return nullptr;
}

// Returns without touching the buffer when the line has no value or only blanks, so the default
// placed there by the caller stands. A longer value is cut to size - 1 characters.
void Copy_Value(const char* line, char* buffer, int32_t size)
{
    // The value belongs to this line: a key written without "=" has none.
    const char* equals = line;
    while (*equals && *equals != '=' && *equals != '\r' && *equals != '\n') ++equals;
    if (*equals != '=') return;
    const char* value = equals + 1;
    const char* end = value;
    while (*end && *end != '\r' && *end != '\n') ++end;
    while (value < end && (*value == ' ' || *value == '\t')) ++value;
    if (value == end) return;
    size_t count = size_t(end - value);
    if (count > size_t(size - 1)) count = size_t(size - 1);
    std::memcpy(buffer, value, count);
    buffer[count] = 0;
    Trim_Blanks(buffer);
}

// Writes the names one after another, each with its own zero, and one more zero to close the list:
// keys A and Bc give A 0 B c 0 0.
void List_Keys(const Section& section, char* buffer, int32_t size)
{
    int32_t used = 0;
    const char* p = section.Body;
    while (p < section.End && *p) {
        // A name never starts with the line break the body may begin on.
        while (p < section.End && (*p == '\r' || *p == '\n')) ++p;
        if (p >= section.End) break;
        const char* equals = p;
        while (equals < section.End && *equals != '=' && *equals != '\n') ++equals;
        if (equals >= section.End || *equals != '=') break;
        const char* start = p;
        const char* stop = equals;
        while (start < stop && (*start == ' ' || *start == '\t')) ++start;
        while (stop > start && (stop[-1] == ' ' || stop[-1] == '\t')) --stop;
        const int32_t length = int32_t(stop - start);
        // The three extra bytes are room for the name's zero and the two closing ones. The first
        // name that does not fit ends the list; names are never cut.
        if (used + length + 3 > size) break;
        std::memcpy(buffer + used, start, size_t(length));
        used += length;
        buffer[used++] = 0;
        const char* next = std::strchr(equals, '\n');
        if (!next) break;
        p = next + 1;
    }
    if (used < size) buffer[used] = 0;
    if (used + 1 < size) buffer[used + 1] = 0;
}

}  // namespace

// The answer tells whether something was found, the buffer holds what to use. A missing section or
// key answers null with the default in the buffer; a found key answers its line inside the text.
// Without a key the buffer receives the list of names instead, and the answer is the start of the
// body. With no text or section the buffer itself comes back.
char* Get_Ini_String(const char* section, const char* key, const char* def, char* buffer, int32_t size,
                     const char* text)
{
    if (buffer && size > 0) {
        // The default may be the buffer itself.
        if (def && def != buffer) {
            size_t count = std::strlen(def);
            if (count > size_t(size - 1)) count = size_t(size - 1);
            std::memmove(buffer, def, count);
            buffer[count] = 0;
        }
        // Needed when the default is the buffer itself or null, as nothing above has ended the
        // string then.
        buffer[size - 1] = 0;
    }
    if (!text || !section) return buffer;

    Section found;
    if (!Find_Section(section, text, found)) return nullptr;

    if (!key) {
        if (buffer && size > 0) List_Keys(found, buffer, size);
        return const_cast<char*>(found.Body);
    }

    const char* line = Find_Key(found, key, text);
    if (!line) return nullptr;
    if (buffer && size > 0) Copy_Value(line, buffer, size);
    return const_cast<char*>(line);
}

// Answers 0 when the result would not fit or a line or section name is too long, else 1. A null
// key empties the section but keeps its header; a null value removes the key's line. A missing
// section is added at the end of the text. text_size is the whole buffer, terminator included.
int Put_Ini_String(const char* section, const char* key, const char* value, char* text, int32_t text_size)
{
    if (!text || !section) return 1;
    const size_t length = std::strlen(text);

    Section found;
    if (!Find_Section(section, text, found)) {
        if (!key) return 1;
        char header[SECTION_NAME_MAX + 8];
        if (std::strlen(section) > size_t(SECTION_NAME_MAX)) return 0;
        std::snprintf(header, sizeof header, "\r\n[%s]\r\n", section);
        char line[KEY_LINE_MAX + 1] = "";
        if (value) {
            const int n = std::snprintf(line, sizeof line, "%s=%s\r\n", key, value);
            if (n < 0 || n > KEY_LINE_MAX) return 0;
        }
        if (length + std::strlen(header) + std::strlen(line) >= size_t(text_size)) return 0;
        std::strcat(text, header);
        std::strcat(text, line);
        return 1;
    }

    if (!key) {
        char* body = text + (found.Body - text);
        // The extra byte moves the terminator along with the tail.
        std::memmove(body, found.End, std::strlen(found.End) + 1);
        return 1;
    }

    char line[KEY_LINE_MAX + 1] = "";
    size_t line_length = 0;
    if (value) {
        const int n = std::snprintf(line, sizeof line, "%s=%s\r\n", key, value);
        if (n < 0 || n > KEY_LINE_MAX) return 0;
        line_length = size_t(n);
    }

    // A new key goes to the top of the section; an existing one keeps its place.
    char* at = text + (found.Body - text);
    size_t removed = 0;
    if (const char* old = Find_Key(found, key, text)) {
        at = text + (old - text);
        const char* feed = std::strchr(old, '\n');
        // A last line without a line feed is removed up to the end of the text.
        removed = feed ? size_t(feed + 1 - old) : std::strlen(old);
    }
    // Tested before anything moves, so a refusal leaves the text unchanged. Replacing "A=1" with
    // "A=20" in a text of 100 characters takes out 5 and puts in 6, making 101, which needs a
    // buffer of at least 102.
    if (length - removed + line_length >= size_t(text_size)) return 0;

    std::memmove(at, at + removed, std::strlen(at + removed) + 1);
    if (line_length) {
        std::memmove(at + line_length, at, std::strlen(at) + 1);
        std::memcpy(at, line, line_length);
    }
    return 1;
}

// The default is printed into the buffer and read back as a number if no value replaces it. A
// value that does not start with a number gives 0, not the default.
int32_t Get_Ini_Int(const char* section, const char* key, int32_t def, const char* text)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", int(def));
    Get_Ini_String(section, key, buffer, buffer, sizeof buffer, text);
    // Decimal up to the first non-digit, held to 32 bits.
    const char* p = buffer;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    int64_t number = 0;
    while (*p >= '0' && *p <= '9') {
        // Digits are no longer added once the number is past 32 bits, so the 64-bit sum cannot
        // overflow. 99999999999 stops growing at 9999999999 and is then held to 2147483647.
        if (number <= INT32_MAX) number = number * 10 + (*p - '0');
        ++p;
    }
    if (negative) number = -number;
    if (number > INT32_MAX) number = INT32_MAX;
    if (number < INT32_MIN) number = INT32_MIN;
    return int32_t(number);
}

int Put_Ini_Int(const char* section, const char* key, int32_t value, char* text, int32_t text_size)
{
    if (!section || !text) return 1;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", int(value));
    return Put_Ini_String(section, key, buffer, text, text_size);
}

// A missing key or an empty value gives 0. The 0x prefix is optional, and reading stops at the
// first character that is no hex digit.
uint32_t Get_Ini_Hex(const char* section, const char* key, const char* text)
{
    char buffer[16];
    std::memset(buffer, '0', sizeof buffer - 1);
    buffer[sizeof buffer - 1] = 0;
    Get_Ini_String(section, key, "0", buffer, sizeof buffer, text);
    uint32_t number = 0;
    const char* p = buffer;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
    for (; *p; ++p) {
        int digit;
        if (*p >= '0' && *p <= '9') {
            digit = *p - '0';
        } else if (*p >= 'a' && *p <= 'f') {
            digit = *p - 'a' + 10;
        } else if (*p >= 'A' && *p <= 'F') {
            digit = *p - 'A' + 10;
        } else {
            break;
        }
        // Each digit pushes the earlier ones up four bits: 1F gives 1, then 31. Beyond eight
        // digits the top ones fall out, so 123456789 reads as 0x23456789.
        number = (number << 4) | uint32_t(digit);
    }
    return number;
}
