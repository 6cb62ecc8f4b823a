// Script commands that find, place and measure actors.
#include <gtest/gtest.h>

#include <vector>

#include "game/framework/actor.h"
#include "game/framework/resource_cache.h"
#include "game/human/human.h"
#include "game/objects/rigid_body.h"
#include "game/script/commands.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_model.h"
#include "tests/game/script/command_fixture.h"
#include "tests/support/vector_expect.h"

namespace actor_commands_test {

// Gives each test actors on named frames and programs that run over them. A test may keep raw
// actor pointers to its end, since actors_ holds them until TearDown. The sizes set in Run()
// decide which indices in the scripts lie outside: 4 and up for act, 8 and up for flt.
class ActorCommands : public fixtures::CommandTest {
protected:
  // Matches the new in Actor(), and comes before the base class drops the programs and takes the
  // world down.
  void TearDown() override {
    for (C_actor* a : actors_) a->Release();
    CommandTest::TearDown();
  }
  // A plain actor of the type on a new dummy frame named and placed.
  C_actor* Actor(const char* name, const S_vector& pos, int32_t type = kActorPlain) {
    Y3D_frame* frame = AddFrame(Y3DFRAME_DUMMY, name);
    SetFramePos(frame, pos);
    frame->Update();
    // Only the player type gets a C_human. A kActorCar made here is a C_actor with that type
    // number and no C_car, so it cannot serve a command that uses car members.
    C_actor* actor = type == kActorPlayer ? new C_human : new C_actor;
    actor->type = type;
    actor->frame = frame;
    actors_.push_back(actor);
    return actor;
  }
  // Fills act[0], act[1] and so on in the order given, with room for four; a null entry keeps its
  // place. The variables are sized before the text is compiled, so the scripts need no DIM lines.
  C_program& Run(std::initializer_list<C_actor*> acts, const char* text, C_actor* owner = nullptr) {
    // The list holds pointers, so a program stays where it is when the list grows and the returned
    // reference lasts until TearDown.
    programs_.push_back(std::make_unique<C_program>());
    C_program& p = *programs_.back();
    p.DimAct(4);
    p.DimFlt(8);
    p.DimFrm(2);
    p.SetOwner(owner);
    int32_t i = 0;
    for (C_actor* a : acts) p.SetAct(i++, a);
    EXPECT_EQ(p.CompileText(text), 0) << text;
    // As an owner's program runs: from the first command, owner kept.
    p.pc = 0;
    p.command_block = 1;
    // Tests read the results straight after this single call, so the text must get to its END or
    // to a WAIT within it.
    p.Run(1);
    return p;
  }
  std::vector<C_actor*> actors_;
};

TEST_F(ActorCommands, FindActorSearchesEveryPassAndKeepsTheValueOnNoMatch) {
  C_actor* player = Actor("joe", S_vector(0, 0, 0), kActorPlayer);
  mission->player = player;
  // Only the player is named "joe": it is found.
  C_program& p = Run({}, "FINDACTOR 0, \"joe\"\nEND\n");
  EXPECT_EQ(p.act[0], player);
  // A later actor of the same name wins over the player's match.
  C_actor* twin = Actor("joe", S_vector(1, 0, 0));
  // Both actors now match, and the later one must be returned, so the search may not stop at the
  // player.
  EXPECT_EQ(Run({}, "FINDACTOR 0, \"joe\"\nEND\n").act[0], twin);
  // No match leaves the variable; an empty name gives the owner; names are case-sensitive.
  C_program& q =
      Run({twin}, "FINDACTOR 0, \"JOE\"\nFINDACTOR 1, \"\"\nFINDACTOR 9, \"joe\"\nEND\n", player);
  // act[0] held the twin before the run, so finding it there shows that "JOE" matched nothing and
  // wrote nothing. FINDACTOR 9 points past the four act variables and must leave these two alone.
  EXPECT_EQ(q.act[0], twin);
  EXPECT_EQ(q.act[1], player);
  // Cleared while the actor still exists, as TearDown releases it.
  mission->player = nullptr;
}

TEST_F(ActorCommands, DistanceAngleAndNearest) {
  C_actor* a = Actor("a", S_vector(0, 0, 0));
  C_actor* b = Actor("b", S_vector(0.05f, 0, 0));
  // The far car is made first, so a search that took the first car it met would return the wrong
  // one.
  C_actor* far_car = Actor("c1", S_vector(9, 0, 0), kActorCar);
  C_actor* near_car = Actor("c2", S_vector(0, 0, 3), kActorCar);
  b->dead = 1;
  // act[2] is null on purpose: the third distance has no second actor, and flt[2], set to 5 just
  // before, must still come out as 0.
  C_program& p = Run({a, b, nullptr},
                     "GETACTORSDIST 0, 1, 0, 1\n"
                     "GETACTORSDIST 0, 1, 1\n"
                     "LET flt[2] = 5\n"
                     "GETACTORSDIST 0, 2, 2, 1\n"
                     "GETANGLEACTORTOACTOR 0, 1, 3\n"
                     "FINDNEARACTOR 0, 3, Car\n"
                     "FINDNEARACTOR 0, 2, Nothing\n"
                     "END\n");
  EXPECT_NEAR(p.flt[0], -0.1f, 1e-6f) << "signed, dead and nearer than 0.1";
  EXPECT_NEAR(p.flt[1], 0.05f, 1e-6f);
  EXPECT_EQ(p.flt[2], 0.0f) << "cleared before the actors are checked";
  EXPECT_NEAR(p.flt[3], 90.0f, 1e-3f);  // a faces +z, b lies along +x
  // The cars are 9 m and 3 m from a, and the nearer one wins.
  EXPECT_EQ(p.act[3], near_car);
  EXPECT_EQ(p.act[2], nullptr);
  (void)far_car;
}

// Index -1 names no act variable, so the first command acts on the program's owner, while index 0
// acts on the other actor.
TEST_F(ActorCommands, SetStateFallsBackToTheOwner) {
  C_actor* owner = Actor("owner", S_vector(0, 0, 0));
  C_actor* other = Actor("other", S_vector(0, 0, 0));
  // WAIT keeps the program from END, which holds its owner.
  Run({other}, "ACT_SETSTATE -1, INACTIVE\nACT_SETSTATE 0, ACTIVE\nWAIT 100000\n", owner);
  EXPECT_EQ(owner->GetMode(), kModeIdle);
  EXPECT_EQ(other->GetMode(), kModeActive);
  // This program has no owner for END to hold, and OTHER comes before ACTIVE to show that the hold
  // outlasts the next command.
  Run({other}, "ACT_SETSTATE 0, OTHER\nACT_SETSTATE 0, ACTIVE\nEND\n");
  EXPECT_EQ(other->GetMode(), kModeHeld) << "a held actor ignores later changes";
  // The hold does not give way to a mode change, so it is lifted explicitly before the actor is
  // released.
  other->UnlockMode();
}

TEST_F(ActorCommands, DirectionsAreNormalisedOrGivenAUnitAxis) {
  // A zero vector becomes +y. In a very short one the largest component becomes 1 with its sign
  // and the others stay: {0, 1e-6, 2e-5} gives {0, 1e-6, 1}, where dividing by the length would
  // make y about 0.05. Others are divided by their length, so {3, 0, 4} of length 5 gives {0.6, 0,
  // 0.8}.
  struct Case {
    S_vector in, out;
  } cases[] = {
      {{0, 0, 0}, {0, 1, 0}},
      {{-1e-5f, 0, 0}, {-1, 0, 0}},
      {{0, 1e-6f, 2e-5f}, {0, 1e-6f, 1}},
      {{3, 0, 4}, {0.6f, 0, 0.8f}},
      {{0, 0, 1}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    const S_vector out = NormalizeActorCmdDir(c.in);
    EXPECT_NEAR(out.x, c.out.x, 1e-6f);
    EXPECT_NEAR(out.y, c.out.y, 1e-6f);
    EXPECT_NEAR(out.z, c.out.z, 1e-6f);
  }
}

// Position and direction are read from the actor and again from its frame, since a command that
// moved one without the other would leave them apart.
TEST_F(ActorCommands, PlacementCommandsMoveTheActorAndItsFrame) {
  C_actor* a = Actor("mover", S_vector(0, 0, 0));
  Y3D_frame* spot = AddFrame(Y3DFRAME_DUMMY, "spot");
  SetFramePos(spot, S_vector(4, 0, 0));
  spot->SetDir(S_vector(1, 0, 0), 0.0f);
  spot->Update();
  Run({a},
      "FINDFRAME 0, \"spot\"\nACTOR_SETDIR 0, 0\nACTOR_SETPOS 0, 0\nGETACTORFRAME 0, 1\nEND\n");
  fixtures::ExpectVectorNear(a->GetDir(), S_vector(1, 0, 0));
  fixtures::ExpectVectorNear(a->GetPos(), S_vector(4, 0, 0));
  fixtures::ExpectVectorNear(a->GetFrame()->GetWorldPos(), S_vector(4, 0, 0));
  fixtures::ExpectVectorNear(a->GetFrame()->GetWorldDir(), S_vector(1, 0, 0));

  // The spot gets a new place and the opposite kind of axis, so values left from the first run
  // cannot pass the second check.
  SetFramePos(spot, S_vector(0, 0, 7));
  spot->SetDir(S_vector(0, 0, -1), 0.0f);
  spot->Update();
  // Only the position is put back. The direction is still +x, so ACTOR_SETPLACEMENT has to change
  // both.
  a->SetPos(S_vector(0, 0, 0));
  Run({a}, "FINDFRAME 0, \"spot\"\nACTOR_SETPLACEMENT 0, 0\nEND\n");
  fixtures::ExpectVectorNear(a->GetFrame()->GetWorldPos(), S_vector(0, 0, 7));
  fixtures::ExpectVectorNear(a->GetDir(), S_vector(0, 0, -1));
}

// The line asks for a mass of 0.2, which must be raised to 1. The friction of 0.45 is not among
// the arguments.
TEST_F(ActorCommands, PhysicalObjectsTakeAtLeastUnitMass) {
  Y3D_frame* crate = AddFrame(Y3DFRAME_MODEL, "crate");
  C_program& p = Run({}, "FINDFRAME 0, \"crate\"\nCREATE_PHYSICALOBJECT 0, 0, 2, 0.2\nEND\n");
  C_rigid_body* body = nullptr;
  // The new body is recognised by its type together with the crate's frame; entries of the actor
  // list can be null and are skipped.
  for (C_actor* a : GetAllActors())
    if (a && a->type == kActorPhysObject && a->GetFrame() == crate) body = AsRigidBody(a);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->mass, 1.0f);
  EXPECT_EQ(body->friction, 0.45f);
  // The command made this body, not Actor(), so TearDown does not know it. It leaves the mission
  // first, then shuts down, and its reference is given up last.
  mission->RemoveActor(body);
  body->GameDone();
  body->Release();
  (void)p;
}

// Run() makes flt[0] to flt[7]. A vector takes three of them, so one starting at 6 would need
// flt[8]. The 3 in flt[0] is there to reveal a result written in spite of that.
TEST_F(ActorCommands, LineTestWithAVectorPastTheEndDoesNothing) {
  C_program& p = Run({},
                     "LET flt[0] = 3\n"
                     "COLL_TESTLINE 0, 1, 1, 1, 6\n"
                     "ISPOINTINSECTOR 1, 0, 7\n"
                     "END\n");
  EXPECT_EQ(p.flt[0], 3.0f);
  EXPECT_EQ(p.flt[7], 0.0f);
}

TEST_F(ActorCommands, DuplicateLoadsTheSourceModelBesideIt) {
  WriteModel("crate.y3d");
  Y3D_frame* model = AddFrame(Y3DFRAME_MODEL, "crate");
  // The source needs a really loaded model, as the copy is checked for the same file name; a
  // negative result means the load failed.
  ASSERT_GE(g_model_cache.Load(model, "crate.y3d", 0, nullptr, nullptr), 0);
  SetFramePos(model, S_vector(3, 0, 4));
  model->Update();
  C_actor* source = Actor("dummy", S_vector(0, 0, 0), kActorPlain);
  // Actor() gave the source a dummy frame, so the model is put in its place by hand.
  source->frame = model;
  C_actor* on_dummy = Actor("plain", S_vector(0, 0, 0), kActorPlain);
  C_program& p =
      Run({source, on_dummy, source}, "ACTOR_DUPLICATE 0, 3, 1\nACTOR_DUPLICATE 1, 2, 1\nEND\n");
  // act[2] held the source before the run, so null here was written by the command and is not a
  // leftover.
  EXPECT_EQ(p.act[2], nullptr) << "a frame that is no model gives null";
  C_actor* copy = p.act[3];
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->type, kActorPlain);
  Y3D_frame* frame = copy->GetFrame();
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(frame, model);
  // The copy's frame is a new one, named after the source's with a "D" added, and it hangs under
  // the same parent.
  EXPECT_STREQ(frame->GetName(), "crateD");
  EXPECT_EQ(frame->GetParent(), model->GetParent());
  // This is the place of the model frame, not the origin where the source actor was made.
  EXPECT_EQ(frame->GetWorldPos(), S_vector(3, 0, 4));
  EXPECT_EQ(copy->owns_frame, 1);
  EXPECT_STREQ(static_cast<Y3D_model*>(frame)->GetFileName(),
               static_cast<Y3D_model*>(model)->GetFileName());
  // The model was lent to the source only for this test and is taken off again before TearDown
  // releases the actor.
  source->frame = nullptr;
}

}  // namespace actor_commands_test
