// C_railway: a train of a locomotive and wagons on the rail nodes of the walk
// graph (actor type 8, "Railway").
#pragma once

#include <cstdint>
#include <vector>

#include "game/framework/actor.h"

class C_program;
class C_human;
struct S_coll_volume;

class C_railway : public C_actor {
public:
  C_railway();
  ~C_railway() override;

  // Id of the last walk-graph node of its route, 0 when empty.
  int32_t GetLastNode() const;
  // The frame of wagon n (0 the locomotive); none past the wagons.
  Y3D_frame* GetWagonFrame(int32_t n) const;
  // The train sends the event to the program.
  void SetWagonEvent(C_program* program, int32_t event);

  // Where a person gets on or off: the entry nearest to the human (position,
  // direction and place: 0 the train's own frame, n wagon n); false when the
  // train has none. The wagons' entries fill `entries` once they are built.
  bool FindEntry(const C_human* human, S_vector* pos, S_vector* dir, int32_t* place) const;
  // One more use on boarding and on leaving; one less when a transition ends.
  void AddRider() { ++rider_uses; }
  void RemoveRider() {
    if (rider_uses > 0) --rider_uses;
  }
  // A person is inside the wagon (its bounding volume drawn with the scene), or
  // left it.
  void SetInsideWagon(bool on, Y3D_frame* wagon) { inside_wagon = on ? wagon : nullptr; }
  // The outside use areas (getting on) or the inside ones (getting off) offered.
  void RegisterUseAreas() { inside_use_areas = 0; }
  void UnregisterUseAreas() {}
  void RegisterUseAreas2() { inside_use_areas = 1; }
  void UnregisterUseAreas2() {}

  struct S_entry {
    S_vector pos{0, 0, 0};
    S_vector dir{0, 0, 1};
    int32_t place = 0;
  };
  std::vector<S_entry> entries;
  uint8_t walk_on = 0;  // people walk on and off instead of climbing
  int32_t rider_uses = 0;
  Y3D_frame* inside_wagon = nullptr;
  uint8_t inside_use_areas = 0;
  // The volumes of the people inside, out of the collision grid.
  std::vector<S_coll_volume*> wagon_objects;
  std::vector<int32_t> route;
  C_program* wagon_event_program = nullptr;
  int32_t wagon_event = 0;
};

inline C_railway* AsRailway(C_actor* actor) {
  return actor && actor->GetType() == kActorRailway ? static_cast<C_railway*>(actor) : nullptr;
}
