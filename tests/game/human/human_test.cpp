// The person as a whole: binding, mission start and end, modes and volumes,
// the tracker and the trail, and the references it lets go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/framework/resource_cache.h"
#include "game/human/anim_table.h"
#include "game/human/human.h"
#include "game/human/motion_cache.h"
#include "game/human/player.h"
#include "game/navigation/ai_clusters.h"
#include "game/navigation/walk_graph.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "platform/random.h"
#include "platform/y3d.h"
#include "platform/y3d_writer.h"
#include "tests/game/navigation/collision_fixture.h"
#include "tests/support/tck_builder.h"

namespace {

// Runs C_human on a small collision tree and calls its start and end, volume, tracker, trail,
// animation and death methods directly instead of ticking a mission. The tree is a 40 by 40 m
// floor at y 0 with a half metre step on it. Person() binds a fresh model before it calls
// GameInit, because the joints, emitters and volumes are made from that model. The people list
// owns what Person() makes, and TearDown ends and releases each one. Tests that end or park a
// listed person early start it again, so TearDown meets a started one.
class HumanTest : public fixtures::CollisionTest {
protected:
  void SetUp() override {
    CollisionTest::SetUp();
    fixtures::TreeKlzBuilder tree;
    tree.Floor(-20, -20, 20, 20, 0.0f, 0x05000000u);           // material 5
    tree.AddBox(S_vector(10, 0, 10), S_vector(14, 0.5f, 14));  // a step up
    Load(tree.Bytes());
  }

  // A person's model at the position with the named parts below it.
  Y3D_frame* Model(const char* name, const S_vector& at, std::vector<std::string> parts) {
    Y3D_frame* model = AddFrame(Y3DFRAME_MODEL, name);
    SetFramePos(model, at);
    model->Update();
    // The parts hang directly below the model and get no position of their own, so joints and
    // model share one origin. The volume centres expected further down count on that.
    for (const std::string& part : parts)
      AddFrame(part == "notify" ? Y3DFRAME_DUMMY : Y3DFRAME_JOINT, part.c_str(), model);
    return model;
  }
  static std::vector<std::string> FullBody() {
    return {"base", "gun1", "gun2", "r_hand", "l_hand", "notify", "back1", "back2", "neck"};
  }
  // A person of the type bound to a fresh model and started.
  C_human* Person(const S_vector& at, int32_t type = kActorHuman,
                  std::vector<std::string> parts = FullBody()) {
    auto* h = new C_human;
    h->type = type;
    // Listed before binding, so names count from "person1" and TearDown releases the person even
    // when SetFrame fails.
    people.push_back(h);
    EXPECT_TRUE(h->SetFrame(Model(("person" + std::to_string(people.size())).c_str(), at, parts)));
    h->GameInit();
    return h;
  }
  void TearDown() override {
    // People end before the base fixture is torn down, while the scene and the collision data that
    // their frames and volumes belong to still exist.
    for (C_human* h : people) {
      h->GameDone();
      h->Release();
    }
    CollisionTest::TearDown();
  }

  std::vector<C_human*> people;
};

TEST_F(HumanTest, SetFrameTakesOnlyAModelAndHidesItsTargets) {
  // This person is only bound, never started, so it stays out of the people list and needs no
  // GameDone.
  C_human h;
  Y3D_frame* dummy = AddFrame(Y3DFRAME_DUMMY, "dummy");
  EXPECT_FALSE(h.SetFrame(dummy));
  EXPECT_EQ(h.GetFrame(), nullptr);
  Y3D_frame* model = Model("m", S_vector(0, 0, 0), {"base"});
  Y3D_frame* target = AddFrame(Y3DFRAME_DUMMY, "targetE", model);
  // A value other than the default, so that the reset to 0 by SetFrame shows.
  h.human_class = 2;
  ASSERT_TRUE(h.SetFrame(model));
  EXPECT_EQ(h.human_class, 0);
  EXPECT_EQ(h.body.target_e, target);
  EXPECT_FALSE(target->IsOn());
  // The model has no such part; a missing target leaves a null pointer and does not make SetFrame
  // fail.
  EXPECT_EQ(h.body.target_n, nullptr);
  EXPECT_NE(h.body.base_joint, nullptr);
}

TEST_F(HumanTest, GameInitSetsTheDefaultsAndMakesWhatThePersonOwns) {
  C_human* h = Person(S_vector(1, 0.5f, 1));
  EXPECT_EQ(h->move.move_state, kMoveStanding);
  // The standing state is only requested here: anim_state stays 0 until the request is carried
  // out.
  EXPECT_EQ(h->anim.req_anim_state, 1);
  EXPECT_EQ(h->anim.anim_state, 0);
  EXPECT_EQ(h->anim.idle_timer_ms, -1);
  EXPECT_EQ(h->body.corpse_timer, 500);
  EXPECT_EQ(h->move.airborne, 1);
  EXPECT_FLOAT_EQ(h->move.move_ratio, 1.0f);
  EXPECT_FLOAT_EQ(h->weapon.weapon_blend, 0.5f);
  EXPECT_FLOAT_EQ(h->car.seat_aim_blend, 0.5f);
  EXPECT_EQ(h->weapon.ratio_timer_ms, 5000);
  EXPECT_EQ(h->speech.speech_priority, -1);
  EXPECT_EQ(h->weapon.weapon_actions->kind, 3);
  // The live values start as a copy of the person's parameters.
  EXPECT_FLOAT_EQ(h->live[1], h->params[1]);
  // Emitters below the model, hidden; the one for steps low for anyone but the player.
  for (Y3D_frame* s : {h->sounds.step_sound, h->sounds.fire_sound, h->sounds.reload_sound,
                       h->sounds.pump_sound, h->sounds.speech_sound}) {
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetType(), Y3DFRAME_SOUND);
    EXPECT_EQ(s->GetParent(), h->GetFrame());
    EXPECT_FALSE(s->IsOn());
  }
  EXPECT_FLOAT_EQ(h->sounds.step_sound->GetPos().y, 0.1f);
  EXPECT_FLOAT_EQ(h->sounds.speech_sound->GetPos().y, 1.7f);
  EXPECT_EQ(static_cast<Y3D_sound*>(h->sounds.fire_sound)->sound_flags, 96u);
  // Weapon models, joint animations, the note callback, two volumes.
  EXPECT_STREQ(h->weapon.weapon_model->GetName(), "weapon");
  EXPECT_STREQ(h->weapon.weapon_model2->GetName(), "weapon");
  for (Y3D_animation* a : h->look.joint_anims) EXPECT_NE(a, nullptr);
  EXPECT_NE(h->GetFrame()->FindChildFrame("notify")->GetCallback(), nullptr);
  // The order is fixed and other tests rely on it: index 0 is the body's volume, index 1 the wide
  // one of 1.2 m radius.
  ASSERT_EQ(h->body.volumes.size(), 2u);
  EXPECT_EQ(h->body.volumes[0]->kind_bits, kHumanVolumeBody);
  EXPECT_FLOAT_EQ(h->body.volumes[1]->radius, 1.2f);
  // A volume with a cell is filed in the collision grid; a null cell means it is not.
  EXPECT_NE(h->body.volumes[0]->cell, nullptr);
  EXPECT_EQ(h->tracker.owner, h);
  EXPECT_EQ(h->trail.newest, -1);
}

TEST_F(HumanTest, GameInitDropsThePersonOntoGroundWithinFiveMetres) {
  struct Case {
    float y;
    float want_y;
    int32_t material;
  } cases[] = {{3.0f, 0.0f, 5}, {0.5f, 0.0f, 5}, {-0.5f, 0.0f, 5}, {7.0f, 7.0f, 0}};
  float x = -15.0f;
  for (const Case& c : cases) {
    C_human* h = Person(S_vector(x += 5.0f, c.y, 2));  // apart from each other's volumes
    EXPECT_FLOAT_EQ(h->GetPos().y, c.want_y) << c.y;
    EXPECT_EQ(h->move.ground_material, c.material) << c.y;
  }
}

TEST_F(HumanTest, HandJointsFallBackAndAModelWithoutBaseHasNoVolumes) {
  // The gun joints are preferred, the hand joints are the fallback, and a side with neither gets
  // no holder. Volumes depend on "base" alone, as the last case shows.
  struct Case {
    std::vector<std::string> parts;
    const char* right;
    const char* left;
    size_t volumes;
  } cases[] = {
      {FullBody(), "gun1", "gun2", 2},
      {{"base", "r_hand", "l_hand"}, "r_hand", "l_hand", 2},
      {{"base", "r_hand"}, "r_hand", nullptr, 2},
      {{"r_hand", "l_hand"}, "r_hand", "l_hand", 0},
  };
  for (const Case& c : cases) {
    C_human* h = Person(S_vector(0, 0, 0), kActorHuman, c.parts);
    ASSERT_NE(h->weapon.gun_joint_r, nullptr);
    EXPECT_STREQ(h->weapon.gun_joint_r->GetName(), c.right);
    EXPECT_EQ(h->weapon.hand_dummy_r->GetParent(), h->weapon.gun_joint_r);
    if (c.left) {
      ASSERT_NE(h->weapon.gun_joint_l, nullptr);
      EXPECT_STREQ(h->weapon.gun_joint_l->GetName(), c.left);
      EXPECT_NE(h->weapon.hand_dummy_l, nullptr);
    } else {
      EXPECT_EQ(h->weapon.hand_dummy_l, nullptr);
    }
    EXPECT_EQ(h->body.volumes.size(), c.volumes);
  }
}

TEST_F(HumanTest, GameDoneUndoesGameInit) {
  // Built by hand rather than with Person(), because the reference count has to be read between
  // SetFrame and GameInit.
  auto* h = new C_human;
  h->type = kActorHuman;
  Y3D_frame* model = Model("m", S_vector(0, 2, 0), FullBody());
  ASSERT_TRUE(h->SetFrame(model));
  const int32_t refs = model->ref_count;
  h->GameInit();
  Y3D_frame* notify = model->FindChildFrame("notify");
  // Counted after GameInit, so the number includes the five emitters that GameDone takes away
  // again.
  const size_t children = model->NumChildren();
  h->GameDone();
  for (Y3D_frame* s : {h->sounds.step_sound, h->sounds.fire_sound, h->sounds.reload_sound,
                       h->sounds.pump_sound, h->sounds.speech_sound, h->weapon.weapon_model,
                       h->weapon.hand_dummy_l, h->weapon.hand_dummy_r})
    EXPECT_EQ(s, nullptr);
  for (Y3D_animation* a : h->look.joint_anims) EXPECT_EQ(a, nullptr);
  EXPECT_TRUE(h->body.volumes.empty());
  EXPECT_EQ(notify->GetCallback(), nullptr);
  EXPECT_EQ(model->NumChildren(), children - 5);  // the emitters are gone
  EXPECT_EQ(model->ref_count, refs + 1);          // the scene lists it again
  EXPECT_FLOAT_EQ(model->GetPos().y, 2.0f);       // back where the mission found it
  h->Release();
}

TEST_F(HumanTest, ModesFileTheVolumesAndADeadPersonOffersItsBody) {
  C_human* h = Person(S_vector(0, 0, 0));
  h->mode = kModeIdle;
  h->OnModeChange();
  for (S_coll_volume* v : h->body.volumes) EXPECT_EQ(v->cell, nullptr);
  h->mode = kModeActive;
  h->OnModeChange();
  for (S_coll_volume* v : h->body.volumes) EXPECT_NE(v->cell, nullptr);
  // Mode 2 of a living person only unfiles.
  h->mode = kModeHeld;
  h->OnModeChange();
  EXPECT_EQ(h->body.corpse_areas[0].payload.Id(), 0u);
  for (S_coll_volume* v : h->body.volumes) EXPECT_EQ(v->cell, nullptr);
  // A corpse keeps the part with kind bit 2, shows the end of its death
  // animation at once and offers two use areas.
  h->mode = kModeActive;
  h->OnModeChange();
  auto* model = static_cast<Y3D_model*>(h->GetFrame());
  // The death animation is 1200 ms long and set to 100 ms, so a time of 1200 afterwards can only
  // come from the jump to its end.
  Y3D_anim_set* death = driver->CreateAnimSet();
  death->SetLength(1200);
  death->play_mode = 1;
  model->SetAnimation(death, 0, 1.0f);
  model->SetAnimTime(0, 100);
  h->dead = 1;
  h->alive = 0;
  h->mode = kModeHeld;
  h->OnModeChange();
  EXPECT_EQ(h->body.volumes[0]->cell, nullptr);
  EXPECT_NE(h->body.volumes[1]->cell, nullptr);
  EXPECT_EQ(model->GetAnimTime(0), 1200);
  EXPECT_FLOAT_EQ(model->time_factor, 0.0f);  // the corpse holds its pose
  // The model lets go of the animation first; after that the test gives up its own reference.
  model->StopAnimation(0);
  death->Release();
  std::vector<S_use_payload> offered;
  mission->use_areas.Collect(S_vector(0, 0, 0), nullptr, offered, 0);
  ASSERT_EQ(offered.size(), 2u);
  // Comparing the sum of the ids leaves open the order in which the areas are collected.
  EXPECT_EQ(offered[0].Id() + offered[1].Id(), kUseCorpseA + kUseCorpseB);
  h->GameDone();
  offered.clear();
  mission->use_areas.Collect(S_vector(0, 0, 0), nullptr, offered, 0);
  EXPECT_TRUE(offered.empty());
  // TearDown will call GameDone once more, so the person is started again.
  h->GameInit();
}

TEST_F(HumanTest, TrackerSearchesAgainAfterTwoMetresOrFiveSeconds) {
  C_walk_graph* graph = g_game->GetWalkGraph();
  ASSERT_NE(graph, nullptr);
  graph->AddNode(0, 0, 0, 1);
  graph->AddNode(10, 0, 0, 1);
  // Node indices are places in the sorted order: after this the node at x 0 is 0 and the one at x
  // 10 is 1.
  graph->SortByX();
  C_human* h = Person(S_vector(1, 0, 0));
  mission->time_ms = 100;
  h->tracker.Update();
  EXPECT_EQ(h->tracker.node, 0);
  EXPECT_EQ(h->tracker.flags & (kTrackerValid | kTrackerFound), kTrackerValid | kTrackerFound);
  // Distance and age count from the last search, not from the last Update. The update at 1000 is
  // kept and does not restart the clock, so 5100 is exactly 5000 ms after the search at 100.
  struct Step {
    float x;
    uint32_t time;
    int32_t want_node;
    uint32_t want_time;
  } steps[] = {
      {1.5f, 1000, 0, 100},   // half a metre, under five seconds: kept
      {1.5f, 5100, 0, 5100},  // five seconds standing: searched again
      {9.0f, 5200, 1, 5200},  // 7.5 m: searched at once
      {8.0f, 6000, 1, 5200},  // one metre: kept
  };
  for (const Step& s : steps) {
    SetFramePos(h->GetFrame(), S_vector(s.x, 0, 0));
    // Update refreshes the frame's world position after the local one was changed.
    h->GetFrame()->Update();
    mission->time_ms = s.time;
    h->tracker.Update();
    EXPECT_EQ(h->tracker.node, s.want_node) << s.time;
    EXPECT_EQ(h->tracker.time_ms, s.want_time) << s.time;
  }
}

TEST_F(HumanTest, TrackerFindsTheLinkAndTheClusterPartsAPersonStandsIn) {
  C_walk_graph* graph = g_game->GetWalkGraph();
  graph->AddNode(0, 0, 0, 1);
  graph->AddNode(10, 0, 0, 1);
  graph->SortByX();
  graph->ToggleLink(0, 1);
  C_ai_cluster cluster;
  cluster.nodes = {0};
  // The cluster's flags carry the kind of its part shifted up by four bits, the same kind the
  // sphere is given below.
  cluster.flags = (1u << 28) | (kAiSubSphere4 << 4);
  S_ai_sub_object sphere;
  sphere.kind = kAiSubSphere4;
  sphere.position = S_vector(1, 0, 0);
  sphere.radius = 1.0f;
  cluster.subs = {sphere};
  g_ai_clusters.Append(cluster);
  C_human* h = Person(S_vector(1, 0, 0));
  // Each step forces a new search: the second and fourth come 5100 ms after the one before, and
  // the third after only 3800 ms but 3 m away. The entry was last seen at 5200, so at 9000 it is
  // 3800 ms old and stays, while at 14100 it is 8900 ms old and goes.
  struct Step {
    S_vector at;
    uint32_t time;
    int32_t second_node;
    size_t entries;
    int32_t count;  // of the first entry
  } steps[] = {
      {S_vector(1, 0, 0), 100, 1, 1, 1},     // on the link, in the sphere
      {S_vector(1, 0, 0), 5200, 1, 1, 2},    // seen again
      {S_vector(1, 0, 3), 9000, -1, 1, 2},   // off the link and out of the sphere
      {S_vector(1, 0, 3), 14100, -1, 0, 0},  // not seen for 4 s: dropped
  };
  for (const Step& s : steps) {
    SetFramePos(h->GetFrame(), s.at);
    h->GetFrame()->Update();
    mission->time_ms = s.time;
    h->tracker.Update();
    EXPECT_EQ(h->tracker.second_node, s.second_node) << s.time;
    EXPECT_EQ((h->tracker.flags & kTrackerOnLink) != 0, s.second_node >= 0) << s.time;
    ASSERT_EQ(h->tracker.entries.size(), s.entries) << s.time;
    if (s.entries) EXPECT_EQ(h->tracker.entries[0].count, s.count) << s.time;
  }
  // In a vehicle the tracker rests; without walk nodes it is invalid.
  C_actor car;
  h->car.vehicle = &car;
  // Far more than five seconds after 14100, so only the vehicle can be what stops a new search.
  mission->time_ms = 30000;
  h->tracker.Update();
  EXPECT_EQ(h->tracker.time_ms, 14100u);
  // The person outlives this local car until TearDown, so the pointer must not stay behind.
  h->car.vehicle = nullptr;
  graph->Clear();
  h->tracker.Update();
  EXPECT_EQ(h->tracker.flags, 0u);
}

TEST_F(HumanTest, TrailKeepsSixteenSamplesHalfASecondApart) {
  C_human* h = Person(S_vector(0, 0, 0));
  EXPECT_EQ(h->trail.GetRecent(0), nullptr);
  // Twenty samples go into sixteen places, so samples 0 to 3 are overwritten.
  for (int32_t i = 0; i < 20; ++i) {
    mission->time_ms = 1000 + 500 * static_cast<uint32_t>(i);
    SetFramePos(h->GetFrame(), S_vector(static_cast<float>(i), 0, 0));
    h->GetFrame()->Update();
    h->trail.Add(h);
    h->trail.Add(h);  // too soon: ignored
  }
  // The number of the newest sample runs on past 15 instead of wrapping with the storage.
  EXPECT_EQ(h->trail.newest, 19);
  auto newest = h->trail.GetRecent(0);
  ASSERT_NE(newest, nullptr);
  EXPECT_FLOAT_EQ(newest->pos.x, 19.0f);
  // The frame is at y 0, so a sample is taken one metre above it.
  EXPECT_FLOAT_EQ(newest->pos.y, 1.0f);
  EXPECT_FLOAT_EQ(newest->dir.x, 1.0f);
  auto oldest = h->trail.GetRecent(15);
  ASSERT_NE(oldest, nullptr);
  // Fifteen back from sample 19 is sample 4, taken at x 4; one further back is no longer kept.
  EXPECT_FLOAT_EQ(oldest->pos.x, 4.0f);
  EXPECT_EQ(h->trail.GetRecent(16), nullptr);
  h->trail.Clear();
  EXPECT_EQ(h->trail.GetRecent(0), nullptr);
}

TEST_F(HumanTest, FilingSelectsVolumesByKindAndLife) {
  C_human* h = Person(S_vector(0, 0, 0));
  // Selector 0 asks for both volumes, 1 for the base one, 2 for the body's. A dead person files
  // only the base volume, and only with selector 0. In a vehicle neither is filed.
  struct Case {
    int32_t which;
    bool alive;
    bool in_vehicle;
    bool body_filed, base_filed;
  } cases[] = {
      {0, true, false, true, true},  {0, false, false, false, true},
      {1, true, false, false, true}, {1, false, false, false, false},
      {2, true, false, true, false}, {2, false, false, false, false},
      {0, true, true, false, false},
  };
  C_actor train;
  for (const Case& c : cases) {
    // Everything is taken out first, so a volume left from the case before cannot count as filed.
    h->UnfileVolumes(false);
    h->alive = c.alive ? 1 : 0;
    h->car.vehicle = c.in_vehicle ? &train : nullptr;
    h->FileVolumes(c.which);
    EXPECT_EQ(h->body.volumes[0]->cell != nullptr, c.body_filed) << c.which << c.alive;
    EXPECT_EQ(h->body.volumes[1]->cell != nullptr, c.base_filed) << c.which << c.alive;
  }
  h->car.vehicle = nullptr;
  h->alive = 1;
  // On foot the centres follow the frames; a get-out leaves the body out.
  h->FileVolumes(0);
  SetFramePos(h->GetFrame(), S_vector(2, 0, 3));
  h->GetFrame()->Update();
  h->body.volumes_partial = 1;
  h->UpdateVolumes();
  EXPECT_TRUE(fixtures::VecNear(h->body.volumes[1]->centre, S_vector(2, -0.3f, 3)));
  // The body's centre has not been updated so far and still has its first value, which shows that
  // the partial state skips it.
  EXPECT_TRUE(fixtures::VecNear(h->body.volumes[0]->centre, S_vector(0, 0, 0)));
  h->body.volumes_partial = 0;
  h->UpdateVolumes();
  // The body's centre sits 0.8 m above the origin and the base volume's 0.3 m below it.
  EXPECT_TRUE(fixtures::VecNear(h->body.volumes[0]->centre, S_vector(2, 0.8f, 3)));
  // On a rail vehicle the centres are in the vehicle's space.
  train.type = kActorRailway;
  train.frame = AddFrame(Y3DFRAME_DUMMY, "train");
  SetFramePos(train.frame, S_vector(10, 0, 0));
  train.frame->Update();
  h->body.volumes_filed = 1;
  h->car.vehicle = &train;
  h->UpdateVolumes();
  // The person is at x 2 and the train at x 10, so in the train's space the centre is at 2 - 10 =
  // -8; y and z do not change.
  EXPECT_TRUE(fixtures::VecNear(h->body.volumes[0]->centre, S_vector(-8, 0.8f, 3)));
  h->car.vehicle = nullptr;
  train.frame = nullptr;
}

TEST_F(HumanTest, GroundOffsetsSilenceAndReadiness) {
  C_human* h = Person(S_vector(-12, 0, 12));
  C_human* other = Person(S_vector(-12, 0, 15));
  // Centres follow only when updated; without this the other person's volume would not be where
  // the third case looks for it.
  other->UpdateVolumes();
  // The offset is the ground's height less the point's, and 0 also stands for nothing found. Above
  // the other person the wide volume reaches -0.3 + 1.2 = 0.9, which GroundOffset ignores. From
  // 7.5 m the search starts at 8.5 and ends at 2.5, short of the floor.
  struct Case {
    S_vector point;
    float statics, all;
  } cases[] = {
      {S_vector(-12, 0.5f, 0), -0.5f, -0.5f},  // the floor half a metre below
      {S_vector(12, 0, 12), 0.5f, 0.5f},       // the step
      {S_vector(-12, 0, 15), 0.0f, 0.9f},      // a person: its wide volume round the base
      {S_vector(-12, 7.5f, 0), 0.0f, 0.0f},    // nothing within 6 m below 1 m above
      {S_vector(30, 0, 30), 0.0f, 0.0f},       // beyond the floor
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(h->GroundOffset(c.point), c.statics, 1e-4f) << c.point.x << " " << c.point.z;
    EXPECT_NEAR(h->GroundOffsetAll(c.point), c.all, 1e-4f) << c.point.x << " " << c.point.z;
  }
  auto* step = static_cast<Y3D_sound*>(h->sounds.step_sound);
  step->SetOn(true);
  h->Signal(0);
  EXPECT_FALSE(step->IsOn());
  EXPECT_TRUE(h->IsReady());
  h->move.move_state = kMoveFalling;
  EXPECT_FALSE(h->IsReady());
  h->move.move_state = kMoveSeated;
  EXPECT_TRUE(h->IsReady());
  // The person is still seated here, which was ready a moment ago, so the overlay alone makes it
  // not ready.
  h->anim.anim_player.overlay_on = 1;
  h->anim.anim_player.overlay_tag = 2;
  EXPECT_FALSE(h->IsReady());
}

// Animations with a motion track carry the person; a jump's landing is
// fitted to the ground where its track ends.
TEST_F(HumanTest, RootMotionAndTheLandingOfAJump) {
  g_anim_cache.AddDir("Anims");
  auto anim = [&](const char* name, int32_t length) {
    Y3D_writer w("anim");
    w.Root().Set("length", {length});
    const std::string text = w.Text();
    data_.Write(std::string("Anims/") + name, text);
  };
  auto track = [&](const char* name, float dz) {
    fixtures::TckBuilder b;
    b.Line(S_vector(0, 0, 0), S_vector(0, 0, dz), 5).Interval(250);
    const std::vector<uint8_t> bytes = b.Bytes();
    data_.Write(std::string("anims/") + name,
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    // The track has to be in the motion cache before SetAnimState looks for one that goes with the
    // animation; a negative index means it did not load.
    ASSERT_GE(LoadMotionFile(name), 0);
  };
  for (const char* name :
       {"walk.y3d", "jump.y3d", "seat.y3d", "plain.y3d", "idle.y3d", "run.y3d", "back.y3d"})
    anim(name, 1000);
  track("walk.tck", 2.0f);
  track("jump.tck", 3.0f);
  track("seat.tck", 1.0f);
  std::vector<S_anim_table_entry> rows = {
      {"walk.y3d", 6}, {"jump.y3d", 94}, {"seat.y3d", 271}, {"plain.y3d", 1},
      {"idle.y3d", 3}, {"run.y3d", 17},  {"back.y3d", 18},  {nullptr, kAnimTableEnd}};
  g_anim_table = rows.data();
  // The index is built from the table, so it has to be built again after the table is changed.
  BuildAnimIndex();
  // The jump's track runs 3 m along z, from 8 to 11. At x 12 that end lies on the step, which
  // covers z 10 to 14 with its top at 0.5, hence the lift; at x -12 it ends on the floor.
  struct Case {
    S_vector at;
    int32_t request;
    int32_t move_state;
    int32_t root_moved;
    float lift;
  } cases[] = {
      {S_vector(-12, 0, 8), 6, kMoveRootMotion, 1, 0.0f},
      {S_vector(-12, 0, 8), 271, kMoveRootMotion, 0, 0.0f},  // seat motions keep their root
      {S_vector(-12, 0, 8), 94, kMoveRootMotion, 1, 0.0f},   // lands on flat ground
      {S_vector(12, 0, 8), 94, kMoveRootMotion, 1, 0.5f},    // lands on the step
  };
  for (const Case& c : cases) {
    C_human* h = Person(c.at);
    h->UpdateVolumes();  // as the late update leaves them
    // A starting speed, so that the zero checked below shows that root motion takes over from the
    // velocity.
    h->move.velocity = S_vector(1, 0, 0);
    h->anim.req_anim_state = c.request;
    h->SetAnimState(0.0f, 1, 0);
    EXPECT_EQ(h->move.move_state, c.move_state) << c.request;
    EXPECT_EQ(h->anim.root_moved, c.root_moved) << c.request;
    EXPECT_FLOAT_EQ(h->move.velocity.x, 0.0f);
    EXPECT_NEAR(h->anim.anim_player.lift, c.lift, 1e-4f) << c.request << " at x " << c.at.x;
    if (c.root_moved) EXPECT_FLOAT_EQ(h->anim.root_start.x, c.at.x);
  }
  // Without a track the root-motion state ends; an idle variant counts its time.
  C_human* h = Person(S_vector(-5, 0, -5));
  h->move.move_state = kMoveRootMotion;
  h->anim.req_anim_state = 1;
  EXPECT_EQ(h->SetAnimState(0.0f, 1, 0), 0);
  EXPECT_EQ(h->move.move_state, kMoveStanding);
  h->anim.req_anim_state = 3;
  EXPECT_EQ(h->SetAnimState(0.0f, 1, 0), 976);
  EXPECT_EQ(h->anim.anim_remaining_ms, 720);
  // Two walks in a row: the second starts half way, on the other foot.
  int32_t time = -1, length = 0;
  h->human_flags = 0;
  h->anim.req_anim_state = 17;
  h->SetAnimState(0.0f, 1, 0);
  h->anim.anim_player.GetTime(&time, &length);
  EXPECT_EQ(time, 0);
  h->anim.req_anim_state = 18;
  h->SetAnimState(0.0f, 1, 0);
  h->anim.anim_player.GetTime(&time, &length);
  // Half of the 1000 ms length; the first walk began at 0.
  EXPECT_EQ(time, 500);
  EXPECT_EQ(length, 1000);
}

// Every actor and frame a person points at goes away mid-action; nothing is
// left pointing at freed memory (the sanitizer build checks the reads).
TEST_F(HumanTest, EveryReferencedActorGoesAwayWithoutADanglingPointer) {
  C_human* h = Person(S_vector(0, 0, 0));
  struct Slot {
    const char* name;
    // The address of the member is kept, so the loop can set and check each pointer in the same
    // way.
    C_actor** field;
  } slots[] = {
      {"vehicle", &h->car.vehicle},
      {"pending_vehicle", &h->car.pending_vehicle},
      {"last_vehicle", &h->car.last_vehicle},
      {"counted_car", &h->car.counted_car},
      {"used_car", &h->car.used_car},
      {"no_fuel_car", &h->car.no_fuel_car},
      {"last_attacker", &h->body.last_attacker},
      {"use_object", &h->move.use_object},
      {"carried_corpse", &h->carry.carried_corpse},
  };
  for (const Slot& s : slots) {
    // Not added to the people list: the mission frees this one, and TearDown would release it a
    // second time.
    auto* other = new C_human;
    other->type = kActorHuman;
    Y3D_frame* body = Model(s.name, S_vector(3, 0, 0), FullBody());
    ASSERT_TRUE(other->SetFrame(body));
    mission->AddActor(other);
    *s.field = other;
    // The two targets are different frames of the same actor, a joint and the model itself, so
    // both kinds of frame pointer are tried in each round.
    h->SetLookTarget(body->FindChildFrame("neck"));
    h->SetFireTarget(body);
    // The mission's removal at the end of a tick: forgotten, done, freed.
    mission->RemoveActorLater(other);
    mission->DestroyQueuedActor(other);
    EXPECT_EQ(*s.field, nullptr) << s.name;
    EXPECT_EQ(static_cast<Y3D_frame*>(h->look.look_target_frame), nullptr) << s.name;
    EXPECT_EQ(static_cast<Y3D_frame*>(h->weapon.fire_target), nullptr) << s.name;
    // The person goes on using its slots.
    h->UpdateVolumes();
    // Together with UpdateVolumes this makes the person work with its pointers after the actor was
    // freed, where a stale one would be read.
    h->OnAnimNote(22);
  }
  // A look target that is deleted on its own.
  Y3D_frame* post = AddFrame(Y3DFRAME_DUMMY, "post");
  h->SetLookTarget(post);
  // No actor goes away with this frame, so the mission's removal cannot clear the target; the end
  // of the frame itself has to.
  post->LinkTo(nullptr);
  EXPECT_EQ(static_cast<Y3D_frame*>(h->look.look_target_frame), nullptr);
}

TEST_F(HumanTest, AParkedCorpseComesBackAliveOnTheGroundBelowItsFrame) {
  C_human* h = Person(S_vector(0, 2, 0));
  h->alive = 0;
  h->dead = 1;
  // A priority of 600 silences a person until it is reset, so coming back has to put it at -1.
  h->speech.speech_priority = 600;
  // Added by hand, since no mode change was made that would have offered them.
  for (S_use_area& area : h->body.corpse_areas) mission->use_areas.Add(&area);
  h->weapon.part_anim = 73;
  h->weapon.pump_ms = 300;
  h->Deactivate();
  EXPECT_TRUE(mission->use_areas.Areas().empty());
  EXPECT_EQ(h->weapon.part_anim, 0) << "the weapon's moving parts at rest";
  EXPECT_EQ(h->weapon.pump_ms, -1);
  EXPECT_FALSE(h->GetFrame()->IsOn());
  EXPECT_TRUE(h->body.volumes.empty());
  EXPECT_EQ(h->car.vehicle, nullptr);
  // Parked, its model is placed over the step; back, it stands on it.
  SetFramePos(h->GetFrame(), S_vector(12, 2, 12));
  h->GetFrame()->Update();
  h->Reactivate();
  EXPECT_TRUE(h->IsAlive());
  EXPECT_FALSE(h->IsDead());
  EXPECT_TRUE(h->GetFrame()->IsOn());
  EXPECT_FLOAT_EQ(h->GetPos().x, 12.0f);
  EXPECT_FLOAT_EQ(h->GetPos().y, 0.5f);
  EXPECT_FALSE(h->body.volumes.empty());
  EXPECT_EQ(h->speech.speech_priority, -1);
  // Longer than the 500 that GameInit sets.
  EXPECT_EQ(h->body.corpse_timer, 1500);
  EXPECT_EQ(h->move.move_state, kMoveStanding);
}

}  // namespace

// A model change loads the new file before anything of the old model goes:
// a file that does not load leaves the person whole.
TEST_F(HumanTest, ChangeModelKeepsThePersonWhenTheFileDoesNotLoad) {
  g_model_cache.AddDir("Models");
  // Only the second file has "gun2". With the first the left holder falls back to "l_hand", so the
  // change has to move it to another joint.
  auto write_model = [&](const char* file, bool left_gun) {
    Y3D_writer w("model");
    w.Root().Frame("joint", "base");
    w.Root().Frame("joint", "gun1");
    if (left_gun) w.Root().Frame("joint", "gun2");
    w.Root().Frame("joint", "l_hand");
    w.Root().Frame("joint", "neck");
    w.Root().Frame("dummy", "notify");
    w.Root().Frame("dummy", "targetE");
    data_.Write(std::string("Models/") + file, w.Text());
  };
  write_model("first.y3d", false);
  write_model("burned.y3d", true);
  C_human* h = Person(S_vector(1, 0.5f, 1), kActorHuman,
                      {"base", "gun1", "r_hand", "l_hand", "notify", "back1", "back2", "neck"});
  auto* model = static_cast<Y3D_model*>(h->GetFrame());
  // The model was put together from frames and not loaded, so it is given the file name that the
  // change must remember and later restore.
  model->SetFileName("Models\\first.y3d");

  h->ChangeModel("missing.y3d");
  EXPECT_STREQ(model->GetFileName(), "Models\\first.y3d");
  // An empty first_model means the person still has the model it began with.
  EXPECT_TRUE(h->model.first_model.empty());
  EXPECT_EQ(h->body.volumes.size(), 2u);
  for (Y3D_animation* a : h->look.joint_anims) EXPECT_NE(a, nullptr);
  EXPECT_NE(h->weapon.hand_dummy_l, nullptr);
  EXPECT_NE(h->weapon.hand_dummy_r, nullptr);
  EXPECT_NE(h->body.base_joint, nullptr);

  // Values other than the expected ones, so that the new request and the flipped toggle both show.
  h->anim.req_anim_state = 7;
  h->record.replay_toggle = 0;
  h->ChangeModel("burned.y3d");
  EXPECT_EQ(h->model.first_model, "first.y3d");
  EXPECT_EQ(h->anim.req_anim_state, 1);
  EXPECT_EQ(h->record.replay_toggle, 1);
  EXPECT_EQ(h->body.volumes.size(), 2u);
  for (Y3D_animation* a : h->look.joint_anims) EXPECT_NE(a, nullptr);
  ASSERT_NE(h->body.base_joint, nullptr);
  EXPECT_EQ(h->body.base_joint->GetParent(), model);
  ASSERT_NE(h->body.target_e, nullptr);
  EXPECT_FALSE(h->body.target_e->IsOn());
  EXPECT_NE(h->GetFrame()->FindChildFrame("notify", Y3DMASK_ANY)->GetCallback(), nullptr);
  // The new model's "gun2" gets the left holder.
  EXPECT_NE(h->weapon.hand_dummy_r, nullptr);
  ASSERT_NE(h->weapon.gun_joint_l, nullptr);
  // Only the end of the name is compared, which allows for a prefix on the joints of a loaded
  // model.
  EXPECT_TRUE(std::string(h->weapon.gun_joint_l->GetName()).ends_with("gun2"));
  ASSERT_NE(h->weapon.hand_dummy_l, nullptr);
  EXPECT_EQ(h->weapon.hand_dummy_l->GetParent(), h->weapon.gun_joint_l);

  // The end of the mission puts the first model back.
  h->GameDone();
  EXPECT_TRUE(h->model.first_model.empty());
  // Searched for within the name, because the file name may include the folder.
  EXPECT_NE(std::string(model->GetFileName()).find("first.y3d"), std::string::npos);
  h->GameInit();
  // The cache is global and would otherwise keep this test's models for the next one.
  g_model_cache.Clear();
}

// An instant corpse: always a standing death, held (the player plays nothing
// more), and one to three blood drops from a metre above the feet unless the
// detail option is off.
TEST_F(HumanTest, SetDeadLeavesAStandingDeathAndBloodDrops) {
  C_mission* mission = g_game->GetMission();
  // Twelve seeds try different random choices, yet each run repeats exactly. Seeds 4, 8 and 12 run
  // with the detail option at 0 and must leave no drops.
  for (unsigned seed = 1; seed <= 12; ++seed) {
    GameSrand(seed);
    // Emptied for each seed, so the count below belongs to this person alone.
    mission->drops.Clear();
    g_game->GetOptions().detail_level3 = seed % 4 == 0 ? 0 : 2;
    C_human* h = Person(S_vector(1, 0, 1));
    h->anim.req_anim_state = 140;  // a crouched death must not stay
    h->SetDead();
    // 131 to 139 are the standing deaths; the requested 140 lies just outside and must have been
    // replaced.
    EXPECT_GE(h->anim.anim_state, 131);
    EXPECT_LE(h->anim.anim_state, 139);
    EXPECT_EQ(h->anim.req_anim_state, h->anim.anim_state);
    EXPECT_FALSE(h->IsAlive());
    EXPECT_EQ(h->live[1], 0.0f);  // health
    EXPECT_EQ(h->anim.anim_player.suspended, 1);
    if (seed % 4 == 0) {
      EXPECT_EQ(mission->drops.Count(), 0);
      continue;
    }
    ASSERT_GE(mission->drops.Count(), 1);
    ASSERT_LE(mission->drops.Count(), 3);
    for (int32_t i = 0; i < mission->drops.Count(); ++i) {
      const S_drop& d = mission->drops.Get(i);
      EXPECT_NEAR(d.position.y, h->GetFrame()->GetWorldPos().y + 1.0f, 1e-4f);
      // The direction is random but the speed is 1, and x is positive for every drop.
      EXPECT_NEAR(d.velocity.Length(), 1.0f, 1e-4f);
      EXPECT_GT(d.velocity.x, 0.0f);
      EXPECT_EQ(d.size, 1.0f);
      EXPECT_EQ(d.mark_kind, 0);
    }
  }
  mission->drops.Clear();
  // The options belong to the global game object, so the level is put back to 2 for whatever runs
  // next.
  g_game->GetOptions().detail_level3 = 2;
}
