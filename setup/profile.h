// Profile strings: key=value lines in [section]s of a settings file, read and
// edited so that every byte we were not asked to change stays as it was.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace hxsetup {

struct ProfileWrite {
    std::string Key;
    std::string Value;
};

// The value of key in section, names compared without regard to case; the
// default when either is missing. At most size - 1 characters are kept, as a
// caller's buffer of that size would hold.
std::string Profile_Text_Get(const std::string& text, const std::string& section, const std::string& key,
                             const std::string& default_value, std::size_t size);

// The text with key=value put into section: an existing key's line is
// replaced where it stands, a new key follows the last line of its section,
// a new section goes to the end. Lines written end in CR LF.
std::string Profile_Text_Put(const std::string& text, const std::string& section, const std::string& key,
                             const std::string& value);

std::string Get_Private_Profile_String(const std::string& section, const std::string& key,
                                       const std::string& default_value, std::size_t size, const std::string& path);

// Puts every key into section and replaces the file in one step: the new text
// goes to a file beside it that is renamed over it once completely written. A
// missing file is created, also where a dangling link points. False when the
// file cannot be read or replaced; it is then left as it was, and reason, when
// given, says why in a few words.
bool Write_Private_Profile_Strings(const std::string& section, const std::vector<ProfileWrite>& writes,
                                   const std::string& path, std::string* reason = nullptr);

bool Write_Private_Profile_String(const std::string& section, const std::string& key, const std::string& value,
                                  const std::string& path);

}  // namespace hxsetup
