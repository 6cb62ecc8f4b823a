// Mission end and the actor lists: the order of GameDone, who survives it,
// the frames it puts back, and registration and removal of actors.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/framework/engine_handles.h"
#include "game/framework/table_writer.h"
#include "game/framework/text_db.h"
#include "game/human/player.h"
#include "game/shell/frame_loop.h"
#include "game/ui/hud.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_frame.h"
#include "platform/ygraph.h"
#include "tests/game/world/mission_fixture.h"
#include "tests/support/hud_fonts.h"

namespace mission_test {
namespace {

// Compares pointers and never follows them, so it can also be asked about an actor that has
// already been deleted.
bool InList(const std::vector<C_actor*>& list, const C_actor* actor) {
  return std::find(list.begin(), list.end(), actor) != list.end();
}

// A sits in the game's actor list and B is registered with the mission, so the two ways an actor
// is ended show up separately. B gets GameDone and then Release with the registered actors, while
// A gets GameDone later, in the pass over the world's actors, and is not released at that point.
TEST_F(MissionTest, GameDoneRunsItsStepsInOrder) {
  AddSceneActor("A");
  ASSERT_TRUE(StartMission(false));
  AddMissionActor("B");
  // Drops the notes left by GameInit and by adding B, because the comparison below is exact and
  // must start with GameDone's first step.
  log.Clear();
  g_hud.AddConsoleText("left over", 0xFFFFFF);

  ASSERT_TRUE(mission->GameDone());
  EXPECT_EQ(g_hud.hud_texts.console_count, 0);  // the HUD's console lines go with it

  // The whole sequence is compared, so a step that is added, lost or moved fails the test. When
  // the order changes on purpose, this list must change with it.
  const std::vector<std::string> expected = {
      "StopAllActors",
      "C_hud::ResetRaceLists",
      "C_hud::GameDone",
      "C_mission::ClearDetectorEffects",
      "C_mission::ClearDetailVisuals",
      "GameDoneStart",
      "camera",
      "C_police_manager::Done",
      "C_profile::StoreGarageCars",
      "C_drop_list::Clear",
      "C_effects::GameDone",
      "C_mission::UndoDiff",
      "C_force_feedback::GameDone",
      "TrimMotionCache",
      "C_mission::ClearTrafficLights",
      "shadows",
      "C_mission::DestroyRegisteredActors",
      "B GameDone",
      "B Release",
      "FreePedestrians",
      "C_mission::DestroyCityBoxes",
      "C_actor::GameDone",
      "A GameDone",
      "C_game::DeleteTemporaryActors",
      "AI GameDone",
      "C_loose_objects::Done",
      "C_mission::ClearOneShotSounds",
      "pools out of the scene",
      "C_rmorph::Clear",
      "C_collision_world::Clear",
      "GameDoneEnd",
      "C_mission::DestroyAllStreams",
      "temporary actors",
      "stopped",
  };
  EXPECT_EQ(log.Calls(), expected);
  EXPECT_EQ(mission->running, 0);
  EXPECT_EQ(mission->mission_done, 1);
  EXPECT_EQ(mission->player, nullptr);
  EXPECT_EQ(mission->crowd, nullptr);
  EXPECT_TRUE(mission->active_actors.empty());
  EXPECT_TRUE(mission->registered_actors.empty());
}

// Checks which screen of a wide display holds the waiting text, by measuring the vertices GameDone
// draws. Widths up to twice the height count as one screen, up to three times as two, and beyond
// that as three, which is why the table steps from 1800 to 1801 at height 600.
TEST_F(MissionTest, WaitingTextKeepsToTheHudsScreen) {
  struct Case {
    int32_t w, h;
    float x, y, height;  // the text's box: right edge, top, size
  };
  // The right edge lies at 0.975 of one screen's width from that screen's left edge. 1800 makes
  // two screens of 900, giving 877.5; 1801 makes three of about 600.333, giving 600 + 585.325 =
  // 1185.325. The size is a fifteenth of the height, 600 / 15 = 40, and the top scales with it:
  // 545 / 600 x 1024 = 930.1333.
  const Case cases[] = {
      {800, 600, 780.0f, 545.0f, 40.0f},
      {1200, 600, 1170.0f, 545.0f, 40.0f},    // not more than twice as wide: one screen
      {1601, 600, 780.4875f, 545.0f, 40.0f},  // two side by side: the left one
      {1800, 600, 877.5f, 545.0f, 40.0f},
      {1801, 600, 1185.325f, 545.0f, 40.0f},  // three: the middle one, from x 600
      {3840, 1024, 2528.0f, 930.1333f, 68.2667f},
  };
  g_ygraph = GetYGraph();
  ASSERT_TRUE(g_text_db.Parse(BuildTextDb({{1409, "Wait"}})));
  fixtures::InstallHudFont(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    S_ygraph_init init;
    init.window = {50, 50, c.w, c.h};
    init.screen = {0, 0, c.w, c.h};
    ASSERT_EQ(g_ygraph->Init(&init), 0);
    // Has to follow Init, because the screen size differs from case to case and the layout must
    // belong to the current one.
    g_hud.SetupLayout();
    ASSERT_TRUE(StartMission(false));
    // Starting the mission may draw too; from here on the record holds GameDone's calls alone.
    g_ygraph->ClearRecord();
    ASSERT_TRUE(mission->GameDone());
    // Right-aligned to x with width 0: the last glyph ends there. The
    // generated font's quads are the size high, their top a fifth of it above y.
    float right = 0, top = 1e9f, bottom = 0;
    int draws = 0;
    for (const S_ygraph_call& call : g_ygraph->Calls()) {
      if (call.call != YGraphCall::kDrawIndexedPrimitives) continue;
      ++draws;
      EXPECT_TRUE(call.in_2d);
      for (const S_drawn_vertex& v : call.vertices) {
        right = std::max(right, v.x);
        top = std::min(top, v.y);
        bottom = std::max(bottom, v.y);
      }
    }
    EXPECT_EQ(draws, 1);
    EXPECT_NEAR(right, c.x, 1e-3f);
    // With a height of 600 the quads run from 545 - 0.2 x 40 = 537 down to 577.
    EXPECT_NEAR(top, c.y - 0.2f * c.height, 1e-3f);
    EXPECT_NEAR(bottom - top, c.height, 1e-3f);
  }
  // Undoes what this test installed by hand: the texts, the font in slot 1 and the graphics
  // handle.
  g_text_db.Free();
  g_hud.fonts[1] = S_hud_font{};
  g_ygraph = nullptr;
  ygraph_test::Reset();
}

TEST_F(MissionTest, PlayerAndPlayersCarSurviveGameDone) {
  ASSERT_TRUE(StartMission(false));
  C_player* walker = new C_player;
  mission->AddActor(walker);
  C_car* car = new C_car;
  mission->AddActor(car);
  NoteActor* other = AddMissionActor("X");
  // Naming the two here is what spares them. X is registered in the same way but is not named, so
  // it is deleted with the mission.
  g_game->mission_change.player = walker;
  g_game->mission_change.player_car = car;

  ASSERT_TRUE(mission->GameDone());

  EXPECT_TRUE(IsLiveActor(walker));
  EXPECT_TRUE(IsLiveActor(car));
  EXPECT_FALSE(IsLiveActor(other));
  // The one reference the mission held is still there after its lists are emptied. It now belongs
  // to whoever takes the pair over, here the test, which releases both below.
  EXPECT_EQ(walker->ref_count, 1);
  EXPECT_EQ(car->ref_count, 1);
  EXPECT_TRUE(mission->registered_actors.empty());
  // Cleared before the releases, so that the mission change does not go on pointing at deleted
  // actors.
  g_game->mission_change.player = g_game->mission_change.player_car = nullptr;
  walker->Release();
  car->Release();
}

TEST_F(MissionTest, ActorTakenOutAtOnceIsTheCallersAgain) {
  ASSERT_TRUE(StartMission(false));
  NoteActor* x = AddMissionActor("X");
  // Takes the actor out of both lists without releasing it, so the reference the mission held
  // passes to the caller.
  mission->RemoveActor(x);
  EXPECT_FALSE(InList(mission->registered_actors, x));
  EXPECT_FALSE(InList(mission->active_actors, x));

  // A tick and a mission end both follow, to show that no delayed removal comes back for the
  // actor.
  mission->Tick(16);
  ASSERT_TRUE(mission->GameDone());

  EXPECT_TRUE(IsLiveActor(x));
  EXPECT_EQ(log.Count("X Release"), 0);
  x->Release();
}

// An actor can stand in several lists on a single reference. When the mission drops that reference
// the actor dies, so its pointer must also leave the world's list and the temporary list, or later
// passes would follow a dangling pointer.
TEST_F(MissionTest, ActorGoingWithTheMissionsReferenceLeavesTheWorldsLists) {
  ASSERT_TRUE(StartMission(false));
  // Both in the world's lists and registered, on one reference.
  NoteActor* queued = AddSceneActor("Q");
  mission->AddActor(queued);
  mission->temporary_actors.push_back(queued);
  NoteActor* played = AddSceneActor("P");
  mission->AddActor(played);

  // Only queues the removal; the tick below carries it out and deletes the actor.
  mission->RemoveActorLater(queued);
  mission->Tick(16);
  EXPECT_FALSE(IsLiveActor(queued));
  EXPECT_FALSE(InList(g_game->GetActors(), queued));
  EXPECT_FALSE(InList(mission->temporary_actors, queued));

  ASSERT_TRUE(mission->GameDone());
  EXPECT_FALSE(IsLiveActor(played));
  EXPECT_FALSE(InList(g_game->GetActors(), played));
  // P was in both lists but ends once: the registered actors go before the pass over the world's
  // list, and by then P is no longer in it.
  EXPECT_EQ(log.Count("P GameDone"), 1);
}

// Each mode leads to at most one of the two tick lists. A held actor, or one with a mode such as 5
// that matches neither list, is still registered but stands in neither.
TEST_F(MissionTest, RegistrationPicksTheListByMode) {
  struct Case {
    int32_t mode;
    bool active, idle;
  };
  const Case cases[] = {{kModeActive, true, false},
                        {kModeIdle, false, true},
                        {kModeHeld, false, false},
                        {5, false, false}};
  ASSERT_TRUE(StartMission(false));
  for (const Case& c : cases) {
    NoteActor* actor = AddSceneActor("N");
    actor->mode = c.mode;
    log.Clear();
    mission->AddActorNoActivate(actor);
    // Registering a second time must leave one entry, which the count below checks.
    mission->AddActorNoActivate(actor);
    EXPECT_EQ(log.Count("N GameInit"), 0);
    EXPECT_EQ(
        std::count(mission->registered_actors.begin(), mission->registered_actors.end(), actor), 1);
    EXPECT_EQ(InList(mission->active_actors, actor), c.active) << c.mode;
    EXPECT_EQ(InList(mission->idle_actors, actor), c.idle) << c.mode;
    // The actor was created with one reference, held by the game's list. Raising it to two gives
    // each owner its own, so both can release it when they are cleared.
    ++actor->ref_count;  // the mission's reference
  }
}

TEST_F(MissionTest, AddingARegisteredActorAgainChangesNothing) {
  ASSERT_TRUE(StartMission(false));
  NoteActor* actor = AddMissionActor("R");
  mission->AddActor(actor);
  // The single GameInit comes from the first registration; the repeated call must not start the
  // actor again.
  EXPECT_EQ(log.Count("R GameInit"), 1);
  EXPECT_EQ(std::count(mission->registered_actors.begin(), mission->registered_actors.end(), actor),
            1);
  EXPECT_EQ(std::count(mission->active_actors.begin(), mission->active_actors.end(), actor), 1);
}

TEST_F(MissionTest, GameDonePutsRememberedFramesBack) {
  ASSERT_TRUE(StartMission(false));
  Y3D_frame* parent = Y3DNewFrame(Y3DFRAME_DUMMY);
  Y3D_frame* frame = Y3DNewFrame(Y3DFRAME_DUMMY);
  frame->LinkTo(parent, 0);
  // Filled in by hand with values the frame never had. Finding position (1, 2, 3) and scale 2
  // afterwards therefore proves that they came from the record.
  S_frame_state record;
  record.frame = frame;
  record.pos = S_vector(1.0f, 2.0f, 3.0f);
  record.scale = S_vector(2.0f, 2.0f, 2.0f);
  record.parent = parent;
  record.on = 1;
  mission->frame_placements.push_back(record);
  // The mission moved, hid and unlinked it.
  SetFramePos(frame, S_vector(9.0f, 9.0f, 9.0f));
  frame->SetOn(false);
  frame->LinkTo(nullptr, 0);

  ASSERT_TRUE(mission->GameDone());

  EXPECT_TRUE(mission->frame_placements.empty());
  EXPECT_EQ(frame->GetParent(), parent);
  EXPECT_TRUE(frame->IsOn());
  // The parent was never moved, so the world position equals the recorded local one once the link
  // is back.
  S_vector p = frame->GetWorldPos();
  EXPECT_FLOAT_EQ(p.x, 1.0f);
  EXPECT_FLOAT_EQ(p.y, 2.0f);
  EXPECT_FLOAT_EQ(p.z, 3.0f);
  EXPECT_FLOAT_EQ(frame->scale.x, 2.0f);
  frame->LinkTo(nullptr, 0);
  frame->Release();
  parent->Release();
}

// Three cars stand in the world's list and differ only in how they are marked. The flag on the car
// and an entry in temporary_actors each suffice for deletion; the car with neither stays alive.
TEST_F(MissionTest, GameDoneDeletesTemporaryActorsAndCarsMarkedForDeletion) {
  C_car* kept = new C_car;
  g_game->AddActor(kept, 0);
  C_car* marked = new C_car;
  marked->delete_at_mission_end = 1;
  g_game->AddActor(marked, 0);
  ASSERT_TRUE(StartMission(false));
  C_car* temporary = new C_car;
  g_game->AddActor(temporary, 0);
  mission->temporary_actors.push_back(temporary);

  ASSERT_TRUE(mission->GameDone());

  EXPECT_TRUE(IsLiveActor(kept));
  EXPECT_FALSE(IsLiveActor(marked));
  EXPECT_FALSE(IsLiveActor(temporary));
  EXPECT_TRUE(mission->temporary_actors.empty());
}

}  // namespace
}  // namespace mission_test
