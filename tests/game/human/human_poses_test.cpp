// Posture commands and small queries: the dodge's pick (with its side test
// as tuned), corner stands and fire, the footprint restart, the obstacle
// outline, playing a named animation, burning in a car and the shared
// force-feedback effects.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/framework/item_tables.h"
#include "game/framework/resource_cache.h"
#include "game/human/anim_table.h"
#include "game/human/human.h"
#include "game/presentation/force_feedback.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "platform/y3d_writer.h"
#include "tests/game/presentation/camera_fixture.h"
#include "tests/support/world_fixture.h"

namespace {

using HumanPoses = fixtures::WorldTest;

// Dodge turns an incoming direction and a point into one of the animation states 322 to 328. The
// cases share one pose, so the table varies only the direction and the point.
TEST_F(HumanPoses, DodgePicksByAngleAndSide) {
  struct S_case {
    S_vector dir;
    float point_x, point_z;
    int32_t want;
  };
  // Facing +z at the origin.
  const S_case cases[] = {
      {{0.0f, 0.0f, 1.0f}, 0.0f, 1.0f, 324},    // from behind, same way
      {{0.0f, 0.0f, -1.0f}, 0.0f, 1.0f, 322},   // head-on
      {{1.0f, 0.0f, 0.0f}, -1.0f, 0.0f, 328},   // from the left, moving right
      {{-1.0f, 0.0f, 0.0f}, 1.0f, 0.0f, 326},   // from the right, moving left
      {{0.0f, 0.0f, 1.0f}, -1.0f, -1.0f, 325},  // from the left: the side test adds one
      {{-1.0f, 0.0f, 0.0f}, 1.0f, 0.5f, 326},   // facing.x is 0: only the z term counts
  };
  // A new person for each case keeps the request left by one dodge from passing as the result of
  // the next. As an example, the first and fifth cases both move along +z, but the point at x -1
  // shifts the pick from 324 to 325.
  for (const S_case& c : cases) {
    C_human h;
    h.SetPos(S_vector(0.0f, 0.0f, 0.0f));
    h.SetDir(S_vector(0.0f, 0.0f, 1.0f));
    const float point[3] = {c.point_x, 0.0f, c.point_z};
    h.Dodge(point, &c.dir);
    EXPECT_EQ(h.anim.req_anim_state, c.want) << c.dir.x << " " << c.dir.z << " " << c.point_z;
  }
  C_human busy;
  // 325 is one of the dodge states from the table above, while 7 is not. The point and direction
  // are those of the head-on case, which would request 322, so a 7 that survives shows that the
  // call left the request alone.
  busy.anim.anim_state = 325;
  busy.anim.req_anim_state = 7;
  const float point[3] = {0.0f, 0.0f, 1.0f};
  const S_vector dir(0.0f, 0.0f, -1.0f);
  busy.Dodge(point, &dir);
  EXPECT_EQ(busy.anim.req_anim_state, 7) << "already dodging";
}

TEST_F(HumanPoses, CornerStandAndCarrying) {
  C_human h;
  EXPECT_TRUE(h.CornerStand(1));
  EXPECT_EQ(h.anim.req_anim_state, 79);
  EXPECT_FALSE(h.CornerStand(2));
  EXPECT_FALSE(h.CornerPeek(2)) << "peeking down needs a crouch";
  // The carrying check needs only a non-null pointer, so the address of a plain int is enough
  // here.
  int box = 0;
  h.carry.carried_box = &box;
  EXPECT_FALSE(h.CornerStand(0));
  // Walking is set first so that a refused SetOnFoot can be told from one that worked: the state
  // stays walking while the box is held and turns to standing once the pointer is cleared.
  h.move.move_state = kMoveWalking;
  h.SetOnFoot();
  EXPECT_EQ(h.move.move_state, kMoveWalking) << "nothing while carrying";
  h.carry.carried_box = nullptr;
  h.SetOnFoot();
  EXPECT_EQ(h.move.move_state, kMoveStanding);
  // The panic pose is queued as a reaction list: animation 67, then 68, then an entry checked by
  // its kind instead of an animation.
  h.StartPanicPose(5);
  EXPECT_EQ(h.move.move_state, kMoveReaction);
  EXPECT_EQ(h.move.reaction[0].anim_id, 67);
  EXPECT_EQ(h.move.reaction[1].anim_id, 68);
  EXPECT_EQ(h.move.reaction[2].kind, 3);
}

// Footprints restart at 10 only once the last ones are used up, and only at
// the highest effect detail.
TEST_F(HumanPoses, FootprintsRestartWhenUsedUp) {
  C_human h;
  g_game->GetOptions().detail_level3 = 1;
  h.OnSpecialVolume(nullptr);
  EXPECT_EQ(h.anim.footprints_left, 0);
  g_game->GetOptions().detail_level3 = 2;
  h.OnSpecialVolume(nullptr);
  EXPECT_EQ(h.anim.footprints_left, 10);
  EXPECT_EQ(h.anim.footprints_total, 10);
  EXPECT_EQ(h.anim.footprint_material, 6);
  // This stands for a run that is partly used up. Material 2 differs from the 6 that a restart
  // sets, so a wrong restart would show in both the count and the material. The total drops from
  // 10 to the 4 still left.
  h.anim.footprints_left = 4;
  h.anim.footprint_material = 2;
  h.OnSpecialVolume(nullptr);
  EXPECT_EQ(h.anim.footprints_left, 4);
  EXPECT_EQ(h.anim.footprints_total, 4);
  EXPECT_EQ(h.anim.footprint_material, 2);

  // The outline is flat: its y holds the world z. The checked corners lie on the axes through the
  // person, 0.7 away, so a person at (3, 5) gives (3.7, 5) first and (3, 4.3) last.
  std::vector<S_vector2> outline;
  h.SetPos(S_vector(3.0f, 0.0f, 5.0f));
  EXPECT_TRUE(h.GetObstacleOutline(outline, nullptr));
  ASSERT_EQ(outline.size(), 4u);
  EXPECT_FLOAT_EQ(outline[0].x, 3.0f + 0.7f);
  EXPECT_FLOAT_EQ(outline[0].y, 5.0f);
  EXPECT_FLOAT_EQ(outline[3].x, 3.0f);
  EXPECT_FLOAT_EQ(outline[3].y, 5.0f - 0.7f);
}

TEST_F(HumanPoses, VehicleUsedByThePlayerOrAnEnemyOnly) {
  C_human bystander;  // type 3 does not count
  C_actor car;
  bystander.car.vehicle = &car;
  mission->registered_actors.push_back(&bystander);
  EXPECT_FALSE(IsVehicleUsedByHuman(&car));
  EXPECT_FALSE(IsVehicleUsedByHuman(nullptr));
  C_human rider;
  rider.type = kActorEnemy;
  // The bystander stays registered with the car as its vehicle, so a true result can come only
  // from the rider. The pending vehicle and the used object are tried one at a time, and either
  // one alone is enough.
  rider.car.pending_vehicle = &car;
  mission->registered_actors.push_back(&rider);
  EXPECT_TRUE(IsVehicleUsedByHuman(&car));
  rider.car.pending_vehicle = nullptr;
  rider.move.use_object = &car;
  EXPECT_TRUE(IsVehicleUsedByHuman(&car));
  // The list holds pointers to locals of this test, so it has to be emptied before they go out of
  // scope.
  mission->registered_actors.clear();
}

// A person on a model of the scene, with a car to sit in and animation files.
class HumanPosesScene : public fixtures::CameraTest {
protected:
  // People go first, while the scene that holds their frames still exists; GameDone pairs with the
  // GameInit in Person. The item table is global and would otherwise carry its rows into later
  // tests.
  void TearDown() override {
    for (C_human* h : people) {
      h->GameDone();
      h->Release();
    }
    g_item_table.Free();
    CameraTest::TearDown();
  }
  // Builds a model with four joints, attaches it and only then calls GameInit. The name comes from
  // the list size before the push, giving p0, p1 and so on, so several people can share a scene.
  // The list owns the person until TearDown.
  C_human* Person() {
    Y3D_frame* model = AddFrame(Y3DFRAME_MODEL, ("p" + std::to_string(people.size())).c_str());
    for (const char* part : {"base", "back1", "back2", "neck"})
      AddFrame(Y3DFRAME_JOINT, part, model);
    auto* h = new C_human;
    people.push_back(h);
    EXPECT_TRUE(h->SetFrame(model));
    h->GameInit();
    return h;
  }
  // Writes an animation file that has nothing but a length, which is the value PlayAnim is
  // expected to return.
  void WriteAnim(const char* name, int32_t length) {
    Y3D_writer w("anim");
    w.Root().Set("length", {length});
    data_.Write(std::string("Anims/") + name, w.Text());
  }
  std::vector<C_human*> people;
};

TEST_F(HumanPosesScene, CornerFireByWeaponSideAndStance) {
  // Item 1 fires with animation group 4, item 2 with group 1.
  std::vector<uint8_t> rows(3 * kItemRecordSize, 0);
  // Rows are found by item number times the record size, and byte 80 of a row holds the animation
  // group. Row 0 stays zero.
  rows[kItemRecordSize + 80] = 4;
  rows[2 * kItemRecordSize + 80] = 1;
  g_item_table.Parse(rows);
  struct S_case {
    int32_t kind;
    uint16_t item;
    bool crouched;
    int32_t side;
    int32_t fire, hold;  // 0: refused
  };
  // Kind 1 fires at side 0, kind 3 at side 1, and side 2 needs a crouch. Standing with group 4
  // takes the higher state of a pair, while group 1 or a crouch takes the lower: 84 against 83 at
  // side 0. The hold state is the fire state plus 5.
  const S_case cases[] = {
      {1, 1, false, 0, 84, 89}, {1, 2, false, 0, 83, 88}, {1, 1, true, 0, 83, 88},
      {3, 1, false, 1, 86, 91}, {3, 2, false, 1, 85, 90}, {1, 1, true, 2, 87, 92},
      {1, 1, false, 2, 0, 0},   {0, 1, false, 0, 0, 0},   {2, 1, false, 1, 0, 0},
      {1, 1, false, 3, 0, 0},
  };
  for (const S_case& c : cases) {
    for (bool hold : {false, true}) {
      C_human* h = Person();
      h->weapon.weapon_kind = c.kind;
      h->inventory.hand.item = c.item;
      h->move.crouched = c.crouched ? 1 : 0;
      // Starting from 0 lets a refused call be checked against the same want value, since 0 also
      // marks refusal in the table.
      h->anim.req_anim_state = 0;
      const bool done = hold ? h->CornerFireHold(c.side) : h->CornerFire(c.side);
      const int32_t want = hold ? c.hold : c.fire;
      EXPECT_EQ(done, want != 0) << c.kind << " " << c.side << " " << hold;
      // Only the low nine bits are compared, so higher bits set in the request do not matter.
      EXPECT_EQ(h->anim.req_anim_state & 0x1FF, want) << c.kind << " " << c.side << " " << hold;
      EXPECT_EQ(h->weapon.weapon_ready, want != 0 ? 1 : 0);
    }
  }
}

TEST_F(HumanPosesScene, PlayAnimStopsThePersonAndGivesTheLength) {
  g_anim_cache.AddDir("Anims");
  WriteAnim("wave.y3d", 1500);
  C_human* h = Person();
  // Each field starts away from its resting value, so the checks below prove that PlayAnim reset
  // it.
  h->move.velocity = S_vector(1, 0, 0);
  h->move.speed_blend = 0.5f;
  h->move.fall_speed = 2.0f;
  h->weapon.throw_charging = 1;
  h->anim.idle_timer_ms = 400;
  EXPECT_EQ(h->PlayAnim("wave.y3d", 1, 0), 1500);
  EXPECT_EQ(h->move.move_state, kMoveRootMotion);
  EXPECT_EQ(h->move.velocity.Length(), 0.0f);
  EXPECT_EQ(h->move.speed_blend, 0.0f);
  EXPECT_EQ(h->move.fall_speed, 0.0f);
  EXPECT_EQ(h->weapon.throw_charging, 0);
  EXPECT_EQ(h->anim.idle_timer_ms, -1);
  C_human* other = Person();
  // A missing file gives length 0 and must leave the person standing, not stuck in root motion.
  EXPECT_EQ(other->PlayAnim("no such.y3d", 1, 0), 0);
  EXPECT_EQ(other->move.move_state, kMoveStanding);
}

// The burned person dies at once in the seat's death pose; a model that
// does not load leaves the old one.
TEST_F(HumanPosesScene, BurnInCarPosesBySeat) {
  // The table is a local that the global pointer borrows, and the index has to be rebuilt whenever
  // that pointer changes. Only pose 266 has a file here.
  std::vector<S_anim_table_entry> table = {{"burn_driver.y3d", 266}, {nullptr, kAnimTableEnd}};
  g_anim_table = table.data();
  BuildAnimIndex();
  g_anim_cache.AddDir("Anims");
  WriteAnim("burn_driver.y3d", 800);
  C_car* burning = NewCar();
  struct S_case {
    int32_t seat, seat_state, kind, pose;
  };
  // Seat 0 gives 266. In seat 1 the weapon kind picks 268 for kind 2 and 267 for kind 1, while
  // seat state 2 gives 269.
  const S_case cases[] = {{0, 0, 1, 266}, {1, 0, 2, 268}, {1, 0, 1, 267}, {1, 2, 0, 269}};
  for (const S_case& c : cases) {
    C_human* h = Person();
    h->car.vehicle = burning;
    h->car.seat = c.seat;
    h->car.seat_state = c.seat_state;
    h->weapon.weapon_kind = c.kind;
    h->BurnInCar(burning);
    EXPECT_EQ(h->anim.anim_state, c.pose) << c.seat << " " << c.seat_state;
    EXPECT_FALSE(h->IsAlive());
    EXPECT_EQ(h->live[1], 0.0f);
    EXPECT_EQ(h->move.move_state, kMoveCorpse);
    EXPECT_EQ(h->GetFrame()->GetParent(), burning->GetFrame());
    EXPECT_EQ(h->anim.anim_player.suspended, 1);
  }
  // The driver's pose is held at its end.
  auto* driver = static_cast<Y3D_model*>(people.front()->GetFrame());
  EXPECT_EQ(driver->GetAnimation(0), nullptr) << "stage 0 stopped after posing";
  // Nobody seated: nothing happens.
  C_human* walker = Person();
  walker->BurnInCar(burning);
  EXPECT_TRUE(walker->IsAlive());
  // TearDown still calls GameDone on these people after the car is deleted, so their pointers to
  // it are cleared first.
  for (C_human* h : people) h->car.vehicle = nullptr;
  delete burning;
  // The built-in table goes back before the local one is destroyed, and the index is rebuilt to
  // match.
  g_anim_table = BuiltInAnimTable();
  BuildAnimIndex();
}

TEST_F(HumanPosesScene, SharedEffectsAreMadeAndDeleted) {
  C_force_feedback& ff = g_game->force_feedback;
  C_human::CreateSharedEffects();
  // A copy is needed because deleting resets the shared ids to -1, and the old fire id is still
  // looked up afterwards.
  const S_human_shared_effects e = g_human_effects;
  ASSERT_GE(e.fire, 0);
  struct S_case {
    int32_t id, kind, duration;
    uint16_t priority;
  };
  for (const S_case& c :
       {S_case{e.fire, kFfConstant, 120000, 30}, S_case{e.jump, 3, 500000, 20},
        S_case{e.hit, kFfConstant, 200000, 50}, S_case{e.landing, kFfRamp, 400000, 40}}) {
    const C_ff_effect* effect = ff.Find(c.id);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->kind, c.kind);
    EXPECT_EQ(effect->duration, c.duration);
    EXPECT_EQ(effect->priority, c.priority);
    EXPECT_TRUE(effect->foot_device);
  }
  EXPECT_FLOAT_EQ(ff.Find(e.jump)->direction, 3.14159265f);
  // The cast relies on the landing effect being a ramp, which the loop above checks by its kind.
  EXPECT_FLOAT_EQ(static_cast<const C_ff_ramp*>(ff.Find(e.landing))->end, -1.0f);
  C_human::DeleteSharedEffects();
  EXPECT_EQ(ff.Find(e.fire), nullptr);
  EXPECT_EQ(g_human_effects.landing, -1);
}

}  // namespace
