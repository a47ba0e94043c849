// The dialogs that edit what a serial or modem game needs before a link is
// opened: the serial settings (port or modem, rate, initialisation and
// call-waiting strings, dial method, modem options) and the phone book
// with its entry editor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "code/network/mpsettings.h"

// The port list: four COM lines, the installed modems, the custom line.
struct PortChoices {
    std::vector<std::string> Modems;
    char Custom[63] = {};  // the custom port name; empty while it is "????"
    int32_t Selected = 1;  // a list line
    int32_t Custom_Line() const { return 4 + int32_t(Modems.size()); }
    std::string Line(int32_t index) const;
    // What the port entry shows for the selected line.
    std::string Shown() const;
};

class EditBox;
class ListBox;

// The call-waiting list: three fixed prefixes, then the custom line.
struct CallWaitChoices {
    char Custom[16] = {};  // 15 characters, as the record's field holds
    int32_t Selected = 3;
    std::string Line(int32_t index) const;
    // What the entry shows for the selected line.
    std::string Shown() const;
};
void Select_Call_Wait(CallWaitChoices& choices, const SerialSettings& settings);
void Store_Call_Wait(const CallWaitChoices& choices, SerialSettings& settings);

// The baud list's line for a rate: any rate it lacks is "57600".
int32_t Baud_Line(int32_t baud);

// Sorts the initialisation strings and lists them in the list box, the one
// at the index selected (past the end: the first; -1 or none: nothing) and
// shown in the entry through its text buffer. The index follows its string
// through the sort.
void Fill_Init_String_List(ListBox* list, EditBox* entry, char* text, int32_t* index);
// Add: the text upper-cased joins the strings and becomes the index; false
// for an empty text. Delete: the indexed string goes; false with none.
bool Add_Init_String(const char* text, int32_t* index);
bool Delete_Init_String(int32_t* index);

// The record's port as a selection; the custom name keeps 62 characters.
void Select_Port(PortChoices& ports, const SerialSettings& settings);
// Enter in the port entry: 0, or the text of the message to show (703).
int Port_Entry_Text(PortChoices& ports, const char* text);
// The record's port from the selection.
void Store_Port(const PortChoices& ports, SerialSettings& settings);

// Sorted by name, then number; the selected index kept in range.
void Fill_Phone_Book_List(std::vector<std::string>& lines);
// An entry's line: name, number, rate or the default-settings text.
std::string Phone_Book_Line(const PhoneEntry& entry);
// Removes the selected entry; nothing without a selection.
bool Delete_Phone_Entry();
// Accepting the entry editor: names upper-cased, "NONAME" when empty.
void Store_Phone_Entry(PhoneEntry& entry, const char* name, const char* number, bool own_settings,
                       const SerialSettings& work);
// Dial with a typed number no entry has: a new "NONAME" entry; false when empty.
bool Dial_Typed_Number(const char* number);

int Serial_Settings_Dialog(SerialSettings& settings);
void Modem_Options_Dialog(SerialSettings& settings);
int Phone_Book_Dialog();
int Edit_Phone_Entry(PhoneEntry& entry);
