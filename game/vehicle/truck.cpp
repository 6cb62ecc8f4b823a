// The truck: its tagged model frames, its riders and its late step; the rest
// of the truck is that of a car.
#include "game/vehicle/truck.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/framework/vector_helpers.h"
#include "game/human/human.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"
#include "platform/y3d_frame.h"

namespace {

constexpr float kTruckTwoPi = 6.283185f;
constexpr char kTruckBurntModel[] = "ohorelec01.y3d";

C_collision_world* TruckCollisionWorld() {
  // Null outside a mission, so callers need a path that works without a collision world.
  C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  return mission ? &mission->collision_world : nullptr;
}

// The frame's rotation as initial ⊗ turn, normalised, and the frame updated.
void TruckTurnFrame(Y3D_frame* frame, const S_quat& initial, const S_vector& axis, float angle) {
  // The turn starts from the stored initial rotation, not the present one, so repeated calls do
  // not add up or drift.
  S_quat q = initial * S_quat::Make(axis, angle);
  q.Normalize();
  SetFrameRot(frame, q);
  frame->Update();
}

// The axis a "~C" tag's letter names; none for another character.
bool TruckAxisOf(char c, S_vector& axis) {
  switch (c) {
    case 'X':
    case 'x': axis = S_vector(1.0f, 0.0f, 0.0f); return true;
    case 'Y':
    case 'y': axis = S_vector(0.0f, 1.0f, 0.0f); return true;
    case 'Z':
    case 'z': axis = S_vector(0.0f, 0.0f, 1.0f); return true;
    default: return false;
  }
}

}  // namespace

C_truck::C_truck() { subtype = kTruckSubtype; }

C_truck::~C_truck() {
  // A truck that never ended its mission still leaves no deck box filed.
  ReleaseDeck();
  riders.clear();
}

// ---- riders ----

void C_truck::AddRider(C_human* human) {
  if (human && std::find(riders.begin(), riders.end(), human) == riders.end())
    riders.push_back(human);
}

void C_truck::RemoveRider(C_human* human) {
  for (size_t i = riders.size(); i-- > 0;) {
    if (riders[i] != human) continue;
    riders[i] = riders.back();
    riders.pop_back();
    return;
  }
}

void C_truck::ForgetRider(const C_actor* actor) {
  // Only the pointers are dropped; nothing is moved back to the grid here. The deck boxes stay,
  // since their owner is the truck.
  std::erase_if(riders, [&](const C_human* h) { return static_cast<const C_actor*>(h) == actor; });
  std::erase_if(rider_volumes, [&](const S_coll_volume* v) { return v->owner == actor; });
}

// ---- the model's tagged frames ----

void C_truck::ScanModelFrames(Y3D_frame* model) {
  if (model) ScanFrame(model);
}

void C_truck::ScanFrame(Y3D_frame* f) {
  const char* raw = f->GetName();
  const std::string name = raw ? raw : "";

  // The tags are looked for independently, so one frame can enter several lists. The random phase
  // keeps flaps from moving in step.
  if (name.find("~E") != std::string::npos)
    flap_parts.push_back({f, RandomFloat() * kTruckTwoPi, f->rot});

  if (size_t at = name.find("~C"); at != std::string::npos) {
    S_truck_shake_part part;
    part.frame = f;
    // The number follows the letters and ends at the next '~' or the end of the name. "~CX15~E"
    // slides along x by 15 * 0.001 = 0.015 m; "~CRZ2" turns about z by 2 * 0.01745 = 0.0349
    // radians.
    size_t number = at + 3;  // after the character that follows "~C"
    const char c = at + 2 < name.size() ? name[at + 2] : '\0';
    if (c == 'R' || c == 'r') {
      part.mode = 1;
      const char a = at + 3 < name.size() ? name[at + 3] : '\0';
      // Any other letter turns about y.
      if (!TruckAxisOf(a, part.axis)) part.axis = S_vector(0.0f, 1.0f, 0.0f);
      number = at + 4;
    } else if (S_vector letter_axis; TruckAxisOf(c, letter_axis)) {
      // Random shares on the other two axes keep parts with the same letter from all sliding along
      // the same line. A character that names no axis leaves the default (1, 1, 1).
      const float r1 = RandomFloat() * 0.4f;
      const float r2 = RandomFloat() * 0.4f;
      if (letter_axis.x > 0.0f)
        part.axis = S_vector(1.0f, r1, r2);
      else if (letter_axis.y > 0.0f)
        part.axis = S_vector(r1, 1.0f, r2);
      else
        part.axis = S_vector(r1, r2, 1.0f);
    }
    std::string digits;
    if (number < name.size()) digits = name.substr(number, name.find('~', number) - number);
    // An empty text converts to 0, so a tag without a number gives a part that stays still.
    const float value = static_cast<float>(std::atof(digits.c_str()));
    part.amplitude = part.mode == 1 ? value * 0.01745f : value * 0.001f;
    part.phase = RandomFloat() * kTruckTwoPi;
    // The modelled pose is the base of each animation step and what GameDone restores.
    part.initial_pos = f->pos;
    part.initial_rot = f->rot;
    shake_parts.push_back(part);
  }

  if (name.find("~DCS") != std::string::npos) {
    rider_flag = 1;
    rider_pos = f->pos;
    rider_dir = f->GetDir();
    rider_dir.Normalize();
  }

  if (name.find("~DCC") != std::string::npos && f->GetType() == Y3DFRAME_DUMMY) {
    deck_made = 1;
    S_truck_deck_volume deck;
    deck.frame = f;
    // The matrix holds rotation and position only, with the translation in row 3. The frame's
    // scale is therefore multiplied into the box corners below.
    deck.local_matrix = std::make_unique<S_matrix>(f->rot.RotationMatrix());
    deck.local_matrix->m[3][0] = f->pos.x;
    deck.local_matrix->m[3][1] = f->pos.y;
    deck.local_matrix->m[3][2] = f->pos.z;
    deck.inverse_matrix = std::make_unique<S_matrix>(deck.local_matrix->Inverse());
    // The volume and both matrices live on the heap because the volume points at the matrices and
    // the collision list points at the volume. Those addresses must survive the growth of
    // deck_volumes.
    deck.volume = std::make_unique<S_coll_volume>();
    S_coll_volume& v = *deck.volume;
    v.shape = kVolumeOrientedBox;
    v.frame = f;
    v.kind_bits = 0;
    v.centre = f->pos;
    const S_vector& s = f->scale;
    v.box_min = S_vector(f->box.min.x * s.x, f->box.min.y * s.y, f->box.min.z * s.z);
    v.box_max = S_vector(f->box.max.x * s.x, f->box.max.y * s.y, f->box.max.z * s.z);
    v.radius = std::max(v.box_min.Length(), v.box_max.Length());
    v.local_to_world = deck.local_matrix.get();
    v.world_to_local = deck.inverse_matrix.get();
    v.owner = this;
    // Taken before the move, which leaves deck.volume null.
    S_coll_volume* volume = deck.volume.get();
    deck_volumes.push_back(std::move(deck));
    if (C_collision_world* world = TruckCollisionWorld())
      world->MoveObjectToList(volume, rider_volumes);
    else
      rider_volumes.push_back(volume);
  }

  // When several "~DCS" frames exist, the one scanned last sets the rider spot; among siblings
  // that is the one with the lowest index.
  for (int32_t i = static_cast<int32_t>(f->NumChildren()); i-- > 0;)
    if (Y3D_frame* child = f->GetChild(i)) ScanFrame(child);
}

// ---- mission start and end ----

void C_truck::GameInit() {
  C_car::GameInit();
  // Emptying the lists first keeps a repeated start from adding the same frames twice. ReleaseDeck
  // must also run before the scan, because it resets deck_made, which the scan sets.
  shake_parts.clear();
  flap_parts.clear();
  rider_flag = 0;
  ReleaseDeck();
  riders.clear();
  if (frame) ScanModelFrames(frame);
  if (!shake_parts.empty() || !flap_parts.empty() || rider_flag || deck_made)
    dbgPrintf("C_truck::GameInit(%s): %zu shake parts, %zu flaps, %s, %zu deck boxes",
              frame->GetName(), shake_parts.size(), flap_parts.size(),
              rider_flag ? "a rider spot" : "no rider spot", deck_volumes.size());
}

void C_truck::ReleaseDeck() {
  // Makes a second call do nothing, as when the destructor follows GameDone.
  if (deck_volumes.empty() && rider_volumes.empty() && !deck_made) return;
  C_collision_world* world = TruckCollisionWorld();
  for (size_t i = deck_volumes.size(); i-- > 0;) {
    S_coll_volume* volume = deck_volumes[i].volume.get();
    if (world) {
      // The box is taken from the deck list to the grid and then out of the world, all before
      // deck_volumes frees it; otherwise the world would keep a pointer to freed memory.
      world->MoveObjectToGrid(volume, rider_volumes);
      world->RemoveObject(volume);
    }
    // Without a collision world this is what takes the box off the list.
    std::erase(rider_volumes, volume);
  }
  deck_volumes.clear();
  rider_volumes.clear();
  deck_made = 0;
}

void C_truck::GameDone() {
  for (size_t i = shake_parts.size(); i-- > 0;) {
    const S_truck_shake_part& part = shake_parts[i];
    SetFramePos(part.frame, part.initial_pos);
    SetFrameRot(part.frame, part.initial_rot);
    part.frame->Update();
  }
  shake_parts.clear();
  for (size_t i = flap_parts.size(); i-- > 0;) {
    SetFrameRot(flap_parts[i].frame, flap_parts[i].initial_rot);
    flap_parts[i].frame->Update();
  }
  flap_parts.clear();
  // The riders' own volumes go back to the grid before the deck list goes,
  // and their rides end: nothing is left pointing into the list or the truck.
  C_collision_world* world = TruckCollisionWorld();
  // Counting down lets an entry leave the list without disturbing the ones still to be visited.
  // The truck's own boxes are skipped and left to ReleaseDeck.
  for (size_t i = rider_volumes.size(); i-- > 0;) {
    S_coll_volume* volume = rider_volumes[i];
    if (volume->owner == this) continue;
    if (world)
      world->MoveObjectToGrid(volume, rider_volumes);
    else
      rider_volumes.erase(rider_volumes.begin() + static_cast<std::ptrdiff_t>(i));
  }
  for (C_human* rider : riders)
    if (rider->car.vehicle == this) rider->car.vehicle = nullptr;
  riders.clear();
  ReleaseDeck();
  C_car::GameDone();
}

// ---- the late step ----

template <class Dir, class Damage>
void C_truck::ThrowOffRiders(Dir dir_of, Damage damage_of, bool burnt) {
  for (size_t left = riders.size(); left-- > 0 && !riders.empty();) {
    // The front is read afresh each round, because the fall may already have taken the previous
    // rider off the list. The starting count ends the loop even if riders are added meanwhile.
    C_human* rider = riders.front();
    S_vector d = dir_of();
    // A quarter turn about y makes the rider fall to the side: forward (0, 0, 1) becomes (1, 0,
    // 0), and the coin toss below sends about half to the opposite side.
    d = S_vector(d.z, d.y, -d.x);
    if (RandomInt(2) == 0) d = -d;
    if (burnt) rider->ChangeModel(kTruckBurntModel, false);
    rider->FallFromTruck(d, damage_of(rider));
    // A rider the fall left on the list is dropped from it here.
    if (!riders.empty() && riders.front() == rider) RemoveRider(rider);
  }
}

void C_truck::UpdateLate(int32_t dt_ms) {
  Y3D_frame* model = vehicle.model;
  auto forward = [&] {
    // The model's z axis is its forward direction; without a model the actor's own direction
    // stands in.
    S_vector d = model ? model->GetWorldMatrix().GetRow(2) : dir;
    d.Normalize();
    return d;
  };

  // 1. Riders burn in the frame in which the truck will explode.
  if (!riders.empty() && !dead && damage.burning && !g_car_explosion_block && !owns_model &&
      static_cast<uint32_t>(damage.burn_timer) + static_cast<uint32_t>(dt_ms) >
          static_cast<uint32_t>(damage.burn_limit))
    ThrowOffRiders(
        forward, [](C_human* h) { return h->live[1]; }, true);

  // 2. The car's own late step (it may explode the truck).
  C_car::UpdateLate(dt_ms);

  // 3. What the seats took reaches the deck.
  if (damage.passenger_damage > 0.1f) {
    // Working on a copy keeps the loop steady if a hit changes the riders list.
    const std::vector<C_human*> deck = riders;
    for (size_t i = deck.size(); i-- > 0;) {
      const S_vector at = deck[i]->pos;
      deck[i]->Hit(0, &dir, &at, &dir, damage.passenger_damage, nullptr, 5, nullptr);
    }
  }

  // 4. A tipped truck throws everybody off.
  S_vehicle_motion_state& m = vehicle.motion;
  // 0.785 radians is about 45 degrees between the truck's up axis and the vertical.
  if (deck_made && m.axis_up.AngleTo(S_vector(0.0f, 1.0f, 0.0f)) > 0.785f) {
    // Below a speed of 0.1 the velocity hardly gives a direction, so the truck's forward axis is
    // used.
    auto direction = [&] { return m.speed >= 0.1f ? m.velocity : forward(); };
    // The damage starts at 0 for a speed of 3 and grows by 3.6 per unit above it: a speed of 8
    // gives 5 * 3.6 = 18.
    const float hurt = m.speed > 3.0f ? (m.speed - 3.0f) * 3.6f : 0.0f;
    ThrowOffRiders(
        direction, [&](C_human*) { return hurt; }, false);
  }

  // 5. The parts move only where they can be seen, at the highest detail.
  if (in_current_sector && g_game && g_game->GetOptions().detail_level1 >= 2) AnimateParts(dt_ms);
}

void C_truck::AnimateParts(int32_t dt_ms) {
  const S_vector z_axis(0.0f, 0.0f, 1.0f);
  const S_vehicle_drive_state& d = vehicle.drive;
  // With the engine off the flaps hang at -90 degrees, while the shaking parts stay where the last
  // step left them.
  if (!vehicle.sounds.engine_running) {
    for (size_t i = flap_parts.size(); i-- > 0;)
      TruckTurnFrame(flap_parts[i].frame, flap_parts[i].initial_rot, z_axis, -1.570796f);
    return;
  }
  const float span = d.max_revs - d.idle_revs;
  // The inner maximum keeps the upper bound from falling below the lower one, which std::clamp
  // requires. With idle at 10, maximum at 90 and revs at 50, ratio is 40 / 80 = 0.5; without a
  // positive span it is 0.
  const float over_idle = std::clamp(d.engine_revs - d.idle_revs, 0.0f, std::max(span, 0.0f));
  const float ratio = span > 0.0f ? over_idle / span : 0.0f;
  const float dt = static_cast<float>(dt_ms);
  // The phase advances by 0.04 radians per millisecond at idle and 0.06 at full revolutions, so a
  // 10 ms step adds 0.4 to 0.6.
  const float step = (ratio * 0.02f + 0.04f) * dt;
  for (size_t i = shake_parts.size(); i-- > 0;) {
    S_truck_shake_part& part = shake_parts[i];
    part.phase += step;
    if (part.phase > kTruckTwoPi) part.phase -= kTruckTwoPi;
    // Higher revolutions shake faster but less far: an amplitude of 0.015 swings by 0.015 at idle
    // and 0.0075 at full revolutions.
    const float s = (1.0f - ratio * 0.5f) * std::sin(part.phase) * part.amplitude;
    if (part.mode == 0) {
      SetFramePos(part.frame, part.initial_pos + part.axis * s);
      part.frame->Update();
    } else if (part.mode == 1) {
      TruckTurnFrame(part.frame, part.initial_rot, part.axis, s);
    }
  }
  for (size_t i = flap_parts.size(); i-- > 0;) {
    S_truck_flap_part& flap = flap_parts[i];
    flap.phase += dt * 0.006f;
    if (flap.phase > kTruckTwoPi) flap.phase -= kTruckTwoPi;
    // At idle the flap beats between -1.5708 and -0.5708 radians, twice per phase turn because of
    // the absolute value. The factor shrinks to 0 at full revolutions, where the flap stands still
    // in its modelled pose.
    const float angle = (1.0f - ratio) * (std::fabs(std::sin(flap.phase)) - 1.570796f);
    TruckTurnFrame(flap.frame, flap.initial_rot, z_axis, angle);
  }
}
