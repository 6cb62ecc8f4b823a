// What a train's model marks and who rides it: the marker scan, the use areas
// on the entries, the boarding rules, the entry searches, the lamps, and
// pedestrians who board a standing train, sit, ride their stops and walk out.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/human/human.h"
#include "game/world/game_options.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/y3d_scene.h"
#include "tests/game/rail/rail_fixture.h"
#include "tests/support/tck_builder.h"
#include "tests/support/vector_expect.h"

namespace {

class RailPeople : public RailwayTest {
protected:
  // The line tests inside a car need a collision world with its tree: ground
  // far below the cars.
  void SetUp() override {
    RailwayTest::SetUp();
    Floor();
  }
  // A tram car 12 m long: an entry on each side at z = -2 (the +x one for
  // leaving riders), two rows of three places on the -x side, a floor box
  // whose top is 0.2 m up (steps included), one door leaf each way and a window.
  static void CarMarkers(RailPeople* t, Y3D_frame* m) {
    t->Marker(m, "in_r", "RAIL_ENTRY1_E", S_vector(1.0f, 0.2f, -2));
    t->Marker(m, "out_r", "RAIL_ENTRY1_S", S_vector(2.5f, 0, -2));
    t->Marker(m, "out_l", "RAIL_ENTRY2_S", S_vector(-2.5f, 0, 2));
    t->Marker(m, "in_l", "RAIL_ENTRY2_E", S_vector(-1.0f, 0.2f, 2));
    t->Marker(m, "row1s", "RAIL_ROW1_S", S_vector(-0.8f, 0.2f, -5));
    t->Marker(m, "row1e", "RAIL_ROW1_E", S_vector(-0.8f, 0.2f, -2));
    t->Marker(m, "row2s", "RAIL_ROW2_S", S_vector(-0.8f, 0.2f, 2));
    t->Marker(m, "row2e", "RAIL_ROW2_E", S_vector(-0.8f, 0.2f, 5));
    Y3D_frame* floor = t->Marker(m, "floor", "RAIL_COLL", S_vector(0, 0, 0));
    floor->box.min = S_vector(-3, -0.5f, -6);  // the steps reach out to the platform
    floor->box.max = S_vector(3, 0.2f, 6);
    t->Marker(m, "door_a", "RAIL_DOOR1_R", S_vector(1.2f, 1, -2), Y3DFRAME_VISUAL);
    t->Marker(m, "door_b", "RAIL_DOOR1_L", S_vector(1.2f, 1, -1), Y3DFRAME_VISUAL);
    t->Marker(m, "pane", "[DEFORM GLASS]", S_vector(1.2f, 1.5f, 3), Y3DFRAME_VISUAL);
  }
  C_railway* Tram(int32_t wagons = 0, const char* file = "models\\tram.y3d") {
    for (int32_t i = 0; i < wagons; ++i) {
      auto* w = static_cast<Y3D_model*>(driver->CreateFrame(Y3DFRAME_MODEL));
      w->SetFileName(file);
      g_game->StoreFrame(w);
    }
    return Train(S_vector(0, 0, 0), S_vector(0, 0, 1), wagons, false, file,
                 [this](Y3D_frame* m) { CarMarkers(this, m); });
  }
  // A pedestrian's figure standing in the world, with the reference a rider
  // takes over from the pedestrians.
  Y3D_frame* Figure(const S_vector& at) {
    Y3D_frame* f = AddFrame(Y3DFRAME_MODEL, ("walker" + std::to_string(++figures_)).c_str());
    Y3D_frame* body = AddFrame(Y3DFRAME_DUMMY, "body", f);
    body->box.min = S_vector(-0.3f, 0, -0.3f);
    body->box.max = S_vector(0.3f, 1.8f, 0.3f);
    SetFramePos(f, at);
    f->SetDir(S_vector(0, 0, 1), 0.0f);
    f->Update();
    f->AddRef();
    return f;
  }
  // The train's frames (20 ms each) until the condition holds, at most ms.
  bool RunUntil(C_railway* t, int32_t ms, const std::function<bool()>& until) {
    for (int32_t done = 0; done < ms; done += 20) {
      t->Update(20);
      t->UpdateLate(20);
      clock_.Advance(20);
      if (until()) return true;
    }
    return false;
  }
  int figures_ = 0;
};

// Entries and rows pair by kind and number in either order; a marker without
// its partner, with another end letter or another text is ignored.
TEST_F(RailPeople, TheMarkerScanPairsEntriesAndRowsAndTakesExactTextsOnly) {
  struct Mark {
    const char* text;
    S_vector at;
  };
  struct Case {
    const char* what;
    std::vector<Mark> markers;
    size_t entries, rows, boxes, windows;
    S_vector first_a, first_b;  // entry: inside, outside; row: start, end
  } cases[] = {
      {"E before S",
       {{"RAIL_ENTRY1_E", S_vector(1, 0, 0)}, {"RAIL_ENTRY1_S", S_vector(2, 0, 0)}},
       1, 0, 0, 0, S_vector(1, 0, 0), S_vector(2, 0, 0)},
      {"S before E",
       {{"RAIL_ENTRY1_S", S_vector(2, 0, 0)}, {"RAIL_ENTRY1_E", S_vector(1, 0, 0)}},
       1, 0, 0, 0, S_vector(1, 0, 0), S_vector(2, 0, 0)},
      {"no partner", {{"RAIL_ENTRY2_S", S_vector(2, 0, 0)}}, 0, 0, 0, 0, {}, {}},
      {"number after an underscore reads 0",
       {{"RAIL_ENTRY_1_S", S_vector(2, 0, 0)}, {"RAIL_ENTRY0_E", S_vector(1, 0, 0)}},
       1, 0, 0, 0, S_vector(1, 0, 0), S_vector(2, 0, 0)},
      {"two starts pair, the first is the start",
       {{"RAIL_ROW4_S", S_vector(0, 0, 1)}, {"RAIL_ROW4_S", S_vector(0, 0, 3)}},
       0, 1, 0, 0, S_vector(0, 0, 1), S_vector(0, 0, 3)},
      {"other letters and texts",
       {{"RAIL_ROW3_X", S_vector(0, 0, 1)},
        {"RAIL_ROW3_E", S_vector(0, 0, 1)},
        {"rail_coll", S_vector(0, 0, 0)},
        {"RAIL_COLLX", S_vector(0, 0, 0)},
        {"[deform glass]", S_vector(0, 0, 0)}},
       0, 0, 0, 0, {}, {}},
      {"exact texts",
       {{"RAIL_COLL", S_vector(0, 0, 0)}, {"[DEFORM GLASS]", S_vector(0, 0, 0)}},
       0, 0, 1, 1, {}, {}},
  };
  for (const Case& c : cases) {
    C_railway* t = Train(S_vector(0, 0, 0), S_vector(0, 0, 1), 0, false, "models\\tram.y3d",
                         [&](Y3D_frame* m) {
                           int i = 0;
                           for (const Mark& k : c.markers)
                             Marker(m, ("m" + std::to_string(i++)).c_str(), k.text, k.at);
                         });
    EXPECT_EQ(t->entries.size(), c.entries) << c.what;
    EXPECT_EQ(t->places.rows.size(), c.rows) << c.what;
    EXPECT_EQ(t->boxes.size(), c.boxes) << c.what;
    EXPECT_EQ(t->windows.panes.size(), c.windows) << c.what;
    if (c.entries) {
      fixtures::ExpectVectorNear(t->entries[0].inside, c.first_a);
      fixtures::ExpectVectorNear(t->entries[0].outside, c.first_b);
    }
    if (c.rows) {
      fixtures::ExpectVectorNear(t->places.rows[0].start, c.first_a);
      fixtures::ExpectVectorNear(t->places.rows[0].end, c.first_b);
    }
    t->GameDone();
  }
}

// Each car repeats the locomotive's entries, rows and floor boxes; its own
// door leaves and window panes are found in its own model.
TEST_F(RailPeople, EveryCarOffersTheLocomotivesEntriesWithItsOwnDoorsAndWindows) {
  for (int i = 0; i < 2; ++i) {
    auto* w = static_cast<Y3D_model*>(driver->CreateFrame(Y3DFRAME_MODEL));
    w->SetFileName("models\\tram.y3d");
    Marker(w, "w.door_a", "", S_vector(1.2f, 1, -2), Y3DFRAME_VISUAL)->LinkTo(w);
    Marker(w, "w.pane", "[DEFORM GLASS]", S_vector(1.2f, 1.5f, 3), Y3DFRAME_VISUAL)->LinkTo(w);
    g_game->StoreFrame(w);
  }
  C_railway* t = Train(S_vector(0, 0, 0), S_vector(0, 0, 1), 2, false, "models\\tram.y3d",
                       [this](Y3D_frame* m) { CarMarkers(this, m); });
  ASSERT_NE(t->GetWagonFrame(2), nullptr);
  EXPECT_EQ(t->GetWagonFrame(3), nullptr);
  EXPECT_EQ(t->GetWagonFrame(0), t->GetFrame());
  EXPECT_EQ(t->places.rows.size(), 6u);
  EXPECT_EQ(t->places.CountFree(2), 6u);
  ASSERT_EQ(t->floors.size(), 3u);
  for (const auto& floor : t->floors) EXPECT_EQ(floor.size(), 1u);
  EXPECT_EQ(t->doors.first_leaves.size(), 3u) << "the locomotive's leaf and each wagon's";
  EXPECT_EQ(t->doors.second_leaves.size(), 1u) << "the wagons have no second leaf";
  ASSERT_EQ(t->windows.panes.size(), 3u);
  EXPECT_EQ(t->windows.panes[2].car, 2);
}

// Two wagons and three entries: nine areas of each kind, car k's entry j at
// k x 3 + j, placed on the car; a tram's locomotive has its own codes.
TEST_F(RailPeople, UseAreasSitOnEachCarsEntriesWithTheCabsOwnCodes) {
  for (const char* file : {"models\\tram.y3d", "models\\metro.y3d"}) {
    const bool metro = std::string(file).find("metro") != std::string::npos;
    for (int i = 0; i < 2; ++i) {
      auto* w = static_cast<Y3D_model*>(driver->CreateFrame(Y3DFRAME_MODEL));
      w->SetFileName(file);
      g_game->StoreFrame(w);
    }
    C_railway* t = Train(S_vector(0, 0, 0), S_vector(0, 0, 1), 2, false, file, [this](Y3D_frame* m) {
      CarMarkers(this, m);
      Marker(m, "in3", "RAIL_ENTRY3_E", S_vector(1, 0.2f, 4));
      Marker(m, "out3", "RAIL_ENTRY3_S", S_vector(2.5f, 0, 4));
    });
    ASSERT_EQ(t->boarding_areas.size(), 9u);
    ASSERT_EQ(t->exit_areas.size(), 9u);
    // Record 5: wagon 1, entry 2 (the third), placed on that wagon.
    Y3D_frame* wagon = t->GetWagonFrame(1);
    ASSERT_NE(wagon, nullptr);
    SetFramePos(wagon, S_vector(0, 0, -20));
    wagon->Update();
    fixtures::ExpectVectorNear(t->boarding_areas[5].WorldPos(), S_vector(2.5f, 1, -16), 1e-4f);
    fixtures::ExpectVectorNear(t->exit_areas[5].WorldPos(), S_vector(1, 1.2f, -16), 1e-4f);
    EXPECT_EQ(t->boarding_areas[5].payload.area, &t->boarding_areas[5]);
    EXPECT_EQ(t->boarding_areas[0].payload.Id(), metro ? kRailUseBoard : kTramCabUseBoard) << file;
    EXPECT_EQ(t->exit_areas[2].payload.Id(), metro ? kRailUseLeave : kTramCabUseLeave) << file;
    EXPECT_EQ(t->boarding_areas[3].payload.Id(), kRailUseBoard) << file;
    EXPECT_EQ(t->exit_areas[8].payload.Id(), kRailUseLeave) << file;
    // Registered in the mission's list and taken out again.
    t->RegisterUseAreas2();
    EXPECT_EQ(mission->use_areas.Areas().size(), 9u);
    t->WithdrawUseAreas();
    EXPECT_TRUE(mission->use_areas.Areas().empty());
    t->GameDone();
  }
}

TEST_F(RailPeople, BoardingFollowsTheDriveStateAndTheMetroFlag) {
  C_railway* tram = Tram();
  C_railway* metro = Train(S_vector(0, 0, 40), S_vector(0, 0, 1), 0, false, "models\\metro.y3d");
  struct Case {
    int32_t state;
    float speed;
    bool tram, metro;
  } cases[] = {{kRailArrived, 3.0f, true, true},  {kRailDoorsOpen, 0.0f, true, true},
               {kRailBlocked, 0.0f, true, false}, {kRailBlocked, 0.5f, false, false},
               {kRailFollowing, 0.0f, true, false}, {kRailDriving, 0.0f, false, false},
               {kRailReady, 0.0f, false, false}};
  for (const Case& c : cases) {
    for (C_railway* t : {tram, metro}) {
      t->drive.state = c.state;
      t->drive.speed = c.speed;
    }
    EXPECT_EQ(tram->CanBoard(), c.tram) << c.state;
    EXPECT_EQ(metro->CanBoard(), c.metro) << c.state;
  }
  tram->RemoveRider();
  EXPECT_EQ(tram->rider_uses, 0);
}

// Riders use only the doors on the car's +x side; people anywhere get the
// nearest entry within 31.6 m, outside by its outside point, inside by its
// inside point.
TEST_F(RailPeople, EntrySearchesFindTheNearestDoorWithinReach) {
  C_railway* t = Tram();
  S_vector p, d;
  ASSERT_TRUE(t->FindNearestEntry(S_vector(-1, 0.2f, 2), &p, &d));
  fixtures::ExpectVectorNear(p, S_vector(1, 0.2f, -2));  // the -x entry is not used
  fixtures::ExpectVectorNear(d, S_vector(1, 0, 0));
  uint32_t car = 9;
  ASSERT_TRUE(t->FindNearestEntryOnWagon(S_vector(-3, 0, 2), &p, &d, &car));
  fixtures::ExpectVectorNear(p, S_vector(2.5f, 0, -2));
  fixtures::ExpectVectorNear(d, S_vector(-1, 0, 0));
  EXPECT_EQ(car, 0u);
  EXPECT_FALSE(t->GetEntryPoint(2, 0, &p));
  EXPECT_FALSE(t->GetEntryPoint(0, 1, &p));

  C_human* h = new C_human;
  Y3D_frame* body = Figure(S_vector(-4, 0, 3));
  ASSERT_TRUE(h->SetFrame(body));
  h->pos = S_vector(-4, 0, 3);
  int32_t c = -1;
  ASSERT_TRUE(t->FindEntry(h, &p, &d, &c));
  fixtures::ExpectVectorNear(p, S_vector(-2.5f, 0, 2));
  EXPECT_EQ(c, 0);
  SetFramePos(body, S_vector(-40, 0, 3));
  body->Update();
  p = S_vector(7, 7, 7);
  EXPECT_FALSE(t->FindEntry(h, &p, &d, &c)) << "beyond reach";
  fixtures::ExpectVectorNear(p, S_vector(7, 7, 7));
  // Riding: from one metre ahead of the human in the car's space.
  h->car.vehicle = t;
  h->pos = S_vector(0.5f, 0.2f, -2);
  h->dir = S_vector(1, 0, 0);
  ASSERT_TRUE(t->FindEntry(h, &p, &d, &c));
  fixtures::ExpectVectorNear(p, S_vector(1, 0.2f, -2));
  EXPECT_NEAR(d.x, 0.99f, 0.01f);
  h->car.vehicle = nullptr;
  h->Release();
  body->Release();  // nobody boarded
}

TEST_F(RailPeople, LampsFollowTheNightAndTheDetailLevel) {
  struct Case {
    bool night;
    int32_t detail;
    bool on_lamp, off_lamp, projector;
  } cases[] = {{false, 2, false, true, false}, {true, 1, true, false, false}, {true, 2, true, false, true}};
  for (const Case& c : cases) {
    mission->SetNightMission(c.night);
    g_game->GetOptions().detail_level1 = c.detail;
    Y3D_frame *on = nullptr, *off = nullptr, *proj = nullptr;
    C_railway* t = Train(S_vector(0, 0, 0), S_vector(0, 0, 1), 0, false, "models\\tram.y3d",
                         [&](Y3D_frame* m) {
                           on = Marker(m, "a", "rail_light_on", S_vector(0, 2, 6));
                           off = Marker(m, "b", "RAIL_LIGHT_OFF", S_vector(0, 2, 6));
                           proj = Marker(m, "c", "RAIL_PROJECTOR", S_vector(0, 1, 6));
                         });
    EXPECT_EQ(on->IsOn(), c.on_lamp) << c.night << c.detail;
    EXPECT_EQ(off->IsOn(), c.off_lamp) << c.night << c.detail;
    EXPECT_EQ(t->attached.size(), c.projector ? 1u : 0u) << c.night << c.detail;
    EXPECT_EQ(proj->IsOn(), c.projector) << c.night << c.detail;
    if (c.projector) {
      // The projector stays at its marker on the moving car.
      SetFramePos(t->GetFrame(), S_vector(5, 0, 0));
      t->GetFrame()->Update();
      t->UpdateLate(20);
      SetFramePos(t->GetFrame(), S_vector(5, 0, 0));
      t->GetFrame()->Update();
      EXPECT_EQ(t->attached[0].frame->GetType(), Y3DFRAME_VISUAL);
    }
    t->GameDone();
    EXPECT_TRUE(t->attached.empty());
  }
  mission->SetNightMission(false);
}

// A pedestrian handed to a standing tram walks to the door, gets in, walks
// along the aisle to a free place on the floor and sits; the tram leaves
// once nobody is on the steps. At its second stop the rider stands up, walks
// out by the +x door and is back in the world beside the car.
TEST_F(RailPeople, APassengerBoardsRidesTwoStopsAndGetsOffAtTheSecond) {
  C_railway* t = Tram();
  t->drive.state = kRailArrived;
  RunUntil(t, 200, [&] { return t->drive.state == kRailBoarding; });
  EXPECT_EQ(t->doors.state, kDoorsOpening);
  Y3D_frame* walker = Figure(S_vector(6, 0, -3));
  ASSERT_TRUE(t->BoardPedestrian(walker, -1, -1));
  ASSERT_EQ(t->riders.size(), 1u);
  C_rail_rider* r = t->riders[0];
  r->stops_left = 2;
  EXPECT_EQ(t->rider_volumes.size(), 1u);

  ASSERT_TRUE(RunUntil(t, 2000, [&] { return t->doors.state == kDoorsOpen; }));
  EXPECT_EQ(t->rider_uses, 1) << "on the way in";
  EXPECT_LT(walker->GetWorldPos().x, 6.0f) << "walking to the door";
  EXPECT_LT((t->rider_volumes[0]->centre - walker->GetWorldPos()).Length(), 1.0f)
      << "its sphere goes with it";
  ASSERT_TRUE(RunUntil(t, 20000, [&] { return r->state == kRiderSeated; }));
  EXPECT_EQ(walker->GetParent(), t->GetFrame()) << "part of the car";
  EXPECT_TRUE(t->rider_volumes.empty());
  EXPECT_EQ(r->volume, nullptr);
  EXPECT_NEAR(walker->GetPos().y, 0.2f, 1e-3f) << "on the floor";
  EXPECT_NEAR(walker->GetPos().x, -0.5f, 1e-3f) << "at its place by the -x row";
  EXPECT_LT(walker->GetPos().z, 0.0f) << "in the half it came in by";
  EXPECT_EQ(t->places.CountFree(0), 5u);
  EXPECT_EQ(t->rider_uses, 0);
  EXPECT_EQ(t->drive.state, kRailDriving) << "the tram left once the passenger was inside";
  RunUntil(t, 2000, [] { return false; });
  EXPECT_EQ(t->doors.state, kDoorsClosed);

  for (int stop = 1; stop <= 2; ++stop) {
    t->drive.state = kRailArrived;
    t->Update(20);
    EXPECT_EQ(r->stops_left, 2 - stop);
    EXPECT_EQ(t->HasRidersLeaving(), stop == 2);
    if (stop == 1) RunUntil(t, 20000, [&] { return t->drive.state == kRailDriving; });
  }
  ASSERT_TRUE(RunUntil(t, 20000, [&] { return t->riders.empty(); }));
  EXPECT_EQ(walker->GetParent(), scene->GetPrimarySector()) << "back in the world";
  EXPECT_GT(walker->GetWorldPos().x, 1.5f - 1e-3f) << "a step out of the car's +x door";
  EXPECT_EQ(t->places.CountFree(0), 6u);
  EXPECT_EQ(t->rider_uses, 0);
  t->Update(20);
  EXPECT_TRUE(t->IsInStation());
  EXPECT_GE(t->drive.state, kRailBoarding) << "nobody left to get off";
  walker->Release();  // the reference handed back to the pedestrians
}

// A tram passenger climbs the steps with the climbing motion and goes on only
// when it ends, carried into the car by it.
TEST_F(RailPeople, ATramPassengerWaitsOnTheStepsUntilTheClimbEnds) {
  fixtures::TckBuilder b;
  b.Line(S_vector(0, 0, 0), S_vector(0, 0.2f, 1.2f), 5).Interval(250);  // 1000 ms
  const std::vector<uint8_t> bytes = b.Bytes();
  data_.Write("anims/salina nastup.tck",
              std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  C_railway* t = Tram();
  t->drive.state = kRailBoarding;
  Y3D_frame* walker = Figure(S_vector(6, 0, -2));
  ASSERT_TRUE(t->BoardPedestrian(walker, 0, 0));
  C_rail_rider* r = t->riders[0];
  ASSERT_TRUE(RunUntil(t, 10000, [&] { return r->state == kRiderClimbIn; }));
  const float x0 = walker->GetWorldPos().x;
  int32_t ms = 0;
  ASSERT_TRUE(RunUntil(t, 3000, [&] { return (ms += 20), r->state != kRiderClimbIn; }));
  EXPECT_GE(ms, 700) << "on the steps while the climb plays";
  EXPECT_LE(ms, 1000);
  EXPECT_LT(walker->GetWorldPos().x, x0 - 0.7f) << "the climb carried it in";
}

// A car without a free place refuses; a metro passenger walks in and never
// climbs.
TEST_F(RailPeople, AFullCarRefusesAndMetroRidersWalkIn) {
  C_railway* metro = Train(S_vector(0, 0, 0), S_vector(0, 0, 1), 0, false, "models\\metro.y3d",
                           [this](Y3D_frame* m) { CarMarkers(this, m); });
  EXPECT_FALSE(metro->BoardPedestrian(nullptr, -1, -1));
  metro->drive.state = kRailBoarding;
  Y3D_frame* walker = Figure(S_vector(6, 0, -3));
  ASSERT_TRUE(metro->BoardPedestrian(walker, 0, 0));
  C_rail_rider* r = metro->riders[0];
  bool climbed = false;
  ASSERT_TRUE(RunUntil(metro, 20000, [&] {
    climbed |= r->wanted_anim == kRiderAnimClimbIn || r->wanted_anim == kRiderAnimClimbOut;
    return r->state == kRiderSeated;
  }));
  EXPECT_FALSE(climbed);
  for (uint32_t p = 0; p < 6; ++p) metro->places.Occupy(p, walker);
  Y3D_frame* late = Figure(S_vector(6, 0, 3));
  EXPECT_FALSE(metro->BoardPedestrian(late, -1, -1));
  EXPECT_EQ(metro->riders.size(), 1u);
  late->Release();
}

// A standing panic returns the rider to its walk; a seated one to its seat.
// Riders on the steps ignore panics. Killing follows the rider's state and
// takes it out of the count of people on the steps.
TEST_F(RailPeople, PanicAndDeathFollowTheRidersState) {
  C_railway* t = Tram();
  C_rail_rider& r = *new C_rail_rider;
  t->riders.push_back(&r);
  r.model = Figure(S_vector(0, 0.2f, 0));
  r.model->LinkTo(t->GetFrame());
  struct Case {
    int32_t state;
    int32_t panic_state;  // right after the panic
    int32_t min_anim, max_anim;
  } cases[] = {{kRiderAlongAisle, kRiderStandingPanic, 17, 22},
               {kRiderSeated, kRiderSeatedPanic, 15, 16},
               {kRiderWalkToEntry, kRiderWalkToEntry, 1, 1},
               {kRiderStepOff, kRiderStepOff, 1, 1}};
  for (const Case& c : cases) {
    r.state = c.state;
    r.wanted_anim = r.current_anim = 1;
    r.target = r.model->GetPos();
    r.Panic(3000);
    EXPECT_EQ(r.state, c.panic_state) << c.state;
    EXPECT_GE(r.wanted_anim, c.min_anim) << c.state;
    EXPECT_LE(r.wanted_anim, c.max_anim) << c.state;
    if (c.panic_state == c.state) continue;
    int32_t ms = 0;
    RunUntil(t, 4000, [&] { return (ms += 20), r.state != c.panic_state; });
    EXPECT_EQ(ms, 3020) << c.state;
    EXPECT_EQ(r.state, c.state) << "back to what it did";
    if (c.state == kRiderAlongAisle) EXPECT_EQ(r.wanted_anim, 1) << "walking again";
  }
  struct Death {
    int32_t state;
    int32_t uses_after;  // from 1
    int32_t min_anim, max_anim;
  } deaths[] = {{kRiderWalkIn, 0, 7, 11}, {kRiderToPlace, 1, 7, 11}, {kRiderSeated, 1, 12, 13},
                {kRiderSeatedPanic, 1, 12, 13}, {kRiderChooseEntry, 1, 7, 11}};
  for (const Death& d : deaths) {
    r.state = d.state;
    t->rider_uses = 1;
    r.Kill(*t);
    EXPECT_EQ(r.state, kRiderDying) << d.state;
    EXPECT_EQ(t->rider_uses, d.uses_after) << d.state;
    EXPECT_GE(r.wanted_anim, d.min_anim) << d.state;
    EXPECT_LE(r.wanted_anim, d.max_anim) << d.state;
    t->Update(20);
    EXPECT_EQ(r.state, kRiderDead) << "no motion to wait for";
  }
}

// Riders and doors are not in the save block: a train saved at a stop with a
// seated passenger and open doors keeps both through its own save and load,
// and its block stays the same size.
TEST_F(RailPeople, ASaveRoundTripKeepsTheRidersAndTheDoors) {
  C_railway* t = Tram();
  t->drive.state = kRailBoarding;
  ASSERT_TRUE(t->BoardPedestrian(Figure(S_vector(6, 0, -3)), -1, -1));
  C_rail_rider* r = t->riders[0];
  ASSERT_TRUE(RunUntil(t, 20000, [&] { return r->state == kRiderSeated; }));
  // Standing at its next stop with the doors open.
  t->drive.state = kRailDoorsOpen;
  t->drive.state_timer = 0;
  ASSERT_TRUE(RunUntil(t, 2000, [&] { return t->doors.state == kDoorsOpen; }));
  ByteWriter out;
  ASSERT_TRUE(t->SaveToBuffer(out));
  EXPECT_EQ(static_cast<int32_t>(out.Size()), t->GetSaveSize());
  ByteReader in(out.Data().data(), out.Size());
  ASSERT_TRUE(t->LoadFromBuffer(in));
  ASSERT_EQ(t->riders.size(), 1u);
  EXPECT_EQ(t->riders[0], r);
  EXPECT_EQ(r->state, kRiderSeated);
  EXPECT_EQ(t->doors.state, kDoorsOpen);
  EXPECT_EQ(t->drive.state, kRailDoorsOpen);
  EXPECT_EQ(t->places.CountFree(0), 5u);
}

}  // namespace
