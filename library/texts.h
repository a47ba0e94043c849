// Numbered texts and pair-compressed text.
//
// A text block is a table of 16-bit offsets (text k begins offset[k] bytes
// into the block) followed by the zero-terminated texts; the first text
// begins right behind the table, which gives the table's length.
#pragma once

#include <cstdint>

// The text of a number: null for a null block or a negative number; "" for a
// number past the table, or an entry that points outside the block or to a
// text not terminated inside it.
const char* Get_Table_String(const void* block, int number, int32_t block_size);

// Pair compression: a byte with bit 7 set stands for the common character
// chosen by bits 3-6 followed by the entry of the pair table chosen by bits
// 0-6 (row: the common character, column: bits 0-2).
extern const char PairCommonCharacters[16];
extern const char PairTable[128];

// Writes the one or two characters a compressed byte stands for; answers how many.
int Decode_Pair_Char(uint8_t byte, char* out);

// Expands a compressed text up to its zero byte into destination (always
// terminated when size > 0); answers the characters written.
int32_t Decode_Pair_Text(const char* source, char* destination, int32_t size);
