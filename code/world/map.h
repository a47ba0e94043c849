// The three lowest layers of the screen object: the cell vector, the
// screen's redraw flags and gadget list, and the map grid itself (the
// playable area, sight, occupancy, davezozo growth and the map file).
// The display layers above override some of these and call them first.
#pragma once

#include <cstdint>

#include "code/world/cell.h"
#include "library/keyboard.h"
#include "library/vector.h"

class Gadget;
class DrawBuffer;

class CellVector : public Vector<MapCell> {
public:
    CellVector() = default;
    CellVector(const CellVector&) = delete;
    CellVector& operator=(const CellVector&) = delete;

    int32_t Count() const { return Length; }
    bool Holds(const MapCell* cell) const { return Data && cell >= Data && cell < Data + Length; }
};

// Redraw flag bits of the screen.
enum : uint32_t {
    REDRAW_COMPLETE = 0x01,
    REDRAW_WANTED = 0x02,
};

class GameScreen : public CellVector {
public:
    GameScreen();
    ~GameScreen() override;

    virtual void Load_Once();
    virtual void Init(int theater);
    virtual void Clear_Map_State();
    virtual void Build_Buttons();
    virtual void Load_Theater_Images(int theater);
    virtual void Input(KeyCode& key, int& x, int& y);
    virtual void Frame_Update(KeyCode& key, int x, int y);
    virtual void Attach_Button(Gadget* gadget);
    virtual void Detach_Button(Gadget* gadget);
    virtual void Mark_Dirty(bool complete);
    virtual void Paint();
    virtual void Draw_At(bool complete);
    virtual void Swizzle_Pointers();
    virtual void Unswizzle_Pointers();
    virtual DrawBuffer* Shadow_Address();
    // The mouse shapes; the mouse layer at the top of the chain shows them.
    virtual void Default_Cursor(int, bool) {}
    virtual bool Force_Cursor_Shape(int, bool) { return false; }
    virtual void Restore_Cursor_Shape() {}
    virtual void Use_Small_Cursor(bool) {}
    // The hidden page copied to the visible page with the cursor kept off it.
    void Blit_Display();

    uint32_t RedrawFlags;
};

// The hidden view onto the visible one, the smaller size of the two; with
// the cursor kept off the copy when asked.
void Copy_Hidden_Page(bool hide_cursor = false);

// The gadget list of the map screen, null when empty.
extern Gadget* Buttons;
// The 320 x 200 shadow page.
extern DrawBuffer* ShadowPage;

constexpr int MAP_CELL_W = 64;
constexpr int MAP_CELL_H = 64;
constexpr int DAVEZOZO_LIST_MAX = 50;
constexpr int SIGHT_RADIUS_MAX = 10;
constexpr int SIGHT_TABLE_SIZE = 309;
// Offsets of every cell within sight radius 10, ring by ring, and how many
// lie within each radius.
const int16_t* Sight_Table();
int Sight_Count(int radius);

// Threat regions are 4 x 4 cells in a grid 18 wide with a border of one.
constexpr int REGION_WIDTH = 18;
constexpr int REGION_COUNT = REGION_WIDTH * REGION_WIDTH;

enum : uint8_t { SCAN_FORWARD = 0x01 };

class Map : public GameScreen {
public:
    Map();

    void Load_Once() override;
    void Clear_Map_State() override;

    virtual void Alloc_Cells();
    virtual void Free_Cells();
    virtual void Init_Cells();
    virtual void Unnamed_Hook() {}
    virtual void Logic();
    virtual void Set_Map_Area(int x, int y, int width, int height);

    // Inline: the movers ask it of every cell they look at.
    bool In_Map(int cell) const
    {
        if (cell < 0 || cell >= MAP_CELL_TOTAL) return false;
        const int column = cell & 63;
        const int row = cell >> 6;
        return column >= MapCellX && column < MapCellX + MapCellWidth && row >= MapCellY && row < MapCellY + MapCellHeight;
    }
    static int Cells_Apart(int cell1, int cell2);
    static int Region_Of(int cell) { return ((cell & 63) >> 2) + ((cell >> 6) >> 2) * REGION_WIDTH + REGION_WIDTH + 1; }
    int Region_Threat(int cell, int house);
    void Reveal_From(int cell, int radius, bool incremental);
    void Occupy(int cell, GameObject* object);
    void Vacate(int cell, GameObject* object);
    void Add_Overlap(int cell, GameObject* object);
    void Remove_Overlap(int cell, GameObject* object);
    int32_t Total_Value();
    bool Drop_Random_Crate();
    GameObject* Nearest_Object_To(Coord coord);
    bool Check_Integrity();
    bool Read_Binary(const char* name, uint32_t& crc);
    bool Write_Binary(const char* name);

    MapCell& Cell(int cell) { return (*this)[cell]; }

    int32_t MapCellX;
    int32_t MapCellY;
    int32_t MapCellWidth;
    int32_t MapCellHeight;
    int32_t TotalValue;
    int32_t XSize;
    int32_t YSize;
    int32_t Size;
    int16_t GrowthList[DAVEZOZO_LIST_MAX];
    int32_t GrowthCount;
    int16_t SpreadList[DAVEZOZO_LIST_MAX];
    int32_t SpreadCount;
    int16_t ScanPosition;
    uint8_t ScanFlags;

private:
    void Add_To_List(int16_t* list, int32_t& count, int16_t cell);
};
