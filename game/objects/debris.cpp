// Least form until the debris is built.
#include "game/objects/debris.h"

void C_debris::Done() {}
void C_debris::Init(float g) {
  gravity = g;
  shards_asked = sparks_asked = 0;
}
void C_debris::Tick(int32_t) {}
void C_debris::Spawn(const S_vector* position, int32_t count, float, float, float,
                     const S_vector*) {
  if (position && count > 0) shards_asked += count;
}
void C_debris::SpawnSparks(const S_debris_sparks& sparks) {
  if (sparks.count > 0) sparks_asked += sparks.count;
}
