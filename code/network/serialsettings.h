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
