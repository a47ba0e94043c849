// Writers of the block compression and XOR delta formats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Packs data into block commands (literal runs, fills, back and absolute
// copies) ending with the end command; Decompress_Block with a destination
// of size bytes gives the data back.
std::vector<uint8_t> Compress_Block(const uint8_t* data, size_t size);

// The XOR delta that turns frame "from" into frame "to" (both size bytes);
// it ends with the end command.
std::vector<uint8_t> Make_Xor_Delta(const uint8_t* from, const uint8_t* to, size_t size);

// kvdata compress IN OUT; kvdata xordelta FROM TO OUT
int Compress_Command(int argc, char** argv);
int Xor_Delta_Command(int argc, char** argv);
