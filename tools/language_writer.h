// Writer of the language file: the numbered-text block in code page 850.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Our French texts, kept next to the writers.
std::string Default_Texts_Path();

// Builds the block from lines "NUMBER<TAB>TEXT" in UTF-8 ("#" lines are
// comments, "\n" in a text is a line break). Numbers run from 0 to the
// largest listed; those not listed are empty texts. False with a message
// for a bad line, a number listed twice or out of order, a character code
// page 850 lacks, or a block past 65,535 bytes.
bool Build_Language_File(const std::string& source, std::vector<uint8_t>& block, std::string& error);

// kvdata language OUT [TEXTS]
int Language_Command(int argc, char** argv);
