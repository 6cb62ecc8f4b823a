// Scene markers: alarm and phone models, taxi points and scream zones.
#include <gtest/gtest.h>

#include <vector>

#include "game/human/player.h"
#include "game/objects/glass.h"
#include "game/vehicle/car.h"
#include "game/world/city_cache.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_light.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "tests/game/world/mission_fixture.h"

namespace mission_test {
namespace {

// Checks what a mission makes of the markers in its scene. The plain test feeds names to
// ScreamZoneMask; the fixture tests build frames with Add and AddZone, let StartMission collect
// them into the mission's lists, and then query those lists. The city cache test fills the cache
// by hand and calls FindAlarmsAndPhones directly, and the taxi test only sets pointers. Frames and
// actors made on the way go into the fixture's two vectors, which TearDown empties of their
// objects before the base fixture ends.
TEST(ScreamZoneMask, HexDigitsAfterTheFirstParenthesis) {
  // Digits are read as hex up to the first character that is not one, so "(1f)x(2)" gives 0x1F and
  // "(3z)" gives 3. No parenthesis, or no digit after it, gives 0.
  struct Case {
    const char* name;
    uint16_t mask;
  } cases[] = {{"enm_scrm_yard(0C)", 0x0C},
               {"enm_scrm_yard", 0},
               {"enm_scrm_(1f)x(2)", 0x1F},
               {"enm_scrm_a(3z)", 3},
               {"enm_scrm_a()", 0}};
  for (const Case& c : cases) EXPECT_EQ(ScreamZoneMask(c.name), c.mask) << c.name;
}

class MarkersTest : public MissionTest {
protected:
  // Actors go first, then frames, and the base fixture last, because the actor loop still needs
  // g_game. A frame is unlinked before its release so that no parent keeps hold of it.
  void TearDown() override {
    for (C_actor* a : actors) g_game->DeleteActor(a);
    for (Y3D_frame* f : frames) {
      f->LinkTo(nullptr);
      f->Release();
    }
    MissionTest::TearDown();
  }
  // A null parent means the scene's primary sector. The reference from Y3DNewFrame stays in the
  // frames list and is given back by TearDown, so a test must not release the result itself.
  Y3D_frame* Add(uint32_t kind, const char* name, Y3D_frame* parent) {
    Y3D_frame* f = Y3DNewFrame(kind);
    f->SetName(name);
    f->LinkTo(parent ? parent : g_game->GetScene()->GetPrimarySector());
    frames.push_back(f);
    return f;
  }
  // Makes a box reaching 1 m from the centre each way: a zone at x = 10 covers x from 9 to 11 and
  // y from -1 to 1.
  Y3D_frame* AddZone(const char* name, const S_vector& centre) {
    Y3D_frame* zone = Add(Y3DFRAME_VOLUME, name, nullptr);
    zone->box.min = S_vector(-1, -1, -1);
    zone->box.max = S_vector(1, 1, 1);
    SetFramePos(zone, centre);
    zone->Update();
    return zone;
  }
  std::vector<C_actor*> actors;
  std::vector<Y3D_frame*> frames;
};

TEST_F(MarkersTest, AlarmsPhonesAndTaxiPointsAreCollectedByFileAndName) {
  // The model's file name decides, not its frame name: folder and letter case are ignored, but the
  // number counts, so "alarm02.y3d" stays out.
  auto* alarm = static_cast<Y3D_model*>(Add(Y3DFRAME_MODEL, "a", nullptr));
  alarm->SetFileName("models\\ALARM01.y3d");
  auto* phone = static_cast<Y3D_model*>(Add(Y3DFRAME_MODEL, "p", nullptr));
  phone->SetFileName("phbox01.Y3D");
  auto* other = static_cast<Y3D_model*>(Add(Y3DFRAME_MODEL, "o", nullptr));
  other->SetFileName("alarm02.y3d");
  Add(Y3DFRAME_DUMMY, "taxi_point01", nullptr);
  Add(Y3DFRAME_DUMMY, "taxi_stand", nullptr);
  ASSERT_TRUE(StartMission(false));
  ASSERT_EQ(mission->alarms.size(), 2u);
  EXPECT_EQ(mission->taxi_points.size(), 1u);
  EXPECT_TRUE(mission->IsPhoneFrame(alarm));  // an alarm counts too
  EXPECT_TRUE(mission->IsPhoneFrame(phone));
  EXPECT_FALSE(mission->IsPhoneFrame(other));
  EXPECT_FALSE(mission->IsPhoneFrame(nullptr));
  mission->ForgetAlarmOrPhone(phone);
  EXPECT_FALSE(mission->IsPhoneFrame(phone));
  // Breaking a model takes it out first.
  BreakGlassFrame(alarm, nullptr, nullptr, 0.0f);
  EXPECT_FALSE(mission->IsPhoneFrame(alarm));
  ASSERT_TRUE(mission->GameDone());
}

// The city cache's alarm and phone objects join, by the lowest matching
// model entry, sectors and objects taken from the last.
TEST_F(MarkersTest, CityCacheAlarmsAndPhonesAreCollectedByModel) {
  C_city_cache& cache = g_game->city_cache;
  cache.enabled = 1;
  for (const char* name : {"phbox01.Y3D", "ALARM01.y3d", "alarm01.y3d", "bench.y3d"}) {
    S_cache_model model;
    model.name = name;
    cache.models.push_back(model);
  }
  cache.sectors.resize(2);
  // The objects are an alarm (1), a phone (0), a second spelling of the alarm (2) and a bench (3).
  // Model 1 is the lowest match for the alarm, so the object of model 2 is not taken. From the
  // last sector and object backwards this leaves sector 1's phone, then sector 0's objects 1 and
  // 0.
  for (uint16_t m : {1, 0, 2, 3}) {
    S_cache_instance object;
    object.model = m;
    cache.sectors[0].instances.push_back(object);
  }
  cache.sectors[1].instances.resize(1);
  cache.sectors[1].instances[0].model = 0;
  mission->FindAlarmsAndPhones();
  ASSERT_EQ(mission->alarms.size(), 3u);
  EXPECT_EQ(mission->alarms[0].object, &cache.sectors[1].instances[0]);
  EXPECT_EQ(mission->alarms[0].kind, 1);
  EXPECT_EQ(mission->alarms[1].object, &cache.sectors[0].instances[1]);
  EXPECT_EQ(mission->alarms[1].kind, 1);
  EXPECT_EQ(mission->alarms[2].object, &cache.sectors[0].instances[0]);
  EXPECT_EQ(mission->alarms[2].kind, 0);
  EXPECT_EQ(mission->alarms[2].frame, nullptr);
  // The records point into the cache's sectors, so they are dropped before the cache frees those
  // objects.
  mission->alarms.clear();
  cache.Clear();
}

TEST_F(MarkersTest, ScreamZonesMaskTheCameraAndTheHumans) {
  AddZone("enm_scrm_hall(0C)", S_vector(0, 0, 0));
  AddZone("ENM_SCRM_cellar", S_vector(10, 0, 0));  // mask 0
  AddZone("enm_scrm_", S_vector(0, 0, 0));         // name too short
  ASSERT_TRUE(StartMission(false));
  ASSERT_EQ(mission->scream_zones.size(), 2u);
  auto* camera = static_cast<Y3D_camera*>(Y3DNewFrame(Y3DFRAME_CAMERA));
  frames.push_back(camera);
  g_game->GetScene()->SetCamera(camera);
  C_player* inside = new C_player;
  inside->frame = Add(Y3DFRAME_DUMMY, "in", nullptr);
  // Unraised, the point would lie right on the bottom face of the cellar's box, at y = -1.
  SetFramePos(inside->frame, S_vector(10, -1, 0));  // raised 1 m into the cellar
  inside->frame->Update();
  C_player* outside = new C_player;
  outside->frame = Add(Y3DFRAME_DUMMY, "out", nullptr);
  SetFramePos(outside->frame, S_vector(50, 0, 0));
  outside->frame->Update();
  for (C_player* p : {inside, outside}) {
    g_game->AddActor(p, 0);
    mission->active_actors.push_back(p);
    actors.push_back(p);
  }
  mission->UpdateScreamZones();
  EXPECT_EQ(mission->scream_mask, 0x0C);
  // The cellar's mask of 0 is kept apart from being in no zone at all, which gives 1.
  EXPECT_EQ(inside->scream_zone_mask, 0);  // heard nowhere
  EXPECT_EQ(outside->scream_zone_mask, 1);
  mission->active_actors.clear();
  // The frames belong to the fixture's list, so the actors let go of them before TearDown deletes
  // the actors.
  for (C_player* p : {inside, outside}) p->frame = nullptr;
  g_game->GetScene()->SetCamera(nullptr);
  ASSERT_TRUE(mission->GameDone());
}

// A valid passenger is alive and sits in a car, while the player is either on foot or in that same
// car.
TEST_F(MarkersTest, TaxiPassengerIsValidWhileThePlayerWalksOrSharesItsCar) {
  C_player* passenger = new C_player;
  C_player* player = new C_player;
  C_car* car = new C_car;
  C_car* other = new C_car;
  for (C_actor* a : std::vector<C_actor*>{passenger, player, car, other}) {
    g_game->AddActor(a, 0);
    actors.push_back(a);
  }
  mission->player = player;
  EXPECT_FALSE(mission->IsTaxiPassengerValid());  // none
  mission->taxi_passenger = passenger;
  EXPECT_FALSE(mission->IsTaxiPassengerValid());  // walks
  passenger->car.vehicle = car;
  EXPECT_TRUE(mission->IsTaxiPassengerValid());
  player->car.vehicle = other;
  EXPECT_FALSE(mission->IsTaxiPassengerValid());
  player->car.vehicle = car;
  EXPECT_TRUE(mission->IsTaxiPassengerValid());
  passenger->dead = 1;
  EXPECT_FALSE(mission->IsTaxiPassengerValid());
  // The links between the actors are cut here because TearDown deletes them one after another.
  passenger->car.vehicle = player->car.vehicle = nullptr;
  mission->taxi_passenger = mission->player = nullptr;
}

}  // namespace
}  // namespace mission_test
