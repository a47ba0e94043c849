// What the chat program's spawn text sets (the Internet address and role,
// the match's settings), the chat account check, starting the chat program
// or handing control back to it, and the Internet wait screen.
#pragma once

#include <cstdint>

// Where the spawn text's timing goes again just before the match starts.
extern int32_t ChatMaxAhead;
extern int32_t ChatSendRate;

// The chat program's window.
constexpr const char* CHAT_WINDOW_CLASS = "OWL_Window";
constexpr const char* CHAT_WINDOW_TITLE = "Quillmoor Chat";

void Check_From_QChat();
// null: the held start-game text; 0 when the named file is missing.
int Read_Game_Options(const char* file_name);
int Has_Chat_Account(char* buffer, int32_t size);
int Start_Account_Program();
int Spawn_QChat(bool start_if_missing);
int Internet_Menu();
