// A rider's own steps: animation, walking and turning on the spot, panic and
// death, and its box volume in the collision world.
#include "game/rail/rail_rider.h"

#include <cctype>
#include <cmath>
#include <string>

#include "game/framework/vector_helpers.h"
#include "game/rail/railway.h"
#include "platform/y3d_frame.h"

// Turns a rider's wanted step into movement and pictures. WalkTo and TurnTo change the model's
// place and facing and set wanted_anim; UpdateAnimation then starts that row of the table when it
// differs from current_anim. Panic and Kill switch the state, choose a row and call
// UpdateAnimation themselves. The box volume points at the model's matrix and at the rider's own
// inverse, so it has to leave the collision world before either goes away. The table is indexed by
// row number, so its rows must stay in the order of the first column.
const S_rider_anim g_rider_anims[kRiderAnimCount] = {
    {0, "breath1.y3d", 0, 0},
    {1, "walk1.y3d", 0, 0},
    {2, "salina nastup.y3d", 1, 1},
    {3, "salina vystup.y3d", 1, 1},
    {4, "x sed1.Y3D", 0, 0},
    {5, "right1.y3d", 0, 0},
    {6, "left1.y3d", 0, 0},
    {7, "smrt stoj zada A.Y3D", 0, 1},
    {8, "smrt stoj bricho A.y3d", 0, 1},
    {9, "smrt stoj hlava otocka.y3d", 0, 1},
    {10, "smrt stoj bricho C.Y3D", 0, 1},
    {11, "smrt stoj zada B.Y3D", 0, 1},
    {12, "x smrt zidle01.Y3D", 0, 1},
    {13, "x smrt zidle02.Y3D", 0, 1},
    {14, "salindriver.Y3D", 0, 0},
    {15, "x sed panika01.Y3D", 0, 0},
    {16, "x sed panika02.Y3D", 0, 0},
    {17, "panika stoj stativ01a.Y3D", 0, 1},
    {18, "panika stoj stativ01b.Y3D", 0, 1},
    {19, "panika stoj stativ01c.Y3D", 0, 1},
    {20, "panika stoj stativ02a.Y3D", 0, 1},
    {21, "panika stoj stativ02b.Y3D", 0, 1},
    {22, "panika stoj stativ02c.Y3D", 0, 1},
    {23, "StrojTramSmrt.Y3D", 0, 1},
    {24, "StrojTramSmrt02.Y3D", 0, 1},
    {25, "ZenSalsez02.Y3D", 0, 1},
    {26, "ZenSalsez01.Y3D", 0, 1},
};

namespace {

S_vector RiderFlat(S_vector v) {
  v.y = 0.0f;
  RailNormalise(v);
  return v;
}

float RiderFlatAngle(const S_vector& from, const S_vector& to) {
  return AngleBetween2D(S_vector2(from), S_vector2(to));
}

}  // namespace

void C_rail_rider::UpdateAnimation(int32_t dt_ms) {
  // The range test guards the table lookup. An index outside it starts nothing, though
  // current_anim still takes the value at the end.
  if (wanted_anim != current_anim && player && wanted_anim >= 0 && wanted_anim < kRiderAnimCount) {
    const S_rider_anim& a = g_rider_anims[wanted_anim];
    S_play_params p;
    p.file = a.file;
    p.once = a.once;
    p.fade_rate = 4.0f;
    p.start_fraction = 0.0f;
    // Climbing clips move the figure by their own motion track. The walk row has 0 here because
    // WalkTo moves the model itself.
    p.use_motion = a.climb;
    p.load_motion = a.climb;
    p.continue_motion = 1;
    p.notify = -1;
    player->Play(p);
  }
  // With nothing running there is no end to wait for (a motion that did not
  // load would otherwise hold the rider on the steps for good).
  if (player) {
    if (!player->IsBusy())
      busy = 0;
    else if (player->Update(dt_ms) & 1)
      busy = 0;
  }
  if (model) {
    model->Tick(dt_ms);
    model->Update();
  }
  current_anim = wanted_anim;
}

bool C_rail_rider::WalkTo(const S_vector& to, int32_t dt_ms) {
  const S_vector at = model->GetPos();
  const S_vector v = to - at;
  const float d = v.Length();
  // Within a centimetre counts as arrived, which also keeps the division by d below away from
  // zero.
  if (d < 0.01f) {
    wanted_anim = kRiderAnimStand;
    return false;
  }
  const S_vector u = v / d;
  S_vector facing = model->GetDir();
  const float a = RiderFlatAngle(facing, u);
  const float s = kRiderTurnSpeed * static_cast<float>(dt_ms) / 1000.0f;
  // More than 2 degrees off, the rider turns on the spot and does not advance in this call.
  if (std::fabs(a) > kRiderAimTolerance) {
    wanted_anim = a > 0.0f ? kRiderAnimTurnRight : kRiderAnimTurnLeft;
    // A full step must not swing past the target. In a 40 ms tick s is 0.08 rad, so an error of
    // 0.05 snaps to the heading at once and walking starts on the next call.
    if (std::fabs(a) >= s) {
      RotateYFlat(facing, a > 0.0f ? s : -s);
    } else {
      facing = RiderFlat(u);
      wanted_anim = kRiderAnimWalk;
    }
    model->SetDir(facing, 0.0f);
    return true;
  }
  wanted_anim = kRiderAnimWalk;
  // A short tick can turn less than the tolerance: at 10 ms s is 0.02 rad, so an error of 0.03 is
  // worked off while walking.
  if (std::fabs(a) < s)
    facing = RiderFlat(u);
  else
    RotateYFlat(facing, a > 0.0f ? s : -s);
  model->SetDir(facing, 0.0f);
  const float w = kRiderWalkSpeed * static_cast<float>(dt_ms) / 1000.0f;
  // A step that would reach or pass the target lands exactly on it: at 40 ms w is 0.068 m.
  if (w < d) {
    SetFramePos(model, at + u * w);
    return true;
  }
  SetFramePos(model, to);
  wanted_anim = kRiderAnimStand;
  return false;
}

bool C_rail_rider::TurnTo(const S_vector& direction, int32_t dt_ms) {
  S_vector facing = model->GetDir();
  const float a = RiderFlatAngle(facing, direction);
  wanted_anim = a > 0.0f ? kRiderAnimTurnRight : kRiderAnimTurnLeft;
  const float h = kRiderTurnSpeed * static_cast<float>(dt_ms) / 1000.0f;
  // The last step takes the direction as given instead of overshooting. With 100 ms ticks h is 0.2
  // rad, so a turn of 0.5 goes 0.2, 0.2, then snaps over the last 0.1.
  if (std::fabs(a) < h) {
    model->SetDir(direction, 0.0f);
    wanted_anim = kRiderAnimStand;
    return false;
  }
  RotateYFlat(facing, a > 0.0f ? h : -h);
  model->SetDir(facing, 0.0f);
  return true;
}

void C_rail_rider::Panic(uint32_t duration_ms) {
  // A rider already in panic has a state above this range, so a second call cannot overwrite
  // saved_state with a panic state.
  if (state < kRiderToAisle || state > kRiderLeaveCar) return;
  if (state == kRiderSeated) {
    state = kRiderSeatedPanic;
    wanted_anim = 15 + RandomInt(2);
  } else {
    // Kill reads saved_state back to learn which step the panic interrupted.
    saved_state = state;
    saved_anim = current_anim;
    state = kRiderStandingPanic;
    wanted_anim = 17 + RandomInt(6);
  }
  timer_limit = duration_ms;
  timer = 0;
  // A tick of 1 ms starts the chosen clip now instead of at the rider's next update.
  UpdateAnimation(1);
}

void C_rail_rider::Kill(C_railway& train) {
  // The panic state hides the real step, and the switch needs that step to decide whether the
  // train's rider count goes down.
  if (state == kRiderStandingPanic) state = saved_state;
  switch (state) {
    // A rider not yet counted (state 0) takes nobody else's count away.
    case kRiderWalkToEntry:
    case kRiderFaceCar:
    case kRiderClimbIn:
    case kRiderWalkIn:
    case kRiderJoinCar:
    case kRiderStandUp:
    case kRiderToDoor:
    case kRiderFaceDoor:
    case kRiderClimbOut:
    case kRiderWalkOut:
    case kRiderLeaveCar:
    case kRiderStepOff:
      train.RemoveRider();
      [[fallthrough]];
    case kRiderChooseEntry:
    case kRiderToAisle:
    case kRiderAlongAisle:
    case kRiderToPlace: wanted_anim = 7 + RandomInt(5); break;
    case kRiderSeated:
    case kRiderSeatedPanic: wanted_anim = 12 + RandomInt(2); break;
    case kRiderDriver: wanted_anim = 23 + RandomInt(2); break;
    default: break;
  }
  state = kRiderDying;
  UpdateAnimation(1);
}

void C_rail_rider::CreateVolume(C_railway& train) {
  if (!model) return;
  // The bounds have to be fresh before the box and sphere are copied from the model.
  model->UpdateHRBoundVol();
  const S_matrix& world = model->GetWorldMatrix();
  volume = std::make_unique<S_coll_volume>();
  S_coll_volume& v = *volume;
  v.shape = kVolumeOrientedBox;
  v.kind_bits = 1;
  v.frame = model;
  v.owner = &train;
  v.box_min = model->hr_box.min;
  v.box_max = model->hr_box.max;
  v.radius = model->hr_sphere.radius;
  v.centre = model->hr_sphere.centre * world;
  inverse = world.Inverse();
  // Both matrices are held by address: the model must outlive the volume, and the rider may not
  // move in memory.
  v.local_to_world = &model->world_matrix;
  v.world_to_local = &inverse;
  if (C_collision_world* w = CollWorld()) w->InsertObject(&v);
}

void C_rail_rider::UpdateVolume() {
  if (!volume || !model) return;
  const S_matrix& world = model->GetWorldMatrix();
  // The volume reads the model's matrix through its pointer, so just the derived centre and
  // inverse are refreshed here.
  volume->centre = model->hr_sphere.centre * world;
  inverse = world.Inverse();
  if (C_collision_world* w = CollWorld()) w->UpdateObject(volume.get());
}

void C_rail_rider::ReleaseResources() {
  player.reset();
  if (!volume) return;
  // The world holds a raw pointer to the volume, so removal comes before the reset; a volume in no
  // cell has nothing to be removed from.
  if (C_collision_world* w = CollWorld(); w && volume->cell) w->RemoveObject(volume.get());
  volume.reset();
}

bool C_rail_rider::HasAltSeatPose() const {
  Y3D_frame* back = model ? model->FindChildFrame("back1") : nullptr;
  if (!back) return false;
  std::string text = back->GetUserText();
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Four characters are the minimum and case is ignored: "b123" passes, "b1" does not.
  return text.size() > 3 && text[0] == 'B';
}

int32_t C_rail_rider::SeatedAnimation() const {
  return HasAltSeatPose() ? 25 + RandomInt(2) : kRiderAnimSit;
}
