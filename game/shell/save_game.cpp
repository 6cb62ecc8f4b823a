// Save games: checkpoint saves and the three-pass load.
//
// A save file's payload, in the pieces it is written and read in: the slot
// header (24 bytes), the info (32), the mission block (264), the mission's
// blob, the AI group and car-trip blobs (each only when its size is not 0),
// then actor records (140 bytes, each followed by the actor's blob) up to the
// end of the file.
//
// Loading reads and checks the whole file before the running mission is
// touched; a save that cannot be read leaves the mission as it was. Only a
// saved mission that then fails to load leaves no mission running.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/ai/ai_car_trips.h"
#include "game/ai/ai_group_manager.h"
#include "game/ai/hunt_manager.h"
#include "game/framework/actor.h"
#include "game/framework/car_index.h"
#include "game/framework/profile.h"
#include "game/framework/resource_cache.h"
#include "game/framework/safe_name.h"
#include "game/framework/save_stream.h"
#include "game/human/player.h"
#include "game/navigation/collision_world.h"
#include "game/shell/player_messages.h"
#include "game/ui/freeride.h"
#include "game/ui/hud.h"
#include "game/ui/load_progress_screen.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/debug_print.h"
#include "platform/plain_files.h"
#include "platform/y3d.h"

namespace {

constexpr uint32_t kMissionBlockSize = 264;
constexpr uint32_t kActorRecordSize = 140;
constexpr size_t kNameField = 64;
constexpr uint32_t kGarageIdMask = ~0x00FF0000u;  // bits 16 to 23 are cleared
constexpr float kPlayerMaxHealth = 200.0f;
constexpr uint32_t kSavedMessageText = 2203;

// Set while LoadGame runs: the programs that the load's GameInit restarts may
// reach a checkpoint, and a save then would overwrite the file being loaded
// with a half-loaded world.
bool g_loading_game = false;
struct S_loading_guard {
  S_loading_guard() { g_loading_game = true; }
  ~S_loading_guard() { End(); }
  void End() { g_loading_game = false; }
};

// The 264-byte block after the info.
struct S_save_block {
  std::string mission_name;
  uint32_t mission_blob_size = 0;
  uint32_t garage[kGarageSlots] = {};
  uint32_t second[kGarageSlots] = {};
  uint32_t group_blob_size = 0;
  uint32_t trips_blob_size = 0;
  uint32_t freeride_choice = 0;
  float freeride_values[3] = {};  // values 3, 1 and 2 of the free-ride settings, in this order

  void Write(ByteWriter& out) const {
    out.FixedString(mission_name.substr(0, 31), 32);
    out.U32(mission_blob_size);
    out.U32(0);
    for (uint32_t id : garage) out.U32(id);
    for (uint32_t id : second) out.U32(id);
    out.U32(group_blob_size);
    out.U32(trips_blob_size);
    out.U32(freeride_choice);
    for (float v : freeride_values) out.F32(v);
  }
  void Read(ByteReader& in) {
    mission_name = in.FixedString(32);
    mission_blob_size = in.U32();
    in.U32();
    for (uint32_t& id : garage) id = in.U32();
    for (uint32_t& id : second) id = in.U32();
    group_blob_size = in.U32();
    trips_blob_size = in.U32();
    freeride_choice = in.U32();
    for (float& v : freeride_values) v = in.F32();
  }
};

struct S_actor_record {
  std::string name;   // the actor's frame name
  std::string model;  // model file without its folder; empty when none (or refused)
  int32_t type = 0;
  int32_t garage_slot = -1;
  std::vector<uint8_t> blob;
};

struct S_save_file {
  S_slot_header header;
  S_slot_info info;
  S_save_block block;
  std::vector<uint8_t> mission_blob;
  std::vector<uint8_t> group_blob;
  std::vector<uint8_t> trips_blob;
  std::vector<S_actor_record> actors;
};

bool ReadPiece(C_save_stream& stream, std::vector<uint8_t>& out, size_t n) {
  out = stream.ReadBlob(n);
  return out.size() == n;
}

// Reads and checks a whole save file; false for anything a load cannot use,
// with what could not be read and at which byte of the file in `why`. Every
// actor record must read whole and the last must end the file: a save that
// would load only some of its actors is refused.
bool ReadSaveFile(const std::string& path, S_save_file& f, std::string& why) {
  C_save_stream stream;
  if (!stream.OpenRead(path)) {
    why = "the file is missing or cannot be opened";
    return false;
  }
  const uint64_t payload = stream.Remaining();
  // The file offset of what is read next (the stream's header comes first).
  auto at = [&] { return kSaveStreamHeaderSize + (payload - stream.Remaining()); };
  auto fail = [&](const char* format, auto... args) {
    char text[200];
    std::snprintf(text, sizeof text, format, args...);
    why = text;
    return false;
  };
  // Reads the next piece; false, saying where it began, when the file ends in it.
  auto read = [&](std::vector<uint8_t>& out, size_t n, const char* what) {
    const uint64_t from = at();
    if (ReadPiece(stream, out, n)) return true;
    return fail("%s at byte %llu is cut short", what, static_cast<unsigned long long>(from));
  };
  if (!stream.HeaderComplete()) return fail("the file is shorter than its 24-byte header");
  std::vector<uint8_t> piece;
  if (!read(piece, S_slot_header::kSize, "the slot header")) return false;
  {
    ByteReader in(piece);
    f.header.Read(in);
  }
  if (f.header.magic != kSlotMagic || f.header.version != kSlotVersion)
    return fail("the slot header at byte %u is not one of a save game of this version",
                static_cast<unsigned>(kSaveStreamHeaderSize));
  if (!read(piece, S_slot_info::kSize, "the slot details")) return false;
  {
    ByteReader in(piece);
    f.info.Read(in);
  }
  const uint64_t block_at = at();
  if (!read(piece, kMissionBlockSize, "the mission block")) return false;
  {
    ByteReader in(piece);
    f.block.Read(in);
  }
  // The mission name names the mission's folders.
  if (!IsSafeDataName(f.block.mission_name))
    return fail("the mission name at byte %llu is not a mission's name",
                static_cast<unsigned long long>(block_at));
  const uint64_t state_at = at();
  if (!read(f.mission_blob, f.block.mission_blob_size, "the mission state")) return false;
  if (!C_mission::CheckSaveState(ByteReader(f.mission_blob)))
    return fail("the mission state at byte %llu does not read",
                static_cast<unsigned long long>(state_at));
  if (f.block.group_blob_size &&
      !read(f.group_blob, f.block.group_blob_size, "the AI groups' state"))
    return false;
  if (f.block.trips_blob_size &&
      !read(f.trips_blob, f.block.trips_blob_size, "the car trips' state"))
    return false;
  while (stream.Remaining() > 0) {
    const uint64_t record_at = at();
    const unsigned number = static_cast<unsigned>(f.actors.size() + 1);
    if (!ReadPiece(stream, piece, kActorRecordSize))
      return fail("actor record %u at byte %llu is cut short", number,
                  static_cast<unsigned long long>(record_at));
    ByteReader in(piece);
    S_actor_record r;
    r.name = in.FixedString(kNameField);
    r.model = in.FixedString(kNameField);
    r.type = in.S32();
    uint32_t blob_size = in.U32();
    r.garage_slot = in.S32();
    if (blob_size > stream.Remaining())
      return fail(
          "actor record %u at byte %llu holds %u bytes of state, more than the file has "
          "left",
          number, static_cast<unsigned long long>(record_at), blob_size);
    if (!ReadPiece(stream, r.blob, blob_size))
      return fail("the state of actor record %u at byte %llu is cut short", number,
                  static_cast<unsigned long long>(record_at));
    if (!r.model.empty() && !IsSafeDataName(r.model)) r.model.clear();
    f.actors.push_back(std::move(r));
  }
  return true;
}

// The actor of the game's list whose frame has the record's name (exact
// compare), searched from the last.
C_actor* FindRecordActor(const S_actor_record& r) {
  if (!g_game || r.name.empty()) return nullptr;
  const std::vector<C_actor*>& actors = g_game->GetActors();
  for (size_t i = actors.size(); i-- > 0;) {
    Y3D_frame* frame = actors[i]->GetFrame();
    if (frame && r.name == frame->GetName()) return actors[i];
  }
  return nullptr;
}

bool IsGarageSlot(int32_t slot) { return slot >= 0 && slot < kGarageSlots; }

// A new actor for a record that matches none: a model frame loaded from the
// record's model file, named and put into the scene, and the actor of the
// record's type on it. Null when any of it fails.
C_actor* MakeRecordActor(const S_actor_record& r) {
  if (r.model.empty() || r.type <= 0) return nullptr;
  Y3D_scene* scene = g_game->GetScene();
  if (!scene) return nullptr;
  // A type the factory does not make leaves no frame behind in the scene.
  C_actor* actor = g_game->CreateActor(static_cast<uint32_t>(r.type));
  if (!actor) return nullptr;
  Y3D_frame* frame = Y3DNewFrame(Y3DFRAME_MODEL);
  if (!frame) {
    actor->Release();
    return nullptr;
  }
  g_model_cache.Load(frame, r.model.c_str(), 0, nullptr, nullptr);
  frame->LinkTo(scene->GetPrimarySector());
  scene->AddFrame(frame);
  frame->Release();
  frame->SetName(r.name.c_str());
  if (!actor->SetFrame(frame)) {
    actor->Release();
    return nullptr;
  }
  g_game->AddActor(actor, IsGarageSlot(r.garage_slot) ? 1 : 0);
  return actor;
}

// The name of a frame's model file, without its folder.
std::string ModelFileOf(Y3D_frame* frame) {
  if (!frame || frame->GetType() != Y3DFRAME_MODEL) return {};
  std::string name = static_cast<Y3D_model*>(frame)->GetFileName();
  size_t cut = name.find_last_of("\\/");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

uint32_t PlayerHealthPercent() {
  C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  C_actor* player = mission && mission->running ? mission->player : nullptr;
  const C_player* human = AsPlayer(player);
  if (!human) return 100;
  float maximum = human->params[1] > 0.0f ? human->params[1] : kPlayerMaxHealth;
  float percent = human->live[1] / maximum * 100.0f;
  uint32_t value = percent > 0.0f ? static_cast<uint32_t>(std::min(percent, 1.0e6f)) : 0;
  if (value == 0 && player->IsAlive()) value = 1;
  return value;
}

}  // namespace

bool C_profile::WriteActorRecord(C_save_stream& stream, C_actor* actor) {
  if (!actor || !actor->GetFrame()) return false;
  ByteWriter blob;
  if (!actor->SaveToBuffer(blob)) return false;
  ByteWriter record;
  record.FixedString(std::string_view(actor->GetFrame()->GetName()).substr(0, kNameField - 1),
                     kNameField);
  record.FixedString(std::string_view(ModelFileOf(actor->GetFrame())).substr(0, kNameField - 1),
                     kNameField);
  record.S32(actor->GetType());
  record.U32(static_cast<uint32_t>(blob.Size()));
  record.S32(GarageSlotOf(actor));
  bool ok = stream.Write(record.Data()) == record.Size();
  return stream.Write(blob.Data()) == blob.Size() && ok;
}

bool C_profile::SaveGame(bool full) {
  C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  if (!mission) return false;

  // The mission's blob first: the block before it carries its size.
  ByteWriter mission_blob;
  if (!mission->SaveState(mission_blob, full)) {
    dbgError("SaveGame: the mission state could not be saved");
    return false;
  }
  ByteWriter group_blob, trips_blob;
  if (mission->ai_groups.GetSaveSize() > 0) mission->ai_groups.Save(group_blob);
  if (mission->car_trips.GetSaveSize() > 0) mission->car_trips.Save(trips_blob);

  C_save_stream stream;
  stream.SetFormat(kSaveGameStreamMagic);
  GetPlainFiles().CreateFolder(kSaveFolder);
  if (!stream.OpenWrite(SaveSlotFileName(header_.number, static_cast<int32_t>(current_slot_.slot))))
    return false;

  ByteWriter head;
  current_slot_.magic = kSlotMagic;
  current_slot_.version = kSlotVersion;
  current_slot_.checkpoint_text = checkpoint_text_;
  current_slot_.Write(head);
  bool ok = stream.Write(head.Data()) == head.Size();

  S_local_time now = GetLocalTime();
  S_slot_info info;
  info.slot = current_slot_.slot;
  info.time =
      static_cast<uint32_t>(now.hour) << 16 | static_cast<uint32_t>(now.minute) << 8 | now.second;
  info.date =
      static_cast<uint32_t>(now.year) << 16 | static_cast<uint32_t>(now.month) << 8 | now.day;
  info.health = PlayerHealthPercent();
  info.play_ms = g_hud.play_time_ms;
  info.steal_mask = steal_mask_;
  ByteWriter info_bytes;
  info.Write(info_bytes);
  ok = stream.Write(info_bytes.Data()) == info_bytes.Size() && ok;

  S_save_block block;
  block.mission_name = g_game->GetMissionName();
  block.mission_blob_size = static_cast<uint32_t>(mission_blob.Size());
  for (int32_t i = 0; i < kGarageSlots; ++i) {
    block.garage[i] = garage_[i].car_id & kGarageIdMask;
    block.second[i] = garage_second_ids_[i] & kGarageIdMask;
  }
  block.group_blob_size = static_cast<uint32_t>(group_blob.Size());
  block.trips_blob_size = static_cast<uint32_t>(trips_blob.Size());
  block.freeride_choice = freeride_choice_ ? 1 : 0;
  block.freeride_values[0] = g_freeride_settings.police_factor;
  block.freeride_values[1] = g_freeride_settings.traffic_density;
  block.freeride_values[2] = g_freeride_settings.pedestrian_density;
  ByteWriter block_bytes;
  block.Write(block_bytes);
  ok = stream.Write(block_bytes.Data()) == block_bytes.Size() && ok;
  ok = stream.Write(mission_blob.Data()) == mission_blob.Size() && ok;
  ok = stream.Write(group_blob.Data()) == group_blob.Size() && ok;
  ok = stream.Write(trips_blob.Data()) == trips_blob.Size() && ok;

  // Cars and trains first, so that the actors riding them find them loaded.
  const std::vector<C_actor*>& actors = full ? g_actor_list : mission->temporary_actors;
  const std::vector<C_actor*> list(actors);  // saving must not see the list change
  for (int pass = 0; pass < 2; ++pass) {
    for (C_actor* actor : list) {
      bool vehicle = actor->GetType() == kActorCar || actor->GetType() == kActorRailway;
      if (vehicle != (pass == 0)) continue;
      if (actor->IsTransient() || actor->GetSaveSize() == 0 || !actor->GetFrame()) continue;
      ok = WriteActorRecord(stream, actor) && ok;
    }
  }
  if (!ok) {
    stream.Discard();
    return false;
  }
  return stream.Close();
}

bool C_profile::CheckpointSave(uint32_t text_id, bool full, bool show_message) {
  if (g_loading_game) {
    dbgPrintf("CheckpointSave: checkpoint %u reached while a saved game loads, not saved",
              static_cast<unsigned>(text_id));
    return false;
  }
  // During an arrest the other AI people stand frozen (their states raised
  // by 10000); a save then would keep them frozen for good after loading.
  if (C_mission* mission = g_game ? g_game->GetMission() : nullptr;
      mission && mission->hunts.GetPoliceItch()) {
    dbgPrintf("CheckpointSave: checkpoint %u reached during an arrest, not saved",
              static_cast<unsigned>(text_id));
    return false;
  }
  if (skip_next_checkpoint_) {
    skip_next_checkpoint_ = 0;
    dbgPrintf("CheckpointSave: checkpoint %u skipped, the first after a load",
              static_cast<unsigned>(text_id));
    return false;
  }
  // A slot outside 0..599 would never be listed, loaded or deleted again.
  const int64_t slot = static_cast<int64_t>(text_id) - kCheckpointTextBase;
  if (slot < 0 || slot >= kSaveSlotCount) {
    dbgPrintf("CheckpointSave: checkpoint %u names no save slot (texts %u to %u do), not saved",
              static_cast<unsigned>(text_id), static_cast<unsigned>(kCheckpointTextBase),
              static_cast<unsigned>(kCheckpointTextBase + kSaveSlotCount - 1));
    return false;
  }
  checkpoint_text_ = text_id;
  NewSlot(static_cast<int32_t>(slot));
  const std::string path =
      SaveSlotFileName(header_.number, static_cast<int32_t>(current_slot_.slot));
  bool saved = SaveGame(full);
  ClearSlotList();
  const bool profile_saved = SaveProfile();
  // Only a save that reached the disk is announced; one that did not is told,
  // once for the checkpoint.
  if (saved) {
    dbgPrintf("CheckpointSave: checkpoint %u saved to %s%s%s", static_cast<unsigned>(text_id),
              path.c_str(), full ? " with every actor" : "",
              show_message ? ", text 2203 shown" : "");
    if (show_message) g_hud.ShowText(kSavedMessageText, 0xFFFFFF);
  } else {
    TellPlayer("CheckpointSave", PlayerText(kTextGameNotSaved, {path}));
  }
  if (saved && !profile_saved)
    TellPlayer("CheckpointSave",
               PlayerText(kTextProfileNotSaved, {ProfileFileName(header_.number)}));
  return saved;
}

bool C_profile::LoadGame() {
  SetGameStartOption(0);
  C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  S_save_file file;
  const std::string path =
      SaveSlotFileName(header_.number, static_cast<int32_t>(current_slot_.slot));
  std::string why = "no mission is loaded";
  if (!mission || !ReadSaveFile(path, file, why)) {
    dbgError("LoadGame: %s could not be loaded: %s", path.c_str(), why.c_str());
    TellPlayer("LoadGame", PlayerText(kTextSaveNotRead, {path, why}));
    return false;
  }
  S_loading_guard loading;

  // ---- pass 1: the mission, the garage and the actors ----
  mission->GameDone();
  steal_mask_ = file.info.steal_mask;
  std::unique_ptr<C_load_progress_screen> screen;
  if (file.block.mission_name != g_game->GetMissionName()) {
    screen = std::make_unique<C_load_progress_screen>(0, 0.7f, file.block.mission_name.c_str());
    g_game->CloseMission();
    if (g_game->LoadMission(file.block.mission_name.c_str(), 0, 1) != 0) {
      // The old mission is closed and the saved one is not whole: nothing is
      // left to run, and starting the saved state on half a world would be worse.
      dbgPrintf("LoadGame: mission \"%s\" of %s did not load", file.block.mission_name.c_str(),
                path.c_str());
      TellPlayer("LoadGame",
                 PlayerText(kTextSavedMissionNotLoaded, {path, file.block.mission_name}));
      return false;
    }
  } else {
    screen = std::make_unique<C_load_progress_screen>(0, 0.0f, file.block.mission_name.c_str());
  }
  char tree[96];
  std::snprintf(tree, sizeof tree, "missions\\%s\\tree.klz", file.block.mission_name.c_str());
  if (mission->collision_world.LoadTree(tree, true) == C_collision_world::TreeLoad::kDamaged) {
    // Without its collision tree everyone would fall through the street.
    dbgError("LoadGame: mission \"%s\" of %s has a damaged collision tree",
             file.block.mission_name.c_str(), path.c_str());
    TellPlayer("LoadGame", PlayerText(kTextSavedMissionNotLoaded, {path, file.block.mission_name}) +
                               " " + mission->collision_world.LoadError() + ".");
    return false;
  }

  g_game_tables.LoadCarInfo();
  for (int32_t i = 0; i < kGarageSlots; ++i) {
    garage_[i].car_id = file.block.garage[i] & kGarageIdMask;
    garage_[i].actor = nullptr;
    garage_second_ids_[i] = file.block.second[i] & kGarageIdMask;
    g_game_tables.ValidateCarId(garage_[i].car_id);
    g_game_tables.ValidateCarId(garage_second_ids_[i]);
  }
  g_game_tables.FreeCarInfo();

  freeride_choice_ = file.block.freeride_choice != 0 ? 1 : 0;
  g_freeride_settings.police_factor = file.block.freeride_values[0];
  g_freeride_settings.traffic_density = file.block.freeride_values[1];
  g_freeride_settings.pedestrian_density = file.block.freeride_values[2];

  mission->PeekSaveState(ByteReader(file.mission_blob));
  for (const S_actor_record& r : file.actors) {
    C_actor* actor = FindRecordActor(r);
    if (!actor) actor = MakeRecordActor(r);
    if (actor && IsGarageSlot(r.garage_slot)) garage_[r.garage_slot].actor = actor;
  }
  mission->GameInit();
  screen.reset();

  // ---- pass 2: the actors take back their saved ids ----
  for (const S_actor_record& r : file.actors)
    if (C_actor* actor = FindRecordActor(r)) actor->TakeSavedId(r.blob);

  // ---- pass 3: the mission's state, then every actor's, then the AI ----
  {
    ByteReader in(file.mission_blob);
    if (!mission->LoadState(in))
      dbgPrintf("LoadGame: the mission state of %s did not load", path.c_str());
  }
  for (const S_actor_record& r : file.actors) {
    C_actor* actor = FindRecordActor(r);
    if (!actor) continue;
    ByteReader in(r.blob);
    actor->LoadFromBuffer(in);
    if (actor->GetType() == kActorPlayer && !mission->player) {
      mission->player = actor;
      mission->camera.SetTarget(actor);
    }
  }
  if (!file.group_blob.empty()) {
    ByteReader in(file.group_blob);
    if (!mission->ai_groups.Load(in)) dbgPrintf("LoadGame: the AI groups of %s did not load", path.c_str());
  }
  if (!file.trips_blob.empty()) {
    ByteReader in(file.trips_blob);
    if (!mission->car_trips.Load(in)) dbgPrintf("LoadGame: the car trips of %s did not load", path.c_str());
  }

  // The checkpoint that the restarted script reaches first must not save again.
  loading.End();
  skip_next_checkpoint_ = 1;
  mission->ApplyModeChanges();
  dbgPrintf("LoadGame: %s loaded (mission \"%s\", %zu actor record%s)", path.c_str(),
            file.block.mission_name.c_str(), file.actors.size(),
            file.actors.size() == 1 ? "" : "s");
  g_game->FireNamedEvent("GameAfterLoad");
  return true;
}
