// Weapons in hand: the hand model with its parts, muzzle number, holders and
// hit points; holstering with and without the silent counter; dropping with
// capped rounds; the reload, the magazine dropped once, the slide; firing
// inside the accuracy cone; combos and finishers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "game/ai/enemy.h"
#include "game/framework/item_tables.h"
#include "game/framework/resource_cache.h"
#include "game/framework/table_writer.h"
#include "game/human/human.h"
#include "game/human/player.h"
#include "game/objects/dropped_item.h"
#include "game/objects/phys_object.h"
#include "game/presentation/force_feedback.h"
#include "game/rail/railway.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "platform/random.h"
#include "platform/y3d.h"
#include "platform/y3d_sound.h"
#include "platform/y3d_writer.h"
#include "tests/game/human/firearm_record.h"
#include "tests/game/navigation/collision_fixture.h"
#include "tests/support/combat_twin.h"
#include "tests/support/data_fixtures.h"

namespace {

// Item ids of the fixture's table.
constexpr uint16_t kPistol = 9;    // one-handed, magazine, slide
constexpr uint16_t kRifle = 13;    // two-handed
constexpr uint16_t kShotgun = 11;  // ten pellets
constexpr uint16_t kClub = 6;      // hand weapon with hit frames (kind 7)
constexpr uint16_t kNoModel = 14;  // a row whose model is missing

class HumanWeaponsTest : public fixtures::CollisionTest {
protected:
  void SetUp() override {
    CollisionTest::SetUp();
    GameSrand(11);
    g_model_cache.AddDir("Models");
    WriteModels();
    std::vector<C_record_builder> rows(16, C_record_builder(kItemRecordSize));
    auto firearm = [&](uint16_t id, const char* model, int32_t kind, uint32_t flags) {
      FirearmRecord(rows[id], model, kind, flags)
          .S32(item_field::kReloadAnimGroup, 2)
          .S32(item_field::kFireAnimGroup, 2)
          .F32(item_field::kRecoil, 0.3f)
          // wait 100, shell then 200, reload 1000, end
          .U32(item_field::kActionList + 0, 0)
          .U32(item_field::kActionList + 4, 100)
          .U32(item_field::kActionList + 8, 2)
          .U32(item_field::kActionList + 12, 200)
          .U32(item_field::kActionList + 16, 1)
          .U32(item_field::kActionList + 20, 1000)
          .U32(item_field::kActionList + 24, 3);
    };
    firearm(kPistol, "pistol.y3d", 1, 0);
    firearm(kRifle, "rifle.y3d", 2, 0);
    firearm(kShotgun, "rifle.y3d", 3, 0x2);
    firearm(kNoModel, "missing.y3d", 1, 0);
    rows[kClub]
        .Text(item_field::kModelName, item_field::kModelNameWidth, "club.y3d")
        .U32(item_field::kFlags, 0x4)
        .S32(item_field::kWeaponKind, 7)
        .U32(item_field::kActionList, 3);
    g_item_table.Parse(JoinRecords(rows));
  }
  void TearDown() override {
    mission->player = nullptr;
    mission->combat = &mission->live_combat;
    for (C_human* h : people) {
      h->GameDone();
      h->Release();
    }
    g_model_cache.Clear();
    FreeItemTables();
    CollisionTest::TearDown();
  }

  void WriteModels() {
    {
      Y3D_writer w("model");
      w.Root().Frame("dummy", "zaver");
      w.Root().Frame("dummy", "muzzle").Pos(S_vector(0, 0, 0.3f)).User("3");
      w.Root().Frame("dummy", "zaver1");
      w.Root().Frame("visual", "clip");
      data_.Write("Models/pistol.y3d", w.Text());
    }
    {
      Y3D_writer w("model");
      w.Root().Frame("dummy", "muzzle").Pos(S_vector(0, 0, 0.8f));
      data_.Write("Models/rifle.y3d", w.Text());
    }
    {
      Y3D_writer w("model");
      w.Root().Frame("dummy", "hit1");
      w.Root().Frame("dummy", "hit2");
      data_.Write("Models/club.y3d", w.Text());
    }
  }

  C_human* Person(const S_vector& at, const S_vector& facing = S_vector(0, 0, 1),
                  bool player = false) {
    Y3D_frame* model = AddFrame(Y3DFRAME_MODEL, ("m" + std::to_string(people.size())).c_str());
    SetFramePos(model, at);
    SetFrameDir(model, facing, S_vector(0, 1, 0));
    for (const char* part : {"base", "gun1", "gun2", "r_hand", "l_hand", "back1", "neck"})
      AddFrame(Y3DFRAME_JOINT, part, model);
    model->Update();
    C_human* h = player ? static_cast<C_human*>(new C_player) : new C_enemy;
    people.push_back(h);
    EXPECT_TRUE(h->SetFrame(model));
    h->GameInit();
    h->alive = 1;
    h->dir = facing;
    h->pos = at;
    if (player) mission->player = h;
    return h;
  }
  void Arm(C_human* h, uint16_t item, uint32_t ammo = 8, uint32_t spare = 20) {
    h->inventory.hand.item = item;
    h->inventory.hand.ammo = ammo;
    h->inventory.hand.spare = spare;
    h->UpdateWeaponModel();
  }
  // Runs the weapon's action list until it ends.
  static void RunList(C_human* h) {
    for (int i = 0; i < 200 && h->weapon.weapon_actions[h->weapon.weapon_action_index].kind != 3;
         ++i)
      h->RunWeaponActions(20);
  }
  std::vector<C_human*> people;
};

TEST_F(HumanWeaponsTest, HandModelPartsMuzzleAndHolders) {
  C_human* h = Person(S_vector(0, 0, 0));
  struct Case {
    uint16_t item;
    bool night;
    int32_t kind, muzzle_flash, hit_points;
    bool bolt, held_by_left;
  };
  const Case cases[] = {
      {kPistol, false, 1, 3, 0, true, false}, {kPistol, true, 1, 4, 0, true, false},
      {kRifle, false, 2, 0, 0, false, true},  {kNoModel, false, 1, -1, 0, false, false},
      {kClub, false, 7, 0, 2, false, false},  {0, false, 0, -1, 2, false, false},
  };
  for (const Case& c : cases) {
    mission->night_mission = c.night ? 1 : 0;
    Arm(h, c.item);
    EXPECT_EQ(h->weapon.weapon_kind, c.kind) << c.item;
    EXPECT_EQ(h->weapon.muzzle_flash, c.muzzle_flash) << c.item;
    EXPECT_EQ(h->weapon.bolt_frame != nullptr, c.bolt) << c.item;
    EXPECT_EQ(h->weapon.muzzle_frame != nullptr, c.item == kPistol || c.item == kRifle) << c.item;
    EXPECT_EQ(h->weapon.hit_point_count, c.hit_points) << c.item;
    EXPECT_EQ(h->weapon.hand_dummy_l->GetBoundTarget() == h->weapon.weapon_model, c.held_by_left)
        << c.item;
    EXPECT_EQ(h->weapon.weapon_actions, kWeaponIdleActions);
  }
  // Bare hands strike with the hand joints.
  EXPECT_EQ(h->weapon.hit_points[0], h->weapon.gun_joint_l);
  EXPECT_EQ(h->weapon.hit_points[1], h->weapon.gun_joint_r);
}

TEST_F(HumanWeaponsTest, HolsterSilentlyOrWithTheAnimation) {
  mission->running = 1;
  C_human* h = Person(S_vector(0, 0, 0));
  h->inventory.belt[0] = S_inventory_item{};
  Arm(h, kPistol);
  g_game->GetOptions().silent_changes = 1;
  h->Holster();
  EXPECT_EQ(h->inventory.hand.item, 0);
  EXPECT_EQ(g_game->GetOptions().silent_changes, 0);
  EXPECT_EQ(h->weapon.putting_away, 0);
  EXPECT_EQ(h->weapon.weapon_kind, 0) << "rebuilt at once";

  Arm(h, kPistol);
  h->inventory.belt[0] = S_inventory_item{};
  h->Holster();
  EXPECT_EQ(h->inventory.hand.item, 0);
  EXPECT_EQ(h->weapon.putting_away, 1);
  EXPECT_EQ(h->weapon.weapon_actions, kWeaponPutAwayActions);
  EXPECT_EQ(h->weapon.weapon_kind, 1) << "the weapon stays until the animation ends";
  // Pressing attack meanwhile finishes the put-away first.
  h->Attack(true, nullptr);
  EXPECT_EQ(h->weapon.putting_away, 0);
  EXPECT_EQ(h->weapon.weapon_kind, 0);
}

TEST_F(HumanWeaponsTest, DroppedItemsCarryNoMoreThanTheirRows) {
  mission->running = 1;
  C_human* h = Person(S_vector(0, 0, 0));
  S_inventory_item empty_pistol;
  empty_pistol.item = kPistol;
  empty_pistol.ammo = 0;
  empty_pistol.spare = 999;
  empty_pistol.clip_removed = 1;
  S_inventory_item full_rifle;
  full_rifle.item = kRifle;
  full_rifle.ammo = 50;
  full_rifle.spare = 7;
  S_inventory_item no_model;
  no_model.item = kNoModel;
  std::vector<S_inventory_item> list{empty_pistol, full_rifle, no_model};
  EXPECT_TRUE(h->DropItems(list));
  std::vector<C_dropped_item*> dropped;
  for (C_actor* a : mission->registered_actors)
    if (C_dropped_item* d = AsDroppedItem(a)) dropped.push_back(d);
  ASSERT_EQ(dropped.size(), 2u);
  // From the last slot to the first.
  EXPECT_EQ(dropped[0]->item.item, kRifle);
  EXPECT_EQ(dropped[0]->item.ammo, 8u);
  EXPECT_EQ(dropped[0]->item.spare, 7u);
  EXPECT_EQ(dropped[1]->item.item, kPistol);
  EXPECT_EQ(dropped[1]->item.spare, 40u);
  EXPECT_EQ(dropped[1]->impact_sound_kind, 9);
  EXPECT_EQ(dropped[0]->impact_sound_kind, 12);
  // The empty pistol shows its slide back and no magazine.
  Y3D_frame* pistol = dropped[1]->GetFrame();
  EXPECT_FLOAT_EQ(pistol->FindChildFrame("zaver1")->GetPos().z, -0.04f);
  EXPECT_FALSE(pistol->FindChildFrame("clip")->IsOn());

  std::vector<S_inventory_item> only_missing{no_model};
  EXPECT_FALSE(h->DropItems(only_missing));

  // Before a death drop the rounds are held to the rows too.
  h->inventory.hand = full_rifle;
  h->inventory.belt[1] = empty_pistol;
  h->ClampDropAmmo();
  EXPECT_EQ(h->inventory.hand.ammo, 8u);
  EXPECT_EQ(h->inventory.belt[1].spare, 40u);
}

// A person made a corpse at once lets its hand weapon fall, and no slot keeps
// more rounds than a pick-up carries.
TEST_F(HumanWeaponsTest, AnInstantCorpseDropsItsHandWeapon) {
  mission->running = 1;
  C_human* h = Person(S_vector(0, 0, 0));
  Arm(h, kPistol, 50, 999);
  h->inventory.belt[1].item = kRifle;
  h->inventory.belt[1].ammo = 30;
  h->SetDead();
  EXPECT_EQ(h->inventory.hand.item, 0);
  const S_inventory_item* rifle = nullptr;
  for (const S_inventory_item& slot : h->inventory.belt)
    if (slot.item == kRifle) rifle = &slot;
  ASSERT_NE(rifle, nullptr);
  EXPECT_EQ(rifle->ammo, 8u);
  std::vector<C_dropped_item*> dropped;
  for (C_actor* a : mission->registered_actors)
    if (C_dropped_item* d = AsDroppedItem(a)) dropped.push_back(d);
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_EQ(dropped[0]->item.item, kPistol);
  EXPECT_EQ(dropped[0]->item.ammo, 8u);
  EXPECT_EQ(dropped[0]->item.spare, 40u);
}

// A jump or a climb cuts a reload short: the weapon's parts go back and its
// action list starts over.
TEST_F(HumanWeaponsTest, AJumpResetsTheWeaponParts) {
  C_human* h = Person(S_vector(0, 0, 0));
  Arm(h, kPistol, 0, 20);
  h->RestartWeaponSequence();
  h->StartWeaponPart(80);
  ASSERT_NE(h->weapon.weapon_actions, kWeaponIdleActions);
  ASSERT_EQ(h->weapon.part_anim, 80);
  h->anim.anim_state = 1;
  h->Jump();
  EXPECT_EQ(h->anim.req_anim_state & 0x1FF, 95);
  EXPECT_EQ(h->weapon.part_anim, 0);
  EXPECT_EQ(h->weapon.weapon_actions, kWeaponIdleActions);
  EXPECT_EQ(h->weapon.weapon_action_index, 0);
}

TEST_F(HumanWeaponsTest, ReloadDropsTheMagazineOnceAndRefills) {
  mission->running = 1;
  C_human* h = Person(S_vector(0, 0, 0));
  for (bool unlimited : {false, true}) {
    mission->flags = unlimited ? 1u << 8 : 0u;
    Arm(h, kPistol, 0, 20);
    h->RestartWeaponSequence();
    EXPECT_EQ(h->weapon.reloading, 1);
    EXPECT_EQ(h->weapon.reload_wanted, 1);
    // The list stands one entry before the reload, that entry's time used up.
    EXPECT_EQ(h->weapon.weapon_action_index, 1);
    const size_t before = mission->registered_actors.size();
    h->StartWeaponPart(73);
    h->StartWeaponPart(73);
    EXPECT_EQ(mission->registered_actors.size(), before + 1) << "one magazine per reload";
    EXPECT_EQ(h->inventory.hand.clip_removed, 1);
    RunList(h);
    EXPECT_EQ(h->weapon.reloading, 0);
    EXPECT_EQ(h->inventory.hand.ammo, 8u);
    EXPECT_EQ(h->inventory.hand.spare, unlimited ? 20u : 12u);
    EXPECT_EQ(h->inventory.hand.clip_removed, 0);
  }
  // A magazine with rounds left is not reloaded by the list.
  mission->flags = 0;
  Arm(h, kPistol, 5, 20);
  h->RestartItemActions();
  RunList(h);
  EXPECT_EQ(h->inventory.hand.ammo, 5u);
  EXPECT_EQ(h->weapon.reload_running, 0);
}

TEST_F(HumanWeaponsTest, TheLastRoundLocksTheSlideBack) {
  mission->running = 1;
  C_human* h = Person(S_vector(0, 0, 0));
  const S_vector ahead(0, 1, 20);
  for (uint32_t rounds : {2u, 1u}) {
    Arm(h, kPistol, rounds, 0);
    h->weapon.weapon_ready = 1;
    h->Attack(true, &ahead);
    h->Attack(false, nullptr);
    EXPECT_EQ(h->inventory.hand.ammo, rounds - 1);
    EXPECT_EQ(h->weapon.part_anim, rounds == 1 ? 81 : 80);
    Y3D_frame* slide = h->weapon.weapon_model->FindChildFrame("zaver1");
    for (int i = 0; i < 10; ++i) h->UpdateWeaponPart(20);
    EXPECT_EQ(h->weapon.part_anim, 0);
    EXPECT_NEAR(slide->GetPos().z, rounds == 1 ? -0.04f : 0.0f, 1e-5f) << rounds;
    h->ResetWeaponParts();
    EXPECT_FLOAT_EQ(slide->GetPos().z, 0.0f);
  }
}

TEST_F(HumanWeaponsTest, ShotsStayInsideTheAccuracyCone) {
  mission->running = 1;
  C_human* h = Person(S_vector(0, 0, 0));
  h->live[10] = 0.5f;
  const float reach = 1.0f - 0.9f * 0.5f;  // the cone's tangent
  Arm(h, kPistol, 8, 0);
  h->weapon.weapon_ready = 1;
  const S_vector aim = h->weapon.muzzle_frame->GetWorldPos() + S_vector(0, 0, 50);
  float widest = 0.0f;
  for (int i = 0; i < 6; ++i) {
    h->weapon.weapon_actions = kWeaponIdleActions;
    h->weapon.weapon_action_index = 0;
    const size_t before = mission->shots_in_flight.size();
    h->Attack(true, &aim);
    ASSERT_EQ(mission->shots_in_flight.size(), before + 1);
    const S_vector seg = mission->shots_in_flight.back().segment;
    EXPECT_NEAR(seg.Length(), 100.0f, 1e-2f);
    widest = std::fmax(widest, S_vector(0, 0, 1).AngleTo(seg));
  }
  EXPECT_LE(widest, std::atan(reach) + 1e-5f);
  EXPECT_GT(widest, 0.0f);
  EXPECT_FLOAT_EQ(h->weapon.shots_fired, 7.0f);
  EXPECT_EQ(h->inventory.hand.ammo, 2u);

  // Ten pellets from the shotgun.
  Arm(h, kShotgun, 8, 0);
  h->weapon.weapon_ready = 1;
  const float fired = h->weapon.shots_fired;
  h->Attack(true, &aim);
  EXPECT_FLOAT_EQ(h->weapon.shots_fired, fired + 10.0f);

  // A target behind the back is not fired at unless firing behind is allowed.
  Arm(h, kPistol, 8, 0);
  h->weapon.weapon_ready = 1;
  const S_vector behind(0, 1, -20);
  h->Attack(true, &behind);
  EXPECT_EQ(h->inventory.hand.ammo, 8u);
  h->weapon.fire_behind = 1;
  h->Attack(true, &behind);
  EXPECT_EQ(h->inventory.hand.ammo, 7u);
}

TEST_F(HumanWeaponsTest, EmptyClipReloadsOnlyForThePlayerAndFirstPressRaises) {
  mission->running = 1;
  C_human* ai = Person(S_vector(0, 0, 0));
  C_human* player = Person(S_vector(5, 0, 0), S_vector(0, 0, 1), true);
  const S_vector ahead(0, 1, 20);
  for (C_human* h : {ai, player}) {
    Arm(h, kPistol, 0, 10);
    EXPECT_TRUE(h->Attack(true, &ahead));
    EXPECT_EQ(h->weapon.weapon_ready, 1);
    EXPECT_EQ(h->weapon.weapon_actions, kWeaponRaiseActions) << "the first press raises";
    RunList(h);
    h->Attack(true, &ahead);
    EXPECT_EQ(h->weapon.reloading, h == player ? 1 : 0);
  }
}

TEST_F(HumanWeaponsTest, PunchCombosAndTheHeavyBlow) {
  C_human* h = Person(S_vector(0, 0, 0));
  Arm(h, 0);
  struct Step {
    uint32_t press_at, release_at;
    int32_t combo_after_press;
    int32_t combo_after_release;
  };
  // The fourth quick punch standing is heavy; a press 1.2 s later restarts.
  const Step steps[] = {{5000, 5100, 0, 0},  {5300, 5400, 1, 1}, {5600, 5700, 2, 2},
                        {5900, 6000, 3, -1}, {6100, 6200, 0, 0}, {8000, 8100, 0, 0},
                        {8200, 8900, 1, -1}};
  for (const Step& s : steps) {
    h->move.move_state = kMoveStanding;
    h->weapon.melee_overlay_ms = -1;
    mission->time_ms = s.press_at;
    h->Attack(true, nullptr);
    EXPECT_EQ(h->weapon.melee_combo, s.combo_after_press) << s.press_at;
    mission->time_ms = s.release_at;
    h->Attack(false, nullptr);
    EXPECT_EQ(h->weapon.melee_combo, s.combo_after_release) << s.press_at;
    EXPECT_EQ(h->weapon.fire_held, 0);
  }
}

TEST_F(HumanWeaponsTest, FinisherFindsAFacingVictimAndHurtsIt) {
  C_human* a = Person(S_vector(0, 0, 0), S_vector(0, 0, 1));
  C_human* b = Person(S_vector(0, 0, 0.6f), S_vector(0, 0, -1));
  C_human* side = Person(S_vector(0.6f, 0, 0), S_vector(0, 0, -1));
  a->live[0] = 0.7f;
  b->live[1] = 100.0f;
  (void)side;
  EXPECT_EQ(a->FindMeleeVictim(), b);
  EXPECT_TRUE(a->FinisherA(b));
  EXPECT_NEAR(b->live[1], 93.0f, 1e-4f);
  // A victim too weak to be worth it, or one the mission shields, is not taken.
  b->live[1] = 5.0f;
  EXPECT_EQ(a->FindMeleeVictim(), nullptr);
  b->live[1] = 100.0f;
  b->move.move_state = kMoveStanding;
  b->anim.anim_player.overlay_on = 0;
  mission->flags = 1;
  b->human_class = 2;
  EXPECT_FALSE(a->FinisherB(b));
}

// A swing meets a person: the blow by hand item and strength, doubled when
// heavy, the victim's health plus one from behind with a knife; a person of
// the same group and a swing that meets nothing are left alone.
TEST_F(HumanWeaponsTest, MeleeSwingHurtsTheFirstPersonItMeets) {
  fixtures::CombatTwin twin;
  mission->combat = &twin;
  C_human* a = Person(S_vector(0, 0, 0));
  C_human* b = Person(S_vector(0, 0, 1), S_vector(0, 0, 1));  // its back to a
  S_coll_volume ball = fixtures::SphereVolume(S_vector(0, 1, 1), 0.3f);
  ball.owner = b;
  twin.AddBall(&ball, ball.centre, ball.radius);
  struct Case {
    uint16_t item;
    int32_t combo;
    int32_t victim_class;
    float lost;  // 0: not struck
  };
  const Case cases[] = {
      {0, 0, 0, 4.0f * 0.7f}, {0, -1, 0, 8.0f * 0.7f}, {kClub, 0, 0, 5.0f * 0.7f},
      {4, -1, 0, 100.0f},  // dead: health plus one
      {0, 0, 8, 0.0f},
  };
  for (const Case& c : cases) {
    Arm(a, c.item);
    a->human_class = 8;
    b->human_class = c.victim_class;
    b->alive = 1;
    b->live[1] = 100.0f;
    b->move.move_state = kMoveStanding;
    a->weapon.melee_combo = c.combo;
    // The first hit point swings through the victim's ball.
    a->weapon.hit_point_count = 1;
    a->weapon.hit_points[0] = a->weapon.gun_joint_r;
    SetFramePos(a->weapon.gun_joint_r, S_vector(0, 1, 1.5f));
    a->weapon.gun_joint_r->Update();
    a->weapon.hit_point_prev[0] = S_vector(0, 1, 0.2f);
    a->weapon.melee_active = 1;
    a->MeleeHitTest(16);
    EXPECT_NEAR(100.0f - b->live[1], c.lost, 1e-4f) << c.item << "/" << c.combo;
    EXPECT_EQ(a->weapon.melee_active, c.lost > 0.0f ? 0 : 1) << c.item;
    // The swing goes on from where the point is now.
    EXPECT_FLOAT_EQ(a->weapon.hit_point_prev[0].z, 1.5f);
  }
  // A lamp swings loose once; its element takes no second blow.
  S_coll_element lamp;
  lamp.flags = 24u << 24;
  lamp.frame = AddFrame(Y3DFRAME_VISUAL, "lamp");
  twin.AddWall(&lamp, S_vector(0, 1, 0.5f), S_vector(0, 0, -1));
  Arm(a, 0);
  a->weapon.hit_point_count = 1;
  a->weapon.hit_points[0] = a->weapon.gun_joint_r;
  a->weapon.hit_point_prev[0] = S_vector(0, 1, 0.2f);
  a->weapon.melee_active = 1;
  const int32_t shards = mission->debris.shards_asked;
  a->MeleeHitTest(16);
  EXPECT_EQ(a->weapon.melee_active, 0);
  EXPECT_TRUE(lamp.flags & kCollElementDisabled);
  EXPECT_EQ(mission->debris.shards_asked, shards + 5);
  // A wall of material 43 sounds but throws no shards.
  S_coll_element wall;
  wall.flags = 43u << 24;
  twin.AddWall(&wall, S_vector(0, 1, 0.4f), S_vector(0, 0, -1));
  a->weapon.hit_point_prev[0] = S_vector(0, 1, 0.2f);
  a->weapon.melee_active = 1;
  a->MeleeHitTest(16);
  EXPECT_EQ(a->weapon.melee_active, 0);
  EXPECT_EQ(mission->debris.shards_asked, shards + 5);
}

// A blow against a pane: a club breaks it (the pane leaves the mission's
// alarms with it), a fist only knocks on it, and a pane already broken takes
// no second blow; shards fly either way and the swing ends.
TEST_F(HumanWeaponsTest, MeleeAgainstGlassBreaksThePaneOnlyWithAClub) {
  fixtures::CombatTwin twin;
  mission->combat = &twin;
  C_human* a = Person(S_vector(0, 0, 0));
  S_coll_element pane;
  pane.frame = AddFrame(Y3DFRAME_VISUAL, "pane");
  twin.AddWall(&pane, S_vector(0, 1, 0.5f), S_vector(0, 0, -1));
  struct Case {
    uint16_t item;
    bool broken_before, breaks;
  };
  const Case cases[] = {{0, false, false}, {kClub, true, false}, {kClub, false, true}};
  for (const Case& c : cases) {
    mission->alarms = {S_alarm_or_phone{pane.frame, nullptr, 0}};
    pane.flags = (41u << 24) | (c.broken_before ? kCollElementDisabled : 0u);
    Arm(a, c.item);
    a->weapon.hit_point_count = 1;
    a->weapon.hit_points[0] = a->weapon.gun_joint_r;
    SetFramePos(a->weapon.gun_joint_r, S_vector(0, 1, 1.5f));
    a->weapon.gun_joint_r->Update();
    a->weapon.hit_point_prev[0] = S_vector(0, 1, 0.2f);
    a->weapon.melee_active = 1;
    const int32_t shards = mission->debris.shards_asked;
    a->MeleeHitTest(16);
    EXPECT_EQ(a->weapon.melee_active, 0) << c.item;
    EXPECT_EQ(mission->alarms.empty(), c.breaks) << c.item << "/" << c.broken_before;
    EXPECT_EQ(mission->debris.shards_asked, shards + 5) << c.item;
  }
}

// Hand weapons standing: a quick blow takes the combo's state, a long press
// the heavy one (blade 178.. and 181, club 169.. and 172, fists 185.. and 188).
TEST_F(HumanWeaponsTest, HandWeaponBlowStates) {
  C_human* h = Person(S_vector(0, 0, 0));
  struct Case {
    uint16_t item;
    int32_t kind;
    uint32_t held_ms;
    int32_t state;
  };
  const Case cases[] = {
      {kClub, 7, 100, 169}, {kClub, 7, 700, 172}, {0, 0, 100, 185}, {0, 0, 700, 188}};
  uint32_t t = 10000;
  for (const Case& c : cases) {
    Arm(h, c.item);
    ASSERT_EQ(h->weapon.weapon_kind, c.kind);
    h->move.move_state = kMoveStanding;
    h->anim.anim_state = 1;
    h->weapon.melee_overlay_ms = -1;
    mission->time_ms = t;
    h->Attack(true, nullptr);
    mission->time_ms = t + c.held_ms;
    h->Attack(false, nullptr);
    EXPECT_EQ(h->anim.anim_state & 0x1FF, c.state) << c.item << "/" << c.held_ms;
    EXPECT_EQ(h->weapon.melee_combo, c.held_ms > 500 ? -1 : 0);
    t += 10000;
  }
}

// From a car seat a shot goes to one side only, once the seat's pose is
// armed, and always as one pellet.
TEST_F(HumanWeaponsTest, FromACarSeatOnlyOneSideIsFiredAt) {
  C_human* h = Person(S_vector(0, 0, 0));
  C_car car;
  Arm(h, kShotgun, 8, 0);
  h->car.vehicle = &car;
  h->car.seat = 1;
  h->car.seat_state = 2;
  h->car.seat_timer_ms = -1;
  struct Case {
    S_vector aim;
    int32_t seat_state;
    uint32_t rounds_after;
  };
  const Case cases[] = {
      {S_vector(10, 1, 0), 2, 8}, {S_vector(-10, 1, 0), 0, 8}, {S_vector(-10, 1, 0), 2, 7}};
  for (const Case& c : cases) {
    h->car.seat_state = c.seat_state;
    h->weapon.weapon_actions = kWeaponIdleActions;
    h->weapon.weapon_action_index = 0;
    h->weapon.aim_point = c.aim;
    const float fired = h->weapon.shots_fired;
    h->Fire();
    EXPECT_EQ(h->inventory.hand.ammo, c.rounds_after) << c.aim.x << "/" << c.seat_state;
    EXPECT_FLOAT_EQ(h->weapon.shots_fired - fired, c.rounds_after == 7 ? 1.0f : 0.0f);
  }
  // The report starts, and a report still sounding starts again from its
  // beginning.
  const std::vector<uint8_t> wave = fixtures::SilentWave(8000);  // 1 s
  data_.Write("sounds/shot.wav",
              std::string_view(reinterpret_cast<const char*>(wave.data()), wave.size()));
  auto* report = static_cast<Y3D_sound*>(h->sounds.fire_sound);
  ASSERT_NE(report, nullptr);
  ASSERT_EQ(report->Open("sounds/shot.wav", 0, nullptr, nullptr), Y3D_OK);
  for (uint32_t played_ms : {0u, 300u}) {
    report->Advance(static_cast<int32_t>(played_ms));
    h->weapon.weapon_actions = kWeaponIdleActions;
    h->weapon.weapon_action_index = 0;
    h->Fire();
    EXPECT_TRUE(report->IsPlaying()) << played_ms;
    EXPECT_EQ(report->GetPosition(), 0u) << played_ms;
  }
  h->car.vehicle = nullptr;
  h->car.seat = -1;
}

// A rail vehicle that records the shots offered to it and takes them when told.
class ShotRail : public C_railway {
public:
  bool Hit(int32_t kind, const S_vector* dir, const S_vector* point, const S_vector* normal,
           float amount, C_actor* attacker, int32_t, Y3D_frame* hit_frame) override {
    ++offered;
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(attacker, by);
    EXPECT_EQ(hit_frame, frame);
    EXPECT_FLOAT_EQ(amount, 30.0f);
    EXPECT_NEAR((*normal + *dir).Length(), 0.0f, 1e-5f) << "the reversed shot";
    EXPECT_NEAR((*point - by->weapon.muzzle_frame->GetWorldPos()).Length(), 0.0f, 1e-5f);
    return takes;
  }
  C_human* by = nullptr;
  bool takes = false;
  int offered = 0;
};

// Standing in a rail vehicle, a shot is offered to the vehicle first through
// the wagon's frame; one it takes goes no farther. Without that wagon's frame
// the shot flies as on foot.
TEST_F(HumanWeaponsTest, AShotFromARailVehicleIsOfferedToItFirst) {
  mission->running = 1;
  C_human* h = Person(S_vector(0, 0, 0));
  ShotRail rail;
  rail.frame = AddFrame(Y3DFRAME_DUMMY, "rail");
  rail.by = h;
  h->car.vehicle = &rail;
  struct Case {
    int32_t place;
    bool takes;
    int offered;
    size_t flying;
  };
  const Case cases[] = {{0, true, 1, 0}, {0, false, 1, 1}, {1, true, 0, 1}};
  for (const Case& c : cases) {
    Arm(h, kPistol, 8, 0);
    h->weapon.weapon_ready = 1;
    h->weapon.weapon_actions = kWeaponIdleActions;
    h->weapon.weapon_action_index = 0;
    h->car.rail_place = c.place;
    rail.takes = c.takes;
    rail.offered = 0;
    mission->shots_in_flight.clear();
    const S_vector aim = h->weapon.muzzle_frame->GetWorldPos() + S_vector(0, 0, 50);
    h->Attack(true, &aim);
    EXPECT_EQ(h->inventory.hand.ammo, 7u) << c.place << "/" << c.takes;
    EXPECT_EQ(rail.offered, c.offered) << c.place << "/" << c.takes;
    EXPECT_EQ(mission->shots_in_flight.size(), c.flying) << c.place << "/" << c.takes;
  }
  h->car.vehicle = nullptr;
}

// End to end: the shot leaves the muzzle through the mission's shot code,
// meets the person ahead in its torso and costs its health the weapon's
// damage; the shooter counts the hit.
TEST_F(HumanWeaponsTest, AShotHitsThePersonAhead) {
  fixtures::CombatTwin twin;
  mission->combat = &twin;
  C_human* shooter = Person(S_vector(0, 0, 0));
  C_human* target = Person(S_vector(0, 0, 10), S_vector(0, 0, -1));
  shooter->live[10] = 1.0f / 0.9f;  // accuracy times skill 1: no spread
  Arm(shooter, kPistol, 8, 0);
  shooter->weapon.weapon_ready = 1;
  const S_vector muzzle = shooter->weapon.muzzle_frame->GetWorldPos();
  S_coll_volume ball = fixtures::SphereVolume(S_vector(muzzle.x, muzzle.y, 10), 0.5f);
  ball.owner = target;
  twin.AddBall(&ball, ball.centre, ball.radius);
  twin.limb = kPartTorso;
  const S_vector aim = ball.centre;
  shooter->Attack(true, &aim);
  for (int i = 0; i < 10 && !mission->shots_in_flight.empty(); ++i) mission->UpdateShots(16);
  EXPECT_TRUE(mission->shots_in_flight.empty());
  EXPECT_NEAR(target->live[1], 70.0f, 1e-3f);
  EXPECT_FLOAT_EQ(shooter->weapon.hits_scored, 2.0f);
  EXPECT_EQ(target->body.last_attacker, shooter);
}

}  // namespace

// The player's side of a shot: the raise starts the aim timer, a shot adds its
// recoil and restarts the timer, and the fire effect (on a device that plays
// on-foot effects) gets the weapon's length and starts at full gain.
TEST_F(HumanWeaponsTest, ThePlayersShotRecoilsAndKicks) {
  mission->running = 1;
  C_force_feedback& ff = g_game->force_feedback;
  ff.human_effects_bound = 1;
  C_human::CreateSharedEffects();
  C_player* p = static_cast<C_player*>(Person(S_vector(0, 0, 0), S_vector(0, 0, 1), true));
  C_ff_effect* fire = ff.Find(g_human_effects.fire);
  ASSERT_NE(fire, nullptr);
  const struct {
    uint16_t item;
    int32_t length_us;
  } lengths[] = {{kShotgun, 120000}, {kPistol, 80000}};
  for (const auto& c : lengths) {
    Arm(p, c.item);
    EXPECT_EQ(fire->duration, c.length_us) << c.item;
  }
  const S_vector ahead(0, 1, 20);
  p->aim.aim_timer_ms = 0;
  p->Attack(true, &ahead);  // raises only
  EXPECT_EQ(p->aim.aim_timer_ms, 3000);
  EXPECT_FLOAT_EQ(p->aim.spread, 0.0f);
  RunList(p);
  p->aim.aim_timer_ms = 100;
  ff.SetGain(g_human_effects.fire, 0.4f);
  p->Attack(true, &ahead);
  EXPECT_EQ(p->inventory.hand.ammo, 7u);
  EXPECT_FLOAT_EQ(p->aim.spread, 0.3f);
  EXPECT_EQ(p->aim.aim_timer_ms, 3000);
  EXPECT_FLOAT_EQ(fire->gain, 1.0f);

  // Another person's weapon, or a device without effects, leaves the effect be.
  C_human* other = Person(S_vector(3, 0, 0));
  Arm(other, kShotgun);
  EXPECT_EQ(fire->duration, 80000);
  ff.human_effects_bound = 0;
  Arm(p, kShotgun);
  EXPECT_EQ(fire->duration, 80000);
  C_human::DeleteSharedEffects();
}

// The player's view list follows the hand weapon: a new weapon's visuals
// replace the old one's, and a change of weapon ends the free look.
TEST_F(HumanWeaponsTest, ThePlayersFadeListFollowsTheWeapon) {
  C_player* p = static_cast<C_player*>(Person(S_vector(0, 0, 0), S_vector(0, 0, 1), true));
  Arm(p, kPistol);
  ASSERT_EQ(p->fade.fade_visuals.size(), 1u);  // the magazine
  Arm(p, kPistol);
  EXPECT_EQ(p->fade.fade_visuals.size(), 1u);
  Arm(p, kRifle);  // a model without visuals
  EXPECT_TRUE(p->fade.fade_visuals.empty());
  p->use.look_around = 1;
  Arm(p, kPistol);
  EXPECT_EQ(p->use.look_around, 0);
}

// The jump effect takes the jump's force direction (a sideways jump to the
// right at pi/2) and the landing effect starts after a hard landing; both
// end at full gain, and only for the player.
TEST_F(HumanWeaponsTest, ThePlayersJumpAndLandingKick) {
  mission->running = 1;
  C_force_feedback& ff = g_game->force_feedback;
  ff.human_effects_bound = 1;
  C_human::CreateSharedEffects();
  C_player* p = static_cast<C_player*>(Person(S_vector(0, 0, 0), S_vector(0, 0, 1), true));
  C_ff_effect* jump = ff.Find(g_human_effects.jump);
  C_ff_effect* landing = ff.Find(g_human_effects.landing);
  ASSERT_NE(jump, nullptr);
  ASSERT_NE(landing, nullptr);
  p->anim.anim_state = 11;
  p->Jump();
  EXPECT_NEAR(jump->direction, 1.5707964f, 1e-5f);
  EXPECT_FLOAT_EQ(jump->gain, 1.0f);
  ff.SetGain(g_human_effects.landing, 0.3f);
  p->PlayLandingFeedback(7.0f);
  EXPECT_FLOAT_EQ(landing->gain, 1.0f);
  // Another person's jump leaves the effect be.
  C_human* other = Person(S_vector(3, 0, 0));
  jump->direction = 0.0f;
  other->anim.anim_state = 12;
  other->Jump();
  EXPECT_EQ(jump->direction, 0.0f);
  C_human::DeleteSharedEffects();
}
