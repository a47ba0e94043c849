/*
 * Turns a UTF-8 list of numbered texts into one binary block: a table of two-byte offsets, then
 * the texts in code page 850, each ended by a zero byte. Build_Language_File first reads and
 * checks all lines, then computes the size, and only then lays out the block, so a failure leaves
 * the block empty. Language_Command wraps it with file reading and writing.
 */
#include "tools/language_writer.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

#include "platform/codepage.h"
#include "tools/file_io.h"

std::string Default_Texts_Path()
{
    return std::string(KORVANE_TOOLS_DIR) + "/texts-fr.txt";
}

namespace {

// Table entries are two bytes wide, so a block within this limit keeps every offset representable.
constexpr long MAX_BLOCK = 65535;

// Replaces a backslash followed by "n" with a line break. Other backslashes stay as they are,
// including one at the very end.
std::string Unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

bool Build_Language_File(const std::string& source, std::vector<uint8_t>& block, std::string& error)
{
    block.clear();
    std::map<long, std::string> texts;
    std::istringstream lines(source);
    std::string line;
    long last = -1;
    int line_number = 0;
    while (std::getline(lines, line)) {
        ++line_number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const std::string where = "line " + std::to_string(line_number) + ": ";
        size_t tab = line.find('\t');
        // The first character that is no digit must be the tab itself: "12a" before a tab stops at
        // index 2, not 3, and is refused. Signs and leading blanks fail the same way.
        if (tab == 0 || tab == std::string::npos || line.find_first_not_of("0123456789") != tab) {
            error = where + "want NUMBER, a tab, the text";
            return false;
        }
        // Five digits at most keep std::stol from overflowing. A number such as 99999 still passes
        // here, but its table alone is too large for the size check.
        if (tab > 5) {
            error = where + "number too large";
            return false;
        }
        long number = std::stol(line.substr(0, tab));
        if (number <= last) {
            error = where + "number " + std::to_string(number) + " listed twice or out of order";
            return false;
        }
        last = number;
        const std::string utf8 = Unescape(line.substr(tab + 1));
        std::string text = platform::Utf8_To_Cp850(utf8);
        // The converter answers "?" for what it cannot map.
        if (std::count(text.begin(), text.end(), '?') != std::count(utf8.begin(), utf8.end(), '?')) {
            error = where + "a character of text " + std::to_string(number) + " has no code page 850 form";
            return false;
        }
        texts[number] = text;
    }

    // Every text not listed shares the one empty text, placed first so that
    // text 0 begins right behind the table.
    const long count = last + 1;
    // Two bytes per table entry, one for the shared empty text, then each text with its zero.
    // Texts 0 "Oui" and 2 "Non" make 6 + 1 + 4 + 4 = 15 bytes, with offsets 7, 6 and 11.
    long size = count * 2 + 1;
    for (const auto& [number, text] : texts) size += long(text.size()) + 1;
    if (count == 0 || size > MAX_BLOCK) {
        error = count == 0 ? "no texts" : "the texts take " + std::to_string(size) + " bytes, more than 65535";
        return false;
    }
    block.assign(size_t(count) * 2, 0);
    const uint32_t empty = uint32_t(block.size());
    block.push_back(0);
    for (long n = 0; n < count; ++n) {
        uint32_t offset = empty;
        auto found = texts.find(n);
        if (found != texts.end() && !found->second.empty()) {
            offset = uint32_t(block.size());
            block.insert(block.end(), found->second.begin(), found->second.end());
            block.push_back(0);
        }
        // Low byte first. Offsets count from the start of the block, table included.
        block[size_t(n) * 2] = uint8_t(offset & 0xFF);
        block[size_t(n) * 2 + 1] = uint8_t(offset >> 8);
    }
    return true;
}

int Language_Command(int argc, char** argv)
{
    if (argc != 1 && argc != 2) {
        std::fprintf(stderr, "usage: kvdata language OUT [TEXTS]\n");
        return 2;
    }
    const std::string path = argc == 2 ? argv[1] : Default_Texts_Path();
    std::vector<uint8_t> source, block;
    if (!Read_Host_File(path, source)) return 1;
    std::string error;
    if (!Build_Language_File(std::string(source.begin(), source.end()), block, error)) {
        std::fprintf(stderr, "kvdata: %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    return Write_Host_File(argv[0], block) ? 0 : 1;
}
