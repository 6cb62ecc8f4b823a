// Road blocks against pursued suspects. Least form until the road blocks are
// built: no pool is made and no block is placed.
#include "game/city/police_manager.h"

void C_police_manager::RenameRoadBlockCar(C_actor*) { ++road_block_renames; }
void C_police_manager::RoadBlockStep() {}
void C_police_manager::RebuildBridgeNodes() { bridge_nodes.clear(); }
void C_police_manager::BuildRoadBlockPools() {}
void C_police_manager::ReleaseRoadBlockPools() { road_blocks.clear(); }
