// Settings and scenario text held in memory: lines end with CR LF, a
// section runs from its "[Name]" line to the next line that begins with
// "[", keys are "Key=Value" lines. Names compare without regard to case.
#pragma once

#include <cstdint>

// The key's value (or the default) goes into the buffer, at most size - 1
// characters. Answers the key's line, or with a null key the section's body
// after listing its key names into the buffer (each ended by a NUL, the list
// by an empty name); null when the section or key is missing.
char* Get_Ini_String(const char* section, const char* key, const char* def, char* buffer, int32_t size,
                     const char* text);
// Puts the key's line, or removes it with a null value; a null key empties
// the section. text_size is the whole buffer the text lives in: a change
// that would not fit changes nothing and answers 0.
int Put_Ini_String(const char* section, const char* key, const char* value, char* text, int32_t text_size);
// The default when the key is missing or empty.
int32_t Get_Ini_Int(const char* section, const char* key, int32_t def, const char* text);
int Put_Ini_Int(const char* section, const char* key, int32_t value, char* text, int32_t text_size);
// 0 when missing, empty or not hexadecimal.
uint32_t Get_Ini_Hex(const char* section, const char* key, const char* text);
