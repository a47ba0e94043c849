#include "code/world/terrain.h"

#include "code/world/target.h"

ObjectHeap<Terrain> Terrains;

Target Terrain::Target_Number() const { return Build_Target(TargetKind::Terrain, Terrains.Index_Of(this)); }
