// Script commands on frames and models, over small scenes built in code.
#include <gtest/gtest.h>

#include <cmath>

#include "game/human/player.h"
#include "game/objects/detector.h"
#include "game/presentation/game_camera.h"
#include "game/vehicle/car.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_visual.h"
#include "tests/game/script/command_fixture.h"
#include "tests/support/car_model.h"

namespace {

using fixtures::Slots;

// Runs frame and model commands in two kinds of program. Mission programs come from RunMission,
// and RunKeeping runs further text in the same program with its variables kept. Detector programs
// belong to a detector and so have a frame of their own to fall back on.
class FrameCommands : public fixtures::CommandTest {
protected:
  // A detector on a frame of its own, its program compiled from the text.
  void MakeDetector(C_detector& d, const char* frame_name, const char* text) {
    Y3D_frame* f = AddFrame(Y3DFRAME_DUMMY, frame_name);
    ASSERT_TRUE(d.SetFrame(f));
    Compile(d.program, text);
  }
  // Runs a detector program inside a command block to its END.
  static void RunDetector(C_detector& d) {
    d.program.command_block = 1;
    d.program.Run(10);
  }
  Y3D_visual* AddVisual(uint32_t type, const char* name, Y3D_frame* parent) {
    Y3D_visual* v = driver->CreateVisual(type);
    v->SetName(name);
    v->LinkTo(parent);
    // The parent's reference keeps the visual alive after this, so callers get a borrowed pointer
    // and must not release it.
    v->Release();
    return v;
  }
};

TEST_F(FrameCommands, FindingFramesAndTheirRelatives) {
  Y3D_frame* door = AddFrame(Y3DFRAME_DUMMY, "door");
  Y3D_frame* left = AddFrame(Y3DFRAME_DUMMY, "door.left", door);
  Y3D_frame* right = AddFrame(Y3DFRAME_DUMMY, "door.right", door);
  // FRM_GETCHILD replaces the variable it reads: frm[4] goes from door to child 1, door.right.
  // door has two children, so flt[0] = 2 is one past the last index and gives none, as does -1.
  // FRM_GETPARENT reads frm[4] and writes frm[1].
  C_program& p = RunMission(
      "DIM_FRM 8\nDIM_FLT 3\n"
      "FINDFRAME 0, \"door\"\nFINDFRAME 1, \"no such frame\"\nFINDFRAME 2\nFINDFRAME 3, \"\"\n"
      "FRM_GETNUMCHILDREN 0, 0\n"
      "FINDFRAME 4, \"door\"\nFRM_GETCHILD 4, 1\n"
      "FINDFRAME 5, \"door\"\nFRM_GETCHILD 5, flt[0]\n"  // the child count: none
      "FINDFRAME 6, \"door\"\nLET flt[1] = -1\nFRM_GETCHILD 6, flt[1]\n"
      "FINDFRAME 7, \"door\"\nFRM_GETCHILD 7, flt[9]\n"  // operand outside: unchanged
      "FRM_GETPARENT 4, 1\nEND");
  EXPECT_EQ(p.GetFrm(0), door);
  EXPECT_EQ(p.GetFrm(1), door);     // set to none, then the parent of frm[4]
  EXPECT_EQ(p.GetFrm(2), nullptr);  // a mission program has no frame of its own
  EXPECT_EQ(p.GetFrm(3), nullptr);
  EXPECT_FLOAT_EQ(p.flt[0], 2.0f);
  EXPECT_EQ(p.GetFrm(4), right);
  EXPECT_EQ(p.GetFrm(5), nullptr);
  EXPECT_EQ(p.GetFrm(6), nullptr);
  EXPECT_EQ(p.GetFrm(7), door);
  (void)left;

  C_detector detector;
  // A missing name and an empty one both mean the program's own frame, which a detector has.
  MakeDetector(detector, "switch", "DIM_FRM 2\nFINDFRAME 0\nFINDFRAME 1, \"\"\nEND");
  RunDetector(detector);
  EXPECT_EQ(detector.program.GetFrm(0), detector.GetFrame());
  EXPECT_EQ(detector.program.GetFrm(1), detector.GetFrame());
}

TEST_F(FrameCommands, LinkToWithABadIndexMovesToThePrimarySector) {
  Y3D_frame* base = AddFrame(Y3DFRAME_DUMMY, "base");
  Y3D_frame* lamp = AddFrame(Y3DFRAME_DUMMY, "lamp", base);
  SetFramePos(base, S_vector(5, 0, 0));
  SetFramePos(lamp, S_vector(1, 0, 0));
  // Gives lamp its world position before the commands run: 5 from base plus its own 1 makes x = 6.
  // Every relink below has to keep that value.
  base->Update();
  C_program& p =
      RunMission("DIM_FRM 2\nFINDFRAME 0, \"lamp\"\nFINDFRAME 1, \"base\"\nFRM_LINKTO 0, 7\nEND");
  // Index 7 is outside the two frame variables, and the link goes to the primary sector instead of
  // being refused.
  EXPECT_EQ(lamp->GetParent(), scene->GetPrimarySector());
  EXPECT_EQ(lamp->GetWorldPos(), S_vector(6, 0, 0));
  RunKeeping(p, "FRM_LINKTO 0, 1\nFRM_LINKTO 1, 0\nEND");  // a cycle is refused
  EXPECT_EQ(lamp->GetParent(), base);
  EXPECT_EQ(base->GetParent(), scene->GetPrimarySector());
  EXPECT_EQ(lamp->GetWorldPos(), S_vector(6, 0, 0));
}

TEST_F(FrameCommands, SwitchingFramesOnAndOff) {
  C_detector detector;
  // The text is compiled before siren and post exist, which works because FINDFRAME searches when
  // the program runs. FRM_SETON1 takes its index from a float: flt[2] = 1 names frm[1], so post is
  // switched off, and FRM_ISON then writes 0 to flt[1].
  MakeDetector(
      detector, "trigger",
      "DIM_FRM 2\nDIM_FLT 3\nFRM_SETON 9, 0\nFRM_ISON 9, 0\nFINDFRAME 0, \"siren\"\n"
      "FRM_SETON 0, 1\nFINDFRAME 1, \"post\"\nLET flt[2] = 1\nFRM_SETON1 2, 0\nFRM_ISON 1, 1\nEND");
  Y3D_frame* siren = AddFrame(Y3DFRAME_SOUND, "siren");
  Y3D_frame* post = AddFrame(Y3DFRAME_DUMMY, "post");
  // Starts switched off, so that the script's switch-on can be seen.
  siren->SetOn(false);
  RunDetector(detector);
  EXPECT_FALSE(detector.GetFrame()->IsOn());  // an invalid index means the program's own frame
  EXPECT_FALSE(post->IsOn());
  EXPECT_FLOAT_EQ(detector.program.flt[1], 0.0f);
  EXPECT_TRUE(siren->IsOn());
  // Switched frames are remembered for the next mission; the sound is not.
  ASSERT_EQ(mission->frame_placements.size(), 2u);
  for (const S_frame_state& s : mission->frame_placements) EXPECT_NE(s.frame, siren);
}

TEST_F(FrameCommands, ThePlayersCarStaysHiddenInTheChaseView) {
  C_player player;
  C_car car;
  Y3D_frame* body = AddFrame(Y3DFRAME_MODEL, "car");
  fixtures::AddCarMarkers(body);
  ASSERT_TRUE(car.SetFrame(body));
  // The rule needs the whole chain to be in place: the frame leads to the car, the car is the
  // player's, the player is the mission's, and the camera is in kCamBumper.
  LinkFrameToActor(body, &car);
  player.car.vehicle = &car;
  mission->player = &player;
  mission->GetCamera()->state.mode = kCamBumper;
  body->SetOn(false);
  C_program& p = RunMission("DIM_FRM 1\nDIM_FLT 1\nFINDFRAME 0, \"car\"\nFRM_SETON 0, 1\nEND");
  // FRM_SETON refuses to show the player's car in this view. FRM_SETON1 below has no such check
  // and does show it, and switching off through FRM_SETON still works.
  EXPECT_FALSE(body->IsOn());
  RunKeeping(p, "FRM_SETON1 0, 1\nEND");  // flt[0] = 0 names frm[0]
  EXPECT_TRUE(body->IsOn());
  RunKeeping(p, "FRM_SETON 0, 0\nEND");
  EXPECT_FALSE(body->IsOn());
  // The player and the car are locals, while the mission and the frame outlive them, so both
  // pointers are cleared here.
  mission->player = nullptr;
  UnlinkFrameActor(body);
}

TEST_F(FrameCommands, AlphaAndLightmapLevels) {
  Y3D_frame* room = AddFrame(Y3DFRAME_SECTOR, "room");
  Y3D_frame* shelf = AddFrame(Y3DFRAME_DUMMY, "shelf", room);
  Y3D_visual* wall = AddVisual(Y3DVISUAL_LIGHTMAP, "wall", shelf);
  Y3D_frame* cellar = AddFrame(Y3DFRAME_SECTOR, "cellar", room);
  Y3D_visual* floor = AddVisual(Y3DVISUAL_LIGHTMAP, "floor", cellar);
  Y3D_visual* spot = AddVisual(Y3DVISUAL_PROJECTOR, "spot", room);
  // Both visuals get the same two levels, so the only reason for floor to stay at 0 is its place
  // in the tree.
  for (Y3D_visual* v : {wall, floor}) v->SetLightmapLevels({0, 1});
  spot->SetAlpha(0.5f);
  C_program& p = RunMission(
      "DIM_FRM 4\nDIM_FLT 2\nFINDFRAME 0, \"room\"\nFINDFRAME 1, \"wall\"\nFINDFRAME 2, \"spot\"\n"
      "SETLMLEVEL 0, 1\nLET flt[0] = -0.5\nFRM_SETALPHA 1, 0\nFRM_SETALPHA 2, 0\nEND");
  // The level passes through the plain frame shelf down to wall, but stops at cellar, because that
  // is a sector of its own.
  EXPECT_EQ(wall->GetLightmapLevel(), 1);
  EXPECT_EQ(floor->GetLightmapLevel(), 0);  // not into the sector below
  // Alpha is clamped to the range 0 to 1: -0.5 ends as 0 here, and 3 ends as 1 below.
  EXPECT_FLOAT_EQ(wall->GetAlpha(), 0.0f);
  EXPECT_FLOAT_EQ(spot->GetAlpha(), 0.5f);  // projectors take no alpha
  // SETLMLEVEL also takes a visual directly. Only the level after the last command is checked, not
  // what 5 does by itself.
  RunKeeping(p, "LET flt[0] = 3\nFRM_SETALPHA 1, 0\nSETLMLEVEL 1, 5\nSETLMLEVEL 1, 0\nEND");
  EXPECT_FLOAT_EQ(wall->GetAlpha(), 1.0f);
  EXPECT_EQ(wall->GetLightmapLevel(), 0);
}

TEST_F(FrameCommands, PlacementThroughFloatGroups) {
  Y3D_frame* crane = AddFrame(Y3DFRAME_DUMMY, "crane");
  Y3D_frame* hook = AddFrame(Y3DFRAME_DUMMY, "hook", crane);
  SetFramePos(crane, S_vector(0, 10, 0));
  crane->Update();
  // Each command reads or writes a run of floats from the slot it names: 3 for a vector, 4 for a
  // quaternion, 16 for a matrix. The last matrix fills slots 46 to 61, which is why 62 floats are
  // needed.
  C_program& p = RunMission(
      "DIM_FRM 1\nDIM_FLT 62\nFINDFRAME 0, \"hook\"\n"
      "VECT_SET 0, 1, 2, 3\nFRM_SETPOS 0, 0\nFRM_GETPOS 0, 3\nFRM_GETWORLDPOS 0, 6\n"
      "VECT_SET 9, 2, 2, 2\nFRM_SETSCALE 0, 9\nFRM_GETSCALE 0, 12\nFRM_GETWORLDSCALE 0, 15\n"
      "VECT_SET 18, 0, 1, 0\nLET flt[21] = 1.5707964\nQUAT_MAKE 22, 18, 21\nFRM_SETROT 0, 22\n"
      "FRM_GETROT 0, 26\nFRM_GETWORLDMATRIX 0, 30\nFRM_GETLOCALMATRIX 0, 46\nEND");
  EXPECT_EQ(Slots(p, 3, 3), (std::vector<float>{1, 2, 3}));
  // The parent stands at y = 10 and the hook at 2 below it in the tree, so the world position has
  // y = 12.
  EXPECT_EQ(Slots(p, 6, 3), (std::vector<float>{1, 12, 3}));
  EXPECT_EQ(Slots(p, 12, 3), (std::vector<float>{2, 2, 2}));
  EXPECT_NEAR(p.flt[15], 2.0f, 1e-6f);
  // The expected rotation is built from the same axis and angle and normalized, as the frame
  // returns it. The script keeps quaternions in the order w, x, y, z.
  S_quat q = S_quat::Make(S_vector(0, 1, 0), 1.5707964f);
  q.Normalize();
  EXPECT_EQ(Slots(p, 26, 4), (std::vector<float>{q.w, q.x, q.y, q.z}));
  const S_matrix& w = hook->GetWorldMatrix();
  // Matrices are stored row by row: i = 6 is row 1, column 2, and lands in slot 36.
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(p.flt[30 + i], w.m[i / 4][i % 4]) << i;
  for (int i = 0; i < 16; ++i)
    EXPECT_FLOAT_EQ(p.flt[46 + i], hook->local_matrix.m[i / 4][i % 4]) << i;

  RunKeeping(p, "VECT_SET 0, 0, 0, 1\nFRM_SETDIR 0, 0\nFRM_GETDIR 0, 3\nFRM_GETWORLDDIR 0, 6\nEND");
  EXPECT_EQ(Slots(p, 3, 3), (std::vector<float>{0, 0, 1}));
  S_vector world_dir = hook->GetWorldDir();
  EXPECT_EQ(Slots(p, 6, 3), (std::vector<float>{world_dir.x, world_dir.y, world_dir.z}));
}

TEST_F(FrameCommands, AVariableOfADestroyedFrameReadsAsNone) {
  Y3D_frame* crate = AddFrame(Y3DFRAME_DUMMY, "crate");
  C_program& p = RunMission("DIM_FRM 2\nDIM_FLT 4\nFINDFRAME 0, \"crate\"\nEND");
  // Measured while the frame is alive, for comparison with the saved size once it is gone.
  int32_t size_with_frame = p.GetStateSize();
  crate->LinkTo(nullptr);  // the link held the last reference
  EXPECT_EQ(p.GetFrm(0), nullptr);
  // Filled with 7 so that a slot no command writes would stand out.
  p.flt.assign(4, 7.0f);
  RunKeeping(
      p,
      "FRM_GETPOS 0, 0\nVECT_SET 0, 1, 1, 1\nFRM_SETPOS 0, 0\nFRM_SETON 0, 0\nFRM_LINKTO 0, 1\n"
      "COMPAREFRAMES 0, 1, 3\nEND");
  // Slots 0 to 2 come from VECT_SET. Slot 3 is the comparison: frm[0] is gone and frm[1] was never
  // set, and two empty variables count as equal.
  EXPECT_EQ(Slots(p, 0, 4), (std::vector<float>{1, 1, 1, 1}));
  // Saved as a null frame: two bytes instead of the name, its zero and its length.
  EXPECT_EQ(p.GetStateSize(), size_with_frame - static_cast<int32_t>(sizeof("crate")));
}

TEST_F(FrameCommands, ModelsAreCreatedAnimatedAndDestroyed) {
  WriteModel("barrel.y3d");
  WriteAnim("roll.y3d", 400);
  AddFrame(Y3DFRAME_MODEL, "statue");
  // Taken after the statue is made and before any model is created, so that the last check finds
  // any object left over.
  const int32_t live_before = Y3D_object::LiveCount();
  C_program& p = RunMission(
      "DIM_FRM 3\nMODEL_CREATE 0, \"barrel.y3d\"\nMODEL_CREATE 1, \"missing.y3d\"\n"
      "FINDFRAME 2, \"statue\"\nMODEL_DESTROY 2\nMODEL_PLAYANIM 0, \"roll.y3d\"\nFRM_SETON 0, "
      "0\nEND");
  Y3D_frame* barrel = p.GetFrm(0);
  ASSERT_NE(barrel, nullptr);
  EXPECT_STREQ(barrel->GetName(), "created_model");
  // Models made by the script are listed with the mission; MODEL_DESTROY takes them off the list,
  // and a scene frame such as statue is not on it.
  EXPECT_EQ(mission->released_frames, std::vector<Y3D_frame*>{barrel});
  EXPECT_EQ(p.GetFrm(1), nullptr);
  ASSERT_NE(p.GetFrm(2), nullptr);  // a scene frame is not destroyed
  auto* model = static_cast<Y3D_model*>(barrel);
  EXPECT_TRUE(model->IsAnimationRunning(0));
  g_game->Tick(100);
  // The animation time advances by the ticked 100, so the game itself drives the model.
  EXPECT_EQ(model->GetAnimTime(0), 100);

  RunKeeping(p, "MODEL_STOPANIM 0\nEND");
  EXPECT_FALSE(model->IsAnimationRunning(0));
  // The animation is started again and the model linked to the primary sector, so it is destroyed
  // while still running and still in the scene.
  RunKeeping(p, "MODEL_PLAYANIM 0, \"roll.y3d\"\nFRM_LINKTO 0, 7\nMODEL_DESTROY 0\nEND");
  EXPECT_EQ(p.GetFrm(0), nullptr);
  EXPECT_TRUE(mission->released_frames.empty());
  // Nothing the game ticks or restores still leads to the released model.
  g_game->Tick(100);
  // FRM_SETON above made the mission remember the model's state, and restoring must not reach the
  // frame that is gone.
  mission->RestoreFrameStates();
  // The caches hold objects of their own, so both are emptied before the live count is compared.
  g_anim_cache.Clear();
  g_model_cache.Clear();
  EXPECT_EQ(Y3D_object::LiveCount(), live_before);
}

TEST_F(FrameCommands, PreloadedModelsStayInTheCache) {
  WriteModel("lamp.y3d");
  RunMission("PRELOADMODEL \"lamp.y3d\"\nPRELOADMODEL \"none.y3d\"\nEND");
  // The preloaded model stays though no frame uses it, and the file that does not exist leaves no
  // entry behind.
  ASSERT_EQ(g_model_cache.GetEntries().size(), 1u);
  EXPECT_EQ(g_model_cache.GetEntries()[0].name, "lamp.y3d");
}

TEST_F(FrameCommands, MissionSwitches) {
  // Set by hand first, so that the command has something to switch off.
  mission->anim_preload = 1;
  RunMission("NOANIMPRELOAD\nACTORLIGHTNESSON\nCITYCACHING_TICK\nEND");
  EXPECT_EQ(mission->anim_preload, 0);
  EXPECT_EQ(mission->actor_lightness_on, 1);
}

}  // namespace
