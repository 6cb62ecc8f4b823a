// An enemy in a save game: the blob comes back byte for byte, references to
// actors that are gone are dropped (a queue naming one comes back empty),
// new actions never share an id with loaded ones, and damaged blobs fail.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/ai/ai_save_names.h"
#include "game/ai/enemy.h"
#include "game/rail/railway.h"
#include "platform/bytes.h"
#include "tests/game/ai/enemy_mission_fixture.h"

namespace {

class EnemySaveTest : public fixtures::EnemyMissionTest {
protected:
  void SetUp() override {
    EnemyMissionTest::SetUp();
    e = Enemy(S_vector(0, 0, 0), "WAIT 100000\n");
    other = Enemy(S_vector(5, 0, 0));
    mission->Tick(16);
  }
  std::vector<uint8_t> Save(C_enemy* who) {
    ByteWriter out;
    EXPECT_TRUE(who->SaveToBuffer(out));
    return out.Data();
  }
  bool Load(C_enemy* who, const std::vector<uint8_t>& blob) {
    ByteReader in(blob.data(), blob.size());
    return who->LoadFromBuffer(in);
  }
  // Where the AI part (the version word) starts in the enemy's blob.
  size_t AiStart(C_enemy* who) {
    return static_cast<size_t>(who->C_human::GetSaveSize() + who->C_program::GetStateSize());
  }
  // Fills every section with something to keep.
  void Populate() {
    C_ai_senses& s = e->perception.senses;
    e->perception.sight.slots[2].actor = other;
    e->perception.sight.slots[2].distance = 5.0f;
    s.seen[1] = {100, 200, kSenseRefreshed, other, 0.5f, 0.25f};
    s.heard[3] = {S_vector(1, 2, 3), 300, 2, other, 0.75f, 0.0f};
    auto sample = std::make_unique<S_trail_sample>();
    sample->pos = S_vector(4, 5, 6);
    sample->time_ms = 400;
    sample->human = other;
    s.contact[0].actor = other;
    s.contact[0].state = kSenseNew;
    s.contact[0].time = 400;
    s.contact[0].sample = std::move(sample);
    S_ai_memory_entry m;
    m.actor = other;
    m.kind = kRelHostile;
    m.hostility = 2.5f;
    e->perception.memory.entries.push_back(m);
    e->obstacles.avoid.push_back({1, 2, 0, 9000});
    e->state.group_id = 7;
    e->state.main_state = kEnemyFight;
    e->voice.channels[1].group = 4;
    C_action_queue& q = e->actions;
    q.PushMain(q.NewFollowAction(other, 2.0f, 0x13, 1, nullptr, 0));
    q.PushInterrupt(q.NewRangeFightAction(other, e, 10.0f, 0, 0));
    q.PushSide(q.NewFireAction(other, -1.0f, 0, q.Top()->id));
    q.PushLook(q.NewFaceAction(other, q.Top()->id));
  }

  C_enemy* e = nullptr;
  C_enemy* other = nullptr;
};

TEST_F(EnemySaveTest, ABlobComesBackByteForByteAndAsLongAsItsSize) {
  Populate();
  const std::vector<uint8_t> blob = Save(e);
  EXPECT_EQ(blob.size(), static_cast<size_t>(e->GetSaveSize()));
  EXPECT_EQ(std::vector<uint8_t>(blob.end() - 4, blob.end()), std::vector<uint8_t>(4, 0))
      << "the reserved word is zero";

  e->actions.Clear(false);
  e->perception.memory.Clear();
  e->perception.senses.Clear();
  ASSERT_TRUE(Load(e, blob));
  EXPECT_EQ(Save(e), blob);
  EXPECT_EQ(e->actions.main.size(), 2u);
  EXPECT_EQ(e->actions.Top()->type, kActionRangeFight);
  EXPECT_EQ(e->actions.Top()->Params<S_range_fight_params>()->target, other);
  EXPECT_EQ(e->perception.memory.Find(other)->hostility, 2.5f);
  EXPECT_EQ(e->perception.senses.contact[0].sample->human, other);

  // The program's slots store the whole enemy.
  ByteWriter through_program;
  static_cast<C_program*>(e)->SaveState(through_program);
  EXPECT_EQ(through_program.Data(), blob);
}

// The AI part's sections lie where their sizes say; the range fight writes
// its second clock twice.
TEST_F(EnemySaveTest, TheSectionsHaveTheirSizesAndTheRangeFightRepeatsItsSecondClock) {
  Populate();
  C_action_queue& q = e->actions;
  q.Clear(false);
  q.PushMain(q.NewRangeFightAction(other, e, 10.0f, 0, 0));
  auto* r = q.Top()->Params<S_range_fight_params>();
  r->clocks[0] = 11;
  r->clocks[1] = 22;
  r->clocks[2] = 33;
  const std::vector<uint8_t> blob = Save(e);
  ByteReader in(blob.data(), blob.size());
  in.Skip(AiStart(e));
  EXPECT_EQ(in.U32(), 1u) << "version";
  in.Skip(388 + 928);
  EXPECT_EQ(in.U32(), 1u) << "one memory entry";
  in.Skip(112 + 32 + 36 + 360 + 16 * 1 - 4);
  EXPECT_EQ(in.U32(), 0u) << "no presets";
  EXPECT_EQ(in.U32(), 1u) << "one main action";
  EXPECT_EQ(in.S32(), kActionRangeFight);
  in.Skip(28 + 24 + 12);
  EXPECT_EQ(in.U32(), 11u);
  EXPECT_EQ(in.U32(), 22u);
  EXPECT_EQ(in.U32(), 22u);
  EXPECT_EQ(in.U32(), 33u);
  in.Skip(8);
  EXPECT_EQ(in.S32(), other->GetId());
  EXPECT_EQ(in.U32(), 0u) << "no side actions";
  EXPECT_EQ(in.U32(), 0u) << "no look actions";
  EXPECT_EQ(in.Remaining(), 4u);
}

// A queue with a dropped type in any list, or naming an actor that is gone,
// comes back empty; otherwise it comes back whole.
TEST_F(EnemySaveTest, AQueueComesBackWholeOrEmpty) {
  struct Case {
    const char* name;
    int list;  // 0 main, 1 side, 2 look
    int32_t type;
    bool gone;  // the named actor is gone by the load
    bool kept;
  };
  const Case cases[] = {
      {"a move to a car seat", 0, kActionMoveToCar, false, false},
      {"a hunt-down", 0, kActionHuntDown, false, false},
      {"a look-around in the look list", 2, kActionLookAround, false, false},
      {"a car dodge in the side list", 1, kActionDodgeCars, false, false},
      {"a back-off", 0, kActionBackOff, false, false},
      {"a phone call", 0, kActionPhoneCall, false, false},
      {"a fire at an actor that is gone", 1, kActionFire, true, false},
      {"a fire at an actor that is there", 1, kActionFire, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    C_action_queue& q = e->actions;
    q.Clear(false);
    q.PushMain(q.NewFollowAction(other, 2.0f, 0, 0, nullptr, 0));
    S_ai_action_ptr a;
    switch (c.type) {
      case kActionFire: a = q.NewFireAction(other, -1.0f, 0, 0); break;
      case kActionPhoneCall: a = q.NewPhoneCallAction(0, 1000, 0, 0); break;
      case kActionBackOff: a = q.NewBackOffAction(other, 0, S_vector(0, 0, 0), 0); break;
      case kActionDodgeCars: a = q.NewDodgeCarsAction(0, 0); break;
      case kActionLookAround: a = q.NewLookAroundAction(e, 0, {}, 0); break;
      case kActionHuntDown: a = q.NewHuntDownAction(other, 0, 0.0f, 0, 0); break;
      default: a = q.NewMoveToCarAction(other, 1, 1, 0, 0, 0, nullptr, 0); break;
    }
    (c.list == 0 ? q.main : c.list == 1 ? q.side : q.look).push_back(std::move(a));
    const std::vector<uint8_t> blob = Save(e);
    std::vector<uint8_t> changed = blob;
    if (c.gone) {
      // Rename the fire's actor in the blob: the name no longer resolves.
      const std::string name = other->GetFrame()->GetName();
      const size_t fire_at = changed.size() - 4 - 4 - 40;
      changed[fire_at] = 'x';
      ASSERT_EQ(std::string(reinterpret_cast<const char*>(&blob[fire_at])), name);
    }
    q.Clear(false);
    ASSERT_TRUE(Load(e, changed));
    EXPECT_EQ(!q.Empty(), c.kept);
    if (c.kept) EXPECT_EQ(q.side.size(), 1u);
  }
}

// Loaded actions keep their ids; the next new action is numbered past them.
TEST_F(EnemySaveTest, NewActionsAreNumberedPastTheLoadedOnes) {
  C_action_queue& q = e->actions;
  q.Clear(true);
  q.PushMain(q.NewWaitAction(0, 0, 0));
  q.Top()->id = 40;
  const std::vector<uint8_t> blob = Save(e);
  q.Clear(true);
  ASSERT_TRUE(Load(e, blob));
  EXPECT_EQ(q.Top()->id, 40u);
  EXPECT_EQ(q.NextId(), 41u);
}

// Perception of actors that are gone: records keep their times with state 0,
// a contact stored with the time -1 is dropped, and a transient actor is
// written as absent.
TEST_F(EnemySaveTest, PerceptionOfActorsThatAreGoneIsDropped) {
  Populate();
  C_enemy* passer = Enemy(S_vector(8, 0, 0));
  passer->transient = 1;
  C_ai_senses& s = e->perception.senses;
  s.seen[5] = {10, 20, kSenseNew, passer, 0.5f, 0.0f};
  e->perception.sight.slots[0].actor = passer;
  S_ai_memory_entry m;
  m.actor = passer;
  e->perception.memory.entries.push_back(m);
  s.contact[0].sample->time_ms = 0xFFFFFFFFu;
  const uint32_t size_without = e->GetMemorySaveSize();
  EXPECT_EQ(size_without, 36u + 112u) << "the transient actor's entry is not counted";

  const std::vector<uint8_t> blob = Save(e);
  other->id = 9999;  // the seen record's actor no longer resolves by id
  ASSERT_TRUE(Load(e, blob));
  EXPECT_EQ(s.seen[1].state, kSenseFree);
  EXPECT_EQ(s.seen[1].first_time, 100u);
  EXPECT_EQ(s.seen[1].last_time, 200u);
  EXPECT_EQ(s.seen[1].value, 0.5f);
  EXPECT_EQ(s.heard[3].kind, 0u);
  EXPECT_EQ(s.seen[5].state, kSenseFree) << "the transient actor was written as absent";
  EXPECT_EQ(e->perception.sight.slots[0].actor, nullptr);
  EXPECT_EQ(e->perception.sight.slots[2].actor, other) << "sight goes by name";
  EXPECT_EQ(s.contact[0].state, kSenseFree);
  EXPECT_EQ(s.contact[0].sample, nullptr);
  EXPECT_EQ(e->perception.memory.entries.size(), 1u);
}

// Damaged blobs: another version, a cut blob, counts that lie. None reads
// past its end.
TEST_F(EnemySaveTest, DamagedBlobsFail) {
  Populate();
  const std::vector<uint8_t> blob = Save(e);
  const size_t ai = AiStart(e);
  const size_t memory_count = ai + 4 + 388 + 928;
  struct Case {
    const char* name;
    size_t at;  // where a word is overwritten (0: nothing)
    uint32_t word;
    size_t cut;  // bytes cut off the end
  };
  const Case cases[] = {
      {"version 2", ai, 2, 0},
      {"a memory count past the end", memory_count, 0x10000000u, 0},
      {"cut in the queue", 0, 0, 30},
      {"cut in the sight", 0, 0, blob.size() - ai - 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bad = blob;
    if (c.at) std::memcpy(&bad[c.at], &c.word, 4);
    bad.resize(bad.size() - c.cut);
    EXPECT_FALSE(Load(e, bad));
  }
  EXPECT_TRUE(Load(e, blob));
}

// What the command dialect keeps between program steps comes back with the
// enemy: its reaction overrides (the state presets the chooser reads) and a
// train ride under way with its phase and entry point. A ride whose train is
// gone after the load is over; a blob with a preset count that lies fails.
TEST_F(EnemySaveTest, TheDialectsOverridesAndTrainRideComeBack) {
  Y3D_frame* model = AddFrame(Y3DFRAME_MODEL, "tram");
  auto* train = new C_railway;
  ASSERT_TRUE(train->SetFrame(model));
  g_game->AddActor(train, 0);
  ASSERT_EQ(e->CompileText("ENEMY_LOCKSTATE FIGHT_GUARD, 5, NOW\nWAIT 100000"), 0);
  e->Run(16);
  e->dialect.rail_vehicle = train;
  e->state.behaviour_flags |= kEnemyOnTrain;
  e->body_pose.move_words[0] = 2;
  e->body_pose.move_point = S_vector(4, 0, 6);
  e->arms.armed = 1;
  e->arms.reload_need = 0.5f;
  const std::vector<uint8_t> blob = Save(e);
  EXPECT_EQ(blob.size(), static_cast<size_t>(e->GetSaveSize()));

  e->ResetAI();
  e->arms = {};
  ASSERT_FALSE(e->FindReactionOverride(kEnemyFight));
  ASSERT_TRUE(Load(e, blob));
  EXPECT_EQ(Save(e), blob);
  uint32_t sub = 0;
  float parameter = 0.0f;
  EXPECT_TRUE(e->FindReactionOverride(kEnemyFight, &sub, &parameter));
  EXPECT_EQ(sub, 6u);
  EXPECT_EQ(parameter, 5.0f);
  EXPECT_TRUE(e->FindReactionOverride(kEnemyHostile, nullptr, &parameter));
  EXPECT_GE(parameter, 1000000.0f);
  EXPECT_EQ(e->arms.current_preset, kEnemyFight) << "NOW locks the state";
  EXPECT_EQ(e->dialect.rail_vehicle, train);
  EXPECT_TRUE(e->state.behaviour_flags & kEnemyOnTrain);
  EXPECT_EQ(e->body_pose.move_words[0], 2u);
  EXPECT_EQ(e->body_pose.move_point.z, 6.0f);
  EXPECT_EQ(e->arms.armed, 1);
  EXPECT_EQ(e->arms.reload_need, 0.5f);

  // The same blob where the tram has gone: no ride.
  model->SetName("tram_gone");
  ASSERT_TRUE(Load(e, blob));
  EXPECT_EQ(e->dialect.rail_vehicle, nullptr);
  EXPECT_FALSE(e->state.behaviour_flags & kEnemyOnTrain);

  // The preset count is the state block's last word before the queue.
  std::vector<uint8_t> bad = blob;
  const size_t presets = blob.size() - 4 - 12 - 2 * 12 - 4;
  const uint32_t lie = 0x01000000u;
  std::memcpy(&bad[presets], &lie, 4);
  EXPECT_FALSE(Load(e, bad));
  e->dialect.rail_vehicle = nullptr;
  EXPECT_TRUE(g_game->DeleteActor(train));
}

}  // namespace
