// Whole host files for the writers' commands; failures print a message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

bool Read_Host_File(const std::string& path, std::vector<uint8_t>& data);
bool Write_Host_File(const std::string& path, const std::vector<uint8_t>& data);
