// The AI clusters: clusters.seg files written by the table's own writer (or
// by hand where they are damaged), the pages, and the node and sphere tests.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/framework/actor.h"
#include "game/navigation/ai_clusters.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/debug_print.h"
#include "tests/game/navigation/collision_fixture.h"

namespace {

// Builds cluster records in memory, turns them into the bytes of a clusters.seg file and checks
// what the table reads back. Sub makes one object, Cluster packs objects into a record with a
// matching flags word, and File runs such records through Append and Serialize. The tests load
// those bytes, whole or altered, then examine the records or serialize them again with Bytes.
// Because the table's own writer makes the input, sizes and offsets are also spelled out as
// numbers, so a layout change shared by reader and writer still shows.
S_ai_sub_object Sub(uint32_t kind, S_vector at, float radius) {
  S_ai_sub_object s;
  s.kind = kind;
  s.position = at;
  s.radius = radius;
  return s;
}

// A cluster over the nodes with the objects; the flags word made from them.
C_ai_cluster Cluster(std::vector<uint32_t> nodes, std::vector<S_ai_sub_object> subs,
                     uint32_t shape_kind = 0) {
  // The flags word holds the shape kind in the low four bits, one four-bit object kind per slot
  // from bit 4 up, and the object count from bit 28. Shape 2 with objects of kinds 4 and 8 gives
  // 0x20000842. Six slots fit below the count; a seventh kind would overwrite it.
  C_ai_cluster c;
  c.nodes = std::move(nodes);
  c.flags = shape_kind | static_cast<uint32_t>(subs.size()) << 28;
  for (size_t i = 0; i < subs.size(); ++i) c.flags |= subs[i].kind << (4 + 4 * i);
  c.subs = std::move(subs);
  // A shape kind of size 0 adds no bytes. Otherwise the bytes step by 7 and wrap at 256, so byte
  // 37 is 3 (259 - 256), and a shifted or repeated read would not compare equal.
  if (uint32_t size = AiShapeSize(shape_kind))
    for (uint32_t i = 0; i < size; ++i) c.shape.push_back(static_cast<uint8_t>(i * 7));
  return c;
}

// One cluster of every kind of object, with every field set.
std::vector<C_ai_cluster> EveryKind() {
  S_ai_sub_object spot = Sub(kAiSubActorSpot, {1, 2, 3}, 1.5f);
  std::strcpy(spot.actor_name, "crate_1");
  spot.word_a = 0x52525252;
  S_ai_sub_object passage = Sub(kAiSubPassage, {10, 0, 34}, 2.0f);
  passage.side_dir[0][1] = -1.0f;
  passage.side_dir[1][1] = 1.0f;
  passage.through_dir[1] = -1.0f;
  passage.half_angle = 0.6f;
  passage.word_a = 0x44;
  S_ai_sub_object s4 = Sub(kAiSubSphere4, {-6, 0, 3}, 2.0f);
  s4.word_a = 12;
  s4.word_b = 20;
  S_ai_sub_object s8 = Sub(kAiSubSphere8, {0, 5, 0}, 0.5f);
  // Each byte holds its own index, so a misplaced copy of this block is noticed.
  for (uint8_t i = 0; i < sizeof s8.bytes_12; ++i) s8.bytes_12[i] = i;
  s8.word_a = 40;
  std::vector<C_ai_cluster> out;
  out.push_back(Cluster({1, 4, 9}, {spot, passage}, 1));
  out.push_back(Cluster({2}, {s4, s8}, 2));
  out.push_back(Cluster({}, {passage}, 4));
  // words[1] keeps its default between two marked neighbours, which would expose words written in
  // the wrong order.
  out.back().words[0] = 0xaaaa0001;
  out.back().words[2] = 0xaaaa0003;
  out.back().word4 = 0x40404040;
  return out;
}

// Takes the clusters by value because Append empties the record it is given; the caller's own list
// stays usable afterwards.
std::vector<uint8_t> File(std::vector<C_ai_cluster> clusters) {
  C_ai_clusters table;
  table.Init();
  for (C_ai_cluster& c : clusters) table.Append(c);
  ByteWriter w;
  table.Serialize(w);
  return w.Take();
}

std::vector<uint8_t> Bytes(const C_ai_clusters& table) {
  ByteWriter w;
  table.Serialize(w);
  return w.Take();
}

class AiClustersTest : public fixtures::CollisionTest {
protected:
  void TearDown() override {
    // The global table outlives a single test, so it is emptied here, before the fixture takes
    // down its own state.
    g_ai_clusters.Clear();
    CollisionTest::TearDown();
  }
};

TEST_F(AiClustersTest, LoadThenSerializeGivesBackEveryByte) {
  const std::vector<uint8_t> file = File(EveryKind());
  // After the 16-byte magic and 4-byte count, each cluster is a 24-byte header, 4 bytes per node,
  // its shape and its objects. The three take 188, 148 and 96 bytes, 452 in all with the file's
  // head.
  ASSERT_EQ(file.size(), 16 + 4 + (24 + 12 + 40 + 112) + (24 + 4 + 52 + 68) + (24 + 16 + 56));
  C_ai_clusters t;
  ASSERT_TRUE(t.LoadBytes(file, "clusters.seg"));
  EXPECT_EQ(t.GetCount(), 3u);
  EXPECT_EQ(Bytes(t), file);

  C_ai_cluster* c = t.GetCluster(0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->nodes, (std::vector<uint32_t>{1, 4, 9}));
  EXPECT_EQ(c->GetSubCount(), 2u);
  uint32_t kind = 0;
  S_ai_sub_object* sub = nullptr;
  c->GetSub(0, kind, sub);
  ASSERT_EQ(kind, kAiSubActorSpot);
  ASSERT_NE(sub, nullptr);
  EXPECT_STREQ(sub->actor_name, "crate_1");
  EXPECT_EQ(sub->position, S_vector(1, 2, 3));
  EXPECT_EQ(sub->radius, 1.5f);
  c->GetSub(1, kind, sub);
  ASSERT_EQ(kind, kAiSubPassage);
  EXPECT_EQ(sub->through_dir[1], -1.0f);
  EXPECT_EQ(sub->half_angle, 0.6f);
  const std::vector<uint8_t>* shape = nullptr;
  c->GetShape(kind, shape);
  EXPECT_EQ(kind, 1u);
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->size(), 40u);
  EXPECT_EQ(t.GetCluster(2)->word4, 0x40404040u);

  // The words the loader clears, and the cached actor, are written as 0.
  std::vector<uint8_t> dirty = file;
  // Start of the first cluster's objects: past the file head, the cluster header, three nodes and
  // the 40-byte shape, which is 96. The spot takes 56 bytes, so the passage begins at 152.
  const size_t spot = 16 + 4 + 24 + 12 + 40;
  const size_t passage = spot + 56;
  for (size_t at : {spot + 44, passage + 48, passage + 52}) dirty[at] = 0x77;
  ASSERT_TRUE(t.LoadBytes(dirty, "clusters.seg"));
  EXPECT_EQ(Bytes(t), file);
}

TEST_F(AiClustersTest, TheMagicIsComparedAsTextIgnoringCase) {
  const std::vector<uint8_t> file = File(EveryKind());
  const struct {
    const char* magic;  // 16 bytes
    bool loads;
  } cases[] = {
      {"aiseg-v1.1-VUTE\0", true},   {"AISEG-V1.1-VUTE\0", true}, {"AISEG-V1.2-VUTE\0", false},
      {"AISEG-V1.1-VUTEX", false},  // no terminator within the 16 bytes
      {"AISEG-V1.1-VUT\0\0", false},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = file;
    // Only the magic is replaced, so a refusal can come from nothing else. A refused table still
    // has one page but no clusters.
    std::memcpy(bytes.data(), c.magic, 16);
    C_ai_clusters t;
    EXPECT_EQ(t.LoadBytes(bytes, "x"), c.loads) << c.magic;
    EXPECT_EQ(t.GetCount(), c.loads ? 3u : 0u) << c.magic;
    EXPECT_EQ(t.GetPageCount(), 1u) << c.magic;
  }
  C_ai_clusters t;
  EXPECT_FALSE(t.LoadFile("missions\\test\\clusters.seg"));  // no file
  EXPECT_EQ(t.GetPageCount(), 1u);
  EXPECT_EQ(t.GetCluster(0), nullptr);
}

TEST_F(AiClustersTest, ClustersFillPagesOfFour) {
  std::vector<C_ai_cluster> five;
  // Each cluster's only node is its own index, which shows whether GetCluster picked the right
  // page and slot.
  for (uint32_t i = 0; i < 5; ++i) five.push_back(Cluster({i}, {Sub(kAiSubSphere4, {0, 0, 0}, 1)}));
  C_ai_clusters t;
  ASSERT_TRUE(t.LoadBytes(File(five), "x"));
  EXPECT_EQ(t.GetCount(), 5u);
  EXPECT_EQ(t.GetPageCount(), 2u);
  for (uint32_t i = 0; i < 5; ++i) {
    ASSERT_NE(t.GetCluster(i), nullptr) << i;
    EXPECT_EQ(t.GetCluster(i)->nodes, std::vector<uint32_t>{i});
  }
  // Indexes 5 to 7 fall in the second page's unused slots and 8 would start a third page; both
  // must give null, so the check has to go by the count and not by the pages.
  for (uint32_t i : {5u, 6u, 7u, 8u, 400u}) EXPECT_EQ(t.GetCluster(i), nullptr) << i;
  t.Clear();
  EXPECT_EQ(t.GetCount(), 0u);
  EXPECT_EQ(t.GetCluster(0), nullptr);
  // Append gives up the work record's objects.
  C_ai_cluster work = Cluster({3}, {Sub(kAiSubSphere8, {0, 0, 0}, 1)}, 4);
  t.Append(work);
  EXPECT_EQ(work.flags, 0u);
  EXPECT_TRUE(work.nodes.empty() && work.subs.empty() && work.shape.empty());
  EXPECT_EQ(t.GetCount(), 1u);
}

TEST(AiCluster, ContainsNodeSearchesTheSortedList) {
  const struct {
    std::vector<uint32_t> list;
    uint32_t node;
    bool found;
  } cases[] = {
      {{7}, 7, true},
      {{7}, 6, false},
      {{2, 5, 9}, 5, true},
      {{2, 5, 9}, 9, true},
      {{2, 5, 9}, 2, true},
      {{2, 5, 9}, 4, false},
      {{2, 5, 9}, 10, false},
      {{2, 5, 9}, 0, false},
      {{1, 3, 5, 7, 9, 11}, 7, true},
      {{1, 3, 5, 7, 9, 11}, 8, false},
      {{9, 5, 2, 7, 1, 8, 3}, 4, false},  // unsorted: an answer, and an end
  };
  for (const auto& c : cases) {
    C_ai_cluster cl;
    cl.nodes = c.list;
    // Both bounds are inclusive positions, hence size - 1; a one-node list is searched from 0 to
    // 0.
    EXPECT_EQ(cl.ContainsNode(c.node, 0, static_cast<uint32_t>(c.list.size() - 1)), c.found)
        << c.node << " in " << c.list.size();
  }
  C_ai_cluster empty;
  // Even position 0 lies past the end of an empty list, so the bounds must be checked before the
  // first read.
  EXPECT_FALSE(empty.ContainsNode(0, 0, 0));
  C_ai_cluster one;
  one.nodes = {4};
  // Node 4 is in the list at position 0, yet the answer is false: a range reaching past the list
  // is refused, not trimmed to fit.
  EXPECT_FALSE(one.ContainsNode(4, 0, 3));  // positions past the list
}

// The objects stand far enough apart that each point tests one radius. A point exactly on a sphere
// counts as inside: (0, 7, 0) is 3 from the third object, whose radius is 3, while (0, 6.9, 0) is
// 3.1 away.
TEST(AiCluster, IsInsideTakesEachKindsRadius) {
  C_ai_clusters t;
  S_ai_sub_object spot = Sub(kAiSubActorSpot, {0, 0, 0}, 1.0f);
  C_ai_cluster c =
      Cluster({}, {spot, Sub(kAiSubPassage, {10, 0, 0}, 2.0f), Sub(kAiSubSphere4, {0, 10, 0}, 3.0f),
                   Sub(kAiSubSphere8, {0, 0, 10}, 4.0f)});
  ASSERT_TRUE(t.LoadBytes(File({c}), "x"));
  const C_ai_cluster* read = t.GetCluster(0);
  const struct {
    S_vector p;
    bool inside;
  } cases[] = {
      {{0, 1, 0}, true},  // on the spot's sphere
      {{0, 1.01f, 0}, false}, {{12, 0, 0}, true}, {{12.1f, 0, 0}, false}, {{0, 7, 0}, true},
      {{0, 6.9f, 0}, false},  {{0, 0, 6}, true},  {{0, 0, 5.9f}, false},
  };
  for (const auto& k : cases) EXPECT_EQ(read->IsInside(k.p), k.inside) << k.p.x << k.p.y << k.p.z;

  // No objects (the shape alone keeps the record), or objects of an unknown
  // kind, which take no bytes: nothing is inside.
  C_ai_cluster bare = Cluster({1}, {}, 2);
  C_ai_cluster odd = Cluster({2}, {Sub(3, {0, 0, 0}, 0)});
  ASSERT_TRUE(t.LoadBytes(File({bare, odd, c}), "x"));
  ASSERT_EQ(t.GetCount(), 3u);
  EXPECT_EQ(t.GetCluster(0)->GetSubCount(), 0u);
  EXPECT_FALSE(t.GetCluster(0)->IsInside({0, 0, 0}));
  uint32_t kind = 0;
  // Starts out non-null so that the null expected below proves GetSub wrote to it.
  S_ai_sub_object* sub = &spot;
  t.GetCluster(1)->GetSub(0, kind, sub);
  EXPECT_EQ(kind, 3u);
  EXPECT_EQ(sub, nullptr);
  EXPECT_FALSE(t.GetCluster(1)->IsInside({0, 0, 0}));
  EXPECT_TRUE(t.GetCluster(2)->IsInside({0, 0, 0}));  // read from where the odd one stopped
}

TEST_F(AiClustersTest, AFileCutShortKeepsTheClustersReadWhole) {
  const std::vector<uint8_t> file = File(EveryKind());
  // The offsets where each cluster ends: 208, 356 and 452. A cut at 355 keeps one cluster and a
  // cut at 356 keeps two.
  const size_t ends[] = {16 + 4 + 188, 16 + 4 + 188 + 148, file.size()};
  for (size_t cut = 0; cut < file.size(); ++cut) {
    C_ai_clusters t;
    const bool magic = cut >= 16;
    // LoadBytes reports only whether the magic was accepted. A file cut at 16 to 19 bytes lacks a
    // full cluster count but still loads, with no clusters.
    EXPECT_EQ(t.LoadBytes(std::vector<uint8_t>(file.begin(), file.begin() + cut), "x"), magic);
    uint32_t whole = 0;
    for (size_t end : ends) whole += cut >= end;
    EXPECT_EQ(t.GetCount(), whole) << cut;
  }
  // Counts beyond the data, and a seventh object, end the reading there.
  auto with_u32 = [&](size_t at, uint32_t v) {
    // Patches a fresh copy of the file, low byte first, so each case carries a single damaged
    // word.
    std::vector<uint8_t> b = file;
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    return b;
  };
  const size_t second = 16 + 4 + 188;
  // The node count sits 20 bytes into the cluster header. 0x40000000 nodes of 4 bytes make 2 to
  // the power 32, which wraps to 0 in 32 bits, so a size check done in that width would let it
  // through. Damage in the second cluster also ends the reading of the sound third one.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    uint32_t kept;
  } cases[] = {
      {"a cluster count beyond the data", with_u32(16, 0xffffffffu), 3},
      {"a node count beyond the data", with_u32(second + 20, 0x40000000u), 1},
      {"nine objects", with_u32(second, 0x90000000u | 0x842), 1},
  };
  for (const auto& c : cases) {
    C_ai_clusters t;
    debug_log::Clear();
    EXPECT_TRUE(t.LoadBytes(c.bytes, "x")) << c.what;
    EXPECT_EQ(t.GetCount(), c.kept) << c.what;
    EXPECT_TRUE(debug_log::Contains("cut short or damaged")) << c.what;
  }
}

TEST_F(AiClustersTest, ANameFillingItsFieldIsEndedAndAForgottenActorLetGo) {
  std::vector<C_ai_cluster> clusters = EveryKind();
  // Fills the name with no terminator, so the loader has to supply one beyond the last stored
  // character; the full length must survive.
  std::memset(clusters[0].subs[0].actor_name, 'n', kAiActorNameSize);
  const std::vector<uint8_t> file = File(clusters);
  // This path differs from the logged one in case and slashes, and Load must still find the file.
  data_.Write("missions/test/clusters.seg",
              std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
  g_game->SetMissionName("test");
  debug_log::Clear();
  ASSERT_TRUE(g_ai_clusters.Load());
  EXPECT_TRUE(debug_log::Contains("C_ai_clusters::Load(Missions\\test\\clusters.seg): 3 clusters"));
  uint32_t kind = 0;
  S_ai_sub_object* spot = nullptr;
  g_ai_clusters.GetCluster(0)->GetSub(0, kind, spot);
  ASSERT_NE(spot, nullptr);
  EXPECT_EQ(std::string(spot->actor_name), std::string(kAiActorNameSize, 'n'));

  // The spot's actor, once found, is let go when the actor goes.
  C_actor actor, other;
  // ForgetActor is not handed a table, so the spot has to belong to g_ai_clusters for this to
  // work. Forgetting another actor first shows that the pointer is matched, not simply cleared.
  spot->actor = &actor;
  mission->ForgetActor(&other, false);
  EXPECT_EQ(spot->actor, &actor);
  mission->ForgetActor(&actor, false);
  EXPECT_EQ(spot->actor, nullptr);
}

}  // namespace
