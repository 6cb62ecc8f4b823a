// The menu background camera: placed on "camera_start", flying to the view of
// a focused item by a spring, swaying, and without a camera only integrating.
#include "game/ui/menu/menu_camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/world/game.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_light.h"
#include "platform/y3d_scene.h"
#include "tests/game/ui/ui_fixture.h"

namespace ui_test {
namespace {

bool NearVector(const S_vector& a, const S_vector& b, float eps = 1e-4f) {
  return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps;
}

class MenuCameraTest : public UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    // Without a scene of its own the test runs on a world without one.
    saved_game_ = g_game;
    g_menu_camera = S_menu_camera{};
    g_menu_camera_mode = 0;
  }
  void TearDown() override {
    // The test's own world goes before the engine objects are counted.
    g_game = saved_game_;
    game_.reset();
    g_menu_camera = S_menu_camera{};
    g_menu_camera_mode = 0;
    UiTest::TearDown();
  }
  // A game whose scene has the camera and the given frames, placed and aimed.
  void MakeScene() {
    game_ = std::make_unique<C_game>();
    game_->Init();
    g_game = game_.get();
    Y3D_scene* scene = game_->GetScene();
    camera_ = static_cast<Y3D_frame*>(Y3DNewFrame(Y3DFRAME_CAMERA));
    camera_->SetName("GameCamera");
    scene->SetCamera(static_cast<Y3D_camera*>(camera_));
    camera_->Release();
    Place(camera_, S_vector(5, 5, 5), S_vector(1, 0, 0));
    Y3D_frame* start = Frame(Y3DFRAME_CAMERA, "camera_start");
    Place(start, S_vector(0, 2, -10), S_vector(0, 0, 1));
    Place(Frame(Y3DFRAME_DUMMY, "intro_pos"), S_vector(10, 2, 0), S_vector(1, 0, 0));
    Place(Frame(Y3DFRAME_DUMMY, "exit_pos"), S_vector(-10, 2, 0), S_vector(-1, 0, 0));
  }
  Y3D_frame* Frame(uint32_t kind, const char* name) {
    Y3D_frame* f = static_cast<Y3D_frame*>(Y3DNewFrame(kind));
    f->SetName(name);
    f->LinkTo(game_->GetScene());
    f->Release();
    return f;
  }
  static void Place(Y3D_frame* f, const S_vector& pos, const S_vector& dir) {
    SetFramePos(f, pos);
    f->SetDir(dir, 0.0f);
    f->Update();
  }

  C_game* saved_game_ = nullptr;
  std::unique_ptr<C_game> game_;
  Y3D_frame* camera_ = nullptr;
};

TEST_F(MenuCameraTest, TheStartPlacesTheCameraTenUnitsAheadAndResetsTheSway) {
  MakeScene();
  g_menu_camera.sway_amplitude = 0.7f;
  g_menu_camera.sway_phase = 2.0f;
  SetMenuCamera(-1);
  EXPECT_EQ(g_menu_camera_mode, 0) << "no flight";
  EXPECT_TRUE(NearVector(g_menu_camera.position, S_vector(0, 2, -10)));
  EXPECT_TRUE(NearVector(g_menu_camera.target, S_vector(0, 2, 0)));
  EXPECT_TRUE(NearVector(g_menu_camera.goal_target, g_menu_camera.target));
  EXPECT_TRUE(NearVector(camera_->GetWorldPos(), S_vector(0, 2, -10)));
  EXPECT_TRUE(NearVector(camera_->GetWorldDir(), S_vector(0, 0, 1)));
  EXPECT_EQ(g_menu_camera.sway_amplitude, 0.0f);
  EXPECT_EQ(g_menu_camera.sway_phase, 0.0f);
}

TEST_F(MenuCameraTest, ALockedCameraKeepsItsPlaceButTurns) {
  MakeScene();
  camera_->flags |= 0x80;
  SetMenuCamera(-1);
  EXPECT_TRUE(NearVector(camera_->GetWorldPos(), S_vector(5, 5, 5)));
  EXPECT_TRUE(NearVector(camera_->GetWorldDir(), S_vector(0, 0, 1)));
}

TEST_F(MenuCameraTest, TheFlightSpringsTowardsTheGoalAndTurnsToASecondOne) {
  MakeScene();
  SetMenuCamera(-1);
  SetMenuCamera(990101);  // intro
  EXPECT_EQ(g_menu_camera_mode, 990101);
  EXPECT_TRUE(NearVector(g_menu_camera.goal_position, S_vector(10, 2, 0)));
  EXPECT_TRUE(NearVector(g_menu_camera.goal_target, S_vector(11, 2, 0)));
  // One frame: the velocities only start to pull.
  MenuCameraTick(100);
  EXPECT_TRUE(NearVector(g_menu_camera.position, S_vector(0, 2, -10)));
  EXPECT_TRUE(NearVector(g_menu_camera.position_velocity, S_vector(0.2f, 0.0f, 0.2f)));
  EXPECT_FLOAT_EQ(g_menu_camera.sway_amplitude, 0.01f);
  EXPECT_FLOAT_EQ(g_menu_camera.sway_phase, 0.02f);
  for (int i = 0; i < 2000; ++i) MenuCameraTick(33);
  EXPECT_TRUE(NearVector(g_menu_camera.position, S_vector(10, 2, 0), 0.05f));
  EXPECT_FLOAT_EQ(g_menu_camera.sway_amplitude, 1.0f) << "full sway after 10 s";
  EXPECT_LE(g_menu_camera.sway_phase, 6.2831855f);
  // The camera carries the sway: within 0.05 up and 0.1 across of the spring.
  const S_vector off = camera_->GetWorldPos() - g_menu_camera.position;
  EXPECT_LE(std::fabs(off.y), 0.0501f);
  EXPECT_LE(std::fabs(off.x) + std::fabs(off.z), 0.1001f) << "across the view, which runs along x";

  // A second goal: the flight turns without stopping.
  const S_vector moving = g_menu_camera.position;
  SetMenuCamera(990113);
  EXPECT_TRUE(NearVector(g_menu_camera.position, moving));
  EXPECT_TRUE(NearVector(g_menu_camera.goal_position, S_vector(-10, 2, 0)));
  // An id whose frame is missing, and one not in the table, keep the goal.
  SetMenuCamera(990107);
  SetMenuCamera(12345);
  EXPECT_TRUE(NearVector(g_menu_camera.goal_position, S_vector(-10, 2, 0)));
  EXPECT_EQ(g_menu_camera_mode, 12345);
}

TEST_F(MenuCameraTest, StoppingKeepsTheCameraWhereItIs) {
  MakeScene();
  SetMenuCamera(0);
  EXPECT_TRUE(NearVector(g_menu_camera.position, S_vector(5, 5, 5)));
  EXPECT_TRUE(NearVector(g_menu_camera.target, S_vector(6, 5, 5)));
  EXPECT_TRUE(NearVector(camera_->GetWorldPos(), S_vector(5, 5, 5)));
}

TEST_F(MenuCameraTest, WithoutACameraTheStateOnlyIntegrates) {
  g_game = nullptr;
  SetMenuCamera(-1);
  EXPECT_TRUE(NearVector(g_menu_camera.position, S_vector(0, 0, 1)));
  EXPECT_TRUE(NearVector(g_menu_camera.target, S_vector(0, 0, 0)));
  g_menu_camera.goal_position = S_vector(1, 0, 1);
  MenuCameraTick(1000);
  MenuCameraTick(1000);
  EXPECT_TRUE(NearVector(g_menu_camera.position, S_vector(0.006f, 0, 1)));
  EXPECT_STREQ(MenuCameraGoalFrame(990106), "free_ride_pos");
  EXPECT_STREQ(MenuCameraGoalFrame(990001), "camera_start");
  EXPECT_EQ(MenuCameraGoalFrame(990114), nullptr);
}

}  // namespace
}  // namespace ui_test
