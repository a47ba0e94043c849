// Whole host files for the writers and their commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A regular file, read whole; error says why not.
bool Read_Host_File(const std::string& path, std::vector<uint8_t>& data, std::string& error);
// Written beside the target and renamed over it once complete, so a failed
// write never leaves a half file in its place.
bool Write_Host_File(const std::string& path, const std::vector<uint8_t>& data, std::string& error);

// The same for the commands: a failure is printed on stderr.
bool Read_Host_File(const std::string& path, std::vector<uint8_t>& data);
bool Write_Host_File(const std::string& path, const std::vector<uint8_t>& data);
