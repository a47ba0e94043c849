#include "code/world/terrain.h"

#include "code/world/target.h"

ObjectHeap<Terrain> Terrains;

Target Terrain::Target_Number() const { return Build_Target(TargetKind::Terrain, Terrains.Index_Of(this)); }

void TerrainType::Init_Types() {}

const TerrainType* TerrainType::Type_Record(int) { return nullptr; }

int TerrainType::From_Name(const char*) { return 255; }
