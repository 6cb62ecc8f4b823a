// Script commands on humans: properties, the car a human owns, waiting for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ai/enemy.h"
#include "game/human/human.h"
#include "game/presentation/speech.h"
#include "game/script/commands.h"
#include "game/script/program.h"
#include "game/ui/hud.h"
#include "game/vehicle/car.h"
#include "game/vehicle/truck.h"
#include "tests/game/human/human_car_fixture.h"
#include "tests/game/script/command_fixture.h"
#include "tests/support/hit_recorder.h"
#include "tests/support/vector_expect.h"

namespace human_commands_test {

using C_hit_probe = fixtures::HitRecorder;

// Runs script commands on a human that records its hits instead of suffering them, and checks its
// fields, the mission's lists and the program's variables. Run puts the human into act[0], so
// operand 0 names it in every text, while act[1] starts empty. EnemyCommands below uses a C_enemy
// with a frame instead, and HumanCarCommands works with people and a car in the yard. The mission
// keeps plain pointers to these actors, so a test that leaves one in a queue or as the player
// clears it before the actor is released.
class HumanCommands : public fixtures::CommandTest {
protected:
  void SetUp() override {
    CommandTest::SetUp();
    human = new C_hit_probe;
    human->type = kActorEnemy;
    human->alive = 1;
    // params holds the maximum and live the present value. With a maximum of 100, energy reads
    // directly as a percentage.
    human->params[1] = 100.0f;
    human->live[1] = 100.0f;
  }
  void TearDown() override {
    human->Release();
    CommandTest::TearDown();
  }
  // Runs the text in a new program with two actor and four float variables. These are set before
  // RunKeeping, which leaves them as they are, so a test can go on with the returned program and
  // its values.
  C_program& Run(const char* text) {
    programs_.push_back(std::make_unique<C_program>());
    C_program& p = *programs_.back();
    p.DimAct(2);
    p.DimFlt(4);
    p.SetAct(0, human);
    RunKeeping(p, text);
    return p;
  }
  C_hit_probe* human = nullptr;
};

TEST_F(HumanCommands, ZeroEnergyLeavesOneAndDeliversAHit) {
  Run("HUMAN_SETPROPERTY 0, 0, Energy\nEND\n");
  // The hit of 10 is more than the 1 that is left, but the recorder only notes it, so the 1 can
  // still be read here.
  EXPECT_EQ(human->live[1], 1.0f);
  ASSERT_EQ(human->hits.size(), 1u);
  EXPECT_EQ(human->hits[0].kind, 6) << "on foot";
  EXPECT_EQ(human->hits[0].amount, 10.0f);
  EXPECT_EQ(human->hits[0].part, 5);
  // Already below 0.01: only the value is stored.
  human->live[1] = 0.005f;
  Run("HUMAN_SETPROPERTY 0, 0, Energy\nEND\n");
  EXPECT_EQ(human->live[1], 0.0f);
  EXPECT_EQ(human->hits.size(), 1u);
  // Percentages of the maximum, read back; a dead human's energy reads 0.
  human->params[7] = 4.0f;
  C_program& p =
      Run("LET flt[3] = 25\nHUMAN_SETPROPERTY 0, flt[3], Speed\nHUMAN_GETPROPERTY 0, 0, Speed\n"
          "HUMAN_GETPROPERTY 0, 1, Energy\nEND\n");
  // 25 percent of the maximum 4 is 1, and reading it back gives 25 again.
  EXPECT_EQ(human->live[7], 1.0f);
  EXPECT_EQ(p.flt[0], 25.0f);
  human->alive = 0;
  RunKeeping(p, "HUMAN_GETPROPERTY 0, 1, Energy\nEND\n");
  EXPECT_EQ(p.flt[1], 0.0f);
}

TEST_F(HumanCommands, HealthPercentIsAtLeastOneWhileNotDead) {
  struct Case {
    float live;
    uint8_t dead;
    int32_t shown;
  } cases[] = {{0.4f, 0, 1}, {0.4f, 1, 0}, {55.9f, 0, 55}, {0.0f, 0, 1}};
  for (const Case& c : cases) {
    human->live[1] = c.live;
    human->dead = c.dead;
    EXPECT_EQ(HumanHealthPercent(*human), c.shown) << c.live;
  }
  human->dead = 0;
}

// The person stops for the animation, and the length (0: a person without a
// model plays nothing) goes into the variable given.
TEST_F(HumanCommands, PlayAnimStopsThePersonAndStoresTheLength) {
  human->move.velocity = S_vector(1.0f, 0.0f, 0.0f);
  // flt[2] starts at 5, so the 0 found afterwards was written by the command.
  C_program& p = Run("LET flt[2] = 5\nPERSON_PLAYANIM 0, \"wave.y3d\", 2, simple, 0\nEND\n");
  EXPECT_EQ(p.flt[2], 0.0f);
  EXPECT_EQ(human->move.velocity.Length(), 0.0f);
}

TEST_F(HumanCommands, OwnerIsNullWhileGettingIn) {
  auto* car = new C_car;
  human->car.vehicle = car;
  human->car.seat = 0;
  // A vehicle is set but the state is not yet kMoveSeated: this is the getting-in phase, for which
  // the owner reads null. The same vehicle is reported once the state changes below.
  human->move.move_state = kMoveWalking;
  C_program& p = Run("HUMAN_GETOWNER 0, 1\nHUMAN_GETSEATIDX 0, 0\nEND\n");
  EXPECT_EQ(p.act[1], nullptr);
  EXPECT_EQ(p.flt[0], 0.0f);
  human->move.move_state = kMoveSeated;
  RunKeeping(p, "HUMAN_GETOWNER 0, 1\nEND\n");
  EXPECT_EQ(p.act[1], car);
  // Cleared before the car is released, so the human is not left pointing at it.
  human->car.vehicle = nullptr;
  car->Release();
}

TEST_F(HumanCommands, WaitToReadyStaysOnTheCommandForADeadHuman) {
  human->alive = 0;
  human->dead = 1;
  C_program& p = Run("DIM_FLT 1\nHUMAN_WAITTOREADY 0\nLET flt[0] = 1\nEND\n");
  p.Run(100);
  p.Run(100);
  EXPECT_EQ(p.flt[0], 0.0f);
  // DIM_FLT is command 0, so the program still stands on HUMAN_WAITTOREADY, and the LET behind it
  // has not run after two more ticks.
  EXPECT_EQ(p.pc, 1u);
  // GETACTIVEPLAYER gives the mission's player, or null.
  mission->player = human;
  RunKeeping(p, "GETACTIVEPLAYER 1\nEND\n");
  EXPECT_EQ(p.act[1], human);
  // TearDown releases the human, so the mission must not keep it as player.
  mission->player = nullptr;
}

TEST_F(HumanCommands, DeathIsQueuedOnceAndPedestrianSpeechSwitches) {
  Run("HUMAN_DEATH 0\nHUMAN_DEATH 0\nNPC_SHUTUP 1\nEND\n");
  // Two HUMAN_DEATH commands leave one entry: a human already queued is not queued again.
  EXPECT_EQ(mission->pending_corpses, std::vector<C_actor*>{human});
  // The operand is inverted: NPC_SHUTUP 1 sets g_npc_talk to 0.
  EXPECT_EQ(g_npc_talk, 0);
  Run("NPC_SHUTUP 0\nEND\n");
  EXPECT_EQ(g_npc_talk, 1);
  SetNpcTalk(0);
  // The queue holds a plain pointer to the human, which TearDown is about to release.
  mission->pending_corpses.clear();
}

TEST_F(HumanCommands, CompareOwnerJumpsByTheCarItOwns) {
  C_program& p =
      Run("COMPAREOWNERWITHEX 0, 1, same, other\nLET flt[0] = 1\nEND\nLABEL same\nLET flt[0] = 2\n"
          "END\nLABEL other\nLET flt[0] = 3\nEND\n");
  // No car on either side counts as the same car, so the jump goes to the first label.
  EXPECT_EQ(p.flt[0], 2.0f) << "on foot, and the variable holds no car";
  // Index 9 lies outside the two actor variables. Neither label is taken, and the LET directly
  // after the command runs.
  RunKeeping(p,
             "LET flt[0] = 0\nCOMPAREOWNERWITHEX 0, 9, same, other\nLET flt[0] = 1\nEND\n"
             "LABEL same\nEND\n");
  EXPECT_EQ(p.flt[0], 1.0f) << "a bad index goes on with the next command";
}

TEST_F(HumanCommands, TalkWaitsForTheLineAndForgetsItsSlot) {
  C_program& p = Run("HUMAN_TALK 0, 12\nLET flt[0] = 1\nEND\n");
  // The command holds the program on itself while the line is spoken, so neither pc nor flt[0] has
  // moved.
  EXPECT_EQ(p.pc, 0u);
  EXPECT_EQ(p.flt[0], 0.0f);
  ASSERT_EQ(mission->active_speech.size(), 1u);
  const int32_t slot = mission->active_speech[0].slot;
  EXPECT_TRUE(IsSpeaking(slot));
  p.Run(1);
  EXPECT_EQ(p.pc, 0u) << "still talking";
  StopSpeech(slot);
  // The first run after the speech ends drops its entry from the mission and goes on to the LET in
  // the same call.
  p.Run(1);
  EXPECT_EQ(p.flt[0], 1.0f);
  EXPECT_TRUE(mission->active_speech.empty());
  // A dead human says nothing.
  human->dead = 1;
  human->alive = 0;
  C_program& q = Run("HUMAN_TALK 0, 12\nLET flt[0] = 1\nEND\n");
  // With no line to wait for, the program reaches the LET in its first run.
  EXPECT_EQ(q.flt[0], 1.0f);
  EXPECT_TRUE(mission->active_speech.empty());
}

TEST_F(HumanCommands, AnimationIdAndForcedFall) {
  // Only the low part is the animation's number; the 0x400 bit must not show in the result.
  human->anim.anim_state = 0x400 | 37;
  human->move.fall_speed = 0.0f;
  C_program& p = Run("HUMAN_GETACTANIMID 0, 0\nHUMAN_FORCEFALL 0\nEND\n");
  EXPECT_EQ(p.flt[0], 37.0f);
  EXPECT_FLOAT_EQ(human->move.fall_speed, 0.1f);
}

TEST_F(HumanCommands, AnimationSlotsAndTruckRides) {
  Run("HUMAN_CHANGEANIM 0, \"walk1.y3d\", \"limp.y3d\"\nEND\n");
  ASSERT_EQ(human->anim.anim_overrides.size(), 1u);
  EXPECT_EQ(human->anim.anim_overrides[0].file, "limp.y3d");
  Run("HUMAN_CHANGEANIM 0, \"walk1.y3d\"\nEND\n");
  EXPECT_TRUE(human->anim.anim_overrides.empty()) << "no file removes the replacement";

  // Only a truck with a rider spot and a deck takes riders; a plain car, a
  // truck without a deck and one without a spot are refused.
  auto* truck = new C_truck;
  truck->rider_flag = 1;
  auto* car = new C_car;
  struct Case {
    C_actor* vehicle;
    uint8_t spot, deck;
  };
  // The three refused pairs come first and the accepted one last, so the check at the top of the
  // loop, that the human rides nothing, also catches a refused case that was let through. For the
  // plain car AsTruck gives null, and its spot and deck values go unused.
  const Case cases[] = {{car, 1, 1}, {truck, 1, 0}, {truck, 0, 1}, {truck, 1, 1}};
  for (const Case& c : cases) {
    if (C_truck* t = AsTruck(c.vehicle)) {
      t->rider_flag = c.spot;
      t->deck_made = c.deck;
    }
    EXPECT_EQ(human->car.vehicle, nullptr);
    programs_.push_back(std::make_unique<C_program>());
    C_program& p = *programs_.back();
    p.DimAct(2);
    p.SetAct(0, human);
    p.SetAct(1, c.vehicle);
    RunKeeping(p, "HUMAN_ENTERTOTRUCK 0, 1, 1\nEND\n");
  }
  EXPECT_EQ(human->car.vehicle, truck);
  // A rider on the deck has a vehicle but no seat, which is stored as -1.
  EXPECT_EQ(human->car.seat, -1);
  // The last case's program still has the human and the truck in its variables. A last operand of
  // 0 takes the rider off again.
  C_program& off = *programs_.back();
  RunKeeping(off, "HUMAN_ENTERTOTRUCK 0, 1, 0\nEND\n");
  EXPECT_EQ(human->car.vehicle, nullptr);
  truck->Release();
  car->Release();
}

// HUMAN_HAVEBOX with and without its box-number variable.
TEST_F(HumanCommands, HaveBoxGivesTheCarriedBoxAndItsNumber) {
  // Only whether carried_box is null matters here, so the address of any object will do.
  int box = 0;
  struct Case {
    const char* text;
    void* carried;
    std::vector<float> slots;  // flt[0..3] after the command, from 9
  } cases[] = {
      {"HUMAN_HAVEBOX 0, 1, 2", &box, {9, 1, 12, 9}},
      {"HUMAN_HAVEBOX 0, 1, 2", nullptr, {9, 0, -1, 9}},
      {"HUMAN_HAVEBOX 0, 1", &box, {9, 1, 9, 9}},     // no second variable
      {"HUMAN_HAVEBOX 0, 1, 7", &box, {9, 1, 9, 9}},  // outside the array
      {"HUMAN_HAVEBOX 0, 7, 2", &box, {9, 9, 9, 9}},  // no result: nothing
      {"HUMAN_HAVEBOX 1, 1, 2", &box, {9, 9, 9, 9}},  // no human
  };
  human->carry.carried_box_id = 12;
  // The box number stays 12 throughout, so the -1 of the empty-handed case comes from the null
  // pointer and not from the stored number. Every float starts at 9, which shows the ones a
  // command left alone.
  for (const Case& c : cases) {
    human->carry.carried_box = c.carried;
    C_program& p =
        Run((std::string("LET flt[0] = 9\nLET flt[1] = 9\nLET flt[2] = 9\nLET flt[3] = 9\n") +
             c.text + "\nEND\n")
                .c_str());
    EXPECT_EQ(fixtures::Slots(p, 0, 4), c.slots) << c.text << (c.carried ? " carrying" : "");
  }
  // The pointer refers to a local variable of this test and must not outlast it.
  human->carry.carried_box = nullptr;
}

// WINGMAN_DELINDICATOR clears the human's slot whatever it names; only slots
// 0 to 3 have an element on the HUD to hide.
TEST_F(HumanCommands, WingmanIndicatorGoesForEverySlotNumber) {
  struct Case {
    // Slot n hides bit 0x10000000 shifted left by n: slot 0 is 0x10000000, slot 3 is 0x80000000.
    // Slots 7 and -1 hide nothing.
    int32_t slot;
    uint32_t hidden;
  } cases[] = {{0, 0x10000000u}, {3, 0x80000000u}, {7, 0}, {-1, 0}};
  for (const Case& c : cases) {
    // All four indicator bits are set, and 0x8 with them as an unrelated element that has to stay.
    g_hud.show_flags = 0xF0000008u;
    // The human's own slot is 2, which none of the cases names, yet it is cleared each time.
    human->wingman_slot = 2;
    human->wingman_state = 5;
    Run(("WINGMAN_DELINDICATOR 0, " + std::to_string(c.slot) + "\nEND\n").c_str());
    EXPECT_EQ(human->wingman_slot, -1) << c.slot;
    EXPECT_EQ(human->wingman_state, 0) << c.slot;
    EXPECT_EQ(g_hud.show_flags, 0xF0000008u & ~c.hidden) << c.slot;
  }
  g_hud.show_flags = 0;
}

// HUMAN_STOPTALK silences and forgets every script speech of the human only.
TEST_F(HumanCommands, StopTalkEndsOnlyThatHumansSpeeches) {
  auto* other = new C_hit_probe;
  other->type = kActorEnemy;
  std::vector<int32_t> own, kept;
  for (int i = 0; i < 5; ++i) {
    const int32_t slot = FindFreeSpeechSlot();
    // Speakers alternate: the human gets speeches 0, 2 and 4, the other one 1 and 3, so two must
    // be left at the end.
    C_human* speaker = i % 2 ? other : human;
    SetSpeakerHuman(slot, speaker);
    Speak(slot, 12, 1, 0);
    ASSERT_TRUE(IsSpeaking(slot));
    mission->AddSpeech(speaker, slot);
    (speaker == human ? own : kept).push_back(slot);
  }
  // Index 3 is outside the two actor variables, and that command must stop nothing.
  Run("HUMAN_STOPTALK 0\nHUMAN_STOPTALK 3\nEND\n");
  for (int32_t slot : own) EXPECT_FALSE(IsSpeaking(slot)) << slot;
  for (int32_t slot : kept) EXPECT_TRUE(IsSpeaking(slot)) << slot;
  ASSERT_EQ(mission->active_speech.size(), 2u);
  for (const S_active_speech& s : mission->active_speech) EXPECT_EQ(s.actor, other);
  // The other's speeches still name it in the mission's list, so they are ended before it is
  // released.
  mission->StopSpeechOf(other);
  other->Release();
}

// Runs commands on a C_enemy standing at (2, 0, 0). Its frame pointer is assigned directly rather
// than through SetFrame, so TearDown sets it to null before the enemy is released. The use area
// goes first, while enemy and frame are both still there.
class EnemyCommands : public fixtures::CommandTest {
protected:
  void SetUp() override {
    CommandTest::SetUp();
    enemy = new C_enemy;
    enemy->alive = 1;
    Y3D_frame* frame = AddFrame(Y3DFRAME_MODEL, "enemy");
    SetFramePos(frame, S_vector(2, 0, 0));
    frame->Update();
    enemy->C_human::frame = frame;
  }
  void TearDown() override {
    enemy->RemoveUseArea();
    enemy->C_human::frame = nullptr;
    enemy->Release();
    CommandTest::TearDown();
  }
  C_program& Run(const char* text) {
    programs_.push_back(std::make_unique<C_program>());
    C_program& p = *programs_.back();
    p.DimAct(2);
    p.SetAct(0, enemy);
    RunKeeping(p, text);
    return p;
  }
  C_enemy* enemy = nullptr;
};

TEST_F(EnemyCommands, UseAreaNeedsAHandlerAndFollowsTheFrame) {
  Run("HUMAN_CREATEAB 0\nEND\n");
  EXPECT_TRUE(mission->use_areas.Areas().empty()) << "no use_AB handler";
  // The enabled flag is stored even though no area could be made.
  EXPECT_EQ(enemy->use_area_enabled, 1);
  // The handler is compiled into the enemy's own program; its operand 7 is what the area's payload
  // carries in words[1].
  ASSERT_EQ(enemy->CompileText("END\nEVENT use_AB, 7\nEND\n"), 0);
  Run("HUMAN_CREATEAB 0\nHUMAN_CREATEAB 0\nEND\n");
  // Creating the area twice leaves a single one.
  ASSERT_EQ(mission->use_areas.Areas().size(), 1u);
  // A reference into the mission's list, valid only until HUMAN_ERASEAB below removes the area.
  const S_use_area& area = *mission->use_areas.Areas()[0];
  // The area lies 1 above the enemy's frame at (2, 0, 0).
  EXPECT_EQ(area.WorldPos(), S_vector(2, 1, 0));
  EXPECT_EQ(area.radius2, 0.7f);
  EXPECT_EQ(area.payload.words[0], 1u);
  EXPECT_EQ(area.payload.words[1], 7u);
  Run("HUMAN_ERASEAB 0\nHUMAN_RETURNFROMPANIC 0, 0\nEND\n");
  EXPECT_TRUE(mission->use_areas.Areas().empty());
  EXPECT_EQ(enemy->use_area_enabled, 0);
  // Bit 0 is set by an operand of 0 and cleared by 1.
  EXPECT_EQ(enemy->state.enemy_flags & 1u, 1u);
  Run("HUMAN_RETURNFROMPANIC 0, 1\nEND\n");
  EXPECT_EQ(enemy->state.enemy_flags & 1u, 0u);
}

TEST_F(EnemyCommands, ChangeAnimActsOnTheOwnerEnemy) {
  programs_.push_back(std::make_unique<C_program>());
  C_program& p = *programs_.back();
  ASSERT_EQ(p.CompileText("ENEMY_CHANGEANIM \"walk1.y3d\", \"sneak.y3d\"\nEND\n"), 0);
  p.Run(1);
  EXPECT_TRUE(enemy->anim.anim_overrides.empty()) << "no owner";
  // The first run has moved past the command, so the program is set back to run it again, this
  // time with an owner.
  p.pc = 0;
  p.SetOwner(enemy);
  p.Run(1);
  ASSERT_EQ(enemy->anim.anim_overrides.size(), 1u);
  EXPECT_EQ(enemy->anim.anim_overrides[0].file, "sneak.y3d");
  // TearDown releases the enemy while the program still exists, so the owner is taken away first.
  p.SetOwner(nullptr);
}

TEST_F(EnemyCommands, ReturnToTrafficLeavesTheMission) {
  // Listed as disposable first, to show that the command takes the enemy off the police manager's
  // list as well.
  mission->GetPoliceManager()->AddDisposableActor(enemy);
  Run("HUMAN_RETURNTOTRAFF 0\nEND\n");
  EXPECT_EQ(mission->removal_queue, std::vector<C_actor*>{enemy});
  EXPECT_TRUE(mission->GetPoliceManager()->disposable.empty());
  mission->removal_queue.clear();
}

// Commands on people standing in the yard or seated in its car.
class HumanCarCommands : public human_car_test::HumanCarTest {
protected:
  void TearDown() override {
    mission->player = nullptr;
    // The programs hold actors and frames of the yard, so they go before the base class clears it.
    programs_.clear();
    HumanCarTest::TearDown();
  }
  // Runs the text with the actors and frames in the first variables.
  C_program& Run(std::initializer_list<C_actor*> acts, std::initializer_list<Y3D_frame*> frms,
                 const char* text) {
    programs_.push_back(std::make_unique<C_program>());
    C_program& p = *programs_.back();
    // Variables not filled from the lists stay null, so with three of each a text can use index 2
    // for a null target and 5 or 9 for one outside the array.
    p.DimAct(3);
    p.DimFrm(3);
    int32_t i = 0;
    for (C_actor* a : acts) p.SetAct(i++, a);
    i = 0;
    for (Y3D_frame* f : frms) p.SetFrm(i++, f);
    EXPECT_EQ(p.CompileText(text), 0) << text;
    p.Restart();
    return p;
  }
  Y3D_frame* Place(const char* name, const S_vector& at) {
    Y3D_frame* f = AddFrame(Y3DFRAME_DUMMY, name);
    SetFramePos(f, at);
    f->Update();
    return f;
  }
  std::vector<std::unique_ptr<C_program>> programs_;
};

// HUMAN_FROMCAR restarts the car at rest (repaired: the restart's flag is
// the repair flag), then puts the human out at the place.
TEST_F(HumanCarCommands, FromCarStopsTheCarAndPutsTheHumanAtThePlace) {
  C_car& car = SeatedCar(S_vector(0, 0.2f, 0));
  auto* driver = Person<C_enemy>(S_vector(3, 0, 0));
  Y3D_frame* kerb = Place("kerb", S_vector(4, 0, 6));
  struct Case {
    const char* what;
    bool seated;
    const char* text;
    bool out;
  } cases[] = {
      {"on foot", false, "HUMAN_FROMCAR 0, 0\nEND\n", false},
      {"no place", true, "HUMAN_FROMCAR 0, 2\nEND\n", false},
      {"a place outside the array", true, "HUMAN_FROMCAR 0, 9\nEND\n", false},
      {"seated", true, "HUMAN_FROMCAR 0, 0\nEND\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The driver is seated once, at the first seated case. The refused commands leave him in the
    // car, so later cases find him there.
    if (c.seated && !driver->GetCar()) driver->SitInCar(&car, 0);
    ASSERT_EQ(driver->GetCar() != nullptr, c.seated);
    // Speed and low health are set for each case: a refused command must leave the health at 10, a
    // carried-out one restarts the car and fills it.
    car.vehicle.SetVelocity(S_vector(0, 0, 4));
    car.damage.body.body_health = 10.0f;
    Run({driver}, {kerb}, c.text);
    if (!c.out) {
      EXPECT_EQ(driver->GetCar() != nullptr, c.seated);
      EXPECT_EQ(car.damage.body.body_health, 10.0f);
      continue;
    }
    EXPECT_EQ(driver->GetCar(), nullptr);
    EXPECT_EQ(car.GetSeatOccupant(0), nullptr);
    fixtures::ExpectVectorNear(driver->pos, S_vector(4, 0, 6), 1e-4f);
    // Restarted at rest, then one tick of 1 ms: what it fell in that tick.
    EXPECT_LT(car.vehicle.GetSpeed(), 0.05f);
    EXPECT_EQ(car.damage.body.body_health, car.damage.body.body_max_health) << "repaired";
  }
}

// The look commands: a target index outside the array resets the look, a
// null target does nothing, follow keeps the target's frame, else the human
// looks once at its position (an actor's raised by 1.7 m).
TEST_F(HumanCarCommands, LookCommandsFollowOrLookOnceOrReset) {
  auto* h = Person<C_enemy>(S_vector(0, 0, 0));
  auto* target = Person<C_enemy>(S_vector(1, 0, 6));
  Y3D_frame* sign = Place("sign", S_vector(-2, 3, 8));
  Y3D_frame* earlier = Place("earlier", S_vector(0, 0, 1));
  // The flags read 1 after a single look, 5 after a reset and 0 when following. A single look
  // leaves the earlier target frame in place, and following leaves the point alone. The actor at
  // (1, 0, 6) is looked at in (1, 1.7, 6), while the frame's point (-2, 3, 8) is not raised.
  struct Case {
    const char* text;
    Y3D_frame* follows;  // the look target frame after the command
    S_vector point;      // the point looked at (unchanged: (9, 9, 9))
    uint32_t flags;      // look flags, from 0
  } cases[] = {
      {"HUMAN_LOOKTOACTOR 0, 1", earlier, S_vector(1, 1.7f, 6), 1},
      {"HUMAN_LOOKTOACTOR 0, 1, 1", target->GetFrame(), S_vector(9, 9, 9), 0},
      {"HUMAN_LOOKTOACTOR 0, 2, 1", earlier, S_vector(9, 9, 9), 0},  // null actor
      {"HUMAN_LOOKTOACTOR 0", nullptr, S_vector(9, 9, 9), 5},        // index -1
      {"HUMAN_LOOKTOFRAME 0, 0", earlier, S_vector(-2, 3, 8), 1},
      {"HUMAN_LOOKTOFRAME 0, 0, 1", sign, S_vector(9, 9, 9), 0},
      {"HUMAN_LOOKTOFRAME 0, 2, 1", earlier, S_vector(9, 9, 9), 0},  // null frame
      {"HUMAN_LOOKTOFRAME 0, 5", nullptr, S_vector(9, 9, 9), 5},
  };
  for (const Case& c : cases) {
    // Each case starts from the same look, so an unchanged value means the command did not touch
    // it.
    h->SetLookFrame(earlier);
    h->look.look_point = S_vector(9, 9, 9);
    h->look.look_flags = 0;
    Run({h, target}, {sign}, (std::string(c.text) + "\nEND\n").c_str());
    EXPECT_EQ(h->look.look_target_frame.Get(), c.follows) << c.text;
    fixtures::ExpectVectorNear(h->look.look_point, c.point, 1e-4f);
    EXPECT_EQ(h->look.look_flags, c.flags) << c.text;
  }
}

// PLAYER_LOCKCONTROLS locks or frees the mission's player and stops him;
// without a player it does nothing.
TEST_F(HumanCarCommands, LockControlsReachesTheMissionsPlayer) {
  auto* player = Person<C_player>(S_vector(0, 0, 0));
  // The player exists, but the mission does not know him yet, so he stays free.
  Run({}, {}, "PLAYER_LOCKCONTROLS 1\nEND\n");
  EXPECT_EQ(player->controls_locked, 0);
  mission->player = player;
  for (uint8_t lock : {1, 0}) {
    // He is set walking again for each round, because the command stops him when it frees the
    // controls too.
    player->move.move_state = kMoveWalking;
    player->move.velocity = S_vector(0, 0, 2);
    // Any value other than 0 locks: 5 is stored as 1.
    Run({}, {}, lock ? "PLAYER_LOCKCONTROLS 5\nEND\n" : "PLAYER_LOCKCONTROLS 0\nEND\n");
    EXPECT_EQ(player->controls_locked, lock);
    EXPECT_EQ(player->move.move_state, kMoveStanding);
    EXPECT_EQ(player->move.velocity, S_vector(0, 0, 0));
  }
}

}  // namespace human_commands_test
