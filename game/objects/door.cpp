/*
 * Swings door leaves on their hinges and keeps their collision volume and use area in step.
 * Settings come from a versioned scene chunk, and GameInit derives the closed pose, swing
 * direction and reach from the frame's bounding box. Open only sets the direction of travel;
 * Update then moves the angle each tick, and RefreshLeaf carries it to the frame and the collision
 * world. In a double door the master takes the requests and the sounds and passes each movement on
 * to its wing. A saved game restores state, angle and flags on a door that is already set up.
 */
#include "game/objects/door.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/framework/chunk_file.h"
#include "game/objects/loose_objects.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/debug_print.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"

namespace {

constexpr float kDoorOutlineMargin = 0.4f;
constexpr float kDoorReachMargin = 0.15f;
constexpr float kDoorLeastReach = 0.75f;
constexpr float kDoorSoundNear = 4.0f;
constexpr float kDoorSoundFar = 15.0f;
constexpr float kDoorSoundFadeRate = 0.001f;
constexpr int32_t kDoorSoundType = 1;
constexpr float kDoorHalfTurn = 1.5707964f;

C_mission* DoorMission() { return g_game ? g_game->GetMission() : nullptr; }
Y3D_scene* DoorScene() { return g_game ? g_game->GetScene() : nullptr; }

float DoorAngleBetween(const S_vector& a, const S_vector& b) {
  const float la = a.Length(), lb = b.Length();
  // A vector without length has no direction, so the angle is taken as 0 and not divided by zero.
  if (la <= 0.0f || lb <= 0.0f) return 0.0f;
  // Rounding can push the quotient just past 1, where acos gives NaN; the clamp prevents that.
  return std::acos(std::clamp(a.Dot(b) / (la * lb), -1.0f, 1.0f));
}

// Largest scale component: of the world matrix when the frame has a parent.
float DoorLargestScale(Y3D_frame* frame) {
  const S_vector s = frame->GetParent() ? frame->GetWorldMatrix().GetScale() : frame->scale;
  return std::max({s.x, s.y, s.z});
}

void WriteSoundField(ByteWriter& w, const std::string& name) {
  uint8_t field[kDoorSoundField] = {};
  // A name of 16 characters fills the field without a terminator, as the
  // reader takes it; a longer one is cut to 16 and names another file.
  std::copy_n(name.begin(), std::min(name.size(), kDoorSoundField), field);
  w.Bytes(field, kDoorSoundField);
}

}  // namespace

// Stops at the first zero byte or after n characters, so a full field without a terminator is read
// whole.
std::string FixedFieldText(const uint8_t* field, size_t n) {
  size_t len = 0;
  while (len < n && field[len] != 0) ++len;
  return std::string(reinterpret_cast<const char*>(field), len);
}

C_door::C_door() {
  type = kActorDoor;
  volume = S_coll_volume{};
  inv_world_matrix.Zero();
}

C_door::~C_door() {
  // The mission and the collision world were handed addresses of members of this door, so both
  // must let go before it is destroyed.
  if (door_flags & kDoorAreaListed)
    if (C_mission* mission = DoorMission()) mission->use_areas.Remove(&use_area);
  if (volume.cell)
    if (C_collision_world* world = CollWorld()) world->RemoveObject(&volume);
}

// ---- the scene chunk ----

std::vector<uint8_t> C_door::ChunkBytes() const {
  // The order and widths here must match ReadChunkBytes; a new field needs a higher version and a
  // version test there.
  ByteWriter w;
  w.U32(kDoorChunkVersion);
  w.U8(no_volume);
  w.U8(auto_direction);
  w.U8(reversed);
  w.F32(max_angle);
  w.U8(open_at_start);
  w.U8(locked);
  w.F32(open_speed);
  w.F32(close_speed);
  WriteSoundField(w, open_sound);
  WriteSoundField(w, close_sound);
  WriteSoundField(w, locked_sound);
  w.U8(keep_sector);
  return w.Data();
}

// Fills the settings from a block of version 5 or later. Another version changes nothing, and a
// field that is absent or cut off keeps its present value.
void C_door::ReadChunkBytes(const uint8_t* data, size_t size) {
  ByteReader r(data, size);
  if (!r.Has(4)) return;
  const uint32_t version = r.U32();
  if (version < 5 || version > kDoorChunkVersion) return;
  // Fields are read in order while the block holds each whole; the first
  // that does not fit ends the reading, so no later field is taken from the
  // wrong offset.
  bool more = true;
  auto byte = [&](uint8_t& out) {
    if (more && (more = r.Has(1))) out = r.U8();
  };
  auto real = [&](float& out) {
    if (more && (more = r.Has(4))) out = r.F32();
  };
  auto name = [&](std::string& out) {
    if (!more || !(more = r.Has(kDoorSoundField))) return;
    uint8_t field[kDoorSoundField];
    r.Read(field, kDoorSoundField);
    out = FixedFieldText(field, kDoorSoundField);
  };
  // Version 5 begins with reversed. Version 6 put auto_direction before it, 7 put no_volume before
  // that, and 8 added keep_sector at the end.
  if (version >= 7) byte(no_volume);
  if (version >= 6) byte(auto_direction);
  byte(reversed);
  real(max_angle);
  byte(open_at_start);
  byte(locked);
  real(open_speed);
  real(close_speed);
  name(open_sound);
  name(close_sound);
  name(locked_sound);
  if (version >= 8) byte(keep_sector);
}

bool C_door::SaveToChunk(C_chunk_file* file) {
  if (!file) return false;
  return file->Write(ChunkBytes());
}

bool C_door::LoadFromChunk(C_chunk_file* file) {
  if (!file) return true;
  // 70 is the size of a full block: 4 for the version, 6 single bytes, 3 floats of 4 and 3 names
  // of 16.
  const std::vector<uint8_t> block = file->ReadUpTo(70);
  ReadChunkBytes(block.data(), block.size());
  return true;
}

// Takes over settings only; angle, state, wing and master stay this door's own. Anything that is
// not another door is ignored.
void C_door::CopyFrom(C_actor* other) {
  const C_door* d = AsDoor(other);
  if (!d || d == this) return;
  auto_direction = d->auto_direction;
  reversed = d->reversed;
  max_angle = d->max_angle;
  open_at_start = d->open_at_start;
  locked = d->locked;
  open_speed = d->open_speed;
  close_speed = d->close_speed;
  open_sound = d->open_sound;
  close_sound = d->close_sound;
  locked_sound = d->locked_sound;
  keep_sector = d->keep_sector;
}

// ---- game start and end ----

void C_door::GameInit() {
  // Makes a second call harmless. A wing may be set up by its master first and then be reached
  // again in its own turn.
  if (door_flags & kDoorInitialised) return;
  locked_sound_ms = 0;
  ResetVisualsA(frame);
  if (no_volume) door_flags |= kDoorNoVolume | kDoorNoUseArea;
  if (frame) {
    const std::vector<Y3D_frame*>& children = frame->Children();
    // Takes the last child that is a door as the wing. The loop must end there, because the wing's
    // GameInit links its frame elsewhere and so changes the list being walked.
    for (size_t i = children.size(); i-- > 0;) {
      C_door* other = AsDoor(GetFrameActor(children[i]));
      if (!other || other == this) continue;
      // The wing finds its master initialised and joins it.
      door_flags |= kDoorInitialised;
      other->GameInit();
      // Cleared again, as this door's own setup is still to come and sets the flag at its end.
      door_flags &= ~kDoorInitialised;
      wing = other;
      other->master = this;
      break;
    }
    if (C_door* parent_door = AsDoor(GetFrameActor(frame->GetParent()))) {
      master = parent_door;
      // The master has not been set up yet; its own GameInit will call this one again, so nothing
      // more is done now.
      if (!(parent_door->door_flags & kDoorInitialised)) return;
      // The master alone offers the use area and plays the sounds, so a pair does not do either
      // twice.
      door_flags |= kDoorNoUseArea | kDoorSilent;
    }
  }
  C_actor::GameInit();
  if (!frame) {
    door_state = kDoorClosed;
    door_angle = 0.0f;
    SetMode(kModeIdle);
    door_flags |= kDoorInitialised;
    return;
  }
  Y3D_scene* scene = DoorScene();
  if (scene) {
    if (keep_sector) {
      if (Y3D_frame* root = scene->GetSecondaryRoot()) frame->LinkTo(root, 1);
    } else if (init_parent && AsDoor(GetFrameActor(init_parent->GetParent()))) {
      SetFramePos(frame, init_pos);
      SetFrameRot(frame, init_rot);
      frame->LinkTo(init_parent, 0);
    } else {
      frame->LinkTo(scene->GetPrimarySector(), 1);
      scene->SetFrameSector(frame, frame->GetWorldPos());
    }
  }
  if (master && master->GetFrame() && master->GetFrame()->GetParent()) {
    // The wing becomes a sibling of the master's frame. Left as its child, it would be carried
    // along by the master's swing as well as its own.
    frame->LinkTo(master->GetFrame()->GetParent(), 1);
    master->GetFrame()->Update();
  }
  frame->Update();
  // Play can change locked and reversed, so their starting values are kept in the flags for
  // GameDone to restore.
  if (locked) door_flags |= kDoorWasLocked;
  if (reversed) door_flags |= kDoorWasReversed;
  const S_matrix& world = frame->GetWorldMatrix();
  // This is the closed pose that PoseLeaf measures every angle from, so it must be taken after the
  // relinking and the update above.
  initial_rotation = S_quat::Make(world);

  frame->UpdateHRBoundVol();
  const S_y3d_box box = frame->hr_box;
  volume = S_coll_volume{};
  volume.shape = kVolumeOrientedBox;
  volume.frame = frame;
  volume.owner = this;
  volume.box_min = box.min;
  volume.box_max = box.max;
  volume.radius = frame->hr_sphere.radius * DoorLargestScale(frame);
  volume.centre = frame->hr_sphere.centre * world;
  volume.kind_bits = 0x1000;
  // The volume points at the frame's live matrix and at this door's own inverse, so the inverse
  // has to be computed again whenever the leaf moves.
  volume.local_to_world = &frame->world_matrix;
  inv_world_matrix = world.Inverse();
  volume.world_to_local = &inv_world_matrix;
  if (!(door_flags & kDoorNoVolume))
    if (C_collision_world* coll = CollWorld()) coll->InsertObject(&volume);

  // The normal stands across the wider side, its sign set by the side the leaf extends to. For x
  // from -0.05 to 0.95 and z from -0.03 to 0.03 it is +z; a leaf reaching from -0.95 to 0.05 gives
  // -z.
  const float dx = box.max.x - box.min.x, dz = box.max.z - box.min.z;
  if (dx > dz) {
    swing_normal = S_vector(0.0f, 0.0f, 1.0f);
    if (std::fabs(box.max.x) < std::fabs(box.min.x)) swing_normal = swing_normal * -1.0f;
  } else {
    swing_normal = S_vector(1.0f, 0.0f, 0.0f);
    if (std::fabs(box.max.z) > std::fabs(box.min.z)) swing_normal = swing_normal * -1.0f;
  }
  swing_normal = swing_normal.RotateByMatrix(world);

  if (open_at_start) {
    Open(kDoorOpening, DoorMission() ? DoorMission()->GetPlayer() : nullptr, 1, true);
    // Set directly over the state Open leaves, so the door stands open from the start and does not
    // swing there.
    door_state = kDoorOpen;
    door_angle = max_angle;
  } else {
    door_state = kDoorClosed;
    door_angle = 0.0f;
  }

  // The far edge of the leaf from the hinge at the frame's origin.
  S_vector leaf(box.min.x, 0.0f, 0.0f);
  // The steps below keep whichever of the four sides lies farthest from the hinge. With x from
  // -0.05 to 0.95 and a thin z, the leaf is 0.95 long and the outline point lies at 1.35.
  outline_point = S_vector(box.min.x - kDoorOutlineMargin, 0.0f, 0.0f);
  float largest = std::fabs(box.min.x);
  if (std::fabs(box.max.x) > largest) {
    largest = std::fabs(box.max.x);
    leaf = S_vector(box.max.x, 0.0f, 0.0f);
    outline_point = S_vector(box.max.x + kDoorOutlineMargin, 0.0f, 0.0f);
  }
  if (std::fabs(box.min.z) > largest) {
    largest = std::fabs(box.min.z);
    leaf = S_vector(0.0f, 0.0f, box.min.z);
    outline_point = S_vector(0.0f, 0.0f, box.min.z - kDoorOutlineMargin);
  }
  if (std::fabs(box.max.z) > largest) {
    leaf = S_vector(0.0f, 0.0f, box.max.z);
    outline_point = S_vector(0.0f, 0.0f, box.max.z + kDoorOutlineMargin);
  }

  if (!(door_flags & kDoorNoUseArea)) {
    use_area = S_use_area{};
    if (wing && wing->GetFrame()) {
      // For a pair the centre is midway between the two hinges, and the whole leaf length counts
      // toward the reach.
      use_area.pos = (frame->GetWorldPos() + wing->GetFrame()->GetWorldPos()) * 0.5f;
      use_area.radius2 = std::max(leaf.Length() + kDoorReachMargin, kDoorLeastReach);
    } else {
      use_area.pos = (leaf * 0.5f) * world;
      // A single leaf is centred on its middle. At 0.9 long that gives 0.45 + 0.15 = 0.6, so the
      // least reach of 0.75 applies.
      use_area.radius2 = std::max(0.5f * leaf.Length() + kDoorReachMargin, kDoorLeastReach);
    }
    use_area.owner = this;
    use_area.payload.words[0] = 1;
    SetUseCode(door_state == kDoorOpen ? kDoorUseOpen : kDoorUseClosed);
    use_area.payload.area = &use_area;
    ListArea(true);
  }
  // Brings the frame and the volume to the starting angle, which matters for a door that begins
  // open.
  RefreshLeaf();
  SetMode(kModeIdle);
  door_flags |= kDoorInitialised;
}

// Takes the door out of the mission and the collision world and restores the lock and direction it
// had at the start. volume.cell is tested because OnModeChange may have removed the volume
// already.
void C_door::GameDone() {
  C_actor::GameDone();
  if (!(door_flags & kDoorNoUseArea)) ListArea(false);
  if (!(door_flags & kDoorNoVolume) && volume.cell)
    if (C_collision_world* coll = CollWorld()) coll->RemoveObject(&volume);
  locked = (door_flags & kDoorWasLocked) ? 1 : 0;
  reversed = (door_flags & kDoorWasReversed) ? 1 : 0;
}

void C_door::OnModeChange() {
  // A held door no longer blocks anything.
  if (mode == kModeHeld && !(door_flags & kDoorNoVolume) && volume.cell)
    if (C_collision_world* coll = CollWorld()) coll->RemoveObject(&volume);
}

// ---- swinging ----

void C_door::PlayDoorSound(const std::string& name) {
  C_mission* mission = DoorMission();
  // A wing carries kDoorSilent and stops here, as does a door with no sound name.
  if (!mission || !mission->running || name.empty() || (door_flags & kDoorSilent)) return;
  if (!g_game || g_game->GetOptions().detail_level2 < 1) return;
  mission->PlaySoundAt(frame, name.c_str(), kDoorSoundType, 0.0f, 0.0f, 0.0f, kDoorSoundNear,
                       kDoorSoundFar, 1.0f, false, kDoorSoundFadeRate, 0);
}

void C_door::SetSectorFrom(const S_vector& point) {
  if (keep_sector || !frame) return;
  if (Y3D_scene* scene = DoorScene()) scene->SetFrameSector(frame, point);
}

// Starts a swing. With act_on_master set, a wing hands the request up to the topmost master, which
// then moves both leaves. The state changes at once, but the leaf moves only in Update.
void C_door::Open(int32_t new_state, C_actor* user, int32_t ignored, bool act_on_master) {
  if (act_on_master && master) {
    // The test against this ends the climb if the master links lead back to the starting door.
    C_door* top = master;
    while (top->master && top->master != this) top = top->master;
    top->Open(new_state, user, ignored, act_on_master);
    return;
  }
  if (new_state == kDoorClosing) {
    PlayDoorSound(close_sound);
    if (frame) SetSectorFrom(frame->GetWorldPos());
  } else if (new_state == kDoorOpening) {
    if (locked) {
      C_mission* mission = DoorMission();
      const uint32_t now = mission ? mission->GetTime() : 0;
      // Limits how often a locked door rattles. The unsigned difference stays right when the clock
      // wraps. As locked_sound_ms starts at 0, the sound is also silent until mission time itself
      // passes the pause.
      if (now - locked_sound_ms > kDoorLockedSoundPauseMs) {
        PlayDoorSound(locked_sound);
        locked_sound_ms = now;
      }
      // Leaves before the wing is called, so a locked master keeps both leaves as they are.
      return;
    }
    PlayDoorSound(open_sound);
    if (auto_direction && user && frame && user->GetFrame()) {
      const S_vector away = frame->GetWorldPos() - user->GetFrame()->GetWorldPos();
      // Makes the door open away from the user. With the normal at +z and the door at z = 0, a
      // user at z = -2 gives an angle of 0 and the normal direction; one at z = 2 gives a half
      // turn and sets reversed.
      reversed = DoorAngleBetween(swing_normal, away) > kDoorHalfTurn ? 1 : 0;
    }
    // Sector is chosen from a point one unit out on the side the leaf opens to; on closing it
    // comes from the hinge.
    if (frame) SetSectorFrom(frame->GetWorldPos() + swing_normal * (reversed ? -1.0f : 1.0f));
    dbgPrintf("C_door::Open(%s): swings open%s", frame ? frame->GetName() : "",
              reversed ? " the other way" : "");
  }
  // act_on_master is false here, or the wing would send the request back to its master without
  // end.
  if (wing) wing->Open(new_state, user, 1, false);
  door_state = new_state;
  SetMode(kModeActive);
}

// Builds the rotation from the closed pose each time, not from the previous one, so rounding
// errors do not add up over many swings. Reversing the axis lets door_angle stay positive in both
// directions.
void C_door::PoseLeaf() {
  if (!frame) return;
  S_vector axis(0.0f, reversed ? -1.0f : 1.0f, 0.0f);
  axis = axis.RotateByMatrix(frame->GetWorldMatrix());
  axis.Normalize();
  S_quat rot = initial_rotation * S_quat::Make(axis, door_angle);
  rot.Normalize();
  SetFrameRot(frame, rot);
  frame->Update();
}

void C_door::RefreshLeaf() {
  // The pose comes first, as the inverse matrix and the volume's centre are both computed from the
  // frame's new world matrix.
  PoseLeaf();
  if (!frame || (door_flags & kDoorNoVolume)) return;
  const S_matrix& world = frame->GetWorldMatrix();
  inv_world_matrix = world.Inverse();
  frame->UpdateHRBoundVol();
  volume.centre = frame->hr_sphere.centre * world;
  if (volume.cell)
    if (C_collision_world* coll = CollWorld()) coll->UpdateObject(&volume);
}

// Puts the leaf at a share of its full swing: 0.5 of a max_angle of 1.6 gives 0.8. The state
// becomes open whatever the factor, while mode and use code stay as they were.
void C_door::SetOpenPose(float factor) {
  door_angle = factor * max_angle;
  door_state = kDoorOpen;
  RefreshLeaf();
}

// Speeds are in radians per millisecond. At 0.002 a tick of 50 ms adds 0.1, so a door with a
// max_angle of 1.57 is open after 16 ticks, the last one cut to the limit.
void C_door::Update(int32_t dt_ms) {
  const float dt = static_cast<float>(dt_ms);
  if (door_state == kDoorClosing) {
    door_angle -= dt * close_speed;
    if (door_angle <= 0.0f) {
      door_angle = 0.0f;
      door_state = kDoorClosed;
      SetMode(kModeIdle);
      // The use code changes only when the swing is over; until then the area keeps the one it
      // had.
      if (!(door_flags & kDoorNoUseArea)) SetUseCode(kDoorUseClosed);
      dbgPrintf("C_door::Update(%s): closed", frame ? frame->GetName() : "");
    }
  } else if (door_state == kDoorOpening) {
    door_angle += dt * open_speed;
    if (door_angle >= max_angle) {
      door_angle = max_angle;
      door_state = kDoorOpen;
      SetMode(kModeIdle);
      if (!(door_flags & kDoorNoUseArea)) SetUseCode(kDoorUseOpen);
      dbgPrintf("C_door::Update(%s): open at %.2f rad", frame ? frame->GetName() : "", door_angle);
    }
  } else {
    return;
  }
  RefreshLeaf();
}

void C_door::UpdateAlt(int32_t dt_ms) {
  if (door_state == kDoorOpening || door_state == kDoorClosing) Update(dt_ms);
}

// ---- use, hits and outline ----

void C_door::ListArea(bool on) {
  C_mission* mission = DoorMission();
  if (on) {
    if (mission) mission->use_areas.Add(&use_area);
    // The flag records the request even when there is no mission to list the area with.
    door_flags |= kDoorAreaListed;
  } else {
    if (mission) mission->use_areas.Remove(&use_area);
    door_flags &= ~kDoorAreaListed;
  }
}

void C_door::EnableUse(bool on) {
  if (door_flags & kDoorNoUseArea) return;
  // Compares with the listed flag, so repeated calls neither add the area twice nor remove it
  // twice.
  if (on && !(door_flags & kDoorAreaListed))
    ListArea(true);
  else if (!on && (door_flags & kDoorAreaListed))
    ListArea(false);
}

bool C_door::Hit(int32_t, const S_vector* dir, const S_vector*, const S_vector*, float, C_actor*,
                 int32_t, Y3D_frame* part) {
  // Only a part whose user text contains "glass" reacts: it is handed to the loose objects with
  // the direction of the hit. The hit is reported as taken in every case.
  if (!part || !std::strstr(part->GetUserText(), "glass")) return true;
  S_vector push = dir ? *dir : S_vector(0.0f, 0.0f, 0.0f);
  push.Normalize();
  if (C_mission* mission = DoorMission()) mission->loose_objects.Add(part, &push, "lustr1.wav", 1);
  return true;
}

bool C_door::GetObstacleOutline(std::vector<S_vector2>& out, Y3D_frame*) {
  if (!frame) return false;
  // outline_point is local to the frame, so the one point given out moves with the leaf and stays
  // just past its far edge.
  const S_vector p = outline_point * frame->GetWorldMatrix();
  out.emplace_back(p.x, p.z);
  return true;
}

// ---- save games ----

int32_t C_door::GetSaveSize() { return C_actor::GetSaveSize() + kDoorBlobSize; }

// Writes 12 bytes after the actor's own: version, state, angle, flags, reversed and locked.
// LoadFromBuffer must read them in the same order.
bool C_door::SaveToBuffer(ByteWriter& out) {
  if (!C_actor::SaveToBuffer(out)) return false;
  out.U8(kDoorBlobVersion);
  out.U8(static_cast<uint8_t>(door_state));
  out.F32(door_angle);
  out.U32(door_flags);
  out.U8(reversed);
  out.U8(locked);
  return true;
}

bool C_door::LoadFromBuffer(ByteReader& in) {
  if (!C_actor::LoadFromBuffer(in)) return false;
  if (!in.Has(kDoorBlobSize)) {
    in.Fail();
    return false;
  }
  // The version is read from a copy, so on a mismatch the reader itself still stands at the start
  // of the door's block.
  ByteReader peek = in;
  if (peek.U8() != kDoorBlobVersion) return false;
  in.U8();
  // Everything is read into locals before any of it is judged, so a rejected block leaves the door
  // untouched and the reader past its end.
  const uint8_t state = in.U8();
  const float angle = in.F32();
  const uint32_t flags = in.U32();
  const uint8_t saved_reversed = in.U8();
  const uint8_t saved_locked = in.U8();
  // A state or angle no door has is damage: keep the door as it is.
  if (state > kDoorClosing || !std::isfinite(angle)) return false;
  door_state = state;
  // A saved angle may exceed this door's limit, so it is held between closed and max_angle.
  door_angle = std::clamp(angle, 0.0f, max_angle);
  door_flags = flags;
  reversed = saved_reversed;
  locked = saved_locked;
  if (!(door_flags & kDoorNoUseArea))
    SetUseCode(door_state == kDoorOpen || door_state == kDoorOpening ? kDoorUseOpen
                                                                        : kDoorUseRestored);
  RefreshLeaf();
  // Taken before ListArea rewrites the flag. The flags now come from the save and no longer tell
  // what the mission has listed.
  const bool listed = (door_flags & kDoorAreaListed) != 0;
  // Brings the mission's list into line with the save. A door without a use area gets here only
  // with listed false, so nothing is ever added for it.
  if (!(door_flags & kDoorNoUseArea) || !listed) ListArea(listed);
  return true;
}
