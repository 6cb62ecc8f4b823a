// The file halves of the table and text loaders: bytes come from the archives
// here and go to the in-memory parsers of each class.
#include "game/framework/data_files.h"

#include "game/framework/car_index.h"
#include "game/framework/item_tables.h"
#include "game/framework/text_db.h"
#include "platform/vorpak.h"

bool ReadDataFile(const char* name, std::vector<uint8_t>& out, uint32_t max_size) {
  if (!name) return false;
  int32_t h = dtaOpen(name, 0);
  if (h == -1) return false;
  int32_t size = dtaSeek(h, 0, 2);
  // The sign is tested before the cast to unsigned. Finding the size moved the position to the
  // end, so it must go back to 0 before the read.
  bool ok = size >= 0 && static_cast<uint32_t>(size) <= max_size && dtaSeek(h, 0, 0) == 0;
  std::vector<uint8_t> bytes;
  if (ok) {
    bytes.resize(static_cast<size_t>(size));
    ok = size == 0 || dtaRead(h, bytes.data(), size) == size;
  }
  // Every path after a successful open passes here, so the handle is closed even when the size or
  // the read was refused.
  dtaClose(h);
  if (ok) out.swap(bytes);
  return ok;
}

bool LoadItemTables() {
  struct {
    const char* name;
    C_def_table* table;
  } files[] = {{kItemTableFile, &g_item_table},
               {kMaterialTableFile, &g_material_table},
               {kParticleTableFile, &g_particle_table},
               {kVoiceTableFile, &g_voice_table}};
  for (auto& f : files) {
    std::vector<uint8_t> bytes;
    if (!ReadDataFile(f.name, bytes)) return false;
    // Parse copies the bytes, so the buffer may end with this pass.
    f.table->Parse(bytes);
  }
  return true;
}

void C_game_tables::Load() {
  std::vector<uint8_t> bytes;
  // The two indexes are independent: a failed read skips only its own parser.
  if (ReadDataFile(kCarIndexFile, bytes)) ParseCarIndex(bytes);
  if (ReadDataFile(kPlayerIndexFile, bytes)) ParsePlayerIndex(bytes);
}

void C_game_tables::LoadCarInfo() {
  // The count tracks users: a call that finds it above 0 only adds one, so three calls after a
  // good load read the file once.
  if (car_info_uses_++ > 0) return;
  std::vector<uint8_t> bytes;
  if (ReadDataFile(kCarInfoFile, bytes)) {
    ParseCarInfo(bytes);
  } else {
    ReleaseCarInfo();
    // With the count back at 0, the next call tries the file again instead of taking the data as
    // loaded.
    car_info_uses_ = 0;
  }
}

bool C_text_db::Load(const char* file_name) {
  std::vector<uint8_t> bytes;
  if (!file_name || !ReadDataFile(file_name, bytes)) return false;
  return Parse(bytes);
}
