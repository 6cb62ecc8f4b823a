// The player on foot: the save blob, the gait, turning and its backlog, the
// double-tap dodge, the aim point through bodies the shot misses, recoil,
// firing preconditions, the locked player, the body fade.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/framework/def_table.h"
#include "game/framework/item_tables.h"
#include "game/framework/profile.h"
#include "game/framework/resource_cache.h"
#include "game/framework/vector_helpers.h"
#include "game/human/input_mode.h"
#include "game/human/player.h"
#include "game/presentation/controls.h"
#include "game/ui/hud.h"
#include "platform/bytes.h"
#include "platform/y3d_sound.h"
#include "platform/y3d_visual.h"
#include "platform/y3d_writer.h"
#include "tests/game/presentation/camera_fixture.h"
#include "tests/support/combat_twin.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/vector_expect.h"

namespace {

class PlayerTest : public fixtures::CameraTest {
protected:
  void SetUp() override {
    CameraTest::SetUp();
    cam->SetFrame(scene_camera);
    S_profile_options& o = g_profile.Options();
    o.control_values[0] = o.control_values[1] = o.control_values[2] = 0.5f;
    o.switches[1] = 1;  // double tap
    o.switches[2] = 0;
    fixtures::TreeKlzBuilder t;
    t.Floor(-50, -50, 50, 50, 0.0f);
    t.AddBox(S_vector(-5, 0, 20), S_vector(5, 4, 21));  // a wall 20 m ahead
    Load(t.Bytes());
  }
  void TearDown() override {
    for (C_human* h : people) {
      h->GameDone();
      h->Release();
    }
    people.clear();
    g_input_mode = 0;
    CameraTest::TearDown();
  }

  Y3D_frame* Model(const S_vector& at, bool skinned) {
    Y3D_frame* model = AddFrame(Y3DFRAME_MODEL, ("p" + std::to_string(people.size())).c_str());
    SetFramePos(model, at);
    model->Update();
    auto* parts = static_cast<Y3D_model*>(model);
    if (skinned) {
      Y3D_visual* base = Y3DNewVisual(Y3DVISUAL_SINGLEMESH);
      base->SetName("base");
      base->LinkTo(model);
      parts->AddPart(base);
      base->Release();
    }
    for (const char* part : {skinned ? "" : "base", "back1", "back2", "neck"}) {
      if (!*part) continue;
      Y3D_frame* joint = AddFrame(Y3DFRAME_JOINT, part, model);
      parts->AddPart(joint);
      if (std::strcmp(part, "base") == 0) {
        SetFramePos(joint, S_vector(0, 0.95f, 0));  // the hips
        joint->Update();
      }
    }
    return model;
  }
  template <class T>
  T* Person(const S_vector& at, bool skinned = false) {
    auto* h = new T;
    people.push_back(h);
    EXPECT_TRUE(h->SetFrame(Model(at, skinned)));
    h->GameInit();
    h->SetPos(at);
    h->SetDir(S_vector(0, 0, 1));
    return h;
  }
  C_player* Player(bool skinned = false) {
    C_player* p = Person<C_player>(S_vector(0, 0, 0), skinned);
    mission->player = p;
    return p;
  }
  // One frame of the on-foot control with the actions given held.
  void Frame(C_player* p, std::initializer_list<int32_t> held_actions, int32_t dt = 33,
             std::initializer_list<int32_t> pressed_actions = {}) {
    float held[kActionCount] = {};
    float pressed[kActionCount] = {};
    for (int32_t a : held_actions) held[a] = 1.0f;
    for (int32_t a : pressed_actions) pressed[a] = 1.0f;
    p->HandleInputOnFoot(dt, held, pressed);
    last_pressed_jump = pressed[16];
  }

  std::vector<C_human*> people;
  float last_pressed_jump = 0.0f;
};

TEST_F(PlayerTest, BlobRoundTripFadesTheBodyInAgain) {
  C_player* p = Player();
  p->drive.drive_input_latch = 0x5;
  p->turn = S_player_turn_state{0.25f, 0.5f, -0.75f};
  p->fade.body_fade = 0.3f;
  p->fade.body_fade_target = 0.0f;
  p->aim.spread = 0.6f;
  p->aim.aim_timer_ms = 1234;
  p->drive.horn_on = 1;
  p->always_run = 0;
  p->controls_locked = 1;
  ByteWriter out;
  ASSERT_TRUE(p->SaveToBuffer(out));
  ASSERT_EQ(static_cast<int32_t>(out.Data().size()), p->GetSaveSize());
  const std::vector<uint8_t> blob = out.Data();
  const size_t own = blob.size() - kPlayerBlobSize;
  EXPECT_EQ(blob[own], 1) << "version";

  C_player* q = Player();
  ByteReader in(blob.data(), blob.size());
  ASSERT_TRUE(q->LoadFromBuffer(in));
  EXPECT_TRUE(in.AtEnd());
  EXPECT_EQ(q->drive.drive_input_latch, 0x5);
  EXPECT_FLOAT_EQ(q->turn.turn_backlog, -0.75f);
  EXPECT_FLOAT_EQ(q->turn.turn_idle_s, 0.5f);
  EXPECT_FLOAT_EQ(q->aim.spread, 0.6f);
  EXPECT_EQ(q->aim.aim_timer_ms, 1234);
  EXPECT_EQ(q->drive.horn_on, 1);
  EXPECT_EQ(q->always_run, 0);
  EXPECT_EQ(q->controls_locked, 1);
  EXPECT_FLOAT_EQ(q->fade.body_fade, 0.0f) << "faded in from nothing";
  EXPECT_FLOAT_EQ(q->fade.body_fade_target, 1.0f);
  ByteWriter again;
  q->fade.body_fade = 0.3f;
  q->fade.body_fade_target = 0.0f;
  q->SaveToBuffer(again);
  EXPECT_EQ(again.Data(), blob);

  // Another version, or a blob cut short, fails and leaves the player's
  // fields alone.
  struct S_bad {
    const char* what;
    size_t cut;
    uint8_t version;
  };
  for (const S_bad& bad : {S_bad{"version 2", 0, 2}, S_bad{"cut by one", 1, 1},
                           S_bad{"player part missing", kPlayerBlobSize, 1}}) {
    std::vector<uint8_t> b(blob.begin(), blob.end() - static_cast<std::ptrdiff_t>(bad.cut));
    if (bad.cut < kPlayerBlobSize) b[own] = bad.version;
    C_player* r = Player();
    r->aim.spread = 0.125f;
    ByteReader rin(b.data(), b.size());
    EXPECT_FALSE(r->LoadFromBuffer(rin)) << bad.what;
    EXPECT_FLOAT_EQ(r->aim.spread, 0.125f) << bad.what;
  }
}

// The health shown of a damaged save (the fuzzer's find): a health that is
// no number shows as none (1 % while alive), a huge one is held.
TEST_F(PlayerTest, HealthShownOfADamagedSaveStaysANumber) {
  C_player* p = Player();
  const float nan = std::nanf("");
  const struct {
    float health, maximum;
    bool alive;
    int32_t shown;
  } cases[] = {{100.0f, 200.0f, true, 50},   {nan, 200.0f, true, 1},
               {nan, 200.0f, false, 0},      {50.0f, nan, true, 1},
               {1e30f, 1.0f, true, 1000000}, {-1e30f, 1.0f, false, -1000000},
               {0.0f, 200.0f, true, 1}};
  for (const auto& c : cases) {
    p->live[1] = c.health;
    p->params[1] = c.maximum;
    p->alive = c.alive ? 1 : 0;
    p->ShowHealth();
    EXPECT_EQ(g_hud.status.health, c.shown) << c.health << " of " << c.maximum;
  }
}

TEST_F(PlayerTest, RunKeyInvertsTheDefaultGait) {
  C_player* p = Player();
  ASSERT_EQ(p->always_run, 1);
  struct S_case {
    std::initializer_list<int32_t> held;
    float move_ratio;
    int32_t want;  // 5 running, 6 walking forward
  };
  const S_case cases[] = {
      {{0}, 1.0f, 5}, {{0, 8}, 1.0f, 6}, {{1, 9}, 1.0f, 6}, {{0}, 0.4f, 6}, {{0, 2}, 1.0f, 1},
  };
  for (const S_case& c : cases) {
    p->move.move_ratio = c.move_ratio;
    Frame(p, c.held);
    EXPECT_EQ(p->anim.req_anim_state, c.want);
    p->move.move_state = kMoveStanding;
  }
  p->move.move_ratio = 1.0f;
  Frame(p, {0}, 33, {27});
  EXPECT_EQ(p->always_run, 0);
  Frame(p, {0});
  EXPECT_EQ(p->anim.req_anim_state, 6) << "the switch made walking the default";
  Frame(p, {0, 8});
  EXPECT_EQ(p->anim.req_anim_state, 5);
}

TEST_F(PlayerTest, TurnBacklogAndTurningInPlace) {
  C_player* p = Player();
  // A small turn (0.03) without pitch asks for the turn-in-place state.
  float held[kActionCount] = {};
  float pressed[kActionCount] = {};
  held[18] = 0.012f;  // x 0.5 x 5 = 0.03
  p->HandleInputOnFoot(10, held, pressed);
  EXPECT_EQ(p->anim.req_anim_state, 9);
  held[18] = -0.012f;
  p->HandleInputOnFoot(10, held, pressed);
  EXPECT_EQ(p->anim.req_anim_state, 8);
  // After 0.12 s without input the request stops.
  held[18] = 0.0f;
  for (int i = 0; i < 13; ++i) p->HandleInputOnFoot(10, held, pressed);
  EXPECT_EQ(p->anim.req_anim_state, 1);

  // A big turn is spread over frames: 0.2 rad a frame at 10 ms.
  p->SetDir(S_vector(0, 0, 1));
  held[18] = 0.2f;  // 0.5 rad
  p->HandleInputOnFoot(10, held, pressed);
  EXPECT_NEAR(p->turn.turn_backlog, 0.3f, 1e-5f);
  held[18] = 0.0f;
  p->HandleInputOnFoot(10, held, pressed);
  EXPECT_NEAR(p->turn.turn_backlog, 0.1f, 1e-5f);
  p->HandleInputOnFoot(10, held, pressed);
  EXPECT_NEAR(p->turn.turn_backlog, 0.0f, 1e-5f);
  // Facing +z turned by -0.5 rad about the vertical axis.
  S_vector want(0, 0, 1);
  RotateYFlat(want, -0.5f);
  fixtures::ExpectVectorNear(p->GetDir(), want, 1e-4f);
  // The opposite sign drops what is left at once.
  held[18] = 0.2f;
  p->HandleInputOnFoot(10, held, pressed);
  held[18] = -0.004f;  // -0.01
  p->HandleInputOnFoot(10, held, pressed);
  EXPECT_NEAR(p->turn.turn_backlog, 0.0f, 1e-6f) << "-0.01 turned at once";
  EXPECT_FLOAT_EQ(p->turn.last_turn_input, -0.01f);
}

TEST_F(PlayerTest, DoubleTapStartsASidewaysDodge) {
  C_player* p = Player();
  struct S_step {
    uint32_t at_ms;
    bool left;
    int32_t state;
  };
  // Press, release, press within 200 ms each: the dodge jump.
  const S_step quick[] = {{1000, true, 1}, {1100, false, 2}, {1250, true, 3}};
  for (const S_step& s : quick) {
    mission->time_ms = s.at_ms;
    Frame(p, s.left ? std::initializer_list<int32_t>{4} : std::initializer_list<int32_t>{});
    EXPECT_EQ(p->dodge.tap_state, s.state) << s.at_ms;
  }
  EXPECT_EQ(last_pressed_jump, 1.0f);
  EXPECT_EQ(p->anim.req_anim_state & 0x1FF, 98) << "the jump from a left strafe";

  // A slow second tap does nothing.
  C_player* q = Player();
  const S_step slow[] = {{5000, true, 1}, {5100, false, 2}, {5400, true, 0}};
  for (const S_step& s : slow) {
    mission->time_ms = s.at_ms;
    Frame(q, s.left ? std::initializer_list<int32_t>{4} : std::initializer_list<int32_t>{});
    EXPECT_EQ(q->dodge.tap_state, s.state) << s.at_ms;
  }
  EXPECT_EQ(last_pressed_jump, 0.0f);
  // Without the option nothing counts.
  g_profile.Options().switches[1] = 0;
  mission->time_ms = 9000;
  Frame(q, {4});
  EXPECT_EQ(q->dodge.tap_state, 0);
}

// A person between the camera and the wall whose model the ray misses lets
// the search go on to the wall; without anything the aim is 100 m out.
TEST_F(PlayerTest, AimPointGoesThroughBodiesTheViewMisses) {
  C_player* p = Player();
  SetFramePos(scene_camera, S_vector(0, 1.5f, -2));
  scene_camera->SetDir(S_vector(0, 0, 1), 0.0f);
  scene_camera->Update();
  C_human* ghost = Person<C_human>(S_vector(0, 0, 8));  // no visual: the scene ray misses it
  const S_vector at = p->FindAimPoint(true);
  EXPECT_NEAR(at.z, 20.0f, 1e-3f) << "the wall behind the person";
  EXPECT_NEAR(at.y, 1.5f, 1e-3f);
  // With a body the view meets, the aim stops on it.
  // (The body's meshes hang from the hips, the frame its volumes follow.)
  fixtures::AddBoxVisual(driver, ghost->GetFrame()->FindChildFrame("base"), "body",
                         S_vector(-0.3f, 0, -0.3f), S_vector(0.3f, 1.8f, 0.3f));
  ghost->GetFrame()->Update();
  EXPECT_NEAR(p->FindAimPoint(true).z, 7.7f, 1e-3f) << "the body's near face";

  scene_camera->SetDir(S_vector(0, 0, -1), 0.0f);
  scene_camera->Update();
  fixtures::ExpectVectorNear(p->FindAimPoint(true), S_vector(0, 1.5f, -102), 1e-3f);
}

// The search gives up after ten segments: behind nine bodies the view misses
// the aim still reaches the wall, behind ten it stays on the tenth body.
TEST_F(PlayerTest, AimPointSearchEndsAfterTenSegments) {
  C_player* p = Player();
  SetFramePos(scene_camera, S_vector(0, 1.5f, -2));
  scene_camera->SetDir(S_vector(0, 0, 1), 0.0f);
  scene_camera->Update();
  for (int i = 0; i < 9; ++i) Person<C_human>(S_vector(0, 0, 2.0f + 1.5f * static_cast<float>(i)));
  EXPECT_NEAR(p->FindAimPoint(true).z, 20.0f, 1e-3f) << "nine bodies: the wall";
  Person<C_human>(S_vector(0, 0, 15.5f));
  // Where the line at 1.5 m meets the tenth body's volume (1.2 m round its
  // hips at 0.95 m).
  EXPECT_NEAR(p->FindAimPoint(true).z, 15.5f - std::sqrt(1.44f - 0.55f * 0.55f), 1e-3f);
}

TEST_F(PlayerTest, RecoilWidensTheSpreadAndItSettles) {
  C_player* p = Player();
  uint8_t row[188] = {};
  const float recoil = 0.45f;
  std::memcpy(row + 132, &recoil, 4);
  const C_def_record item(row, sizeof row);
  p->AddRecoil(item);
  EXPECT_FLOAT_EQ(p->aim.spread, 0.45f);
  EXPECT_EQ(p->aim.aim_timer_ms, 3000);
  EXPECT_FLOAT_EQ(g_hud.status.crosshair_spread, 0.45f * 3 + 1);
  EXPECT_FLOAT_EQ(cam->view.aim_unsteadiness, 0.45f);
  p->AddRecoil(item);
  p->AddRecoil(item);
  EXPECT_GE(p->aim.spread, 0.8f) << "past 1 it falls back to 0.8 .. 1";
  EXPECT_LE(p->aim.spread, 1.0f);
  const float before = p->aim.spread;
  p->Update(100);
  EXPECT_NEAR(p->aim.spread, before - 0.1f, 1e-5f);
}

TEST_F(PlayerTest, FiringNeedsRoundsAndAReadyWeapon) {
  C_player* p = Player();
  Y3D_frame* muzzle = AddFrame(Y3DFRAME_DUMMY, "muzzle");
  p->weapon.weapon_kind = 1;
  p->weapon.muzzle_frame = muzzle;
  p->inventory.hand.item = 2;
  p->inventory.hand.spare = 12;
  const S_weapon_action busy[] = {{1, 100}, {3, 0}};
  struct S_case {
    uint32_t loaded;
    int32_t index;
    bool shown;
  };
  for (const S_case& c : {S_case{0, 1, false}, S_case{4, 0, false}, S_case{4, 1, true}}) {
    p->inventory.hand.ammo = c.loaded;
    p->weapon.weapon_actions = busy;
    p->weapon.weapon_action_index = c.index;
    g_hud.SetAmmo(-1, -1);
    Frame(p, {12});
    EXPECT_EQ(g_hud.status.ammo_loaded, c.shown ? 4 : -1) << c.loaded << " " << c.index;
  }
  p->weapon.muzzle_frame = nullptr;
}

// The zoom view needs an item with flag 0x4000 and the player on foot; a hit
// leaves it.
TEST_F(PlayerTest, SniperModeByItemAndAHitLeavesIt) {
  std::vector<uint8_t> rows(3 * kItemRecordSize, 0);
  rows[2 * kItemRecordSize + item_field::kFlags + 1] = 0x40;  // item 2: 0x4000
  g_item_table.Parse(rows);
  C_player* p = Player();
  cam->SetTarget(p);
  p->inventory.hand.item = 1;
  p->SetSniperMode(true);
  EXPECT_NE(cam->GetMode(), kCamSniper) << "no zoom on item 1";
  p->inventory.hand.item = 2;
  C_actor ride;
  p->car.vehicle = &ride;
  p->SetSniperMode(true);
  EXPECT_NE(cam->GetMode(), kCamSniper) << "not in a vehicle";
  p->car.vehicle = nullptr;
  p->SetSniperMode(true);
  EXPECT_EQ(cam->GetMode(), kCamSniper);
  EXPECT_EQ(p->weapon.sniper_view, 1);
  EXPECT_EQ(p->weapon.weapon_ready, 1);
  EXPECT_FLOAT_EQ(cam->view.sniper_zoom, 0.12f);
  const S_vector dir(0, 0, 1);
  p->Hit(kHitBullet, &dir, nullptr, nullptr, 5.0f, nullptr, 5, nullptr);
  EXPECT_NE(cam->GetMode(), kCamSniper);
  EXPECT_EQ(p->weapon.sniper_view, 0);
  g_item_table.Free();
}

// The whistle's sound is made on the first whistle; one that does not load
// is let go and tried again; a whistle sounds at most once in 2000 ms.
TEST_F(PlayerTest, WhistleLoadsItsSoundAndWaitsBetweenWhistles) {
  g_sound_cache.AddDir("Sounds");
  C_player* p = Player();
  mission->time_ms = 1000;
  p->Whistle();
  EXPECT_EQ(p->whistle.whistle_sound, nullptr) << "no sound file yet";
  const std::vector<uint8_t> wave = fixtures::SilentWave(8000);
  data_.Write("Sounds/7b_zip.wav", std::string(wave.begin(), wave.end()));
  p->Whistle();
  ASSERT_NE(p->whistle.whistle_sound, nullptr);
  auto* sound = static_cast<Y3D_sound*>(p->whistle.whistle_sound);
  EXPECT_TRUE(sound->IsOn());
  EXPECT_EQ(sound->GetParent(), p->GetFrame());
  EXPECT_EQ(p->whistle.last_whistle_ms, 1000);
  mission->time_ms = 2900;
  p->Whistle();
  EXPECT_EQ(p->whistle.last_whistle_ms, 1000);
  mission->time_ms = 3000;
  p->Whistle();
  EXPECT_EQ(p->whistle.last_whistle_ms, 3000);
  g_sound_cache.Clear();
}

TEST_F(PlayerTest, LockedPlayerTakesNoHitsAndStandsStill) {
  C_player* p = Player();
  p->move.move_state = kMoveWalking;
  p->move.velocity = S_vector(1, 0, 0);
  p->LockControls(true);
  EXPECT_EQ(p->move.move_state, kMoveStanding);
  fixtures::ExpectVectorNear(p->move.velocity, S_vector(0, 0, 0), 0.0f);
  EXPECT_EQ(p->weapon.weapon_ready, 0);
  const float health = p->live[1];
  const S_vector dir(0, 0, 1);
  EXPECT_FALSE(p->Hit(kHitBullet, &dir, nullptr, nullptr, 30.0f, nullptr, 5, nullptr));
  EXPECT_FLOAT_EQ(p->live[1], health);
  p->LockControls(false);
  p->Hit(kHitBullet, &dir, nullptr, nullptr, 30.0f, nullptr, 5, nullptr);
  EXPECT_LT(p->live[1], health);
  EXPECT_EQ(g_hud.status.health, static_cast<int32_t>(p->live[1] / 200.0f * 100.0f));
}

TEST_F(PlayerTest, BodyFadesWhileTheCameraIsAtTheHead) {
  C_player* p = Player(true);
  Y3D_frame* base = p->GetFrame()->FindChildFrame("base");
  ASSERT_NE(p->fade.body_visual.Get(), nullptr);
  cam->frame_values.near_head_timer = 1.0f;
  p->Update(100);
  EXPECT_FLOAT_EQ(p->fade.body_fade, 0.7f);
  EXPECT_FLOAT_EQ(static_cast<Y3D_visual*>(base)->GetAlpha(), 0.7f);
  p->Update(1000);
  EXPECT_FLOAT_EQ(p->fade.body_fade, 0.0f);

  // The weapon's visuals follow; taken out, they are left alone.
  Y3D_frame* gun = AddFrame(Y3DFRAME_DUMMY, "gun");
  Y3D_visual* part = Y3DNewVisual(Y3DVISUAL_OBJECT);
  part->LinkTo(gun);
  part->Release();
  p->AddFadeVisuals(gun);
  p->AddFadeVisuals(gun);
  EXPECT_EQ(p->fade.fade_visuals.size(), 1u);
  EXPECT_FLOAT_EQ(part->GetAlpha(), 0.0f);
  p->RemoveFadeVisuals(gun);
  EXPECT_TRUE(p->fade.fade_visuals.empty());
  cam->frame_values.near_head_timer = 0.0f;
  p->Update(100);
  EXPECT_FLOAT_EQ(p->fade.body_fade, 0.3f);
  EXPECT_FLOAT_EQ(part->GetAlpha(), 0.0f);
}

// A new model: the body is shown whole and its visual found again.
TEST_F(PlayerTest, ModelChangeFindsTheBodyAgain) {
  g_model_cache.AddDir("Models");
  Y3D_writer w("model");
  for (const char* joint : {"base", "back1", "back2", "neck"}) w.Root().Frame("joint", joint);
  data_.Write("Models/plain.y3d", w.Text());
  C_player* p = Player(true);
  ASSERT_NE(p->fade.body_visual.Get(), nullptr);
  p->fade.body_fade = 0.4f;
  p->ChangeModel("plain.y3d");
  EXPECT_FLOAT_EQ(p->fade.body_fade, 1.0f);
  EXPECT_EQ(p->fade.body_visual.Get(), nullptr) << "a joint is no skinned body";
  g_model_cache.Clear();
}

}  // namespace
