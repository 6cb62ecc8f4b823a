// A person moving: the commands, the speed ramp and turning of the late
// update, the movement step (ground, falls, landings, deadly ground,
// slopes, walls), turning and walking toward a point, looking and aiming,
// climbing and crouching.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/ai/enemy.h"
#include "game/framework/resource_cache.h"
#include "game/human/anim_table.h"
#include "game/human/human.h"
#include "game/human/motion_cache.h"
#include "game/human/player.h"
#include "game/ui/hud.h"
#include "game/vehicle/truck.h"
#include "game/world/city_cache.h"
#include "game/world/game.h"
#include "platform/y3d.h"
#include "platform/y3d_writer.h"
#include "tests/game/navigation/collision_fixture.h"
#include "tests/support/combat_twin.h"
#include "tests/support/hit_recorder.h"
#include "tests/support/tck_builder.h"

namespace {

using fixtures::HitRecorder;

constexpr uint32_t kMaterial31 = 31u << 24;
constexpr uint32_t kMaterial40 = 40u << 24;

class HumanMovesTest : public fixtures::CollisionTest {
protected:
  // The scene: floor at 0 (x -20..20, z -20..20), a 60 degree slope rising
  // from x 20, a wall facing -z at z 10, a 0.7 m box, ledges of 0.25 and
  // 1.15 m, a beam at 1.7 m, a platform 30 m up, deadly and trap floors.
  void SetUp() override {
    CollisionTest::SetUp();
    fixtures::TreeKlzBuilder t;
    t.Floor(-20, -20, 20, 20, 0.0f, 0x05000000u);
    const float rise = 5.0f * std::tan(60.0f * 3.14159265f / 180.0f);
    t.AddQuad({20, 0, -20}, {20, 0, 20}, {25, rise, 20}, {25, rise, -20});
    t.WallFacingMinusZ(-20, 20, 10, 0, 4);
    t.AddBox(S_vector(-1, 0, 3), S_vector(1, 0.7f, 5));          // climbed
    t.AddBox(S_vector(-6, 0, 3), S_vector(-4, 0.25f, 5));        // too low
    t.AddBox(S_vector(4, 0, 3), S_vector(6, 1.15f, 5));          // too high
    t.AddBox(S_vector(-10, 1.7f, -10), S_vector(-8, 2.0f, -8));  // beam
    t.Floor(40, -5, 50, 5, 30.0f);                               // 30 m up
    t.Floor(-40, -5, -30, 5, 0.0f, kMaterial31);
    t.Floor(-40, 10, -30, 20, 0.0f, kMaterial40);
    Load(t.Bytes());
  }

  Y3D_frame* Model(const S_vector& at) {
    Y3D_frame* model = AddFrame(Y3DFRAME_MODEL, ("p" + std::to_string(people.size())).c_str());
    SetFramePos(model, at);
    model->Update();
    for (const char* part : {"base", "back1", "back2", "neck"}) {
      Y3D_frame* j = AddFrame(Y3DFRAME_JOINT, part, model);
      if (std::string(part) == "neck") {
        SetFramePos(j, S_vector(0, 1.6f, 0));
        j->Update();
      }
    }
    return model;
  }
  template <class T = C_human>
  T* Person(const S_vector& at, const S_vector& facing = S_vector(0, 0, 1)) {
    auto* h = new T;
    people.push_back(h);
    EXPECT_TRUE(h->SetFrame(Model(at)));
    h->GameInit();
    h->alive = 1;
    h->dir = facing;
    h->UpdateLate(0);
    return h;
  }
  void TearDown() override {
    mission->combat = &mission->live_combat;
    mission->player = nullptr;
    g_game->city_cache.enabled = 0;
    for (C_human* h : people) {
      h->GameDone();
      h->Release();
    }
    CollisionTest::TearDown();
  }
  // The scene's camera at the point.
  void Camera(const S_vector& at) {
    Y3D_frame* camera = scene->GetCamera();
    if (!camera) {
      auto* made = static_cast<Y3D_camera*>(driver->CreateFrame(Y3DFRAME_CAMERA));
      scene->SetCamera(made);
      made->LinkTo(scene->GetPrimarySector());
      made->Release();
      camera = made;
    }
    SetFramePos(camera, at);
    camera->Update();
  }
  static void Run(C_human* h, int frames, int32_t dt = 20) {
    for (int i = 0; i < frames; ++i) h->UpdateLate(dt);
  }

  std::vector<C_human*> people;
};

TEST_F(HumanMovesTest, CommandsSetVelocityStateAndTurn) {
  C_human* h = Person(S_vector(0, 0, -10));
  h->live[7] = 0.5f;
  const float d = std::sqrt(0.5f);
  struct Case {
    const char* name;
    void (*command)(C_human*);
    S_vector velocity;  // at speed factor 1
    int32_t state;
    bool keeps_turn;
  } cases[] = {
      {"run", [](C_human* p) { p->MoveForward(true); }, S_vector(0, 0, 5), 5, true},
      {"walk", [](C_human* p) { p->MoveForward(false); }, S_vector(0, 0, 1.7f), 6, true},
      {"back", [](C_human* p) { p->MoveBack(); }, S_vector(0, 0, -1.5f), 7, true},
      {"left", [](C_human* p) { p->StrafeLeft(false); }, S_vector(-1.5f, 0, 0), 11, false},
      {"right run", [](C_human* p) { p->StrafeRight(true); }, S_vector(3, 0, 0), 14, false},
      {"fwd left", [](C_human* p) { p->MoveForwardLeft(true); }, S_vector(-5 * d, 0, 5 * d), 15,
       false},
      {"fwd right", [](C_human* p) { p->MoveForwardRight(false); }, S_vector(1.7f * d, 0, 1.7f * d),
       18, false},
      {"back left", [](C_human* p) { p->MoveBackLeft(); }, S_vector(-1.5f * d, 0, -1.5f * d), 19,
       false},
      {"back right", [](C_human* p) { p->MoveBackRight(); }, S_vector(1.5f * d, 0, -1.5f * d), 20,
       false},
  };
  for (const Case& c : cases) {
    h->move.turn_rate = 1.0f;
    h->move.move_state = kMoveStanding;
    c.command(h);
    EXPECT_TRUE(fixtures::VecNear(h->move.velocity, c.velocity * 0.5f)) << c.name;
    EXPECT_EQ(h->anim.req_anim_state, c.state) << c.name;
    EXPECT_EQ(h->move.move_state, kMoveWalking) << c.name;
    EXPECT_EQ(h->move.turn_rate, c.keeps_turn ? 1.0f : 0.0f) << c.name;
  }
  // Crouched (or carrying) runs become walks.
  h->move.crouched = 1;
  h->MoveForward(true);
  EXPECT_EQ(h->anim.req_anim_state, 6);
  EXPECT_FLOAT_EQ(h->move.velocity.z, 1.7f * 0.5f);
  h->move.crouched = 0;
  // Stop ends walking and falling; it leaves other states and the dead alone.
  h->Stop();
  EXPECT_EQ(h->move.move_state, kMoveStanding);
  EXPECT_EQ(h->move.velocity, S_vector(0, 0, 0));
  EXPECT_EQ(h->move.turn_rate, 0.0f);
  h->move.move_state = kMoveTimed;
  h->move.velocity = S_vector(1, 0, 0);
  h->Stop();
  EXPECT_EQ(h->move.move_state, kMoveTimed);
  h->alive = 0;
  h->move.move_state = kMoveWalking;
  h->Stop();
  EXPECT_EQ(h->move.move_state, kMoveWalking);
  h->StopAnim();
  EXPECT_EQ(h->move.move_state, kMoveStanding);
  EXPECT_EQ(h->move.velocity, S_vector(1, 0, 0));
}

TEST_F(HumanMovesTest, SeatedPeopleIgnoreCommandsAndSteering) {
  C_human* h = Person(S_vector(0, 0, -10));
  C_actor car;
  car.type = kActorCar;
  h->car.vehicle = &car;
  h->car.seat = 0;
  h->move.move_state = kMoveSeated;
  h->MoveForward(true);
  h->StrafeLeft(true);
  h->Stop();
  EXPECT_EQ(h->move.velocity, S_vector(0, 0, 0));
  EXPECT_EQ(h->move.move_state, kMoveSeated);
  S_vector target(5, 0, -10);
  EXPECT_TRUE(h->TurnTo(target, 20, false, false));
  EXPECT_TRUE(h->WalkTo(target, 20, false, 0, true, false));
  EXPECT_EQ(h->dir, S_vector(0, 0, 1));
  EXPECT_FALSE(h->LookAt(S_vector(0, 1.7f, 0)));
  // A truck bed is no seat, but WalkTo still refuses any vehicle.
  h->car.seat = -1;
  h->MoveForward(false);
  EXPECT_FLOAT_EQ(h->move.velocity.z, 1.7f);
  EXPECT_TRUE(h->WalkTo(target, 20, false, 0, true, false));
  h->car.vehicle = nullptr;
}

TEST_F(HumanMovesTest, WalkingRampsUpOverAQuarterSecondAndTurns) {
  C_human* h = Person(S_vector(0, 0, -10));
  h->MoveForward(false);
  h->UpdateLate(100);
  EXPECT_FLOAT_EQ(h->move.speed_blend, 0.4f);
  EXPECT_NEAR(h->move.velocity.z, 1.7f * 0.4f, 1e-5f);
  for (int i = 0; i < 3; ++i) {
    h->MoveForward(false);
    h->UpdateLate(100);
  }
  EXPECT_FLOAT_EQ(h->move.speed_blend, 1.0f);
  const float z = h->pos.z;
  h->MoveForward(false);
  h->UpdateLate(100);
  EXPECT_NEAR(h->pos.z - z, 0.17f, 0.01f);
  EXPECT_NEAR(h->pos.y, 0.0f, 0.02f);
  EXPECT_NEAR(h->GetFrame()->GetWorldPos().z, h->pos.z, 1e-5f);
  // Stopping fades the last velocity out.
  h->move.velocity = S_vector(0, 0, 0);
  h->UpdateLate(100);
  EXPECT_FLOAT_EQ(h->move.speed_blend, 0.6f);
  EXPECT_EQ(h->move.move_state, kMoveWalking);
  // Turning at 1 rad/s for half a second.
  h->move.turn_rate = 1.0f;
  h->UpdateLate(500);
  EXPECT_NEAR(std::atan2(h->dir.x, h->dir.z), -0.5f, 1e-4f);
}

TEST_F(HumanMovesTest, StandingStillProbesNothingAndFrozenPeopleWait) {
  C_human* h = Person(S_vector(0, 0, -10));
  Run(h, 5);
  ASSERT_EQ(h->move.airborne, 0);
  const S_vector at = h->pos;
  h->move.ground_material = 77;  // a probe would overwrite it
  Run(h, 5);
  EXPECT_EQ(h->move.ground_material, 77);
  EXPECT_EQ(h->move.move_state, kMoveStanding);
  EXPECT_TRUE(fixtures::VecNear(h->pos, at));
  h->move.frozen_ms = 100;
  h->MoveForward(true);
  Run(h, 4, 20);
  EXPECT_TRUE(fixtures::VecNear(h->pos, at));
  EXPECT_EQ(h->move.frozen_ms, 20);
}

TEST_F(HumanMovesTest, WalkingOffAnEdgeFallsAndLandingHurtsByItsSpeed) {
  C_human* h = Person(S_vector(49.75f, 30, 0), S_vector(1, 0, 0));
  for (int i = 0; i < 40 && h->move.move_state != kMoveFalling; ++i) {
    h->MoveForward(false);
    h->UpdateLate(20);
  }
  EXPECT_EQ(h->move.move_state, kMoveFalling);
  EXPECT_EQ(h->anim.req_anim_state & 0x1FF, 102);
  EXPECT_EQ(h->move.jump_fall, 0);
  EXPECT_EQ(h->move.airborne, 1);

  struct Case {
    float fall_speed;
    uint8_t jump_fall;
    int hits;
    float amount;
  } cases[] = {
      {9.0f, 1, 0, 0.0f},   // after a jump 9 m/s is harmless
      {9.0f, 0, 1, 70.0f},  // from a walk-off it hurts by (9 - 2) x 10
      {5.0f, 0, 0, 0.0f},   // soft
  };
  for (const Case& c : cases) {
    HitRecorder* p = Person<HitRecorder>(S_vector(-15, 0, -15));
    p->pos.y = 0.05f;
    p->move.move_state = kMoveFalling;
    p->move.fall_speed = c.fall_speed;
    p->move.jump_fall = c.jump_fall;
    p->MoveStep(20);
    EXPECT_EQ(p->move.move_state, kMoveStanding) << c.fall_speed;
    EXPECT_EQ(p->move.fall_speed, 0.0f);
    ASSERT_EQ(static_cast<int>(p->hits.size()), c.hits) << c.fall_speed << " " << int{c.jump_fall};
    if (c.hits) {
      EXPECT_EQ(p->hits[0].kind, 6);
      EXPECT_EQ(p->hits[0].part, 5);
      EXPECT_NEAR(p->hits[0].amount, c.amount + 10 * 0.02f * 9.81f, 1e-3f);
    }
  }
  // A fall faster than 50 m/s kills in the frame.
  C_human* f = Person(S_vector(-15, 0, 15));
  f->move.fall_speed = 51.0f;
  f->move.move_state = kMoveFalling;
  f->UpdateMovement(20);
  EXPECT_EQ(f->alive, 0);
  EXPECT_FLOAT_EQ(f->live[1], 0.0f);
}

// In a city the player falling faster than 10 m/s below -30 m dies at once,
// and what it was saying stops; anyone else, elsewhere or slower falls on.
TEST_F(HumanMovesTest, InTheCityThePlayerFallingBelowMinus30Dies) {
  struct Case {
    const char* name;
    bool player, city;
    float height, fall_speed;
    bool dies;
  } cases[] = {
      {"the player in the city", true, true, -31.0f, 11.0f, true},
      {"no city", true, false, -31.0f, 11.0f, false},
      {"not the player", false, true, -31.0f, 11.0f, false},
      {"above -30", true, true, -29.0f, 11.0f, false},
      {"at 10 m/s", true, true, -31.0f, 10.0f, false},
  };
  float x = -15;
  for (const Case& c : cases) {
    C_human* h =
        c.player ? Person<C_player>(S_vector(x, c.height, 15)) : Person(S_vector(x, c.height, 15));
    x += 2;
    mission->player = c.player ? h : nullptr;
    g_game->city_cache.enabled = c.city ? 1 : 0;
    mission->active_speech.clear();
    mission->AddSpeech(h, 5);
    h->move.fall_speed = c.fall_speed;
    h->move.move_state = kMoveFalling;
    h->UpdateMovement(20);
    EXPECT_EQ(h->alive == 0, c.dies) << c.name;
    EXPECT_EQ(mission->active_speech.empty(), c.dies) << c.name;
  }
}

TEST_F(HumanMovesTest, SupportIsTheHeightAboveTheGroundAtAnyWorldHeight) {
  // The feet count as supported within 0.3 m of the ground, wherever the
  // ground lies: low grounds and high ones alike.
  struct Case {
    S_vector at;
    float above;
    bool falls;
  } cases[] = {
      {S_vector(45, 30, 0), 0.0f, false},    // high ground, standing on it
      {S_vector(45, 30, 3), 0.6f, true},     // high ground, feet 0.6 m above it
      {S_vector(-15, 0, -15), 0.2f, false},  // near height 0
      {S_vector(-12, 0, -15), 0.9f, true},
  };
  for (const Case& c : cases) {
    C_human* h = Person(c.at);
    h->pos.y += c.above;
    h->move.airborne = 1;
    h->move.fall_speed = 2.5f;  // past the 2 m/s that a step takes before it falls
    h->move.move_state = kMoveWalking;
    h->MoveStep(20);
    EXPECT_EQ(h->move.move_state == kMoveFalling, c.falls) << c.at.y << " + " << c.above;
  }
}

TEST_F(HumanMovesTest, DeadlyGroundKillsOnceAndSteepGroundIsNoGround) {
  C_human* h = Person(S_vector(-35, 0, 0));
  h->MoveForward(false);
  h->UpdateLate(20);
  EXPECT_EQ(h->move.deadly_ground, 1);
  EXPECT_FLOAT_EQ(h->live[1], 0.0f);
  EXPECT_EQ(h->move.ground_material, 31);
  h->live[1] = 50.0f;
  h->MoveForward(false);
  h->UpdateLate(20);
  EXPECT_FLOAT_EQ(h->live[1], 50.0f);
  // The 60 degree slope: the probe finds no ground on it.
  C_human* s = Person(S_vector(22, 0, 0), S_vector(1, 0, 0));
  s->pos.y = 2.0f * std::tan(60.0f * 3.14159265f / 180.0f);
  s->move.airborne = 0;
  s->move.move_ratio = 0.0f;
  s->MoveForward(false);
  s->UpdateLate(20);
  EXPECT_EQ(s->move.airborne, 1);
}

// The deadly ground is heard within 30 m of the camera and shows the
// player's health as 0. The player on material 40 fails the mission and
// sees 0 too; anyone else there is left alone.
TEST_F(HumanMovesTest, DeadlyGroundSoundsNearTheCameraAndWaterFailsThePlayer) {
  fixtures::CombatTwin twin;
  mission->combat = &twin;
  struct Case {
    const char* name;
    S_vector at;
    bool player;
    float camera_z;
    int sounds;  // of 236
    bool dies;
    int32_t hud_health;
    uint8_t failed;
  } cases[] = {
      {"the player on deadly ground", S_vector(-35, 0, 0), true, 0.0f, 1, true, 0, 0},
      {"someone 35 m from the camera", S_vector(-35, 0, 0), false, -35.0f, 0, true, 100, 0},
      {"someone 25 m from the camera", S_vector(-35, 0, 0), false, -25.0f, 1, true, 100, 0},
      {"the player in the water", S_vector(-35, 0, 15), true, 15.0f, 0, false, 0, 1},
      {"someone in the water", S_vector(-35, 0, 15), false, 15.0f, 0, false, 100, 0},
  };
  for (const Case& c : cases) {
    C_human* h = c.player ? Person<C_player>(c.at) : Person(c.at);
    mission->player = c.player ? h : nullptr;
    Camera(S_vector(-35, 0, c.camera_z));
    // Fresh on the ground, as if just arrived.
    h->move.deadly_ground = 0;
    h->live[1] = 100.0f;
    twin.sounds.clear();
    g_hud.SetHealth(100);
    mission->failed_request = 0;
    h->MoveForward(false);
    h->UpdateLate(20);
    EXPECT_EQ(std::count(twin.sounds.begin(), twin.sounds.end(), 236), c.sounds) << c.name;
    EXPECT_EQ(h->live[1] == 0.0f, c.dies) << c.name;
    EXPECT_EQ(g_hud.status.health, c.hud_health) << c.name;
    EXPECT_EQ(mission->failed_request, c.failed) << c.name;
  }
  ASSERT_FALSE(mission->one_shot_sounds.empty());
  EXPECT_FLOAT_EQ(mission->one_shot_sounds.back().sound->volume, 0.6f);
  mission->ClearOneShotSounds();
}

// A person landing on the side of a car or a bottle hands it the point where
// the body touched its volume, not the person's feet.
TEST_F(HumanMovesTest, ContactsWithCarsAndBottlesPassWhereTheBodyTouched) {
  class Touched : public C_actor {
  public:
    explicit Touched(int32_t t) { type = t; }
    bool OnContact(C_actor*, const S_vector& point, const S_vector& push, const S_vector&, float,
                   int32_t) override {
      points.push_back(point);
      pushes.push_back(push);
      return true;
    }
    std::vector<S_vector> points, pushes;
  };
  struct Case {
    int32_t type;
    float x;
    float push;
  } cases[] = {{kActorCar, -12.0f, 1.0f}, {kActorBottle, -16.0f, 10.0f}};
  for (const Case& c : cases) {
    Touched other(c.type);
    S_coll_volume v = fixtures::SphereVolume(S_vector(c.x, 0.5f, -8), 0.5f);
    v.owner = &other;
    World().InsertObject(&v);
    C_human* h = Person(S_vector(c.x, 5, -8));
    h->pos = S_vector(c.x + 0.3f, 0.95f, -8);  // the feet's sphere 0.9 m off the volume's centre
    h->move.move_state = kMoveFalling;
    h->move.fall_speed = 3.0f;
    h->MoveStep(20);
    World().RemoveObject(&v);
    ASSERT_EQ(other.points.size(), 1u) << c.type;
    // On the line between the centres, 0.5 m from the volume's.
    const S_vector touched = v.centre + S_vector(0.3f, std::sqrt(0.72f), 0) * (0.5f / 0.9f);
    EXPECT_TRUE(fixtures::VecNear(other.points[0], touched, 1e-3f)) << c.type;
    EXPECT_NEAR(other.pushes[0].Length(), c.push, 1e-4f) << c.type;
  }
}

TEST_F(HumanMovesTest, AWallStopsTheBodyAndTheStepSlidesAlongIt) {
  C_human* h = Person(S_vector(0, 0, 9.0f), S_vector(0.6f, 0, 0.8f));
  for (int i = 0; i < 50; ++i) {
    h->MoveForward(false);
    h->UpdateLate(20);
  }
  EXPECT_LT(h->pos.z, 10.0f - 0.39f);
  EXPECT_GT(h->pos.x, 0.3f);  // slid along the wall
  EXPECT_NE(h->ContactElement(), nullptr);
  // A reloaded tree leaves no element behind.
  World().FreeStatic();
  EXPECT_EQ(h->ContactElement(), nullptr);
}

TEST_F(HumanMovesTest, TruckRideBoardsCarriesTheVolumesAndGetsOffBeside) {
  auto* truck = new C_truck;
  Y3D_frame* tf = AddFrame(Y3DFRAME_DUMMY, "truck");
  SetFramePos(tf, S_vector(10, 0, -15));
  tf->Update();
  truck->frame = tf;
  truck->vehicle.box_min = S_vector(-1, 0, -3);
  truck->rider_pos = S_vector(0, 1.2f, -2);
  truck->rider_dir = S_vector(1, 0, 0);
  C_human* h = Person(S_vector(5, 0, -15));
  // No riders allowed, or carrying: nothing.
  h->RideTruck(truck, true);
  EXPECT_EQ(h->car.vehicle, nullptr);
  truck->rider_flag = 1;
  int box = 0;
  h->carry.carried_box = &box;
  h->RideTruck(truck, true);
  EXPECT_EQ(h->car.vehicle, nullptr);
  h->carry.carried_box = nullptr;

  h->move.speed_blend = 0.5f;
  h->RideTruck(truck, true);
  EXPECT_EQ(h->car.vehicle, truck);
  EXPECT_EQ(h->car.seat, -1);
  EXPECT_FALSE(h->IsSeated());
  EXPECT_EQ(h->GetFrame()->GetParent(), tf);
  EXPECT_TRUE(fixtures::VecNear(h->GetFrame()->GetWorldPos(), S_vector(10, 1.2f, -17)));
  EXPECT_EQ(truck->riders.size(), 1u);
  EXPECT_EQ(truck->rider_volumes.size(), h->body.volumes.size());
  for (S_coll_volume* v : h->body.volumes) EXPECT_EQ(v->cell, nullptr);
  EXPECT_EQ(h->move.speed_blend, 0.0f);
  EXPECT_EQ(h->move.move_state, kMoveStanding);
  // Leaving another truck only clears the transfer.
  C_truck other;
  other.rider_flag = 1;
  h->car.transfer = 4;
  h->RideTruck(&other, false);
  EXPECT_EQ(h->car.transfer, 0);
  EXPECT_EQ(h->car.vehicle, truck);
  // Off at the corner at -x, -z grown by half a metre.
  h->RideTruck(truck, false);
  EXPECT_EQ(h->car.vehicle, nullptr);
  EXPECT_TRUE(fixtures::VecNear(h->pos, S_vector(8.5f, 0, -18.5f)));
  EXPECT_TRUE(truck->riders.empty());
  EXPECT_TRUE(truck->rider_volumes.empty());
  for (S_coll_volume* v : h->body.volumes) EXPECT_NE(v->cell, nullptr);
  // A rider that goes away leaves nothing in the truck.
  h->RideTruck(truck, true);
  truck->ForgetActor(h);
  EXPECT_TRUE(truck->riders.empty());
  EXPECT_TRUE(truck->rider_volumes.empty());
  h->car.vehicle = nullptr;
  truck->frame = nullptr;
  truck->Release();
}

TEST_F(HumanMovesTest, TurnToPicksTheTurnStateAndSnaps) {
  C_human* h = Person(S_vector(0, 0, -10));
  // Straight behind: state 10, no rotation.
  EXPECT_TRUE(h->TurnTo(S_vector(0, 0, -20), 20, false, false));
  EXPECT_EQ(h->anim.req_anim_state, 10);
  EXPECT_EQ(h->dir, S_vector(0, 0, 1));
  // Right turns request 9 while moving and turn toward +x.
  EXPECT_TRUE(h->TurnTo(S_vector(10, 0, -10), 20, true, false));
  EXPECT_EQ(h->anim.req_anim_state, 9);
  EXPECT_NEAR(h->dir.x, std::sin(0.06f), 1e-5f);
  EXPECT_TRUE(h->TurnTo(S_vector(-10, 0, -10), 20, true, true));
  EXPECT_EQ(h->anim.req_anim_state, 8);
  // Within one step the facing snaps to the target.
  h->dir = S_vector(0, 0, 1);
  EXPECT_FALSE(h->TurnTo(S_vector(0.01f, 0, 0), 20, false, false));
  EXPECT_TRUE(fixtures::VecNear(h->dir, S_vector(0.001f, 0, 1), 1e-3f));
}

TEST_F(HumanMovesTest, WalkToChoosesStepsTurnsAndArrival) {
  C_human* h = Person(S_vector(0, 0, -10));
  // 0.5 m to the exact right near the last point: a side-step right.
  S_vector target(0.5f, 0, -10);
  EXPECT_TRUE(h->WalkTo(target, 20, false, 0, true, false));
  EXPECT_EQ(h->anim.req_anim_state, 12);
  EXPECT_GT(h->move.velocity.x, 1.4f);
  // Far ahead: walk; a stuck counter of 21 walks even when asked to run.
  S_vector far(0, 0, 5);
  h->move.velocity = S_vector(0, 0, 0);
  EXPECT_TRUE(h->WalkTo(far, 20, true, 0, true, false));
  EXPECT_EQ(h->anim.req_anim_state, 5);
  EXPECT_TRUE(h->WalkTo(far, 20, true, 21, true, false));
  EXPECT_EQ(h->anim.req_anim_state, 6);
  // Far behind: stands and turns.
  S_vector behind(0, 0, -19);
  EXPECT_TRUE(h->WalkTo(behind, 20, false, 0, true, false));
  EXPECT_EQ(h->move.velocity, S_vector(0, 0, 0));
  // Within one step with stop: put on the point, the target gets the height.
  h->pos = S_vector(0, 0, -10);
  h->dir = S_vector(0, 0, 1);
  S_vector close(0, 5.0f, -9.99f);
  EXPECT_FALSE(h->WalkTo(close, 20, false, 0, true, false));
  EXPECT_FLOAT_EQ(h->pos.z, -9.99f);
  EXPECT_FLOAT_EQ(close.y, h->pos.y);
  // Walking a route arrives.
  C_human* w = Person(S_vector(-15, 0, -10));
  S_vector goal(-15, 0, -4);
  bool going = true;
  for (int i = 0; i < 400 && going; ++i) {
    going = w->WalkTo(goal, 20, false, 0, true, false);
    w->UpdateLate(20);
  }
  EXPECT_FALSE(going);
  EXPECT_NEAR(w->pos.z, -4.0f, 0.05f);
}

TEST_F(HumanMovesTest, LookAndAimLimitsAndJointSnap) {
  C_human* h = Person(S_vector(0, 0, -10));
  auto at = [&](float degrees) {
    const float r = degrees * 3.14159265f / 180.0f;
    return S_vector(std::sin(r) * 5, 1.6f, -10 + std::cos(r) * 5);
  };
  EXPECT_FALSE(h->LookAt(at(100)));
  EXPECT_FALSE(h->AimAt(at(100)));
  EXPECT_TRUE(h->LookAt(at(70)));
  EXPECT_EQ(h->look.look_flags & 7u, 1u);
  EXPECT_FALSE(h->AimAt(at(70)));
  EXPECT_TRUE(h->AimAt(at(40)));
  EXPECT_EQ(h->look.look_flags & 7u, 3u);
  EXPECT_EQ(h->look.look_neck, S_vector(0, 0, 1));
  EXPECT_GT(h->look.look_back1.x, 0.1f);
  // 5 ms steps are below 0.03 rad: a joint that close snaps.
  h->ResetLook();
  EXPECT_EQ(h->look.look_flags & 7u, 5u);
  Y3D_animation* neck = h->look.joint_anims[2];
  neck->SetDir(S_vector(std::sin(0.02f), 0, std::cos(0.02f)), 0.0f);
  h->UpdateLook(5);
  S_matrix m = S_matrix::MakeIdentity();
  m.SetRot3(neck->rot);
  EXPECT_TRUE(fixtures::VecNear(m.GetRow(2), S_vector(0, 0, 1), 1e-5f));
  EXPECT_EQ(h->look.look_moving, 0);
  // Farther away it turns by pi rad/s.
  neck->SetDir(S_vector(1, 0, 0), 0.0f);
  h->UpdateLook(100);
  m.SetRot3(neck->rot);
  EXPECT_EQ(h->look.look_moving, 1);
  EXPECT_NEAR(m.GetRow(2).AngleTo(S_vector(0, 0, 1)), std::atan2(0.8f, 0.2f), 1e-3f);
}

TEST_F(HumanMovesTest, ClimbingLedgesJumpingAndStandingUp) {
  struct Case {
    float x;
    bool climbs;
  } cases[] = {{0.0f, true}, {-5.0f, false}, {5.0f, false}};
  for (const Case& c : cases) {
    C_human* h = Person(S_vector(c.x, 0, 2.3f));
    EXPECT_EQ(h->TryClimb(), c.climbs) << c.x;
    if (c.climbs) {
      EXPECT_EQ(h->anim.req_anim_state & 0x1FF, 104);
      EXPECT_NEAR(h->anim.motion_scale[0], 0.7f * 1.6667f, 1e-4f);
    }
  }
  // A running jump in the open: state 97, mode 11, upward speed.
  C_human* r = Person(S_vector(-15, 0, -15));
  r->anim.anim_state = 5;
  r->Jump();
  EXPECT_EQ(r->anim.req_anim_state & 0x1FF, 97);
  EXPECT_EQ(r->move.move_state, kMoveJump);
  EXPECT_FLOAT_EQ(r->move.fall_speed, -6.0f);
  // Crouched: only the side-steps dodge.
  C_human* c = Person(S_vector(-12, 0, -15));
  c->move.crouched = 1;
  c->anim.anim_state = 1;
  c->anim.req_anim_state = 1;
  c->Jump();
  EXPECT_EQ(c->anim.req_anim_state & 0x1FF, 1);
  c->anim.anim_state = 12;
  c->Jump();
  EXPECT_EQ(c->anim.req_anim_state & 0x1FF, 99);
  // Standing up under the 1.7 m beam fails; in the open it works.
  C_human* b = Person(S_vector(-9, 0, -9));
  b->SetCrouch(true);
  b->SetCrouch(false);
  EXPECT_EQ(b->move.crouched, 1);
  c->SetCrouch(false);
  EXPECT_EQ(c->move.crouched, 0);
}

TEST_F(HumanMovesTest, DeathAnimationsByPartStanceAndSide) {
  const S_vector f(0, 0, 1);
  for (int i = 0; i < 20; ++i) {
    const int32_t front = C_human::PickDeathAnim(1, false, f, S_vector(0, 0, 1));
    EXPECT_TRUE(front >= 131 && front <= 133) << front;
    const int32_t back = C_human::PickDeathAnim(5, false, f, S_vector(0, 0, -1));
    EXPECT_TRUE(back >= 134 && back <= 136) << back;
    const int32_t head = C_human::PickDeathAnim(6, false, f, S_vector(0, 0, -1));
    EXPECT_TRUE(head == 138 || head == 139) << head;
    const int32_t low = C_human::PickDeathAnim(2, true, f, S_vector(0, 0, 1));
    EXPECT_TRUE(low == 140 || low == 141) << low;
    const int32_t low_head = C_human::PickDeathAnim(6, true, f, S_vector(0, 0, 1));
    EXPECT_TRUE(low_head == 144 || low_head == 146) << low_head;
  }
}

}  // namespace

namespace {

TEST_F(HumanMovesTest, UpdateTimersHitRatioAndReloadSkipping) {
  C_human* h = Person(S_vector(0, 0, -10));
  // The hit ratio follows the counts; every five seconds the window moves on.
  h->weapon.shots_fired = 11.0f;
  h->weapon.hits_scored = 6.0f;
  h->Update(1000);
  EXPECT_FLOAT_EQ(h->weapon.hit_ratio, 6.0f / 11.0f);
  EXPECT_EQ(h->weapon.ratio_timer_ms, 4000);
  h->Update(4001);
  EXPECT_EQ(h->weapon.ratio_timer_ms, 5000);
  EXPECT_FLOAT_EQ(h->weapon.shots_fired, 11.0f);  // 11 - 1 + 1
  EXPECT_FLOAT_EQ(h->weapon.shots_window, 11.0f);
  h->weapon.shots_fired = 15.0f;
  h->Update(5001);
  EXPECT_FLOAT_EQ(h->weapon.shots_fired, 5.0f);  // the 4 shots since, plus 1

  // A reload entry is skipped unless asked for or the magazine is empty
  // with spare rounds.
  static const S_weapon_action list[] = {{0, 100}, {1, 300}, {3, 0}};
  struct Case {
    uint32_t ammo, spare;
    uint8_t reloading;
    bool reloads;
  } cases[] = {
      {5, 10, 0, false},
      {0, 0, 0, false},
      {0, 10, 0, true},
      {5, 10, 1, true},
  };
  for (const Case& c : cases) {
    h->inventory.hand.item = 3;
    h->inventory.hand.ammo = c.ammo;
    h->inventory.hand.spare = c.spare;
    h->weapon.reloading = c.reloading;
    h->weapon.reload_running = 0;
    h->weapon.weapon_actions = list;
    h->weapon.weapon_action_index = h->weapon.weapon_action_ms = 0;
    h->Update(120);
    EXPECT_EQ(h->weapon.reload_running, c.reloads ? 1 : 0) << c.ammo << " " << c.spare;
    EXPECT_EQ(h->weapon.weapon_action_index, c.reloads ? 1 : 2);
    if (c.reloads) {
      h->Update(300);
      EXPECT_EQ(h->weapon.reload_running, 0);
      EXPECT_EQ(h->weapon.reloading, 0);
    }
  }
  h->inventory.hand = S_inventory_item();
  // A seat action waits its time.
  h->car.pending_seat_action = 101;
  h->car.pending_seat_ms = 250;
  h->Update(20);
  EXPECT_EQ(h->car.pending_seat_action, 101);
  h->Update(230);
  EXPECT_EQ(h->car.pending_seat_action, 0);
}

TEST_F(HumanMovesTest, TheRecorderDrivesAReplayedPerson) {
  C_human* h = Person(S_vector(0, 0, -10));
  const S_vector at = h->pos;
  h->rec_flags = kRecReplaying;
  h->MoveForward(true);
  h->UpdateLate(100);
  EXPECT_TRUE(fixtures::VecNear(h->pos, at));
  EXPECT_EQ(h->move.speed_blend, 0.0f);
  EXPECT_EQ(h->weapon.ratio_timer_ms, 4900);  // Update ran
  h->rec_flags = 0;
}

}  // namespace

namespace {

TEST_F(HumanMovesTest, HardLandingRecoversAndTheWoundedSequencePlays) {
  g_anim_cache.AddDir("Anims");
  for (const char* name : {"land.y3d", "stand.y3d", "crawl.y3d", "die.y3d"}) {
    Y3D_writer w("anim");
    w.Root().Set("length", {1000});
    data_.Write(std::string("Anims/") + name, w.Text());
  }
  std::vector<S_anim_table_entry> rows = {{"stand.y3d", 1},
                                          {"land.y3d", 103},
                                          {"crawl.y3d", 148},
                                          {"die.y3d", 150},
                                          {nullptr, kAnimTableEnd}};
  g_anim_table = rows.data();
  BuildAnimIndex();
  // 7 m/s from a walk-off: unhurt, 103 and 750 ms of recovery in mode 5.
  HitRecorder* h = Person<HitRecorder>(S_vector(-15, 0, -15));
  h->pos.y = 0.05f;
  h->move.move_state = kMoveFalling;
  h->move.fall_speed = 7.0f;
  h->MoveStep(20);
  EXPECT_TRUE(h->hits.empty());
  EXPECT_EQ(h->anim.anim_state & 0x1FF, 103);
  EXPECT_EQ(h->move.move_state, kMoveTimed);
  EXPECT_EQ(h->move.timed_move_ms, 750);
  h->UpdateMovement(700);
  EXPECT_EQ(h->move.move_state, kMoveTimed);
  h->UpdateMovement(50);
  EXPECT_EQ(h->move.move_state, kMoveStanding);

  // A wounded person crawls once more, then dies: 148, then 150 and mode 8.
  C_human* w = Person(S_vector(-12, 0, -12));
  w->body.death_variant = 0;
  w->body.reaction_repeats = 1;
  w->move.move_state = kMoveWounded;
  w->move.timed_move_ms = 10;
  w->UpdateMovement(20);
  EXPECT_EQ(w->move.move_state, kMoveReaction);
  EXPECT_EQ(w->move.reaction[0].anim_id, 148);
  w->UpdateMovement(20);  // plays 148 and waits its length
  EXPECT_EQ(w->anim.anim_state & 0x1FF, 148);
  EXPECT_EQ(w->move.reaction[0].kind, 0);
  EXPECT_EQ(w->move.reaction[0].time_ms, 1000);
  w->UpdateMovement(1000);  // then kind 2: lying in mode 7
  EXPECT_EQ(w->move.move_state, kMoveWounded);
  EXPECT_EQ(w->anim.req_anim_state, 149);
  w->move.timed_move_ms = 0;
  w->UpdateMovement(20);
  EXPECT_EQ(w->move.reaction[0].anim_id, 150);
  EXPECT_EQ(w->move.reaction[1].kind, 3);
  EXPECT_EQ(w->move.move_state, kMoveReaction);
  g_anim_table = nullptr;
  BuildAnimIndex();
}

// A bleeding person loses a drop from half a metre above its feet every
// 0.5 .. 2.5 s; a corpse that bled leaves one under its back when its timer
// ends. Both only at the full third detail level.
TEST_F(HumanMovesTest, BleedingAndABleedingCorpseLeaveDrops) {
  struct Case {
    int32_t detail;
    uint8_t corpse_blood;
    int bleeding_drops, corpse_drops;
  } cases[] = {{2, 1, 1, 1}, {2, 0, 1, 0}, {1, 1, 0, 0}};
  for (const Case& c : cases) {
    g_game->GetOptions().detail_level3 = c.detail;
    mission->drops.Clear();
    C_human* h = Person(S_vector(-15, 0, -15));
    h->body.bleed_drops = 2;
    h->body.bleed_ms = 10;
    const S_vector feet = h->GetFrame()->GetWorldPos();
    h->UpdateLate(20);
    EXPECT_EQ(h->body.bleed_drops, 1);
    ASSERT_EQ(mission->drops.Count(), c.bleeding_drops) << c.detail;
    if (c.bleeding_drops) {
      const S_drop& d = mission->drops.Get(0);
      EXPECT_TRUE(fixtures::VecNear(d.position, feet + S_vector(0, 0.5f, 0)));
      EXPECT_TRUE(fixtures::VecNear(d.velocity, S_vector(0, -1, 0.01f)));
      EXPECT_EQ(d.size, 0.5f);
      EXPECT_EQ(d.mark_kind, 0);
    }

    mission->drops.Clear();
    C_human* corpse = Person(S_vector(-12, 0, -15));
    Y3D_frame* back = corpse->GetFrame()->FindChildFrame("back2");
    SetFramePos(back, S_vector(0, 1.2f, 0.1f));
    corpse->GetFrame()->Update();
    corpse->alive = 0;
    corpse->body.corpse_blood = c.corpse_blood;
    corpse->body.corpse_timer = 30;
    corpse->move.move_state = kMoveCorpse;
    corpse->UpdateMovement(20);
    EXPECT_EQ(mission->drops.Count(), 0) << "the timer still runs";
    corpse->UpdateMovement(20);
    EXPECT_EQ(corpse->GetMode(), kModeHeld);
    ASSERT_EQ(mission->drops.Count(), c.corpse_drops) << c.detail << " " << int{c.corpse_blood};
    if (c.corpse_drops) {
      const S_drop& d = mission->drops.Get(0);
      EXPECT_TRUE(fixtures::VecNear(d.position, back->GetWorldPos() + S_vector(0, 0.5f, 0)));
      EXPECT_TRUE(fixtures::VecNear(d.velocity, S_vector(0, -1, 0.01f)));
      EXPECT_EQ(d.size, 0.5f);
      EXPECT_EQ(d.mark_kind, 7);
      EXPECT_EQ(d.fade, 1);
    }
  }
  mission->drops.Clear();
  g_game->GetOptions().detail_level3 = 2;
}

}  // namespace

namespace {

TEST_F(HumanMovesTest, AReadyMeleeWeaponShowsItsGuard) {
  g_anim_cache.AddDir("Anims");
  for (const char* name : {"boj HPT box kryt.y3d", "boj HPT nuz kryt.y3d"}) {
    Y3D_writer w("anim");
    w.Root().Set("length", {1000});
    data_.Write(std::string("Anims/") + name, w.Text());
  }
  struct Case {
    int32_t kind;
    uint8_t ready, fire_held;
    bool guard;
  } cases[] = {
      {0, 1, 0, true}, {6, 1, 0, true}, {0, 0, 0, false}, {0, 1, 1, false}, {1, 1, 0, false}};
  float x = -15;
  for (const Case& c : cases) {
    C_human* h = Person(S_vector(x, 0, -15));
    x += 2;
    h->weapon.weapon_kind = c.kind;
    h->weapon.weapon_ready = c.ready;
    h->weapon.fire_held = c.fire_held;
    h->UpdateLate(20);
    EXPECT_EQ(h->weapon.guard_overlay, c.guard ? 1 : 0) << c.kind;
    EXPECT_EQ(h->anim.anim_player.overlay_on, c.guard ? 1 : 0) << c.kind;
  }
}

}  // namespace

namespace {

// The player walking into an AI person sends it event 8; another person
// walking into it sends nothing.
TEST_F(HumanMovesTest, ThePlayerWalkingIntoAnAiPersonSendsItEvent8) {
  C_enemy* enemy = Person<C_enemy>(S_vector(0, 0, -8.6f));
  C_player* player = Person<C_player>(S_vector(0, 0, -10));
  C_human* other = Person(S_vector(3, 0, -10));
  mission->player = player;
  for (int i = 0; i < 20; ++i) {
    player->MoveForward(false);
    player->UpdateLate(50);
  }
  EXPECT_TRUE(enemy->perception.memory.Find(player)) << "the player's bump reached it";
  mission->player = nullptr;
  other->pos = S_vector(0, 0, -10);
  for (int i = 0; i < 20; ++i) {
    other->MoveForward(false);
    other->UpdateLate(50);
  }
  EXPECT_FALSE(enemy->perception.memory.Find(other));
}

}  // namespace

namespace {

// A knock-down and a panic pose play each animation for its time: a fall
// whose track carries the body runs to its end before the person stands up
// or lies dead, and a panic pose lies down and then holds the lying pose.
TEST_F(HumanMovesTest, KnockDownsAndPanicPosesPlayForTheirTime) {
  g_anim_cache.AddDir("Anims");
  auto anim = [&](const char* stem, bool moves) {
    Y3D_writer w("anim");
    w.Root().Set("length", {1000});
    data_.Write(std::string("Anims/") + stem + ".y3d", w.Text());
    if (!moves) return;
    fixtures::TckBuilder b;
    b.Line(S_vector(0, 0, 0), S_vector(0, 0, 1), 5).Interval(250);  // 1 m in 1000 ms
    const std::vector<uint8_t> bytes = b.Bytes();
    const std::string track = std::string(stem) + ".tck";
    data_.Write("anims/" + track,
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    ASSERT_GE(LoadMotionFile(track.c_str()), 0);
  };
  anim("stand", false);
  anim("fall", true);
  anim("fallen", true);
  anim("liedown", true);
  anim("lying", false);
  std::vector<S_anim_table_entry> rows = {
      {"stand.y3d", 1},    {"fallen.y3d", 112}, {"fallen.y3d", 113},     {"fall.y3d", 114},
      {"liedown.y3d", 67}, {"lying.y3d", 68},   {nullptr, kAnimTableEnd}};
  g_anim_table = rows.data();
  BuildAnimIndex();

  // Blown over from behind (alive) or killed outright: the fall forward plays
  // for its second, then the person stands up or lies as a corpse.
  struct Case {
    int32_t kind;
    float damage;
    bool dies;
  } cases[] = {{2, 110.0f, false}, {7, 0.0f, true}};
  float x = -15.0f;
  for (const Case& c : cases) {
    C_human* h = Person(S_vector(x += 5.0f, 0, -15));
    h->live[1] = h->params[1] = 500.0f;
    const S_vector along(0, 0, 1), point = h->pos + S_vector(0, 1, 0);
    const float start_z = h->pos.z;
    ASSERT_TRUE(h->Hit(c.kind, &along, &point, nullptr, c.damage, nullptr, 0, nullptr));
    const int32_t fall = h->anim.anim_state & 0x1FF;
    EXPECT_EQ(fall, c.dies ? (fall == 112 ? 112 : 113) : 114) << c.kind;
    Run(h, 20);  // 400 ms in: still falling, carried by the track
    EXPECT_EQ(h->move.move_state, kMoveRootMotion) << c.kind;
    EXPECT_EQ(h->anim.anim_state & 0x1FF, fall) << c.kind;
    EXPECT_GT(h->pos.z, start_z + 0.2f) << c.kind;
    Run(h, 45);  // past its end, and down from the lift the landing fit gave it
    if (c.dies) {
      EXPECT_EQ(h->move.move_state, kMoveCorpse);
      EXPECT_EQ(h->alive, 0);
    } else {
      EXPECT_EQ(h->move.move_state, kMoveStanding);
      EXPECT_EQ(h->anim.anim_state & 0x1FF, 1);
      EXPECT_NEAR(h->pos.y, 0.0f, 0.05f) << "on its feet on the floor";
    }
  }

  // Lying down in panic: the motion plays whole, then the lying pose holds.
  C_human* p = Person(S_vector(5, 0, -15));
  p->anim.pose_mode = kPosePanic;
  p->StartPanicPose(2);
  Run(p, 1);
  EXPECT_EQ(p->anim.anim_state & 0x1FF, 67);
  EXPECT_EQ(p->move.move_state, kMoveRootMotion);
  Run(p, 25);
  EXPECT_EQ(p->anim.anim_state & 0x1FF, 67) << "still lying down half way";
  Run(p, 30);
  EXPECT_EQ(p->anim.anim_state & 0x1FF, 68);
  EXPECT_EQ(p->move.move_state, kMoveStanding);
  Run(p, 50);
  EXPECT_EQ(p->anim.anim_state & 0x1FF, 68) << "the lying pose holds";
  p->StopPanicPose();
  EXPECT_EQ(p->anim.anim_state & 0x1FF, 69);
  g_anim_table = nullptr;
  BuildAnimIndex();
}

}  // namespace
