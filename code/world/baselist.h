// The computer opponent's building plan: building types in order, each with
// the coordinate it belongs at. Production picks the first planned building
// that is not standing; the construction yard places it at its spot. One
// global list, filled from [Base], emptied with the scenario, saved.
#pragma once

#include <cstdint>

#include "library/types.h"
#include "library/vector.h"

class Building;

struct BaseNode {
    int8_t Type;  // building type id, -1 unknown
    ::Coord Coord;

    bool Is_Equal(const BaseNode& other) const { return Type == other.Type && Coord == other.Coord; }
    bool Is_Different(const BaseNode& other) const { return !Is_Equal(other); }
    bool operator==(const BaseNode& other) const { return Is_Equal(other); }
    bool operator!=(const BaseNode& other) const { return Is_Different(other); }
};

class BaseList {
public:
    static constexpr int32_t RECORD_TAG = 29;

    BaseList();
    virtual ~BaseList();
    virtual void Swizzle_Pointers() {}
    virtual void Unswizzle_Pointers() {}

    void Read_INI(const char* text);
    // The first node of the type (255: any) whose building is not standing;
    // nodes of no known type or off the map are passed over.
    BaseNode* Next_Buildable(int type = 255);
    bool Is_Built(int index) const { return Get_Building(index) != nullptr; }
    Building* Get_Building(int index) const;
    BaseNode* Find_Node(const Building* building);
    bool Has_Node(const Building* building) { return Find_Node(building) != nullptr; }
    void Clear() { Nodes.Clear(); }

    // The saved record: tag 29, house byte, node count, then 5 bytes a node.
    // 0 for a wrong tag or a short read; nodes read before it stay.
    template <class File>
    int Save(File& file) const;
    template <class File>
    int Load(File& file, int32_t bytes_left);

    DynamicVector<BaseNode> Nodes;
    uint8_t House;
};

extern BaseList Base;

template <class File>
int BaseList::Save(File& file) const
{
    uint8_t head[9];
    const uint32_t tag = RECORD_TAG;
    const uint32_t count = uint32_t(Nodes.Used_Count());
    for (int i = 0; i < 4; ++i) head[i] = uint8_t(tag >> (8 * i));
    head[4] = House;
    for (int i = 0; i < 4; ++i) head[5 + i] = uint8_t(count >> (8 * i));
    if (file.Write(head, 9) != 9) return 0;
    for (int32_t n = 0; n < Nodes.Used_Count(); ++n) {
        uint8_t node[5];
        node[0] = uint8_t(Nodes[n].Type);
        for (int i = 0; i < 4; ++i) node[1 + i] = uint8_t(Nodes[n].Coord >> (8 * i));
        if (file.Write(node, 5) != 5) return 0;
    }
    return 1;
}

template <class File>
int BaseList::Load(File& file, int32_t bytes_left)
{
    uint8_t tag[4];
    if (bytes_left < 4 || file.Read(tag, 4) != 4) return 0;
    if ((uint32_t(tag[0]) | uint32_t(tag[1]) << 8 | uint32_t(tag[2]) << 16 | uint32_t(tag[3]) << 24) !=
        uint32_t(RECORD_TAG)) {
        return 0;
    }
    uint8_t head[5];
    if (bytes_left < 9 || file.Read(head, 5) != 5) return 0;
    House = head[0];
    const uint32_t count = uint32_t(head[1]) | uint32_t(head[2]) << 8 | uint32_t(head[3]) << 16 |
                           uint32_t(head[4]) << 24;
    // A count the rest of the file can't hold is refused before any node.
    if (count > uint32_t(bytes_left - 9) / 5) return 0;
    for (uint32_t n = 0; n < count; ++n) {
        uint8_t node[5];
        if (file.Read(node, 5) != 5) return 0;
        BaseNode value;
        value.Type = int8_t(node[0]);
        value.Coord = uint32_t(node[1]) | uint32_t(node[2]) << 8 | uint32_t(node[3]) << 16 | uint32_t(node[4]) << 24;
        if (!Nodes.Append(value)) return 0;
    }
    return 1;
}
