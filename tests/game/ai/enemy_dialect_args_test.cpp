// The enemy dialect as an enemy's program compiles it: its keyword table, the
// argument blocks its lines give (or the lines it refuses), and the printout
// of the compiled commands.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/ai/enemy.h"
#include "game/ai/enemy_keywords.h"
#include "game/navigation/walk_graph.h"
#include "game/script/keyword_table.h"
#include "game/script/opcodes.h"
#include "game/world/game.h"
#include "tests/game/ai/enemy_mission_fixture.h"

namespace {

using fixtures::EnemyMissionTest;

// Checks the keyword table and the code info against each other. Each table name must be a
// spelling its code's key bits allow, and each code must own as many names as its bits call for,
// so a missing row and a stray one both fail.
TEST(EnemyKeywords, TheTableHoldsEveryCodesKeywordsAndNoNameStartsAnother) {
  std::vector<int> names_of(kEnemyCodeCount, 0);
  for (const S_keyword& k : kEnemyKeywordTable) {
    // An assert, not an expect: the opcode less kEnemyFirstCode indexes two arrays below, so a
    // code outside the dialect must end the test here.
    ASSERT_TRUE(IsEnemyCode(k.opcode)) << k.name;
    const size_t n = std::strlen(k.name);
    // The blank belongs to the name and marks the end of the word. Without it "ENEMY_MOVE" would
    // start "ENEMY_MOVE_TO_CAR", which the prefix check below forbids.
    EXPECT_EQ(k.name[n - 1], ' ') << k.name;
    ++names_of[k.opcode - kEnemyFirstCode];
    const S_enemy_code_info& info = kEnemyCodeInfo[k.opcode - kEnemyFirstCode];
    const std::string word = std::string(info.word) + " ";
    const bool known = ((info.keywords & kEnemyKeyE) && "ENEMY_" + word == k.name) ||
                       ((info.keywords & kEnemyKeyT) && "ENTITY_" + word == k.name) ||
                       ((info.keywords & kEnemyKeyBare) && word == k.name);
    EXPECT_TRUE(known) << k.name;
    // Rows with the same spelling are let through, since one code has a repeated name.
    for (const S_keyword& other : kEnemyKeywordTable)
      if (&other != &k && std::strcmp(other.name, k.name) != 0)
        EXPECT_NE(std::strncmp(other.name, k.name, n), 0) << k.name << " starts " << other.name;
  }
  for (int32_t c = 0; c < kEnemyCodeCount; ++c) {
    const uint8_t keys = kEnemyCodeInfo[c].keywords;
    // One name for each key bit, and one more row for EOP_NEVYHAZUJ. As every row must be an
    // allowed spelling, that extra row can only repeat one.
    const int expected = (keys & kEnemyKeyE ? 1 : 0) + (keys & kEnemyKeyT ? 1 : 0) +
                         (keys & kEnemyKeyBare ? 1 : 0) + (c + kEnemyFirstCode == EOP_NEVYHAZUJ);
    EXPECT_EQ(names_of[c], expected) << kEnemyCodeInfo[c].word;
  }
}

// Case does not matter, and a word must match whole: COMPAREOWNERWITHEX is not taken for
// COMPAREOWNERWITH but falls through to the script language's opcode, as WAIT does.
TEST_F(EnemyMissionTest, AnEnemysProgramFindsTheDialectBeforeTheScriptLanguage) {
  C_enemy* e = Enemy(S_vector(0, 0, 0));
  struct {
    const char* line;
    // Characters used up, with the blank after the word: "entity_move 5" gives 11 + 1 = 12, while
    // "ENEMY_MOVE" ends its line and gives 10.
    int32_t code, taken;
  } cases[] = {
      {"entity_move 5", EOP_MOVE, 12},
      {"ENEMY_MOVE", EOP_MOVE, 10},
      {"ENEMY_MOVE_TO_CAR 1, 0", EOP_MOVE_TO_CAR, 18},
      {"CompareOwnerWith 1, 10, 20", EOP_COMPAREOWNERWITH, 17},
      {"COMPAREOWNERWITHEX 1, 2", OP_COMPAREOWNERWITHEX, 19},
      {"ENEMY_FORCESCRIPT 1", OP_ENEMY_FORCESCRIPT, 18},
      {"ENEMY_MOVES 5", -1, 0},
      {"ENTITY_NEVYHAZUJ", -1, 0},
      {"WAIT 100", OP_WAIT, 5},
  };
  for (const auto& c : cases) {
    int32_t taken = -7;
    EXPECT_EQ(e->FindKeyword(c.line, &taken), c.code) << c.line;
    if (c.code >= 0) EXPECT_EQ(taken, c.taken) << c.line;
  }
}

class EnemyDialectArgsTest : public EnemyMissionTest {
protected:
  // The block of the only line of the text, null when the line was refused
  // or makes none.
  const S_enemy_args* Block(const char* line) {
    // One enemy serves the whole test, and each compile replaces its commands. The returned block
    // belongs to the command, so read it before the next call.
    if (!e_) e_ = Enemy(S_vector(0, 0, 0));
    if (e_->CompileText(line) != 0 || e_->commands.size() != 1) return nullptr;
    return dynamic_cast<const S_enemy_args*>(e_->commands[0].args.get());
  }
  // Needs e_ to exist already, so call Block once first. "(nothing)" stays when the line is
  // refused or the formatter leaves the buffer alone.
  std::string Printed(const char* line) {
    std::string out = "(nothing)";
    if (e_->CompileText(line) == 0) e_->FormatCommandAt(0, out);
    return out;
  }
  C_enemy* e_ = nullptr;
};

TEST_F(EnemyDialectArgsTest, LinesGiveTheirBlocks) {
  C_walk_graph* graph = g_game->GetWalkGraph();
  graph->AddNode(3.0f, 0.5f, -2.0f, 1);
  // ENTITY_LOOKTO finds its node by this id while the line compiles, so it must be set before the
  // first Block call.
  graph->GetNodes()[0].id = 12;
  // The rows pin the defaults as well. ENEMY_CAR_HUNT holds 666 when its sixth argument is left
  // out and 4 for flt[4], while a typed 9, 9 still leaves 15000 and 100. ENEMY_VIDIM stores the
  // opposite of its argument, and the 0.5 of ENEMY_GROUP_ADDCAR becomes 50.
  struct {
    const char* line;
    std::vector<int32_t> w;
    std::vector<float> f;
  } cases[] = {
      {"ENEMY_TALK 17", {-1, 17, 0}, {}},
      {"ENEMY_TALK 3, 17, 2", {3, 17, 2}, {}},
      {"ENEMY_USECAR", {-1, 0}, {}},
      {"ENEMY_USECAR 4, 1", {4, 1}, {}},
      {"ENEMY_CAR_HUNT 1, 2, sledovani, 9, 9", {1, 2, 0x100, 15000, 100, 666}, {}},
      {"ENEMY_CAR_HUNT 1, 2, bokovka", {1, 2, 0x400, 15000, 100, 666}, {}},
      {"ENEMY_CAR_HUNT 1, 2, zpet ni krok, 9, 9, flt[4]", {1, 2, 0x800, 15000, 100, 4}, {}},
      {"ENEMY_CAR_MOVETO 1, 2, stop, natvrdo", {1, 2, 0, 0, 0x200000}, {}},
      {"ENEMY_CAR_MOVETO 1, 2, stopvzad", {1, 2, 1, 1, 0}, {}},
      {"ENEMY_CAR_ESCAPE 1, 2, 3", {1, 2, 3, 0}, {30.0f, 1000.0f, 1.0f}},
      {"ENEMY_CAR_ESCAPE 1, 2, 3, stop, 4, 5, 6", {1, 2, 3, 1}, {4.0f, 5.0f, 6.0f}},
      {"ENEMY_USE_RAILWAY 5", {}, {25.0f}},
      {"ENEMY_VIDIM 0", {1}, {}},
      {"ENEMY_VIDIM <|>", {1}, {}},
      {"ENEMY_VIDIM 1", {0}, {}},
      {"ENEMY_VIDIM", {0}, {}},
      {"ENEMY_ACTION_FOLLOW 2, 3.5, NOLINK, TARGET, 4", {2, 0x40000000, 4}, {3.5f}},
      {"ENEMY_ACTION_FOLLOW 2, 3.5, CROUCH, TARGET", {2, 3, 0}, {3.5f}},
      {"ENEMY_SETSTATE HOSTILE, 5", {2, 2, 2}, {5.0f}},
      {"ENEMY_SETSTATE HOSTILE, 5, 1", {2, 2, 2}, {0.0f}},
      {"ENEMY_LOCKSTATE FIGHT_GUARD, 7, NOW", {3, 6, 1}, {7.0f}},
      {"ENEMY_GROUP_ADDCAR 0, 1, 0.5", {0, 1, 50}, {}},
      {"ENEMY_GROUP_ADD 0, 1, cast", {0, 1, 2}, {}},
      {"ENTITY_ACTION_STRAFE 3, RUN, LEFT", {0xA}, {3.0f}},
      {"ENTITY_ACTION_JUMP FRONT, STANDUP", {0x14}, {}},
      {"ENTITY_ACTION_STEPAWAY", {0}, {}},
      {"ENTITY_FINDCORNER 1, 2", {-1}, {}},
      {"ENEMY_NAPRDELIVAUTE maybe", {1}, {}},
      {"ENTITY_LOOKTO 12", {}, {}},
  };
  for (const auto& c : cases) {
    const S_enemy_args* b = Block(c.line);
    ASSERT_NE(b, nullptr) << c.line;
    // Only the listed leading slots are compared; a row with both lists empty checks just that a
    // block was made.
    for (size_t i = 0; i < c.w.size(); ++i) EXPECT_EQ(b->w[i], c.w[i]) << c.line << " w" << i;
    for (size_t i = 0; i < c.f.size(); ++i) EXPECT_EQ(b->f[i], c.f[i]) << c.line << " f" << i;
  }
  const S_enemy_args* move = Block("ENEMY_MOVE flt[3], run");
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->var, 3);
  EXPECT_EQ(move->flag, 1);
  const S_enemy_args* look = Block("ENTITY_LOOKTO 12");
  // The node's position is already in the block after compiling; no step of the program has run.
  EXPECT_EQ(look->point.x, 3.0f);
  EXPECT_EQ(look->point.z, -2.0f);
  EXPECT_EQ(Block("ENTITY_LOOKTO 13")->flag, 0) << "no node: nothing to turn to";
  EXPECT_EQ(Block("ENTITY_PLAYANIM \"walk.i3d\", 2, simple")->text, "walk.i3d");
  // A name without quotes does not refuse the line, it gives "unknown".
  EXPECT_EQ(Block("ENTITY_PLAYANIM walk")->text, "unknown");
  // Overlong text is cut, not refused: 40 characters go in and 31 are kept.
  EXPECT_EQ(Block(("ENTITY_TEXT " + std::string(40, 'x')).c_str())->text.size(), 31u);
}

// Optional arguments may come in groups: ENEMY_USECAR takes none or two, so one is refused, and
// ENEMY_CAR_ESCAPE takes three or seven, so five are. ENEMY_SHUT_UP refuses the "maybe" that
// ENEMY_NAPRDELIVAUTE accepts.
TEST_F(EnemyDialectArgsTest, CountsAndWordsOutsideTheRulesRefuseTheLine) {
  for (const char* line : {
           "ENEMY_USECAR 1",
           "ENTITY_DEBUG_GRAPHS corners",
           "ENEMY_TALK",
           "ENEMY_TALK 1, 2, 3, 4",
           "ENEMY_CAR_ESCAPE 1, 2, 3, 4, 5",
           "ENEMY_CAR_HUNT 1",
           "ENEMY_WATCH 1, 2, 3, 4",
           "ENEMY_MOVE flt[2, run",
           "ENEMY_SETSTATE DANCE",
           "ENEMY_LOCKSTATE HOSTILE",
           "ENEMY_SHUT_UP maybe",
           "ENEMY_PODVADIM_JAK yes",
       }) {
    EXPECT_EQ(Block(line), nullptr) << line;
    // Block also gives null for a command without a block; the empty list shows that the line
    // itself was refused.
    EXPECT_EQ(e_->commands.size(), 0u) << line;
  }
  // Commands without arguments ignore whatever follows them.
  ASSERT_EQ(e_->CompileText("ENEMY_BRAINWASH now, please"), 0);
  // A null from Block could not tell this from a refusal, so the compile result is asserted first
  // and the command read directly.
  EXPECT_EQ(e_->commands[0].args, nullptr);
}

TEST_F(EnemyDialectArgsTest, CommandsPrintBackAsTheirFormats) {
  // Only creates the enemy that Printed uses.
  Block("ENEMY_STOP");
  // The text comes from the compiled block, not from the typed line, so defaults show:
  // ENEMY_CAR_HUNT 1, 2 prints 256, the 0x100 that "sledovani" gives.
  struct {
    const char* line;
    const char* printed;
  } cases[] = {
      {"ENEMY_MOVE 7, run", "Entity_Move 7, run"},
      {"ENEMY_MOVE flt[2]", "Entity_Move flt[2], walk"},
      {"ENEMY_USE_RAILWAY 5", "Entity_UseRailway(25.000000)"},
      {"ENEMY_GROUP_ADDCAR 0, 1, 0.5", "Entity_GroupAddCar(0,1,50.000000)"},
      {"ENEMY_LOCKSTATE PANIC_FREEZE, 2.5, UNLOCK", "Entity_LockState(4,1,2,2.500000)"},
      {"ENEMY_SETSTATE SLEEP", "Entity_SetState(0,2,2,0.000000)"},
      {"ENEMY_CAR_HUNT 1, 2", "Entity_CarHunt(1,2,256,15000,100.000000)"},
      {"ENEMY_ACTION_FOLLOW 2, 1.5, CROUCH", "Entity_ActionFollow(2,1.500000,CROUCH,0)"},
      {"ENEMY_TALK 17", "Entity_Talk(-1,17)"},
      {"ENEMY_USECAR 3, 1", "Enemy_UseCar act[3], 1"},
      {"COMPAREOWNERWITH 1, 10, 20", "CompareOwnerWith act[1], 10, 20"},
      {"ENEMY_PODVADIM_JAK vombera", "Entity_Podvadim_jak_Ivrel_Vombera"},
      {"ENEMY_FOLLOWPLAYER no", "Entity_FollowPlayer no"},
      {"ENEMY_BLASTFIRE", "Entity_BlastFire"},
      // Not printed: the buffer stays as it was.
      {"ENEMY_KICKDRIVER 1", "(nothing)"},
      {"ENTITY_DEBUG_GRAPHS corners, n", "(nothing)"},
      {"LET flt[0] = 1", "(nothing)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Printed(c.line), c.printed) << c.line;
  // Indexes past the end and below zero must leave the caller's string untouched.
  std::string out = "kept";
  e_->FormatCommandAt(1, out);
  e_->FormatCommandAt(-1, out);
  EXPECT_EQ(out, "kept");
}

}  // namespace
