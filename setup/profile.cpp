/*
 * Reads and edits the settings as one string: Split_Lines turns it into offsets, Find locates the
 * section and key among them, and Profile_Text_Get or Profile_Text_Put cuts the value out or
 * splices a line in. Bytes outside the spliced line are copied unchanged. The offsets fit only the
 * text they were made from, so each edit splits its text anew. For the file itself, all edits are
 * made in memory first, and Replace_File then swaps in the result once.
 */
#include "setup/profile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#include "platform/file.h"

namespace hxsetup {

namespace {

// Offsets into the text, with Begin <= ContentEnd <= Next; any edit of the text makes them stale.
struct Line {
    std::size_t Begin;       // first character
    std::size_t ContentEnd;  // before the CR LF or LF
    std::size_t Next;        // start of the following line
    bool Ended;              // has a line feed
};

// "a=1\r\nb" gives {0, 3, 5, true} and {5, 6, 6, false}. An empty text has no lines, and a final
// line feed does not start another one.
std::vector<Line> Split_Lines(const std::string& text)
{
    std::vector<Line> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t feed = text.find('\n', at);
        if (feed == std::string::npos) {
            lines.push_back({at, text.size(), text.size(), false});
            break;
        }
        std::size_t end = feed;
        // The test against at keeps a line feed at the very start of the text from looking before
        // it.
        if (end > at && text[end - 1] == '\r') --end;
        lines.push_back({at, end, feed + 1, true});
        at = feed + 1;
    }
    return lines;
}

bool Is_Blank(char c)
{
    // CR counts as blank, so a stray one before the line's end does not become part of a name or
    // value.
    return c == ' ' || c == '\t' || c == '\r';
}

std::string Trimmed(const std::string& text, std::size_t begin, std::size_t end)
{
    while (begin < end && Is_Blank(text[begin])) ++begin;
    while (end > begin && Is_Blank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

char Lower(char c)
{
    // Only ASCII letters are folded, whatever the locale; bytes of 0x80 and above must match
    // exactly.
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool Same_Name(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

// A header line: "[name]" after any blanks; name is what stands between the brackets.
bool Header_Name(const std::string& text, const Line& line, std::string& name)
{
    std::size_t at = line.Begin;
    while (at < line.ContentEnd && Is_Blank(text[at])) ++at;
    if (at >= line.ContentEnd || text[at] != '[') return false;
    std::size_t close = at + 1;
    while (close < line.ContentEnd && text[close] != ']') ++close;
    // A missing "]" is tolerated: "[Options" names the section "Options", as the search stops at
    // the line's end.
    name = Trimmed(text, at + 1, close);
    return true;
}

// A key line: "name=value"; false for lines without "=".
bool Key_Name(const std::string& text, const Line& line, std::string& name, std::size_t& equals)
{
    // The first "=" divides the line, so a value may contain more of them: "a=b=c" has the name
    // "a".
    equals = line.Begin;
    while (equals < line.ContentEnd && text[equals] != '=') ++equals;
    if (equals >= line.ContentEnd) return false;
    name = Trimmed(text, line.Begin, equals);
    return true;
}

// Last counts only when SectionFound is set, KeyLine and Equals only when KeyFound is.
struct Place {
    bool SectionFound = false;
    std::size_t Last = 0;  // index of the section's last line that is not blank
    bool KeyFound = false;
    std::size_t KeyLine = 0;
    std::size_t Equals = 0;
};

Place Find(const std::string& text, const std::vector<Line>& lines, const std::string& section, const std::string& key)
{
    Place place;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string name;
        if (Header_Name(text, lines[i], name)) {
            // The next header ends the section, whatever its name. If a section occurs twice, only
            // the first one is searched.
            if (place.SectionFound) break;
            if (Same_Name(name, section)) {
                place.SectionFound = true;
                // Starting at the header lets a new key follow it directly when the section is
                // empty.
                place.Last = i;
            }
            continue;
        }
        if (!place.SectionFound) continue;
        // Blank lines at the end of the section are passed over, so a new key goes above the gap
        // before the next header. The scan goes on after the key is found, but the first of
        // several equal keys stays the one used.
        if (!Trimmed(text, lines[i].Begin, lines[i].ContentEnd).empty()) place.Last = i;
        std::size_t equals = 0;
        if (!place.KeyFound && Key_Name(text, lines[i], name, equals) && Same_Name(name, key)) {
            place.KeyFound = true;
            place.KeyLine = i;
            place.Equals = equals;
        }
    }
    return place;
}

// Missing and unreadable are told apart: only a missing file may be created.
bool Read_File(const std::string& path, std::string& text, bool& exists)
{
    text.clear();
    std::error_code error;
    exists = std::filesystem::exists(path, error);
    // An error here, such as a folder that may not be searched, does not show that the file is
    // missing, so it counts as unreadable.
    if (error) return false;
    if (!exists) return true;
    // Folders, pipes and devices are refused before anything is opened.
    if (!std::filesystem::is_regular_file(path, error)) return false;
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::ostringstream content;
    content << file.rdbuf();
    // An empty file sets the fail bit of content, not of file, and is still a good result; so only
    // file is tested.
    if (file.bad()) return false;
    text = content.str();
    return true;
}

void Say(std::string* reason, const std::string& text)
{
    if (reason) *reason = text;
}

bool Replace_File(const std::string& path, const std::string& text, bool existed, std::string* reason)
{
    // A fresh name beside the file, created exclusively so that nothing already there is followed or overwritten.
    std::random_device random;
    std::string temporary;
    std::FILE* file = nullptr;
    int open_error = 0;
    for (int attempt = 0; attempt < 16 && !file; ++attempt) {
        char suffix[16];
        // A dot, eight hex digits and the null take 10 of the 16 bytes.
        std::snprintf(suffix, sizeof(suffix), ".%08x", unsigned(random()));
        temporary = path + suffix;
        // "x" makes fopen fail on an existing name, and "b" keeps the line ends as given. The name
        // is in the same folder, as a rename cannot cross file systems.
        file = std::fopen(temporary.c_str(), "wbx");
        if (!file) open_error = errno;
        // Only a name already taken is worth another try; other errors would come back.
        if (!file && open_error != EEXIST) break;
    }
    if (!file) {
        Say(reason, std::string("the folder does not take a new file (") + std::strerror(open_error) + ")");
        return false;
    }
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // The call stands before "&& written" so that it runs even after a failure; for fclose below,
    // this is what releases the file in every case.
    written = std::fflush(file) == 0 && written;
    int write_error = errno;
    written = std::fclose(file) == 0 && written;
    if (!written) Say(reason, std::string("the new text could not be written (") + std::strerror(write_error) + ")");
    std::error_code error;
    if (written && existed) {
        // The new file takes over the old one's permissions before it gets its name. If that
        // fails, the error is cleared and the replacement goes ahead.
        std::filesystem::perms mode = std::filesystem::status(path, error).permissions();
        if (!error) std::filesystem::permissions(temporary, mode, error);
        error.clear();
    }
    if (written) {
        std::filesystem::rename(temporary, path, error);
        if (error) Say(reason, "the file could not be replaced (" + error.message() + ")");
    }
    if (!written || error) {
        // The result is already false, so error may be overwritten here. The old file is
        // untouched, since the rename did not happen.
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}


}  // namespace

std::string Profile_Text_Get(const std::string& text, const std::string& section, const std::string& key,
                             const std::string& default_value, std::size_t size)
{
    std::vector<Line> lines = Split_Lines(text);
    Place place = Find(text, lines, section, key);
    std::string value = default_value;
    // A key with nothing after "=" gives an empty value, not the default.
    if (place.KeyFound) value = Trimmed(text, place.Equals + 1, lines[place.KeyLine].ContentEnd);
    // Must come before the subtraction below, which would wrap round for 0.
    if (size == 0) return std::string();
    // One place is kept for a terminating null: size 256 leaves at most 255 characters. A default
    // is cut the same way.
    if (value.size() > size - 1) value.resize(size - 1);
    return value;
}

std::string Profile_Text_Put(const std::string& text, const std::string& section, const std::string& key,
                             const std::string& value)
{
    std::vector<Line> lines = Split_Lines(text);
    Place place = Find(text, lines, section, key);
    std::string entry = key + "=" + value + "\r\n";

    if (!place.SectionFound) {
        std::string result = text;
        // Without this, the header would be glued to an unfinished last line and not be
        // recognised.
        if (!result.empty() && result.back() != '\n') result += "\r\n";
        return result + "[" + section + "]\r\n" + entry;
    }
    if (place.KeyFound) {
        // The whole line goes, so the new one starts its line as the game's reader needs.
        const Line& line = lines[place.KeyLine];
        // The key takes the caller's spelling: "socket = 5" becomes "Socket=7" for key "Socket"
        // and value "7". If the old line was the last and had no line end, Next is the text's size
        // and nothing follows.
        return text.substr(0, line.Begin) + entry + text.substr(line.Next);
    }
    const Line& last = lines[place.Last];
    std::string before = text.substr(0, last.Next);
    // An unfinished last line needs its line end first, or the entry would become part of it.
    if (!last.Ended) before += "\r\n";
    return before + entry + text.substr(last.Next);
}

std::string Get_Private_Profile_String(const std::string& section, const std::string& key,
                                       const std::string& default_value, std::size_t size, const std::string& path)
{
    std::string text;
    bool exists = false;
    // An unreadable file is treated like a missing one: the caller gets the default and no error.
    if (!Read_File(path, text, exists)) text.clear();
    return Profile_Text_Get(text, section, key, default_value, size);
}

bool Write_Private_Profile_Strings(const std::string& section, const std::vector<ProfileWrite>& writes,
                                   const std::string& path, std::string* reason)
{
    std::string target;
    // The steps below work on target instead of path, because a rename onto a link would replace
    // the link itself.
    if (!platform::Link_Target(path, target)) {
        Say(reason, "it is a link that leads nowhere");
        return false;
    }
    std::string text;
    bool exists = false;
    if (!Read_File(target, text, exists)) {
        std::error_code error;
        Say(reason, std::filesystem::is_directory(target, error) ? "it is a folder, not a file" : "it cannot be read");
        return false;
    }
    // Each pass works on the result of the one before, so if a key is given twice, the later value
    // stays.
    for (const ProfileWrite& write : writes) text = Profile_Text_Put(text, section, write.Key, write.Value);
    // A file marked read-only is left alone, whoever runs us: the rename
    // would otherwise replace it.
    if (exists) {
        std::error_code error;
        std::filesystem::perms mode = std::filesystem::status(target, error).permissions();
        if (error || (mode & std::filesystem::perms::owner_write) == std::filesystem::perms::none) {
            Say(reason, "it is marked read-only");
            return false;
        }
    }
    return Replace_File(target, text, exists, reason);
}

bool Write_Private_Profile_String(const std::string& section, const std::string& key, const std::string& value,
                                  const std::string& path)
{
    return Write_Private_Profile_Strings(section, {{key, value}}, path);
}

}  // namespace hxsetup
