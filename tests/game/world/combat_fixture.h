// The fixture of the mission's combat tests: a running mission whose combat
// services are the twin (tests/support/combat_twin.h), with material rows,
// marks and bullet holes at hand, and actors that note the hits they take.
#pragma once

#include <string>
#include <vector>

#include "game/human/human.h"
#include "tests/game/world/mission_fixture.h"
#include "tests/support/combat_twin.h"

namespace mission_test {

using fixtures::AddBoxVisual;
using fixtures::CombatTwin;

// One hit an actor took.
struct S_taken_hit {
  int32_t kind;
  S_vector dir;
  S_vector point;
  S_vector normal;
  float amount;
  C_actor* attacker;
  int32_t part;
  Y3D_frame* frame;
};

// An actor of any type that notes its hits and answers them as told.
class Target : public C_actor {
public:
  explicit Target(int32_t actor_type, bool answer = true);
  bool Hit(int32_t kind, const S_vector* dir, const S_vector* point, const S_vector* normal,
           float amount, C_actor* attacker, int32_t part, Y3D_frame* hit_frame) override;
  int32_t GetMaterial(Y3D_frame*) override { return material; }

  bool answer;
  int32_t material = 0;
  std::vector<S_taken_hit> hits;
};

// A person (type 27 unless told otherwise) that notes its hits.
class Person : public C_human {
public:
  explicit Person(int32_t actor_type = kActorEnemy);
  bool Hit(int32_t kind, const S_vector* dir, const S_vector* point, const S_vector* normal,
           float amount, C_actor* attacker, int32_t part, Y3D_frame* hit_frame) override;

  std::vector<S_taken_hit> hits;
};

// A running mission whose combat services are the twin.
class CombatTest : public MissionTest {
protected:
  void SetUp() override;
  void TearDown() override;

  // Material rows 0..41, all zero but what is set.
  void SetMaterial(int32_t row, int32_t impact_sound, int32_t hole_kind, int32_t impact_effect);
  // Projector visuals for the mark ring and a texture for each mark kind.
  void GiveMarks();
  // The bullet-hole ring and one hole template.
  void GiveBulletHoles();
  // A frame of the kind below the scene's primary sector (the link holds it).
  Y3D_frame* AddFrame(uint32_t kind, const char* name, const S_vector& at);

  CombatTwin twin;
  std::vector<uint8_t> materials;
};

}  // namespace mission_test
