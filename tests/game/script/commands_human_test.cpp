// Script commands on humans: properties, the car a human owns, waiting for it.
#include <gtest/gtest.h>

#include <vector>

#include "game/ai/enemy.h"
#include "game/human/human.h"
#include "game/presentation/speech.h"
#include "game/script/commands.h"
#include "game/script/program.h"
#include "game/vehicle/car.h"
#include "game/vehicle/truck.h"
#include "tests/game/script/command_fixture.h"

namespace human_commands_test {

// A human that records the hits it is handed.
class C_hit_probe : public C_human {
public:
  bool Hit(int32_t kind, const S_vector* dir, const S_vector* point, const S_vector* normal,
           float amount, C_actor* attacker, int32_t part, Y3D_frame* hit_frame) override {
    (void)dir, (void)point, (void)normal, (void)attacker, (void)hit_frame;
    hits++;
    last_kind = kind;
    last_amount = amount;
    last_part = part;
    return true;
  }
  int32_t hits = 0, last_kind = 0, last_part = 0;
  float last_amount = 0.0f;
};

class HumanCommands : public fixtures::CommandTest {
protected:
  void SetUp() override {
    CommandTest::SetUp();
    human = new C_hit_probe;
    human->type = kActorEnemy;
    human->alive = 1;
    human->params[1] = 100.0f;
    human->live[1] = 100.0f;
  }
  void TearDown() override {
    human->Release();
    CommandTest::TearDown();
  }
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
  EXPECT_EQ(human->live[1], 1.0f);
  EXPECT_EQ(human->hits, 1);
  EXPECT_EQ(human->last_kind, 6) << "on foot";
  EXPECT_EQ(human->last_amount, 10.0f);
  EXPECT_EQ(human->last_part, 5);
  // Already below 0.01: only the value is stored.
  human->live[1] = 0.005f;
  Run("HUMAN_SETPROPERTY 0, 0, Energy\nEND\n");
  EXPECT_EQ(human->live[1], 0.0f);
  EXPECT_EQ(human->hits, 1);
  // Percentages of the maximum, read back; a dead human's energy reads 0.
  human->params[7] = 4.0f;
  C_program& p =
      Run("LET flt[3] = 25\nHUMAN_SETPROPERTY 0, flt[3], Speed\nHUMAN_GETPROPERTY 0, 0, Speed\n"
          "HUMAN_GETPROPERTY 0, 1, Energy\nEND\n");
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
  C_program& p = Run("LET flt[2] = 5\nPERSON_PLAYANIM 0, \"wave.y3d\", 2, simple, 0\nEND\n");
  EXPECT_EQ(p.flt[2], 0.0f);
  EXPECT_EQ(human->move.velocity.Length(), 0.0f);
}

TEST_F(HumanCommands, OwnerIsNullWhileGettingIn) {
  auto* car = new C_car;
  human->car.vehicle = car;
  human->car.seat = 0;
  human->move.move_state = kMoveWalking;
  C_program& p = Run("HUMAN_GETOWNER 0, 1\nHUMAN_GETSEATIDX 0, 0\nEND\n");
  EXPECT_EQ(p.act[1], nullptr);
  EXPECT_EQ(p.flt[0], 0.0f);
  human->move.move_state = kMoveSeated;
  RunKeeping(p, "HUMAN_GETOWNER 0, 1\nEND\n");
  EXPECT_EQ(p.act[1], car);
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
  EXPECT_EQ(p.pc, 1u);
  // GETACTIVEPLAYER gives the mission's player, or null.
  mission->player = human;
  RunKeeping(p, "GETACTIVEPLAYER 1\nEND\n");
  EXPECT_EQ(p.act[1], human);
  mission->player = nullptr;
}

TEST_F(HumanCommands, DeathIsQueuedOnceAndPedestrianSpeechSwitches) {
  Run("HUMAN_DEATH 0\nHUMAN_DEATH 0\nNPC_SHUTUP 1\nEND\n");
  EXPECT_EQ(mission->pending_corpses, std::vector<C_actor*>{human});
  EXPECT_EQ(g_npc_talk, 0);
  Run("NPC_SHUTUP 0\nEND\n");
  EXPECT_EQ(g_npc_talk, 1);
  SetNpcTalk(0);
  mission->pending_corpses.clear();
}

TEST_F(HumanCommands, CompareOwnerJumpsByTheCarItOwns) {
  C_program& p =
      Run("COMPAREOWNERWITHEX 0, 1, same, other\nLET flt[0] = 1\nEND\nLABEL same\nLET flt[0] = 2\n"
          "END\nLABEL other\nLET flt[0] = 3\nEND\n");
  EXPECT_EQ(p.flt[0], 2.0f) << "on foot, and the variable holds no car";
  RunKeeping(p,
             "LET flt[0] = 0\nCOMPAREOWNERWITHEX 0, 9, same, other\nLET flt[0] = 1\nEND\n"
             "LABEL same\nEND\n");
  EXPECT_EQ(p.flt[0], 1.0f) << "a bad index goes on with the next command";
}

TEST_F(HumanCommands, TalkWaitsForTheLineAndForgetsItsSlot) {
  C_program& p = Run("HUMAN_TALK 0, 12\nLET flt[0] = 1\nEND\n");
  EXPECT_EQ(p.pc, 0u);
  EXPECT_EQ(p.flt[0], 0.0f);
  ASSERT_EQ(mission->active_speech.size(), 1u);
  const int32_t slot = mission->active_speech[0].slot;
  EXPECT_TRUE(IsSpeaking(slot));
  p.Run(1);
  EXPECT_EQ(p.pc, 0u) << "still talking";
  StopSpeech(slot);
  p.Run(1);
  EXPECT_EQ(p.flt[0], 1.0f);
  EXPECT_TRUE(mission->active_speech.empty());
  // A dead human says nothing.
  human->dead = 1;
  human->alive = 0;
  C_program& q = Run("HUMAN_TALK 0, 12\nLET flt[0] = 1\nEND\n");
  EXPECT_EQ(q.flt[0], 1.0f);
  EXPECT_TRUE(mission->active_speech.empty());
}

TEST_F(HumanCommands, AnimationIdAndForcedFall) {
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
  EXPECT_EQ(human->car.seat, -1);
  C_program& off = *programs_.back();
  RunKeeping(off, "HUMAN_ENTERTOTRUCK 0, 1, 0\nEND\n");
  EXPECT_EQ(human->car.vehicle, nullptr);
  truck->Release();
  car->Release();
}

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
  EXPECT_EQ(enemy->use_area_enabled, 1);
  ASSERT_EQ(enemy->CompileText("END\nEVENT use_AB, 7\nEND\n"), 0);
  Run("HUMAN_CREATEAB 0\nHUMAN_CREATEAB 0\nEND\n");
  ASSERT_EQ(mission->use_areas.Areas().size(), 1u);
  const S_use_area& area = *mission->use_areas.Areas()[0];
  EXPECT_EQ(area.WorldPos(), S_vector(2, 1, 0));
  EXPECT_EQ(area.radius2, 0.7f);
  EXPECT_EQ(area.payload.words[0], 1u);
  EXPECT_EQ(area.payload.words[1], 7u);
  Run("HUMAN_ERASEAB 0\nHUMAN_RETURNFROMPANIC 0, 0\nEND\n");
  EXPECT_TRUE(mission->use_areas.Areas().empty());
  EXPECT_EQ(enemy->use_area_enabled, 0);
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
  p.pc = 0;
  p.SetOwner(enemy);
  p.Run(1);
  ASSERT_EQ(enemy->anim.anim_overrides.size(), 1u);
  EXPECT_EQ(enemy->anim.anim_overrides[0].file, "sneak.y3d");
  p.SetOwner(nullptr);
}

TEST_F(EnemyCommands, ReturnToTrafficLeavesTheMission) {
  mission->GetPoliceManager()->AddDisposableActor(enemy);
  Run("HUMAN_RETURNTOTRAFF 0\nEND\n");
  EXPECT_EQ(mission->removal_queue, std::vector<C_actor*>{enemy});
  EXPECT_TRUE(mission->GetPoliceManager()->disposable.empty());
  mission->removal_queue.clear();
}

}  // namespace human_commands_test
