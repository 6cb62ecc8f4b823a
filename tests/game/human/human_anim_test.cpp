// A person's animation states and the notes of its animations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/human/anim_table.h"
#include "game/human/human.h"
#include "game/human/player.h"
#include "game/presentation/sound_table.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d.h"
#include "tests/support/world_fixture.h"

namespace {

// Puts one C_player through a small animation table that replaces the built-in one for the length
// of each test. State tests go through Request, which stores the wanted id, calls SetAnimState and
// hands back the state really chosen; the file name, flags and timers are then read off the
// person. Note tests call OnAnimNote directly or let the model's animation deliver the notes. The
// table, its index and the mission clock are globals, so SetUp and TearDown must swap and restore
// them around the person's life.
class HumanAnimTest : public fixtures::WorldTest {
protected:
  void SetUp() override {
    WorldTest::SetUp();
    // Many states asked for below, such as 6 | 0x8000 or 74, have no row here. The state is still
    // taken, so those tests compare state numbers and not file names.
    rows = {{"walk.y3d", 6},           {"walkR.y3d", 6 | 0x200}, {"run.y3d", 17},
            {"stand.y3d", 1},          {"idle3.y3d", 3},         {"calm.y3d", 21},
            {"guard.y3d", 35 | 0x200}, {"jumpR?1.y3d", 94},      {"crouch.y3d", 1 | 0x2000},
            {"panic.y3d", 62},         {nullptr, kAnimTableEnd}};
    g_anim_table = rows.data();
    // The index describes whatever table g_anim_table points to at this moment, so it is built
    // after the swap and again after the swap back.
    BuildAnimIndex();
    Y3D_frame* model = AddFrame(Y3DFRAME_MODEL, "player");
    for (const char* part : {"base", "gun1", "l_hand", "notify"})
      static_cast<Y3D_model*>(model)->AddPart(AddFrame(Y3DFRAME_JOINT, part, model));
    person = new C_player;
    ASSERT_TRUE(person->SetFrame(model));
    person->GameInit();
  }
  void TearDown() override {
    // The person ends while its table is still in place; only then does the built-in one return.
    person->GameDone();
    person->Release();
    g_anim_table = BuiltInAnimTable();
    BuildAnimIndex();
    WorldTest::TearDown();
  }
  // The state that is playing takes part in the choice and is not cleared here, so a test that
  // needs a fresh start sets anim_state to 0 first. Passing 0 for variants asks for the plain id.
  int32_t Request(int32_t id, uint8_t variants = 1) {
    person->anim.req_anim_state = id;
    person->SetAnimState(0.0f, variants, 0);
    return person->anim.anim_state;
  }

  // g_anim_table points into this vector, so it must not grow or be cleared until TearDown has
  // restored the built-in table.
  std::vector<S_anim_table_entry> rows;
  C_player* person = nullptr;
};

// Exactly one variant bit, or none, joins the base id. Crouched with kind 1 and ready, 6 becomes 6
// | 0x4000; not ready it becomes 6 | 0x2000. Standing, kinds 2 and 3 have separate ready bits but
// share 0x1000 when not ready.
TEST_F(HumanAnimTest, VariantBitsFollowStanceAndWeapon) {
  struct Case {
    uint8_t crouched;
    int32_t kind;
    uint8_t ready;
    int32_t want;
  } cases[] = {
      {1, 2, 0, 0x8000}, {1, 3, 1, 0x8000}, {1, 1, 1, 0x4000}, {1, 1, 0, 0x2000},
      {1, 0, 0, 0x2000}, {0, 2, 1, 0x400},  {0, 2, 0, 0x1000}, {0, 3, 1, 0x800},
      {0, 3, 0, 0x1000}, {0, 1, 1, 0x200},  {0, 1, 0, 0},      {0, 0, 1, 0},
  };
  for (const Case& c : cases) {
    person->move.crouched = c.crouched;
    person->weapon.weapon_kind = c.kind;
    person->weapon.weapon_ready = c.ready;
    person->anim.anim_state = 0;
    EXPECT_EQ(Request(6), 6 | c.want) << c.crouched << c.kind << int{c.ready};
    person->anim.anim_state = 0;
    EXPECT_EQ(Request(94), 94) << "no variants above 93";
    // Only a non-null pointer is needed to count as carrying, so the person's own member serves.
    // It is cleared again before the next case, which expects its variant bit back.
    person->carry.carried_box = &person->carry;  // carrying: no variant
    person->anim.anim_state = 0;
    EXPECT_EQ(Request(6), 6);
    person->carry.carried_box = nullptr;
  }
}

// The pose changes the base id after the variant bit is known. On guard, 2 becomes 35 only
// together with 0x200 and stays 2 without a weapon. In a calm pose, 2 with 0x200 becomes a bare
// 22.
TEST_F(HumanAnimTest, PoseFamiliesRemapTheirRequests) {
  struct Case {
    int32_t pose;
    int32_t kind;
    uint8_t ready;
    int32_t playing;
    int32_t request;
    int32_t want;
  } cases[] = {
      {kPoseCalm, 0, 0, 0, 1, 21},          {kPoseCalm, 0, 0, 0, 4, 23},
      {kPoseCalm, 1, 1, 0, 2, 22},           // 0x200 dropped
      {kPoseCalm, 2, 0, 0, 20, 33 | 0x800},  // 0x1000 becomes 0x800
      {kPoseCalm, 0, 0, 0, 50, 50},         {kPoseOnGuard, 1, 1, 0, 2, 35 | 0x200},
      {kPoseOnGuard, 0, 0, 0, 2, 2},        {kPoseOnGuard, 2, 1, 0, 12, 42 | 0x400},
      {kPosePanic, 0, 0, 61, 1, 62},        {kPosePanic, 0, 0, 64, 3, 65},
      {kPosePanic, 0, 0, 65, 2, 65},        {kPosePanic, 0, 0, 72, 5, 72},
      {kPosePanic, 0, 0, 0, 7, 74},
  };
  for (const Case& c : cases) {
    person->anim.pose_mode = c.pose;
    person->weapon.weapon_kind = c.kind;
    person->weapon.weapon_ready = c.ready;
    // Panic answers depend on what is playing: a request for 2 during 65 keeps 65, and 5 during 72
    // keeps 72.
    person->anim.anim_state = c.playing;
    person->anim.anim_remaining_ms = -1;
    EXPECT_EQ(Request(c.request), c.want) << c.pose << " " << c.request;
  }
  person->anim.pose_mode = kPosePanic;
  person->anim.anim_state = 0;
  // With nothing playing, either of two run states may be picked, so both are accepted.
  const int32_t run = Request(5);
  EXPECT_TRUE(run == 70 || run == 72);
}

TEST_F(HumanAnimTest, TheSameStateIsNotRestartedAndAnIdleVariantIsKept) {
  EXPECT_EQ(Request(6), 6);
  const uint32_t flags = person->human_flags;
  // No row has this file name, so a restart would overwrite it. The flags are a second witness,
  // because starting a walk flips bit 0.
  person->anim.anim_file = "marker";
  EXPECT_EQ(Request(6), 6);
  EXPECT_EQ(person->anim.anim_file, "marker");  // nothing restarted
  EXPECT_EQ(person->human_flags, flags);
  // An idle variant with time left: a plain stand keeps it.
  EXPECT_EQ(Request(3), 3);
  person->anim.anim_remaining_ms = 500;
  EXPECT_EQ(Request(1), 3);
  person->anim.anim_remaining_ms = -1;
  EXPECT_EQ(Request(1), 1);
  // Starting the plain stand sets the wait for an idle variant to somewhere from 5000 up to, but
  // not including, 10000 ms.
  EXPECT_GE(person->anim.idle_timer_ms, 5000);
  EXPECT_LT(person->anim.idle_timer_ms, 10000);
}

// Bit 0 of human_flags remembers the phase: from 0 the walk sets it, the run that follows clears
// it, and a stand does not set it.
TEST_F(HumanAnimTest, ConsecutiveWalksAlternateThePhase) {
  person->human_flags = 0;
  Request(6);
  EXPECT_EQ(person->human_flags & 1, 1u);
  Request(17);
  EXPECT_EQ(person->human_flags & 1, 0u);  // this one started at half its length
  Request(1);
  EXPECT_EQ(person->human_flags & 1, 0u);
}

TEST_F(HumanAnimTest, SideLetterAndReplacements) {
  person->anim.left_side = 1;
  Request(94);
  EXPECT_EQ(person->anim.anim_file, "jumpRL1.y3d");
  person->anim.left_side = 0;
  // Without this the second request would be for the state already playing, and the file with the
  // other letter would not be chosen.
  person->anim.anim_state = 0;
  Request(94);
  EXPECT_EQ(person->anim.anim_file, "jumpRR1.y3d");
  // A replacement of any length wins until the same file is changed back.
  const std::string long_name(600, 'x');
  // The name is matched without regard to case. The playing state drops to 0, so the next request
  // for the same id starts again and picks up the replacement.
  person->ChangeAnim("WALK.Y3D", long_name.c_str());
  EXPECT_EQ(person->anim.anim_state, 0);
  Request(6, 0);
  EXPECT_EQ(person->anim.anim_file, long_name);
  person->ChangeAnim("walk.y3d", nullptr);
  Request(6, 0);
  EXPECT_EQ(person->anim.anim_file, "walk.y3d");
  // A name the table lacks stores no replacement, yet the state is still reset from 6 to 0.
  person->ChangeAnim("nothing.y3d", "other.y3d");
  EXPECT_TRUE(person->anim.anim_overrides.empty());
  EXPECT_EQ(person->anim.anim_state, 0);
}

// Racing cars use ids of their own: the right rear exit of a big car is 294, and the same flags
// with racing set give 319.
TEST_F(HumanAnimTest, CarAnimationIds) {
  struct Case {
    bool right, front, big, out, racing;
    int32_t want;
  } cases[] = {
      {false, true, false, false, false, 271},  {true, true, false, false, false, 272},
      {false, false, false, false, false, 273}, {true, false, true, false, false, 278},
      {true, false, true, true, false, 294},    {false, true, false, false, true, 316},
      {false, true, false, true, true, 317},    {true, false, true, true, true, 319},
  };
  for (const Case& c : cases)
    EXPECT_EQ(C_human::GetCarAnimId(c.right, c.front, c.big, true, c.out, c.racing), c.want)
        << c.want;
}

TEST_F(HumanAnimTest, NotesOfStepsGripsFadesAndCues) {
  C_mission* m = g_game->GetMission();
  // Footsteps closer than 300 ms count once.
  struct Step {
    uint32_t time;
    uint32_t want_last;
  } steps[] = {{1000, 1000}, {1200, 1000}, {1299, 1000}, {1300, 1300}};
  // Two of the four steps below count, at 1000 and at exactly 300 ms later, so 3 prints left
  // become 1.
  person->anim.footprints_total = 4;
  person->anim.footprints_left = 3;
  for (const Step& s : steps) {
    m->time_ms = s.time;
    // Odd times send note 2 and even ones note 1; the step at 1299 shows that both notes share one
    // timer.
    person->OnAnimNote(s.time % 2 ? 2 : 1);
    EXPECT_EQ(person->anim.last_step_ms, s.want_last) << s.time;
  }
  EXPECT_EQ(person->anim.footprints_left, 1);  // one print a step
  // 26 and 27 switch firing.
  person->OnAnimNote(26);
  EXPECT_EQ(person->weapon.fire_held + person->weapon.fire_behind, 2);
  person->OnAnimNote(27);
  EXPECT_EQ(person->weapon.fire_held + person->weapon.fire_behind, 0);
  // The left hand holds a long gun, lets go, and takes it again.
  person->weapon.weapon_kind = 2;
  person->OnAnimNote(30);
  EXPECT_EQ(person->weapon.hand_dummy_l->GetBoundTarget(), person->weapon.weapon_model);
  person->OnAnimNote(32);
  EXPECT_EQ(person->weapon.hand_dummy_l->GetBoundTarget(), nullptr);
  EXPECT_EQ(person->weapon.weapon_model->GetParent(), person->weapon.gun_joint_l);
  EXPECT_EQ(person->weapon.weapon_detached, 1);
  person->OnAnimNote(33);
  EXPECT_EQ(person->weapon.weapon_model->GetParent(), person->weapon.gun_joint_r);
  EXPECT_EQ(person->weapon.hand_dummy_l->GetBoundTarget(), person->weapon.weapon_model);
  // 53 ends a cross-fade at once.
  C_anim_player& p = person->anim.anim_player;
  p.fading = 1;
  p.fade_rate = -4.0f;
  p.weight0 = 0.6f;
  person->OnAnimNote(53);
  EXPECT_FLOAT_EQ(p.weight0, 0.0f);
  // A person of another type hears no notes.
  C_human plain;
  plain.OnAnimNote(26);
  EXPECT_EQ(plain.weapon.fire_held, 0);
  // The speech cues by suspect level.
  struct Cue {
    uint32_t note;
    int32_t level;
    int32_t line;
  } cues[] = {{95, 1, 152}, {95, 2, 155}, {95, 3, 162}, {96, 1, 153}, {96, 3, 156},
              {97, 2, 157}, {97, 3, 163}, {98, 0, 136}, {95, 0, 0},   {96, 4, 0}};
  for (const Cue& c : cues) EXPECT_EQ(HumanSpeechCueLine(c.note, c.level), c.line) << c.note;
}

// The engine calls the person through its model's "notify" part while the
// model's animation passes a note; SkipToNote jumps to a note's time.
TEST_F(HumanAnimTest, NotesArriveFromTheModelsAnimation) {
  auto* model = static_cast<Y3D_model*>(person->GetFrame());
  Y3D_anim_set* set = driver->CreateAnimSet();
  set->SetLength(1000);
  set->play_mode = 1;
  const int32_t track = set->AddTrack("notify");
  set->Tracks()[static_cast<size_t>(track)].notes = {{100, 26}, {300, 27}, {600, 36}};
  model->SetAnimation(set, 0, 1.0f, 1);
  model->Tick(200);
  EXPECT_EQ(person->weapon.fire_held, 1);
  // The set was put on stage 0 of the model directly, so the person's player has to be told which
  // stage SkipToNote should advance.
  person->anim.anim_player.main_stage = 0;
  person->SkipToNote(36);  // 600 ms on: the note 27 on the way clears firing
  // The tick left the animation at 200 ms, and the note's own time of 600 is added to that, giving
  // 800.
  EXPECT_EQ(model->GetAnimTime(0), 800);
  EXPECT_EQ(person->weapon.fire_held, 0);
  model->StopAnimation(0);
  set->Release();
}

TEST_F(HumanAnimTest, MeleeSwingAndThrowRelease) {
  // 40: the swing test starts from the hit points' places.
  Y3D_frame* tip = AddFrame(Y3DFRAME_DUMMY, "hit1");
  SetFramePos(tip, S_vector(1, 2, 3));
  // The note reads the point's place in the world, which has to be brought up to date after the
  // move.
  tip->Update();
  person->weapon.hit_point_count = 1;
  person->weapon.hit_points[0] = tip;
  person->OnAnimNote(40);
  EXPECT_EQ(person->weapon.melee_active, 1);
  EXPECT_FLOAT_EQ(person->weapon.hit_point_prev[0].z, 3.0f);
  EXPECT_FLOAT_EQ(person->sounds.fire_sound->GetPos().y, 1.3f);
  person->weapon.hit_points[0] = nullptr;
  // 41: a copy of the weapon flies off and the hand is empty.
  person->inventory.hand.item = 15;
  person->weapon.aim_point = S_vector(0, 0, 10);
  // The thrown copy is a new actor at the end of the list, so the count is taken first and the
  // last entry examined.
  const size_t actors = g_actor_list.size();
  person->OnAnimNote(41);
  ASSERT_EQ(g_actor_list.size(), actors + 1);
  C_actor* grenade = g_actor_list.back();
  EXPECT_EQ(grenade->GetType(), kActorGrenade);
  EXPECT_NE(grenade->GetFrame(), person->weapon.weapon_model);
  EXPECT_EQ(person->inventory.hand.item, 0);
  g_game->GetMission()->RemoveActor(grenade);
}

}  // namespace

namespace {

// While an animation is skipped ahead (the car entry past its door opening)
// its notes make no sound: the door slam's sound is not even looked up.
TEST_F(HumanAnimTest, SkippedNotesMakeNoSound) {
  g_game->GetOptions().detail_level2 = 2;
  g_sound_table.Clear();
  g_sound_table.AddEntry("slam", 0);
  S_sound_entry* slam = g_sound_table.GetEntries();
  ASSERT_NE(slam, nullptr);
  // Note 80 finds its sound by this id. The file does not exist, so the first attempt to play it
  // turns enabled to 0, which makes that field show whether a lookup took place.
  slam->id = 185;
  slam->variant_files[0] = "no such slam.wav";
  slam->variant_count = 1;
  slam->param_count = 1;
  slam->enabled = 1;
  g_anim_note_sounds = false;
  person->OnAnimNote(80);
  // The switch is global and must be on again for the second call, which proves that the same note
  // does reach the sound.
  g_anim_note_sounds = true;
  EXPECT_EQ(slam->enabled, 1) << "not played";
  person->OnAnimNote(80);
  EXPECT_EQ(slam->enabled, 0) << "played: its missing file disables the entry";
  g_sound_table.Clear();
}

}  // namespace
