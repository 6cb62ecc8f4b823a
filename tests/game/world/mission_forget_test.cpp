// Forgetting actors, remembered frame placements and stored events.
#include <gtest/gtest.h>

#include <memory>

#include "game/ai/enemy.h"
#include "game/human/player.h"
#include "game/objects/detector.h"
#include "game/script/program.h"
#include "game/ui/hud.h"
#include "game/vehicle/car.h"
#include "game/world/fire_effect.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_visual.h"
#include "tests/support/global_state_fixture.h"

namespace {

// The tests put pointers to their own local objects into the game's mission, so each one must take
// out again whatever ForgetActor leaves there.
class MissionForget : public fixtures::GlobalStateTest {
protected:
  void SetUp() override {
    GlobalStateTest::SetUp();
    g_game->Init();
    m = g_game->GetMission();
    ASSERT_NE(m, nullptr);
  }
  C_mission* m = nullptr;
};

TEST_F(MissionForget, AForgottenActorLeavesNoReference) {
  // Both passes expect the same clean-up of lists, seats and attackers; the flag decides only
  // whether script variables keep the car.
  for (bool keep_scripts : {false, true}) {
    SCOPED_TRACE(keep_scripts);
    C_car car;
    C_player player;
    C_enemy enemy;
    C_detector detector;
    C_program mission_program, diff_program;
    // Four places where a program can live: an enemy, which is one itself, a detector's member,
    // the game's program list and the mission's diff programs. In each, variables 0 and 2 hold the
    // car and 1 holds the player, so clearing must find every match and spare the rest.
    const std::vector<C_program*> programs = {&enemy, &detector.program, &mission_program,
                                              &diff_program};
    for (C_program* p : programs) {
      p->DimAct(3);
      p->SetAct(0, &car);
      p->SetAct(2, &car);
      p->SetAct(1, &player);
    }
    g_game->AddProgram(&mission_program);
    m->diff_programs.push_back(&diff_program);
    player.car.vehicle = &car;
    enemy.car.vehicle = &car;
    enemy.body.last_attacker = &car;
    m->player = &player;
    m->view_actor = &car;
    m->taxi_passenger = &car;
    m->active_actors = {&player, &car, &enemy};
    m->idle_actors = {&car};
    m->animated_humans = {&car};

    m->ForgetActor(&car, keep_scripts);
    // Takes mission_program, the last one added, out of the game's list before the local object
    // dies.
    g_game->GetPrograms().pop_back();

    for (C_program* p : programs) {
      EXPECT_EQ(p->GetAct(0), keep_scripts ? &car : nullptr);
      EXPECT_EQ(p->GetAct(2), keep_scripts ? &car : nullptr);
      EXPECT_EQ(p->GetAct(1), &player);
    }
    EXPECT_EQ(player.car.vehicle, nullptr);
    EXPECT_EQ(enemy.car.vehicle, nullptr);
    EXPECT_EQ(enemy.body.last_attacker, nullptr);
    EXPECT_EQ(m->player, &player);
    EXPECT_EQ(m->view_actor, nullptr);
    EXPECT_EQ(m->taxi_passenger, nullptr);
    // The car stood between the two others, and their order is kept.
    EXPECT_EQ(m->active_actors, (std::vector<C_actor*>{&player, &enemy}));
    EXPECT_TRUE(m->idle_actors.empty());
    EXPECT_TRUE(m->animated_humans.empty());
    // The objects die at the end of the pass, so the pointers that were rightly kept are removed
    // by hand.
    m->diff_programs.clear();
    m->active_actors.clear();
    m->player = nullptr;
  }
}

// Every person leaves its seat when forgotten: the player, the enemy and a
// bare C_human (type 3) alike.
TEST_F(MissionForget, AForgottenPersonOfEveryKindLeavesItsSeat) {
  C_player player;
  C_enemy enemy;
  C_human human;
  C_human* people[] = {&player, &enemy, &human};
  for (C_human* person : people) {
    SCOPED_TRACE(person->GetType());
    C_car car;
    car.seating.seats.resize(2);
    // The seat is recorded on both sides, in the car and in the person, so the test sets both. The
    // check below looks at the car's side.
    car.SetSeatOccupant(person, 1, 0);
    person->car.vehicle = &car;
    person->car.seat = 1;
    m->ForgetActor(person, false);
    EXPECT_EQ(car.GetSeatOccupant(1), nullptr);
    // The car is local to this pass while the person lives on, so the pointer must not remain.
    person->car.vehicle = nullptr;
  }
}

// Shots keep no shooter and fires no burning spot of an actor that has gone.
TEST_F(MissionForget, ShotsAndFiresLetGoOfAForgottenActor) {
  Y3D_frame* frame = Y3DGetDriver()->CreateFrame(Y3DFRAME_DUMMY);
  Y3D_frame* elsewhere = Y3DGetDriver()->CreateFrame(Y3DFRAME_DUMMY);
  C_car car, other;
  car.frame = frame;
  m->shots_in_flight.resize(2);
  m->shots_in_flight[0].shooter = &car;
  m->shots_in_flight[1].shooter = &other;
  // The car's frame comes first and last, so the removal has to carry on past the fire that stays:
  // three fires shrink to one.
  for (Y3D_frame* on : {frame, elsewhere, frame}) {
    m->fires.push_back(std::make_unique<C_fire_effect>());
    m->fires.back()->Start(S_vector(0, 0, 0), on, 5000, 2.0f, 1.0f, true);
  }

  m->ForgetActor(&car, false);
  EXPECT_EQ(m->shots_in_flight[0].shooter, nullptr);
  EXPECT_EQ(m->shots_in_flight[1].shooter, &other);
  ASSERT_EQ(m->fires.size(), 1u);
  EXPECT_EQ(m->fires[0]->frame, elsewhere);

  // Emptied while the frames and cars they refer to still exist.
  m->shots_in_flight.clear();
  m->fires.clear();
  car.frame = nullptr;
  frame->Release();
  elsewhere->Release();
}

// A forgotten car's scrape marks leave the scene and go dark; other cars' stay.
TEST_F(MissionForget, ScrapeMarksOfAForgottenCarGoDark) {
  Y3D_frame* wall = Y3DGetDriver()->CreateFrame(Y3DFRAME_DUMMY);
  C_car car, other;
  C_car* owners[] = {&car, &other, &car};
  // The other car's slot lies between two of the forgotten car's, so the loop must neither stop at
  // the first match nor touch its neighbour.
  for (int i = 0; i < 3; ++i) {
    S_contact_slot& slot = m->contact_slots[i];
    slot.visual = Y3DGetDriver()->CreateVisual(Y3DVISUAL_PROJECTOR);
    slot.car = owners[i];
    slot.visual->SetOn(true);
    ASSERT_GE(slot.visual->LinkTo(wall, 0), 0);
  }

  m->ForgetActor(&car, false);
  for (int i = 0; i < 3; ++i) {
    S_contact_slot& slot = m->contact_slots[i];
    const bool gone = owners[i] == &car;
    EXPECT_EQ(slot.visual->IsOn(), !gone) << i;
    EXPECT_EQ(slot.visual->GetParent(), gone ? nullptr : wall) << i;
    EXPECT_EQ(slot.car, owners[i]) << "the slot keeps its car";
    slot.visual->LinkTo(nullptr, 0);
    slot.visual->Release();
    // The visual has just been released, so the slot is reset to keep the mission from holding a
    // dead pointer.
    slot = S_contact_slot{};
  }
  wall->Release();
}

// The HUD keeps no mark, shown car or compass target of a car that went
// away; a target elsewhere and other cars' marks stay.
TEST_F(MissionForget, TheHudLetsGoOfAForgottenCar) {
  // Taken before the first frame is created; the count after the releases must match it, which
  // would fail if the HUD kept a reference to the roof.
  const int32_t objects_before = Y3D_object::LiveCount();
  Y3D_frame* body = Y3DNewFrame(Y3DFRAME_DUMMY);
  Y3D_frame* roof = Y3DNewFrame(Y3DFRAME_DUMMY);
  ASSERT_GE(roof->LinkTo(body, 0), 0);
  C_car car, other;
  car.frame = body;
  g_hud.AddMapMark(&car, 0xFF0000);
  g_hud.AddMapMark(&other, 0x00FF00);
  g_hud.SetShownCar(&car);
  // The target is a child of the car's frame and not that frame itself, so letting go has to look
  // at the frames above the target.
  g_hud.SetCompassTarget(roof);
  g_hud.ShowElements(kHudCompass);

  m->ForgetActor(&car, false);
  ASSERT_EQ(g_hud.marks.map.size(), 1u);
  EXPECT_EQ(g_hud.marks.map[0].actor, &other);
  EXPECT_EQ(g_hud.car_display.shown_car, nullptr);
  EXPECT_EQ(g_hud.status.compass_target, nullptr);
  // Losing its target also hides the compass, which was switched on above.
  EXPECT_FALSE(g_hud.IsShown(kHudCompass));
  car.frame = nullptr;
  roof->Release();
  body->Release();
  EXPECT_EQ(Y3D_object::LiveCount(), objects_before);  // the HUD held no reference back

  // A target that is no part of the car stays.
  Y3D_frame* elsewhere = Y3DNewFrame(Y3DFRAME_DUMMY);
  g_hud.SetCompassTarget(elsewhere);
  // This car has no frame of its own here, so its map mark goes but the compass target is left
  // alone.
  m->ForgetActor(&other, false);
  EXPECT_EQ(g_hud.status.compass_target, elsewhere);
  EXPECT_TRUE(g_hud.marks.map.empty());
  g_hud.GameDone();  // the mission's end drops it
  EXPECT_EQ(g_hud.status.compass_target, nullptr);
  elsewhere->Release();
}

// ForgetVolume compares the pointer, so an enemy that holds another volume keeps it, and it
// reaches the active and the idle enemies alike.
TEST_F(MissionForget, EnemiesLetGoOfAVolumeThatLeavesTheWorld) {
  S_coll_volume volume, other_volume;
  C_enemy near, far, idle;
  near.obstacles.obstacle_volume = &volume;
  far.obstacles.obstacle_volume = &other_volume;
  idle.obstacles.obstacle_volume = &volume;
  m->active_actors = {&near, &far};
  m->idle_actors = {&idle};
  m->ForgetVolume(&volume);
  EXPECT_EQ(near.obstacles.obstacle_volume, nullptr);
  EXPECT_EQ(far.obstacles.obstacle_volume, &other_volume);
  EXPECT_EQ(idle.obstacles.obstacle_volume, nullptr);

  // Any forgotten actor clears the enemies' volumes, whatever they hold.
  C_detector gone;
  m->ForgetActor(&gone, false);
  EXPECT_EQ(far.obstacles.obstacle_volume, nullptr);
}

TEST_F(MissionForget, StoredEventsOfAForgottenProgramAreDropped) {
  C_detector detector, other;
  C_program watcher;
  watcher.DimAct(1);
  watcher.SetAct(0, &detector);
  m->SetTimeoutEvent(&detector.program, 1);
  m->SetPlayerFireEvent(&other.program, 2);
  m->SetPlayerHornEvent(&detector.program, 3);
  m->SetPlayerFallEvent(&detector.program, 4);
  // The forgotten program's kill events stand on both sides of the other one's, so after the
  // removal only event 6 may be left.
  m->AddKillEvent(&detector.program, 5, "civil");
  m->AddKillEvent(&other.program, 6, "civil");
  m->AddKillEvent(&detector.program, 7, "other");

  // The flag protects the watcher's variable, but not the events stored for the detector's own
  // program.
  m->ForgetActor(&detector, true);  // keep scripts: variables untouched, events dropped
  EXPECT_EQ(watcher.GetAct(0), &detector);
  EXPECT_EQ(m->timeout_event.program, nullptr);
  EXPECT_EQ(m->horn_event.program, nullptr);
  EXPECT_EQ(m->water_fall_event.program, nullptr);
  EXPECT_EQ(m->fire_event.program, &other.program);
  ASSERT_EQ(m->kill_events.size(), 1u);
  EXPECT_EQ(m->kill_events[0].program, &other.program);

  // A program that is destroyed takes its stored events with it.
  {
    C_detector gone;
    m->SetTimeoutEvent(&gone.program, 9);
    // The block ends here and destroys the detector. Its program removes both events itself,
    // without a call to ForgetActor.
    m->AddKillEvent(&gone.program, 9, "civil");
  }
  EXPECT_EQ(m->timeout_event.program, nullptr);
  // The one left is still the other detector's event from above.
  EXPECT_EQ(m->kill_events.size(), 1u);
  m->SendTimeoutEvent();  // no program: nothing
  // Drops the last single event by hand, since its program is local to this test.
  m->SetPlayerFireEvent(nullptr, 0);
}

// The stored name is compared with the file name at the end of the model's path, and case does not
// matter: CIVIL.I3D matches Civil.i3d with the folders ignored.
TEST_F(MissionForget, KillEventsMatchTheModelNameAndSendToTheirProgram) {
  C_detector d;
  d.program.SetText("WAIT 100000\nEVENT 6\nWAIT 100000\nRETURN");
  d.program.Compile();
  std::string long_name(40, 'n');
  m->AddKillEvent(&d.program, 6, long_name.c_str());
  // 40 characters go in and 31 are kept; longer names are cut, not refused.
  EXPECT_EQ(m->kill_events[0].name.size(), 31u);
  m->AddKillEvent(&d.program, 6, "Civil.i3d");
  m->SendKillEvents("models\\people\\CIVIL.I3D");
  EXPECT_EQ(d.program.pc, 1u);
  EXPECT_TRUE(d.program.IsInEvent());
}

// A frame's first record wins. Remembering it again at (9, 9, 9) changes nothing and a null frame
// is ignored, so one record remains and puts back (1, 2, 3), the link to root and the visible
// state.
TEST_F(MissionForget, FrameStatesAreRememberedOnceAndPutBack) {
  Y3D_driver* drv = Y3DGetDriver();
  Y3D_frame* root = drv->CreateFrame(Y3DFRAME_DUMMY);
  Y3D_frame* parent = drv->CreateFrame(Y3DFRAME_DUMMY);
  Y3D_frame* child = drv->CreateFrame(Y3DFRAME_DUMMY);
  Y3D_frame* other = drv->CreateFrame(Y3DFRAME_DUMMY);
  parent->LinkTo(root);
  child->LinkTo(parent);
  SetFramePos(parent, S_vector{1, 2, 3});

  m->RememberFrameState(parent);
  SetFramePos(parent, S_vector{9, 9, 9});
  m->RememberFrameState(parent);  // the first placement stays
  m->RememberFrameState(nullptr);
  ASSERT_EQ(m->frame_placements.size(), 1u);
  parent->SetOn(false);
  parent->LinkTo(other);
  m->RestoreFrameStates();
  EXPECT_TRUE(m->frame_placements.empty());
  EXPECT_FLOAT_EQ(parent->GetPos().x, 1.0f);
  EXPECT_EQ(parent->GetParent(), root);
  EXPECT_TRUE(parent->IsOn());

  // Detaching a frame drops the records of its whole subtree.
  m->RememberFrameState(parent);
  m->RememberFrameState(child);
  m->RememberFrameState(other);
  // The child is still linked below parent, so two of the three records go and only the unrelated
  // frame's stays.
  m->DetachFrameFromList(parent);
  ASSERT_EQ(m->frame_placements.size(), 1u);
  EXPECT_EQ(m->frame_placements[0].frame, other);
  m->ForgetFrameState(other);
  EXPECT_TRUE(m->frame_placements.empty());

  for (Y3D_frame* f : {child, parent, other, root}) f->Release();
}

}  // namespace
