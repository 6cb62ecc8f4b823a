// Script commands on the camera and input, on a scene with its camera.
#include <gtest/gtest.h>

#include "game/framework/profile.h"
#include "game/human/player.h"
#include "game/presentation/game_camera.h"
#include "game/ui/hud.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_light.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "tests/game/script/command_fixture.h"
#include "tests/support/vector_expect.h"

namespace {

// Puts a game camera on a fresh scene camera for each test. RunMission and RunWithActors run
// command text, and the tests then read the result from the game camera, the scene camera or the
// returned program's variables.
class CameraCommands : public fixtures::CommandTest {
protected:
  void SetUp() override {
    CommandTest::SetUp();
    g_profile.Options().foot_camera_mode = 1;
    scene_camera = static_cast<Y3D_camera*>(driver->CreateFrame(Y3DFRAME_CAMERA));
    // SetCamera has to come before the Release: from then on the scene's reference keeps the
    // camera alive, and scene_camera is only a borrowed pointer.
    scene->SetCamera(scene_camera);
    scene_camera->Release();
    scene_camera->LinkTo(scene->GetPrimarySector());
    cam = mission->GetCamera();
    cam->Reset();
    cam->SetFrame(scene_camera);
  }
  void TearDown() override {
    // The game camera lets go of its state while the scene and its camera still exist.
    cam->Reset();
    CommandTest::TearDown();
  }
  // Runs the text over a program whose first actor variables hold these.
  C_program& RunWithActors(std::initializer_list<C_actor*> actors, const char* text) {
    // Held by unique_ptr, so the returned reference stays valid when the vector grows.
    programs_.push_back(std::make_unique<C_program>());
    C_program& p = *programs_.back();
    // The array is exactly as long as the list, which makes the next index an out-of-range one;
    // the dialog test depends on it.
    p.DimAct(static_cast<int32_t>(actors.size()));
    int32_t i = 0;
    for (C_actor* a : actors) p.SetAct(i++, a);
    RunKeeping(p, text);
    return p;
  }

  Y3D_camera* scene_camera = nullptr;
  C_game_camera* cam = nullptr;
};

TEST_F(CameraCommands, LockAndUnlockPairThroughTheStack) {
  Y3D_frame* spot = AddFrame(Y3DFRAME_DUMMY, "spot");
  SetFramePos(spot, S_vector(1.0f, 2.0f, 3.0f));
  spot->SetDir(S_vector(1.0f, 0.0f, 0.0f), 0.0f);
  spot->Update();
  // Tick 2 counts as early and tick 6, further down, as late; only the early lock sets
  // camera_rot_saved.
  mission->ticks = 2;
  RunMission("DIM_FRM 1\nFINDFRAME 0, \"spot\"\nCAMERA_LOCK 0\nEND");
  EXPECT_EQ(cam->GetMode(), 22);
  fixtures::ExpectVectorNear(scene_camera->GetWorldPos(), S_vector(1.0f, 2.0f, 3.0f));
  fixtures::ExpectVectorNear(scene_camera->GetWorldDir(), S_vector(1.0f, 0.0f, 0.0f));
  EXPECT_EQ(mission->camera_rot_saved, 1) << "in the first ticks the rotation is kept";
  // One lock is met by two unlocks. The first brings mode 1 back, the second finds nothing left to
  // undo and must leave the mode alone.
  RunMission("CAMERA_UNLOCK\nCAMERA_UNLOCK\nEND");
  EXPECT_EQ(cam->GetMode(), 1);
  EXPECT_TRUE(cam->stack.empty());

  // A bad frame still keeps the rotation early; later ticks keep nothing.
  mission->camera_rot_saved = 0;
  // Index 5 lies outside the single frame variable, so the camera is not locked.
  RunMission("DIM_FRM 1\nCAMERA_LOCK 5\nEND");
  EXPECT_EQ(cam->GetMode(), 1);
  EXPECT_EQ(mission->camera_rot_saved, 1);
  mission->camera_rot_saved = 0;
  mission->ticks = 6;
  RunMission("DIM_FRM 1\nFINDFRAME 0, \"spot\"\nCAMERA_LOCK 0\nEND");
  EXPECT_EQ(mission->camera_rot_saved, 0);
  EXPECT_EQ(cam->GetMode(), 22);
}

TEST_F(CameraCommands, DialogNeedsHumansInsideTheActorArray) {
  C_player player;
  C_human human;  // neither the player nor an enemy
  mission->player = &player;
  player.SetIdleAnims(true);
  // The operands are the first actor index and a count: "2, 3" asks for act[2] to act[4] of a
  // four-entry array. The accepted row stands last because the checks after the loop need its
  // dialog still open.
  const struct {
    const char* text;
    bool dialog;
  } rows[] = {
      {"DIALOG_BEGIN 2, 3\nEND", false},  // act[4] lies outside
      {"DIALOG_BEGIN 1, 2\nEND", false},  // act[2] is no player or enemy
      {"DIALOG_BEGIN 0, 0\nEND", false},
      {"DIALOG_BEGIN 0, 2\nEND", true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    // All bits start set, so a dialog shows by clearing both bits of 0x2020, and a refused one by
    // leaving them.
    g_hud.show_flags = 0xFFFFFFFFu;
    RunWithActors({&player, &player, &human, &player}, r.text);
    EXPECT_EQ(cam->IsDialog(), r.dialog);
    EXPECT_EQ((g_hud.show_flags & 0x2020u) == 0, r.dialog);
    EXPECT_EQ(player.anim.idle_enabled, r.dialog ? 0 : 1);
  }
  // The player stands in act[0] and act[1] and is listed twice: duplicates are not merged.
  ASSERT_EQ(cam->dialog.list.size(), 2u);
  RunWithActors({&player, &human}, "DIALOG_CAMSWITCH 0, 1\nEND");
  EXPECT_EQ(cam->dialog.speaker, nullptr) << "a listener that is no player or enemy";
  // The switch is valid this time, so DIALOG_END has a speaker to clear as well as the mode and
  // idle animations to restore.
  RunWithActors({&player}, "DIALOG_CAMSWITCH 0, 0\nDIALOG_END\nEND");
  EXPECT_EQ(cam->GetMode(), 1);
  EXPECT_EQ(player.anim.idle_enabled, 1);
  EXPECT_EQ(cam->dialog.speaker, nullptr);
  // The player is a local object, so the mission must drop its pointer before the test returns.
  mission->player = nullptr;
}

TEST_F(CameraCommands, SceneCameraFovRangeSwingAndControls) {
  // Script angles are in degrees and the camera's in radians: 45 is stored as 0.7853982 and read
  // back as about 45. The later flt[9] is outside the four floats, so that value stays.
  C_program& p = RunMission(
      "DIM_FLT 4\nDIM_FRM 2\n"
      "CAMERA_SETFOV 90\nCAMERA_GETFOV 0\n"
      "LET flt[1] = 45\nCAMERA_SETFOV flt[1]\nCAMERA_GETFOV 2\n"
      "CAMERA_SETFOV flt[9]\n"  // outside the float array: unchanged
      "CAMERA_SETRANGE 0.5, 300\nGETACTIVECAMERA 1\n"
      "CAMERA_SETSWING 0, 10, -1\n"
      "LET flt[3] = 5\nCTRL_READ 3, nosuchaction\nEND");
  EXPECT_FLOAT_EQ(p.flt[0], 90.0f);
  EXPECT_NEAR(p.flt[2], 45.0f, 1e-4f);
  EXPECT_NEAR(scene_camera->fov, 0.7853982f, 1e-6f);
  EXPECT_FLOAT_EQ(scene_camera->range_near, 0.5f);
  EXPECT_FLOAT_EQ(scene_camera->range_far, 300.0f);
  EXPECT_EQ(p.GetFrm(1), scene_camera);
  EXPECT_EQ(cam->swing.on, 0);
  // The amplitude is stored as a hundredth of the operand: 10 becomes 0.1.
  EXPECT_FLOAT_EQ(cam->swing.amplitude, 0.1f) << "no frame, and still the camera hears it";
  // An unknown action leaves the variable untouched, so the 5 survives.
  EXPECT_FLOAT_EQ(p.flt[3], 5.0f);

  RunMission("CAMERA_SETFOV 90\nEND");
  EXPECT_FLOAT_EQ(scene_camera->fov, 1.5707964f);
  // The lookup fails and leaves frm[0] empty, so the switch-on is refused whole: the amplitude
  // keeps 0.1 from the first program instead of becoming 0.2.
  C_program& q = RunMission(
      "DIM_FLT 1\nDIM_FRM 1\nFINDFRAME 0, \"no such frame\"\n"
      "CAMERA_SETSWING 1, 20, 0\n"  // on needs a frame
      "LET flt[0] = 5\nCTRL_READ 0, map\nEND");
  EXPECT_FLOAT_EQ(cam->swing.amplitude, 0.1f);
  EXPECT_FLOAT_EQ(q.flt[0], 0.0f) << "the action's value, nothing pressed";
}

}  // namespace
