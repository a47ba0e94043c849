// Registry values, read from a text file (KORVANE_REGISTRY) in place of the
// system's registry; without it the registry is empty. The file holds keys
// below HKEY_LOCAL_MACHINE and their string values:
//   [System\CurrentControlSet\Services\Class\Modem\0000]
//   Model=Line Modem 28800
//   AttachedTo=COM2
// Keys below HKEY_CLASSES_ROOT are written under a first level of that
// name ([HKEY_CLASSES_ROOT\Qchat\Nick1\Nick]); a key's default value is the
// value with the empty name ("=text").
// '#' or ';' starts a comment line. Subkeys are listed in the order the file
// first names them; a key named only as a level of a longer path exists too.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

using RegistryKey = int32_t;
constexpr RegistryKey NO_KEY = 0;

// HKEY_LOCAL_MACHINE, as the file stands now; NO_KEY without the file.
RegistryKey Registry_Open_Root();
// HKEY_CLASSES_ROOT; NO_KEY without the file or the key.
RegistryKey Registry_Open_Classes_Root();
// The subkey of exactly that name; NO_KEY when there is none.
RegistryKey Registry_Open(RegistryKey key, const char* name);
void Registry_Close(RegistryKey key);
// The number of subkeys, and the length of the longest name; false for a closed key.
bool Registry_Info(RegistryKey key, int32_t* subkeys, int32_t* longest_name);
// The name of the subkey at that index; false past the last.
bool Registry_Subkey_Name(RegistryKey key, int32_t index, std::string* name);
// A string value, its name compared regardless of case; false when absent.
bool Registry_Query_String(RegistryKey key, const char* value_name, std::string* value);

}  // namespace platform
