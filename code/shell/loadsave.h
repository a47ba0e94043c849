// The dialog that loads, saves and deletes saved games: the saved games of
// the current directory listed newest first with their descriptions, and
// the message boxes of every failure.
#pragma once

#include <cstdint>

#include "library/types.h"
#include "library/vector.h"

class ListBox;

constexpr int LOAD_SAVE_TEXT_SIZE = 40;

struct SaveFileEntry {
    char Text[LOAD_SAVE_TEXT_SIZE];  // at most 39 characters and the end
    int32_t Scenario;
    HouseTypeId House;
    int32_t Slot;
    uint32_t Stamp;  // DOS date in the high half, time in the low; all ones for a new save
    int32_t Valid;   // the header was read whole with this build's version
};

// The slot of a saved game's file name: its extension of exactly three
// digits; -1 for any other name.
int32_t Save_File_Slot(const char* name);

class LoadSaveDialog {
public:
    enum Mode : uint8_t { LOAD = 1, SAVE = 2, DELETE = 3 };

    explicit LoadSaveDialog(Mode mode) : Style(mode) {}
    ~LoadSaveDialog();
    LoadSaveDialog(const LoadSaveDialog&) = delete;
    LoadSaveDialog& operator=(const LoadSaveDialog&) = delete;

    // 1 when a game was loaded or saved, or deleting ended normally; 0 when
    // cancelled, or when there was nothing to load or delete.
    int Process();

    // The list box may be null: the entries alone are made.
    void Fill_List(ListBox* list);
    void Clear_List(ListBox* list);

    Mode Style;
    DynamicVector<SaveFileEntry*> Files;
};
