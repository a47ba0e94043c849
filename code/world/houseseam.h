// What the houses, their factories and special weapons ask of modules that
// have not landed yet: speech, messages, texts, the game speed, the techno
// objects' targets, triggers and team types, vehicles carrying a flag,
// building prices and storage images. Left null, each does nothing (or
// answers as noted); the modules point them at themselves as they land, and
// tests at recorders.
#pragma once

#include <cstdint>

#include "library/types.h"

class House;
class TechnoObject;
class Building;
class Unit;

struct HouseServices {
    void (*Say)(int speech);
    // Posts a line of the message list, shown for the given frames.
    void (*Add_Message)(const char* text, int colour, int style, int frames);
    // The numbered text; null answers give an empty line.
    const char* (*Text_String)(int number);
    // Null: the delay as it is.
    int32_t (*Scale_Delay_For_Speed)(int32_t delay);
    // The object's attack target, and setting it.
    Target (*Attack_Target)(const TechnoObject* object);
    void (*Assign_Attack_Target)(TechnoObject* object, Target target);
    // Springs an event on every trigger of the house's list.
    void (*Spring_House_Triggers)(House* house, int event);
    // The team-type and trigger half of taking a house out of the game.
    void (*Remove_Teams_And_Triggers)(House* house);
    // A vehicle taking or losing a house's flag.
    bool (*Vehicle_Flag_Attach)(Unit* vehicle, House* house);
    void (*Vehicle_Flag_Remove)(Unit* vehicle);
    // Keeps what a factory's object cost in the object.
    void (*Set_Purchase_Price)(TechnoObject* object, int32_t price);
    // The price of a building type; null: 0.
    int32_t (*Building_Price)(int type);
    // Tells a building to redraw its fill state when it is a storage kind.
    void (*Refresh_Storage)(Building* building);
    // The white table of a flashing object; null: no flash.
    const uint8_t* Flash_Table;
};
extern HouseServices HouseCalls;
