// Script commands on the recorder: the actors of a partial load, a whole
// cut-scene with its HUD and camera, waiting for its end and unloading it.
#include <gtest/gtest.h>

#include "game/framework/actor.h"
#include "game/presentation/recorder.h"
#include "game/script/commands.h"
#include "game/script/opcodes.h"
#include "game/ui/hud.h"
#include "game/world/mission.h"
#include "game/world/noise_list.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "tests/game/script/command_fixture.h"
#include "tests/support/rep_builder.h"

namespace {

class RecorderCommands : public fixtures::CommandTest {
protected:
  void WriteRecording(const std::string& file, const fixtures::RepBuilder& b) {
    const std::vector<uint8_t> bytes = b.Bytes();
    data_.Write("records/" + file,
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  C_program& RunWithActor(C_actor* actor, const char* text) {
    programs_.push_back(std::make_unique<C_program>());
    C_program& p = *programs_.back();
    p.DimAct(1);
    p.SetAct(0, actor);
    RunKeeping(p, text);
    return p;
  }
  C_actor* Actor(const char* frame_name) {
    auto* a = new C_actor;
    a->frame = AddFrame(Y3DFRAME_DUMMY, frame_name);
    g_game->AddActor(a, 0);
    return a;
  }
};

fixtures::RepBuilder Moves() {
  fixtures::RepBuilder b;
  b.PoseTrack("somebody", "act0", kActorPlain, {{0, {1, 0, 0}}, {100, {2, 0, 0}}});
  return b;
}

}  // namespace

TEST_F(RecorderCommands, RecLoadPlaysTheTracksOfTheListedActors) {
  WriteRecording("moves.rep", Moves());
  WriteRecording("moves.rpx", Moves());
  C_actor* listed = Actor("listed");
  C_actor* cleared = Actor("cleared");
  // A name without a dot gets ".rep"; the list is emptied after the load.
  RunWithActor(cleared, "RECADDACTOR 0, \"act0\"\nRECCLEAR\nEND");
  RunWithActor(listed, "RECADDACTOR 0, \"act0\"\nRECLOAD \"moves\"\nEND");
  EXPECT_NE(listed->track, nullptr);
  EXPECT_EQ(cleared->track, nullptr);
  EXPECT_EQ(g_recorder.GetMode(), kRecorderPlay);
  EXPECT_TRUE(g_recorder.added_actors.empty());
  // A name with an extension is used as it stands.
  RunWithActor(cleared, "RECADDACTOR 0, \"act0\"\nRECLOAD \"moves.rpx\"\nEND");
  EXPECT_NE(cleared->track, nullptr);
  g_recorder.Unload();
}

TEST_F(RecorderCommands, AFullRecordingTakesTheScreenUntilUnloaded) {
  Actor("somebody");
  fixtures::RepBuilder b = Moves();
  b.Camera(0, {0, 2, -5}).Camera(100, {0, 2, -5}, kRepEndFov).Target(0, {0, 0, 0});
  WriteRecording("scene.rep", b);
  g_hud.SetShowFlags(0x11);
  RunMission("RECLOADFULL \"scene\"\nEND");
  EXPECT_EQ(g_full_recording, 1);
  // The cinema bars, and the mission's elements hidden by the recording (0x800).
  EXPECT_EQ(g_hud.show_flags, 0x4800u);
  EXPECT_TRUE(g_hud.InCinemaMode());
  EXPECT_GE(g_game->GetSkipFrames(), 1);

  C_program waiting;
  EXPECT_EQ(ExecRecorderCommand(waiting, OP_RECWAITFOREND, nullptr).kind, S_command_end::kStay);
  g_recorder.Skip();
  EXPECT_EQ(ExecRecorderCommand(waiting, OP_RECWAITFOREND, nullptr).kind, S_command_end::kAdvance);

  RunMission("RECUNLOAD\nEND");
  EXPECT_EQ(g_full_recording, 0);
  // The bars (element 0x4000) stay up while they fade out.
  EXPECT_EQ(g_hud.show_flags & ~0x4000u, 0x11u);
  EXPECT_FALSE(g_hud.InCinemaMode());
  EXPECT_EQ(g_recorder.GetMode(), kRecorderIdle);
}

TEST_F(RecorderCommands, RecUnloadWithoutARecordingStillGivesTheScreenBack) {
  g_hud.SetShowFlags(0x21);
  g_hud.PushShowFlags();
  g_hud.SetShowFlags(0);
  // The effects kept for scripts, the noises heard and the film music end too.
  mission->effects_to_end.push_back(7);
  mission->film_music.push_back(-1);
  mission->noise.Add(S_vector(1, 0, 0), 10.0f, 1.0f, 1, nullptr);
  RunMission("RECUNLOAD\nEND");
  EXPECT_EQ(g_hud.show_flags & ~0x4000u, 0x21u);
  EXPECT_GE(g_game->GetSkipFrames(), 2);
  EXPECT_TRUE(mission->effects_to_end.empty());
  EXPECT_TRUE(mission->film_music.empty());
  for (const S_noise_slot& slot : mission->noise.slots) EXPECT_EQ(slot.kind, kNoiseFree);
}
