// Least form until the city cache is built: the cache stays disabled.
#include "game/world/city_cache.h"

bool C_city_cache::Load(C_chunk_file*) { return false; }
void C_city_cache::Clear() { enabled = 0; }
void C_city_cache::ResetView() {}
void C_city_cache::Tick(uint32_t) {}
