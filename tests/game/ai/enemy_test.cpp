// The enemy as an actor: its behaviour class, the state the script reads,
// its parameters in a mission's object file (a chunk file written by the
// test), the use area and how hits reach its memory.
#include <gtest/gtest.h>

#include <string>

#include "game/ai/enemy.h"
#include "game/framework/chunk_file.h"
#include "game/script/script_definition.h"
#include "game/world/scene_object_format.h"
#include "platform/bytes.h"
#include "tests/game/ai/enemy_mission_fixture.h"

namespace {

using fixtures::EnemyMissionTest;

TEST(Enemy, BehaviourClassAndTheStateTheScriptReads) {
  struct Case {
    int32_t character_class;
    int32_t behaviour;
  } classes[] = {{1, 1},  {2, 0},  {4, 2},   {8, 3}, {16, 4},
                 {32, 5}, {64, 6}, {128, 1}, {3, 1}, {0, 1}};
  for (const Case& c : classes)
    EXPECT_EQ(C_enemy::BehaviourClass(c.character_class), c.behaviour) << c.character_class;
  struct State {
    uint32_t word, read;
  } states[] = {{3, 3}, {10003, 3}, {666, 0}, {1332, 0}, {669, 3}, {10666, 0}};
  C_enemy e;
  for (const State& s : states) {
    e.state.main_state = s.word;
    EXPECT_EQ(e.GetScriptState(), s.read) << s.word;
  }
}

class EnemySceneTest : public EnemyMissionTest {
protected:
  // The bytes as the actor-parameter chunk of a file; the enemy reads it.
  bool LoadParams(C_enemy& e, const std::vector<uint8_t>& params) {
    ByteWriter w;
    w.U16(scene_object_chunk::kObjectParams);
    w.U32(static_cast<uint32_t>(params.size() + 6));
    w.Bytes(params.data(), params.size());
    const std::vector<uint8_t>& bytes = w.Data();
    data_.Write("missions/test/params.bin",
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    C_chunk_file file;
    if (!file.Open("missions\\test\\params.bin")) return false;
    uint16_t id = 0;
    EXPECT_TRUE(file.ReadChunk(id));
    const bool ok = e.LoadFromChunk(&file);
    file.Close();
    return ok;
  }
};

// Written and read back the parameters give the same bytes; a chunk that
// ends with the human's data is read without a script; a definition whose
// text length runs past the chunk's end is not read beyond it.
TEST_F(EnemySceneTest, TheSceneParametersRoundTripAndAreBoundedByTheChunk) {
  C_enemy guard;
  guard.human_class = 4;
  guard.params[11] = 0.8f;
  guard.SetName("Guard");
  guard.SetText("WAIT 500\nEND");
  ByteWriter out;
  guard.WriteSceneParams(out);

  C_enemy read;
  ASSERT_TRUE(LoadParams(read, out.Data()));
  EXPECT_EQ(read.human_class, 4);
  EXPECT_EQ(read.params[11], 0.8f);
  EXPECT_STREQ(read.GetName(), "Guard");
  EXPECT_STREQ(read.GetText(), "WAIT 500\nEND");
  ByteWriter again;
  read.WriteSceneParams(again);
  EXPECT_EQ(again.Data(), out.Data());

  ByteWriter human;
  guard.C_human::WriteSceneParams(human);
  C_enemy plain;
  plain.SetText("stale");
  ASSERT_TRUE(LoadParams(plain, human.Data()));
  EXPECT_EQ(plain.human_class, 4);
  EXPECT_STREQ(plain.GetText(), "");

  std::vector<uint8_t> lying = human.Data();
  ByteWriter def;
  def.U8(1);  // enemy version
  def.U8(kScriptDefinitionVersion);
  def.U32(2);
  def.Bytes("G1", 2);
  def.U32(100000);  // the text claims far more than the chunk holds
  def.Bytes("WAIT", 4);
  lying.insert(lying.end(), def.Data().begin(), def.Data().end());
  C_enemy damaged;
  ASSERT_TRUE(LoadParams(damaged, lying));
  EXPECT_STREQ(damaged.GetName(), "G1");
  EXPECT_STREQ(damaged.GetText(), "");
}

// Only a program with an EVENT 60000 handler offers its enemy to the
// player's use; GameDone takes the area away in either case. A handler of
// 60004 lets the player's hits reach the program.
TEST_F(EnemyMissionTest, TheUseAreaOnlyWithAUseHandler) {
  C_enemy* with = Enemy(S_vector(0, 0, 0), "WAIT 1\nEVENT 60000, 7\nRETURN\nEVENT 60004\nRETURN");
  C_enemy* without = Enemy(S_vector(5, 0, 0), "WAIT 1\nEND");
  EXPECT_TRUE(with->use_ab.listed);
  EXPECT_EQ(with->use_ab.area.payload.words[1], 7u);
  EXPECT_TRUE(with->human_flags & 2u);
  EXPECT_FALSE(without->use_ab.listed);
  EXPECT_FALSE(without->human_flags & 2u);
  with->GameDone();
  without->GameDone();
  EXPECT_FALSE(with->use_ab.listed);
}

// A friend's hit raises no event; anyone else's starts an episode with the
// damage taken.
TEST_F(EnemyMissionTest, HitsByFriendsAreForgiven) {
  C_enemy* police = Enemy(S_vector(0, 0, 0), "", 4);
  C_enemy* colleague = Enemy(S_vector(2, 0, 0), "", 4);
  C_enemy* gangster = Enemy(S_vector(4, 0, 0), "", 16);
  police->OnEvent(colleague, 10);
  police->perception.memory.Find(colleague)->kind = kRelFriend;
  const S_vector dir(1, 0, 0);
  police->Hit(0, &dir, nullptr, nullptr, 5.0f, colleague, 0, nullptr);
  EXPECT_FALSE(police->perception.memory.Find(colleague)->Running());
  police->Hit(0, &dir, nullptr, nullptr, 5.0f, gangster, 0, nullptr);
  const S_ai_memory_entry* entry = police->perception.memory.Find(gangster);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->damage_taken, 5.0f);
  EXPECT_EQ(entry->kind, kRelHostile);  // a suspect that hits turns hostile
  // The enemy it hit back hears of it: hostile entries count the damage dealt.
  police->OnHitTarget(0, 3.0f, gangster);
  EXPECT_EQ(police->perception.memory.Find(gangster)->damage_dealt, 3.0f);
}

}  // namespace
