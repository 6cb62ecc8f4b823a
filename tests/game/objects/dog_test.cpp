// The dog: whether it sees and chases the player (a wall built by the test
// between or behind), the bite that misses one time in three, blows from cars
// and trains, blood drops, its parameters and its save block.
#include <gtest/gtest.h>

#include <vector>

#include "game/framework/resource_cache.h"
#include "game/objects/dog.h"
#include "game/objects/dropped_item.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/random.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_writer.h"
#include "tests/game/navigation/collision_fixture.h"
#include "tests/game/objects/walk_fixture.h"
#include "tests/support/hit_recorder.h"

namespace {

// Drives dogs by hand through decisions, bites, injuries and saving, on a walled floor with a
// chain of walk nodes, and checks the state, health and counters they end in. Tests get their
// working dogs from the fixture's helper, which starts them and keeps them until teardown, so dogs
// from earlier cases of a loop still exist in later ones. One hit-recording actor plays the
// player: the mission points to it, moving it changes what a dog can see, and the blows it logs
// show which bites landed. The tests step time themselves through Update and UpdateLate.
class DogTest : public fixtures::CollisionTest {
protected:
  void SetUp() override {
    CollisionTest::SetUp();
    // A floor, and a wall across the dog's front 5 m north of it.
    fixtures::TreeKlzBuilder b;
    b.Floor(-50, -50, 50, 50, 0);
    // The wall spans x from -20 to 20 and is 3 m high, so the straight line from the origin to a
    // player at z = 10 crosses it, while a line to a negative z does not.
    b.AddBox({-20, 0, 4.8f}, {20, 3, 5.2f});
    Load(b.Bytes(5, 10));
    // Nodes of the dog's kind north and south of it along x = 0.
    std::vector<walk_fixture::S_node> nodes;
    std::vector<std::pair<int, int>> links;
    for (int i = 0; i < 9; ++i) {
      // z runs from -20 at i = 0 to 20 at i = 8, so the node of i = 4 lies at the origin, where
      // the dogs start.
      nodes.push_back({0.001f * static_cast<float>(i), 0, -20.0f + 5.0f * static_cast<float>(i), 2,
                       static_cast<uint16_t>(i + 1)});
      if (i > 0) links.emplace_back(i - 1, i);
    }
    walk_fixture::Build(nodes, links);
    mission->player = &player_;
  }
  // The mission's pointer is cleared first because player_ belongs to the fixture. The dogs then
  // end and are deleted before the base class takes down what they were started in.
  void TearDown() override {
    mission->player = nullptr;
    for (C_dog* d : dogs_) {
      d->GameDone();
      delete d;
    }
    // The graph lives outside the fixture, so its nodes would otherwise carry over into the next
    // test.
    walk_fixture::Graph().Clear();
    CollisionTest::TearDown();
  }
  // A dog at the origin facing north.
  C_dog* Dog(uint8_t aggressive = 1) {
    Y3D_frame* model = AddFrame(Y3DFRAME_MODEL, ("dog" + std::to_string(dogs_.size())).c_str());
    model->Update();
    auto* d = new C_dog;
    // Set before GameInit, so the dog already starts with this temper.
    d->params.aggressive = aggressive;
    EXPECT_TRUE(d->SetFrame(model));
    d->GameInit();
    dogs_.push_back(d);
    return d;
  }
  fixtures::HitRecorder player_;
  std::vector<C_dog*> dogs_;
};

// Each case gets a new dog and a single decision, so no frames run. The last player, 30 m away, is
// past the default sight range of 20 m. Giving up must also leave the target null.
TEST_F(DogTest, ItChasesThePlayerItSeesAndGoesWhereAHiddenTargetWas) {
  struct Case {
    const char* name;
    S_vector player;
    bool had_target;
    int32_t state;  // -1: it gives up and wanders, barks or sits
  } cases[] = {
      {"near, at once", {0, 0, -3}, false, kDogChase},
      // The wall stands behind the dog: the player is in plain sight.
      {"seen in the open", {0, 0, -10}, false, kDogChase},
      {"behind the wall, known", {0, 0, 10}, true, kDogGoToLastSeen},
      {"behind the wall", {0, 0, 10}, false, -1},
      {"beyond the sight range", {0, 0, -30}, false, -1},
  };
  for (const Case& c : cases) {
    C_dog* d = Dog();
    player_.SetPos(c.player);
    d->target = c.had_target ? &player_ : nullptr;
    const bool chases = d->DecideAttack();
    if (c.state >= 0) {
      EXPECT_EQ(d->state, c.state) << c.name;
      EXPECT_TRUE(chases) << c.name;
    } else {
      EXPECT_FALSE(chases) << c.name;
      EXPECT_LE(d->state, kDogSitDown) << c.name;
      EXPECT_EQ(d->target, nullptr) << c.name;
    }
  }
}

TEST_F(DogTest, ACalmDogIgnoresThePlayerUntilItIsHit) {
  player_.SetPos({0, 0, -3});
  C_dog* calm = Dog(0);
  // 100 frames of 40 ms give the calm dog 4 s beside a player only 3 m away.
  for (int i = 0; i < 100; ++i) {
    calm->Update(40);
    calm->UpdateLate(40);
  }
  EXPECT_NE(calm->state, kDogChase);
  // The blow names the player as its source, and that is whom the dog takes as its target.
  calm->Hit(kHitBlow, nullptr, nullptr, nullptr, 10.0f, &player_, 0, nullptr);
  EXPECT_EQ(calm->provoked, 1);
  EXPECT_EQ(calm->target, &player_);
  int frames = 0;
  while (calm->state != kDogChase && frames < 200) {
    calm->Update(40);
    calm->UpdateLate(40);
    ++frames;
  }
  EXPECT_EQ(calm->state, kDogChase);
  // Chasing, it runs up to the player and bites.
  while (calm->bites == 0 && frames < 400) {
    calm->Update(40);
    calm->UpdateLate(40);
    ++frames;
  }
  EXPECT_GT(calm->bites, 0);
  EXPECT_LT((calm->GetPos() - player_.GetPos()).Length(), kDogBiteReach + 0.5f);
}

TEST_F(DogTest, OneBiteInThreeMisses) {
  C_dog* d = Dog();
  // A fixed seed makes the run of hits and misses the same every time.
  d->rand_seed = 11;
  player_.SetPos({0, 0, 1});
  d->target = &player_;
  const int bites = 300;
  for (int i = 0; i < bites; ++i) {
    // Putting the dog back to turning, with the goal on the player, makes each single Update one
    // new bite.
    d->state = kDogTurnToBite;
    d->goal = player_.GetPos();
    d->Update(40);
    ASSERT_EQ(d->state, kDogBite);
    EXPECT_EQ(d->requested_anim, kDogAnimAttack);
  }
  const int hits = static_cast<int>(player_.hits.size());
  // Two in three of 300 bites is 200 hits; the bounds of 150 and 250 leave room for chance.
  EXPECT_GT(hits, bites / 2);
  EXPECT_LT(hits, bites * 5 / 6);
  EXPECT_EQ(player_.hits[0].kind, 4);
  EXPECT_EQ(player_.hits[0].amount, d->params.bite_damage);
}

TEST_F(DogTest, CarsAndTrainsTakeAHundredHealthAndADyingDogIsLeftAlone) {
  C_actor car, train, person;
  car.type = kActorCar;
  train.type = kActorRailway;
  person.type = kActorHuman;
  struct Case {
    C_actor* other;
    float health_before;
    bool counts;
    int32_t state;
  } cases[] = {
      {&car, 200.0f, true, kDogHurt},
      {&train, 100.0f, true, kDogDying},
      {&person, 100.0f, false, kDogInitial},
  };
  // A counted contact takes 100: 200 falls to 100 and the dog is hurt, 100 falls to 0 and it is
  // dying. The person's contact changes nothing.
  for (const Case& c : cases) {
    C_dog* d = Dog();
    d->health = c.health_before;
    const S_vector zero(0, 0, 0);
    EXPECT_EQ(d->OnContact(c.other, zero, zero, zero, 1000.0f, 0), c.counts);
    EXPECT_EQ(d->health, c.counts ? c.health_before - 100.0f : c.health_before);
    EXPECT_EQ(d->state, c.state);
  }
  // The dying dog neither looks for the player nor snaps to the ground.
  C_dog* dying = dogs_[1];
  player_.SetPos({0, 0, -3});
  dying->SetPos({0, 0.5f, 0});
  for (int i = 0; i < 3; ++i) dying->UpdateLate(1000);
  EXPECT_EQ(dying->state, kDogDying);
  EXPECT_EQ(dying->GetPos().y, 0.5f);
  // Its death runs out: it leaves the tick lists and the collision world.
  dying->Update(40);
  EXPECT_EQ(dying->GetMode(), kModeHeld);
  EXPECT_EQ(dying->volumes_in, 0);
}

TEST_F(DogTest, NoMoreThanNineBloodDrops) {
  g_game->GetOptions().detail_level1 = 2;
  C_dog* d = Dog();
  // Enough health that twelve bullets cannot kill the dog before the limit on drops is reached.
  d->health = 1e6f;
  const int before = mission->drops.Count();
  const S_vector dir(1, 0, 0);
  for (int i = 0; i < 12; ++i) d->Hit(kHitBullet, &dir, nullptr, nullptr, 1.0f, nullptr, 0, nullptr);
  EXPECT_EQ(mission->drops.Count() - before, 9);
  EXPECT_EQ(d->blood_drops, kDogMaxBloodDrops);
}

TEST_F(DogTest, ABlastTakesTheHeadOffAsAFallingItem) {
  Y3D_writer w("model");
  w.Root().Frame("dummy", "skull").Pos({0, 0, 0});
  data_.Write("models/hlavapsa.y3d", w.Text());
  g_model_cache.AddDir("models");
  C_dog* d = Dog();
  Y3D_frame* head = AddFrame(Y3DFRAME_DUMMY, "f", d->GetFrame());
  SetFramePos(head, {0, 0.6f, 0.4f});
  head->Update();
  const S_vector blast(0, 0, 1);
  const size_t before = mission->registered_actors.size();
  d->Hit(kHitExplosion, &blast, nullptr, nullptr, 30.0f, nullptr, 0, nullptr);
  ASSERT_EQ(mission->registered_actors.size(), before + 1);
  // The new item was added at the end of the list, as the count above has just shown.
  C_dropped_item* item = AsDroppedItem(mission->registered_actors.back());
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->item.item, 0x20);
  EXPECT_GT(item->velocity.z, 4.0f);
  // The head's frame stays in the model, shrunk to a hundredth.
  EXPECT_NEAR(head->scale.x, 0.01f, 1e-6f);
  EXPECT_EQ(d->state, kDogHurt);
  // A second blast finds no head to take.
  d->Hit(kHitExplosion, &blast, nullptr, nullptr, 30.0f, nullptr, 0, nullptr);
  EXPECT_EQ(mission->registered_actors.size(), before + 1);
  // The item leaves the mission's list before it is released, so the list keeps no pointer to it.
  mission->RemoveActor(item);
  item->GameDone();
  item->Release();
}

TEST_F(DogTest, ParametersAndSaveBlocksRoundTrip) {
  C_dog a;
  a.params.sight_range = 12.0f;
  a.params.aggressive = 0;
  a.params.sound_ids[4] = 3;
  const std::vector<uint8_t> chunk = a.ChunkBytes();
  ASSERT_EQ(chunk.size(), kDogChunkSize);
  C_dog b;
  b.ReadChunkBytes(chunk.data(), chunk.size());
  EXPECT_EQ(b.ChunkBytes(), chunk);
  C_dog c;
  // Fields are read as far as the bytes go: the sound ids lie within the first 41, while sight
  // range and temper lie beyond and keep their defaults.
  c.ReadChunkBytes(chunk.data(), 41);  // up to the bite damage
  EXPECT_EQ(c.params.sound_ids[4], 3u);
  EXPECT_EQ(c.params.sight_range, 20.0f);
  EXPECT_EQ(c.params.aggressive, 1);

  C_dog* d = Dog();
  for (int i = 0; i < 20; ++i) {
    d->Update(40);
    d->UpdateLate(40);
  }
  d->health = 55.0f;
  d->blood_drops = 4;
  ByteWriter out;
  ASSERT_TRUE(d->SaveToBuffer(out));
  const std::vector<uint8_t> blob = out.Data();
  ASSERT_EQ(static_cast<int32_t>(blob.size()), d->GetSaveSize());
  // The dog's own block is the last kDogSaveSize bytes, after what its base writes, so offsets
  // count from here.
  const size_t base = blob.size() - kDogSaveSize;
  EXPECT_EQ(blob[base], kDogSaveVersion);
  for (size_t i : {1u, 2u, 3u, 73u, 74u, 75u}) EXPECT_EQ(blob[base + i], 0) << i;
  C_dog* e = Dog();
  ByteReader in(blob.data(), blob.size());
  ASSERT_TRUE(e->LoadFromBuffer(in));
  EXPECT_EQ(e->state, d->state);
  EXPECT_EQ(e->health, 55.0f);
  EXPECT_EQ(e->blood_drops, 4);
  EXPECT_EQ(e->current_node, d->current_node);
  EXPECT_EQ(e->previous_node, d->previous_node);
  EXPECT_NEAR(e->GetPos().z, d->GetPos().z, 1e-4f);

  // A dead dog comes back lying dead, out of the tick lists.
  std::vector<uint8_t> dead = blob;
  // Offset 64 holds the state; changing it alone turns the saved live dog into a dead one.
  dead[base + 64] = kDogDying;
  C_dog* f = Dog();
  ByteReader din(dead.data(), dead.size());
  ASSERT_TRUE(f->LoadFromBuffer(din));
  EXPECT_EQ(f->state, kDogDying);
  EXPECT_EQ(f->GetMode(), kModeHeld);
  EXPECT_EQ(f->volumes_in, 0);

  // Damaged blocks: another version, cut short; a node beyond the graph is none.
  struct Case {
    const char* name;
    size_t at;
    uint8_t value;
    size_t size;
    bool loads;
  } cases[] = {
      {"version", base, 5, blob.size(), false},
      {"cut", base, kDogSaveVersion, blob.size() - 1, false},
      {"node", base + 92, 250, blob.size(), true},
  };
  for (const Case& k : cases) {
    std::vector<uint8_t> bad = blob;
    bad[k.at] = k.value;
    bad.resize(k.size);
    C_dog* r = Dog();
    ByteReader rin(bad.data(), bad.size());
    EXPECT_EQ(r->LoadFromBuffer(rin), k.loads) << k.name;
  }
}

}  // namespace
