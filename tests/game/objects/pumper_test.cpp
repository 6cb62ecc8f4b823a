// The gas-station attendant: the player stops his car at the pump and has it
// served (the attendant walks out, fills the tank, the score falls by 500,
// he walks back), the refusals, the pedestrian who takes his place after a
// knock and his return, a save taken during the service, a broken path, his
// parameters and his idling.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/city/pedestrians.h"
#include "game/city/police_manager.h"
#include "game/framework/chunk_file.h"
#include "game/framework/resource_cache.h"
#include "game/framework/table_writer.h"
#include "game/framework/text_db.h"
#include "game/human/anim_table.h"
#include "game/objects/pumper.h"
#include "game/presentation/game_camera.h"
#include "game/presentation/speech.h"
#include "game/ui/hud.h"
#include "game/ui/screens/inventory_screen.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/random.h"
#include "platform/y3d_model.h"
#include "platform/y3d_writer.h"
#include "tests/game/human/human_car_fixture.h"
#include "tests/game/objects/walk_fixture.h"

namespace {

int32_t RefuelChooser(C_player&, S_pickup_request&) { return kPickupChosen + 1; }

// The car's filler cap, on its left side behind the seats.
const S_vector kFiller(-0.9f, 0.5f, -1.2f);

class PumperTest : public human_car_test::HumanCarTest {
protected:
  void SetUp() override {
    HumanCarTest::SetUp();
    saved_chooser_ = g_pickup_chooser;
    g_pickup_chooser = RefuelChooser;
    g_anim_cache.AddDir("Anims");
    // The refuelling: the pump runs from 0.5 s to 2.5 s of its 3 s.
    Anim("pumpar.y3d", 3000, 1, {{500, 42}, {2500, 43}});
    Anim("breath01a.y3d", 1000, 2);
    Anim("walk1.y3d", 1000, 2);
    Anim("turn1.Y3D", 800, 1);
    // The pump's marker at the car's filler with the car standing straight;
    // the camera's place beside it.
    pump_ = AddFrame(Y3DFRAME_DUMMY, "_pumpa0");
    SetFramePos(pump_, S_vector(-0.9f, 0.7f, -1.2f));
    pump_->Update();
    Y3D_frame* view = AddFrame(Y3DFRAME_DUMMY, "_pumpa_camera0");
    SetFramePos(view, S_vector(-8, 3, 6));
    view->Update();
    camera_ = AddFrame(Y3DFRAME_CAMERA, "camera");
    mission->GetCamera()->SetFrame(camera_);
    // His path: home (666) west of the car, over node 10 to the pump node
    // (667) beside the filler; node 11 off the path is of another kind.
    walk_fixture::Build({{-7, 0, -1.2f, 2, 666},
                         {-4, 0, -3, 2, 10},
                         {-1.8f, 0, -1.2f, 2, 667},
                         {-4, 0, -7, 1, 11}},
                        {{0, 1}, {1, 2}, {1, 3}});
  }
  void TearDown() override {
    for (C_pumper* p : pumpers_) {
      p->GameDone();
      p->Release();
    }
    mission->GetCamera()->SetFrame(nullptr);
    mission->player = nullptr;
    g_pickup_chooser = saved_chooser_;
    walk_fixture::Graph().Clear();
    ReleaseSpeech();
    g_text_db.Free();
    g_anim_cache.Clear();
    g_anim_cache.RemoveDir("Anims");
    HumanCarTest::TearDown();
  }
  void Anim(const char* name, int32_t length, int32_t mode,
            const std::vector<std::pair<uint32_t, uint32_t>>& notes = {}) {
    Y3D_writer w("anim");
    w.Root().Set("length", {length});
    w.Root().Set("mode", {mode});
    if (!notes.empty()) {
      Y3D_text_node t = w.Root().Block("track", {"notify"});
      for (const auto& [time, value] : notes) t.Set("note", {time, value});
    }
    data_.Write(std::string("Anims/") + name, w.Text());
  }
  // An attendant of number 0 on a figure with the joints he needs.
  C_pumper* Attendant() {
    auto* model = static_cast<Y3D_model*>(AddFrame(Y3DFRAME_MODEL, "pumper"));
    for (const char* part : {"base", "neck", "r_hand", "l_hand", "notify"})
      model->AddPart(AddFrame(Y3DFRAME_JOINT, part, model));
    model->Update();
    auto* p = new C_pumper;
    EXPECT_TRUE(p->SetFrame(model));
    p->GameInit();
    pumpers_.push_back(p);
    return p;
  }
  // The player at the wheel of the car, its engine off, standing at the pump.
  C_car& DriveUp(float fuel = 10.0f) {
    std::vector<fixtures::S_car_part> parts = human_car_test::SeatedCarParts();
    parts.push_back({"dummy", "FUEL", "", kFiller});
    C_car& c = PlaceCar(S_vector(0, 0.2f, 0), nullptr, parts);
    c.vehicle.SetSoundsOn(false);
    c.vehicle.drive.tank_size = 60.0f;
    c.vehicle.SetFuel(fuel);
    player_ = Person<C_player>(S_vector(-3, 0, 3));
    mission->player = player_;
    player_->SitInCar(&c, 0);
    c.vehicle.SetEngineOn(false, true);
    return c;
  }
  // A text database of the texts.
  static void Texts(std::vector<std::pair<uint32_t, std::string>> texts) {
    ASSERT_TRUE(g_text_db.Parse(BuildTextDb(std::move(texts))));
  }
  void Frame(C_pumper* p, int32_t dt = 40) {
    p->Update(dt);
    p->UpdateLate(dt);
    TickSpeech(dt);
  }
  S_vector FillerAt(C_car& c) { return kFiller * c.GetFrame()->GetWorldMatrix(); }

  Y3D_frame* pump_ = nullptr;
  Y3D_frame* camera_ = nullptr;
  C_player* player_ = nullptr;
  std::vector<C_pumper*> pumpers_;

private:
  int32_t (*saved_chooser_)(C_player&, S_pickup_request&) = nullptr;
};

TEST_F(PumperTest, ThePlayerDrivesUpAndHasHisCarFilledForFiveHundred) {
  C_pumper* p = Attendant();
  EXPECT_EQ(p->state, kPumperIdle);
  EXPECT_EQ(p->pumping_ms, 2000u) << "from note 42 to note 43";
  const S_vector home = p->GetPos();
  EXPECT_NEAR(home.x, -7.0f, 1e-4f);
  // He stopped a little off and askew: the service puts the car right.
  C_car& c = DriveUp();
  SetFramePos(c.GetFrame(), S_vector(0.6f, 0.2f, 0.4f));
  SetFrameRot(c.GetFrame(), S_quat::Make(S_vector(0, 1, 0), 0.3f));
  c.GetFrame()->Update();
  mission->freeride_score = 1000;
  mission->registered_actors.push_back(p);
  player_->UseInCar();
  EXPECT_EQ(p->state, kPumperGreets);
  EXPECT_EQ(p->served_car, &c);
  EXPECT_EQ(player_->controls_locked, 1);
  EXPECT_EQ(c.drive.lock_count, 1) << "the car is held";
  EXPECT_EQ(mission->GetCamera()->GetMode(), kCamLookTo);
  const S_vector filler = FillerAt(c), mark = pump_->GetWorldPos();
  EXPECT_NEAR(filler.x, mark.x, 1e-3f);
  EXPECT_NEAR(filler.z, mark.z, 1e-3f);
  EXPECT_LT(c.GetFrame()->GetWorldDir().AngleTo(S_vector(0, 0, 1)), 1e-3f) << "turned along the marker";

  float farthest = 0.0f, fuel_seen = c.vehicle.drive.fuel;
  int rises = 0, frames = 0;
  bool at_pump = false;
  while (frames < 2000 && !(frames > 10 && p->state == kPumperIdle)) {
    Frame(p);
    ++frames;
    farthest = std::max(farthest, (p->GetPos() - home).Length());
    if (p->state == kPumperRefuelling) at_pump = true;
    if (c.vehicle.drive.fuel > fuel_seen + 1e-4f) {
      ++rises;
      fuel_seen = c.vehicle.drive.fuel;
    }
    EXPECT_LE(c.vehicle.drive.fuel, 60.0f);
  }
  EXPECT_TRUE(at_pump) << "he walked out to the pump";
  EXPECT_GT(farthest, 5.0f);
  EXPECT_GT(rises, 10) << "the tank fills while the pump runs, not at once";
  EXPECT_FLOAT_EQ(c.vehicle.drive.fuel, 60.0f);
  EXPECT_EQ(mission->freeride_score, 500);
  // Home again, the scene is over.
  EXPECT_EQ(p->state, kPumperIdle);
  EXPECT_LT((p->GetPos() - home).Length(), 0.05f);
  EXPECT_EQ(p->served_car, nullptr);
  EXPECT_EQ(player_->controls_locked, 0);
  EXPECT_EQ(c.drive.lock_count, 0);
  EXPECT_EQ(c.vehicle.sounds.engine_running, 1);
  EXPECT_NE(mission->GetCamera()->GetMode(), kCamLookTo);
  mission->registered_actors.clear();
}

TEST_F(PumperTest, AWantedPlayerAndACarStandingWrongAreRefusedWithTheirTexts) {
  C_pumper* p = Attendant();
  C_car& c = DriveUp();
  Texts({{804, "Stop at the pump."}, {805, "Not for you."}});
  struct Case {
    const char* name;
    S_vector offset;
    float yaw;
    float speed;
    bool wanted;
    int32_t answer;
    const char* message;
  } cases[] = {
      {"right at the pump", {0, 0, 0}, 0.0f, 0.0f, false, kPumperServes, ""},
      {"turned 45 degrees", {0, 0, 0}, 0.7853f, 0.0f, false, kPumperServes, ""},
      {"turned further", {0, 0, 0}, 0.9f, 0.0f, false, kPumperRefuses, "Stop at the pump."},
      {"rolling", {0, 0, 0}, 0.0f, 0.5f, false, kPumperRefuses, ""},
      {"wanted, also far", {0, 0, 4.5f}, 0.0f, 0.0f, true, kPumperRefuses, "Not for you."},
      {"4.5 m off", {0, 0, 4.5f}, 0.0f, 0.0f, false, kPumperRefuses, "Stop at the pump."},
      {"far beyond the filler", {0, 0, 7}, 0.0f, 0.0f, true, kPumperNotHere, ""},
  };
  C_police_manager& police = *mission->GetPoliceManager();
  const S_vector at = c.GetFrame()->GetPos();
  for (const Case& k : cases) {
    SetFramePos(c.GetFrame(), at + k.offset);
    SetFrameRot(c.GetFrame(), S_quat::Make(S_vector(0, 1, 0), k.yaw));
    c.GetFrame()->Update();
    c.vehicle.motion.speed = k.speed;
    police.SetActive(true, 0, false);
    police.FindSuspect(player_)->pursuit_state = k.wanted ? 2 : 0;
    g_hud.ShowCenterMessage("", 0.0f);
    EXPECT_EQ(p->CheckService(&c), k.answer) << k.name;
    EXPECT_STREQ(g_hud.hud_texts.centre, k.message) << k.name;
  }
  // A refusal starts no service either.
  SetFramePos(c.GetFrame(), at + S_vector(0, 0, 4.5f));
  c.GetFrame()->Update();
  police.FindSuspect(player_)->pursuit_state = 0;
  ASSERT_EQ(p->CheckService(&c), kPumperRefuses);
  EXPECT_FALSE(p->Serve(&c));
  EXPECT_EQ(p->state, kPumperIdle);
  police.SetActive(false, 0, false);
  p->state = kPumperGone;
  SetFramePos(c.GetFrame(), at);
  c.GetFrame()->Update();
  c.vehicle.motion.speed = 0.0f;
  EXPECT_EQ(p->CheckService(&c), kPumperNotHere) << "gone";
  EXPECT_FALSE(p->Serve(&c));
}

// A knock outside a service leaves a fleeing pedestrian where he stood; he
// is back at home once the camera is more than 200 m away. During a service
// nothing knocks him over.
TEST_F(PumperTest, AKnockedAttendantIsAPedestrianUntilTheCameraIsFarAway) {
  Y3D_frame* pump_body = AddFrame(Y3DFRAME_DUMMY, "_pumpa_pumpa0");
  C_pumper* p = Attendant();
  C_car& c = DriveUp();
  mission->registered_actors.push_back(p);
  ASSERT_TRUE(p->Serve(&c));
  EXPECT_FALSE(p->OnContact(&c, p->GetPos(), S_vector(0, 0, 5), S_vector(1, 0, 0), 1000, 0));
  EXPECT_FALSE(p->Hit(kHitBullet, nullptr, nullptr, nullptr, 30, player_, 0, nullptr));
  EXPECT_TRUE(p->IsServing());
  p->GameDone();
  p->GameInit();
  Frame(p);
  const size_t people = g_pedestrians.size();
  EXPECT_TRUE(p->OnContact(&c, p->GetPos(), S_vector(0, 0, 5), S_vector(1, 0, 0), 1000, 0));
  EXPECT_TRUE(p->IsGone());
  EXPECT_FALSE(p->GetFrame()->IsOn());
  EXPECT_EQ(p->volumes_in, 0);
  ASSERT_EQ(g_pedestrians.size(), people + 1);
  C_pedestrian* stand_in = g_pedestrians.back();
  EXPECT_NE(stand_in->model, p->GetFrame());
  EXPECT_NEAR((stand_in->pos - p->GetPos()).Length(), 0.0f, 0.3f);
  EXPECT_FALSE(p->Hit(kHitBullet, nullptr, nullptr, nullptr, 30, player_, 0, nullptr)) << "gone";
  EXPECT_EQ(PumperCanWork(0), 0);
  // The camera exactly 200 m away: still gone; a little farther: back.
  const S_vector at = p->GetFrame()->GetWorldPos();
  SetFramePos(camera_, at + S_vector(200, 0, 0));
  camera_->Update();
  Frame(p);
  EXPECT_TRUE(p->IsGone());
  SetFramePos(camera_, at + S_vector(200.5f, 0, 0));
  camera_->Update();
  Frame(p);
  EXPECT_EQ(p->state, kPumperIdle);
  EXPECT_TRUE(p->GetFrame()->IsOn());
  EXPECT_EQ(p->volumes_in, 1);
  EXPECT_NEAR(p->GetPos().x, -7.0f, 1e-3f);
  EXPECT_EQ(PumperCanWork(0), 1);
  // A destroyed pump (its frame switched off) drives him away at once, and
  // keeps him away.
  pump_body->SetOn(false);
  Frame(p);
  EXPECT_TRUE(p->IsGone());
  Frame(p);
  EXPECT_TRUE(p->IsGone());
  mission->registered_actors.clear();
}

// A game saved while the tank fills: the load puts the player back into his
// locked car with the camera on the attendant, and the service goes on to
// its end.
TEST_F(PumperTest, ASaveDuringTheServiceBringsTheSceneBack) {
  C_pumper* p = Attendant();
  C_car& c = DriveUp();
  mission->freeride_score = 1000;
  ASSERT_TRUE(p->Serve(&c));
  int frames = 0;
  while (!(p->state == kPumperRefuelling && p->pumping) && frames++ < 1000) Frame(p);
  ASSERT_EQ(p->state, kPumperRefuelling);
  const float fuel = c.vehicle.drive.fuel;
  ByteWriter out;
  ASSERT_TRUE(p->SaveToBuffer(out));
  EXPECT_EQ(out.Size(), static_cast<size_t>(p->GetSaveSize()));
  const std::vector<uint8_t> blob = out.Data();
  // The mission starts again (the scene is let go); the car's and the
  // player's own blobs bring back the hold and the locked controls.
  p->GameDone();
  EXPECT_EQ(player_->controls_locked, 0);
  p->GameInit();
  c.drive.lock_count = 1;
  ByteReader in(blob.data(), blob.size());
  ASSERT_TRUE(p->LoadFromBuffer(in));
  EXPECT_EQ(p->state, kPumperRefuelling);
  EXPECT_EQ(p->served_car, &c);
  EXPECT_EQ(player_->controls_locked, 1);
  EXPECT_EQ(mission->GetCamera()->GetMode(), kCamLookTo);
  EXPECT_NEAR(p->GetPos().x, -1.8f, 1e-3f);
  while (p->state != kPumperIdle && frames++ < 2000) Frame(p);
  EXPECT_EQ(p->state, kPumperIdle);
  EXPECT_GT(c.vehicle.drive.fuel, fuel);
  EXPECT_FLOAT_EQ(c.vehicle.drive.fuel, 60.0f);
  EXPECT_EQ(mission->freeride_score, 500);
  EXPECT_EQ(player_->controls_locked, 0);
  EXPECT_EQ(c.drive.lock_count, 0);

  // Damaged blobs change nothing: another version, a cut one, a state he
  // has not got; a node past the graph and an unknown car give none.
  const S_vector home = p->GetPos();
  struct Case {
    const char* name;
    size_t at;
    uint8_t value;
    size_t cut;
  } bad[] = {{"version 4", 0, 4, 0}, {"cut", 0, 5, 20}, {"state 18", 8, 18, 0}};
  const size_t base = blob.size() - kPumperSaveSize;
  for (const Case& k : bad) {
    std::vector<uint8_t> b = blob;
    b[base + k.at] = k.value;
    if (k.cut) b.resize(b.size() - k.cut);
    ByteReader r(b.data(), b.size());
    EXPECT_FALSE(p->LoadFromBuffer(r)) << k.name;
    EXPECT_EQ(p->state, kPumperIdle) << k.name;
    EXPECT_EQ(p->GetPos(), home) << k.name;
  }
  std::vector<uint8_t> b = blob;
  ByteWriter odd;
  odd.S32(1000);
  odd.S32(-7);
  odd.S32(-1);
  odd.S32(987654);
  std::copy(odd.Data().begin(), odd.Data().end(), b.begin() + static_cast<std::ptrdiff_t>(base + 52));
  // An animation row past the table: he loads and breathes.
  ByteWriter past_table;
  past_table.U32(0xFFF0);
  std::copy(past_table.Data().begin(), past_table.Data().end(), b.begin() + static_cast<std::ptrdiff_t>(base + 36));
  ByteReader r(b.data(), b.size());
  ASSERT_TRUE(p->LoadFromBuffer(r));
  EXPECT_EQ(p->requested_anim, static_cast<uint32_t>(FindAnimRow(kPumperAnimBreath)));
  int32_t time = 0, length = 0;
  p->anim.GetTime(&time, &length);
  EXPECT_GT(length, 0);  // and an animation plays on him
  EXPECT_EQ(p->target_node, -1);
  EXPECT_EQ(p->previous_node, -1);
  EXPECT_EQ(p->served_car, nullptr);
}

// A walk path that ends before the pump would keep the player locked in his
// held car for good: the attendant gives the service up and goes home.
TEST_F(PumperTest, APathThatEndsBeforeThePumpGivesTheServiceUp) {
  // Node 10 leads only to a node of another kind.
  walk_fixture::Build({{-7, 0, -1.2f, 2, 666}, {-4, 0, -3, 2, 10}, {-4, 0, -7, 1, 11}},
                      {{0, 1}, {1, 2}});
  C_pumper* p = Attendant();
  C_car& c = DriveUp();
  ASSERT_TRUE(p->Serve(&c));
  EXPECT_EQ(c.drive.lock_count, 1);
  int frames = 0;
  while (p->state != kPumperIdle && frames++ < 1000) Frame(p);
  EXPECT_EQ(p->state, kPumperIdle);
  EXPECT_NEAR(p->GetPos().x, -7.0f, 1e-3f) << "home again";
  EXPECT_EQ(p->served_car, nullptr);
  EXPECT_EQ(player_->controls_locked, 0);
  EXPECT_EQ(c.drive.lock_count, 0);
  EXPECT_EQ(c.vehicle.sounds.engine_running, 1);
  EXPECT_NE(mission->GetCamera()->GetMode(), kCamLookTo);
  EXPECT_TRUE(mission->GetCamera()->stack.empty());
  // The car that goes away during a service ends it too.
  walk_fixture::Build({{-7, 0, -1.2f, 2, 666}, {-4, 0, -3, 2, 10}, {-1.8f, 0, -1.2f, 2, 667}},
                      {{0, 1}, {1, 2}});
  p->GameDone();
  p->GameInit();
  ASSERT_TRUE(p->Serve(&c));
  mission->ForgetActor(&c, false);
  EXPECT_EQ(p->state, kPumperIdle);
  EXPECT_EQ(p->served_car, nullptr);
  EXPECT_EQ(player_->controls_locked, 0);
}

// The scene chunk: read field by field while the chunk holds it, written
// back the same; copies take everything but the number.
TEST_F(PumperTest, TheChunkKeepsItsFieldsAndAShortOneKeepsTheDefaults) {
  C_pumper a;
  a.home_id = 12;
  a.pump_id = 13;
  a.voice = 777;
  a.number = 3;
  a.sound_ids[5] = 99;
  const std::vector<uint8_t> bytes = a.ChunkBytes();
  EXPECT_EQ(bytes.size(), kPumperChunkSize);
  C_pumper b;
  b.ReadChunkBytes(bytes.data(), bytes.size());
  EXPECT_EQ(b.ChunkBytes(), bytes);
  C_pumper cut;
  cut.ReadChunkBytes(bytes.data(), 7);  // the version, the home id, half the pump id
  EXPECT_EQ(cut.home_id, 12u);
  EXPECT_EQ(cut.pump_id, 667u);
  EXPECT_EQ(cut.number, 0u);
  C_pumper copy;
  copy.CopyFrom(&a);
  EXPECT_EQ(copy.home_id, 12u);
  EXPECT_EQ(copy.voice, 777u);
  EXPECT_EQ(copy.sound_ids[5], 99u);
  EXPECT_EQ(copy.number, 0u);
}

// The cigarette and the cigar appear in his hands and mouth on the notes of
// his animations; his own model's cigarettes are off for the mission.
TEST_F(PumperTest, TheNotesPutTheCigaretteAndTheCigarInHisHandsAndMouth) {
  g_model_cache.AddDir("Models");
  for (const char* file : {"FMVcigareta2.Y3D", "FMVcigara.y3d"}) {
    Y3D_writer w("model");
    w.Root().Frame("dummy", "tip").Pos(S_vector(0, 0, 0.05f));
    data_.Write(std::string("Models/") + file, w.Text());
  }
  C_pumper* p = Attendant();
  Y3D_frame* own = AddFrame(Y3DFRAME_DUMMY, "_pumpa_cigaro0", p->GetFrame());
  p->GameDone();
  p->GameInit();
  EXPECT_FALSE(own->IsOn());
  for (int i = 0; i < kPumperProps; ++i) {
    ASSERT_NE(p->props[i], nullptr) << i;
    EXPECT_FALSE(p->props[i]->IsOn());
  }
  EXPECT_EQ(p->props[kPumperCigaretteMouth]->GetParent()->GetName(), std::string("neck"));
  struct Note {
    uint32_t code;
    bool on[kPumperProps];  // hand cigarette, hand cigar, mouth cigarette, left-hand cigar
  } notes[] = {
      {61, {true, false, false, false}},  {68, {false, false, true, false}},
      {69, {true, false, false, false}},  {64, {false, false, false, false}},
      {60, {false, true, false, false}},  {66, {false, false, false, true}},
      {67, {false, true, false, false}},  {63, {false, false, false, false}},
  };
  for (const Note& n : notes) {
    p->OnAnimNote(n.code);
    for (int i = 0; i < kPumperProps; ++i) EXPECT_EQ(p->props[i]->IsOn(), n.on[i]) << n.code << " " << i;
  }
  // The notes come from his model's animation.
  Anim("KurakZapaleni.Y3D", 1000, 1, {{300, 61}});
  p->state = kPumperLightUp;
  p->requested_anim = kPumperAnimLightUp;
  p->play_once = 1;
  for (int i = 0; i < 15; ++i) Frame(p);
  EXPECT_TRUE(p->props[kPumperCigaretteHand]->IsOn());
  p->GameDone();
  EXPECT_TRUE(own->IsOn());
  g_model_cache.Clear();
  g_model_cache.RemoveDir("Models");
  p->GameInit();
}

// At home he breathes, stands bored and fidgets, lights a cigarette and puffs
// on it, and comes back to breathing; his choices are his own.
TEST_F(PumperTest, AtHomeHeIdlesAndSmokesOnHisOwnNumbers) {
  C_pumper* p = Attendant();
  std::vector<int32_t> seen;
  GameSrand(1);
  const int expected = GameRand();
  GameSrand(1);
  for (int i = 0; i < 3000; ++i) {
    Frame(p, 80);
    if (seen.empty() || seen.back() != p->state) seen.push_back(p->state);
  }
  EXPECT_EQ(GameRand(), expected) << "the game's sequence is untouched";
  for (int32_t state : {kPumperBored, kPumperFidget, kPumperLightUp, kPumperSmoking, kPumperPuff,
                        kPumperThrowAway})
    EXPECT_NE(std::find(seen.begin(), seen.end(), state), seen.end()) << state;
  for (int32_t state : seen) EXPECT_FALSE(state == kPumperWalking || state == kPumperGone) << state;
  EXPECT_NEAR(p->GetPos().x, -7.0f, 1e-3f);
}

}  // namespace
