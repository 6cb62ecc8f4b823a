// A person seated in a car from frame to frame: the driver shuts the doors
// of a creeping car, the weapon goes up and down with the seat's window, the
// driver's hands follow the wheel, and a raised gun follows the aim point
// and fires once its pose is up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/framework/item_tables.h"
#include "game/framework/resource_cache.h"
#include "game/framework/table_writer.h"
#include "game/human/input_mode.h"
#include "game/presentation/game_camera.h"
#include "game/world/mission.h"
#include "platform/y3d_writer.h"
#include "tests/game/human/human_car_fixture.h"

namespace {

constexpr uint16_t kSeatPistol = 9;  // one-handed, the only item of the table
constexpr int32_t kSeatAnimMs = 1000;

class HumanSeatedTest : public human_car_test::HumanCarTest {
protected:
  void SetUp() override {
    HumanCarTest::SetUp();
    g_anim_cache.AddDir("Anims");
    // The seat poses, the wheel, and the raise, aim and lower of each side.
    for (const char* name : {"AutoRidicStativ.y3d", "AutoSpolStativ.y3d", "AutoRidicVolant.y3d",
                             "Auto fire01 L On.y3d", "Auto fire01 L Off.y3d", "Auto fire01 L.y3d",
                             "Auto fire01 R On.y3d", "Auto fire01 R Off.y3d", "Auto fire01 R.y3d",
                             "Auto fire02 R On.y3d", "Auto fire02 R Off.y3d", "Auto fire02 R.y3d",
                             "Auto fire03 On.y3d", "Auto fire03 Off.y3d", "Auto fire03 L.y3d"})
      WriteAnim(name, kSeatAnimMs);
    WriteAnim("FormuleStativ.y3d", 2 * kSeatAnimMs);
    WriteAnim("FormuleVolant.y3d", 2 * kSeatAnimMs);
    mission->wheel_anim_length[0] = kSeatAnimMs;
    mission->wheel_anim_length[1] = 2 * kSeatAnimMs;

    InstallPistol(kSeatPistol);
  }
  void TearDown() override {
    mission->player = nullptr;
    g_input_mode = 0;
    HumanCarTest::TearDown();
    g_model_cache.Clear();
    FreeItemTables();
  }
  // Seated in the car with the seat's pose settled (the first 250 ms past).
  template <class T = C_human>
  T* Seated(C_car& car, int32_t seat) {
    T* h = Person<T>(car.GetPos() + S_vector(3, 0, 0));
    h->SitInCar(&car, seat);
    EXPECT_EQ(h->car.seat, seat);
    h->car.seat_timer_ms = -1;
    return h;
  }
  static S_vehicle_door* Door(C_car& car, int32_t seat) {
    return car.vehicle.loads.seats[static_cast<size_t>(seat)].door;
  }
};

// Between 0.5 and 3 m/s (both excluded) the driver shuts every open door; a
// passenger never does.
TEST_F(HumanSeatedTest, TheDriverShutsTheDoorsOfACreepingCar) {
  C_car& car = SeatedCar(S_vector(0, 0.2f, 0));
  C_human* driver = Seated(car, 0);
  C_human* rider = Seated(car, 1);
  struct Case {
    C_human* who;
    float speed;
    bool shuts;
  } cases[] = {{driver, 0.4f, false}, {driver, 0.5f, false}, {driver, 1.5f, true},
               {driver, 2.9f, true},  {driver, 3.0f, false}, {driver, -1.5f, false},
               {rider, 1.5f, false}};
  for (const Case& c : cases) {
    for (int32_t door = 0; door < 2; ++door) {
      car.vehicle.SetDoorOpen(door, 1.0f, true);
      ASSERT_GT(Door(car, door)->angle, 0.0f);
    }
    car.vehicle.motion.speed = c.speed;
    c.who->UpdateMovement(20);
    for (int32_t door = 0; door < 2; ++door)
      EXPECT_EQ(Door(car, door)->target_angle == 0.0f, c.shuts)
          << c.speed << (c.who == driver ? " driver" : " rider") << " door " << door;
  }
}

// The aiming flag raises the weapon (window down) and lowering it puts the
// window up: each side and gun has its own animations, the driver one pair;
// the driver's long gun and a passenger's kind-2 gun stay down.
TEST_F(HumanSeatedTest, TheWeaponGoesUpAndDownWithTheWindow) {
  struct Case {
    int32_t seat;
    int32_t kind;
    int32_t raised;  // 0: refused
    int32_t lowered;
  } cases[] = {
      {1, 1, 254, 255},  // right front
      {1, 3, 260, 261},  // right front, long gun
      {2, 1, 251, 252},  // left rear, no door
      {0, 1, 263, 264},  // the driver
      {0, 3, 0, 0},      // the driver's long gun
      {1, 2, 0, 0},
  };
  float x = 0.0f;
  for (const Case& c : cases) {
    C_car& car = SeatedCar(S_vector(x += 10.0f, 0.2f, 0), true);
    C_human* h = Seated(car, c.seat);
    const bool door = Door(car, c.seat) != nullptr;
    ASSERT_EQ(car.vehicle.IsWindowOpen(c.seat), !door) << c.seat;
    h->weapon.weapon_kind = c.kind;
    h->weapon.weapon_ready = 1;
    h->UpdateSeated(20);
    if (c.raised == 0) {
      // The driver takes the wheel instead; a passenger keeps the seat's pose.
      EXPECT_EQ(h->car.seat_state, c.seat == 0 ? 1 : 0) << c.seat << " " << c.kind;
      EXPECT_FALSE(car.vehicle.IsWindowOpen(c.seat));
      continue;
    }
    EXPECT_EQ(h->car.seat_state, 2) << c.seat << " " << c.kind;
    EXPECT_EQ(h->anim.anim_state & 0x1FF, c.raised) << c.seat << " " << c.kind;
    EXPECT_EQ(h->car.seat_timer_ms, kSeatAnimMs - 250);
    EXPECT_TRUE(car.vehicle.IsWindowOpen(c.seat));
    // Still flagged down while the raise plays: nothing changes.
    h->weapon.weapon_ready = 0;
    h->UpdateSeated(20);
    EXPECT_EQ(h->car.seat_state, 2);
    h->car.seat_timer_ms = -1;
    h->UpdateSeated(20);
    EXPECT_EQ(h->car.seat_state, 0) << c.seat << " " << c.kind;
    EXPECT_EQ(h->anim.anim_state & 0x1FF, c.lowered) << c.seat << " " << c.kind;
    EXPECT_EQ(h->car.seat_timer_ms, kSeatAnimMs - 250);
    EXPECT_EQ(car.vehicle.IsWindowOpen(c.seat), !door);
  }
}

// The player's raise shows the armed HUD bit and lets the camera look
// round; the lowering takes both back.
TEST_F(HumanSeatedTest, ThePlayersRaiseSetsTheHudBitAndTheLookFlag) {
  C_car& car = SeatedCar(S_vector(0, 0.2f, 0));
  auto* player = Person<C_player>(S_vector(3, 0, 0));
  mission->player = player;
  player->SitInCar(&car, 1);
  player->car.seat_timer_ms = -1;
  player->weapon.weapon_kind = 1;
  player->weapon.weapon_ready = 1;
  player->UpdateSeated(20);
  EXPECT_NE(g_input_mode & 0x20u, 0u);
  EXPECT_EQ(mission->GetCamera()->view.look_flag, 1);
  player->weapon.weapon_ready = 0;
  player->car.seat_timer_ms = -1;
  player->UpdateSeated(20);
  EXPECT_EQ(g_input_mode & 0x20u, 0u);
  EXPECT_EQ(mission->GetCamera()->view.look_flag, 0);
}

// At the wheel the driver's pose is the steering animation, shown at once,
// its time the wheel's share of full lock: a car without door parts has
// the open-wheel one, twice as long here.
TEST_F(HumanSeatedTest, TheDriversHandsFollowTheWheel) {
  std::vector<fixtures::S_car_part> doorless = human_car_test::SeatedCarParts();
  fixtures::RemoveCarPart(doorless, "DOOR0");
  fixtures::RemoveCarPart(doorless, "DOOR1");
  C_car& doored = SeatedCar(S_vector(0, 0.2f, 0));
  C_car& open_wheel = PlaceCar(S_vector(10, 0.2f, 0), nullptr, doorless);
  struct Case {
    C_car* car;
    int32_t pose;
    float angle;  // of 0.5 at most
    int32_t time;
  } cases[] = {
      {&doored, 249, -0.5f, 0},       {&doored, 249, 0.0f, 500},       {&doored, 249, 0.25f, 750},
      {&doored, 249, 0.5f, 1000},     {&doored, 249, 0.8f, 1000},  // past the lock: held there
      {&open_wheel, 250, 0.0f, 1000}, {&open_wheel, 250, -0.25f, 500},
  };
  for (C_car* car : {&doored, &open_wheel}) {
    C_human* h = Seated(*car, 0);
    h->UpdateSeated(20);
    EXPECT_EQ(h->car.seat_state, 1);
    EXPECT_FALSE(h->anim.anim_player.fading);  // no fade into the steering pose
    car->vehicle.controls.steer_max = 0.5f;
    auto* model = static_cast<Y3D_model*>(h->GetFrame());
    for (const Case& c : cases) {
      if (c.car != car) continue;
      EXPECT_EQ(h->anim.anim_state & 0x1FF, c.pose);
      car->vehicle.controls.steer_angle = c.angle;
      h->UpdateSeated(20);
      EXPECT_EQ(model->GetAnimTime(h->car.seat_pose_channel), c.time) << c.pose << " " << c.angle;
    }
  }
}

// Through the late update: the first press raises the gun, the seat's pose
// comes up and then the gun fires (to its own side only), and the aiming
// pose follows the aim point at 0.003 per ms. The driver takes the wheel
// first, so its aiming pose plays on the other stage than a passenger's.
TEST_F(HumanSeatedTest, ARaisedGunFollowsTheAimAndFires) {
  struct Side {
    int32_t seat;
    float own_side;  // x of the side the seat fires to
    int32_t aim_pose;
  } sides[] = {{1, 1.0f, 256}, {0, -1.0f, 265}};
  float x = 0.0f;
  for (const Side& side : sides) {
    C_car& car = SeatedCar(S_vector(x += 10.0f, 0.2f, 0));
    C_human* h = ArmedPerson(car.GetPos() + S_vector(3, 0, 0), kSeatPistol);
    ASSERT_EQ(h->weapon.weapon_kind, 1);
    h->SitInCar(&car, side.seat);
    ASSERT_NE(h->weapon.muzzle_frame, nullptr);
    auto frame_of = [h]() {
      h->Update(20);
      h->UpdateLate(20);
    };
    for (int i = 0; i < 3; ++i) frame_of();
    EXPECT_EQ(h->car.seat_state, side.seat == 0 ? 1 : 0);
    const S_vector own = car.GetPos() + S_vector(50 * side.own_side, 1, 0);
    const S_vector other = car.GetPos() + S_vector(-50 * side.own_side, 1, 0);
    h->Attack(true, &own);
    EXPECT_EQ(h->weapon.weapon_ready, 1);
    int frame = 0;
    for (; frame < 100; ++frame) {
      frame_of();
      if (h->car.seat_state == 2 && h->car.seat_timer_ms < 0) break;
      EXPECT_EQ(h->inventory.hand.ammo, 8u) << "no shot before the pose is up, frame " << frame;
    }
    ASSERT_EQ(h->car.seat_state, 2) << side.seat;
    EXPECT_EQ(h->anim.anim_state & 0x1FF, side.aim_pose);
    EXPECT_GT(frame, 30);  // the raise took its 750 ms
    for (int i = 0; i < 3; ++i) frame_of();
    EXPECT_LT(h->inventory.hand.ammo, 8u) << side.seat;
    // The other side is not fired at.
    const uint32_t rounds = h->inventory.hand.ammo;
    h->Attack(false, nullptr);
    for (int i = 0; i < 10; ++i) {
      h->Attack(true, &other);
      h->Update(20);
    }
    EXPECT_EQ(h->inventory.hand.ammo, rounds) << side.seat;
    h->Attack(false, nullptr);

    // The aim blend: the angle from the facing over pi, at most 0.06 a
    // frame of 20 ms; an aim point within 1 m of the muzzle keeps it.
    const S_vector muzzle = h->weapon.muzzle_frame->GetWorldPos();
    auto* model = static_cast<Y3D_model*>(h->GetFrame());
    EXPECT_EQ(h->car.seat_pose_channel, h->anim.anim_player.main_stage);
    struct Case {
      S_vector aim;
      int frames;
      float blend;
    } cases[] = {
        {own, 10, 0.5f},
        {car.GetPos() + S_vector(50, 1, -50), 1, 0.56f},
        {car.GetPos() + S_vector(50, 1, -50), 10, 0.75f},
        {car.GetPos() + S_vector(-50, 1, 50), 10, 0.25f},
        {muzzle + S_vector(0.5f, 0, 0), 5, 0.25f},
    };
    for (const Case& c : cases) {
      h->weapon.aim_point = c.aim;
      for (int i = 0; i < c.frames; ++i) h->UpdateSeated(20);
      EXPECT_NEAR(h->car.seat_aim_blend, c.blend, 0.01f) << side.seat << " " << c.aim.z;
      EXPECT_EQ(model->GetAnimTime(h->car.seat_pose_channel),
                static_cast<int32_t>(h->car.seat_pose_length * h->car.seat_aim_blend));
    }
  }
}

}  // namespace
