// The infantry's animation control tables: for each type and each of the 34
// sequences, the first frame in the type's shape file, the frame count and
// the stride between the 8 drawing directions. The game draws by them and
// the infantry art writer draws its frames by them, so the two cannot drift.
// Frame = first + direction x stride + stage mod max(count, 1); a stride of
// 0 draws the sequence alike in every direction.
#pragma once

#include <cstdint>

enum DoType : uint8_t {
    DO_STAND_READY = 0,
    DO_STAND,
    DO_PRONE,
    DO_WALK,
    DO_FIRE,
    DO_LIE_DOWN,  // sets prone
    DO_CRAWL,
    DO_GET_UP,  // clears prone
    DO_FIRE_PRONE,
    DO_IDLE1,
    DO_IDLE2,
    DO_FIGHT_STANCE,
    DO_SINGLE_12,
    DO_SINGLE_13,
    DO_SINGLE_14,
    DO_SINGLE_15,
    DO_SINGLE_16,
    DO_DEATH_17,
    DO_SINGLE_18,
    DO_SINGLE_19,
    DO_DEATH_20,
    DO_END_FIGHT,
    DO_DEATH_22,
    DO_DEATH_23,
    DO_DEATH_24,
    DO_DEATH_25,
    DO_DEATH_26,
    DO_GESTURE_27,
    DO_GESTURE_28,
    DO_GESTURE_29,
    DO_GESTURE_30,
    DO_SINGLE_31,
    DO_SINGLE_32,
    DO_SINGLE_33,
};
constexpr int DO_COUNT = 34;

struct DoControl {
    int32_t Frame;  // first frame
    uint8_t Count;  // frames in the sequence
    uint8_t Jump;   // frames between two drawing directions
};

// The drawing frame of a stage of a sequence in a direction (0..7).
constexpr int32_t Do_Frame(const DoControl& control, int direction, int stage)
{
    int count = control.Count ? control.Count : 1;
    return control.Frame + direction * control.Jump + stage % count;
}

// The soldiers' table.
constexpr DoControl E1Controls[DO_COUNT] = {
    {0, 1, 1},   {8, 1, 1},   {192, 1, 8},  {16, 6, 6},   {64, 8, 8},   {128, 2, 2},  {144, 4, 4},
    {176, 2, 2}, {192, 6, 8}, {256, 16, 0}, {272, 16, 0}, {288, 13, 0}, {292, 10, 0}, {301, 2, 0},
    {303, 6, 0}, {309, 2, 0}, {311, 4, 0},  {315, 5, 0},  {319, 2, 0},  {321, 4, 0},  {325, 5, 0},
    {330, 5, 0}, {382, 8, 0}, {398, 8, 0},  {398, 8, 0},  {406, 12, 0}, {418, 18, 0}, {436, 3, 3},
    {460, 3, 3}, {484, 3, 3}, {508, 3, 3},  {0, 1, 1},    {0, 1, 1},    {0, 1, 1},
};

namespace infantry_do {

// E1's table with the sequences from `from` to the gestures moved by `shift`
// frames; 31..33 stay on the ready stance.
struct Table {
    DoControl Controls[DO_COUNT];
};
constexpr Table Shifted(int from, int shift)
{
    Table table{};
    for (int i = 0; i < DO_COUNT; ++i) {
        table.Controls[i] = E1Controls[i];
        if (i >= from && i <= DO_GESTURE_30) table.Controls[i].Frame += shift;
    }
    return table;
}
constexpr Table With(Table table, int sequence, DoControl control)
{
    table.Controls[sequence] = control;
    return table;
}

constexpr Table E2 = With(With(Shifted(DO_IDLE1, 128), DO_FIRE, {64, 20, 20}), DO_FIRE_PRONE, {288, 8, 12});
constexpr Table E3 = With(Shifted(DO_IDLE1, 16), DO_FIRE_PRONE, {192, 10, 10});
constexpr Table E4 = With(With(Shifted(DO_IDLE1, 128), DO_FIRE, {64, 16, 16}), DO_FIRE_PRONE, {256, 16, 16});
// The engineer does not fire: its fire sequences stand or lie still.
constexpr Table E6 = With(With(Shifted(DO_IDLE1, 0), DO_FIRE, {0, 0, 1}), DO_FIRE_PRONE, {192, 0, 8});
constexpr Table Commando = With(With(Shifted(DO_IDLE1, 0), DO_FIRE, {64, 4, 4}), DO_FIRE_PRONE, {192, 4, 8});

}  // namespace infantry_do

constexpr const DoControl* E2Controls = infantry_do::E2.Controls;
constexpr const DoControl* E3Controls = infantry_do::E3.Controls;
constexpr const DoControl* E4Controls = infantry_do::E4.Controls;
constexpr const DoControl* E6Controls = infantry_do::E6.Controls;
constexpr const DoControl* CommandoControls = infantry_do::Commando.Controls;

// The civilians' table (C1..C10, ORSELL): no gestures, no fist fights.
constexpr DoControl CivilianControls[DO_COUNT] = {
    {0, 1, 1},   {0, 1, 1},   {8, 1, 6},    {56, 6, 6},  {205, 4, 4},  {8, 1, 6},    {8, 6, 6},
    {8, 1, 6},   {205, 4, 4}, {104, 10, 0}, {114, 6, 0}, {0, 1, 1},    {120, 4, 0},  {124, 2, 0},
    {126, 4, 0}, {130, 2, 0}, {132, 4, 0},  {136, 8, 0}, {144, 2, 0},  {146, 4, 0},  {150, 8, 0},
    {0, 1, 1},   {158, 8, 0}, {166, 8, 0},  {166, 8, 0}, {174, 12, 0}, {186, 13, 0}, {0, 0, 1},
    {0, 0, 1},   {0, 0, 1},   {0, 0, 1},    {199, 6, 0}, {237, 40, 0}, {277, 6, 0},
};

// TERNIAN's and WELK's table: they walk upright and never crawl.
constexpr DoControl WalkerControls[DO_COUNT] = {
    {0, 1, 1},   {0, 1, 1},  {0, 1, 1},   {8, 6, 6}, {56, 4, 4},  {0, 1, 1},   {8, 6, 6},   {0, 1, 1},    {56, 4, 4},
    {88, 10, 0}, {98, 6, 0}, {0, 1, 1},   {0, 1, 1}, {0, 1, 1},   {0, 1, 1},   {0, 1, 1},   {0, 1, 1},    {104, 8, 0},
    {0, 1, 1},   {0, 1, 1},  {112, 8, 0}, {0, 1, 1}, {120, 8, 0}, {128, 8, 0}, {128, 8, 0}, {136, 12, 0}, {148, 13, 0},
    {0, 0, 1},   {0, 0, 1},  {0, 0, 1},   {0, 0, 1}, {0, 1, 1},   {0, 1, 1},   {0, 1, 1},
};

constexpr int INFANTRY_ART_TYPES = 20;

// The shape file of each type id is its INI name plus ".SHP".
constexpr const char* InfantryArtNames[INFANTRY_ART_TYPES] = {
    "E1", "E2", "E3", "E4", "E5", "E6", "VRKO", "C1", "C2", "C3",
    "C4", "C5", "C6", "C7", "C8", "C9", "C10", "TERNIAN", "ORSELL", "WELK",
};

// The table of each infantry type id (0..19).
constexpr const DoControl* InfantryControls[INFANTRY_ART_TYPES] = {
    E1Controls,       E2Controls,       E3Controls,       E4Controls,       E4Controls,
    E6Controls,       CommandoControls, CivilianControls, CivilianControls, CivilianControls,
    CivilianControls, CivilianControls, CivilianControls, CivilianControls, CivilianControls,
    CivilianControls, CivilianControls, WalkerControls,   CivilianControls, WalkerControls,
};

// The frames a type's shape file must hold: one past the last frame any
// sequence draws.
constexpr int32_t Do_Frames_Needed(const DoControl* controls)
{
    int32_t needed = 0;
    for (int i = 0; i < DO_COUNT; ++i) {
        int count = controls[i].Count ? controls[i].Count : 1;
        int32_t last = Do_Frame(controls[i], 7, count - 1) + 1;
        if (last > needed) needed = last;
    }
    return needed;
}
static_assert(Do_Frames_Needed(E1Controls) == 532, "E1's art holds 532 frames");
