// The look-ahead sweep through the obstacle index against the walk over every
// ticked actor and idle car: a crowd of people and cars (some fast, with long
// looks ahead; some idle; one riding in a car), random sweeps, equal hits, and
// actors that move, come and go between sweeps.
#include "game/world/obstacle_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

#include "game/human/human.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d.h"
#include "tests/support/world_fixture.h"

namespace obstacle_index_test {

class ObstacleIndex : public fixtures::WorldTest {
protected:
  void TearDown() override {
    mission->active_actors.clear();
    mission->idle_actors.clear();
    if (rider_) rider_->car.vehicle = nullptr;
    for (C_actor* a : actors_) {
      if (C_human* h = AsHuman(a)) h->GameDone();
      a->Release();
    }
    WorldTest::TearDown();
  }
  C_human* Person(const S_vector& at, const S_vector& dir) {
    Y3D_frame* model = Y3DNewFrame(Y3DFRAME_MODEL);
    SetFramePos(model, at);
    model->Update();
    auto* h = new C_human;
    h->SetFrame(model);
    h->SetOwnsFrame(1);
    h->GameInit();
    h->alive = 1;
    h->pos = at;
    h->dir = dir;
    actors_.push_back(h);
    return h;
  }
  C_car* Car(const S_vector& at, const S_vector& velocity) {
    auto* car = new C_car;
    S_vehicle_motion_state& m = car->vehicle.motion;
    m.position = at;
    m.velocity = velocity;
    m.speed = velocity.Length();
    m.axis_forward = S_vector(0, 0, 1);
    car->vehicle.params.brake_total = 1.0f;
    car->contact.front_point = at + S_vector(0, 0.3f, 2.0f);
    car->contact.rear_point = at + S_vector(0, 0.3f, -2.0f);
    actors_.push_back(car);
    return car;
  }
  // The walk the index stands in for: ticked actors last to first, then the
  // idle cars last to first; a nearer hit wins, the first of equal ones.
  C_actor* Walk(C_actor* mover, const S_vector& s, const S_vector& m, float r, float& best) {
    C_actor* hit = nullptr;
    best = std::numeric_limits<float>::max();
    auto ask = [&](C_actor* a) {
      float f = 0.0f;
      C_actor* object = nullptr;
      if (!a->TestObstacle(mover, s.x, s.y, s.z, m.x, m.y, m.z, r, &f, &object)) return;
      if (f > 1.0f || f >= best) return;
      best = f;
      hit = object;
    };
    for (size_t i = mission->active_actors.size(); i-- > 0;)
      if (mission->active_actors[i] != mover) ask(mission->active_actors[i]);
    for (size_t i = mission->idle_actors.size(); i-- > 0;)
      if (mission->idle_actors[i] != mover && mission->idle_actors[i]->type == kActorCar)
        ask(mission->idle_actors[i]);
    return hit;
  }
  C_actor* Swept(C_actor* mover, const S_vector& s, const S_vector& m, float r, float& best) {
    best = std::numeric_limits<float>::max();
    C_actor* hit = nullptr;
    g_game->SweepObstacles(mover, s, m, r, &best, &hit);
    return hit;
  }
  // Every sweep answered alike; the number that hit something.
  int ExpectSameAnswers(std::minstd_rand& rng, int sweeps) {
    std::uniform_real_distribution<float> at(-150.0f, 150.0f), step(-12.0f, 12.0f),
        radius(0.3f, 2.0f);
    int hits = 0;
    for (int i = 0; i < sweeps; ++i) {
      const S_vector s(at(rng), 0.5f, at(rng)), m(step(rng), 0.0f, step(rng));
      const float r = radius(rng);
      C_actor* mover = actors_[static_cast<size_t>(i) % actors_.size()];
      float walk_best, index_best;
      C_actor* walk = Walk(mover, s, m, r, walk_best);
      C_actor* index = Swept(mover, s, m, r, index_best);
      EXPECT_EQ(walk, index) << "sweep " << i;
      if (walk) EXPECT_EQ(walk_best, index_best) << "sweep " << i;
      hits += walk ? 1 : 0;
    }
    return hits;
  }
  std::vector<C_actor*> actors_;
  C_human* rider_ = nullptr;
};

TEST_F(ObstacleIndex, SweepsMeetWhatTheWalkOverEveryActorMeets) {
  std::minstd_rand rng(77);
  std::uniform_real_distribution<float> at(-140.0f, 140.0f), speed(0.0f, 30.0f);
  for (int i = 0; i < 150; ++i)
    mission->active_actors.push_back(Person(S_vector(at(rng), 0, at(rng)), S_vector(0, 0, 1)));
  for (int i = 0; i < 60; ++i) {
    // Fast cars look 180 m ahead: they are met far from where they stand.
    C_car* car = Car(S_vector(at(rng), 0.5f, at(rng)), S_vector(speed(rng), 0, speed(rng) - 15.0f));
    (i % 4 ? mission->active_actors : mission->idle_actors).push_back(car);
  }
  // A person riding in a car blocks nobody; a car that cannot brake neither.
  C_human* rider = rider_ = Person(S_vector(0, 0, 0), S_vector(0, 0, 1));
  rider->car.vehicle = Car(S_vector(0, 0.5f, 0), S_vector(0, 0, 0));
  mission->active_actors.push_back(rider);
  C_car* no_brakes = Car(S_vector(5, 0.5f, 5), S_vector(0, 0, 0));
  no_brakes->vehicle.params.brake_total = 0.0f;
  mission->active_actors.push_back(no_brakes);
  EXPECT_GT(ExpectSameAnswers(rng, 3000), 300);

  // Equal hits: two people on one spot; the walk meets the later-listed first.
  C_human* twin_a = Person(S_vector(300, 0, 300), S_vector(0, 0, 1));
  C_human* twin_b = Person(S_vector(300, 0, 300), S_vector(0, 0, 1));
  mission->active_actors.push_back(twin_a);
  mission->active_actors.push_back(twin_b);
  float best;
  EXPECT_EQ(Swept(nullptr, S_vector(300, 0.5f, 290), S_vector(0, 0, 20), 0.5f, best), twin_b);

  // An actor moved by its tick is met where it went, in the same frame.
  ASSERT_EQ(Swept(nullptr, S_vector(200, 1, 200), S_vector(0, 0, 1), 0.5f, best), nullptr);
  twin_a->pos = S_vector(200, 0, 200);
  g_game->NoteActorMoved(twin_a);
  EXPECT_EQ(Swept(nullptr, S_vector(200, 1, 200), S_vector(0, 0, 1), 0.5f, best), twin_a);
  // One that goes away is forgotten; one that comes is met.
  mission->ForgetActor(twin_a, false);
  std::erase(mission->active_actors, twin_a);
  EXPECT_EQ(Swept(nullptr, S_vector(200, 1, 200), S_vector(0, 0, 1), 0.5f, best), nullptr);
  mission->active_actors.push_back(Person(S_vector(200, 0, 201), S_vector(0, 0, 1)));
  EXPECT_EQ(Swept(nullptr, S_vector(200, 1, 200), S_vector(0, 0, 1), 0.5f, best),
            mission->active_actors.back());
  // A later frame: everyone where they are now.
  mission->time_ms += 16;
  EXPECT_GT(ExpectSameAnswers(rng, 1000), 50);
}

}  // namespace obstacle_index_test
