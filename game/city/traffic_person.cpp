/*
 * Keeps a population of pedestrian records and decides which of them walk. GameInit makes the
 * whole set from the scene parameters, and after that records are reused, not made: Update picks
 * hidden ones and spawns them while the population is selected. Tick is static and works on the
 * shared list g_pedestrians, so it moves walkers whichever population they belong to. A save holds
 * the walking records by index, so loading needs the records that GameInit made from the same
 * parameters. GameDone or the destructor despawns the walkers before the records are freed.
 */
#include "game/city/traffic_person.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "game/city/pedestrian_save.h"
#include "game/city/pedestrians.h"
#include "game/framework/chunk_file.h"
#include "game/framework/vector_helpers.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/debug_print.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"

namespace {

// The largest block a reader takes: the head and the most models.
constexpr int32_t kMaxPedestrianParamsBytes =
    33 + static_cast<int32_t>((kPedestrianModelNameSize + 4) * kMaxPedestrianModels);
// The log tells of the first few spawns, not of every one.
constexpr int32_t kLoggedSpawns = 3;
// Shared by all populations and set back to 0 by GameInit.
int32_t g_logged_pedestrian_spawns = 0;

// Without a game, scene or camera the answer is the world's origin, and Tick then measures its
// distances from there.
S_vector PopulationCameraPos() {
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  Y3D_frame* camera = scene ? scene->GetCamera() : nullptr;
  return camera ? camera->GetWorldPos() : S_vector(0, 0, 0);
}

// SaveToBuffer writes -1 for a pedestrian who awaits no car. The type is tested along with the id,
// so another kind of actor with that id is passed over.
C_actor* SavedCarById(int32_t id) {
  if (id == -1) return nullptr;
  for (C_actor* a : g_actor_list)
    if (a->GetId() == id && a->GetType() == kActorCar) return a;
  return nullptr;
}

void LogPedestrianSpawn(const C_pedestrian& p, bool first) {
  if (g_logged_pedestrian_spawns >= kLoggedSpawns) return;
  ++g_logged_pedestrian_spawns;
  dbgPrintf("C_traffic_person::Update: pedestrian walks at (%.1f, %.1f, %.1f)%s", p.pos.x, p.pos.y,
            p.pos.z, first ? " in the first pass" : "");
}

}  // namespace

C_traffic_person::C_traffic_person() { type = kActorTrafficPerson; }

C_traffic_person::~C_traffic_person() {
  // A population that goes without its GameDone leaves no record listed.
  for (int32_t i = 0; records && i < total; ++i) {
    C_pedestrian& p = records[static_cast<size_t>(i)];
    if (p.active) p.Despawn();
    p.ReleaseModel();
  }
}

// ---- scene parameters ----

bool C_traffic_person::SaveToChunk(C_chunk_file* file) {
  if (!file || !file->IsWriting()) return true;
  ByteWriter out;
  WritePedestrianParams(out, params);
  file->Write(out.Data().data(), static_cast<uint32_t>(out.Size()));
  return true;
}

// Nothing that goes wrong here is reported as a failure: no file, an empty chunk, a failed read
// and a damaged list all answer true.
bool C_traffic_person::LoadFromChunk(C_chunk_file* file) {
  if (!file) return true;
  // Capped before the buffer is made, so a wrong chunk length cannot ask for more memory than the
  // largest valid block.
  const int32_t left = std::min(file->BytesLeft(), kMaxPedestrianParamsBytes);
  if (left <= 0) return true;
  std::vector<uint8_t> bytes(static_cast<size_t>(left));
  if (!file->Read(bytes.data(), static_cast<uint32_t>(left))) return true;
  ByteReader in(bytes.data(), bytes.size());
  if (!ReadPedestrianParams(in, params))
    dbgPrintf("C_traffic_person::LoadFromChunk(%s): damaged model list, no pedestrians",
              frame ? frame->GetName() : "");
  return true;
}

void C_traffic_person::CopyFrom(C_actor* other) {
  C_actor::CopyFrom(other);
  const C_traffic_person* t = AsTrafficPerson(other);
  if (!t) return;
  // Put aside because the assignment below overwrites the whole parameter set. The records are not
  // copied; GameInit makes them from the parameters.
  const int32_t keep = params.max_persons;
  params = t->params;
  params.max_persons = keep;
}

// ---- the mission ----

void C_traffic_person::GameInit() {
  g_taxi_hail_timer = 0;
  selected = 0;
  C_actor::GameInit();
  // Runs through the records of an earlier GameInit, so it has to come before total takes its new
  // value.
  for (int32_t i = 0; records && i < total; ++i) records[static_cast<size_t>(i)].ReleaseModel();
  records.reset();
  active_count = 0;
  total = params.Total();
  max_persons = EffectivePedestrianMax(params.max_persons, g_pedestrian_density, total);
  g_horn_level = 0.0f;
  int32_t police = 0;
  if (total > 0) {
    std::vector<int32_t> order(static_cast<size_t>(total));
    std::iota(order.begin(), order.end(), 0);
    // The models are laid out one after another, so without shuffling the scans in Update would
    // favour the first ones. A swap keeps the order a permutation, which means each record is
    // still filled exactly once below.
    for (int32_t k = 0; k < 10 * total; ++k) {
      const int32_t a = RandomInt(total);
      const int32_t b = RandomInt(total);
      std::swap(order[static_cast<size_t>(a)], order[static_cast<size_t>(b)]);
    }
    records.reset(new C_pedestrian[static_cast<size_t>(total)]);
    // Runs on across all models and must stay below total, so the models' counts have to add up to
    // what params.Total() gave.
    size_t k = 0;
    for (const S_pedestrian_model& m : params.models)
      for (int32_t j = 0; j < m.count; ++j, ++k) {
        C_pedestrian& p = records[static_cast<size_t>(order[k])];
        p.InitFromModel(m.name.c_str(), this);
        p.despawn_distance = params.despawn_distance;
        p.reserved = 0;
        if (p.PoliceType()) ++police;
      }
  }
  // Becomes the index of the last police record permitted. With police at 2, 5 and 9 and two
  // permitted it ends at 5, so the record at 9 is not eligible. With none permitted it stays -1,
  // which rules out every police record.
  police_limit = -1;
  for (int32_t i = 0, n = PermittedPolicePersons(police, g_pedestrian_police_factor);
       i < total && n > 0; ++i)
    if (records[static_cast<size_t>(i)].PoliceType()) {
      police_limit = i;
      --n;
    }
  // The first pass spawns from index 0 upwards, so the later search starts just past the records
  // it is likely to have used: at 20 for 50 records and a maximum of 20. When all may walk at once
  // it starts at the last one.
  round_robin = max_persons >= total ? std::max(total - 1, 0) : max_persons;
  spawn_accumulator = 0;
  g_pedestrian_talk_timer = 0;
  g_first_spawn_pass = 1;
  g_board_car_timer = kBoardCarPeriodMs;
  g_pedestrians_active = 1;
  g_logged_pedestrian_spawns = 0;
  int32_t models = 0;
  for (int32_t i = 0; i < total; ++i) models += records[static_cast<size_t>(i)].model ? 1 : 0;
  dbgPrintf("C_traffic_person::GameInit(%s): %d pedestrians of %zu models (%d loaded), %d at once",
            frame ? frame->GetName() : "", total, params.models.size(), models, max_persons);
}

void C_traffic_person::GameDone() {
  for (int32_t i = 0; records && i < total; ++i) {
    C_pedestrian& p = records[static_cast<size_t>(i)];
    if (p.active) p.Despawn();
    p.ReleaseModel();
  }
  records.reset();
  // The loops over the records are bounded by total, and SaveToBuffer has no null test of its own,
  // so total must drop to 0 together with the records.
  total = 0;
  active_count = 0;
  selected = 0;
  C_actor::GameDone();
}

// The index is not checked: it must lie in 0..total-1 and the records must exist.
bool C_traffic_person::Eligible(int32_t i) const {
  const C_pedestrian& p = records[static_cast<size_t>(i)];
  return !p.active && p.model && !p.reserved && (!p.PoliceType() || i <= police_limit);
}

void C_traffic_person::Update(int32_t dt_ms) {
  if (!g_pedestrians_active) return;
  if (selected && active_count < max_persons && total > 0) {
    if (g_first_spawn_pass) {
      // Fills the population in one frame. The loop does not raise active_count itself but reads
      // it again before each record, so it relies on the spawn to keep the count.
      for (int32_t i = 0; i < total && active_count < max_persons; ++i)
        if (Eligible(i) &&
            records[static_cast<size_t>(i)].Spawn(true, params.near_distance,
                                                  params.far_distance))
          LogPedestrianSpawn(records[static_cast<size_t>(i)], true);
      // Cleared even when the pass fell short of the maximum; the places left are filled one at a
      // time by the other branch.
      g_first_spawn_pass = 0;
    } else {
      // A negative time would turn into a huge number in the unsigned sum and set off a spawn at
      // once.
      spawn_accumulator += static_cast<uint32_t>(std::max(dt_ms, 0));
      if (spawn_accumulator >= kPedestrianSpawnPeriodMs) {
        // Set to 0 without keeping the surplus, so a long frame brings one spawn at most and not
        // several to catch up.
        spawn_accumulator = 0;
        round_robin = std::clamp(round_robin, 0, total - 1);
        // Tries each record once, wrapping round, until one spawns. With 5 records and a start at
        // 3 the order is 3, 4, 0, 1, 2. The next search starts at 4 whichever record was taken,
        // and also when none was.
        for (int32_t k = 0; k < total; ++k) {
          const int32_t i = (round_robin + k) % total;
          if (!Eligible(i)) continue;
          C_pedestrian& p = records[static_cast<size_t>(i)];
          if (p.Spawn(false, params.near_distance, params.far_distance)) {
            LogPedestrianSpawn(p, false);
            break;
          }
        }
        round_robin = (round_robin + 1) % total;
      }
    }
  }
  // A population that is no longer selected spawns nothing more, but goes idle only once its last
  // walker is gone.
  if (active_count == 0 && !selected) SetMode(kModeIdle);
  if (g_pedestrian_talk_timer > 0) g_pedestrian_talk_timer -= dt_ms;
}

void C_traffic_person::Tick(int32_t dt_ms) {
  if (!g_pedestrians_active) return;
  g_horn_level = std::max(g_horn_level - static_cast<float>(dt_ms), 0.0f);
  const S_vector camera = PopulationCameraPos();
  BuildPedestrianGrid();
  // Runs from the end, and tests the index against the size again each time, because the list can
  // get shorter while a pedestrian is updated.
  for (size_t i = g_pedestrians.size(); i-- > 0;) {
    if (i >= g_pedestrians.size()) continue;
    C_pedestrian* p = g_pedestrians[i];
    if (!p->active) continue;
    // Height is left out and the square is kept, so 3 m and 4 m aside give 25. It is set before
    // the pedestrian's own update, which can then rely on this frame's distance.
    const float dx = p->pos.x - camera.x, dz = p->pos.z - camera.z;
    p->camera_distance_sq = dx * dx + dz * dz;
    p->Update(dt_ms);
  }
  g_board_car_timer -= dt_ms;
  if (g_board_car_timer < 0) {
    g_board_car_timer = kBoardCarPeriodMs;
    PedestriansBoardStoppedCars();
  }
  if (g_taxi_driver_enabled && g_in_taxi) {
    // Counting down and choosing exclude each other, so the choice comes in the tick after the one
    // that took the timer below 0.
    if (g_taxi_hail_timer < 0)
      ChooseTaxiHail();
    else
      g_taxi_hail_timer -= dt_ms;
  }
}

// ---- save games ----

int32_t C_traffic_person::GetSaveSize() {
  // Counts every record, walking or not, so the size does not change during a mission. With 50
  // records and 12 walking, SaveToBuffer writes 12 and fills the room of 38 with zeros.
  return C_actor::GetSaveSize() + static_cast<int32_t>(kPedestrianRecordSize) * total +
         static_cast<int32_t>(kPedestrianBlobHeadSize);
}

bool C_traffic_person::SaveToBuffer(ByteWriter& out) {
  if (!C_actor::SaveToBuffer(out)) return false;
  S_pedestrian_blob_head head;
  head.selected = selected;
  head.spawn_accumulator = static_cast<int32_t>(spawn_accumulator);
  // Collected before anything is written, because the head goes first and carries their number.
  std::vector<int32_t> walking;
  for (int32_t i = 0; i < total; ++i)
    if (records[static_cast<size_t>(i)].active) walking.push_back(i);
  head.active_count = static_cast<int32_t>(walking.size());
  WritePedestrianBlobHead(out, head);
  for (int32_t i : walking) {
    const C_pedestrian& p = records[static_cast<size_t>(i)];
    S_pedestrian_save_record r;
    r.index = static_cast<uint16_t>(i);
    r.dead = p.dead;
    r.pos = p.pos;
    r.dir = p.dir;
    r.step = p.step;
    r.prev_pos = p.prev_pos;
    r.in_camera_sector = p.in_camera_sector;
    r.camera_distance_sq = p.camera_distance_sq;
    r.spawn_grace = p.spawn_grace;
    r.node = p.node;
    r.target = p.target;
    r.path_width = p.path_width;
    r.prev_node = p.prev_node;
    std::copy(std::begin(p.path_points), std::end(p.path_points), r.path_points);
    r.path_mode = p.path_mode;
    r.opacity = p.opacity;
    r.fade = p.fade;
    r.health = p.health;
    r.anim_state = p.anim_state;
    r.anim_next = p.anim_next;
    r.anim_once = p.anim_once;
    r.anim_next_once = p.anim_next_once;
    r.anim_once_left = p.anim_once_left;
    r.ground_timer = p.ground_timer;
    r.wait_time = p.wait_time;
    r.side_step = p.side_step;
    r.spare_word = p.spare_word;
    r.running = p.running;
    r.standing_point = p.standing_point;
    r.fleeing = p.fleeing;
    r.flight_time = p.flight_time;
    r.cower_kind = p.cower_kind;
    r.reserved = p.reserved;
    r.awaited_car_id = p.awaited_car ? p.awaited_car->GetId() : -1;
    WritePedestrianRecord(out, r);
  }
  // The room of the records not walking, zeroed so that equal games save equal files.
  out.Zeros(kPedestrianRecordSize * static_cast<size_t>(total - head.active_count));
  return true;
}

bool C_traffic_person::LoadFromBuffer(ByteReader& in) {
  // Walkers of the running game go first: a record still active would be passed over below and
  // miss its saved state.
  for (int32_t i = 0; records && i < total; ++i)
    if (records[static_cast<size_t>(i)].active) records[static_cast<size_t>(i)].Despawn();
  if (!C_actor::LoadFromBuffer(in)) return false;
  S_pedestrian_blob_head head;
  if (!ReadPedestrianBlobHead(in, head) || head.version != kPedestrianBlobVersion) return false;
  selected = head.selected;
  active_count = 0;
  spawn_accumulator = static_cast<uint32_t>(head.spawn_accumulator);
  // No more records than the population has, or than the blob holds.
  const size_t count =
      std::min({static_cast<size_t>(std::clamp(head.active_count, 0, total)),
                in.Remaining() / kPedestrianRecordSize});
  for (size_t k = 0; k < count; ++k) {
    S_pedestrian_save_record r;
    if (!ReadPedestrianRecord(in, r)) return false;
    if (r.index >= total) continue;  // a save of another scene, or damaged
    C_pedestrian& p = records[r.index];
    // A record without a model cannot walk. The test for active also means that an index saved
    // twice takes effect the first time only.
    if (!p.model || p.active) continue;
    // SpawnAtFrame is given no position, so the model has to stand in its saved place beforehand.
    // The saved fields are copied after the spawn, so that they replace whatever values it set.
    SetFramePos(p.model, r.pos);
    p.model->SetDir(r.dir, 0.0f);
    p.model->Update();
    p.link_mask = 1;
    if (!p.SpawnAtFrame(false, false)) continue;
    p.dead = r.dead;
    p.pos = r.pos;
    p.dir = r.dir;
    p.step = r.step;
    p.prev_pos = r.prev_pos;
    p.in_camera_sector = r.in_camera_sector;
    p.camera_distance_sq = r.camera_distance_sq;
    p.spawn_grace = r.spawn_grace;
    p.node = r.node;
    p.target = r.target;
    p.path_width = r.path_width;
    p.prev_node = r.prev_node;
    std::copy(std::begin(r.path_points), std::end(r.path_points), p.path_points);
    p.path_mode = r.path_mode;
    p.fade = r.fade;
    p.health = r.health;
    p.anim_next = r.anim_next;
    p.anim_once = r.anim_once;
    p.anim_next_once = r.anim_next_once;
    p.anim_once_left = r.anim_once_left;
    p.ground_timer = r.ground_timer;
    p.wait_time = r.wait_time;
    p.side_step = r.side_step;
    p.spare_word = r.spare_word;
    p.running = r.running;
    p.standing_point = r.standing_point;
    p.fleeing = r.fleeing;
    p.flight_time = r.flight_time;
    p.cower_kind = r.cower_kind;
    p.reserved = r.reserved;
    p.SetOpacity(1.0f);
    p.anim_state = 0;
    p.anim_request = r.anim_state;  // the animation starts again
    // Found by id among the actors that exist at this moment; a car not in the list leaves the
    // pedestrian waiting for none.
    p.awaited_car = AsCar(SavedCarById(r.awaited_car_id));
  }
  return true;
}
