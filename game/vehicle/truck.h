// C_truck: the car whose open deck carries people besides the seated ones;
// its type word stays 4, its subtype is 3. Its model's frame names add to
// the car: "~C" parts shake with the running engine, "~E" flaps hang down
// with the engine off and rise with the revolutions, "~DCS" is where a
// boarding person stands, and "~DCC" dummies are deck boxes the riders
// collide with. People ride through C_human::RideTruck; their collision
// volumes are carried in the deck list (rider_volumes) meanwhile.
#pragma once

#include <memory>
#include <vector>

#include "game/navigation/collision_world.h"
#include "game/vehicle/car.h"

class C_human;

// The subtype word of a truck; its type word stays kActorCar.
inline constexpr int32_t kTruckSubtype = 3;

// A frame that shakes with the engine: along (mode 0) or about (mode 1) the
// axis given in its parent's space.
struct S_truck_shake_part {
  Y3D_frame* frame = nullptr;  // no reference held
  uint8_t mode = 0;
  S_vector axis{1.0f, 1.0f, 1.0f};  // not normalised
  float phase = 0.0f;               // 0..2 pi
  float amplitude = 0.0f;           // metres (mode 0) or radians (mode 1)
  S_vector initial_pos{0.0f, 0.0f, 0.0f};
  S_quat initial_rot{1.0f, 0.0f, 0.0f, 0.0f};
};

// A flap: turned by -90 degrees about its local z with the engine off.
struct S_truck_flap_part {
  Y3D_frame* frame = nullptr;
  float phase = 0.0f;
  S_quat initial_rot{1.0f, 0.0f, 0.0f, 0.0f};
};

// A deck box: an oriented box through the dummy's local matrix.
struct S_truck_deck_volume {
  std::unique_ptr<S_coll_volume> volume;
  Y3D_frame* frame = nullptr;
  std::unique_ptr<S_matrix> local_matrix;
  std::unique_ptr<S_matrix> inverse_matrix;
};

class C_truck : public C_car {
public:
  C_truck();
  ~C_truck() override;

  // The car's mission start, then the tagged frames of the model.
  void GameInit() override;
  // The tagged frames back in their modelled pose, riders' volumes back in
  // the grid and their rides ended, the deck released; then the car's.
  void GameDone() override;
  // Riders thrown off before the explosion, the car's late step, seat damage
  // to the riders, riders thrown off a tipped truck, the part animation.
  void UpdateLate(int32_t dt_ms) override;

  // Whether people can board: a rider spot and a deck exist.
  bool CanTakeRiders() const { return rider_flag && deck_made; }
  // Adds the person to the riders once; null is ignored.
  void AddRider(C_human* human);
  // The last rider takes the place of the one removed; absent ones are ignored.
  void RemoveRider(C_human* human);
  // A rider that goes away leaves neither itself nor its volumes behind.
  void ForgetRider(const C_actor* actor);
  // Fills the part lists, the rider spot and the deck from the frame and its
  // descendants (children from the last).
  void ScanModelFrames(Y3D_frame* frame);

  std::vector<S_truck_shake_part> shake_parts;
  std::vector<S_truck_flap_part> flap_parts;
  uint8_t rider_flag = 0;  // a "~DCS" frame gives the rider spot
  // Where a rider stands and faces, in the truck's space.
  S_vector rider_pos{0.0f, 0.0f, 0.0f};
  S_vector rider_dir{0.0f, 0.0f, 1.0f};
  // The deck collision list: the deck boxes and the riders' own volumes.
  // It exists (deck_made) from the first "~DCC" dummy until GameDone.
  std::vector<S_coll_volume*> rider_volumes;
  uint8_t deck_made = 0;
  std::vector<S_truck_deck_volume> deck_volumes;
  std::vector<C_human*> riders;  // not owned; each once

private:
  void ScanFrame(Y3D_frame* frame);
  void ReleaseDeck();
  // Throws each rider off, the first one first: dir_of gives the direction,
  // damage_of the damage; bounded by the number of riders at the start.
  template <class Dir, class Damage>
  void ThrowOffRiders(Dir dir_of, Damage damage_of, bool burnt);
  void AnimateParts(int32_t dt_ms);
};

// The actor as a truck (a car of subtype 3), or null.
inline C_truck* AsTruck(C_actor* actor) {
  C_car* car = AsCar(actor);
  return car && car->subtype == kTruckSubtype ? static_cast<C_truck*>(car) : nullptr;
}
inline const C_truck* AsTruck(const C_actor* actor) {
  const C_car* car = AsCar(actor);
  return car && car->subtype == kTruckSubtype ? static_cast<const C_truck*>(car) : nullptr;
}
