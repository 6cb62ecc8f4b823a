// The camera's per-frame placement: the on-foot view with its smoothing, its
// pull-in against a wall and the fall-back into the head, the chase weight
// and its floor, the race cameras, a look-to frame that went away, and the
// free look.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/framework/profile.h"
#include "game/human/input_mode.h"
#include "game/human/player.h"
#include "game/presentation/game_camera.h"
#include "game/racing/race_camera.h"
#include "game/racing/race_manager.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "tests/game/presentation/camera_fixture.h"
#include "tests/support/car_model.h"
#include "tests/support/vector_expect.h"

namespace {

class CameraUpdate : public fixtures::CameraTest {
protected:
  void SetUp() override {
    CameraTest::SetUp();
    cam->frame_values = {};
    cam->SetFrame(scene_camera);
    player.SetPos(S_vector(0.0f, 0.0f, 0.0f));
    player.SetDir(S_vector(0.0f, 0.0f, -1.0f));
    cam->SetTarget(&player);
  }

  S_vector CamPos() { return scene_camera->GetWorldPos(); }

  C_player player;
};

}  // namespace

// Facing -z, the behind view rests 1.67 m behind and 0.55 m above the pivot
// at 1.55 m; a snap lands there at once, a 25 ms frame moves its offset 0.27 of the way.
TEST_F(CameraUpdate, BehindViewSnapsThenSmooths) {
  const S_vector rest(0.0f, 1.55f + 0.55f, 1.67f);
  cam->Update(25);
  fixtures::ExpectVectorNear(CamPos(), rest, 1e-4f);
  EXPECT_EQ(cam->state.snap, 0);
  fixtures::ExpectVectorNear(scene_camera->GetWorldDir(), S_vector(0.0f, 0.0f, -1.0f), 1e-4f);

  // The view follows the pivot at once; its offset from it is smoothed.
  player.SetPos(S_vector(10.0f, 0.0f, 0.0f));
  cam->Update(25);
  fixtures::ExpectVectorNear(CamPos(), rest + S_vector(10.0f, 0.0f, 0.0f), 1e-4f);
  player.SetDir(S_vector(0.0f, 0.0f, 1.0f));
  cam->Update(25);
  const float z = 0.27f * -1.67f + 0.73f * 1.67f;
  fixtures::ExpectVectorNear(CamPos(), S_vector(10.0f, 2.1f, z), 1e-4f);
}

// A frame of 500 ms counts as 83 ms: the crouch offset rises 2.3 m/s.
TEST_F(CameraUpdate, LongFramesAreCut) {
  player.move.crouched = 1;
  cam->Update(500);
  EXPECT_NEAR(cam->frame_values.crouch_offset, 2.3f * 0.083f, 1e-5f);
  EXPECT_NEAR(cam->frame_values.swing_phase, 0.3f * 0.083f, 1e-6f);
  for (int i = 0; i < 10; ++i) cam->Update(83);
  EXPECT_FLOAT_EQ(cam->frame_values.crouch_offset, 0.7f);
}

// A wall 1 m behind pulls the view in; that close to the head it slides into
// the head over 0.5 s and holds 0.25 s after the wall has gone.
TEST_F(CameraUpdate, WallPullsInAndTheViewFallsBackIntoTheHead) {
  fixtures::TreeKlzBuilder b;
  b.WallFacingMinusZ(-5, 5, 1, 0, 4);
  Load(b.Bytes());
  ASSERT_NE(World().Tree(), nullptr);
  cam->Update(25);
  EXPECT_NEAR(CamPos().z, 1.0f - 0.29f, 2e-3f) << "against the wall";
  EXPECT_FLOAT_EQ(cam->frame_values.first_person, 0.0f);
  for (int i = 0; i < 20; ++i) cam->Update(25);
  EXPECT_FLOAT_EQ(cam->frame_values.first_person, 1.0f);
  fixtures::ExpectVectorNear(CamPos(), S_vector(0.0f, 1.65f, 0.0f), 1e-4f);

  // The wall goes: the timer still holds the view in the head.
  World().Clear();
  cam->Update(25);  // the last point is still near
  for (int i = 0; i < 9; ++i) cam->Update(25);
  EXPECT_FLOAT_EQ(cam->frame_values.first_person, 1.0f) << "held 0.25 s";
  cam->Update(25);
  EXPECT_LT(cam->frame_values.first_person, 1.0f);
}

// The chase weight: a parked car keeps the stored chase direction; at 15 m/s
// in 40 ms frames with p9 0.54 it is 0.864. The view never drops below the
// rear axle's height.
TEST_F(CameraUpdate, ChaseWeightAndAxleFloor) {
  C_car* car = NewCar();
  cam->SetCar(car);
  ASSERT_EQ(cam->GetMode(), 7);
  cam->Update(40);  // the snap
  C_vehicle& v = car->vehicle;
  v.motion.axis_forward = S_vector(0.0f, 0.0f, 1.0f);
  cam->frame_values.car_stiffness = 1.0f;

  v.motion.speed = 0.0f;
  v.motion.velocity = S_vector(0.0f, 0.0f, 0.0f);
  cam->frame_values.look_dir = S_vector(0.0f, 1.0f, 0.0f);
  cam->Update(40);
  fixtures::ExpectVectorNear(cam->frame_values.look_dir, S_vector(0.0f, 1.0f, 0.0f), 1e-6f);
  // Looking straight up, the view would sit 10 x (p7 - p0) below the pivot.
  const float floor_y = car->GetFrame()->GetWorldPos().y + v.GetAxlePoint(false).y;
  EXPECT_NEAR(CamPos().y, floor_y, 1e-4f);

  v.motion.speed = 15.0f;
  v.motion.velocity = S_vector(0.0f, 0.0f, 15.0f);
  cam->frame_values.look_dir = S_vector(0.0f, 0.0f, 0.0f);
  cam->Update(40);
  const float* p = cam->state.params;
  const S_vector o(0.0f, -10.0f * p[1], 20.0f * p[2]);
  fixtures::ExpectVectorNear(cam->frame_values.look_dir, o * 0.864f, 1e-4f);
  cam->SetCar(nullptr);
  car->Release();
}

// A racer passing from segment n to n + 1 outside the current camera's range
// switches to the first camera in registration order that holds n + 1.
TEST_F(CameraUpdate, RaceCamerasFollowTheSegments) {
  C_car* car = NewCar();
  cam->SetCar(car);
  g_game->race_manager = std::make_unique<C_race_manager>();
  C_race_manager& race = *g_game->race_manager;
  std::vector<std::unique_ptr<S_race_segment>> path;
  for (uint32_t i = 0; i < 10; ++i) {
    path.push_back(std::make_unique<S_race_segment>());
    path.back()->index = i;
  }
  race.racers[0] = &race.player;
  race.racers_in_race = race.ranked_racers = 1;
  race.player.car = car;
  race.player.race_segment = path[3].get();
  const int32_t ranges[3][2] = {{2, 4}, {5, 9}, {4, 6}};
  std::vector<C_race_camera*> cams;
  for (int i = 0; i < 3; ++i) {
    auto* rc = new C_race_camera;
    rc->SetFrame(AddFrame(Y3DFRAME_DUMMY, "rc"));
    SetFramePos(rc->GetFrame(), S_vector(10.0f * static_cast<float>(i), 5.0f, 0.0f));
    rc->GetFrame()->Update();
    rc->GameInit();
    rc->record.first_segment = ranges[i][0];
    rc->record.last_segment = ranges[i][1];
    cams.push_back(rc);
  }
  cam->SetMode(20, true);
  const struct {
    int32_t segment;
    int camera;
  } steps[] = {{3, 0}, {4, 0}, {5, 2}, {6, 2}, {7, 1}, {3, 0}, {0, 0}};
  for (const auto& s : steps) {
    race.player.race_segment = path[static_cast<size_t>(s.segment)].get();
    cam->Update(25);
    EXPECT_EQ(cam->race.current, &cams[static_cast<size_t>(s.camera)]->record) << s.segment;
    fixtures::ExpectVectorNear(
        CamPos(), cams[static_cast<size_t>(s.camera)]->GetFrame()->GetWorldPos(), 1e-5f);
  }
  for (C_race_camera* rc : cams) {
    rc->GameDone();
    UnlinkFrameActor(rc->GetFrame());
    rc->Release();
  }
  race.player.car = nullptr;
  race.player.race_segment = nullptr;
  g_game->race_manager.reset();
  cam->SetCar(nullptr);
  car->Release();
}

// The frame looked at goes away: the view holds still.
TEST_F(CameraUpdate, LookToAFrameThatWentAway) {
  Y3D_frame* mark = AddFrame(Y3DFRAME_DUMMY, "mark");
  SetFramePos(mark, S_vector(5.0f, 0.0f, 0.0f));
  mark->Update();
  cam->LookTo(S_vector(0.0f, 0.0f, 0.0f), mark);
  cam->Update(25);
  fixtures::ExpectVectorNear(scene_camera->GetWorldDir(), S_vector(1.0f, 0.0f, 0.0f), 1e-5f);
  EXPECT_EQ(cam->state.snap, 1) << "the look-to view keeps its snap";
  mark->LinkTo(nullptr);  // the last reference goes
  ASSERT_EQ(cam->look_to_frame.Get(), nullptr);
  cam->Update(25);
  fixtures::ExpectVectorNear(scene_camera->GetWorldDir(), S_vector(1.0f, 0.0f, 0.0f), 1e-5f);
}

// Free look on foot turns in steps of 2 pi / 1000 and stops short of
// straight up; in a car the offsets wrap and stop at 1.5.
TEST_F(CameraUpdate, FreeLook) {
  S_profile_options& o = g_profile.Options();
  o.control_values[0] = o.control_values[1] = 1.0f;
  o.switches[2] = 0;
  SetFrameDir(scene_camera, S_vector(0.0f, 0.0f, 1.0f), S_vector(0.0f, 1.0f, 0.0f));
  scene_camera->Update();
  cam->FreeLookFoot(0.01f, 0.0f);  // 8 steps
  const float yaw = -8.0f * 2.0f * 3.14159265f / 1000.0f;
  fixtures::ExpectVectorNear(scene_camera->GetDir(), S_vector(-std::sin(yaw), 0.0f, std::cos(yaw)),
                             1e-5f);
  for (int i = 0; i < 4; ++i) cam->FreeLookFoot(0.0f, -1.0f);
  EXPECT_NEAR(scene_camera->GetDir().y, std::sin(1.5676548f), 1e-5f);
  o.switches[2] = 1;
  cam->FreeLookFoot(0.0f, -0.01f);
  EXPECT_LT(scene_camera->GetDir().y, std::sin(1.5676548f) - 1e-3f) << "inverted";
  o.switches[2] = 0;

  cam->view.free_yaw = cam->view.free_pitch = 0.0f;
  g_input_mode &= ~1u;
  cam->FreeLookCar(0.5f, 1.0f, S_vector(0.0f, 0.0f, 1.0f));
  EXPECT_NEAR(cam->view.free_yaw, 2.0f * 3.14159265f - 1.5f, 1e-5f);
  EXPECT_FLOAT_EQ(cam->view.free_pitch, -1.5f);
  const float y = cam->view.free_yaw;
  g_input_mode |= 1u;
  cam->FreeLookCar(0.5f, 1.0f, S_vector(0.0f, 0.0f, 1.0f));
  EXPECT_FLOAT_EQ(cam->view.free_yaw, y) << "held while input mode bit 0 is set";
  g_input_mode &= ~1u;
}
