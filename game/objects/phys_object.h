// The generic physical object (actor type 32): a prop made by the factory,
// the script or a hand that lets it go. At most 30 made while the mission
// runs stay alive (the oldest goes); those placed in the scene do not count.
#pragma once

#include <vector>

#include "game/objects/rigid_body.h"

inline constexpr size_t kPhysObjectsMax = 30;

class C_phys_object : public C_rigid_body {
public:
  C_phys_object();
  ~C_phys_object() override;

  void GameInit() override;
  void GameDone() override;

  int32_t impact_sound_kind = -1;  // the sound column of its landing; -1 none
  uint32_t object_flags = 0;       // 0x80000: let go by a person's hand
  uint8_t holds_frame = 0;         // the extra frame reference taken at GameInit
};

// The physical objects made while the mission runs, oldest first.
extern std::vector<C_phys_object*> g_phys_objects;
