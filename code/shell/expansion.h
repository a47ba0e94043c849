// The expansion missions: scenarios numbered 20 and above, offered by the
// title menu when their marker file can be found, and picked from a list
// of both sides' missions.
#pragma once

#include <cstdint>

#include "code/interface/listbox.h"

// The list's scenarios run from here to EXPANSION_LAST.
constexpr int32_t EXPANSION_FIRST = 20;
constexpr int32_t EXPANSION_LAST = 98;

// One line of the list: the scenario's number and side, and its text.
struct ExpansionItem {
    int32_t Number;
    uint8_t Side;  // 0 GoodGuy, 1 BadGuy
    char Text[5 + 128];
};

// Each line is an ExpansionItem, painted from its text.
class ExpansionListBox : public ListBox {
public:
    using ListBox::ListBox;
    void Paint_Entry(int32_t index, int32_t x, int32_t y, int32_t width, bool selected) override;
};

// Appends an item for every expansion mission found: the GoodGuy ones,
// then the BadGuy ones, each side in ascending number. The caller frees
// the items.
void List_Expansion_Missions(ExpansionListBox& list);

// "EXPAND.DAT" on disk or in a registered archive.
bool Extra_Missions_Available();
// 1 when a mission was chosen (ScenarioNumber, ScenarioSide, ChosenHouse and
// ScenarioDirection set to start it), 0 when cancelled.
int Extra_Missions_Dialog();
