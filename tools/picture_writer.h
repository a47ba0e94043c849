// Writers of compressed pictures (CPS), 256-colour PCX pictures and 768-byte
// palettes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A compressed picture file of the pixels, with the 768-byte palette when
// one is given, block-compressed or stored. A packed form that could not be
// unpacked over itself in the loader's least buffer, or that would not fit
// the file, is stored instead when that fits. False when the file would not
// fit its 16-bit size field.
bool Make_Compressed_Picture(const uint8_t* pixels, size_t size, const uint8_t* palette, bool compress,
                             std::vector<uint8_t>& file);

// True when the block commands give size bytes and, packed at the end of the
// loader's least buffer, none of them writes a packed byte before it is read.
bool Unpacks_Over_Itself(const std::vector<uint8_t>& packed, size_t size);

// A palette file from 256 colours of 8-bit red, green, blue: the game keeps
// 6 bits of each.
std::vector<uint8_t> Make_Palette(const uint8_t* rgb);

// Reads up to 256 lines "R G B" (0 to 255; "#" starts a comment) into rgb;
// colours not listed stay black. False with a message on a bad line.
bool Parse_Palette_Text(const std::string& text, uint8_t* rgb, std::string& error);

// A 256-colour PCX file (version 5) of width x height pixels: run-length
// lines of an even byte count (an odd width gets a padding byte of 0), every
// pixel of 0xC0 or above written as a run of one, then the 12 mark and the
// palette of 8-bit red, green, blue. False when the size does not fit the
// header's 16-bit fields.
bool Make_Pcx_Picture(const uint8_t* pixels, int32_t width, int32_t height, const uint8_t* rgb,
                      std::vector<uint8_t>& file);

// kvdata cps PIXELS OUT [--palette PAL] [--stored]; kvdata pcx PIXELS OUT
// --size WxH [--palette PAL]; kvdata palette TEXT OUT
int Cps_Command(int argc, char** argv);
int Pcx_Command(int argc, char** argv);
int Palette_Command(int argc, char** argv);
