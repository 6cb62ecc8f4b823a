// The mission camera: view cycles and remembered views, the state stack with
// lock, sniper and dialog, the frame links of the car views, the two-shot,
// race cameras, and actors that go away while the camera holds them.
#include "game/presentation/game_camera.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/framework/profile.h"
#include "game/human/input_mode.h"
#include "game/human/player.h"
#include "game/navigation/walk_graph.h"
#include "game/racing/race_camera.h"
#include "game/racing/race_manager.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_light.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "tests/game/presentation/camera_fixture.h"
#include "tests/support/car_model.h"
#include "tests/support/vector_expect.h"

namespace {

// The lens gets known values, field of view 1.0 and range 0.1 to 200, which the sniper test later
// expects back after it has overwritten them.
class GameCamera : public fixtures::CameraTest {
protected:
  void SetUp() override {
    CameraTest::SetUp();
    scene_camera->SetFov(1.0f);
    scene_camera->SetRange(0.1f, 200.0f);
    cam->SetFrame(scene_camera);
  }
};

TEST_F(GameCamera, ViewCyclesAndTheRememberedViews) {
  EXPECT_EQ(cam->GetMode(), 1);
  // A mode of -1 asks for the view after the current one instead of naming a view. From 3 it leads
  // back to 1, and that choice also lands in the profile's foot_camera_mode.
  cam->SetMode(-1, true);
  EXPECT_EQ(cam->GetMode(), 1) << "mode 1 has no next view";
  cam->SetMode(3, true);
  cam->SetMode(-1, true);
  EXPECT_EQ(cam->GetMode(), 1);
  EXPECT_EQ(g_profile.Options().foot_camera_mode, 1);

  cam->SetMode(7, true);
  std::vector<int32_t> seen;
  // Six steps from 7 close the ring, so the last entry is 7 again. Views 10 and 11 are not in the
  // ring.
  for (int i = 0; i < 6; ++i) {
    cam->SetMode(-1, true);
    seen.push_back(cam->GetMode());
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{8, 9, 12, 13, 14, 7}));
  // View 11 can still be set by number, and stepping on from it joins the ring at 14, not at 12.
  cam->SetMode(11, true);
  cam->SetMode(-1, true);
  EXPECT_EQ(cam->GetMode(), 14);

  // The player chose view 9: the next car takes it; the bumper view does not
  // change what is remembered.
  cam->SetMode(9, true);
  // Going back to the foot view must not overwrite the remembered 9, which SetCar reads below.
  cam->SetMode(1, true);
  C_car car;
  cam->SetCar(&car);
  EXPECT_EQ(cam->GetMode(), 9);
  EXPECT_EQ(cam->state.snap, 1);
  // True picks view 7 without storing it, so the call with false still finds 9.
  cam->SelectCarMode(true);
  EXPECT_EQ(cam->GetMode(), 7);
  cam->SelectCarMode(false);
  EXPECT_EQ(cam->GetMode(), 9);
  // The flag is raised only so that leaving the car has something to clear along with the switch
  // to mode 1.
  cam->SetLookFlag(true, false);
  cam->SetCar(nullptr);
  EXPECT_EQ(cam->GetMode(), 1);
  EXPECT_EQ(cam->view.look_flag, 0);

  // The look side unwraps the eased angle; a fall-back leaves the inner views.
  cam->view.look_angle = -0.75f;
  // Angles here repeat every 2. From -0.75 the target 0.5 is 1.25 away, but from the equal angle
  // -0.75 + 2 = 1.25 it is only 0.75 away, so the stored angle is moved there and the easing takes
  // the shorter way round.
  cam->SetLookSide(1);
  EXPECT_FLOAT_EQ(cam->view.look_side, 0.5f);
  EXPECT_FLOAT_EQ(cam->view.look_angle, 1.25f);
  cam->SetMode(13, true);
  cam->SetLookFlag(true, true);
  EXPECT_EQ(cam->GetMode(), 7);
}

TEST_F(GameCamera, SniperLockAndLookToUseTheStateStack) {
  // A recognisable input mode: sniper view replaces it with 0x20000, and leaving the view must
  // bring back exactly 0x20. A second SetSniper that saved again would store the sniper's own
  // values over it.
  g_input_mode = 0x20;
  cam->SetSniper(true);
  cam->SetSniper(true);
  EXPECT_EQ(cam->GetMode(), 5);
  EXPECT_EQ(cam->stack.size(), 1u) << "a second SetSniper pushes nothing";
  EXPECT_EQ(g_input_mode, 0x20000u);
  cam->SetSniperZoom(0.12f);
  EXPECT_FLOAT_EQ(scene_camera->fov, 0.12f);
  // The range is spoiled while the sniper view is on, to prove that leaving it restores the near
  // and far planes as well as the field of view.
  scene_camera->SetRange(1.0f, 50.0f);
  cam->SetSniper(false);
  EXPECT_EQ(cam->GetMode(), 1);
  EXPECT_FLOAT_EQ(scene_camera->fov, 1.0f);
  EXPECT_FLOAT_EQ(scene_camera->range_near, 0.1f);
  EXPECT_FLOAT_EQ(scene_camera->range_far, 200.0f);
  EXPECT_EQ(g_input_mode, 0x20u);
  EXPECT_TRUE(cam->stack.empty());
  // With the stack already empty this has nothing to pop and must leave the mode alone.
  cam->SetSniper(false);
  EXPECT_EQ(cam->GetMode(), 1);

  const S_vector at(3.0f, 4.0f, 5.0f);
  cam->Lock(at, S_vector(1.0f, 0.0f, 0.0f));
  // Locking again while locked moves no state onto the stack, so a single Unlock is enough to
  // return to mode 1.
  cam->Lock(at, S_vector(1.0f, 0.0f, 0.0f));
  EXPECT_EQ(cam->GetMode(), 22);
  EXPECT_EQ(cam->stack.size(), 1u);
  fixtures::ExpectVectorNear(scene_camera->GetWorldPos(), at, 1e-5f);
  fixtures::ExpectVectorNear(scene_camera->GetWorldDir(), S_vector(1.0f, 0.0f, 0.0f), 1e-5f);
  // A snap requested during the lock must not outlive Unlock(true): the flag reads 0 afterwards.
  cam->RequestSnap();
  cam->Unlock(true);
  EXPECT_EQ(cam->GetMode(), 1);
  EXPECT_EQ(cam->state.snap, 0);
  cam->Unlock(false);
  EXPECT_EQ(cam->GetMode(), 1) << "unlock outside the lock mode does nothing";

  Y3D_frame* spot = AddFrame(Y3DFRAME_DUMMY, "spot");
  // Unlike Lock, LookTo saves nothing. There is no state to pop afterwards, which is why the mode
  // is set back to 1 by hand below.
  cam->LookTo(at, spot);
  EXPECT_EQ(cam->GetMode(), 21);
  EXPECT_EQ(cam->look_to_frame.Get(), spot);
  EXPECT_TRUE(cam->stack.empty());

  // Mission end with states on the stack; nothing without a camera frame.
  cam->SetMode(1, true);
  // Two states are stacked, foot under sniper under lock. PopAllStates has to unwind to the bottom
  // one, mode 1, and not stop at the sniper's mode 5.
  cam->SetSniper(true);
  cam->Lock(at, S_vector(0.0f, 0.0f, 1.0f));
  cam->PopAllStates();
  EXPECT_EQ(cam->GetMode(), 1);
  EXPECT_TRUE(cam->stack.empty());
  cam->SetFrame(nullptr);
  cam->Lock(at, S_vector(0.0f, 0.0f, 1.0f));
  cam->SetSniper(true);
  EXPECT_EQ(cam->GetMode(), 1);
  EXPECT_TRUE(cam->stack.empty());
}

TEST_F(GameCamera, DialogPairsWithItsOwnEnd) {
  C_actor a, b, c;
  C_actor* actors[3] = {&a, &b, &c};
  cam->SetRideFrame(AddFrame(Y3DFRAME_DUMMY, "wagon"));
  EXPECT_EQ(cam->GetMode(), 17);
  cam->DialogBegin(actors, 3);
  EXPECT_FALSE(cam->IsDialog()) << "no dialog view while riding a train";
  cam->SetRideFrame(nullptr);
  EXPECT_EQ(scene_camera->GetParent(), scene->GetPrimarySector());

  cam->DialogBegin(actors, 3);
  ASSERT_TRUE(cam->IsDialog());
  // The size check stops the test on failure, because the entries are indexed right after it.
  ASSERT_EQ(cam->dialog.list.size(), 3u);
  EXPECT_EQ(cam->dialog.list[1].side, 2);
  EXPECT_EQ(cam->dialog.list[2].side, 1);
  // The sign of the side follows the order of the pair: a then b gives 1, b then a gives -1, so
  // the view changes sides when the roles swap.
  cam->DialogSwitch(&a, &b);
  EXPECT_EQ(cam->dialog.side, 1);
  cam->DialogSwitch(&b, &a);
  EXPECT_EQ(cam->dialog.side, -1);
  cam->DialogEnd();
  EXPECT_EQ(cam->GetMode(), 1);
  EXPECT_EQ(cam->dialog.speaker, nullptr);

  // An end without its begin leaves a lock's saved state alone.
  cam->Lock(S_vector(0.0f, 1.0f, 0.0f), S_vector(0.0f, 0.0f, 1.0f));
  cam->DialogEnd();
  EXPECT_EQ(cam->GetMode(), 22);
  EXPECT_EQ(cam->stack.size(), 1u);
}

TEST_F(GameCamera, CarViewsHangFromTheCarAndHideIt) {
  C_car* car = NewCar();
  // Wheels 0 and 1 are both read for the expected position in view 12.
  ASSERT_GE(car->vehicle.GetWheelCount(), 2);
  Y3D_frame* model = car->GetFrame();
  C_player player;
  cam->SetTarget(&player);
  cam->SetCar(car);
  EXPECT_EQ(cam->GetMode(), 7);
  EXPECT_EQ(scene_camera->GetParent(), scene->GetPrimarySector());

  // A half-faded body, as a view close to the head would leave it; entering view 12 must set it
  // back to 1.
  player.fade.body_fade = 0.3f;
  // View 12 links the camera below the car's model and switches the model off. The
  // hidden_by_camera mark goes with that and is cleared when view 13 shows the model again.
  cam->SetMode(12, true);
  EXPECT_EQ(scene_camera->GetParent(), model);
  EXPECT_FALSE(model->IsOn());
  EXPECT_EQ(car->hidden_by_camera, 1);
  S_vector w0, w1;
  const S_vector zero(0.0f, 0.0f, 0.0f);
  car->vehicle.GetWheelPoint(w0, 0, zero);
  car->vehicle.GetWheelPoint(w1, 1, zero);
  // The camera is a child of the model, so its position is in the car's space: the midpoint of
  // wheels 0 and 1, raised by 0.2.
  fixtures::ExpectVectorNear(scene_camera->GetPos(), (w0 + w1) * 0.5f + S_vector(0.0f, 0.2f, 0.0f),
                             1e-5f);
  EXPECT_FLOAT_EQ(player.fade.body_fade, 1.0f) << "a view without the head fall-back";

  cam->SetMode(13, true);
  EXPECT_TRUE(model->IsOn());
  EXPECT_EQ(car->hidden_by_camera, 0);
  fixtures::ExpectVectorNear(scene_camera->GetPos(), car->vehicle.GetHeadPos(), 1e-5f);
  S_vector wheel;
  car->vehicle.GetWheelPoint(wheel, 0, S_vector(0.5f, 0.0f, -1.0f));
  cam->SetMode(14, true);
  fixtures::ExpectVectorNear(scene_camera->GetPos(), wheel, 1e-5f);

  // The camera must leave the car's frame before the car is released. The target is dropped as
  // well, since the player is a local of this test.
  cam->SetCar(nullptr);
  EXPECT_EQ(cam->GetMode(), 1);
  EXPECT_EQ(scene_camera->GetParent(), scene->GetPrimarySector());
  cam->SetTarget(nullptr);
  car->Release();
}

TEST_F(GameCamera, TwoShotTakesTheFirstFreeSide) {
  // The pair stands on the x axis: beside it lie -z, then +z; behind its
  // members -x, then +x.
  C_actor a, b;
  a.pos = S_vector(0.0f, 0.0f, 0.0f);
  b.pos = S_vector(2.0f, 0.0f, 0.0f);
  // The pair's midpoint is x = 1 and the camera stands 8 m from it at height 2.3. Beside the pair
  // that gives z = -8 or 8, behind it x = 1 - 8 = -7 or 1 + 8 = 9.
  const struct {
    int walls;  // boxes in the way of -z, +z and -x
    S_vector at;
  } rows[] = {
      {0, {1.0f, 2.3f, -8.0f}},
      {1, {1.0f, 2.3f, 8.0f}},
      {2, {-7.0f, 2.3f, 0.0f}},
      {3, {9.0f, 2.3f, 0.0f}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.walls);
    fixtures::TreeKlzBuilder tree;
    tree.Floor(-30, -30, 30, 30, -1);
    if (r.walls > 0) tree.AddBox({-20, 0, -6}, {20, 5, -4});
    if (r.walls > 1) tree.AddBox({-20, 0, 4}, {20, 5, 6});
    if (r.walls > 2) tree.AddBox({-6, 0, -3}, {-4, 5, 3});
    // The last side is taken untested, whatever stands there.
    if (r.walls > 2) tree.AddBox({5, 0, -3}, {7, 5, 3});
    Load(tree.Bytes());
    cam->SetMode(1, true);
    cam->LockBetween(&a, &b);
    EXPECT_EQ(cam->GetMode(), 22);
    fixtures::ExpectVectorNear(scene_camera->GetWorldPos(), r.at, 1e-4f);
    // Whichever side is taken, the view aims at the midpoint between the two, at height 0.75.
    S_vector look = S_vector(1.0f, 0.75f, 0.0f) - r.at;
    look.Normalize();
    fixtures::ExpectVectorNear(scene_camera->GetWorldDir(), look, 1e-4f);
    EXPECT_FLOAT_EQ(scene_camera->fov, kMathPi * 0.25f);
    // Each row has to pop its own state, or the next row would start with a filled stack.
    cam->Unlock(false);
    EXPECT_TRUE(cam->stack.empty());
  }
}

// The circuit's camera points lie between two segments of a 12-segment lap:
// one across the start line (segments 0 and 11), one beside 3 and 7, one at
// the lap's start (0 and 2) at the same place as one beside 7 and 11 (the
// first of equal ones is taken), and an unlinked one nearest of all to the
// third camera, which is passed over.
TEST_F(GameCamera, RaceCamerasTakeTheNearestCameraPoint) {
  g_game->race_manager = std::make_unique<C_race_manager>();
  C_race_manager& race = *g_game->race_manager;
  S_circuit circuit;
  for (uint32_t i = 0; i < 12; ++i) {
    circuit.race_path.push_back(std::make_unique<S_race_segment>());
    circuit.race_path.back()->index = i;
  }
  C_walk_graph& graph = *g_game->GetWalkGraph();
  graph.Clear();
  const struct {
    float x;
    int before, after;
  } points[] = {{0, 0, 11}, {10, 3, 7}, {20, 0, 2}, {20, 7, 11}, {29, -1, -1}};
  for (const auto& p : points) {
    auto cp = std::make_unique<S_camera_point>();
    cp->node = graph.AddNode(p.x, 0.0f, 0.0f, 0x1) - 1;  // the count
    if (p.before >= 0) cp->before = circuit.race_path[static_cast<size_t>(p.before)].get();
    if (p.after >= 0) cp->after = circuit.race_path[static_cast<size_t>(p.after)].get();
    circuit.camera_points.push_back(std::move(cp));
  }
  race.circuit = &circuit;
  // The cameras at 1 and 9 are each 1 m from a linked point, x = 0 and x = 10. The one at 30 is 1
  // m from the unlinked point at 29 and 10 m from both points at 20, so it gets the first of
  // those, segments 0 and 2.
  const float xs[] = {1.0f, 9.0f, 30.0f};
  std::vector<C_race_camera*> cams;
  for (float x : xs) {
    auto* rc = new C_race_camera;
    rc->SetFrame(AddFrame(Y3DFRAME_DUMMY, "rc"));
    SetFramePos(rc->GetFrame(), S_vector(x, 5.0f, 0.0f));
    rc->GetFrame()->Update();
    rc->GameInit();
    rc->GameInit();
    cams.push_back(rc);
  }
  ASSERT_EQ(cam->race.cameras.size(), 3u) << "a record is listed once";
  cam->AssignRaceCameras();
  // The range across the start line is stored as -1 to 0: segment 11 of 12 becomes 11 - 12 = -1,
  // which keeps the first segment below the last.
  const int32_t want[3][2] = {{-1, 0}, {3, 7}, {0, 2}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(cams[i]->record.first_segment, want[i][0]) << i;
    EXPECT_EQ(cams[i]->record.last_segment, want[i][1]) << i;
  }
  cam->race.current = &cams[1]->record;
  // Taking a camera out of the game removes its record from the list and also clears the current
  // camera if it was that one. The record lives inside the actor, so this has to come before the
  // release.
  cams[1]->GameDone();
  EXPECT_EQ(cam->race.current, nullptr);
  EXPECT_EQ(cam->race.cameras.size(), 2u);
  for (C_race_camera* rc : cams) {
    rc->GameDone();
    UnlinkFrameActor(rc->GetFrame());
    rc->Release();
  }
  // The circuit is a local, so the manager must let go of it before the test returns.
  race.circuit = nullptr;
  g_game->race_manager.reset();
  graph.Clear();
}

// Under AddressSanitizer: everything the camera held is freed after the
// mission forgot it, and the camera is used again.
TEST_F(GameCamera, ActorsThatGoAwayLeaveNoPointerInTheCamera) {
  auto* player = new C_player;
  auto* speaker = new C_player;
  C_car* car = NewCar();
  auto* statue = new C_actor;
  Y3D_frame* statue_frame = AddFrame(Y3DFRAME_DUMMY, "statue");
  statue->SetFrame(statue_frame);
  // The head hangs below the statue's frame. Swing and look-to therefore hold a child of the
  // departing frame and not the frame that belongs to the actor.
  Y3D_frame* head = AddFrame(Y3DFRAME_DUMMY, "head", statue_frame);
  g_game->race_manager = std::make_unique<C_race_manager>();
  auto* rc = new C_race_camera;
  rc->SetFrame(AddFrame(Y3DFRAME_DUMMY, "rc"));
  rc->GameInit();

  cam->SetTarget(player);
  C_actor* pair[2] = {player, speaker};
  cam->DialogBegin(pair, 2);
  cam->DialogSwitch(speaker, player);
  cam->SetSwing(true, 0.1f, head);
  cam->LookTo(S_vector(0.0f, 2.0f, 0.0f), head);
  cam->SetCar(car);
  cam->SetMode(12, true);
  cam->race.current = &rc->record;
  // Makes sure the camera really hangs below the car, otherwise the check for its return to the
  // primary sector would prove nothing.
  ASSERT_EQ(scene_camera->GetParent(), car->GetFrame());

  // All actors are forgotten while they are still alive and released only afterwards. The race
  // camera gets no GameDone here, so ForgetActor alone has to take its record off the list.
  for (C_actor* gone : std::vector<C_actor*>{player, speaker, car, statue, rc}) {
    mission->ForgetActor(gone, false);
    if (Y3D_frame* f = gone->GetFrame(); f && gone != car) {
      if (GetFrameActor(f) == gone) UnlinkFrameActor(f);
      f->LinkTo(nullptr);  // the frame goes with its actor
    }
  }
  car->Release();
  for (C_actor* gone : std::vector<C_actor*>{player, speaker, statue, rc}) gone->Release();

  EXPECT_EQ(cam->links.target, nullptr);
  EXPECT_EQ(cam->links.car, nullptr);
  EXPECT_EQ(cam->GetMode(), 1);
  EXPECT_TRUE(cam->dialog.list.empty());
  EXPECT_EQ(cam->dialog.speaker, nullptr);
  EXPECT_EQ(cam->look_to_frame.Get(), nullptr);
  EXPECT_EQ(cam->swing.frame.Get(), nullptr);
  EXPECT_TRUE(cam->race.cameras.empty());
  EXPECT_EQ(cam->race.current, nullptr);
  EXPECT_EQ(scene_camera->GetParent(), scene->GetPrimarySector());

  // A train that goes while the camera rides in its wagon.
  auto* train = new C_actor;
  Y3D_frame* train_frame = AddFrame(Y3DFRAME_DUMMY, "train");
  train->SetFrame(train_frame);
  // The camera rides in a child of the train's frame, so forgetting the train must end the ride
  // although the wagon itself was never named.
  cam->SetRideFrame(AddFrame(Y3DFRAME_DUMMY, "wagon", train_frame));
  ASSERT_EQ(cam->GetMode(), 17);
  ASSERT_NE(scene_camera->GetParent(), scene->GetPrimarySector());
  mission->ForgetActor(train, false);
  train_frame->LinkTo(nullptr);
  train->Release();
  EXPECT_EQ(cam->GetMode(), 1);
  EXPECT_EQ(cam->links.ride_frame.Get(), nullptr);
  EXPECT_EQ(scene_camera->GetParent(), scene->GetPrimarySector());

  cam->DialogSwitch(speaker, player);
  // A car view without a car, an assignment with no race cameras listed and a frame update all run
  // on the emptied links. A pointer kept from above would be read here after it was freed.
  cam->SetMode(7, true);
  cam->SetCar(nullptr);
  cam->AssignRaceCameras();
  cam->Update(20);
  cam->PopAllStates();
  g_game->race_manager.reset();
}

}  // namespace
