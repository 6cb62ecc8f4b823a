// The mission's block in save games.
//
// Layout (little-endian, packed): u8 version 10; u32 clock; u32 saved ticks;
// s32 mission number; u8 timer shown; s32 timer interval; three s32 timer
// start values; u32 depths of the inventory, character and float stacks; u32
// stream and fade counts; s32 next stream id and the two city stream ids; u8
// score shown; s32 free-ride score; the car-pursuit block; the stream records
// ({s32 id, u32 flags, u32 name length, u8 playing, u32 position, u32 0, f32
// relative volume, the name}); the fades; the character stack; the inventory
// records; the float stack; the dropped weapons.
#include <algorithm>
#include <cstring>

#include "game/framework/profile.h"
#include "game/framework/safe_name.h"
#include "game/ui/hud.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/ygraph.h"
#include "platform/ygraph_image.h"

namespace {

constexpr uint32_t kHeaderSize = 67;
constexpr uint32_t kStreamRecordSize = 25;
constexpr uint32_t kFadeRecordSize = 16;
constexpr int32_t kScoreHidden = 0x7FFFFFFF;

struct S_saved_stream {
  int32_t id = 0;
  uint32_t flags = 0;
  std::string name;
  bool playing = false;
  uint32_t position = 0;
  float volume = 1.0f;
};

// The block as read, before anything of the mission changes.
struct S_mission_block {
  uint32_t time_ms = 0;
  uint32_t saved_ticks = 0;
  int32_t mission_number = 0;
  bool timer_shown = false;
  int32_t timer_interval = 0;
  int32_t timer_start[3] = {};
  uint32_t inventory_depth = 0, character_depth = 0, float_depth = 0;
  uint32_t stream_count = 0, fade_count = 0;
  int32_t next_stream_id = 0, current_city_stream = -1, previous_city_stream = -1;
  uint8_t score_shown = 0;
  int32_t freeride_score = 0;
  std::vector<S_saved_stream> streams;
  std::vector<S_stream_fade> fades;
  std::vector<uint32_t> characters;
  std::vector<std::unique_ptr<C_inventory>> inventories;
  std::vector<float> floats;
  std::vector<S_dropped_weapon> weapons;
};

bool ReadHeader(ByteReader& in, S_mission_block& b) {
  if (in.U8() != kMissionBlockVersion) return false;
  b.time_ms = in.U32();
  b.saved_ticks = in.U32();
  b.mission_number = in.S32();
  b.timer_shown = in.U8() != 0;
  b.timer_interval = in.S32();
  for (int32_t& v : b.timer_start) v = in.S32();
  b.inventory_depth = in.U32();
  b.character_depth = in.U32();
  b.float_depth = in.U32();
  b.stream_count = in.U32();
  b.fade_count = in.U32();
  b.next_stream_id = in.S32();
  b.current_city_stream = in.S32();
  b.previous_city_stream = in.S32();
  b.score_shown = in.U8();
  b.freeride_score = in.S32();
  // The interval is kept in milliseconds: a saved one is at most what that holds.
  constexpr int32_t kMaxIntervalSeconds = INT32_MAX / 1000;
  if (b.timer_interval < -kMaxIntervalSeconds || b.timer_interval > kMaxIntervalSeconds)
    return false;
  return in.Ok();
}

// True when count records of at least size bytes can still be there.
bool Fits(const ByteReader& in, uint32_t count, uint32_t size) {
  return in.Ok() && count <= in.Remaining() / size;
}

// Everything after the car-pursuit block.
bool ReadBody(ByteReader& in, S_mission_block& b) {
  if (!Fits(in, b.stream_count, kStreamRecordSize)) return false;
  b.streams.resize(b.stream_count);
  for (S_saved_stream& s : b.streams) {
    s.id = in.S32();
    s.flags = in.U32();
    uint32_t name_length = in.U32();
    s.playing = in.U8() != 0;
    s.position = in.U32();
    in.U32();  // high half of the position
    s.volume = in.F32();
    if (!in.Ok() || name_length > in.Remaining()) return false;
    auto name = in.Bytes(name_length);
    s.name.assign(reinterpret_cast<const char*>(name.data()), name.size());
    // A name is a file name: cut at a zero, and dropped when it could leave
    // the game's folders.
    s.name.resize(strnlen(s.name.c_str(), s.name.size()));
    if (!s.name.empty() && !IsSafeDataName(s.name)) s.name.clear();
  }
  if (!Fits(in, b.fade_count, kFadeRecordSize)) return false;
  b.fades.resize(b.fade_count);
  for (S_stream_fade& f : b.fades) {
    f.id = in.S32();
    f.start = in.F32();
    f.end = in.F32();
    f.elapsed = in.S16();
    f.duration = in.S16();
  }
  if (!Fits(in, b.character_depth, 4)) return false;
  b.characters.resize(b.character_depth);
  for (uint32_t& v : b.characters) v = in.U32();
  if (!Fits(in, b.inventory_depth, kInventorySaveSize)) return false;
  for (uint32_t i = 0; i < b.inventory_depth; ++i) {
    auto inv = std::make_unique<C_inventory>();
    ByteReader record = in.Sub(kInventorySaveSize);
    if (!in.Ok() || !inv->Load(record)) return false;
    b.inventories.push_back(std::move(inv));
  }
  if (!Fits(in, b.float_depth, 4)) return false;
  b.floats.resize(b.float_depth);
  for (float& v : b.floats) v = in.F32();
  if (!in.Ok()) return false;
  return ReadDroppedWeapons(in, b.weapons);
}

// The HUD score line follows the shown flag and the score.
void ShowScore(uint8_t shown, int32_t score) { g_hud.SetScore(shown ? score : kScoreHidden); }

}  // namespace

int32_t C_mission::GetSaveSize(bool with_streams) const {
  int64_t size =
      kHeaderSize + chase.GetSaveSize() + 4 * static_cast<int64_t>(character_stack.size()) +
      static_cast<int64_t>(kInventorySaveSize) * static_cast<int64_t>(inventory_stack.size()) +
      4 * static_cast<int64_t>(float_stack.size());
  if (with_streams) {
    size += kFadeRecordSize * static_cast<int64_t>(stream_fades.size()) +
            kStreamRecordSize * static_cast<int64_t>(music_streams.size());
    for (const S_music_stream& s : music_streams)
      if (!(s.flags & kStreamCityMusic) && !s.file_name.empty())
        size += static_cast<int64_t>(s.file_name.size()) + 1;
  }
  size += DroppedWeaponsSaveSize(use_areas);
  return static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX));
}

bool C_mission::SaveState(ByteWriter& out, bool with_streams) const {
  out.U8(kMissionBlockVersion);
  out.U32(time_ms);
  out.U32(saved_ticks);
  out.S32(game ? game->GetMissionNumber() : 0);
  out.U8(g_hud.IsShown(kHudTimer) ? 1 : 0);
  int32_t interval = 0, start[3] = {};
  g_hud.GetTimerInterval(&interval);
  g_hud.GetTimer(&start[0], &start[1], &start[2]);
  out.S32(interval);
  for (int32_t v : start) out.S32(v);
  out.U32(static_cast<uint32_t>(inventory_stack.size()));
  out.U32(static_cast<uint32_t>(character_stack.size()));
  out.U32(static_cast<uint32_t>(float_stack.size()));
  const size_t stream_count_at = out.Size();
  out.U32(0);  // stream records, counted as they are written
  out.U32(with_streams ? static_cast<uint32_t>(stream_fades.size()) : 0);
  out.S32(with_streams ? next_stream_id : 0);
  out.S32(with_streams ? current_city_stream : -1);
  out.S32(with_streams ? previous_city_stream : -1);
  out.U8(score_shown);
  out.S32(freeride_score);
  if (!chase.Save(out)) return false;

  if (with_streams) {
    const float music_volume = g_profile.Options().music_volume;
    uint32_t written = 0;
    for (const S_music_stream& s : music_streams) {
      if (s.flags & kStreamCityMusic) continue;
      bool playing = s.stream && s.stream->GetState() == kMediaPlaying;
      uint32_t position = 0;
      float volume = 1.0f;
      if (playing) {
        s.stream->GetPosition(&position);
        volume = music_volume > 0.01f ? std::min(1.0f, s.stream->GetVolume() / music_volume) : 0.0f;
      }
      out.S32(s.id);
      out.U32(s.flags);
      out.U32(static_cast<uint32_t>(s.file_name.size()));
      out.U8(playing ? 1 : 0);
      out.U32(position);
      out.U32(0);
      out.F32(volume);
      out.Bytes(s.file_name.data(), s.file_name.size());
      ++written;
    }
    out.PatchU32(stream_count_at, written);
    for (const S_stream_fade& f : stream_fades) {
      out.S32(f.id);
      out.F32(f.start);
      out.F32(f.end);
      out.S16(f.elapsed);
      out.S16(f.duration);
    }
  }
  for (uint32_t v : character_stack) out.U32(v);
  for (const auto& inv : inventory_stack) inv->Save(out);
  for (float v : float_stack) out.F32(v);
  return DroppedWeaponsSave(out, use_areas);
}

bool C_mission::PeekSaveState(const ByteReader& in) {
  ByteReader peek = in;
  S_mission_block b;
  if (!ReadHeader(peek, b)) return false;
  if (game) {
    game->SetMissionNumber(b.mission_number);
    game->SetNextMissionNumber(0);
  }
  return true;
}

bool C_mission::CheckSaveState(ByteReader in) {
  S_mission_block b;
  if (!ReadHeader(in, b)) return false;
  // The pursuit block is only read: nothing of the running mission changes.
  return C_chase_manager::CheckBlob(in) && in.Ok() && ReadBody(in, b);
}

bool C_mission::LoadState(ByteReader& in) {
  S_mission_block b;
  if (!ReadHeader(in, b)) return false;
  if (!chase.Load(in) || !in.Ok()) return false;
  if (!ReadBody(in, b)) return false;

  current_city_stream = b.current_city_stream;
  previous_city_stream = b.previous_city_stream;
  time_ms = b.time_ms;
  saved_ticks = b.saved_ticks;
  if (b.timer_shown) {
    g_hud.ShowElements(kHudTimer);
    g_hud.SetTimer(b.timer_start[0], b.timer_start[1], b.timer_start[2]);
    g_hud.SetTimerInterval(b.timer_interval);
  } else {
    g_hud.HideElements(kHudTimer);
  }

  inventory_stack.clear();
  character_stack.clear();
  float_stack.clear();
  freeride_score = b.freeride_score;
  ShowFreerideScore(b.score_shown != 0);
  ShowScore(score_shown, freeride_score);

  // The streams of the running mission go without being stopped.
  for (S_music_stream& s : music_streams) {
    if (!s.stream) continue;
    s.stream->Close();
    s.stream->Release();
    s.stream = nullptr;
  }
  music_streams.clear();
  stream_fades.clear();
  next_stream_id = b.next_stream_id;
  const float music_volume = g_profile.Options().music_volume;
  YGraph* graph = GetYGraph();
  for (const S_saved_stream& saved : b.streams) {
    S_music_stream s;
    s.id = saved.id;
    s.flags = saved.flags;
    s.volume = saved.volume;
    s.stream = graph ? graph->CreateImage() : nullptr;
    if (!saved.name.empty()) {
      s.file_name = saved.name;
      if (s.stream) {
        s.stream->Open(s.file_name.c_str(), 0);
        if (saved.playing) {
          s.stream->Play();
          s.stream->SetPosition(saved.position);
          s.stream->SetVolume(music_volume * saved.volume);
        }
      }
    }
    music_streams.push_back(std::move(s));
  }
  stream_fades = std::move(b.fades);

  character_stack = std::move(b.characters);
  inventory_stack = std::move(b.inventories);
  float_stack = std::move(b.floats);
  RestoreDroppedWeapons(use_areas, b.weapons);
  return true;
}
