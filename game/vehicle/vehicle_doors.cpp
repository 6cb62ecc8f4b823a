// The vehicle's doors and windows, reached by seat index: doors swing on
// their hinges, window glass slides down into the door and back up.
#include "game/vehicle/vehicle.h"

#include <vector>

#include "platform/math3d.h"
#include "platform/y3d_frame.h"

namespace {

// One null result covers a negative index, an index past the end and a seat without a door, so
// callers need a single test.
S_vehicle_door* SeatDoor(std::vector<S_vehicle_seat>& seats, int32_t seat) {
  if (seat < 0 || static_cast<size_t>(seat) >= seats.size()) return nullptr;
  return seats[static_cast<size_t>(seat)].door;
}

// An index outside the parts list, such as a negative one, counts as glass that is not broken. The
// range is tested before the list is read.
bool WindowGlassBroken(const S_vehicle_door& door, const std::vector<S_deform_part>& parts) {
  return door.window_part >= 0 && static_cast<size_t>(door.window_part) < parts.size() &&
         (parts[static_cast<size_t>(door.window_part)].flags & kPartBroken) != 0;
}

}  // namespace

// The opening is a share of the door's maximum angle: 0.5 with a maximum of 1.2 gives a target of
// 0.6. Without at_once this only sets the target and the moving flag, and UpdateDoors does the
// swing.
void C_vehicle::SetDoorOpen(int32_t seat, float opening, bool at_once) {
  S_vehicle_door* door = SeatDoor(loads.seats, seat);
  if (!door) return;
  door->target_angle = opening * door->max_angle;
  door->flags |= kDoorMoving;
  if (!at_once) {
    NotifyChange();
    return;
  }
  // With the angle already on target, UpdateDoors takes its closing branch, steps a hair below,
  // snaps back, clears the moving flag and turns the frame.
  door->angle = door->target_angle;
  // One tiny update places the door without a sound.
  const uint8_t sounds_were = sounds.sounds_on;
  sounds.sounds_on = 0;
  UpdateDoors(0.000001f);
  sounds.sounds_on = sounds_were;
  if (door->frame) door->frame->Update();
}

// A target already set keeps its old angle; the new maximum counts from the next SetDoorOpen.
void C_vehicle::SetDoorMaxAngle(int32_t seat, float angle) {
  if (S_vehicle_door* door = SeatDoor(loads.seats, seat)) door->max_angle = angle;
}

// Returns the old speed so that a caller can restore it. A seat without a door gives 0.
float C_vehicle::SetDoorSpeed(int32_t seat, float speed) {
  S_vehicle_door* door = SeatDoor(loads.seats, seat);
  if (!door) return 0.0f;
  const float previous = door->swing_speed;
  door->swing_speed = speed;
  return previous;
}

void C_vehicle::UpdateDoors(float dt) {
  std::vector<S_vehicle_seat>& seats = loads.seats;
  // The test comes before the decrement, so the unsigned index reaches 0 without wrapping.
  for (size_t i = seats.size(); i-- > 0;) {
    S_vehicle_door* door = seats[i].door;
    if (!door || !(door->flags & kDoorMoving)) continue;
    const auto index = static_cast<int32_t>(i);
    if (door->angle < door->target_angle) {
      // The opening sound belongs to a door that starts from shut, so this is tested before the
      // angle moves. A half-open door that opens further is silent.
      if (door->angle < 0.0001f && sounds.sounds_on) PlayDoorSound(index, true);
      door->angle += dt * door->swing_speed;
      if (door->angle > door->target_angle) {
        door->angle = door->target_angle;
        door->flags &= static_cast<uint16_t>(~kDoorMoving);
      }
    } else {
      door->angle -= dt * door->swing_speed;
      if (door->angle <= door->target_angle) {
        door->angle = door->target_angle;
        door->flags &= static_cast<uint16_t>(~kDoorMoving);
        if (sounds.sounds_on) PlayDoorSound(index, false);
      }
    }
    // A door without a frame still gets its angle, flags and sounds; only the turning is skipped.
    if (!door->frame) continue;
    // Left doors and doors marked the other way swing the other way.
    const bool other_way = (door->flags & kDoorSwingA) && !(door->flags & kDoorSwingB);
    // The != works as an exclusive or: a left hinge gives -angle, a left hinge marked the other
    // way gives +angle, and a right hinge marked the other way gives -angle.
    const float swing = (door->hinge.x < 0.0f) != other_way ? -door->angle : door->angle;
    // Built from the rest rotation each time, so rounding errors do not add up over many steps.
    S_quat rotation = S_quat::Make(S_vector(0, 1, 0), swing) * door->rest_rotation;
    rotation.Normalize();
    SetFrameRot(door->frame, rotation);
    door->frame->Update();
  }
}

void C_vehicle::UpdateWindows(float dt) {
  std::vector<S_vehicle_seat>& seats = loads.seats;
  const std::vector<S_deform_part>& parts = damage.deform_parts;
  for (size_t i = seats.size(); i-- > 0;) {
    S_vehicle_door* door = seats[i].door;
    if (!door || !door->window_frame || !door->window_moving) continue;
    if (WindowGlassBroken(*door, parts)) continue;
    const float step = dt * door->window_speed;
    // The glass leans out by up to 0.1 m over the lowest half metre.
    const auto lean = [door] {
      // At the bottom f is 0.1, a quarter of a metre higher it is 0.05, and at half a metre it
      // reaches 0.
      const float f = (1.0f - (door->window_pos_y - door->window_bottom) * 2.0f) * 0.1f;
      // The sign of window_x decides the side, so the lean is outward on both: 0.6 becomes 0.7 and
      // -0.6 becomes -0.7.
      door->window_pos_x = door->window_x > 0.0f ? door->window_x + f : door->window_x - f;
    };
    if (door->window_down) {
      door->window_pos_y -= step;
      if (door->window_pos_y < door->window_bottom) {
        door->window_pos_y = door->window_bottom;
        door->window_moving = 0;
        // Fully lowered glass is hidden; the rising branch has to switch it on again.
        door->window_frame->SetOn(false);
      } else {
        lean();
      }
    } else {
      door->window_frame->SetOn(true);
      door->window_pos_y += step;
      lean();
      if (door->window_pos_y > door->window_top) {
        door->window_pos_y = door->window_top;
        // Puts the glass back exactly in its plane, without what is left of the lean.
        door->window_pos_x = door->window_x;
        door->window_moving = 0;
      }
    }
    SetFramePos(door->window_frame,
                S_vector(door->window_pos_x, door->window_pos_y, door->window_z));
    door->window_frame->Update();
  }
}

void C_vehicle::SetWindowDown(int32_t seat, bool down) {
  S_vehicle_door* door = SeatDoor(loads.seats, seat);
  if (!door || !door->window_frame) return;
  const uint8_t want = down ? 1 : 0;
  // Asking for the state it already has must not set a resting window moving. A change of mind
  // halfway carries on from the present height.
  if (door->window_down == want) return;
  door->window_down = want;
  door->window_moving = 1;
}

// A missing seat, door or window counts as open, and so does broken glass. Otherwise the last
// request decides, not the height: a window counts as open as soon as it starts down and as shut
// as soon as it starts up.
bool C_vehicle::IsWindowOpen(int32_t seat) const {
  if (seat < 0 || static_cast<size_t>(seat) >= loads.seats.size()) return true;
  const S_vehicle_door* door = loads.seats[static_cast<size_t>(seat)].door;
  if (!door || !door->window_frame || door->window_down) return true;
  return WindowGlassBroken(*door, damage.deform_parts);
}
