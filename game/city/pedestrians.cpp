// The pedestrian record: its model, spawning near the camera or where a
// figure stands, despawning, the global list and switches, and the pass that
// sends pedestrians to stopped traffic cars.
#include "game/city/pedestrians.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "game/city/crowd.h"
#include "game/city/traffic_car.h"
#include "game/city/traffic_person.h"
#include "game/framework/car_index.h"
#include "game/framework/resource_cache.h"
#include "game/framework/vector_helpers.h"
#include "game/human/human.h"
#include "game/navigation/walk_graph.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_visual.h"

// Gives pedestrian records a model, puts them on the walk graph and takes them off again. Both
// spawn routes work out a position, heading and target node first, then call Activate, which lists
// the record, binds an animation player and resets its walking state. Despawn undoes that: an
// owned record keeps its model for another spawn, one without owner releases it and deletes
// itself. g_pedestrians and g_pedestrian_anim_players share their indices, so entries have to move
// in both together. A separate pass gives walking figures an explicit path to a traffic car that
// has stood long enough.
std::vector<C_pedestrian*> g_pedestrians;
std::vector<C_anim_player*> g_pedestrian_anim_players;
float g_pedestrian_density = 1.0f;
float g_pedestrian_police_factor = 1.0f;
float g_traffic_density = 1.0f;
float g_traffic_police_factor = 1.0f;
uint8_t g_pedestrians_active = 0;
int32_t g_pedestrian_talk_timer = 0;
S_vector g_pedestrian_danger_point{0, 0, 0};
float g_horn_level = 0.0f;
int32_t g_board_car_timer = kBoardCarPeriodMs;
uint8_t g_first_spawn_pass = 1;
uint8_t g_taxi_driver_enabled = 0;
uint8_t g_in_taxi = 0;
int32_t g_taxi_hail_timer = 0;

namespace {

constexpr float kPedPi = std::numbers::pi_v<float>;
// Crowding: no spawn within 2 m of a pedestrian or 5 m of a ticked actor.
constexpr float kCrowdingSq = 4.0f;
constexpr float kActorClearanceSq = 25.0f;
// How long a record without owner may stay outside the camera's sector before DespawnTests removes
// it, whatever its distance.
constexpr uint32_t kOutOfSectorMs = 10000;
// Squared, so 20 m: closer than this UpdateFade makes a partly transparent figure opaque at once.
constexpr float kFullOpacityDistanceSq = 400.0f;
// Frame effects (character shadow templates) of men and women.
constexpr int32_t kEffectMan = 2;
constexpr int32_t kEffectWoman = 3;
constexpr int32_t kRareHeadChance = 5000;
constexpr float kBoardReachSq = 400.0f;
constexpr uint32_t kBoardStandMs = 15000;
constexpr float kBoardLineReach = 5.0f;

// These lookups give null while there is no game, so callers test the result before using it.
C_mission* PedMission() { return g_game ? g_game->GetMission() : nullptr; }
Y3D_scene* PedScene() { return g_game ? g_game->GetScene() : nullptr; }
C_walk_graph* PedGraph() { return g_game ? g_game->GetWalkGraph() : nullptr; }
// The actor entered as owner of the collision volumes and use areas, for records with and without
// a population alike.
C_actor* PedCrowd() {
  C_mission* m = PedMission();
  return m ? m->crowd : nullptr;
}

// Height is left out, so a point 3 m away and 10 m up counts as 9, not 109.
float PedHorizontalDistanceSq(const S_vector& a, const S_vector& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return dx * dx + dz * dz;
}

// The model's child of that name (its part name after the model's prefix).
Y3D_frame* PedChild(Y3D_frame* model, const char* name) {
  return model ? model->FindChildFrame(name) : nullptr;
}

// A new model loaded through the model cache, or null.
Y3D_frame* LoadPedProp(const char* file) {
  // The caller holds the returned reference and gives it back through DropPedProp; a failed load
  // releases the new frame here.
  Y3D_frame* f = Y3DNewFrame(Y3DFRAME_MODEL);
  if (!f) return nullptr;
  if (g_model_cache.Load(f, file, 0, nullptr, nullptr) < 0) {
    f->Release();
    return nullptr;
  }
  return f;
}

// Takes the pointer by reference and clears it, so a second call on the same prop does nothing.
void DropPedProp(Y3D_frame*& prop) {
  if (!prop) return;
  prop->LinkTo(nullptr);
  prop->Release();
  prop = nullptr;
}

// The file name of the model without its folders.
const char* PedModelFileTail(Y3D_frame* model) {
  if (!model || model->GetType() != Y3DFRAME_MODEL) return "";
  const char* name = static_cast<Y3D_model*>(model)->GetFileName();
  const char* tail = name;
  // Both kinds of slash count and the tail moves past each one found, so "a\b/c.y3d" ends as
  // "c.y3d".
  for (const char* c = name; *c; ++c)
    if (*c == '\\' || *c == '/') tail = c + 1;
  return tail;
}

}  // namespace

// ---- the record ----

C_pedestrian::C_pedestrian() {
  volume.shape = kVolumeOrientedBox;
  volume.cell = nullptr;
  // The payload points into the record itself, so the record must stay at one address while its
  // area is in use; copying is deleted in the class.
  use_area.payload.area = &use_area;
}

C_pedestrian::~C_pedestrian() {
  // A record that goes while listed leaves no entry behind.
  if (active) RemovePedestrianFromList(this);
  RemoveFromPedestrianGrid(this);
  // A set cell means the volume is still filed in the collision world, which would otherwise keep
  // a pointer into freed memory.
  if (volume.cell)
    if (C_collision_world* world = CollWorld()) world->RemoveObject(&volume);
  if (C_mission* m = PedMission()) m->use_areas.Remove(&use_area);
}

bool C_pedestrian::InitFromModel(const char* model_name, C_traffic_person* population) {
  active = 0;
  owner = population;
  if (!model_name || !*model_name) return false;
  // A frame parked by ReleaseModel is taken first and the file is loaded only when there is none.
  // On failure the record stays without a new model, and both spawn methods refuse a record that
  // has none.
  Y3D_frame* frame = g_game ? g_game->TakeStoredFrame(model_name) : nullptr;
  if (!frame) {
    frame = Y3DNewFrame(Y3DFRAME_MODEL);
    if (!frame) return false;
    if (g_model_cache.Load(frame, model_name, 0, nullptr, nullptr) < 0) {
      frame->Release();
      return false;
    }
  }
  model = frame;
  model->SetName(kPedestrianFrameName);
  // Hidden until Activate switches it on.
  model->SetOn(false);
  ResetVisualsA(model);
  ResetVisualsB(model);
  // The cell names the population: hits on the figure find its owner.
  LinkFrameToActor(model, owner);
  SetUpModel();
  return true;
}

bool C_pedestrian::AdoptModel(Y3D_frame* frame) {
  if (model || !frame) return false;
  despawn_distance = 90.0f;
  active = 0;
  owner = nullptr;
  // No reference is added here although ReleaseModel gives one up, so on success the caller's
  // reference passes to the record; on false it stays with the caller.
  model = frame;
  LinkFrameToActor(model, PedCrowd());
  SetUpModel();
  return true;
}

void C_pedestrian::SetUpModel() {
  Y3D_frame* base = PedChild(model, "base");
  base_visual = nullptr;
  if (base && base->GetType() == Y3DFRAME_VISUAL) {
    const uint32_t kind = static_cast<Y3D_visual*>(base)->GetVisualType();
    // Only these two mesh kinds are kept for fading. With another kind of base, SetOpacity just
    // stores the number and the figure does not change.
    if (kind == Y3DVISUAL_SINGLEMESH || kind == Y3DVISUAL_SINGLEMORPH)
      base_visual = static_cast<Y3D_visual*>(base);
  }
  if (model->GetType() == Y3DFRAME_MODEL) {
    neck_anim = new Y3D_animation();
    static_cast<Y3D_model*>(model)->SetJointAnim("neck", neck_anim);
  }

  // "back1" carries a six-letter code: gender, class, role and the scale in
  // hundredths ("BAA095": a woman, ordinary, 0.95).
  scale = 1.0f;
  gender = class_b = role = 0;
  if (Y3D_frame* back = PedChild(model, "back1")) {
    const char* text = back->GetUserText();
    // Text of another length is ignored, leaving scale 1 and all three codes 0.
    if (std::strlen(text) == 6) {
      char code[7];
      for (int i = 0; i < 6; ++i)
        code[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
      code[6] = 0;
      scale = static_cast<float>(std::atoi(code + 3)) * 0.01f;
      model->SetScale(S_vector(scale, scale, scale));
      // The new scale has to reach the world matrix before its inverse is taken below.
      SyncFrameMatrix(model);
      model->Update();
      // Letters count from A, in either case: "B" as gender gives 1, a woman, and "D" as role
      // gives 3, kPedestrianPoliceB.
      gender = static_cast<uint8_t>(code[0] - 'A');
      class_b = static_cast<uint8_t>(code[1] - 'A');
      role = static_cast<uint8_t>(code[2] - 'A');
    }
  }

  // Overwrites the whole volume, its cell included, so this must not run while the volume is filed
  // in the collision world.
  volume = S_coll_volume{};
  volume.shape = kVolumeOrientedBox;
  volume.frame = model;
  volume.kind_bits = 256;
  volume.centre = model->GetWorldPos() + S_vector(0, 0.9f, 0);
  // Half the diagonal of the 1 by 1.8 by 1 m box is the root of 0.25 + 0.81 + 0.25, about 1.145,
  // so 1.15 just encloses it at scale 1.
  volume.radius = scale * 1.15f;
  volume.box_min = S_vector(-0.5f, 0, -0.5f);
  volume.box_max = S_vector(0.5f, 1.8f, 0.5f);
  volume.local_to_world = &model->GetWorldMatrix();
  inv_world = model->GetWorldMatrix().Inverse();
  // The forward matrix is read through the model and follows it, but this inverse is a copy and
  // must be computed again whenever the model moves, as PlaceModel and FileVolume do.
  volume.world_to_local = &inv_world;
  volume.owner = PedCrowd();

  use_area = S_use_area{};
  use_area.pos = S_vector(0, 1.0f, 0);
  use_area.radius2 = 0.7f;
  use_area.transform = &model->GetWorldMatrix();
  use_area.frame = model;
  use_area.owner = PedCrowd();
  use_area.payload.words[0] = 1;
  use_area.payload.words[1] = kPedestrianUseCode;
  use_area.payload.area = &use_area;
  anim_record.frame = model;
}

void C_pedestrian::ReleaseModel() {
  if (!model) return;
  UnlinkFrameActor(model);
  if (model->GetType() == Y3DFRAME_MODEL) {
    Y3D_model* m = static_cast<Y3D_model*>(model);
    // The frame may live on in the store after this call, so it lets go of the neck animation and
    // the running motion before the record drops them.
    m->SetJointAnim("neck", nullptr);
    m->StopAnimation(0);
  }
  if (neck_anim) neck_anim->Release();
  neck_anim = nullptr;
  model->LinkTo(nullptr);
  if (owner && g_game) {
    g_game->StoreFrame(model);  // the store keeps the reference for the next mission
  } else {
    model->Release();
  }
  model = nullptr;
  base_visual = nullptr;
  anim_record.frame = nullptr;
  if (C_mission* m = PedMission()) m->use_areas.Remove(&use_area);
}

// ---- spawning ----

bool C_pedestrian::Spawn(bool first_pass, float near_distance, float far_distance) {
  C_walk_graph* graph = PedGraph();
  Y3D_scene* scene = PedScene();
  Y3D_frame* camera = scene ? scene->GetCamera() : nullptr;
  C_mission* mission = PedMission();
  if (!model || !graph || !camera) return false;
  // A record may be used again after a spawn that widened the mask, so it is set back before the
  // graph search.
  link_mask = 1;
  float s = mission ? mission->player_speed : 0.0f;
  // The player's speed is held to 30 at most, and below 5 counts as standing still.
  if (s > 30.0f) s = 30.0f;
  if (s < 5.0f) s = 0.0f;
  // One minus the cosine favours small angles, and speed narrows the range. For a random 0.5 the
  // first factor is 0.293: standing still that is about 53 degrees off the view direction, at
  // speed 15 about 26, and at 30 the point lies straight ahead.
  float spread = (1.0f - std::cos(RandomFloat() * kPedPi * 0.5f)) * (30.0f - s) / 30.0f * kPedPi;
  if (RandomInt(2) != 0) spread = -spread;
  // Distances stretch with speed, by 15 percent at 15 and 30 percent at 30, so a fast player does
  // not reach new figures too soon.
  const float f = 1.0f + 0.3f * s / 30.0f;
  const float near_f = near_distance * f, far_f = far_distance * f;

  // Facing away from the camera's view, so the point lies d metres ahead.
  S_vector facing = camera->GetWorldDir() * -1.0f;
  facing.y = 0.0f;
  facing.Normalize();
  RotateYFlat(facing, spread);
  walk_style = PoliceType() ? RandomInt(2) : RandomInt(5);
  // The first pass fills the street from 5 m outwards; later ones start at the near distance, so
  // that figures do not appear close to the camera.
  const float d = first_pass ? 5.0f + RandomFloat() * (far_f - 5.0f)
                             : near_f + RandomFloat() * (far_f - near_f);
  const S_vector camera_pos = camera->GetWorldPos();
  const S_vector point = camera_pos - facing * d;

  head_prop = hand_prop = nullptr;
  hailing_taxi = 0;
  // A random heading, which is also the way the figure first faces. The loop below takes the link
  // whose direction lies closest to it.
  const float a = RandomFloat() * 2.0f * kPedPi;
  dir = S_vector(std::cos(a), 0.0f, std::sin(a));

  const int32_t l = graph->FindNearestNode(point, -1.0f, link_mask);
  if (l < 0) return false;
  const S_walk_node& from = graph->GetNodes()[l];
  int32_t chosen = -1;
  float best = 1e30f;
  for (size_t i = from.links.size(); i-- > 0;) {
    const S_walk_link& link = from.links[i];
    // A link counts when it shares a bit with the mask and its target is a valid node index.
    if (!(link.flags & link_mask) || link.target >= graph->GetNodeCount()) continue;
    const float angle = (graph->GetNodes()[link.target].Position() - from.Position()).AngleTo(dir);
    if (angle < best) {
      best = angle;
      chosen = link.target;
    }
  }
  if (chosen < 0) return false;
  const S_walk_node& to = graph->GetNodes()[chosen];
  node = chosen;
  path_width = static_cast<float>(to.width_cm) * 0.01f;
  prev_node = l;
  target = to.Position();

  S_vector along = to.Position() - from.Position();
  const float link_length = along.Length();
  along.Normalize();
  // The start lies on the link, no further along it than the wanted point is from the node. With
  // the point 6 m from the node and a link of 20 m it falls within the first 6 m; on a 4 m link it
  // stops at the far node.
  pos = from.Position() +
        along * (RandomFloat() * std::min((point - from.Position()).Length(), link_length));

  // The place is tested before Activate, so a refusal leaves the record unlisted and hidden, free
  // to try again.
  if (NearestPedestrianDistanceSq(pos) < kCrowdingSq) return false;
  if (mission)
    for (C_actor* actor : mission->active_actors)
      if ((actor->GetPos() - pos).LengthSquared() < kActorClearanceSq) return false;
  // Moving the point onto the graph can bring it nearer to the camera than was asked, so the
  // distance is checked once more.
  if (!first_pass && owner && PedHorizontalDistanceSq(camera_pos, pos) < near_f * near_f)
    return false;

  Activate();
  fade = 1;  // the figure fades in over one second
  SetOpacity(0.0f);
  if (neck_anim) neck_anim->SetDir(S_vector(0, 0, 1), 0.0f);
  // Comes after Activate, because the umbrella's overlay plays on the animation player assigned
  // there.
  MakeProps();
  if (mission)
    mission->AttachFrameEffect(model, 0, gender == 1 ? kEffectWoman : kEffectMan, nullptr,
                               nullptr);
  return true;
}

bool C_pedestrian::SpawnAtFrame(bool mixed_links, bool look_ahead) {
  C_walk_graph* graph = PedGraph();
  if (!model || !graph) return false;
  // With both bits set, links of either kind match.
  if (mixed_links) link_mask = 3;
  pos = model->GetPos();
  SyncFrameMatrix(model);
  S_vector facing = model->GetDir();
  facing.y = 0.0f;
  facing.Normalize();
  const S_vector probe = look_ahead ? pos + facing * 5.0f : pos;
  const int32_t n = graph->FindNearestNode(probe, -1.0f, link_mask);
  // A node without links would leave nowhere to have come from, and links[0] is read below.
  if (n < 0 || graph->GetNodes()[n].links.empty()) return false;
  const S_walk_node& at = graph->GetNodes()[n];
  head_prop = hand_prop = nullptr;
  hailing_taxi = 0;
  dir = facing;
  node = n;
  prev_node = at.links[0].target;
  float best = 1e30f;
  // Points from the node to the figure. The neighbour closest to this direction becomes prev_node,
  // as if the figure had walked from there; without a valid neighbour the first link's target
  // stays.
  const S_vector back = pos - at.Position();
  for (const S_walk_link& link : at.links) {
    if (link.target >= graph->GetNodeCount()) continue;
    const float angle = (graph->GetNodes()[link.target].Position() - at.Position()).AngleTo(back);
    if (angle < best) {
      best = angle;
      prev_node = link.target;
    }
  }
  path_width = static_cast<float>(at.width_cm) * 0.01f;
  target = at.Position();
  Activate();
  fade = 0;  // no fade-in: the figure stood there already
  SetOpacity(1.0f);
  // Undoes the shrinking of the neck that MakeProps does for the rare head.
  if (Y3D_frame* neck = PedChild(model, "neck")) neck->SetScale(S_vector(1, 1, 1));
  if (C_mission* mission = PedMission())
    mission->AttachFrameEffect(model, 0, gender == 1 ? kEffectWoman : kEffectMan, nullptr,
                               nullptr);
  return true;
}

void C_pedestrian::Activate() {
  active = 1;
  // DespawnTests leaves the record alone while this is above zero.
  spawn_grace = 2;
  // Balanced by the decrement in Despawn.
  if (owner) ++owner->active_count;
  model->SetOn(true);
  // Uses pos and dir, so both spawn methods must have set them before calling Activate.
  PlaceModel();
  if (model->GetType() == Y3DFRAME_MODEL) model->Tick(0);
  anim = AddPedestrianToList(this);
  anim_record.frame = model;
  anim_record.pos = pos;
  anim_record.dir = dir;
  if (anim) anim->BindRecord(&anim_record);

  ground_timer = 0;
  running = 0;
  anim_request = kPedestrianAnimWalk;
  anim_state = 0;
  anim_next = 0;
  anim_once = 0;
  anim_next_once = 1;
  // Changes the field alone; the spawn methods call SetOpacity afterwards to set the visual as
  // well.
  opacity = 0.0f;
  health = static_cast<float>(60 + RandomInt(20));
  dead = 0;
  path_mode = -1;
  to_node_after_path = 0;
  out_of_sector_time = 0;
  fall_speed = -1.0f;
  ground_misses = 0;
  look_target = nullptr;
  look_reset = 0;
  wait_time = 0;
  side_step = 0;
  standing_point = 0;
  fleeing = 0;
  awaited_car = nullptr;
  reserved = 0;
  // Files the volume where the model now stands, so it has to follow PlaceModel.
  FileVolume();
  volume_hold = 0;
  hitting_car = nullptr;
  lying = 0;

  if (PoliceType()) {
    may_remark = 0;
    voice = static_cast<uint8_t>(10 + RandomInt(2));
  } else {
    may_remark = 1;
    voice = static_cast<uint8_t>(gender == 1 ? 29 + RandomInt(3) : 26 + RandomInt(3));
  }
  remark_timer = 0;
  remarked = 0;
  if (C_mission* m = PedMission()) m->use_areas.Add(&use_area);
}

void C_pedestrian::MakeProps() {
  Y3D_frame* neck = PedChild(model, "neck");
  if (neck) neck->SetScale(S_vector(1, 1, 1));
  // Police and armed figures get neither the rare head nor an umbrella.
  const bool plain =
      role != kPedestrianPolice && role != kPedestrianPoliceB && role != kPedestrianArmed;
  if (plain && RandomInt(kRareHeadChance) == 0 && neck) {
    head_prop = LoadPedProp("hlavapsa.y3d");
    if (head_prop) {
      // The rare head stands in for the figure's own, shrunk to nothing.
      neck->SetScale(S_vector(0.01f, 0.01f, 0.01f));
      head_prop->LinkTo(neck);
      head_prop->SetDir(S_vector(0, 0, 1), 0.0f);
      // The neck is shrunk to 0.01, so an offset of 10 comes out as 0.1 and the scale of 100 below
      // as 1.
      SetFramePos(head_prop, S_vector(0, 10, 10));
      head_prop->SetScale(S_vector(100, 100, 100));
    }
  }
  if (neck) neck->Update();

  // In the rain most people carry an umbrella.
  Y3D_scene* scene = PedScene();
  // Four in five of the plain figures get one while weather parameter 0 is not zero.
  if (scene && scene->GetWeatherParam(0) != 0 && RandomInt(5) != 0 && plain) {
    Y3D_frame* hand = PedChild(model, "r_hand");
    if (hand) hand_prop = LoadPedProp("9dest.y3d");
    if (hand_prop) {
      hand_prop->LinkTo(hand);
      SetFrameRot(hand_prop, S_quat::Make(S_vector(1, 0, 0), -kPedPi * 0.5f));
      SetFramePos(hand_prop, S_vector(0.093f, -0.013f, 0.346f));
      hand_prop->Update();
      Y3D_anim_set* set = nullptr;
      g_anim_cache.Get("destnik01.y3d", &set, nullptr, nullptr);
      if (set && anim) anim->PlayOverlay(set, 0.9f, 0.0f, 0);
      if (set) set->Release();
    }
  }
}

void C_pedestrian::PlaceModel() {
  SetFramePos(model, pos);
  model->SetDir(dir, 0.0f);
  // The world matrix must be up to date before the volume's centre and inverse are taken from it
  // below.
  model->Update();
  if (Y3D_scene* scene = PedScene()) scene->SetFrameSector(model, pos);
  anim_record.pos = pos;
  anim_record.dir = dir;
  volume.centre = model->GetWorldPos() + S_vector(0, 0.9f, 0);
  inv_world = model->GetWorldMatrix().Inverse();
}

void C_pedestrian::FileVolume() {
  volume.centre = model->GetWorldPos() + S_vector(0, 0.9f, 0);
  inv_world = model->GetWorldMatrix().Inverse();
  // Asked for again at each filing, since the mission's crowd actor may have changed since the
  // model was set up.
  volume.owner = PedCrowd();
  // A volume that already has a cell is not inserted a second time.
  if (C_collision_world* world = CollWorld(); world && !volume.cell) world->InsertObject(&volume);
  in_collision_world = 1;
}

void C_pedestrian::UnfileVolume() {
  if (volume.cell)
    if (C_collision_world* world = CollWorld()) world->RemoveObject(&volume);
  in_collision_world = 0;
}

void C_pedestrian::Despawn() {
  active = 0;
  if (model) {
    if (model->GetType() == Y3DFRAME_MODEL) static_cast<Y3D_model*>(model)->StopAnimation(0);
    model->SetOn(false);
  }
  if (anim) {
    anim->StopAll();
    // The player goes back to the pool for another record, so it must stop pointing at this one.
    anim->BindRecord(nullptr);
    anim = nullptr;
  }
  if (C_mission* m = PedMission(); m && model) m->DetachFrameEffect(model, 0);
  RemovePedestrianFromList(this);
  RemoveFromPedestrianGrid(this);
  UnfileVolume();
  if (C_mission* m = PedMission()) m->use_areas.Remove(&use_area);
  // Others may be looking at this neck, and the frame can be released below, so their pointers to
  // it are cleared first.
  if (Y3D_frame* neck = PedChild(model, "neck"))
    for (C_pedestrian* p : g_pedestrians)
      if (p->look_target == neck) p->look_target = nullptr;
  DropPedProp(head_prop);
  DropPedProp(hand_prop);
  // An owned record stops here, hidden but with its model, ready for the next Spawn. One without
  // owner goes on to delete itself, so no member may be touched after that.
  if (owner) {
    if (owner->active_count > 0) --owner->active_count;
    return;
  }
  ReleaseModel();
  delete this;
}

// ---- despawning rules ----

void C_pedestrian::SetOpacity(float value) {
  opacity = value;
  if (base_visual) base_visual->SetOpacity(value);
}

bool C_pedestrian::UpdateFade(int32_t dt_ms) {
  if (camera_distance_sq < kFullOpacityDistanceSq && opacity < 1.0f) SetOpacity(1.0f);
  if (fade == 0) return false;
  // fade is a rate per second: at 1 and a step of 250 ms the opacity rises by 0.25. Below zero the
  // figure despawns, and true tells the caller that the record may be gone.
  float o = opacity + static_cast<float>(fade) * static_cast<float>(dt_ms) * 0.001f;
  if (o > 1.0f) {
    o = 1.0f;
    fade = 0;
  } else if (o < 0.0f) {
    fade = 0;
    SetOpacity(0.0f);
    Despawn();
    return true;
  }
  SetOpacity(o);
  return false;
}

void C_pedestrian::UpdateSector(int32_t dt_ms) {
  const Y3D_frame* current = g_game ? g_game->GetCurrentSector() : nullptr;
  in_camera_sector = model && model->GetSector() == current ? 1 : 0;
  // The counter is unsigned, so a negative step is taken as 0 rather than wrapping round.
  if (in_camera_sector)
    out_of_sector_time = 0;
  else
    out_of_sector_time += static_cast<uint32_t>(std::max(dt_ms, 0));
}

bool C_pedestrian::DespawnTests() {
  if (spawn_grace > 0) return false;
  if (!owner && !in_camera_sector && out_of_sector_time > kOutOfSectorMs) {
    Despawn();
    return true;
  }
  // A fade-out already running is not started again. At 90 m the squared limit is 8100.
  if (fade >= 0 && camera_distance_sq > despawn_distance * despawn_distance) {
    // Outside the camera's sector the figure goes at once; inside it fades, and UpdateFade
    // despawns it when the opacity falls below zero.
    if (!in_camera_sector) {
      Despawn();
      return true;
    }
    fade = -1;
  }
  return false;
}

// ---- the global list ----

C_anim_player* AddPedestrianToList(C_pedestrian* p) {
  if (!p || std::find(g_pedestrians.begin(), g_pedestrians.end(), p) != g_pedestrians.end())
    return nullptr;
  g_pedestrians.push_back(p);
  // The pool grows with the list and is not cut when entries leave, so players are reused until
  // ClearPedestrians deletes them.
  while (g_pedestrian_anim_players.size() < g_pedestrians.size())
    g_pedestrian_anim_players.push_back(new C_anim_player);
  return g_pedestrian_anim_players[g_pedestrians.size() - 1];
}

void RemovePedestrianFromList(C_pedestrian* p) {
  auto it = std::find(g_pedestrians.begin(), g_pedestrians.end(), p);
  // An unlisted record is ignored, so the call may be repeated.
  if (it == g_pedestrians.end()) return;
  const size_t i = static_cast<size_t>(it - g_pedestrians.begin());
  const size_t last = g_pedestrians.size() - 1;
  // The last entry takes the place, and its player goes with it.
  g_pedestrians[i] = g_pedestrians[last];
  // With four entries, removing entry 1 puts player 3 there and leaves the freed player at place
  // 3, past the shortened list, where the next added record picks it up. Copying instead would
  // lose one player and list another twice.
  std::swap(g_pedestrian_anim_players[i], g_pedestrian_anim_players[last]);
  g_pedestrians.pop_back();
}

void SetPedestriansActive(bool on) {
  const uint8_t value = on ? 1 : 0;
  if (value == g_pedestrians_active) return;
  g_pedestrians_active = value;
  for (C_pedestrian* p : g_pedestrians)
    if (p->active && p->model) p->model->SetOn(on);
}

void ClearPedestrians() {
  ClearPedestrianGrid();
  g_pedestrians.clear();
  // No record is despawned here, and one still spawned would keep a pointer to a deleted player,
  // so spawned records have to go first.
  for (C_anim_player* player : g_pedestrian_anim_players) delete player;
  g_pedestrian_anim_players.clear();
}

void FreePedestrians() {
  // Despawning moves the last entry into the freed place. Going backwards, that entry has been
  // visited already, and the index is checked again in case the list shrank further.
  for (size_t i = g_pedestrians.size(); i-- > 0;)
    if (i < g_pedestrians.size() && g_pedestrians[i]->active) g_pedestrians[i]->Despawn();
}

float NearestPedestrianDistanceSq(const S_vector& point) {
  float best = 1e30f;
  for (const C_pedestrian* p : g_pedestrians)
    if (p->active && !p->dead) best = std::min(best, (p->pos - point).LengthSquared());
  return best;
}

// A dead or fleeing pedestrian no longer holds its claim, so another can be sent to the car.
bool IsCarAwaitedByPedestrian(const C_car* car) {
  for (const C_pedestrian* p : g_pedestrians)
    if (p->active && !p->dead && !p->fleeing && p->awaited_car == car) return true;
  return false;
}

void ForgetPedestrianActor(const C_actor* actor) {
  if (!actor) return;
  for (C_pedestrian* p : g_pedestrians) {
    if (p->awaited_car == actor) p->awaited_car = nullptr;
    if (p->hitting_car == actor) p->hitting_car = nullptr;
    // look_target holds a frame, not an actor, so it is compared with the actor's frame.
    if (actor->GetFrame() && p->look_target == actor->GetFrame()) p->look_target = nullptr;
  }
  // Records that are not walking keep no car either.
  for (C_actor* a : g_actor_list) {
    C_traffic_person* population = AsTrafficPerson(a);
    if (!population || !population->records) continue;
    for (int32_t i = 0; i < population->total; ++i) {
      C_pedestrian& p = population->records[static_cast<size_t>(i)];
      if (p.awaited_car == actor) p.awaited_car = nullptr;
      if (p.hitting_car == actor) p.hitting_car = nullptr;
    }
  }
}

void ResetPedestrianGlobals() {
  ClearPedestrians();
  g_pedestrian_density = 1.0f;
  g_pedestrian_police_factor = 1.0f;
  g_pedestrians_active = 0;
  g_pedestrian_talk_timer = 0;
  g_pedestrian_danger_point = S_vector(0, 0, 0);
  g_horn_level = 0.0f;
  g_board_car_timer = kBoardCarPeriodMs;
  g_first_spawn_pass = 1;
  g_in_taxi = 0;
  g_taxi_hail_timer = 0;
}

// ---- the stopped-car boarding pass ----

namespace {

bool CarTakenByHuman(const C_car* car) {
  C_mission* m = PedMission();
  if (!m) return false;
  for (C_actor* a : m->active_actors) {
    const C_human* h = AsHuman(a);
    // A car that is merely a human's pending vehicle counts as taken too.
    if (h && (h->car.vehicle == car || h->car.pending_vehicle == car)) return true;
  }
  return false;
}

uint32_t BoardCarClassMask(C_car* car) {
  const uint32_t id = g_game_tables.CarIdOfActor(car);
  return g_game_tables.GetCarParam(g_game_tables.GetCar(id).name);
}

// Distance of the point from the line through a along d (zero-length: 0).
float DistanceFromWalkLine(const S_vector& point, const S_vector& a, const S_vector& d) {
  const float len2 = d.LengthSquared();
  // Avoids a division by zero; the result 0 passes the caller's reach test.
  if (len2 < 1e-8f) return 0.0f;
  const S_vector to = point - a;
  // Takes away the part of the offset that runs along d. For an offset (3, 0, 4) and d (10, 0, 0)
  // the share is 0.3, which leaves (0, 0, 4) and a distance of 4. The line has no ends, so points
  // behind a count as well.
  const S_vector off = to - d * (to.Dot(d) / len2);
  return off.Length();
}

void PutPathPointOnGround(S_vector& p) {
  const S_vector from = p + S_vector(0, 1.0f, 0);
  // The probe starts 1 m above the point and so finds ground down to 2 m below it; without a hit
  // the point stays as it was.
  const S_vector down(0, -3.0f, 0);
  S_vector hit, normal;
  if (CollTestLine(&from, &down, &hit, &normal, kCollNoObjects, 0))
    p = hit + S_vector(0, 0.01f, 0);
}

}  // namespace

void PedestriansBoardStoppedCars() {
  if (!g_pedestrians_active) return;
  const std::vector<S_traffic_slot*>& stopped = GetStoppedTrafficCars();
  for (size_t i = g_pedestrians.size(); i-- > 0;) {
    C_pedestrian* p = g_pedestrians[i];
    // Only owned, living pedestrians that neither flee nor already wait for a car are considered.
    if (!p->active || p->dead || p->fleeing || !p->owner || p->awaited_car || !p->model) continue;
    const uint32_t mask = g_game_tables.GetPlayerValue(PedModelFileTail(p->model));
    C_car* best = nullptr;
    float best_d = 1e30f;
    for (size_t k = stopped.size(); k-- > 0;) {
      C_car* car = stopped[k]->car;
      // The car's class mask must share a bit with the value kept for the pedestrian's model file,
      // and its time since the mark must exceed 15 seconds.
      if (!car || !(BoardCarClassMask(car) & mask) || car->TimeSinceMark() <= kBoardStandMs)
        continue;
      // A claim made earlier in this same pass counts here too, so two pedestrians are not sent to
      // one car.
      if (CarTakenByHuman(car) || IsCarAwaitedByPedestrian(car)) continue;
      S_vector at;
      car->GetWorldPos(&at);
      const float d = (at - p->pos).LengthSquared();
      // The car must be within 20 m and in the half of the plane the figure faces, less than 90
      // degrees off its heading.
      if (!(d < kBoardReachSq) || (at - p->pos).AngleTo(p->dir) >= kPedPi * 0.5f) continue;
      if (d < best_d) {
        best_d = d;
        best = car;
      }
    }
    if (!best) continue;
    S_vector at;
    best->GetWorldPos(&at);
    const S_vector here = p->model->GetWorldPos();
    // Measured from the line towards the current target, so that a car far to the side of the way
    // is left alone.
    if (DistanceFromWalkLine(at, here, p->target - here) > kBoardLineReach) continue;
    S_vector door[2];
    // Nothing has been written to the record so far, so a failure leaves it walking as before and
    // a later pass may try again.
    if (!best->GetSeatPoints(0, &door[0], &door[1], true)) continue;
    p->path_points[0] = door[0];
    p->path_points[3] = door[1];
    p->awaited_car = best;
    // Round the car's nearer end to the door.
    S_vector c[4];
    best->GetCorners(0.5f, c);
    // The corners are brought into world space, so they can be compared with the pedestrian's
    // position.
    if (Y3D_frame* f = best->GetFrame())
      for (S_vector& corner : c) corner = corner * f->GetWorldMatrix();
    if ((c[0] - p->pos).LengthSquared() < (c[2] - p->pos).LengthSquared()) {
      p->path_points[2] = c[1];
      p->path_points[1] = c[0];
    } else {
      p->path_points[2] = c[3];
      p->path_points[1] = c[2];
    }
    p->path_mode = 3;
    p->to_node_after_path = 0;
    // Points 0 to 2 are set on the ground; point 3 keeps the height that GetSeatPoints gave.
    for (int k = 0; k < 3; ++k) PutPathPointOnGround(p->path_points[k]);
    // Picks the next target from the path, so the points, path_mode and awaited_car have to be set
    // before it.
    p->NextWaypoint();
  }
}
