// The information box typed over the map about the country just chosen.
#pragma once

constexpr int COUNTRY_RECORDS_SIDE0 = 22;
constexpr int COUNTRY_RECORDS_SIDE1 = 23;

// Side 1's records are offset from the click-mask colours they come from;
// -1 for an index that maps to no record.
int Country_Record(int side, int index);
// The box goes to the half of the picture away from the country.
void Country_Box_Origin(int x, int y, int* box_x, int* box_y);
// Types the record's name and lines for the side played (ChosenHouse) and
// waits for a key or a mouse button.
void Show_Country_Info(int index, int x, int y);
