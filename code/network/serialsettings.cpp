/*
 * Lets the player edit serial and modem settings, the modem init strings and the phone book, in
 * dialogs that loop on gadget input. Phone_Book_Dialog opens Edit_Phone_Entry, which opens
 * Serial_Settings_Dialog, which opens Modem_Options_Dialog; the middle two write their result back
 * only on OK. PhoneBook and InitStrings are shared lists of allocated blocks. The two Fill
 * functions sort them in place, so an index from before a fill may name another element after it;
 * both follow the current selection by its pointer.
 */
#include "code/network/serialsettings.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "code/interface/button.h"
#include "code/interface/editbox.h"
#include "code/interface/gadget.h"
#include "code/interface/listbox.h"
#include "code/interface/printer.h"
#include "code/network/commport.h"
#include "code/network/serialgame.h"
#include "code/shell/globals.h"
#include "code/shell/pending.h"
#include "code/shell/picture.h"
#include "library/memory.h"
#include "library/misc.h"
#include "library/shell.h"
#include "library/video/ddraw.h"
#include "library/video/mouse.h"
#include "platform/timer.h"

namespace {

constexpr int TEXT_OK = 37;
constexpr int TEXT_CANCEL = 27;
constexpr int TEXT_DEFAULTS = 323;
constexpr int TEXT_BAD_PORT_NAME = 703;
constexpr int TEXT_PORT_CLOSED = 704;
constexpr KeyCode KEY_ESCAPE = 0x101B;
constexpr KeyCode KEY_RETURN = 0x100D;

// The three COM tables run in the same order, so one index serves them all. Port_Entry_Text reads
// the address from the eighth character on, 3F8 in the first line, so the layout of these texts
// matters.
const char* const ComLines[4] = {"COM1 - 3F8", "COM2 - 2F8", "COM3 - 3E8", "COM4 - 2E8"};
const char* const ComNames[4] = {"COM1", "COM2", "COM3", "COM4"};
const int32_t ComAddresses[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
const char* const BaudLines[5] = {"14400", "19200", "28800", "38400", "57600"};
const char* const CallWaitLines[3] = {"*70,", "70#,", "1170,"};
constexpr int TEXT_ADD = 320;
constexpr int TEXT_DELETE = 58;

void Upper(char* text)
{
    for (; *text; ++text)
        if (*text >= 'a' && *text <= 'z') *text = char(*text - 32);
}

// A "|" would split the entry's [PhoneBook] line.
class NoBarEditBox : public EditBox {
public:
    using EditBox::EditBox;
    // Refused: the key is used up and the field does not act on it.
    bool Handle_Key(KeyCode character) override { return character == '|' ? true : EditBox::Handle_Key(character); }
};

// Names are cut to 62 characters, as much as ModemName can store; a longer one would not match its
// own saved copy in Select_Port. Empty slots are passed over, so a place in this list is not the
// slot number.
std::vector<std::string> Installed_Modems()
{
    std::vector<std::string> names;
    for (int32_t number = 0; number < 10; ++number) {
        ModemInfo modem(number);
        if (modem.Model && *modem.Model) {
            char slot[63];
            Copy_Bounded(slot, sizeof slot, modem.Model);
            names.emplace_back(slot);
        }
    }
    return names;
}

// Draws the dialog box and its gadgets over the title picture.
void Draw_Box(int32_t x, int32_t y, int32_t w, int32_t h, int title, Gadget* gadgets)
{
    Hide_Cursor();
    Draw_Dialog_Background(x, y, w, h);
    if (title) Draw_Dialog_Title(title, x, y, w);
    if (gadgets) gadgets->Paint_Chain(true);
    Show_Cursor();
}

bool Entry_Less(const PhoneEntry* a, const PhoneEntry* b)
{
    const int names = std::strcmp(a->Name, b->Name);
    if (names != 0) return names < 0;
    return std::strcmp(a->Number, b->Number) < 0;
}

// The block comes zeroed, so name and number start empty. It has to go back through Free_Block
// unless PhoneBook takes it. Null means there was no memory.
PhoneEntry* New_Entry()
{
    auto* entry = static_cast<PhoneEntry*>(Alloc_Block(int32_t(sizeof(PhoneEntry)), MEM_CLEAR));
    if (!entry) return nullptr;
    entry->Settings = SerialDefaults;
    return entry;
}

}  // namespace

std::string PortChoices::Line(int32_t index) const
{
    if (index >= 0 && index < 4) return ComLines[index];
    if (index >= 4 && index < Custom_Line()) return Modems[size_t(index - 4)];
    return std::string("CUSTOM - ") + (*Custom ? Custom : "????");
}

// The short form for the edit field, COM1 instead of COM1 - 3F8. Store_Port saves this same text
// as the port's name.
std::string PortChoices::Shown() const
{
    if (Selected >= 0 && Selected < 4) return ComNames[Selected];
    if (Selected >= 4 && Selected < Custom_Line()) return Modems[size_t(Selected - 4)];
    return Custom;
}

// A name in the settings goes before the address, even when Port is not 1. A name found in the
// list selects its line and any other becomes the custom text. Without a name, the address picks
// one of the COM lines.
void Select_Port(PortChoices& ports, const SerialSettings& settings)
{
    if (settings.Port == 1 || settings.ModemName[0]) {
        char name[sizeof settings.ModemName + 1] = {};
        std::memcpy(name, settings.ModemName, sizeof settings.ModemName);
        for (int32_t i = 0; i < ports.Custom_Line(); ++i) {
            // A stored COM2 differs from its list line, COM2 - 2F8, so the first four are compared
            // in the short form as well.
            if (strcasecmp(ports.Line(i).c_str(), name) == 0 || (i < 4 && strcasecmp(ComNames[i], name) == 0)) {
                ports.Selected = i;
                return;
            }
        }
        Copy_Bounded(ports.Custom, sizeof ports.Custom, name);
        ports.Selected = ports.Custom_Line();
        return;
    }
    for (int i = 0; i < 4; ++i) {
        if (settings.Port == ComAddresses[i]) {
            ports.Selected = i;
            return;
        }
    }
    // An address outside the table is shown in hex as custom text: 0x2E0 becomes 2e0.
    std::snprintf(ports.Custom, sizeof ports.Custom, "%x", unsigned(settings.Port));
    ports.Selected = ports.Custom_Line();
}

// Returns 0, or the number of the message to show. An address is tried first, then a COM name,
// then the text is kept as custom: 2f8 selects COM2, com3 selects COM3, and COMX is refused with
// the choices left unchanged. Case does not matter for the first two.
int Port_Entry_Text(PortChoices& ports, const char* text)
{
    // A COM line shows its own name whatever is typed.
    if (ports.Selected >= 0 && ports.Selected < 4) return 0;
    char upper[64];
    Copy_Bounded(upper, sizeof upper, text);
    Upper(upper);
    for (int i = 0; i < 4; ++i) {
        if (std::strcmp(upper, ComLines[i] + 7) == 0) {
            ports.Selected = i;
            return 0;
        }
    }
    if (std::strncmp(upper, "COM", 3) == 0) {
        const char digit = upper[3];
        if (digit >= '1' && digit <= '4') {
            ports.Selected = digit - '1';
            return 0;
        }
        if (digit >= '5' && digit <= '9') {
            // Cut behind the digit, so COM7: is kept as COM7.
            upper[4] = '\0';
            Copy_Bounded(ports.Custom, sizeof ports.Custom, upper);
            ports.Selected = ports.Custom_Line();
            return 0;
        }
        return TEXT_BAD_PORT_NAME;
    }
    Copy_Bounded(ports.Custom, sizeof ports.Custom, text);
    return 0;
}

// The name is wiped first in both cases. Select_Port looks at the name before the address, so an
// old modem name left beside a COM address would win the next time the settings are opened.
void Store_Port(const PortChoices& ports, SerialSettings& settings)
{
    std::memset(settings.ModemName, 0, sizeof settings.ModemName);
    if (ports.Selected >= 0 && ports.Selected < 4) {
        settings.Port = ComAddresses[ports.Selected];
        return;
    }
    settings.Port = 1;
    // The field holds 63 bytes: 62 characters and the zero.
    Copy_Bounded(settings.ModemName, sizeof settings.ModemName, ports.Shown().c_str());
}

std::string CallWaitChoices::Line(int32_t index) const
{
    if (index >= 0 && index < 3) return CallWaitLines[index];
    return std::string("CUSTOM - ") + Custom;
}

std::string CallWaitChoices::Shown() const
{
    if (Selected >= 0 && Selected < 3) return CallWaitLines[Selected];
    return Custom;
}

// An index outside 0 to 2 means the custom line, 3. The custom text is loaded even when a fixed
// line is chosen, so it is still there if the player switches to it. The stored field may lack a
// closing zero, hence the longer copy.
void Select_Call_Wait(CallWaitChoices& choices, const SerialSettings& settings)
{
    const int32_t index = settings.CallWaitStringIndex;
    choices.Selected = index >= 0 && index < 3 ? index : 3;
    char custom[sizeof settings.CallWaitString + 1] = {};
    std::memcpy(custom, settings.CallWaitString, sizeof settings.CallWaitString);
    Copy_Bounded(choices.Custom, sizeof choices.Custom, custom);
}

void Store_Call_Wait(const CallWaitChoices& choices, SerialSettings& settings)
{
    settings.CallWaitStringIndex = choices.Selected;
    std::memset(settings.CallWaitString, 0, sizeof settings.CallWaitString);
    Copy_Bounded(settings.CallWaitString, sizeof settings.CallWaitString, choices.Custom);
}

// The last line also stands for any rate not in the list. For 9600 the list marks 57600, but the
// edit field still shows 9600, and OK stores what the field holds.
int32_t Baud_Line(int32_t baud)
{
    for (int32_t i = 0; i < 4; ++i)
        if (baud == std::atoi(BaudLines[i])) return i;
    return 4;
}

// Sorts InitStrings itself and moves the index along with its string. With ATZ at 0 selected and
// AT&F at 1, the sort puts AT&F first and the index becomes 1. The list, field and text may each
// be null; what is given is brought up to date.
void Fill_Init_String_List(ListBox* list, EditBox* entry, char* text, int32_t* index)
{
    const int32_t count = InitStrings.Used_Count();
    const char* chosen = *index >= 0 && *index < count ? InitStrings[*index] : nullptr;
    std::vector<char*> sorted;
    for (int32_t i = 0; i < count; ++i) sorted.push_back(InitStrings[i]);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : "") < 0; });
    for (int32_t i = 0; i < count; ++i) InitStrings[i] = sorted[size_t(i)];
    // Compared by pointer, so of two equal strings the chosen one stays chosen. If the index named
    // nothing, it becomes -1 for an empty list or a negative index, and 0 when it lay past the
    // end, as after deleting the last of several strings.
    if (chosen) {
        for (int32_t i = 0; i < count; ++i)
            if (InitStrings[i] == chosen) *index = i;
    } else if (count == 0 || *index < 0) {
        *index = -1;
    } else {
        *index = 0;
    }
    if (list) {
        while (list->Count() > 0) list->Remove_Entry(list->Entry_Text(0));
        for (int32_t i = 0; i < count; ++i) list->Append_Entry(InitStrings[i]);
        if (*index >= 0) list->Select_Index(*index);
        list->Mark_Dirty();
    }
    if (text) {
        Copy_Bounded(text, INIT_STRING_SIZE, *index >= 0 ? InitStrings[*index] : "");
        if (entry) entry->Assign_Text(text, INIT_STRING_SIZE);
    }
}

// Stores the text in capitals, cut to fit its block. Once appended, the block belongs to
// InitStrings; if the append fails it is freed here. The new index is the last place, which holds
// until the next fill sorts the list. On false the index is unchanged.
bool Add_Init_String(const char* text, int32_t* index)
{
    if (!text || !*text) return false;
    auto* init = static_cast<char*>(Alloc_Block(INIT_STRING_SIZE, MEM_CLEAR));
    if (!init) return false;
    Copy_Bounded(init, INIT_STRING_SIZE, text);
    Upper(init);
    if (!InitStrings.Append(init)) {
        Free_Block(init);
        return false;
    }
    *index = InitStrings.Used_Count() - 1;
    return true;
}

// The index is left alone, so it now names the following string or lies one past the end; a fill
// afterwards puts it right. The block is freed after the list has let go of it.
bool Delete_Init_String(int32_t* index)
{
    if (*index < 0 || *index >= InitStrings.Used_Count()) return false;
    char* init = InitStrings[*index];
    InitStrings.Remove_At(*index);
    Free_Block(init);
    return true;
}

std::string Phone_Book_Line(const PhoneEntry& entry)
{
    char name[PHONE_NAME_SIZE + 1] = {};
    Copy_Bounded(name, sizeof name, entry.Name);
    char number[PHONE_NUMBER_SIZE + 4] = {};
    // Thirteen characters are shown whole. A number of 14 becomes its first 12 and three dots, 15
    // in all, so the column stays narrow.
    if (std::strlen(entry.Number) > 13) {
        std::snprintf(number, sizeof number, "%.12s...", entry.Number);
    } else {
        Copy_Bounded(number, sizeof number, entry.Number);
    }
    char line[128];
    const char* shown_name = *name ? name : " ";
    const char* shown_number = *number ? number : " ";
    // Port 0 marks an entry that uses the default settings. Its baud rate is -1, so a word in
    // brackets is shown instead.
    if (entry.Settings.Port == 0) {
        const char* text = Text_String(TEXT_DEFAULTS);
        std::snprintf(line, sizeof line, "%s\t%s\t[%s]", shown_name, shown_number, text ? text : "");
    } else {
        std::snprintf(line, sizeof line, "%s\t%s\t%d", shown_name, shown_number, int(entry.Settings.Baud));
    }
    return line;
}

// Sorts PhoneBook and builds the lines in the same order, so a line's place in the list box is
// also the entry's index. The selection follows its entry by pointer; a negative PhoneIndex stays
// as it is.
void Fill_Phone_Book_List(std::vector<std::string>& lines)
{
    const int32_t count = PhoneBook.Used_Count();
    PhoneEntry* selected = PhoneIndex >= 0 && PhoneIndex < count ? PhoneBook[PhoneIndex] : nullptr;
    std::vector<PhoneEntry*> entries;
    for (int32_t i = 0; i < count; ++i) entries.push_back(PhoneBook[i]);
    std::stable_sort(entries.begin(), entries.end(), Entry_Less);
    lines.clear();
    for (int32_t i = 0; i < count; ++i) {
        PhoneBook[i] = entries[size_t(i)];
        lines.push_back(Phone_Book_Line(*PhoneBook[i]));
        if (PhoneBook[i] == selected) PhoneIndex = i;
    }
    if (count == 0) {
        PhoneIndex = -1;
    } else if (PhoneIndex >= count || (PhoneIndex < 0 && selected)) {
        PhoneIndex = 0;
    }
}

bool Delete_Phone_Entry()
{
    if (PhoneIndex < 0 || PhoneIndex >= PhoneBook.Used_Count()) return false;
    PhoneEntry* entry = PhoneBook[PhoneIndex];
    PhoneBook.Remove_At(PhoneIndex);
    Free_Block(entry);
    // Deleting the last of three entries moves the selection from 2 to 1; deleting the sole entry
    // leaves -1, nothing selected.
    if (PhoneIndex >= PhoneBook.Used_Count()) PhoneIndex = PhoneBook.Used_Count() - 1;
    return true;
}

// An entry without settings of its own is marked by port 0, IRQ -1 and baud -1, which
// Edit_Phone_Entry tests when it opens the entry again. Its compression, error correction and flow
// control are still copied from the work settings. An empty name is stored as NONAME.
void Store_Phone_Entry(PhoneEntry& entry, const char* name, const char* number, bool own_settings,
                       const SerialSettings& work)
{
    Copy_Bounded(entry.Name, sizeof entry.Name, name && *name ? name : "NONAME");
    Copy_Bounded(entry.Number, sizeof entry.Number, number);
    Upper(entry.Name);
    Upper(entry.Number);
    if (own_settings) {
        entry.Settings = work;
        return;
    }
    entry.Settings = work;
    entry.Settings.Port = 0;
    entry.Settings.Irq = -1;
    entry.Settings.Baud = -1;
    entry.Settings.DialMethod = 0;
    entry.Settings.InitStringIndex = 0;
    entry.Settings.CallWaitStringIndex = 3;
    std::memset(entry.Settings.CallWaitString, 0, sizeof entry.Settings.CallWaitString);
}

// True means PhoneIndex names the entry to dial. The selected entry serves if its number is the
// one typed or if nothing was typed. Any other number is added as a NONAME entry on default
// settings, even if another entry has it too. False means there is nothing to dial, or no memory.
bool Dial_Typed_Number(const char* number)
{
    const bool selected = PhoneIndex >= 0 && PhoneIndex < PhoneBook.Used_Count();
    if (selected && std::strcmp(PhoneBook[PhoneIndex]->Number, number) == 0) return true;
    if (!number || !*number) return selected;
    PhoneEntry* entry = New_Entry();
    if (!entry) return false;
    Store_Phone_Entry(*entry, "NONAME", number, false, SerialDefaults);
    if (!PhoneBook.Append(entry)) {
        Free_Block(entry);
        return false;
    }
    PhoneIndex = PhoneBook.Used_Count() - 1;
    return true;
}

// ---- the dialogs ----

void Modem_Options_Dialog(SerialSettings& settings)
{
    int32_t* flags[3] = {&settings.Compression, &settings.ErrorCorrection, &settings.HardwareFlowControl};
    TextButton* toggles[3];
    for (int i = 0; i < 3; ++i) toggles[i] = new TextButton(100 + i, *flags[i] ? 189 : 190, 0x4016, 360, 145 + 22 * i, 50, 18);
    TextButton* reset = new TextButton(103, 323, 0x4016, 270, 225, 100, 18);
    TextButton* ok = new TextButton(104, TEXT_OK, 0x4016, 270, 261, 100, 18);
    for (int i = 1; i < 3; ++i) toggles[i]->Append_To(*toggles[0]);
    reset->Append_To(*toggles[0]);
    ok->Append_To(*toggles[0]);
    bool redraw = true;
    for (;;) {
        if (redraw) {
            redraw = false;
            for (int i = 0; i < 3; ++i) toggles[i]->Assign_Text(*flags[i] ? 189 : 190);
            Draw_Box(150, 115, 340, 170, 738, toggles[0]);
        }
        Call_Back();
        const KeyCode key = toggles[0]->Input();
        // A gadget's press arrives as its id with KN_BUTTON set, so KN_BUTTON | 103 gives 103. A
        // plain key gives 0 and is tested through key instead.
        const int id = (key & KN_BUTTON) ? key & ~KN_BUTTON : 0;
        if (id >= 100 && id <= 102) {
            *flags[id - 100] = !*flags[id - 100];
            redraw = true;
        } else if (id == 103) {
            settings.Compression = 0;
            settings.ErrorCorrection = 0;
            settings.HardwareFlowControl = 1;
            redraw = true;
        } else if (id == 104 || key == KEY_RETURN || key == KEY_ESCAPE) {
            break;
        }
        platform::Clock_Idle();
    }
    for (TextButton* t : toggles) delete t;
    delete reset;
    delete ok;
}

// Returns 1 after storing, 0 on cancel. Edits go into a work copy, but init strings added or
// deleted change the shared list at once, so a cancel does not bring them back.
int Serial_Settings_Dialog(SerialSettings& settings)
{
    SerialSettings work = settings;
    // Entries on default settings carry 0 and -1 here, which cannot be edited or opened; COM2's
    // values and 19200 baud take their place.
    if (work.Port == 0) work.Port = 0x2F8;
    if (work.Irq == -1) work.Irq = 3;
    if (work.Baud == -1) work.Baud = 19200;
    PortChoices ports;
    ports.Modems = Installed_Modems();
    Select_Port(ports, work);
    char port_text[64];
    Copy_Bounded(port_text, sizeof port_text, ports.Shown().c_str());
    char baud_text[8];
    std::snprintf(baud_text, sizeof baud_text, "%d", int(work.Baud));
    char init_text[INIT_STRING_SIZE] = {};
    int32_t init_index = work.InitStringIndex;
    CallWaitChoices waits;
    Select_Call_Wait(waits, work);
    char wait_text[sizeof waits.Custom];
    Copy_Bounded(wait_text, sizeof wait_text, waits.Shown().c_str());

    const void* up = GameActive ? Hires_Shape("BTN-UP.SHP") : Hires_Shape("BTN-UP2.SHP");
    const void* down = GameActive ? Hires_Shape("BTN-DN.SHP") : Hires_Shape("BTN-DN2.SHP");
    NoBarEditBox* port_entry = new NoBarEditBox(100, port_text, 63, 0x4016, 60, 62, 240, 18, 0x0F);
    ListBox* port_list = new ListBox(101, 60, 84, 240, 62, 0x4016, up, down);
    NoBarEditBox* baud_entry = new NoBarEditBox(104, baud_text, 7, 0x4016, 320, 62, 100, 18, 0x02);
    ListBox* baud_list = new ListBox(105, 320, 84, 100, 62, 0x4016, up, down);
    EditBox* init_entry = new EditBox(106, init_text, INIT_STRING_SIZE, 0x4016, 60, 170, 400, 18, 0x0F);
    ListBox* init_list = new ListBox(107, 60, 192, 400, 62, 0x4016, up, down);
    TextButton* add = new TextButton(108, TEXT_ADD, 0x4016, 480, 170, 90, 18);
    TextButton* remove = new TextButton(109, TEXT_DELETE, 0x4016, 480, 194, 90, 18);
    NoBarEditBox* wait_entry = new NoBarEditBox(110, wait_text, int32_t(sizeof wait_text), 0x4016, 440, 62, 140, 18, 0x0F);
    ListBox* wait_list = new ListBox(111, 440, 84, 140, 62, 0x4016, up, down);
    TextButton* tone = new TextButton(112, 313, 0x4016, 60, 270, 110, 18);
    TextButton* pulse = new TextButton(113, 314, 0x4016, 180, 270, 110, 18);
    TextButton* modem = new TextButton(115, 742, 0x4016, 330, 270, 150, 18);
    TextButton* ok = new TextButton(114, 57, 0x4016, 150, 320, 90, 18);
    TextButton* cancel = new TextButton(117, TEXT_CANCEL, 0x4016, 400, 320, 90, 18);
    Gadget* const gadgets[] = {port_entry, port_list, baud_entry, baud_list, init_entry, init_list, add, remove,
                               wait_entry, wait_list, tone, pulse, modem, ok, cancel};
    Gadget* chain = port_entry;
    for (Gadget* g : gadgets)
        if (g != chain) g->Append_To(*chain);

    std::vector<std::string> lines;
    for (int32_t i = 0; i <= ports.Custom_Line(); ++i) lines.push_back(ports.Line(i));
    for (const std::string& line : lines) port_list->Append_Entry(line.c_str());
    port_list->Select_Index(ports.Selected);
    for (const char* line : BaudLines) baud_list->Append_Entry(line);
    baud_list->Select_Index(Baud_Line(work.Baud));
    // This may reorder InitStrings and move init_index with it, so from here on init_index counts
    // and not the number in work.
    Fill_Init_String_List(init_list, init_entry, init_text, &init_index);
    std::string wait_lines[4];
    // The line texts live outside the lambda, so those handed to the list outlast the call that
    // filled it.
    auto fill_waits = [&] {
        while (wait_list->Count() > 0) wait_list->Remove_Entry(wait_list->Entry_Text(0));
        for (int32_t i = 0; i < 4; ++i) {
            wait_lines[i] = waits.Line(i);
            wait_list->Append_Entry(wait_lines[i].c_str());
        }
        wait_list->Select_Index(waits.Selected);
    };
    fill_waits();
    (work.DialMethod ? pulse : tone)->Switch_On();

    int result = -1;
    bool redraw = true;
    while (result < 0) {
        if (redraw) {
            redraw = false;
            // No gadgets are passed, because the labels have to go onto the fresh background
            // before the gadgets are painted.
            Draw_Box(40, 20, 560, 330, 307, nullptr);
            Print_Text(Text_String(308), 60, 50, 3, 0, 0x4016);
            Print_Text(Text_String(310), 320, 50, 3, 0, 0x4016);
            Print_Text(Text_String(312), 440, 50, 3, 0, 0x4016);
            Print_Text(Text_String(311), 60, 158, 3, 0, 0x4016);
            Hide_Cursor();
            chain->Paint_Chain(true);
            Show_Cursor();
        }
        Call_Back();
        const KeyCode key = chain->Input();
        const int id = (key & KN_BUTTON) ? key & ~KN_BUTTON : 0;
        if (id == 100) {
            // A refused name brings up its message and the focus returns to the field. The field
            // then shows the port still selected, not the refused text.
            const int message = Port_Entry_Text(ports, port_text);
            if (message) {
                Front_End_Box(message, TEXT_OK, 0);
                port_entry->Take_Focus();
            }
            Copy_Bounded(port_text, sizeof port_text, ports.Shown().c_str());
            port_entry->Assign_Text(port_text, 63);
            lines[size_t(ports.Custom_Line())] = ports.Line(ports.Custom_Line());
            while (port_list->Count() > 0) port_list->Remove_Entry(port_list->Entry_Text(0));
            for (const std::string& line : lines) port_list->Append_Entry(line.c_str());
            port_list->Select_Index(ports.Selected);
            redraw = true;
        } else if (id == 101) {
            ports.Selected = port_list->Selected_Index();
            Copy_Bounded(port_text, sizeof port_text, ports.Shown().c_str());
            port_entry->Assign_Text(port_text, 63);
            if (ports.Selected == ports.Custom_Line()) port_entry->Take_Focus();
            else port_entry->Drop_Focus();
            redraw = true;
        } else if (id == 105) {
            const char* line = baud_list->Selected_Text();
            Copy_Bounded(baud_text, sizeof baud_text, line ? line : "");
            baud_entry->Assign_Text(baud_text, 7);
        } else if (id == 107) {
            init_index = init_list->Selected_Index();
            // The list box is left out, since its order has not changed; just the field takes the
            // chosen string.
            Fill_Init_String_List(nullptr, init_entry, init_text, &init_index);
        } else if (id == 108) {
            if (Add_Init_String(init_text, &init_index)) Fill_Init_String_List(init_list, init_entry, init_text, &init_index);
            redraw = true;
        } else if (id == 109) {
            if (Delete_Init_String(&init_index)) Fill_Init_String_List(init_list, init_entry, init_text, &init_index);
            redraw = true;
        } else if (id == 110) {
            // Typed text counts only on the custom line; on a fixed one it is not taken over.
            if (waits.Selected == 3) {
                Copy_Bounded(waits.Custom, sizeof waits.Custom, wait_text);
                fill_waits();
            }
        } else if (id == 111) {
            waits.Selected = wait_list->Selected_Index();
            Copy_Bounded(wait_text, sizeof wait_text, waits.Shown().c_str());
            wait_entry->Assign_Text(wait_text, int32_t(sizeof wait_text));
            if (waits.Selected == 3) wait_entry->Take_Focus();
            else wait_entry->Drop_Focus();
        } else if (id == 112 || id == 113) {
            work.DialMethod = id == 113 ? 1 : 0;
            // The two buttons work as a pair: both go off, then the chosen one goes on.
            tone->Switch_Off();
            pulse->Switch_Off();
            (work.DialMethod ? pulse : tone)->Switch_On();
        } else if (id == 115) {
            Modem_Options_Dialog(work);
            redraw = true;
        } else if (id == 114 || key == KEY_RETURN) {
            Store_Port(ports, work);
            // The field decides, not the list, so a rate outside the list can be used.
            work.Baud = std::atoi(baud_text);
            work.InitStringIndex = init_index;
            Store_Call_Wait(waits, work);
            // Settings are handed back only if the port really opens. Otherwise the dialog stays
            // up with the player's entries for another try.
            if (SerialConnections.Verify_Port(work) == 0) {
                settings = work;
                result = 1;
            } else {
                Front_End_Box(TEXT_PORT_CLOSED, TEXT_OK, 0);
                redraw = true;
            }
        } else if (id == 117 || key == KEY_ESCAPE) {
            result = 0;
        }
        platform::Clock_Idle();
    }
    for (Gadget* g : gadgets) delete g;
    return result;
}

int Edit_Phone_Entry(PhoneEntry& entry)
{
    const SerialSettings& own = entry.Settings;
    // All three must be set; one unset value makes the entry count as using the defaults.
    bool use_own = own.Port != 0 && own.Irq != -1 && own.Baud != -1;
    SerialSettings work = use_own ? own : SerialDefaults;
    char name[PHONE_NAME_SIZE], number[PHONE_NUMBER_SIZE];
    Copy_Bounded(name, sizeof name, entry.Name);
    Copy_Bounded(number, sizeof number, entry.Number);
    NoBarEditBox* name_entry = new NoBarEditBox(100, name, PHONE_NAME_SIZE, 0x4016, 250, 120, 180, 18, 0x0F);
    NoBarEditBox* number_entry = new NoBarEditBox(101, number, PHONE_NUMBER_SIZE, 0x4016, 250, 145, 180, 18, 0x0F);
    TextButton* defaults = new TextButton(102, 324, 0x4016, 150, 175, 160, 18);
    TextButton* custom = new TextButton(103, 325, 0x4016, 330, 175, 160, 18);
    TextButton* ok = new TextButton(104, 57, 0x4016, 190, 210, 90, 18);
    TextButton* cancel = new TextButton(105, TEXT_CANCEL, 0x4016, 360, 210, 90, 18);
    for (Gadget* g : std::initializer_list<Gadget*>{number_entry, defaults, custom, ok, cancel}) g->Append_To(*name_entry);
    (use_own ? custom : defaults)->Switch_On();
    int result = -1;
    bool redraw = true;
    while (result < 0) {
        if (redraw) {
            redraw = false;
            Draw_Box(130, 90, 380, 150, 326, name_entry);
        }
        Call_Back();
        const KeyCode key = name_entry->Input();
        const int id = (key & KN_BUTTON) ? key & ~KN_BUTTON : 0;
        if (id == 102) {
            use_own = false;
        } else if (id == 103) {
            // Cancelling the settings leaves the earlier choice in force, so the buttons are set
            // again below from use_own. The work copy is kept even when defaults are picked, and
            // reappears if custom is chosen again.
            if (Serial_Settings_Dialog(work)) use_own = true;
            redraw = true;
        } else if (id == 104 || key == KEY_RETURN) {
            Store_Phone_Entry(entry, name, number, use_own, work);
            result = 1;
        } else if (id == 105 || key == KEY_ESCAPE) {
            result = 0;
        }
        if (id == 102 || id == 103) {
            defaults->Switch_Off();
            custom->Switch_Off();
            (use_own ? custom : defaults)->Switch_On();
        }
        platform::Clock_Idle();
    }
    for (Gadget* g : std::initializer_list<Gadget*>{name_entry, number_entry, defaults, custom, ok, cancel}) delete g;
    return result;
}

// Returns 1 with PhoneIndex at the entry to dial, 0 on cancel. PhoneIndex follows the player's
// clicks in both cases.
int Phone_Book_Dialog()
{
    static const int32_t stops[2] = {246, 414};
    std::vector<std::string> lines;
    Fill_Phone_Book_List(lines);
    char number[PHONE_NUMBER_SIZE] = {};
    if (PhoneIndex >= 0) Copy_Bounded(number, sizeof number, PhoneBook[PhoneIndex]->Number);
    ListBox* list = new ListBox(100, 52, 108, 536, 174, 0x4016, Hires_Shape("BTN-UP2.SHP"), Hires_Shape("BTN-DN2.SHP"));
    list->Set_Tab_Stops(stops, 2);
    TextButton* add = new TextButton(101, 320, 0x4016, 171, 296, 90, 18);
    TextButton* edit = new TextButton(102, 321, 0x4016, 275, 296, 90, 18);
    TextButton* remove = new TextButton(103, 58, 0x4016, 379, 296, 90, 18);
    TextButton* dial = new TextButton(104, 322, 0x4016, 93, 328, 90, 18);
    TextButton* cancel = new TextButton(105, TEXT_CANCEL, 0x4016, 457, 328, 90, 18);
    NoBarEditBox* number_entry = new NoBarEditBox(106, number, PHONE_NUMBER_SIZE, 0x4016, 197, 328, 246, 18, 0x0F);
    for (Gadget* g : std::initializer_list<Gadget*>{add, edit, remove, dial, cancel, number_entry}) g->Append_To(*list);
    dial->Switch_On();
    bool changed = false;
    auto refill = [&] {
        while (list->Count() > 0) list->Remove_Entry(list->Entry_Text(0));
        Fill_Phone_Book_List(lines);
        for (const std::string& line : lines) list->Append_Entry(line.c_str());
        if (PhoneIndex >= 0) list->Select_Index(PhoneIndex);
    };
    refill();
    int result = -1;
    bool redraw = true;
    while (result < 0) {
        if (redraw) {
            redraw = false;
            Draw_Box(40, 50, 560, 300, 319, list);
        }
        Call_Back();
        const KeyCode key = list->Input();
        const int id = (key & KN_BUTTON) ? key & ~KN_BUTTON : 0;
        if (id == 100) {
            PhoneIndex = list->Selected_Index();
            // The field takes over the entry's number, so Dial_Typed_Number finds it equal to the
            // selected one and adds no new entry.
            if (PhoneIndex >= 0 && PhoneIndex < PhoneBook.Used_Count()) Copy_Bounded(number, sizeof number, PhoneBook[PhoneIndex]->Number);
            redraw = true;
        } else if (id == 101) {
            PhoneEntry* entry = New_Entry();
            // Tested from left to right: the entry is appended only after OK. From then on
            // PhoneBook owns it; on a cancel or a failed append it is freed below.
            if (entry && Edit_Phone_Entry(*entry) && PhoneBook.Append(entry)) {
                // Set before the fill, which follows the selected entry to its sorted place.
                PhoneIndex = PhoneBook.Used_Count() - 1;
                Fill_Phone_Book_List(lines);
                for (int32_t i = 0; i < PhoneBook.Used_Count(); ++i)
                    if (PhoneBook[i] == entry) PhoneIndex = i;
                changed = true;
            } else if (entry) {
                Free_Block(entry);
            }
            refill();
            redraw = true;
        } else if (id == 102 && PhoneIndex >= 0 && PhoneIndex < PhoneBook.Used_Count()) {
            // Editing a copy keeps the entry unchanged on cancel. On OK it is written into the
            // same block, so the pointer stays valid and the refill can follow it to its new
            // place.
            PhoneEntry copy = *PhoneBook[PhoneIndex];
            if (Edit_Phone_Entry(copy)) {
                *PhoneBook[PhoneIndex] = copy;
                changed = true;
            }
            refill();
            redraw = true;
        } else if (id == 103) {
            if (Delete_Phone_Entry()) changed = true;
            refill();
            redraw = true;
        } else if (id == 104 || key == KEY_RETURN) {
            // A changed count shows that dialling added an entry, which then has to be saved. If
            // nothing can be dialled, the dialog stays open.
            const int32_t before = PhoneBook.Used_Count();
            if (Dial_Typed_Number(number)) {
                changed = changed || PhoneBook.Used_Count() != before;
                result = 1;
            }
        } else if (id == 105 || key == KEY_ESCAPE) {
            result = 0;
        }
        platform::Clock_Idle();
    }
    for (Gadget* g : std::initializer_list<Gadget*>{list, add, edit, remove, dial, cancel, number_entry}) delete g;
    // Saved once at the end, on cancel too, because additions, edits and deletions have already
    // been made in PhoneBook by then.
    if (changed) Store_Multiplayer_Setup();
    return result;
}
