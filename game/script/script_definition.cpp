// The stored forms of a program: its definition in a chunk file (name and
// text) and its run state in an owner's save blob. docs/script-formats.md
// describes both.
#include <string>
#include <vector>

#include "game/framework/actor.h"
#include "game/framework/chunk_file.h"
#include "game/script/program.h"
#include "game/script/script_definition.h"
#include "game/script/script_patch.h"
#include "game/world/game.h"
#include "platform/bytes.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"

namespace {

constexpr uint8_t kRunStateVersion = 2;
constexpr size_t kRunStateHead = 39;

// Reads {u32 n, n bytes} bounded by the chunk; the text ends at its first
// zero byte. False (nothing read) when the field does not fit.
bool ReadLengthText(C_chunk_file& file, std::string* out) {
  uint8_t head[4];
  if (file.BytesLeft() < 4 || !file.Read(head, 4)) return false;
  uint32_t n = ByteReader(head, 4).U32();
  if (n == 0) return true;
  // A chunk may claim more than the file holds: both ends bound the length.
  const int64_t chunk_left = file.BytesLeft();
  const int64_t file_left = static_cast<int64_t>(file.FileSize()) - file.Tell();
  const int64_t left = chunk_left < file_left ? chunk_left : file_left;
  if (left < 0 || n > static_cast<uint64_t>(left)) return false;
  std::string bytes(n, '\0');
  if (!file.Read(bytes.data(), n)) return false;
  bytes.resize(std::char_traits<char>::length(bytes.c_str()));
  *out = std::move(bytes);
  return true;
}

// The name a frame is saved under; "" for a frame without one.
std::string FrameName(const Y3D_frame* frame) {
  std::string name = frame->GetName();
  if (name.size() > 0xFFFE) name.resize(0xFFFE);
  return name;
}

}  // namespace

void WriteScriptDefinition(ByteWriter& out, std::string_view name, std::string_view text) {
  out.U8(kScriptDefinitionVersion);
  out.U32(static_cast<uint32_t>(name.size()));
  out.Bytes(name.data(), name.size());
  out.U32(static_cast<uint32_t>(text.size()));
  out.Bytes(text.data(), text.size());
}

bool C_program::WriteDefinition(C_chunk_file& file) {
  if (!file.IsWriting()) return true;
  ByteWriter out;
  WriteScriptDefinition(out, name, text);
  file.Write(out.Data().data(), static_cast<uint32_t>(out.Size()));
  return true;
}

bool C_program::ReadDefinition(C_chunk_file& file) {
  name.clear();
  text.clear();
  uint8_t version = 0;
  // A definition cut short by the chunk's end leaves the missing fields unread.
  if (file.BytesLeft() >= 1 && file.Read(&version, 1) && ReadLengthText(file, &name))
    ReadLengthText(file, &text);
  ApplyScriptPatch();
  return true;
}

void C_program::ApplyScriptPatch() {
  const char* mission = g_game ? g_game->GetMissionName().c_str() : "";
  std::string owner_frame;
  bool has_owner_frame = owner && owner->GetFrame();
  if (has_owner_frame) owner_frame = owner->GetFrame()->GetName();
  const S_script_patch* patch = FindScriptPatch(mission, HasName() ? GetName() : nullptr,
                                                has_owner_frame ? owner_frame.c_str() : nullptr);
  if (patch) text = patch->text.value_or("");
}

int32_t C_program::GetStateSize() {
  size_t size = kRunStateHead + 2 * return_stack.size() + 4 * flt.size();
  for (const C_actor* a : act) size += static_cast<size_t>(ActorRefSize(a));
  for (const Y3D_frame* f : frm) size += f ? FrameName(f).size() + 3 : 2;
  return static_cast<int32_t>(size);
}

void C_program::SaveState(ByteWriter& out) {
  out.U8(kRunStateVersion);
  out.U32(pc);
  out.U32(command_ms);
  out.U32(saved_command_ms);
  out.U32(event_start_ms);
  out.U16(static_cast<uint16_t>(return_stack.size()));
  out.U32(static_cast<uint32_t>(flt.size()));
  out.U32(static_cast<uint32_t>(frm.size()));
  out.U32(static_cast<uint32_t>(act.size()));
  out.F32(ai_priority);
  out.U8(command_block);
  out.U8(stop_after_return);
  out.U8(brace_skip);
  out.U8(brace_direction);
  for (size_t i = 0; i < return_stack.size() && i < 0xFFFF; ++i) out.U16(return_stack[i]);
  for (float v : flt) out.F32(v);
  for (const C_actor* a : act) WriteActorRef(out, a);
  for (const Y3D_frame* f : frm) {
    if (!f) {
      out.U16(0);
      continue;
    }
    std::string n = FrameName(f);
    out.U16(static_cast<uint16_t>(n.size() + 1));
    out.CString(n);
  }
}

bool C_program::LoadState(ByteReader& in) {
  return_stack.clear();
  flt.clear();
  frm.clear();
  act.clear();
  if (in.U8() != kRunStateVersion || !in.Ok()) return false;
  uint32_t new_pc = in.U32();
  uint32_t new_command_ms = in.U32();
  uint32_t new_saved_ms = in.U32();
  uint32_t new_event_start = in.U32();
  uint16_t depth = in.U16();
  uint32_t flt_count = in.U32();
  uint32_t frm_count = in.U32();
  uint32_t act_count = in.U32();
  float new_priority = in.F32();
  uint8_t flags[4] = {in.U8(), in.U8(), in.U8(), in.U8()};
  // Every entry takes at least its smallest size: counts that cannot be there
  // are refused before anything is allocated.
  uint64_t least = 2ull * depth + 4ull * flt_count + 8ull * act_count + 2ull * frm_count;
  if (!in.Ok() || least > in.Remaining()) return false;

  std::vector<uint16_t> stack(depth);
  for (uint16_t& e : stack) e = in.U16();
  std::vector<float> floats(flt_count);
  for (float& v : floats) v = in.F32();
  std::vector<C_actor*> actors(act_count);
  for (C_actor*& a : actors) a = ReadActorRef(in);
  std::vector<Y3D_frame*> frames(frm_count);
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  for (Y3D_frame*& f : frames) {
    uint16_t n = in.U16();
    f = nullptr;
    if (n == 0) continue;
    std::string frame_name = in.FixedString(n);
    if (scene && in.Ok()) f = scene->FindFrame(frame_name.c_str());
  }
  if (!in.Ok()) return false;

  pc = new_pc;
  command_ms = new_command_ms;
  saved_command_ms = new_saved_ms;
  event_start_ms = new_event_start;
  ai_priority = new_priority;
  command_block = flags[0];
  stop_after_return = flags[1];
  brace_skip = flags[2];
  brace_direction = flags[3];
  return_stack = std::move(stack);
  flt = std::move(floats);
  act = std::move(actors);
  frm.assign(frames.begin(), frames.end());
  return true;
}
