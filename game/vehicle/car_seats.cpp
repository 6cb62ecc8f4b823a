// A car's seats: who sits where, the use areas through which humans get in,
// the door queries and the get-in motion of each seat.
#include <cstring>
#include <string>

#include "game/human/anim_table.h"
#include "game/human/human.h"
#include "game/human/motion_cache.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_sound.h"

namespace {

// Keeps a car's seat occupants, the seat weights in its vehicle and the mission's list of use
// areas in step. RegisterSeatAreas builds the areas, UpdateSeatAreas adds or withdraws them as
// speed, usability and the door mask change, and SetSeatOccupant switches their codes when
// somebody sits down or leaves. Two masks link these methods: enabled_areas says which seats may
// be offered, and registered_areas records which get-in areas were put on the list. The query
// methods turn seat data from the car's space into world space. Without a mission there is no
// list, and changes to it are skipped.
C_use_area_list* SeatAreaList() {
  C_mission* m = g_game ? g_game->GetMission() : nullptr;
  return m ? &m->use_areas : nullptr;
}

// False without a mission or a human. Both sides are compared as actor pointers.
bool SeatIsPlayer(const C_human* human) {
  C_mission* m = g_game ? g_game->GetMission() : nullptr;
  return m && human && static_cast<const C_actor*>(human) == m->GetPlayer();
}

void SeatAreaAdd(S_use_area& area) {
  if (C_use_area_list* list = SeatAreaList()) list->Add(&area);
}

void SeatAreaRemove(S_use_area& area) {
  if (C_use_area_list* list = SeatAreaList()) list->Remove(&area);
}

// Somebody sits on the vehicle's seat entry n (a load above zero).
bool SeatLoaded(const C_vehicle& v, size_t n) {
  return n < v.loads.seats.size() && v.loads.seats[n].weight > 0.0f;
}

// The inside engine emitters (rows 3 to 18) of the player's car play above
// the world's sounds.
void SetInsideEngineSoundSetting(C_vehicle& v, uint32_t setting) {
  for (int row = 3; row <= 18; ++row) {
    Y3D_frame* f = v.sounds.inside_sounds[row];
    if (f && f->GetType() == Y3DFRAME_SOUND) static_cast<Y3D_sound*>(f)->sound_flags = setting;
  }
}

// Seats 0 and 1 are the front ones; 2 and above count as rear.
uint32_t FreeSeatCode(int32_t n) { return n < 2 ? kUseFrontSeatFree : kUseRearSeatFree; }

}  // namespace

// Seats a human, or empties the seat when human is null. Returns false for an invalid or
// non-existent seat and for one already taken. Seat 0 is the driver's, so only its changes touch
// the driver flag, force feedback, horn and inside engine sounds.
bool C_car::SetSeatOccupant(C_human* human, int32_t n, float load) {
  if (n < 0 || static_cast<size_t>(n) >= seating.seats.size()) return false;
  S_car_seat& seat = seating.seats[static_cast<size_t>(n)];
  if (!seat.exists) return false;
  // The slide-over area belongs to seat 1, so it is handled only when that seat exists.
  const bool two_front = seating.seats.size() >= 2 && seating.seats[1].exists;
  if (human) {
    // Even the same human is refused here; a seat has to be emptied before it is given again.
    if (seat.occupant) return false;
    vehicle.SetSeatWeight(n, load);
    if (n == 0) {
      vehicle.controls.driver_present = 1;
      drive.player_driving = SeatIsPlayer(human) ? 1 : 0;
      if (drive.player_driving) ResetCarForceFeedbackMemory();
      SetInsideEngineSoundSetting(vehicle, drive.player_driving ? 20 : 0);
    }
    seat.get_in_area.payload.words[1] = kUseSeatTaken;
    // One occupied front seat is enough to withdraw the slide-over area.
    if (n < 2 && two_front) SeatAreaRemove(seating.seats[1].slide_area);
  } else {
    // Has to precede the SeatLoaded tests below, which judge by weight; otherwise the seat being
    // left would still count as loaded.
    vehicle.SetSeatWeight(n, 0.0f);
    if (n == 0) {
      // Tested before the flag is cleared, since afterwards nothing would show that the player had
      // been driving.
      if (drive.player_driving) StopCarForceFeedback();
      drive.player_driving = 0;
      vehicle.controls.driver_present = 0;
      drive.forced_steering = 0;
      vehicle.sounds.horn_on = 0;
      SetInsideEngineSoundSetting(vehicle, 0);
    }
    seat.get_in_area.payload.words[1] = FreeSeatCode(n);
    // The slide-over area returns only when neither front seat carries a load, the car's use is
    // not disabled and seat 1's bit (0x2) is enabled.
    if (n < 2 && two_front && !SeatLoaded(vehicle, 0) && !SeatLoaded(vehicle, 1) &&
        !seating.use_disabled && (seating.enabled_areas & 0x2u))
      SeatAreaAdd(seating.seats[1].slide_area);
  }
  seat.occupant = human;
  // Any successful change, including emptying a seat that was already empty, makes the car active
  // and keeps its body awake.
  SetMode(kModeActive);
  vehicle.motion.keep_awake = 1;
  return true;
}

// Null can mean an empty seat, a seat that does not exist or an index out of range.
C_human* C_car::GetSeatOccupant(int32_t n) const {
  if (n < 0 || static_cast<size_t>(n) >= seating.seats.size()) return nullptr;
  const S_car_seat& seat = seating.seats[static_cast<size_t>(n)];
  return seat.exists ? seat.occupant : nullptr;
}

// Works the flag out again from seat 0's occupant and the mission's current player. Force feedback
// and engine sounds are left alone, unlike in SetSeatOccupant.
void C_car::UpdatePlayerDriven() {
  drive.player_driving =
      !seating.seats.empty() && seating.seats[0].occupant && SeatIsPlayer(seating.seats[0].occupant)
          ? 1
          : 0;
}

// Passing true disables use and withdraws the registered areas; passing false only clears the
// flag, and UpdateSeatAreas puts the areas back.
void C_car::EnableUse(bool disabled) {
  if (disabled) {
    for (size_t n = seating.seats.size(); n-- > 0;) {
      if (!(seating.registered_areas & (1u << n))) continue;
      SeatAreaRemove(seating.seats[n].get_in_area);
      if (n == 1) SeatAreaRemove(seating.seats[n].slide_area);
      seating.registered_areas &= ~(1u << n);
    }
  }
  seating.use_disabled = disabled ? 1 : 0;
}

// Passing true for allow enables the seat. Only the mask changes here, and UpdateSeatAreas carries
// it over to the list.
void C_car::SetDoorDisabled(int32_t n, bool allow) {
  // The mask has 32 bits, and a shift by a number outside 0 to 31 would be undefined.
  if (n < 0 || n > 31) return;
  uint32_t& mask = seating.enabled_areas;
  mask = allow ? mask | (1u << n) : mask & ~(1u << n);
  vehicle.motion.keep_awake = 1;
  SetMode(kModeActive);
}

// Reports whether the seat's point lies at x <= 0. A negative index becomes a huge unsigned
// number, so it gives true like any other index past the end.
bool C_car::IsSeatFlagClear(int32_t n) const {
  if (seating.seats.empty() || static_cast<uint32_t>(n) >= seating.seats.size()) return true;
  return seating.seats[static_cast<size_t>(n)].point.x <= 0.0f;
}

// Compares addresses, not contents, so it recognises only this car's own area objects and gives -1
// for a copy.
int32_t C_car::FindSeatOf(const S_use_area* area) const {
  for (size_t n = seating.seats.size(); n-- > 0;) {
    const S_car_seat& seat = seating.seats[n];
    if (area == &seat.get_in_area || area == &seat.slide_area) return static_cast<int32_t>(n);
  }
  return -1;
}

// Resets the areas of every seat, then places and lists those of seats that exist and have an
// entry in the vehicle's loads. Seats without one keep a reset area and are not listed.
void C_car::RegisterSeatAreas() {
  const S_vector& size = vehicle.GetBoxSize(false);
  const S_vector& offset = vehicle.GetBoxOffset(false);
  for (size_t n = 0; n < seating.seats.size(); ++n) {
    S_car_seat& seat = seating.seats[n];
    seat.get_in_area = S_use_area{};
    seat.slide_area = S_use_area{};
    S_use_area& a = seat.get_in_area;
    a.radius2 = 0.6f;
    a.transform = &vehicle.motion.body_matrix;
    a.owner = this;
    a.payload.words[0] = 1;
    a.payload.words[1] = FreeSeatCode(static_cast<int32_t>(n));
    // The payload points back at its own area, so the seats must not move in memory while it is in
    // use.
    a.payload.area = &a;
    if (!seat.exists || n >= vehicle.loads.seats.size()) continue;
    // The area stands by the door entry, just inside the body's right side
    // or just beyond its left side.
    S_vector p = vehicle.loads.seats[n].position;
    // With size.x 1.8 and offset.x 0.9, a right seat gets x = 0.85 and a left one x = -0.95.
    p.x = p.x > 0.0f ? size.x - offset.x - 0.05f : -offset.x - 0.05f;
    p.y += 0.5f;
    a.pos = p;
    seating.registered_areas |= 1u << n;
    SeatAreaAdd(a);
    // Copied once the position is final, so both areas stand at the same spot. The code and the
    // self-pointer are then replaced, as the copy still refers to the get-in area.
    seat.slide_area = a;
    seat.slide_area.payload.words[1] = kUseSlideOver;
    seat.slide_area.payload.area = &seat.slide_area;
    // The other seats have a filled slide-over area too, but only seat 1's is offered.
    if (n == 1) SeatAreaAdd(seat.slide_area);
  }
}

// Takes out the areas of every existing seat without consulting registered_areas, then clears the
// mask.
void C_car::RemoveSeatAreas() {
  for (size_t n = seating.seats.size(); n-- > 0;) {
    S_car_seat& seat = seating.seats[n];
    if (!seat.exists) continue;
    SeatAreaRemove(seat.get_in_area);
    if (n == 1) SeatAreaRemove(seat.slide_area);
  }
  seating.registered_areas = 0;
}

// Brings the list in line with the car's state. The registered bits limit the work to seats whose
// state differs from the list.
void C_car::UpdateSeatAreas() {
  std::vector<S_car_seat>& seats = seating.seats;
  if (seats.empty()) return;
  uint32_t& registered = seating.registered_areas;
  // A car faster than 0.3, disabled or not usable offers no seat at all, so all registered areas
  // go and the door mask is not looked at.
  if (vehicle.GetSpeed() > 0.3f || seating.use_disabled || !IsUsable(2)) {
    for (size_t n = seats.size(); n-- > 0;) {
      if (!(registered & (1u << n))) continue;
      SeatAreaRemove(seats[n].get_in_area);
      if (n == 1) SeatAreaRemove(seats[n].slide_area);
      registered &= ~(1u << n);
    }
    return;
  }
  const bool two_front = seats.size() >= 2 && seats[1].exists;
  auto loaded = [&](size_t n) { return SeatLoaded(vehicle, n); };
  for (size_t n = seats.size(); n-- > 0;) {
    S_car_seat& seat = seats[n];
    if (!seat.exists) continue;
    const uint32_t bit = 1u << n;
    const bool enabled = (seating.enabled_areas & bit) != 0;
    // The seat is allowed but not listed yet. Its code is set from the current load before the
    // area is added.
    if (!(registered & bit) && enabled) {
      seat.get_in_area.payload.words[1] =
          loaded(n) ? kUseSeatTaken : FreeSeatCode(static_cast<int32_t>(n));
      SeatAreaAdd(seat.get_in_area);
      registered |= bit;
      // Listing either front seat decides anew on the slide-over area, which depends on both front
      // seats being empty.
      if (n < 2 && two_front) {
        if (loaded(0) || loaded(1))
          SeatAreaRemove(seats[1].slide_area);
        else
          SeatAreaAdd(seats[1].slide_area);
      }
    } else if ((registered & bit) && !enabled) {
      SeatAreaRemove(seat.get_in_area);
      // Seat 1's slide-over area goes together with its get-in area.
      if (n == 1) SeatAreaRemove(seat.slide_area);
      registered &= ~bit;
    }
  }
}

// Each output pointer may be null, and none is written when the result is false.
bool C_car::QueryDoor(int32_t n, uint8_t* right_side, uint8_t* usable, uint8_t* large,
                      uint8_t* open) const {
  if (n < 0 || static_cast<size_t>(n) >= seating.seats.size() ||
      static_cast<size_t>(n) >= vehicle.loads.seats.size())
    return false;
  const S_car_seat& seat = seating.seats[static_cast<size_t>(n)];
  if (!seat.exists) return false;
  const S_vehicle_seat& entry = vehicle.loads.seats[static_cast<size_t>(n)];
  // These defaults hold for a seat without a door: usable and not open. The side follows from the
  // sign of the entry's x.
  uint8_t r = entry.position.x > 0.0f ? 1 : 0, u = 1, o = 0;
  if (const S_vehicle_door* door = entry.door) {
    // The door frame's z axis turned backwards means it hangs off or is jammed.
    if (door->frame) {
      SyncFrameMatrix(door->frame);
      S_vector z = door->frame->local_matrix.GetRow(2);
      z.Normalize();
      // A negative z means the door has turned more than 90 degrees away from its parent's z axis.
      if (z.z < 0.0f) u = 0;
    }
    if (door->flags & 0x4) u = 0;
    if (door->angle > 0.0f) o = 1;
  }
  if (right_side) *right_side = r;
  if (usable) *usable = u;
  if (large) *large = seat.variant ? 0 : 1;
  if (open) *open = o;
  return true;
}

// The low 16 bits hold the seat, and any higher bit asks for results in the car's own space:
// 0x10001 is seat 1 without the world transform. False when the seat, the animation row or its
// motion data is not found.
bool C_car::GetSeatMotion(uint32_t seat_and_flags, uint32_t anim_id, S_vector* start,
                          S_vector* motion) const {
  const uint32_t n = seat_and_flags & 0xFFFF;
  const bool model_space = (seat_and_flags & 0xFFFF0000u) != 0;
  if (n >= seating.seats.size() || !seating.seats[n].exists) return false;
  const int32_t row = FindAnimRow(anim_id);
  if (row < 0 || !g_anim_table || !g_anim_table[row].file) return false;
  std::string file = g_anim_table[row].file;
  // The motion file shares the animation's name with another extension, so "enter.abc" becomes
  // "enter.tck".
  const size_t dot = file.rfind('.');
  if (dot != std::string::npos) file.resize(dot);
  file += ".tck";
  S_vector s{0, 0, 0}, m{0, 0, 0};
  if (!GetMotionOffsets(file.c_str(), &s, &m)) return false;
  // The offset is relative to the seat's point, so that point is added while both are still in the
  // car's space.
  s += seating.seats[n].point;
  if (!model_space) {
    // The start is a position and takes the full body matrix; the motion is a displacement and is
    // only rotated, or the car's position would be added to it.
    s = s * vehicle.motion.body_matrix;
    m = m.RotateByMatrix(vehicle.motion.body_rotation);
  }
  if (start) *start = s;
  if (motion) *motion = m;
  return true;
}

// Gives the door point and the motion in world space. With only_free set, an occupied seat is
// refused as if it did not exist.
bool C_car::GetSeatPoints(int32_t n, S_vector* door_point, S_vector* motion, bool only_free) const {
  if (n < 0 || static_cast<size_t>(n) >= seating.seats.size()) return false;
  const S_car_seat& seat = seating.seats[static_cast<size_t>(n)];
  if (!seat.exists || (only_free && seat.occupant)) return false;
  if (door_point) *door_point = seat.door_point * vehicle.motion.body_matrix;
  if (motion) *motion = seat.motion.RotateByMatrix(vehicle.motion.body_rotation);
  return true;
}

// Looks at the first seat alone; a car with no seat entries is not counted as doorless.
bool C_car::IsDoorless() const {
  return !vehicle.loads.seats.empty() && !vehicle.loads.seats[0].door;
}
