/*
 * Types a box of facts about one country over the campaign map and holds it until a key is
 * pressed. The country's index is turned into a row of the side's table, whose text numbers and
 * percentages are paired by position with a list of labels. Each piece of text becomes an
 * animation in the shared ScoreObjs slots, and Animated_Delay paces them. The box waits for those
 * slots to empty before it listens for the closing key.
 */
#include "code/shell/countrybox.h"

#include <cstdio>
#include <cstring>

#include "code/interface/printer.h"
#include "code/shell/campmap.h"
#include "code/shell/globals.h"
#include "code/shell/scoreanim.h"
#include "library/keyboard.h"
#include "library/video/font.h"

namespace {

// clang-format off
// Name, the seven lines' texts.
const int16_t Side0Records[COUNTRY_RECORDS_SIDE0][8] = {
    {519, 338, 374, 391, 554, 427, 457, 566}, {520, 339, 375, 392, 555, 428, 458, 569},
    {520, 339, 375, 392, 555, 428, 459, 569}, {521, 340, 376, 393, 554, 427, 460, 567},
    {522, 341, 377, 394, 557, 429, 461, 567}, {522, 341, 377, 394, 557, 429, 461, 567},
    {523, 342, 378, 395, 556, 430, 462, 571}, {523, 342, 378, 395, 556, 430, 463, 571},
    {524, 343, 379, 396, 554, 431, 464, 568}, {524, 343, 379, 396, 554, 431, 464, 568},
    {525, 344, 380, 397, 554, 427, 465, 566}, {526, 345, 381, 398, 558, 432, 457, 568},
    {527, 346, 382, 399, 558, 433, 467, 568}, {528, 347, 383, 400, 554, 434, 468, 567},
    {529, 348, 384, 401, 554, 435, 469, 568}, {530, 349, 385, 402, 559, 436, 470, 569},
    {531, 350, 386, 403, 560, 437, 471, 568}, {532, 351, 387, 404, 554, 438, 472, 568},
    {533, 352, 388, 405, 554, 439, 473, 569}, {533, 352, 388, 405, 554, 439, 474, 569},
    {534, 353, 389, 406, 561, 440, 475, 570}, {553, 354, 390, 407, 554, 427, 476, 566},
};
// Name, then the nine lines: texts, and percentages at lines 2, 5 and 9.
const int16_t Side1Records[COUNTRY_RECORDS_SIDE1][10] = {
    {535, 355, 38, 408, 562, 86, 441, 477, 572, 23},  {536, 356, 75, 409, 554, 18, 442, 478, 573, 82},
    {536, 356, 75, 409, 554, 18, 442, 479, 573, 82},  {537, 357, 50, 410, 563, 52, 443, 480, 572, 72},
    {537, 357, 50, 410, 563, 52, 443, 481, 572, 72},  {538, 358, 80, 411, 554, 85, 444, 482, 574, 35},
    {538, 358, 80, 411, 554, 85, 444, 483, 574, 35},  {539, 359, 50, 412, 564, 48, 444, 484, 574, 24},
    {540, 360, 33, 413, 554, 28, 445, 485, 575, 67},  {541, 361, 75, 414, 560, 17, 446, 486, 574, 80},
    {542, 362, 60, 415, 561, 93, 447, 487, 575, 50},  {543, 363, 5, 416, 554, 84, 448, 488, 574, 22},
    {544, 364, 55, 417, 554, 48, 449, 489, 575, 62},  {545, 365, 65, 418, 554, 41, 450, 490, 574, 49},
    {546, 366, 72, 419, 554, 74, 451, 491, 575, 54},  {546, 366, 72, 419, 554, 74, 451, 492, 575, 54},
    {536, 367, 45, 420, 560, 3, 442, 493, 575, 100},  {547, 368, 45, 421, 554, 63, 452, 494, 574, 66},
    {548, 369, 55, 422, 554, 27, 453, 495, 574, 68},  {549, 370, 5, 423, 554, 65, 454, 496, 576, 74},
    {550, 371, 65, 424, 554, 52, 446, 497, 574, 84},  {551, 372, 2, 425, 565, 12, 455, 498, 574, 92},
    {552, 373, 10, 426, 554, 8, 456, 499, 573, 100},
};
// clang-format on
const int16_t Side0Labels[7] = {507, 508, 509, 510, 511, 512, 513};
// Label n belongs to column n + 1 of a record, since column 0 holds the name; both must be kept in
// the same order.
const int16_t Side1Labels[9] = {507, 514, 509, 510, 515, 516, 512, 517, 518};

// Once added, the animation belongs to the slots; a negative answer means it was not taken, so it
// is deleted here. The text must stay valid while it is being typed.
void Type(const char* text, int x, int y)
{
    ScoreAnimation* animation = new ScoreTypedText(x, y, text, MapColoursA);
    if (Add_Score_Animation(animation) < 0) delete animation;
}

bool Slots_Busy()
{
    for (ScoreAnimation* animation : ScoreObjs) {
        if (animation) return true;
    }
    return false;
}

}  // namespace

// Side 1 sets record 16 apart for any index above 30, so the indices from 15 on skip over it: 14
// gives 15, 15 gives 17, 20 gives 22. Index 21 would give 23, past the table, and yields -1, as do
// a negative index and a side other than 0 or 1.
int Country_Record(int side, int index)
{
    if (index < 0) return -1;
    if (side == 0) return index < COUNTRY_RECORDS_SIDE0 ? index : -1;
    if (side != 1) return -1;
    const int record = index > 30 ? 16 : index >= 15 ? index + 2 : index + 1;
    return record < COUNTRY_RECORDS_SIDE1 ? record : -1;
}

// Puts the box in the quarter away from the point, so it does not cover the country: (200, 50)
// gives (8, 98), and (100, 150) gives (136, 8).
void Country_Box_Origin(int x, int y, int* box_x, int* box_y)
{
    *box_x = x > 128 ? 8 : 136;
    *box_y = y > 100 ? 8 : 98;
}

void Show_Country_Info(int index, int x, int y)
{
    const int side = ChosenHouse;
    const int record = Country_Record(side, index);
    // Leaves before the font is changed, so an index without a record needs no clean-up.
    if (record < 0) return;
    const void* old_font = Set_Current_Font(Font12GreenGrad);
    int bx = 0, by = 0;
    Country_Box_Origin(x, y, &bx, &by);
    const int16_t* values = side == 0 ? Side0Records[record] : Side1Records[record];
    const int16_t* labels = side == 0 ? Side0Labels : Side1Labels;
    const int lines = side == 0 ? 7 : 9;
    // Each percentage holds its text until the box closes.
    char percentages[9][8] = {};

    const char* name = Text_String(values[0]);
    Type(name, bx, by);
    Animated_Delay(3 * int(std::strlen(name)));
    // Rows lie 8 apart. In the lower box, with by at 98, nine lines run from 114 to 178 and stay
    // above the prompt at 187.
    int row = by + 16;
    for (int n = 0; n < lines; ++n) {
        const char* label = Text_String(labels[n]);
        Type(label, bx, row);
        Animated_Delay(int(std::strlen(Text_String(labels[n] + 3))));
        const char* value = nullptr;
        // These columns hold plain numbers, not text numbers: 75 in column 2 is shown as "75%".
        // Passing one to Text_String would fetch an unrelated text.
        if (side == 1 && (n == 1 || n == 4 || n == 8)) {
            std::snprintf(percentages[n], sizeof percentages[n], "%d%%", values[n + 1]);
            value = percentages[n];
        } else {
            value = Text_String(values[n + 1]);
        }
        // The value starts right behind its label, counting 6 pixels for each character.
        Type(value, bx + 6 * int(std::strlen(label)), row);
        row += 8;
    }
    Type(Text_String(577), 94, 187);
    // The percentages live in this call's own array, so the slots must be empty before it returns.
    // Keys pressed during the typing are then thrown away, so that only a new one closes the box;
    // ScoreSkip ends the wait as well.
    while (Slots_Busy()) {
        for (ScoreAnimation* animation : ScoreObjs) {
            if (animation) Animated_Delay(1);
        }
    }
    while (Keyboard::Check()) Keyboard::Get();
    while (!Keyboard::Check() && !ScoreSkip) Animated_Delay(1);
    // Drops the closing key so that it is not taken as input after the box.
    Keyboard::Clear();
    Set_Current_Font(old_font);
}
