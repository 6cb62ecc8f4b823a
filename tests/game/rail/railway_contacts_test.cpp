// The train against the world: far from the camera it hides and drops its
// walking riders; cars on its track stop it; its front pushes people aside;
// contacts, explosions and shots break its windows and kill its riders and
// its driver; it follows the train ahead, squeals in curves and gives the
// path planner its outline.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/city/traffic_car.h"
#include "game/rail/rail_car_index.h"
#include "game/rail/railway.h"
#include "game/ui/hud.h"
#include "game/vehicle/car.h"
#include "game/world/mission.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sound.h"
#include "platform/y3d_visual.h"
#include "tests/game/rail/rail_fixture.h"

namespace {

// An actor that records the contacts it receives.
class Touchable : public C_actor {
public:
  explicit Touchable(int32_t t) { type = t; }
  bool OnContact(C_actor* other, const S_vector&, const S_vector& vec, const S_vector&, float,
                 int32_t) override {
    from = other;
    push = vec;
    ++contacts;
    return true;
  }
  C_actor* from = nullptr;
  S_vector push{0, 0, 0};
  int32_t contacts = 0;
};

class RailContacts : public RailwayTest {
protected:
  void SetUp() override {
    RailwayTest::SetUp();
    Floor();
    CameraAt(S_vector(0, 0, 0));
  }
  // A figure with the reference a rider holds.
  Y3D_frame* Figure(Y3D_frame* parent, const S_vector& at) {
    Y3D_frame* f = AddFrame(Y3DFRAME_MODEL, ("figure" + std::to_string(++figures_)).c_str(), parent);
    SetFramePos(f, at);
    f->Update();
    f->AddRef();
    return f;
  }
  // A 2 x 2 m quad across z (facing -z) below the parent, at a local point.
  Y3D_visual* Quad(Y3D_frame* parent, const S_vector& at, const char* text = "") {
    const S_vector n(0, 0, -1);
    const std::vector<S_y3d_vertex> v = {{{-1, -1, 0}, n, 0, 0},
                                         {{1, -1, 0}, n, 1, 0},
                                         {{1, 1, 0}, n, 1, 1},
                                         {{-1, 1, 0}, n, 0, 1}};
    Y3D_visual* q = driver->CreateVisual(Y3DVISUAL_OBJECT);
    q->SetUserText(text);
    Y3D_material* m = driver->CreateMaterial();
    Y3D_face_group* g = driver->CreateFaceGroup();
    const uint16_t faces[] = {0, 1, 2, 0, 2, 3};
    std::copy(std::begin(faces), std::end(faces), g->AllocFaces(2));
    g->SetMaterial(m);
    Y3D_mesh* mesh = driver->CreateMesh();
    mesh->SetVertices(v.data(), 4);
    mesh->AddFaceGroup(g, 0);
    mesh->Build();
    Y3D_mesh_object* mo = driver->CreateMeshObject();
    mo->SetMesh(mesh, 0);
    mo->BuildMeshes();
    q->SetMeshObject(mo, 0);
    for (Y3D_object* o : std::initializer_list<Y3D_object*>{mo, mesh, g, m}) o->Release();
    q->LinkTo(parent);
    q->Release();
    SetFramePos(q, at);
    q->Update();
    return q;
  }
  // A seated passenger or a walking rider on the locomotive.
  C_rail_rider* Rider(C_railway* t, int32_t state) {
    auto* r = new C_rail_rider;
    r->model = Figure(t->GetFrame(), S_vector(0, 0.5f, 0));
    r->state = state;
    r->stops_left = 3;
    r->CreateVolume(*t);
    t->riders.push_back(r);
    return r;
  }
  // A train with its wagons' models parked for it.
  C_railway* TrainWith(int32_t wagons, const S_vector& at, const char* file = "models\\tram.y3d") {
    for (int32_t i = 0; i < wagons; ++i) {
      auto* w = static_cast<Y3D_model*>(driver->CreateFrame(Y3DFRAME_MODEL));
      w->SetFileName(file);
      Y3D_frame* body = driver->CreateFrame(Y3DFRAME_DUMMY);
      body->box.min = S_vector(-1.5f, 0, -6);
      body->box.max = S_vector(1.5f, 3, 6);
      body->LinkTo(w);
      body->Release();
      g_game->StoreFrame(w);
    }
    return Train(at, S_vector(0, 0, 1), wagons, false, file);
  }
  void Frames(C_railway* t, int32_t n, int32_t dt = 20) {
    for (int32_t i = 0; i < n; ++i) {
      t->Update(dt);
      t->UpdateLate(dt);
      clock_.Advance(static_cast<uint32_t>(dt));
    }
  }

  int figures_ = 0;
};

// Going far hides the cars, takes them out of the collision world and the
// HUD, and drops the people walking in the train; seated passengers stay and
// a shot driver is alive again, the train driving on in its resume state.
// Coming near shows and registers everything again, without the dropped.
TEST_F(RailContacts, AFarTrainDropsItsWalkersAndComesBackWithItsDriver) {
  Track(Line(S_vector(0, 0, 0), S_vector(0, 0, 20), 12));
  CameraAt(S_vector(10, 0, 60));
  const size_t marks = g_hud.marks.trains.size();
  C_railway* t = TrainWith(1, S_vector(0, 0, 60));
  Y3D_frame* seat = Marker(t->GetFrame(), "ridic", "", S_vector(0.3f, 1.2f, 4.0f));
  C_rail_rider* seated = Rider(t, kRiderSeated);
  C_rail_rider* walker = Rider(t, kRiderAlongAisle);
  t->driver.model = Figure(t->GetFrame(), S_vector(0, 0, 0));
  t->driver.state = kRiderDeadDriver;
  t->riders.push_back(&t->driver);
  t->drive.state = kRailDriverDown;
  t->drive.resume_state = kRailDriving;
  EXPECT_EQ(g_hud.marks.trains.size(), marks + 2);
  Frames(t, 1);
  ASSERT_NE(t->cars.volumes[1].cell, nullptr);

  CameraAt(S_vector(10, 0, 700));
  Frames(t, 2);
  EXPECT_EQ(t->drive.presence, 3);
  EXPECT_FALSE(t->GetFrame()->IsOn());
  EXPECT_FALSE(t->cars.wagon_frames[0]->IsOn());
  EXPECT_EQ(t->cars.volumes[0].cell, nullptr);
  EXPECT_EQ(t->cars.volumes[1].cell, nullptr);
  EXPECT_EQ(g_hud.marks.trains.size(), marks);
  EXPECT_EQ(t->riders, (std::vector<C_rail_rider*>{seated, &t->driver}));
  (void)walker;
  EXPECT_EQ(t->driver.state, kRiderDriver);
  EXPECT_EQ(t->driver.model->GetPos(), seat->GetPos());
  EXPECT_EQ(t->drive.state, kRailDriving);
  // Far, the train only moves its frames.
  const float z = t->track.front.z;
  Frames(t, 25);
  EXPECT_GT(t->track.front.z, z);
  EXPECT_EQ(t->GetFrame()->GetPos(), t->pos);

  CameraAt(t->pos + S_vector(10, 0, 0));
  Frames(t, 1);
  EXPECT_TRUE(t->GetFrame()->IsOn());
  EXPECT_TRUE(t->cars.wagon_frames[0]->IsOn());
  EXPECT_NE(t->cars.volumes[0].cell, nullptr);
  EXPECT_EQ(g_hud.marks.trains.size(), marks + 2);
  EXPECT_EQ(t->riders.size(), 2u);

  // A metro train has no marks, near or far.
  C_railway* metro = TrainWith(0, S_vector(0, 0, 200), "metro.y3d");
  EXPECT_EQ(g_hud.marks.trains.size(), marks + 2);
  CameraAt(S_vector(10, 0, 900));
  Frames(metro, 2);
  CameraAt(metro->pos);
  Frames(metro, 2);
  EXPECT_EQ(metro->drive.presence, 0);
  EXPECT_EQ(g_hud.marks.trains.size(), marks + 2);
}

// A car standing on the track ahead stops a tram short of it, whether it is
// ticked or idle; a metro train never stops for it.
TEST_F(RailContacts, ACarOnTheTrackStopsATramButNotAMetro) {
  Track(Line(S_vector(0, 0, 0), S_vector(0, 0, 20), 20));
  CameraAt(S_vector(10, 0, 60));
  struct Case {
    const char* what;
    bool idle;
    const char* file;
    bool stops;
  } cases[] = {{"ticked car", false, "models\\tram.y3d", true},
               {"idle car", true, "models\\tram.y3d", true},
               {"metro", false, "metro.y3d", false}};
  for (const Case& c : cases) {
    C_car* car = new C_car;
    Y3D_frame* body = AddFrame(Y3DFRAME_DUMMY, "car_body");
    SetFramePos(body, S_vector(0, 0, 120));
    body->Update();
    car->frame = body;
    car->pos = S_vector(0, 0, 120);
    auto& list = c.idle ? mission->idle_actors : mission->active_actors;
    list.push_back(car);
    C_railway* t = TrainWith(0, S_vector(0, 0, 60), c.file);
    bool blocked = false;
    for (int32_t i = 0; i < 750; ++i) {
      Frames(t, 1);
      blocked = blocked || t->drive.state == kRailBlocked;
    }
    if (c.stops) {
      // It stops, and later creeps on without reaching the car.
      EXPECT_TRUE(blocked) << c.what;
      EXPECT_LT(t->track.front.z, 119.0f) << c.what;
      EXPECT_GT(t->track.front.z, 110.0f) << c.what;
    } else {
      EXPECT_GT(t->track.front.z, 130.0f) << c.what;
    }
    std::erase(list, car);
    car->frame = nullptr;
    car->Release();
    Drop(t);
  }
}

// The cars the look ahead tests come from the mission's index: on a scene of
// trains at several speeds and cars ticked, idle and in the city traffic,
// standing and driving all about, each train's answer is the one the walk
// over every car gives, frame after frame, also after cars moved by their
// ticks within a frame and a traffic car left the road.
TEST_F(RailContacts, TheCarIndexAnswersAsTheWalkOverEveryCar) {
  Track(Line(S_vector(0, 0, -100), S_vector(0, 0, 10), 40));
  std::vector<C_railway*> trains;
  for (int i = 0; i < 6; ++i) {
    C_railway* t = TrainWith(0, S_vector(0, 0, -60.0f + 45.0f * static_cast<float>(i)));
    t->drive.speed = 2.5f * static_cast<float>(i);
    t->Advance(1);
    trains.push_back(t);
  }
  uint32_t seed = 12345;
  auto rnd = [&](float lo, float hi) {
    seed = seed * 1103515245u + 12345u;
    return lo + (hi - lo) * static_cast<float>((seed >> 8) & 0xFFFF) / 65535.0f;
  };
  std::vector<C_car*> cars;
  std::vector<std::unique_ptr<S_traffic_slot>> slots;
  auto place = [&](C_car* car) {
    const S_vector at(rnd(-12, 12), 0, rnd(-80, 200));
    SetFramePos(car->GetFrame(), at);
    car->GetFrame()->SetDir(S_vector(rnd(-1, 1), 0, rnd(-1, 1)), 0.0f);
    car->GetFrame()->Update();
    car->pos = at;
    car->vehicle.motion.velocity = rnd(0, 1) < 0.3f ? S_vector(0, 0, 0)
                                                    : S_vector(rnd(-9, 9), 0, rnd(-9, 9));
    car->vehicle.motion.speed = car->vehicle.motion.velocity.Length();
  };
  for (int i = 0; i < 60; ++i) {
    auto* car = new C_car;
    car->frame = AddFrame(Y3DFRAME_DUMMY, ("car" + std::to_string(i)).c_str());
    car->contact.front_point = S_vector(0, 0.5f, 2.2f);
    car->contact.rear_point = S_vector(0, 0.5f, -2.2f);
    place(car);
    cars.push_back(car);
    if (i % 4 == 0) {
      mission->idle_actors.push_back(car);
    } else if (i % 4 == 1) {
      slots.push_back(std::make_unique<S_traffic_slot>());
      slots.back()->active = 1;
      slots.back()->car = car;
      g_traffic_slots.push_back(slots.back().get());
    } else {
      mission->active_actors.push_back(car);
    }
  }
  int asked = 0, stopped = 0;
  std::vector<S_rail_car> all;
  auto compare = [&](const char* when) {
    C_rail_car_index::All(mission, all);
    for (C_railway* t : trains) {
      const bool walk = t->CarsAhead(all);
      EXPECT_EQ(t->ObstacleAhead(), walk) << when << " at " << t->track.front.z;
      ++asked;
      stopped += walk ? 1 : 0;
    }
  };
  for (int frame = 0; frame < 40; ++frame) {
    mission->time_ms += 33;
    for (C_car* car : cars)
      if (rnd(0, 1) < 0.3f) place(car);
    compare("a new frame");
    // Cars ticked within the frame move, and are filed anew.
    for (size_t k = 0; k < cars.size(); k += 3) {
      place(cars[k]);
      g_game->NoteActorMoved(cars[k]);
    }
    compare("cars moved by their ticks");
    slots[static_cast<size_t>(frame) % slots.size()]->active ^= 1;
    compare("a traffic car off or on the road");
  }
  EXPECT_GT(stopped, asked / 10) << "cars met";
  EXPECT_LT(stopped, asked - asked / 10) << "cars missed";
  for (const auto& slot : slots) std::erase(g_traffic_slots, slot.get());
  for (C_car* car : cars) {
    std::erase(mission->active_actors, car);
    std::erase(mission->idle_actors, car);
    car->frame = nullptr;
    car->Release();
  }
}

// The front pushes people and the crowd aside and stops for them on its next
// obstacle test; other things in its way are neither pushed nor stop it.
TEST_F(RailContacts, TheFrontPushesPeopleAsideAndStopsForThem) {
  Track(Line(S_vector(0, 0, 0), S_vector(0, 0, 20), 20));
  CameraAt(S_vector(10, 0, 60));
  struct Case {
    int32_t type;
    bool pushed;
  } cases[] = {{kActorHuman, true}, {kActorPlayer, true}, {kActorCrowd, true},
               {kActorDog, false}};
  for (const Case& c : cases) {
    Touchable person(c.type);
    S_coll_volume v;
    v.shape = kVolumeSphere;
    v.owner = &person;
    v.radius = 0.4f;
    v.centre = S_vector(0, 1.0f, 90);
    mission->collision_world.InsertObject(&v);
    C_railway* t = TrainWith(0, S_vector(0, 0, 60));
    int32_t stopped_after = -1;
    for (int32_t i = 0; i < 500 && stopped_after < 0; ++i) {
      Frames(t, 1);
      if (t->drive.state == kRailBlocked) stopped_after = person.contacts;
    }
    if (c.pushed) {
      EXPECT_GE(person.contacts, 1) << c.type;
      EXPECT_EQ(person.from, t) << c.type;
      EXPECT_EQ(person.push.y, 0.0f) << c.type;
      EXPECT_GT(person.push.z, 0.0f) << "along the track, " << c.type;
      EXPECT_EQ(stopped_after, 1) << "stops on the next test, " << c.type;
    } else {
      EXPECT_EQ(person.contacts, 0) << c.type;
      EXPECT_EQ(stopped_after, -1) << c.type;
    }
    mission->collision_world.RemoveObject(&v);
    Drop(t);
  }
}

// Area damage: above 150 a window cracks, above 250 it breaks out; above 280
// every rider dies too.
TEST_F(RailContacts, AreaDamageBreaksWindowsAndKillsRiders) {
  Track(Line(S_vector(0, 0, 0), S_vector(0, 0, 20), 12));
  struct Case {
    float damage;
    int32_t pane;
    bool riders_die;
  } cases[] = {{100.0f, kPaneWhole, false},
               {200.0f, kPaneCracked, false},
               {260.0f, kPaneBroken, false},
               {300.0f, kPaneBroken, true}};
  for (const Case& c : cases) {
    C_railway* t = TrainWith(0, S_vector(0, 0, 60));
    t->windows.Add({kPaneWhole, Quad(t->GetFrame(), S_vector(1.5f, 1.5f, 2)), 0, nullptr, nullptr});
    C_rail_rider* r = Rider(t, kRiderSeated);
    const S_vector d(1, 0, 0), at(0, 0, 60);
    EXPECT_TRUE(t->Hit(2, &d, &at, nullptr, c.damage, nullptr, 0, nullptr));
    EXPECT_EQ(t->windows.panes[0].state, c.pane) << c.damage;
    if (c.pane == kPaneCracked) EXPECT_TRUE(t->windows.panes[0].pane->IsOn()) << c.damage;
    EXPECT_EQ(r->state == kRiderDying, c.riders_die) << c.damage;
    Drop(t);
  }
}

// A shot travels on through a pane it breaks; a shot driver stops the train
// (driver down) and the state it would go back to is the one before the
// first shot.
TEST_F(RailContacts, AShotBreaksAPaneAndAShotDriverStopsTheTrain) {
  Track(Line(S_vector(0, 0, 0), S_vector(0, 0, 20), 12));
  C_railway* t = TrainWith(0, S_vector(0, 0, 60));
  Y3D_frame* loco = t->GetFrame();
  Y3D_visual* pane = Quad(loco, S_vector(0, 1.5f, 5));
  t->windows.Add({kPaneWhole, pane, 0, nullptr, nullptr});
  t->driver.model = Figure(loco, S_vector(0, 1.5f, 4));
  Quad(t->driver.model, S_vector(0, 0, 0));
  t->driver.state = kRiderDriver;
  t->riders.push_back(&t->driver);
  t->drive.state = kRailFollowing;
  loco->Update();
  const S_vector from = loco->GetWorldPos() + S_vector(0, 1.5f, 10);
  const S_vector back(0, 0, -1);
  EXPECT_TRUE(t->Hit(0, &back, &from, nullptr, 30.0f, nullptr, 0, loco));
  EXPECT_EQ(t->windows.panes[0].state, kPaneCracked);
  EXPECT_EQ(t->driver.state, kRiderDying);
  EXPECT_EQ(t->drive.state, kRailDriverDown);
  EXPECT_EQ(t->drive.resume_state, kRailFollowing);
  EXPECT_EQ(t->GetMaterial(nullptr), 35);
  t->driver.state = kRiderDriver;
  EXPECT_TRUE(t->Hit(0, &back, &from, nullptr, 30.0f, nullptr, 0, loco));
  EXPECT_EQ(t->drive.resume_state, kRailFollowing) << "not driver down";
  // A shot past everything hits nothing.
  const S_vector up(0, 1, 0);
  EXPECT_FALSE(t->Hit(0, &up, &from, nullptr, 30.0f, nullptr, 0, nullptr));
}

// A car's touch stops the train; faster than 4 m/s it breaks the touched
// car's windows within 3 m of the point.
TEST_F(RailContacts, ACarsTouchStopsTheTrainAndAFastOneBreaksWindows) {
  Track(Line(S_vector(0, 0, 0), S_vector(0, 0, 20), 12));
  struct Case {
    float speed;
    S_vector point;  // from the locomotive's origin
    int32_t pane;
  } cases[] = {{3.9f, {1.5f, 1.5f, 2}, kPaneWhole},
               {6.0f, {1.5f, 1.5f, 2.5f}, kPaneCracked},
               {6.0f, {1.5f, 1.5f, -2.0f}, kPaneWhole}};
  C_car* car = new C_car;
  for (const Case& c : cases) {
    C_railway* t = TrainWith(0, S_vector(0, 0, 60));
    t->windows.Add({kPaneWhole, Quad(t->GetFrame(), S_vector(1.5f, 1.5f, 2)), 0, nullptr, nullptr});
    const S_vector at = t->GetFrame()->GetWorldPos() + c.point;
    t->OnContact(car, at, S_vector(-c.speed, 0, 0), S_vector(1, 0, 0), 1000.0f, 0);
    EXPECT_EQ(t->windows.panes[0].state, c.pane) << c.speed << " " << c.point.z;
    Frames(t, 1);
    EXPECT_EQ(t->drive.state, kRailBlocked) << c.speed;
    Drop(t);
  }
  car->Release();
}

// The train ahead is the first whose next node lies on the track ahead;
// within 40 m of its last car the train follows it, and only once.
TEST_F(RailContacts, ATrainFollowsTheTrainAheadWithin40Metres) {
  Track(Line(S_vector(0, 0, 0), S_vector(0, 0, 20), 20));
  C_railway* front = TrainWith(1, S_vector(0, 0, 200));
  C_railway* back = TrainWith(0, S_vector(0, 0, 60));
  back->FindTrainAhead();
  front->FindTrainAhead();
  EXPECT_EQ(back->train_ahead, front);
  EXPECT_EQ(front->train_ahead, front) << "none ahead";
  Y3D_frame* last = front->cars.wagon_frames[0];
  struct Case {
    float gap;
    int32_t state;
  } cases[] = {{40.0f, kRailDriving}, {39.9f, kRailFollowing}};
  for (const Case& c : cases) {
    back->drive.state = kRailDriving;
    SetFramePos(last, back->GetFrame()->GetPos() + S_vector(0, 0, c.gap));
    back->CheckTrainAhead();
    EXPECT_EQ(back->drive.state, c.state) << c.gap;
  }
  back->drive.resume_state = kRailBoarding;
  back->CheckTrainAhead();
  EXPECT_EQ(back->drive.resume_state, kRailBoarding) << "nothing more while following";
}

// The wheels squeal in curves of more than 0.17 and less than 1.4007964 rad
// within 5 m of the node.
TEST_F(RailContacts, TheWheelsSquealInSharpCurvesOnly) {
  C_railway* t = TrainWith(0, S_vector(0, 0, 0));
  Y3D_frame* squeal = driver->CreateFrame(Y3DFRAME_SOUND);
  if (t->sounds[2]) t->sounds[2]->Release();
  t->sounds[2] = squeal;
  struct Case {
    float angle;
    float from_node;
    bool squeals;
  } cases[] = {{0.0f, 1.0f, false}, {0.169f, 1.0f, false}, {0.172f, 1.0f, true},
               {1.399f, 1.0f, true}, {1.402f, 1.0f, false}, {3.1f, 1.0f, false},
               {0.5f, 4.9f, true},   {0.5f, 5.0f, false}};
  for (const Case& c : cases) {
    const int32_t b = AddNode(S_vector(0, 0, -10));
    const int32_t a = AddNode(S_vector(0, 0, 0));
    const int32_t n = AddNode(S_vector(std::sin(c.angle) * 10, 0, std::cos(c.angle) * 10));
    t->track.trail = {a, b};
    t->track.plan = {n};
    SetFramePos(t->GetFrame(), S_vector(0, 0, -c.from_node));
    squeal->SetOn(false);
    t->UpdateCurveSound();
    EXPECT_EQ(squeal->IsOn(), c.squeals) << c.angle << " at " << c.from_node;
  }
  t->track.trail.clear();
  t->track.plan.clear();
}

TEST(RailPathContact, TheFirstContactWithTheSweptPath) {
  const std::vector<S_timed_point> path = {{{0, 0, 0}, 0.0f}, {{0, 0, 10}, 1.0f}, {{0, 0, 20}, 2.0f}};
  struct Case {
    const char* what;
    S_vector p, v;
    std::vector<S_timed_point> path;
    float time;
  } cases[] = {
      {"already touching the start", {0, 0, 2}, {0, 0, 0}, path, 0.0f},
      {"waiting on the second segment", {0, 0, 15}, {0, 0, 0}, path, 1.25f},
      {"crossing ahead", {-10, 0, 10}, {10, 0, 0}, path, 0.823223f},
      {"beside the track", {10, 0, 10}, {0, 0, 0}, path, 1000.0f},
      {"one point", {0, 0, 0}, {0, 0, 0}, {{{0, 0, 0}, 0.0f}}, 1000.0f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(PathContactTime(c.p, c.v, 1.5f, c.path, 1.0f), c.time, 1e-4f) << c.what;
}

// The outline goes round the cars: 3 + 2 per wagon + 2 per wagon + 1 points;
// a standing train's velocity is zero; switched off (mode held) the cars are
// hidden and out of the world, any other mode leaves them.
TEST_F(RailContacts, OutlineVelocityAndSwitchOff) {
  Track(Line(S_vector(0, 0, 0), S_vector(0, 0, 20), 12));
  C_railway* t = TrainWith(2, S_vector(0, 0, 100));
  std::vector<S_vector2> outline;
  ASSERT_TRUE(t->GetObstacleOutline(outline, nullptr));
  ASSERT_EQ(outline.size(), 12u);
  const S_vector p = t->GetFrame()->GetWorldPos();
  EXPECT_NEAR(outline[0].x, p.x - 2.0f, 1e-3f);
  EXPECT_NEAR(outline[0].y, p.z - 6.5f, 1e-3f);
  EXPECT_NEAR(outline[11].x, p.x + 2.0f, 1e-3f);
  S_vector v;
  t->GetVelocity(&v);
  EXPECT_EQ(v, S_vector(0, 0, 0));

  t->mode = kModeIdle;
  t->OnModeChange();
  EXPECT_TRUE(t->GetFrame()->IsOn());
  EXPECT_NE(t->cars.volumes[0].cell, nullptr);
  t->mode = kModeHeld;
  t->OnModeChange();
  EXPECT_FALSE(t->GetFrame()->IsOn());
  EXPECT_FALSE(t->cars.wagon_frames[1]->IsOn());
  EXPECT_EQ(t->cars.volumes[0].cell, nullptr);
  EXPECT_EQ(t->cars.volumes[2].cell, nullptr);
  EXPECT_EQ(t->sounds[0], nullptr);
}

// A touch or a shot on a rider throws the rider off: the train lets go of
// the figure, which stays in the city where it was.
TEST_F(RailContacts, ARiderTouchedOrShotIsThrownOff) {
  Track(Line(S_vector(0, 0, 0), S_vector(0, 0, 20), 12));
  for (bool shot : {false, true}) {
    C_railway* t = TrainWith(0, S_vector(0, 0, 60));
    C_rail_rider* r = Rider(t, kRiderSeated);
    Y3D_frame* model = r->model;
    model->AddRef();  // the test's own hold, to look at it afterwards
    const S_vector at = model->GetWorldPos();
    C_car* car = new C_car;
    if (shot) {
      const S_vector d(0, 0, -1);
      EXPECT_TRUE(t->Hit(0, &d, &at, nullptr, 20.0f, car, 0, model));
      EXPECT_EQ(t->GetMaterial(nullptr), 35);
    } else {
      t->OnContact(car, r->volume->centre, S_vector(1, 0, 0), S_vector(-1, 0, 0), 1000.0f, 0);
    }
    EXPECT_TRUE(t->riders.empty()) << shot;
    EXPECT_EQ(model->GetParent(), scene->GetPrimarySector()) << shot;
    EXPECT_NEAR((model->GetWorldPos() - at).Length(), 0.0f, 1e-4f) << shot;
    model->Release();
    car->Release();
    Drop(t);
  }
}

}  // namespace
