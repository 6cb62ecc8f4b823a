// The vehicle's life in the world: entering and leaving the mission, moves of
// its model frame by others (scripts, repairs, saves), restarts, and the
// body's volumes in the collision world.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/framework/actor_world.h"
#include "game/framework/resource_cache.h"
#include "game/navigation/collision_world.h"
#include "game/vehicle/car.h"
#include "game/vehicle/tyre_table.h"
#include "game/vehicle/vehicle.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_light.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_visual.h"

namespace {

// Null while there is no actor world, so callers test the result before they link or place a
// frame.
Y3D_scene* Scene() { return ActorWorld() ? ActorWorld()->ActorScene() : nullptr; }

// Copies the matrix and clears its translation, so the result turns directions without shifting
// them. ReadPlacement applies it to the body matrix and to its inverse, which gives the pair used
// to carry velocity and spin between world and body axes.
S_matrix RotationOnly(const S_matrix& m) {
  S_matrix r = m;
  r.SetPos(S_vector(0, 0, 0));
  return r;
}

// The largest distance of the box's corners from the body origin.
float CornerReach(const S_vector& lo, const S_vector& hi) {
  float best = 0.0f;
  // The three low bits of i pick the high or low bound for x, y and z, so 0 to 7 visit each corner
  // once: i = 1 is (hi.x, lo.y, lo.z) and i = 7 is hi itself. With lo (-1, -0.5, -2) and hi (1, 1,
  // 2.5) the farthest corner is hi, at the root of 8.25, about 2.87.
  for (int32_t i = 0; i < 8; ++i) {
    const S_vector c((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
    best = std::max(best, c.Length());
  }
  return best;
}

// The centre is written before the volume is handed over, so the insert works from the present
// position and not from the one the volume had when it was last filed. Without a collision world
// just the centre changes.
void InsertVolume(S_coll_volume& v, const S_vector& position) {
  v.centre = position;
  if (C_collision_world* w = CollWorld()) {
    w->InsertObject(&v);
    w->UpdateObject(&v);
  }
}

void RemoveVolume(S_coll_volume& v) {
  if (C_collision_world* w = CollWorld()) w->RemoveObject(&v);
}

// Wheel bits the placement clears: contact, skid, spin, platform and track.
constexpr uint32_t kPlacedWheelClear =
    kWheelTouching | kWheelSkidding | kWheelSpinning | kWheelPlatform | kWheelTrackOn;

// The particle timers start again: no batch is owed from before the move.
void ZeroPlacedParticleTimers(S_vehicle_visual_state& vs, std::vector<S_vehicle_wheel*>& wheels) {
  vs.smoke_timer = vs.exhaust_timer = 0;
  for (S_vehicle_wheel* w : wheels)
    if (w) w->particle_time = 0.0f;
}

}  // namespace

// Gives up both frames of each segment: LinkTo(nullptr) takes the frame out of the scene, then
// Release returns the vehicle's own reference, the one taken in CreateTrackSegments. The frame
// pointers are dead afterwards, which is why the ring is emptied at once. Null frames are passed
// over, and an empty ring is fine.
void ReleaseTrackRing(S_vehicle_wheel& w) {
  for (S_track_segment& seg : w.track_ring)
    for (Y3D_frame* f : {seg.frame, seg.joint}) {
      if (!f) continue;
      f->LinkTo(nullptr);
      f->Release();
    }
  w.track_ring.clear();
}

namespace {

// Zeroes the stored motion of a node and its spheres, then calls itself on the children, so the
// whole tree is covered to any depth. An empty list ends the recursion.
void ClearNodes(std::vector<S_vehicle_coll_node>& nodes) {
  for (size_t i = nodes.size(); i-- > 0;) {
    S_vehicle_coll_node& n = nodes[i];
    n.motion = S_vector(0, 0, 0);
    for (S_vehicle_coll_sphere& s : n.spheres) s.motion = S_vector(0, 0, 0);
    ClearNodes(n.children);
  }
}

}  // namespace

void ClearCollisionTree(std::vector<S_vehicle_coll_node>& nodes) { ClearNodes(nodes); }

// Derives the cached placement in motion from the model's world matrix: matrix, inverse, pure
// rotations, axes, position and centre of mass. The frame is the source and the cache follows, so
// callers that moved the model or changed its local transform call Update on it first. Without a
// model the cache keeps its old values.
void C_vehicle::ReadPlacement(bool full) {
  if (!model) return;
  S_vehicle_motion_state& m = motion;
  m.body_matrix = model->GetWorldMatrix();
  m.body_inverse = m.body_matrix.Inverse();
  m.body_rotation = RotationOnly(m.body_matrix);
  m.body_rotation_inverse = RotationOnly(m.body_inverse);
  // The rows of the body matrix are the body's right, up and forward axes in world space. Points
  // multiply from the left, so a local point times this matrix gives a world point.
  m.axis_right = m.body_matrix.GetRow(0);
  m.axis_up = m.body_matrix.GetRow(1);
  m.axis_forward = m.body_matrix.GetRow(2);
  m.position = m.body_matrix.GetPos();
  m.com_world = m.com_local * m.body_matrix;
  // The full form also records the frame the model hangs on, which LinkLampVisuals later needs as
  // parent, and has the scene choose the model's sector by the centre of mass. SyncFromFrame takes
  // the short form and leaves both as they are.
  if (!full) return;
  placement.model_parent = model->GetParent();
  if (Y3D_scene* scene = Scene()) scene->SetFrameSector(model, m.com_world);
}

// Rereads the cache from the frame and brings speed and direction back in line with the velocity
// vector, which itself is not changed. A standing car gets a zero direction, as dividing by its
// speed would give no usable vector.
void C_vehicle::SyncFromFrame() {
  ReadPlacement(false);
  motion.speed = motion.velocity.Length();
  motion.velocity_dir =
      motion.speed > 0.0f ? motion.velocity * (1.0f / motion.speed) : S_vector(0, 0, 0);
}

// Hangs the projectors and dynamic lights under the given parent, or detaches them when it is
// null. A lamp marked kLampOfPair is skipped in the first loop because the second one links the
// projector and light of the pair itself.
void C_vehicle::LinkLampVisuals(Y3D_frame* parent) {
  for (S_vehicle_light& lamp : lights.lights) {
    if (lamp.flags & kLampOfPair) continue;
    if (lamp.projector) lamp.projector->LinkTo(parent);
    if (lamp.dyn_light) lamp.dyn_light->LinkTo(parent);
  }
  for (S_light_pair& pair : lights.light_pairs) {
    if (pair.projector) pair.projector->LinkTo(parent);
    if (pair.dyn_light) pair.dyn_light->LinkTo(parent);
  }
}

// First half of a move: called before somebody changes the model frame, with AfterPlacement as the
// second half. It takes the lamps and volumes out of the world, stops the sounds and turns the
// motion into body axes. Calling it twice without AfterPlacement between would turn velocity and
// spin twice. Bit 0x2 hides the track segments and marks them unstarted; bit 0x1 ends the current
// tracks and unlinks the segments.
void C_vehicle::SyncToFrame(uint32_t flags) {
  for (S_vehicle_wheel* w : wheels) {
    if (!w) continue;
    if (flags & 0x2)
      for (S_track_segment& seg : w->track_ring) {
        seg.started = 0;
        if (seg.frame) seg.frame->SetOn(false);
      }
    if (flags & 0x1) {
      // The track is ended while its segment frames are still linked; the unlinking follows. The
      // ring keeps its entries and references, so AfterPlacement can link the same frames again.
      EndTyreTrack(*w);
      for (S_track_segment& seg : w->track_ring) {
        if (seg.frame) seg.frame->LinkTo(nullptr);
        if (seg.joint) seg.joint->LinkTo(nullptr);
      }
    }
  }
  // Held in body axes, the motion turns along with the car. A car driving at (0, 0, 10) along its
  // forward axis and then turned until that axis is (1, 0, 0) comes out of AfterPlacement with
  // (10, 0, 0). The cached rotation must still be the one from before the move here.
  motion.spin = motion.spin.RotateByMatrix(motion.body_rotation_inverse);
  motion.velocity = motion.velocity.RotateByMatrix(motion.body_rotation_inverse);
  LinkLampVisuals(nullptr);
  SetCollisions(false, false);
  StopSounds();
}

// Second half of a move, run once the model frame stands at its new place. It rereads the
// placement, turns the motion back into world axes, links the lamps and track segments again, and
// drops what belonged to the old spot: ground contact, pedals, horn and siren, particle timers.
// Both volumes are registered at the end, even if they were off before the move, so a caller that
// wants them off must say so afterwards, as LoadState does.
void C_vehicle::AfterPlacement() {
  if (!model) return;
  model->Update();
  ReadPlacement(true);
  // Needs the new rotation, so it comes after ReadPlacement. With the old one the motion would
  // keep its former world direction and the turn made in SyncToFrame would have no effect.
  motion.spin = motion.spin.RotateByMatrix(motion.body_rotation);
  motion.velocity = motion.velocity.RotateByMatrix(motion.body_rotation);
  Y3D_scene* scene = Scene();
  for (S_vehicle_wheel* w : wheels) {
    if (!w) continue;
    if (w->wheel_frame) w->centre = w->wheel_frame->GetWorldPos();
    // The contact point is taken straight below the wheel along the body's up axis: with a centre
    // at height 0.35, a radius of 0.35 and an upright car it lies at height 0. It is a starting
    // value, not a ground probe.
    w->contact_point = w->centre - motion.axis_up * w->radius;
    if (scene)
      for (S_track_segment& seg : w->track_ring) {
        if (seg.frame) seg.frame->LinkTo(scene->GetPrimarySector());
        if (seg.joint) seg.joint->LinkTo(scene->GetPrimarySector());
      }
    // The element touched before the move may be far away now, so the pointer is dropped together
    // with the contact flags. Lost, punctured and locked wheels keep those flags.
    w->contact_element = nullptr;
    w->flags &= ~kPlacedWheelClear;
  }
  sounds.handbrake_sound_latch = 0;
  controls.clutch_target = controls.clutch_pedal = 1.0f;
  drive.drive_contact = 0;
  controls.throttle[0] = controls.throttle[1] = 0.0f;
  sounds.horn_on = sounds.siren_on = 0;
  // The parent is the one ReadPlacement(true) has just recorded, so this cannot move above that
  // call.
  LinkLampVisuals(placement.model_parent);
  controls.ackermann_share = 0.0f;
  visuals.band_scroll_left = visuals.band_scroll_right = 0.0f;
  ZeroPlacedParticleTimers(visuals, wheels);
  UpdateWheelSpin(1.0f);
  SetCollisions(true, true);
  motion.keep_awake = 1;
  controls.brake = 0.0f;
}

// Puts the car back into a starting state where it stands, rolling forward at the given speed or
// standing still with the engine off at 0. Hubs return to their mounts and controls, drive and
// wheel contact are reset. Damage, lost wheels and punctures stay unless repair is set.
void C_vehicle::Restart(float speed, bool repair) {
  if (!model) return;
  model->Update();
  for (S_vehicle_wheel* w : wheels) {
    if (!w || !w->hub_frame) continue;
    // Steered hubs alone are turned back to straight ahead; the other hubs keep the rotation they
    // have and just return to their mount.
    if (w->flags & kWheelSteered) SetFrameRot(w->hub_frame, S_quat(1, 0, 0, 0));
    SetFramePos(w->hub_frame, w->mount);  // a locked frame keeps its place
    w->hub_frame->Update();
  }
  ReadPlacement(true);
  S_vehicle_motion_state& m = motion;
  drive.drive_contact = 0;
  m.spin = m.velocity = S_vector(0, 0, 0);
  m.skid_level = 0.0f;
  // A plain assignment, so all other state bits are dropped and not merely the awake bit added.
  m.state_flags = kVehicleAwake;
  controls.handbrake_held = 0.0f;
  m.keep_awake = 0;
  m.speed = 0.0f;
  drive.engine_revs = drive.engine_revs_prev = 0.0f;
  // With speed 10 and a forward axis of (0, 0, 1) the velocity becomes (0, 0, 10) and the
  // direction (0, 0, 1). Zero skips the block because the division by the length has no meaning
  // there.
  if (speed != 0.0f) {
    m.velocity = m.axis_forward * speed;
    m.velocity_dir = m.velocity * (1.0f / m.velocity.Length());
    m.speed = speed;
  }
  SetEngineOn(speed != 0.0f, true);
  drive.engine_load = 0.0f;
  drive.gear = drive.gear_requested = 1;
  controls.handbrake = 0.0f;
  controls.brake_held = 0.0f;
  drive.clutch = 1.0f;
  controls.steer_angle = controls.steer_target = 0.0f;
  controls.brake = 0.0f;
  sounds.stall_request = 0;
  drive.throttle_used[0] = drive.throttle_used[1] = 0.0f;
  sounds.horn_on = sounds.siren_on = 0;
  drive.shift_timer = 0.0f;
  controls.ackermann_share = 0.0f;
  for (size_t i = wheels.size(); i-- > 0;) {
    S_vehicle_wheel* w = wheels[i];
    if (!w) continue;
    if (w->wheel_frame) w->centre = w->wheel_frame->GetWorldPos();
    w->flags &= ~(kWheelTouching | kWheelSkidding | kWheelLocked | 0x40u | kWheelSpinning);
    if (repair) {
      wheel_state.flat_tyre_timer = 30000;
      // Without repair a lost or punctured wheel stays so through the restart. With it the flags
      // go and the wheel frame is shown again, since a lost wheel's frame may be hidden, as
      // LoadState does.
      w->flags &= ~(kWheelLost | kWheelPunctured);
      if (w->wheel_frame) w->wheel_frame->SetOn(true);
    }
    w->track_index = 0;
    w->extension = 0.0f;
    w->flags &= ~kWheelTrackOn;
    w->ground_velocity = w->roll_dir = S_vector(0, 0, 0);
    w->spin_angle = 0.0f;
    w->surface = 0;
    w->bump_period_a = w->bump_period_b = w->bump_offset = 0.0f;
    w->bump_distance = 1000.0f;
    w->contact_element = nullptr;
    w->spring_force = 0.0f;
  }
  controls.clutch_target = controls.clutch_pedal = 1.0f;
  // Keeps the automatic bit as it was and clears the rest, unlike GameInit, which sets the word to
  // automatic outright.
  drive.clutch_state &= kClutchAutomatic;
  m.heading_angle = 0.0f;
  if (repair) {
    RepairMechanics();
    RestoreBody(false);
  }
  sounds.handbrake_sound_latch = 0;
  LinkLampVisuals(placement.model_parent);
  controls.ackermann_share = 0.0f;
  visuals.band_scroll_left = visuals.band_scroll_right = 0.0f;
  ZeroPlacedParticleTimers(visuals, wheels);
  UpdateWheelSpin(1.0f);
  SetCollisions(true, true);
  sounds.engine_cutout = 0;
  m.keep_awake = 1;
  controls.brake = 0.0f;
  controls.throttle[0] = controls.throttle[1] = 0.0f;
}

// Describes the collision boxes anew from the binding's box and the corner pairs, without putting
// them into the world; SetCollisions does that. Position and model must be current, so GameInit
// calls ReadPlacement first.
void C_vehicle::BuildVolumes() {
  S_vehicle_placement_state& p = placement;
  // Volumes still filed (a car set up again) leave the grid first: made
  // anew, they would forget their cell while the grid still held them.
  RemoveVolume(p.main_volume);
  RemoveVolume(p.second_volume);
  for (S_coll_volume& v : p.special_volumes) RemoveVolume(v);
  auto fill = [&](S_coll_volume& v, const S_vector& lo, const S_vector& hi, uint32_t bits) {
    v = S_coll_volume{};
    v.shape = kVolumeOrientedBox;
    v.kind_bits = bits;
    v.frame = model;
    v.centre = motion.position;
    v.box_min = lo;
    v.box_max = hi;
    // The radius is measured from the body origin, not from the box's middle, because the centre
    // of the volume is the body position. The 0.1 is margin: a farthest corner at 2.87 gives a
    // radius of 2.97.
    v.radius = CornerReach(lo, hi) + 0.1f;
    // These point into the vehicle's own motion state, so the box follows whenever ReadPlacement
    // rewrites the matrices. The vehicle must therefore stay at its address while a volume is in
    // use. The centre is a copy and has to be refreshed separately.
    v.local_to_world = &motion.body_matrix;
    v.world_to_local = &motion.body_inverse;
    v.owner = p.actor;
  };
  // The body box is the CENTRE box of the binding.
  const S_vector shrink(0.1f, 0.1f, 0.1f);
  // The main box is pulled in by 0.1 on each side, so a width from -1 to 1 becomes -0.9 to 0.9.
  // The second box keeps the full size and reaches 0.5 further down. The special boxes below take
  // their corners as given.
  fill(p.main_volume, box_min + shrink, box_max - shrink, 0x201);
  fill(p.second_volume, S_vector(box_min.x, box_min.y - 0.5f, box_min.z), box_max, 0x202);
  p.special_volumes.clear();
  p.special_volume_refs.clear();
  // Corners come in pairs, low then high. The test on i + 1 leaves out an unpaired last corner:
  // five corners give two boxes.
  for (size_t i = 0; i + 1 < p.special_corners.size(); i += 2) {
    p.special_volumes.emplace_back();
    fill(p.special_volumes.back(), p.special_corners[i], p.special_corners[i + 1], 0x201);
  }
  // The pointers are gathered in a loop of their own once the vector has stopped growing, as a
  // reallocation during emplace_back would leave earlier ones dangling.
  for (S_coll_volume& v : p.special_volumes) p.special_volume_refs.push_back(&v);
}

// Reads each wheel's track width from its hub's text and fills its ring with hidden segment
// frames. Vehicles with kVehicleNoTracks skip both, the width included.
void C_vehicle::CreateTrackSegments() {
  if (vehicle_options & kVehicleNoTracks) return;
  Y3D_scene* scene = Scene();
  bool loading = true;
  // The walk runs from the last wheel to the first and goes on after a failed load, because the
  // widths of the remaining wheels are still wanted. Rings filled before the failure stay.
  for (size_t i = wheels.size(); i-- > 0;) {
    S_vehicle_wheel* w = wheels[i];
    if (!w) continue;
    if (w->hub_frame) {
      const char* text = w->hub_frame->GetUserText();
      if (const char* open = std::strchr(text, '[')) {
        float width = 0.0f;
        // The number after the first bracket is in hundredths: "[18.5" sets a width of 0.185. If
        // no number follows, the wheel keeps the width it had.
        if (std::sscanf(open + 1, "%f", &width) == 1) w->width = width * 0.01f;
      }
    }
    // The vehicle holds one reference to each segment frame, the scene another.
    for (int32_t n = 0; loading && n < placement.track_segment_count; ++n) {
      Y3D_frame* seg = Y3DNewFrame(Y3DFRAME_MODEL);
      Y3D_frame* joint = Y3DNewFrame(Y3DFRAME_MODEL);
      const bool ok = scene && seg && joint &&
                      g_model_cache.Load(seg, "shlaif01.y3d", 0, nullptr, nullptr) == 0 &&
                      g_model_cache.Load(joint, "shlaif02.y3d", 0, nullptr, nullptr) == 0;
      // Either frame of the pair may exist when the other or its model failed, so each is released
      // by itself. Neither is linked to the scene yet at this point, so the one reference is all
      // there is to give back.
      if (!ok) {
        if (seg) seg->Release();
        if (joint) joint->Release();
        loading = false;  // no tracks for this or any further wheel
        break;
      }
      for (Y3D_frame* f : {seg, joint}) {
        f->LinkTo(scene->GetPrimarySector());
        f->SetOn(false);
        f->Update();
      }
      w->track_ring.push_back(S_track_segment{seg, joint, 0});
    }
  }
}

// Brings the vehicle to its mission-start state. The order carries meaning: the placement is read
// first, the volumes are built from it and then registered, the wheels are reset before their
// track segments are made, and sounds are loaded before they are registered.
void C_vehicle::GameInit() {
  const bool strips = !visuals.band_strips_left.empty() || !visuals.band_strips_right.empty();
  drive.torque_split = strips ? 1 : 0;
  controls.clutch_target = controls.clutch_pedal = 1.0f;
  controls.freeze_count = 0;
  controls.handbrake_locks = 0;
  lights.light_word = lights.light_word_prev = 0;
  drive.clutch_state = kClutchAutomatic;
  if (model) model->Update();
  ReadPlacement(true);
  motion.turn_radius = 0.0f;
  BuildVolumes();
  controls.driver_present = 0;
  damage.damage_word &= ~(kDamageTookDamage | kDamageEngine | kDamageGearbox);
  motion.ext_force = motion.ext_torque = S_vector(0, 0, 0);
  // BuildVolumes has just taken the volumes out of the world, so the record is cleared to match.
  // SetCollisions acts on a change alone; with a stale 1 here it would insert nothing.
  placement.volumes_registered = placement.second_registered = 0;
  SetCollisions(true, true);

  S_vehicle_motion_state& m = motion;
  m.velocity = m.velocity_dir = m.spin = S_vector(0, 0, 0);
  m.speed = m.speed_prev = m.rolling_speed = m.rolling_speed_prev = 0.0f;
  m.state_flags = kVehicleAwake;
  m.ambient_sample = 1.0f;
  m.odometer = 0.0f;
  drive.engine_revs = 0.0f;
  sounds.engine_running = sounds.ignition_on = 0;
  drive.engine_load = 0.0f;
  controls.handbrake = controls.handbrake_held = controls.brake = controls.brake_held = 0.0f;
  drive.clutch = 1.0f;
  drive.gear = drive.gear_requested = 1;
  controls.speed_limit = 1000.0f;
  sounds.stall_request = 0;
  controls.throttle[0] = controls.throttle[1] = 0.0f;
  drive.throttle_used[0] = drive.throttle_used[1] = 0.0f;
  controls.steer_target = controls.steer_angle = controls.ackermann_share = 0.0f;
  visuals.band_scroll_left = visuals.band_scroll_right = 0.0f;
  ZeroPlacedParticleTimers(visuals, wheels);
  sounds.horn_on = sounds.siren_on = 0;
  drive.shift_timer = 0.0f;
  controls.steer_direct = controls.throttle_direct = controls.brake_direct =
      controls.clutch_direct = 0;
  drive.fuel = 0.0f;
  wheel_state.flat_tyre_timer = 30000;
  m.rest_timer = 0;
  controls.throttle_prev[0] = controls.throttle_prev[1] = 0.0f;
  controls.ramp_step = 0.0f;
  m.step_distance = 0.0f;

  S_vehicle_wheel_state& ws = wheel_state;
  ws.probe_front = ws.probe_rear = S_vector(0, 0, 0);
  // The probes are the midpoints between the mounts of the first two and the last two wheels, in
  // body space. Four wheels give pairs 0, 1 and 2, 3; three give 0, 1 and 1, 2; two give the same
  // pair twice. With fewer wheels, or a null among those used, both probes stay at the origin.
  if (wheels.size() > 1 && wheels[0] && wheels[1] && wheels[wheels.size() - 2] && wheels.back()) {
    ws.probe_front = (wheels[0]->mount + wheels[1]->mount) * 0.5f;
    ws.probe_rear = (wheels[wheels.size() - 2]->mount + wheels.back()->mount) * 0.5f;
  }
  for (size_t i = wheels.size(); i-- > 0;) {
    S_vehicle_wheel* w = wheels[i];
    if (!w) continue;
    if (w->wheel_frame) w->centre = w->wheel_frame->GetWorldPos();
    w->track_index = 0;
    w->extension = 0.0f;
    w->flags &= ~(kWheelTouching | kWheelSkidding | kWheelLocked | 0x40u | kWheelSpinning |
                  kWheelPlatform | kWheelTrackOn | kWheelLost | kWheelPunctured);
    w->ground_velocity = w->roll_dir = S_vector(0, 0, 0);
    w->spin_angle = 0.0f;
    w->surface = 0;
    w->bump_period_a = w->bump_period_b = w->bump_offset = 0.0f;
    w->bump_distance = 1000.0f;
    w->contact_element = nullptr;
    if (w->wheel_frame) w->wheel_frame->SetOn(true);
    w->spring_force = 0.0f;
    w->blend = 0.0f;
    w->travel = w->rest_drift = S_vector(0, 0, 0);
    w->blend_rate = 0.7f;
    // A tyre index of 0 or below means there is nothing to look up, and the wheel keeps its
    // present curve.
    if (w->tyre_index > 0) w->curve_index = FindTyreCurve(w->tyre_index, 0);
  }
  CreateTrackSegments();
  for (S_vehicle_seat& seat : loads.seats) seat.weight = 0.0f;
  SetSeatWeight(0, 0.0f);
  sounds.handbrake_sound_latch = 0;
  m.heading_angle = 0.0f;

  LoadSounds(setup);
  RegisterSounds();
  SetCrackTextures(setup.crack_texture, setup.crack_texture_alpha);
  RepairMechanics();
  RestoreBody(true);
  ClearCollisionTree(collisions.coll_nodes);
  m.collided = 1;
  sounds.engine_cutout = 0;
  placement.special_collision = 0;
  AddLightsToSectors();

  ws.grip_bonus = 0.0f;
  drive.drive_factor = 1.0f;
  controls.steer_to_target = 0;
  controls.steer_target_point = S_vector(0, 0, 0);
  drive.launch_engagement = -1.0f;
  ws.bumpiness = 1.0f;
  m.touched_platform = 0;
  ws.grip_sum = ws.brake_grip_sum = 0.0f;
  sounds.gear_sound_variant = 0;
  drive.auto_gearbox = 1;
  drive.wheel_load_torque = 0.0f;
  controls.steer_max = 0.0f;
  sounds.engine_cutout_saved = 0;
  sounds.sound_fade_time = 0.0f;
  UpdateStrips();
  m.idle_timer = 0;
  // The idle watch starts from the placement read at the top, so this needs the position to be
  // set.
  m.idle_anchor = m.position;
}

// Takes the vehicle out of the mission: volumes, wheels, track segments, body, lights and sounds,
// in that order. Afterwards the special volumes and the track frames are gone, and GameInit has to
// make them again.
void C_vehicle::GameDone() {
  // Must come before the lists are cleared, because the collision world is handed pointers to
  // elements of special_volumes and has to let go of them while they still exist.
  SetCollisions(false, false);
  placement.special_volume_refs.clear();
  placement.special_volumes.clear();
  for (S_vehicle_wheel* w = wheel_chain; w; w = w->next) {
    if (w->hub_frame && (w->flags & kWheelSteered)) {
      SetFrameRot(w->hub_frame, S_quat(1, 0, 0, 0));
      w->hub_frame->Update();
    }
    if (w->wheel_frame) w->wheel_frame->SetOn(true);
  }
  for (S_vehicle_wheel* w : wheels) {
    if (!w) continue;
    EndTyreTrack(*w);
    if (w->hub_frame) {
      SetFramePos(w->hub_frame, w->mount);
      w->hub_frame->Update();
    }
    // The ring is freed after EndTyreTrack, so the track is closed while its segment frames still
    // exist.
    ReleaseTrackRing(*w);
  }
  RestoreBody(false);
  lights.light_word = 0;
  // The lamps are switched off through the normal update, with the light word already 0, before
  // the lights leave their sectors.
  UpdateLights(0.1f);
  UnregisterSounds();
  ReleaseSounds();
  RemoveLightsFromSectors();
}

// Single gate for the body and second volumes. It compares the request with the recorded state and
// acts on a difference, so repeated calls with the same values neither insert twice nor remove
// twice. Code that changes which volumes are active must keep the record true, as
// SetSpecialCollision does.
void C_vehicle::SetCollisions(bool body, bool second) {
  S_vehicle_placement_state& p = placement;
  if (body != (p.volumes_registered != 0)) {
    p.volumes_registered = body ? 1 : 0;
    if (body)
      InsertActiveVolumes();
    else
      RemoveActiveVolumes();
  }
  if (second != (p.second_registered != 0)) {
    p.second_registered = second ? 1 : 0;
    if (second)
      InsertVolume(p.second_volume, motion.position);
    else
      RemoveVolume(p.second_volume);
  }
}

void C_vehicle::InsertActiveVolumes() {
  S_vehicle_placement_state& p = placement;
  if (!p.special_collision) {
    InsertVolume(p.main_volume, motion.position);
    return;
  }
  for (size_t i = 0; i < p.special_volumes.size(); ++i) {
    S_coll_volume& v = p.special_volumes[i];
    // The centre is refreshed for disabled boxes as well, while just the enabled ones enter the
    // world. A box beyond the end of special_enabled counts as disabled.
    v.centre = motion.position;
    if (i < p.special_enabled.size() && p.special_enabled[i].on) InsertVolume(v, motion.position);
  }
}

void C_vehicle::RemoveActiveVolumes() {
  S_vehicle_placement_state& p = placement;
  if (!p.special_collision) {
    RemoveVolume(p.main_volume);
    return;
  }
  // Runs over all special boxes without asking special_enabled, so a box whose switch was turned
  // off while it was registered still leaves the world.
  for (S_coll_volume& v : p.special_volumes) RemoveVolume(v);
}

// Switches between the main box and the set of special boxes. Answers true if the wanted mode is
// in force afterwards, and false, with nothing changed, when the car has no special boxes.
bool C_vehicle::SetSpecialCollision(bool on) {
  S_vehicle_placement_state& p = placement;
  if (on == (p.special_collision != 0)) return true;
  if (p.special_volumes.empty()) return false;
  // The removal has to run under the old flag, since that flag tells which boxes are in the world.
  // With the flag changed first, the new set would be removed and the old one left behind. The new
  // set goes in only if the body was registered.
  RemoveActiveVolumes();
  p.special_collision = on ? 1 : 0;
  if (p.volumes_registered) InsertActiveVolumes();
  return true;
}

namespace {

// The type is tested before the cast, so null and frames of other kinds come out as null and
// callers need one check.
Y3D_light* AsLight(Y3D_frame* f) {
  return f && f->GetType() == Y3DFRAME_LIGHT ? static_cast<Y3D_light*>(f) : nullptr;
}

Y3D_sector* AsSector(Y3D_frame* f) {
  return f && f->GetType() == Y3DFRAME_SECTOR ? static_cast<Y3D_sector*>(f) : nullptr;
}

}  // namespace

// Adds each dynamic light to every registered sector, so the car can light whichever one it drives
// into. Lamps of a pair are left to the second loop, which adds the pair's shared light once.
void C_vehicle::AddLightsToSectors() {
  auto add = [](Y3D_frame* light) {
    Y3D_light* l = AsLight(light);
    if (!l) return;
    for (size_t s = g_sector_registry.size(); s-- > 0;)
      if (Y3D_sector* sector = AsSector(g_sector_registry[s])) sector->AddLight(l);
  };
  for (size_t i = lights.lights.size(); i-- > 0;)
    if (!(lights.lights[i].flags & kLampOfPair)) add(lights.lights[i].dyn_light);
  for (S_light_pair& pair : lights.light_pairs) add(pair.dyn_light);
}

// Mirrors AddLightsToSectors with the same choice of lights, so what was added there is taken out
// here. If one selection changes, the other must follow.
void C_vehicle::RemoveLightsFromSectors() {
  auto remove = [](Y3D_frame* light) {
    Y3D_light* l = AsLight(light);
    if (!l) return;
    for (size_t s = g_sector_registry.size(); s-- > 0;)
      if (Y3D_sector* sector = AsSector(g_sector_registry[s])) sector->RemoveLight(l);
    // Unlinked after the sectors have let the light go. The light frame itself is not released
    // here.
    light->LinkTo(nullptr);
  };
  for (size_t i = lights.lights.size(); i-- > 0;)
    if (!(lights.lights[i].flags & kLampOfPair)) remove(lights.lights[i].dyn_light);
  for (S_light_pair& pair : lights.light_pairs) remove(pair.dyn_light);
}

void C_vehicle::RemoveFrameObjects() {}
void C_vehicle::AddFrameObjects() {}
void C_vehicle::RemovePartObjects() {}
void C_vehicle::AddPartObjects() {}
