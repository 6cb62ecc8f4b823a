// Taxi passengers: the passenger's script filled in from the data file's
// text with only the conversions its fixed arguments allow, the time limit
// and fare of a route, the taxi models, and the switch that stops the waving.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "game/ai/enemy.h"
#include "game/city/pedestrians.h"
#include "game/city/police_manager.h"
#include "game/city/taxi_passengers.h"
#include "game/city/traffic_person.h"
#include "game/framework/vector_helpers.h"
#include "game/human/player.h"
#include "game/navigation/walk_graph.h"
#include "game/script/script_definition.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/y3d_model.h"
#include "tests/game/city/road_fixture.h"
#include "tests/game/human/human_car_fixture.h"
#include "tests/support/world_fixture.h"

namespace {

TEST(TaxiScript, OnlyConversionsThatFitTheirArgumentsAreFilledIn) {
  const S_taxi_fare fare{120, 400};
  const std::string long_name(300, 'x');
  struct S_case {
    const char* format;
    const std::string* name;
    bool ok;
    std::string text;
  } cases[] = {
      {"GOTO %s; SAY %s; TIME %d; PAY %d/%i; %u %d %d %d", nullptr, true,
       "GOTO taxi_point3; SAY taxi_point3; TIME 120; PAY 400/400; 12 0 0 120"},
      {"[%-12s] %s %5d%% done", nullptr, true, "[taxi_point3 ] taxi_point3   120% done"},
      {"%s %s %s", nullptr, false, ""},               // a name where a number goes
      {"%d", nullptr, false, ""},                     // a number where a name goes
      {"%s %s %n", nullptr, false, ""},               // writes through its argument
      {"%s %s %x", nullptr, false, ""},               // not a conversion it takes
      {"%s %s %.5d", nullptr, false, ""},             // no precision
      {"%s %s %*d", nullptr, false, ""},              // no width from the arguments
      {"%s %s %d %d %d %d %d %d %d %d", nullptr, false, ""},  // a tenth
      {"ends in %", nullptr, false, ""},
      {"%s and %s", &long_name, true, long_name + " and " + long_name},
      {"no conversion at all", nullptr, true, "no conversion at all"},
  };
  for (const S_case& c : cases) {
    std::string out = "old";
    const std::string name = c.name ? *c.name : "taxi_point3";
    EXPECT_EQ(FormatTaxiScript(c.format, name, fare, out), c.ok) << c.format;
    EXPECT_EQ(out, c.text) << c.format;
  }
}

TEST(TaxiScript, TheTimeLimitAndFareFollowTheRoute) {
  struct S_case {
    float route_m;
    int32_t time_s, fare;
  } cases[] = {
      {999.5f, 120, 200},   // 20 + 72 s: one whole minute, plus one
      {1000.0f, 120, 400},  // the route nothing found counts as 1000 m
      {0.0f, 60, 200},
      {5000.0f, 420, 1200},  // 20 + 362 s: six minutes, plus one
  };
  for (const S_case& c : cases) {
    const S_taxi_fare f = TaxiFareFor(c.route_m);
    EXPECT_EQ(f.time_s, c.time_s) << c.route_m;
    EXPECT_EQ(f.fare, c.fare) << c.route_m;
  }
  EXPECT_TRUE(IsTaxiModelName("TAXI"));
  EXPECT_TRUE(IsTaxiModelName("BlackDragon"));
  EXPECT_FALSE(IsTaxiModelName("sedan00"));
  EXPECT_FALSE(IsTaxiModelName(nullptr));
}

class TaxiWaving : public fixtures::WorldTest {
protected:
  void TearDown() override {
    for (auto& p : people) RemovePedestrianFromList(p.get());
    people.clear();
    g_taxi_driver_enabled = 0;
    WorldTest::TearDown();
  }
  C_pedestrian& Waver() {
    people.push_back(std::make_unique<C_pedestrian>());
    C_pedestrian& p = *people.back();
    p.owner = &population;
    p.active = 1;
    p.hailing_taxi = 1;
    AddPedestrianToList(&p);
    return p;
  }
  C_traffic_person population;
  std::vector<std::unique_ptr<C_pedestrian>> people;
};

TEST_F(TaxiWaving, SwitchingTheTaxiDriverOffStopsTheWavingOnlyWhenItWasOn) {
  C_pedestrian& a = Waver();
  C_pedestrian& b = Waver();
  SetTaxiDriverEnabled(false);  // off already: nothing
  EXPECT_EQ(a.hailing_taxi + b.hailing_taxi, 2);
  SetTaxiDriverEnabled(true);
  EXPECT_EQ(g_taxi_driver_enabled, 1);
  SetTaxiDriverEnabled(false);
  EXPECT_EQ(a.hailing_taxi + b.hailing_taxi, 0);
  // Without a player in a taxi a waving pedestrian stops at its next update.
  C_pedestrian& c = Waver();
  c.StartTaxiRide(16);
  EXPECT_EQ(c.hailing_taxi, 0);
}

}  // namespace

namespace {

// The player at the wheel of a taxi on the vehicles' yard, with pedestrians
// placed ahead of it and one taxi point.
class TaxiHail : public human_car_test::HumanCarTest {
protected:
  void SetUp() override {
    HumanCarTest::SetUp();
    car = &SeatedCar(S_vector(0, 0.2f, 0));
    car->name = "Taxi";
    player = Person<C_player>(S_vector(-3, 0, 0));
    mission->player = player;
    player->SitInCar(car, 0);
    car->vehicle.motion.speed = 5.0f;
    mission->taxi_points = {AddFrame(Y3DFRAME_DUMMY, "taxi_point1")};
    CheckTaxiCar(car);
    ahead = car->GetFrame()->GetWorldDir();
    ahead.y = 0.0f;
    ahead.Normalize();
  }
  void TearDown() override {
    for (auto& p : people) RemovePedestrianFromList(p.get());
    people.clear();
    mission->taxi_points.clear();
    mission->player = nullptr;
    g_in_taxi = 0;
    HumanCarTest::TearDown();
  }
  // A walking pedestrian on the pavement, that far from the car and that
  // many radians off its heading.
  C_pedestrian& Walker(float distance, float angle, uint8_t role = kPedestrianOrdinary) {
    people.push_back(std::make_unique<C_pedestrian>());
    C_pedestrian& p = *people.back();
    S_vector to = ahead;
    RotateYFlat(to, angle);
    const S_vector at = car->GetFrame()->GetWorldPos() + to * distance;
    p.model = AddFrame(Y3DFRAME_MODEL, "p_traff_elem");
    SetFramePos(p.model, at);
    p.model->Update();
    p.pos = at;
    p.owner = &population;
    p.active = 1;
    p.opacity = 1.0f;
    p.on_pavement = 1;
    p.role = role;
    p.anim_state = kPedestrianAnimWalk;
    AddPedestrianToList(&p);
    return p;
  }

  C_car* car = nullptr;
  C_player* player = nullptr;
  S_vector ahead{0, 0, 1};
  C_traffic_person population;
  std::vector<std::unique_ptr<C_pedestrian>> people;
};

TEST_F(TaxiHail, APedestrianAheadBetweenTwentyAndNinetyMetresWaves) {
  ASSERT_EQ(g_in_taxi, 1);
  struct S_case {
    float distance, angle;
    uint8_t role;
    bool waves;
  } cases[] = {
      {20.1f, 0.6f, kPedestrianOrdinary, true},   // 34 degrees off
      {20.0f, 0.0f, kPedestrianOrdinary, false},  // exactly 20 m
      {90.0f, 0.0f, kPedestrianOrdinary, false},  // exactly 90 m
      {50.0f, 0.65f, kPedestrianOrdinary, false},  // 37 degrees off
      {50.0f, 0.0f, kPedestrianPolice, false},
  };
  for (const S_case& c : cases) {
    C_pedestrian& p = Walker(c.distance, c.angle, c.role);
    ChooseTaxiHail();
    EXPECT_EQ(p.hailing_taxi != 0, c.waves) << c.distance << " " << c.angle;
    // Each choice waits 500 to 2072 ms, 4 s more after a hail.
    EXPECT_GE(g_taxi_hail_timer, c.waves ? 4500 : 500);
    p.hailing_taxi = 0;
    RemovePedestrianFromList(&p);
  }
  // With two waving already, the choice only waits 4 s longer.
  Walker(30.0f, 0.0f).hailing_taxi = 1;
  Walker(40.0f, 0.0f).hailing_taxi = 1;
  C_pedestrian& third = Walker(50.0f, 0.0f);
  ChooseTaxiHail();
  EXPECT_EQ(third.hailing_taxi, 0);
  EXPECT_GE(g_taxi_hail_timer, 4500);
  // Out of the taxi no choice is made.
  CheckTaxiCar(nullptr);
  EXPECT_EQ(g_in_taxi, 0);
}

// Somebody else sitting down in the player's taxi takes it from the wavers;
// a seat taken in another car leaves them waving.
TEST_F(TaxiHail, SomebodyGettingIntoTheTaxiEndsTheWaving) {
  C_pedestrian& a = Walker(30.0f, 0.0f);
  C_pedestrian& b = Walker(40.0f, 0.1f);
  a.hailing_taxi = b.hailing_taxi = 1;
  C_car& other = SeatedCar(S_vector(10, 0.2f, 0));
  Person<C_human>(S_vector(13, 0, 0))->SitInCar(&other, 0);
  EXPECT_EQ(a.hailing_taxi + b.hailing_taxi, 2);
  Person<C_human>(S_vector(-3, 0, 3))->SitInCar(car, 1);
  EXPECT_EQ(a.hailing_taxi + b.hailing_taxi, 0);
}

// A waving pedestrian turns to the taxi while nobody chases the player;
// once police units pursue him every hail ends at the next update.
TEST_F(TaxiHail, APoliceChaseEndsTheHailsAtTheWaversNextUpdate) {
  C_pedestrian& a = Walker(30.0f, 0.0f);
  C_pedestrian& b = Walker(40.0f, 0.1f);
  a.hailing_taxi = b.hailing_taxi = 1;
  C_police_manager& police = *mission->GetPoliceManager();
  police.active = 1;
  a.Update(16);
  EXPECT_EQ(a.hailing_taxi + b.hailing_taxi, 2);
  auto suspect = std::make_unique<S_police_suspect>();
  suspect->actor = player;
  suspect->pursuers.push_back(car);
  police.suspects.push_back(std::move(suspect));
  a.Update(16);
  EXPECT_EQ(a.hailing_taxi + b.hailing_taxi, 0);
  police.suspects.clear();
  police.active = 0;
}

}  // namespace

namespace {

// The passenger's script of the tests: it walks to the taxi beside it and
// gets in beside the driver; once the taxi is within 12 m of the destination
// it pays the fare and gets out.
constexpr char kPassengerScript[] =
    "// A passenger for %s.\n"
    "DIM_FLT 8\n"
    "DIM_ACT 2\n"
    "DIM_FRM 2\n"
    "GETACTIVEPLAYER 0\n"
    "HUMAN_GETOWNER 0, 1\n"
    "FINDFRAME 0, \"%s\"\n"
    "// %d s on the clock.\n"
    "LET flt[7] = %d\n"
    "GETACTORFRAME 1, 1\n"
    "ENEMY_MOVE_TO_FRAME 1, 2.5\n"
    "ENEMY_USECAR 1, 1\n"
    "LABEL ride\n"
    "WAIT 100\n"
    "GETACTORFRAME 1, 1\n"
    "FRM_GETWORLDPOS 1, 0\n"
    "FRM_GETWORLDPOS 0, 3\n"
    "VECT_SUB_VECT 0, 3\n"
    "VECT_MAGNITUDE 0, 6\n"
    "IF flt[6] > 12, ride, stand\n"
    "LABEL stand\n"
    "FREERIDE_SCOREADD flt[7]\n"
    "ENEMY_USECAR\n"
    "END\n";

// A pedestrian waving beside the stopped taxi, and a road from the
// destination 999.5 m along it.
class TaxiBoarding : public TaxiHail {
protected:
  void SetUp() override {
    TaxiHail::SetUp();
    WriteCarTracks();
    mission->running = 1;
    car->vehicle.motion.speed = 0.0f;
    destination = mission->taxi_points[0];
    SetFramePos(destination, S_vector(0, 0, 1004.5f));
    destination->Update();
    traffic_test::RoadBuilder b;
    const uint16_t a = b.Node(0, -100), c = b.Node(0, 1100);
    b.Chain(a, c, {{0, 5}, {0, 1004.5f}});
    b.Finish();
    *g_game->GetRoadGraph() = b.g;
    // The pavement on the car's right, walked to its door.
    C_walk_graph* walk = g_game->GetWalkGraph();
    const float z[] = {-4, -2, 0, 2, 4};
    for (uint32_t i = 0; i < 5; ++i) {
      walk->AddNode(3.0f, 0.0f, z[i], 1);
      if (i > 0) walk->ToggleLink(i - 1, i);
    }
    for (uint32_t i = 0; i < 5; ++i) walk->UpdateLinkLengths(i);
  }
  void TearDown() override {
    g_game->GetWalkGraph()->Clear();
    g_game->GetRoadGraph()->Clear();
    TaxiHail::TearDown();
  }
  void WriteScript(const std::string& text) {
    ByteWriter w;
    WriteScriptDefinition(w, "TaxiPassenger", text);
    const std::vector<uint8_t> bytes = w.Take();
    data_.Write("system/taxi_pas.dat",
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  // A waving figure of the code at the point.
  C_pedestrian& Hailer(const S_vector& at, const char* code = "BAA095") {
    C_pedestrian& p = Walker(0.0f, 0.0f);
    SetFramePos(p.model, at);
    p.model->Update();
    p.pos = at;
    auto* model = static_cast<Y3D_model*>(p.model);
    for (const char* part : {"base", "back1", "back2", "neck", "r_hand"})
      model->AddPart(AddFrame(Y3DFRAME_JOINT, part, model));
    model->FindChildFrame("back1")->SetUserText(code);
    p.gender = code[0] == 'B' ? 1 : 0;
    p.hailing_taxi = 1;
    return p;
  }
  C_enemy* Passenger() { return AsEnemy(mission->taxi_passenger); }

  Y3D_frame* destination = nullptr;
};

TEST_F(TaxiBoarding, TheHailerWalksToTheTaxiSitsInItAndPaysTheFareAtTheDestination) {
  WriteScript(kPassengerScript);
  C_pedestrian& other = Walker(40.0f, 0.0f);
  other.hailing_taxi = 1;
  C_pedestrian& p = Hailer(S_vector(4, 0, 5));
  p.StartTaxiRide(16);
  C_enemy* passenger = Passenger();
  ASSERT_NE(passenger, nullptr);
  // The figure leaves the street; every other hail ends and the hails pause.
  EXPECT_EQ(p.active, 0);
  EXPECT_EQ(other.hailing_taxi, 0);
  EXPECT_EQ(g_taxi_hail_timer, kTaxiRidePauseMs);
  EXPECT_EQ(passenger->human_class, 128);
  EXPECT_GE(passenger->speech.voice, 29);  // a woman's voice
  EXPECT_LE(passenger->speech.voice, 31);
  EXPECT_EQ(mission->hunts.taxi_passenger, passenger);
  // The script's text with the destination, and the time and fare of its
  // 999.5 m: 20 + 72 s make one whole minute, plus one; one started kilometre.
  const std::string text = passenger->GetText();
  EXPECT_NE(text.find("FINDFRAME 0, \"taxi_point1\"\n// 120 s on the clock.\nLET flt[7] = 200\n"),
            std::string::npos)
      << text;
  // It walks the 5 m to the car and gets in beside the driver.
  int frames = 0;
  while (frames < 1500 && !mission->IsTaxiPassengerValid()) {
    mission->Tick(16);
    ++frames;
  }
  EXPECT_TRUE(mission->IsTaxiPassengerValid());
  EXPECT_EQ(car->GetSeatOccupant(1), passenger);
  EXPECT_GT(frames, 100) << "got in without the walk";
  // Nothing is paid on the way; at the stand the fare is.
  for (int i = 0; i < 50; ++i) mission->Tick(16);
  EXPECT_EQ(mission->GetFreerideScore(), 0);
  SetFramePos(destination, car->GetFrame()->GetWorldPos() + S_vector(0, 0, 8));
  destination->Update();
  for (int i = 0; i < 20; ++i) mission->Tick(16);
  EXPECT_EQ(mission->GetFreerideScore(), 200);
  for (int i = 0; i < 300 && passenger->car.vehicle; ++i) mission->Tick(16);
  EXPECT_FALSE(passenger->car.vehicle) << "the passenger stays in the car";
  EXPECT_FALSE(mission->IsTaxiPassengerValid());
}

// A missing file, an empty text or one the formatter refuses still make a
// passenger, without a script; a route the graph does not know counts as
// 1000 m; a man gets a man's voice.
TEST_F(TaxiBoarding, APassengerIsMadeWhateverTheScriptFileHolds) {
  struct S_case {
    const char* what;
    const char* text;  // null: no file
    bool road;
    const char* code;
    std::string script;
    int32_t voice_from;
  } cases[] = {
      {"no file", nullptr, true, "BAA095", "", 29},
      {"an empty text", "", true, "BAA095", "", 29},
      {"a %n", "// %s %s %n", true, "BAA095", "", 29},
      {"a number for a name", "// %d", true, "BAA095", "", 29},
      {"a man", "// %s", true, "AAA100", "// taxi_point1", 26},
      {"no road", "// %s, %s: %d s, %d to pay", false, "BAA095",
       "// taxi_point1, taxi_point1: 120 s, 400 to pay", 29},
  };
  for (const S_case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.text)
      WriteScript(c.text);
    else
      std::filesystem::remove(data_.Path() / "system" / "taxi_pas.dat");
    if (!c.road) g_game->GetRoadGraph()->Clear();  // the last case
    C_pedestrian& p = Hailer(S_vector(4, 0, 5), c.code);
    C_actor* before = mission->taxi_passenger;
    p.StartTaxiRide(16);
    C_enemy* passenger = Passenger();
    ASSERT_NE(passenger, nullptr);
    EXPECT_NE(passenger, before);
    EXPECT_EQ(passenger->GetText(), c.script);
    EXPECT_GE(passenger->speech.voice, c.voice_from);
    EXPECT_LE(passenger->speech.voice, c.voice_from + 2);
    EXPECT_EQ(p.active, 0);
    EXPECT_EQ(g_taxi_hail_timer, kTaxiRidePauseMs);
    EXPECT_TRUE(std::find(mission->active_actors.begin(), mission->active_actors.end(),
                          passenger) != mission->active_actors.end());
  }
}

}  // namespace
