// AI groups: alarms reach the other members a second late and only once per
// source, forgotten members take their emptied groups with them, released
// actors are switched off beyond 150 m of the camera, and the groups come
// back from a save by name.
#include "game/ai/ai_group_manager.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/ai/enemy.h"
#include "platform/bytes.h"
#include "platform/y3d_light.h"
#include "platform/y3d_scene.h"
#include "tests/game/ai/enemy_mission_fixture.h"

namespace {

// Runs the group manager on a mission with three people 2 m apart along x and an attacker 30 m off
// along z. A fresh, empty group is made before each test, and only its id is kept: group() looks
// it up again on every call, so tests can go on using it after a load or a reset has rebuilt the
// groups. Time passes only through Advance, and an alarm counts as delivered once the receiver's
// perception memory holds it.
class AiGroupTest : public fixtures::EnemyMissionTest {
protected:
  void SetUp() override {
    EnemyMissionTest::SetUp();
    for (int i = 0; i < 3; ++i) people.push_back(Enemy(S_vector(2.0f * i, 0, 0)));
    attacker = Enemy(S_vector(0, 0, 30));
    id = groups().NewGroup();
  }
  C_ai_group_manager& groups() { return mission->ai_groups; }
  // The lookup gives null for an id that is gone, so id must name a living group here.
  S_ai_group& group() { return *groups().FindGroup(id); }
  // The alarm the member remembers about the attacker (0: none).
  float Alarm(C_enemy* e) {
    const S_ai_memory_entry* m = e->perception.memory.Find(attacker);
    return m ? m->alarm : 0.0f;
  }
  void Advance(uint32_t ms) {
    // The clock moves first, so that the update judges due alarms by the new time.
    mission->time_ms += ms;
    groups().Update();
  }

  std::vector<C_enemy*> people;
  C_enemy* attacker = nullptr;
  int32_t id = 0;
};

TEST_F(AiGroupTest, AnAlarmReachesTheOthersASecondLateAndOnlyOncePerSource) {
  group().AddMember(people[0], 0);
  group().AddMember(people[1], 0);
  group().AddMember(people[2], kGroupMemberDeaf);
  EXPECT_EQ(people[1]->state.group_id, id);
  group().Alarm(people[0], attacker, 50.0f);
  Advance(500);
  group().Alarm(people[0], attacker, 50.0f);
  // Both alarms are queued although they name the same source; the repeat is dropped only when it
  // falls due.
  EXPECT_EQ(group().pending.size(), 2u);
  EXPECT_EQ(Alarm(people[1]), 0.0f) << "not before its second";
  // This is 1001 ms after the first alarm but only 501 ms after the second, so just the first is
  // delivered.
  Advance(501);
  EXPECT_EQ(Alarm(people[1]), 50.0f);
  EXPECT_EQ(Alarm(people[0]), 0.0f) << "the reporter is not told";
  EXPECT_EQ(Alarm(people[2]), 0.0f) << "a deaf member hears nothing";
  Advance(1000);
  EXPECT_EQ(Alarm(people[1]), 50.0f) << "the second alarm about a known source is dropped";
  EXPECT_TRUE(group().pending.empty());
}

TEST_F(AiGroupTest, AlarmsThatNeverArrive) {
  struct Case {
    const char* name;
    int32_t reporter_mode;
    bool reporter_dies;
    bool member_joins;
  } cases[] = {
      {"a member that may not raise alarms", kGroupMemberNoAlarms, false, false},
      {"a reporter dead before the alarm falls due", 0, true, false},
      {"a member joining drops what is pending", 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The people outlive the groups, so life and memory are reset too; otherwise one case would
    // leak into the next.
    groups().GameDone();
    id = groups().NewGroup();
    people[0]->alive = 1;
    people[1]->perception.memory.Clear();
    group().AddMember(people[0], c.reporter_mode);
    group().AddMember(people[1], 0);
    group().Alarm(people[0], attacker, 50.0f);
    // The death comes after the alarm was raised, so the reporter's life has to count at delivery.
    if (c.reporter_dies) people[0]->alive = 0;
    if (c.member_joins) group().AddMember(people[2], 0);
    // 1500 ms is well past the one-second delay, so a zero means the alarm was dropped and not
    // merely late.
    Advance(1500);
    EXPECT_EQ(Alarm(people[1]), 0.0f);
  }
  people[0]->alive = 1;
}

// A member asks the group about an actor it lost: a fellow member that sees
// it hands over where it is; a deaf member may not ask.
TEST_F(AiGroupTest, AFellowMemberThatSeesTheActorReportsIt) {
  group().AddMember(people[0], 0);
  group().AddMember(people[1], 0);
  group().AddMember(people[2], kGroupMemberDeaf);
  EXPECT_FALSE(group().ReportContact(people[0], attacker)) << "nobody sees it";
  // The sighting is written straight into the senses, so the test does not depend on people[1]
  // really looking that way.
  people[1]->perception.senses.seen[0] = {mission->time_ms, mission->time_ms, kSenseNew, attacker,
                                          1.0f, 0.0f};
  // Asked while a witness exists, so the refusal comes from the deaf mode and not from a lack of
  // sightings.
  EXPECT_FALSE(group().ReportContact(people[2], attacker));
  ASSERT_TRUE(group().ReportContact(people[0], attacker));
  S_vector at;
  ASSERT_TRUE(people[0]->perception.senses.GetContact(attacker, &at, nullptr, nullptr, nullptr));
  EXPECT_EQ(at.z, 30.0f);
}

// One forget can empty several groups: all of them go, and ids are not reused.
TEST_F(AiGroupTest, ForgettingTheLastMemberRemovesEveryGroupItEmptied) {
  const int32_t second = groups().NewGroup();
  group().AddMember(people[0], 0);
  groups().FindGroup(second)->AddMember(people[0], 0);
  const int32_t third = groups().NewGroup();
  groups().FindGroup(third)->AddMember(people[1], 0);
  // This group keeps its own member and must survive; only its alarm about people[0] has to go.
  groups().FindGroup(third)->Alarm(people[1], people[0], 1.0f);
  groups().ForgetActor(people[0]);
  EXPECT_EQ(groups().FindGroup(id), nullptr);
  EXPECT_EQ(groups().FindGroup(second), nullptr);
  ASSERT_NE(groups().FindGroup(third), nullptr);
  EXPECT_TRUE(groups().FindGroup(third)->pending.empty()) << "an alarm about the actor goes too";
  EXPECT_EQ(groups().NewGroup(), third + 1);
}

TEST_F(AiGroupTest, ReleasedActorsAreSwitchedOffBeyond150Metres) {
  auto* camera = static_cast<Y3D_camera*>(AddFrame(Y3DFRAME_CAMERA, "release_cam"));
  scene->SetCamera(camera);
  C_enemy* near = Enemy(S_vector(149, 0, 0));
  C_enemy* far = Enemy(S_vector(151, 0, 0));
  groups().AddToRelease(near);
  groups().AddToRelease(far);
  groups().Update();
  // The near actor stays listed, so a later update can still switch it off; the far one leaves the
  // list once it is switched off.
  EXPECT_EQ(groups().release_list, std::vector<C_actor*>{near});
  EXPECT_EQ(far->GetMode(), 2);
  EXPECT_NE(near->GetMode(), 2);
  scene->SetCamera(nullptr);
}

TEST_F(AiGroupTest, GroupsComeBackFromASaveByName) {
  group().AddMember(people[0], 0);
  group().AddMember(people[1], kGroupMemberNoAlarms);
  // This word, the alarmed list and the release list are filled so that the byte comparison below
  // covers them as well.
  group().words[1] = 9;
  group().alarmed.push_back(attacker);
  groups().AddToRelease(people[2]);
  ByteWriter out;
  ASSERT_TRUE(groups().Save(out));
  ASSERT_EQ(static_cast<int32_t>(out.Size()), groups().GetSaveSize());
  const std::vector<uint8_t> blob = out.Data();

  ByteReader in(blob.data(), blob.size());
  ASSERT_TRUE(groups().Load(in));
  ByteWriter again;
  groups().Save(again);
  EXPECT_EQ(again.Data(), blob);
  EXPECT_EQ(groups().NewGroup(), id + 1) << "the counter is saved";

  // A member whose frame is gone is dropped; the rest stays.
  people[1]->GetFrame()->SetName("renamed");
  // The blob still holds the old name, so the lookup of people[1] fails while people[0] is found.
  ByteReader in2(blob.data(), blob.size());
  ASSERT_TRUE(groups().Load(in2));
  ASSERT_EQ(group().members.size(), 1u);
  EXPECT_EQ(group().members[0].actor, people[0]);
  EXPECT_EQ(group().words[1], 9);

  // Counts that lie load nothing.
  for (size_t at : {size_t{4}, size_t{24}}) {
    std::vector<uint8_t> bad = blob;
    // Sets the top byte of a little-endian 32-bit count, making it at least 0x7f000000: far more
    // than the blob can hold, yet still positive if read as signed.
    bad[at + 3] = 0x7f;
    ByteReader in3(bad.data(), bad.size());
    EXPECT_FALSE(groups().Load(in3)) << "count at " << at;
    // A failed load leaves no groups at all, neither those from before nor a partly read set.
    EXPECT_TRUE(groups().groups.empty());
  }
}

}  // namespace
