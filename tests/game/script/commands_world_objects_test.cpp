// The world object commands: detectors, doors, the airplane, trains, the
// bridge, attendants and the carried boxes, on actors held in the program's
// variables.
#include <gtest/gtest.h>

#include <memory>

#include "game/navigation/walk_graph.h"
#include "game/objects/airplane.h"
#include "game/objects/detector.h"
#include "game/objects/door.h"
#include "game/objects/pumper.h"
#include "game/rail/elevated_train.h"
#include "game/rail/railway.h"
#include "platform/y3d_frame.h"
#include "game/world/game.h"
#include "tests/game/script/command_fixture.h"

namespace {

class WorldObjectCommands : public fixtures::CommandTest {
protected:
  // Runs the text with the actor in act[0] and four floats; with an owner
  // it runs a second time owned by it.
  C_program& Run(C_actor* actor, const char* text, C_actor* owner = nullptr) {
    programs_.push_back(std::make_unique<C_program>());
    C_program& p = *programs_.back();
    p.DimAct(1);
    p.DimFlt(4);
    p.SetAct(0, actor);
    RunKeeping(p, text);
    if (owner) {
      // Restart drops the owner: run again from the top with it.
      for (float& f : p.flt) f = 0.0f;
      p.SetOwner(owner);
      p.pc = 0;
      p.command_block = 1;
      p.Run(1);
    }
    return p;
  }
};

// A door at rest starts to swing; one already swinging is left to it.
TEST_F(WorldObjectCommands, DoorsOpenAndCloseOnlyFromRest) {
  struct Case {
    int32_t state;
    int32_t open;
    int32_t after;
  } cases[] = {
      {kDoorClosed, 1, kDoorOpening},  {kDoorOpen, 0, kDoorClosing},
      {kDoorOpening, 1, kDoorOpening}, {kDoorClosing, 0, kDoorClosing},
      {kDoorOpening, 0, kDoorOpening}, {kDoorClosing, 1, kDoorClosing},
  };
  C_door door;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state * 10 + c.open);
    door.door_state = c.state;
    C_program& p = Run(&door, c.open ? "DOOR_OPEN 0, 1\nDOOR_GETSTATE 0, 2\nEND\n"
                                     : "DOOR_OPEN 0, 0\nDOOR_GETSTATE 0, 2\nEND\n");
    EXPECT_EQ(door.door_state, c.after);
    EXPECT_EQ(p.flt[2], static_cast<float>(c.after));
  }
  // Locked, it stays shut; the pose is a share of the widest opening.
  door.door_state = kDoorClosed;
  Run(&door, "DOOR_LOCK 0, 5\nDOOR_OPEN 0, 1\nEND\n");
  EXPECT_EQ(door.locked, 1);
  EXPECT_EQ(door.door_state, kDoorClosed);
  Run(&door, "DOOR_SETOPENPOSE 0, 250\nEND\n");
  EXPECT_EQ(door.door_angle, door.max_angle);
  Run(&door, "DOOR_SETOPENPOSE 0, -10\nEND\n");
  EXPECT_EQ(door.door_angle, 0.0f);
  // Another kind of actor is left alone.
  C_airplane plane;
  C_program& p = Run(&plane, "DOOR_GETSTATE 0, 1\nEND\n");
  EXPECT_EQ(p.flt[1], 0.0f);
}

TEST_F(WorldObjectCommands, ADetectorSignalIsSetAndTestedOnItselfOrTheOwner) {
  C_detector own, other;
  // Index -1: the owner's own detector; jumps to the label of its signal.
  C_program& p = Run(&other,
                     "DETECTOR_SETSIGNAL -1, 1\n"
                     "DETECTOR_ISSIGNAL -1, on, off\n"
                     "LABEL off\nLET flt[0] = 1\nEND\n"
                     "LABEL on\nLET flt[1] = 1\n"
                     "DETECTOR_ISSIGNAL 0, , gone\n"
                     "LET flt[2] = 1\nEND\n"
                     "LABEL gone\nLET flt[3] = 1\nEND\n",
                     &own);
  EXPECT_TRUE(own.GetSignal());
  EXPECT_FALSE(other.GetSignal());
  EXPECT_EQ(p.flt[0], 0.0f);
  EXPECT_EQ(p.flt[1], 1.0f);
  EXPECT_EQ(p.flt[3], 1.0f);
  // An empty label goes on with the next command.
  other.SetSignal(true);
  C_program& q = Run(&other, "DETECTOR_ISSIGNAL 0, , gone\nLET flt[2] = 1\nEND\nLABEL gone\nEND\n");
  EXPECT_EQ(q.flt[2], 1.0f);
}

TEST_F(WorldObjectCommands, AirplaneTrainAndAttendantCommands) {
  // The start node is named by its id: the second node of the graph.
  C_walk_graph& graph = *g_game->GetWalkGraph();
  graph.Clear();
  graph.AddNode(0, 0, 0, 1);
  graph.AddNode(5, 0, 0, 1);
  graph.GetNodes()[1].id = 12;
  C_airplane plane;
  C_program& p = Run(&plane,
                     "AIRPLANE_START 0, 12, 360\nAIRPLANESHOWDAMAGE 0, 1\n"
                     "AIRPLANE_ISDESTROYED 0, 1\nEND\n");
  EXPECT_EQ(plane.target_node, 1);
  EXPECT_NEAR(plane.speed, 100.0f, 1e-4f);
  EXPECT_EQ(plane.damage_shown, 1);
  EXPECT_EQ(p.flt[1], 0.0f);
  plane.wing_strength[0] = plane.wing_strength[1] = 0.0f;
  EXPECT_EQ(Run(&plane, "AIRPLANE_ISDESTROYED 0, 1\nEND\n").flt[1], 1.0f);
  plane.ShowDamage(false);
  graph.Clear();

  // The elevated train keeps the program's event until the program goes.
  // (Not on a track yet: its last node reads 0.)
  C_elevated_train train;
  train.route = {};
  {
    auto q = std::make_unique<C_program>();
    q->DimAct(1);
    q->DimFlt(1);
    q->SetAct(0, &train);
    RunKeeping(*q, "WAGON_SETEVENT 0, 3\nWAGON_GETLASTNODE 0, 0\nEND\n");
    EXPECT_EQ(train.event_program, q.get());
    EXPECT_EQ(train.event_number, 3);
    EXPECT_EQ(q->flt[0], 0.0f);
    g_actor_list.push_back(&train);
  }
  EXPECT_EQ(train.event_program, nullptr);
  g_actor_list.pop_back();
  // A plain railway (type 8) is not an elevated train.
  C_railway rail;
  Run(&rail, "WAGON_SETEVENT 0, 3\nEND\n");
  EXPECT_EQ(rail.wagon_event_program, nullptr);

  // Attendant 2 works, 4 is gone (a pedestrian stands in for him), 3 is none.
  C_pumper pumper, gone;
  pumper.number = 2;
  gone.number = 4;
  gone.state = kPumperGone;
  C_program& r = Run(nullptr,
                     "PUMPER_CANWORK 2, 0\nPUMPER_CANWORK 3, 1\nPUMPER_CANWORK 4, 2\nEND\n");
  EXPECT_EQ(r.flt[0], 1.0f);
  EXPECT_EQ(r.flt[1], -1.0f);
  EXPECT_EQ(r.flt[2], 0.0f);
}

TEST_F(WorldObjectCommands, BoxesAreRegisteredCountedAndMoved) {
  Y3D_frame* crate = AddFrame(Y3DFRAME_DUMMY, "crate");
  Y3D_frame* dock = AddFrame(Y3DFRAME_DUMMY, "dock");
  SetFramePos(dock, S_vector(4, 0, 0));
  dock->Update();
  C_program& p = Run(nullptr,
                     "FUCKINGBOX_ADD 5, \"crate\"\nFUCKINGBOX_ADD 5, \"nothing\"\n"
                     "FUCKINGBOX_GETNUMBOX 5, 0\nFUCKINGBOX_ADD_DEST 5, \"dock\"\n"
                     "FUCKINGBOX_ADD_DEST 6, \"dock\"\nFUCKINGBOX_GETNUMDEST 5, 1\n"
                     "FUCKINGBOX_RECOMPILE\nFUCKINGBOX_MOVE 5\n"
                     "FUCKINGBOX_GETNUMBOX 5, 2\nFUCKINGBOX_GETNUMDEST 5, 3\nEND\n");
  EXPECT_EQ(p.flt[0], 1.0f);
  EXPECT_EQ(p.flt[1], 1.0f);
  EXPECT_EQ(p.flt[2], 0.0f);  // delivered: no number any more
  EXPECT_EQ(p.flt[3], 0.0f);
  EXPECT_EQ(crate->GetWorldPos(), S_vector(4, 0, 0));
  mission->RemoveBox(crate);
  mission->use_areas.Clear();
}

}  // namespace
