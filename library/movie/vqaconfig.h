// The movie player's own settings file and the scene file that names movie
// and palette files by frame. Both are plain text files in INI layout read
// with the standard text-file functions.
#pragma once

#include <cstdint>
#include <cstdio>

// Copies the key's value, or the default when the file, the section or the
// key is missing, into the buffer (at most size - 1 characters); answers the
// length copied.
int32_t Get_Movie_Ini_String(const char* section, const char* key, const char* fallback, char* buffer, int32_t size,
                             const char* file_name);
int32_t Get_Movie_Ini_Int(const char* section, const char* key, int32_t fallback, const char* file_name);

// The file name of a movie (or with "PAL" its palette) that holds the frame
// of the scene sequence; 0, or -1 when no scene covers it, a scene line is
// malformed or the name does not fit the output.
int32_t Build_Movie_File_Name(const char* scene_file, int32_t frame, const char* extension, char* output,
                              int32_t output_size);

void Trim_Trailing_Blanks(char* text);
// One line without its line end; -1 at the end of the file.
int32_t Read_Ini_Line(std::FILE* file, char* buffer, int32_t size);
