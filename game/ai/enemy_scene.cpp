// The enemy's parameters in a mission's object file: the human's, one
// version byte (written as 1, its value not read) and the script definition
// (docs/enemy-scene-params.md).
#include "game/ai/enemy.h"
#include "game/framework/chunk_file.h"
#include "game/script/script_definition.h"
#include "platform/bytes.h"

namespace {

constexpr uint8_t kEnemySceneVersion = 1;

}  // namespace

void C_enemy::WriteSceneParams(ByteWriter& out) const {
  C_human::WriteSceneParams(out);
  out.U8(kEnemySceneVersion);
  WriteScriptDefinition(out, name, text);
}

bool C_enemy::SaveToChunk(C_chunk_file* file) {
  if (!file || !file->IsWriting()) return true;
  if (!C_human::SaveToChunk(file)) return false;
  const uint8_t version = kEnemySceneVersion;
  if (!file->Write(&version, 1)) return false;
  return WriteDefinition(*file);
}

bool C_enemy::LoadFromChunk(C_chunk_file* file) {
  if (!file || !file->IsOpen() || file->IsWriting()) return true;
  if (!C_human::LoadFromChunk(file)) return false;
  // A chunk that ends with the human's data has no version and no script.
  uint8_t version = 0;
  if (file->BytesLeft() >= 1) file->Read(&version, 1);
  // The definition's lengths are bounded by the chunk's end.
  return ReadDefinition(*file);
}
