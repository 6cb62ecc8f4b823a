// The person as a whole: binding, mission start and end, modes and volumes,
// the tracker and the trail, and the references it lets go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/human/human.h"
#include "game/human/player.h"
#include "game/navigation/walk_graph.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "platform/y3d.h"
#include "tests/game/navigation/collision_fixture.h"

namespace {

class HumanTest : public fixtures::CollisionTest {
protected:
  void SetUp() override {
    CollisionTest::SetUp();
    fixtures::TreeKlzBuilder tree;
    tree.Floor(-20, -20, 20, 20, 0.0f, 0x05000000u);  // material 5
    Load(tree.Bytes());
  }

  // A person's model at the position with the named parts below it.
  Y3D_frame* Model(const char* name, const S_vector& at, std::vector<std::string> parts) {
    Y3D_frame* model = AddFrame(Y3DFRAME_MODEL, name);
    SetFramePos(model, at);
    model->Update();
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
    people.push_back(h);
    EXPECT_TRUE(h->SetFrame(Model(("person" + std::to_string(people.size())).c_str(), at, parts)));
    h->GameInit();
    return h;
  }
  void TearDown() override {
    for (C_human* h : people) {
      h->GameDone();
      h->Release();
    }
    CollisionTest::TearDown();
  }

  std::vector<C_human*> people;
};

TEST_F(HumanTest, SetFrameTakesOnlyAModelAndHidesItsTargets) {
  C_human h;
  Y3D_frame* dummy = AddFrame(Y3DFRAME_DUMMY, "dummy");
  EXPECT_FALSE(h.SetFrame(dummy));
  EXPECT_EQ(h.GetFrame(), nullptr);
  Y3D_frame* model = Model("m", S_vector(0, 0, 0), {"base"});
  Y3D_frame* target = AddFrame(Y3DFRAME_DUMMY, "targetE", model);
  h.human_class = 2;
  ASSERT_TRUE(h.SetFrame(model));
  EXPECT_EQ(h.human_class, 0);
  EXPECT_EQ(h.body.target_e, target);
  EXPECT_FALSE(target->IsOn());
  EXPECT_EQ(h.body.target_n, nullptr);
  EXPECT_NE(h.body.base_joint, nullptr);
}

TEST_F(HumanTest, GameInitSetsTheDefaultsAndMakesWhatThePersonOwns) {
  C_human* h = Person(S_vector(1, 0.5f, 1));
  EXPECT_EQ(h->move.move_state, kMoveStanding);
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
  ASSERT_EQ(h->body.volumes.size(), 2u);
  EXPECT_EQ(h->body.volumes[0]->kind_bits, kHumanVolumeBody);
  EXPECT_FLOAT_EQ(h->body.volumes[1]->radius, 1.2f);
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
  auto* h = new C_human;
  h->type = kActorHuman;
  Y3D_frame* model = Model("m", S_vector(0, 2, 0), FullBody());
  ASSERT_TRUE(h->SetFrame(model));
  const int32_t refs = model->ref_count;
  h->GameInit();
  Y3D_frame* notify = model->FindChildFrame("notify");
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
  // A corpse keeps the part with kind bit 2 and offers two use areas.
  h->mode = kModeActive;
  h->OnModeChange();
  h->dead = 1;
  h->alive = 0;
  h->mode = kModeHeld;
  h->OnModeChange();
  EXPECT_EQ(h->body.volumes[0]->cell, nullptr);
  EXPECT_NE(h->body.volumes[1]->cell, nullptr);
  std::vector<S_use_payload> offered;
  mission->use_areas.Collect(S_vector(0, 0, 0), nullptr, offered, 0);
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_EQ(offered[0].Id() + offered[1].Id(), kUseCorpseA + kUseCorpseB);
  h->GameDone();
  offered.clear();
  mission->use_areas.Collect(S_vector(0, 0, 0), nullptr, offered, 0);
  EXPECT_TRUE(offered.empty());
  h->GameInit();
}

TEST_F(HumanTest, TrackerSearchesAgainAfterTwoMetresOrFiveSeconds) {
  C_walk_graph* graph = g_game->GetWalkGraph();
  ASSERT_NE(graph, nullptr);
  graph->AddNode(0, 0, 0, 1);
  graph->AddNode(10, 0, 0, 1);
  graph->SortByX();
  C_human* h = Person(S_vector(1, 0, 0));
  mission->time_ms = 100;
  h->tracker.Update();
  EXPECT_EQ(h->tracker.node, 0);
  EXPECT_EQ(h->tracker.flags & (kTrackerValid | kTrackerFound), kTrackerValid | kTrackerFound);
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
    h->GetFrame()->Update();
    mission->time_ms = s.time;
    h->tracker.Update();
    EXPECT_EQ(h->tracker.node, s.want_node) << s.time;
    EXPECT_EQ(h->tracker.time_ms, s.want_time) << s.time;
  }
}

TEST_F(HumanTest, TrailKeepsSixteenSamplesHalfASecondApart) {
  C_human* h = Person(S_vector(0, 0, 0));
  EXPECT_EQ(h->trail.GetRecent(0), nullptr);
  for (int32_t i = 0; i < 20; ++i) {
    mission->time_ms = 1000 + 500 * static_cast<uint32_t>(i);
    SetFramePos(h->GetFrame(), S_vector(static_cast<float>(i), 0, 0));
    h->GetFrame()->Update();
    h->trail.Add(h);
    h->trail.Add(h);  // too soon: ignored
  }
  EXPECT_EQ(h->trail.newest, 19);
  auto newest = h->trail.GetRecent(0);
  ASSERT_NE(newest, nullptr);
  EXPECT_FLOAT_EQ(newest->pos.x, 19.0f);
  EXPECT_FLOAT_EQ(newest->pos.y, 1.0f);
  EXPECT_FLOAT_EQ(newest->dir.x, 1.0f);
  auto oldest = h->trail.GetRecent(15);
  ASSERT_NE(oldest, nullptr);
  EXPECT_FLOAT_EQ(oldest->pos.x, 4.0f);
  EXPECT_EQ(h->trail.GetRecent(16), nullptr);
  h->trail.Clear();
  EXPECT_EQ(h->trail.GetRecent(0), nullptr);
}

// Every actor and frame a person points at goes away mid-action; nothing is
// left pointing at freed memory (the sanitizer build checks the reads).
TEST_F(HumanTest, EveryReferencedActorGoesAwayWithoutADanglingPointer) {
  C_human* h = Person(S_vector(0, 0, 0));
  struct Slot {
    const char* name;
    C_actor** field;
  } slots[] = {
      {"vehicle", &h->car.vehicle},
      {"pending_vehicle", &h->car.pending_vehicle},
      {"last_vehicle", &h->car.last_vehicle},
      {"counted_car", &h->car.counted_car},
      {"used_car", &h->car.used_car},
      {"no_fuel_car", &h->car.no_fuel_car},
      {"fire_target", &h->weapon.fire_target},
      {"last_attacker", &h->body.last_attacker},
      {"use_object", &h->move.use_object},
      {"carried_corpse", &h->carry.carried_corpse},
  };
  for (const Slot& s : slots) {
    auto* other = new C_human;
    other->type = kActorHuman;
    Y3D_frame* body = Model(s.name, S_vector(3, 0, 0), FullBody());
    ASSERT_TRUE(other->SetFrame(body));
    mission->AddActor(other);
    *s.field = other;
    h->SetLookTarget(body->FindChildFrame("neck"));
    mission->ForgetActor(other, false);
    mission->RemoveActor(other);
    other->GameDone();
    other->Release();
    EXPECT_EQ(*s.field, nullptr) << s.name;
    EXPECT_EQ(static_cast<Y3D_frame*>(h->look.look_target_frame), nullptr) << s.name;
    // The person goes on using its slots.
    h->UpdateVolumes();
    h->OnAnimNote(22);
  }
  // A look target that is deleted on its own.
  Y3D_frame* post = AddFrame(Y3DFRAME_DUMMY, "post");
  h->SetLookTarget(post);
  post->LinkTo(nullptr);
  EXPECT_EQ(static_cast<Y3D_frame*>(h->look.look_target_frame), nullptr);
}

}  // namespace
