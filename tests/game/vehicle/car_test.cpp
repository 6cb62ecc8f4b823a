// The car actor and its simulation object: binding a model, mission start
// and end, set-up levels from vehicles.bin and the set-up in the car's chunk.
#include "game/vehicle/car.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "game/framework/chunk_file.h"
#include "game/framework/chunk_writer.h"
#include "game/framework/comp_block.h"
#include "game/framework/resource_cache.h"
#include "game/human/human.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/vorpak.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_writer.h"
#include "tests/support/car_model.h"
#include "tests/support/temp_folder.h"
#include "tests/support/world_fixture.h"

namespace {

// Points the data root at a temporary folder and owns the started cars. Tests write their data
// files there before calling Started, since GameInit reads the vehicle table. The data root and
// the model cache are global, so TearDown puts both back for the next test.
class CarTest : public fixtures::WorldTest {
protected:
  void SetUp() override {
    WorldTest::SetUp();
    dtaResetAll();
    dtaSetDataRoot(data_.Str());
    g_model_cache.AddDir("models");
  }
  void TearDown() override {
    // The cars end first, while the scene, the mission and the cached models they refer to are
    // still there. A test that calls GameDone on a started car itself starts it again before it
    // returns.
    for (C_car* car : cars_) {
      car->GameDone();
      car->Release();
    }
    g_model_cache.Clear();
    g_model_cache.RemoveDir("models");
    WorldTest::TearDown();
    dtaResetAll();
    dtaSetDataRoot(".");
  }
  void WriteData(const std::string& name, const std::vector<uint8_t>& bytes) {
    // The explicit size keeps zero bytes in the data, which a plain C string would end at.
    data_.Write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  // A model frame with the car markers, loaded from the file name.
  Y3D_model* Model(const char* file = "models\\sedan01.y3d") {
    auto* model = static_cast<Y3D_model*>(AddFrame(Y3DFRAME_MODEL, "car"));
    // The car takes its name and variant from this file name, sedan01 giving SEDAN and 1, while
    // the frame name "car" becomes the vehicle's model name.
    model->SetFileName(file);
    fixtures::AddCarMarkers(model);
    return model;
  }
  Y3D_frame* Child(Y3D_frame* parent, uint32_t kind, const char* name, const S_vector& pos) {
    Y3D_frame* f = AddFrame(kind, name, parent);
    SetFramePos(f, pos);
    return f;
  }
  // A car bound to the model and started; the fixture ends and frees it.
  C_car* Started(Y3D_frame* model) {
    auto* car = new C_car;
    // A fatal assertion needs a function that returns void, so a failed binding is reported here
    // and the test goes on.
    EXPECT_TRUE(car->SetFrame(model));
    car->GameInit();
    cars_.push_back(car);
    return car;
  }
  // The built-in set-up of a two-axle car with another mass.
  static S_car_setup Setup(float mass) {
    S_car_setup s = MakeDefaultCarSetup(2);
    // Mass is what tells the set-ups of a test apart; the gravity and the sound name give them
    // further values to compare.
    s.mass = mass;
    s.gravity = 9.81f;
    std::strcpy(s.outside_names[0], "start.wav");
    return s;
  }

  TempFolder data_{"cars"};
  std::vector<C_car*> cars_;
};

}  // namespace

TEST_F(CarTest, ModelNamesAndVariants) {
  const struct {
    const char* file;
    const char* name;
    uint32_t variant;
  } cases[] = {
      {"models\\sedan01.y3d", "SEDAN", 1},
      {"Models\\Taxi12.y3d", "TAXI", 2},  // only the last digit counts
      {"pickup03.Y3D", "PICKUP", 3},
      {"a/b\\polimfor00.y3d", "POLIMFOR", 0},
      {"models\\vanXY.y3d", "VAN", 0},  // no digit: variant 0
      {"7.y3d", "", 7},                 // too short for a name
      {"x.y3", "", 0},
      {"", "", 0},
      {nullptr, "", 0},
  };
  for (const auto& c : cases) {
    // Both outputs start with leftovers, so the cases with an empty name or variant 0 show that
    // they are overwritten and not just left alone.
    std::string name = "old";
    uint32_t variant = 99;
    ParseCarModelName(c.file, name, variant);
    EXPECT_EQ(name, c.name) << (c.file ? c.file : "null");
    EXPECT_EQ(variant, c.variant) << (c.file ? c.file : "null");
  }
  std::string name;
  uint32_t variant;
  // Names are cut to 31 characters, which leaves room for a terminator in the 32-byte name field
  // of a vehicle table entry.
  ParseCarModelName(("models\\" + std::string(60, 'q') + "00.y3d").c_str(), name, variant);
  EXPECT_EQ(name, std::string(31, 'Q'));

  for (const char* police : {"POLCAD", "POLI", "POLIMFOR", "POLIMTUD"})
    EXPECT_TRUE(IsPoliceModel(police)) << police;
  // The whole name has to match, in upper case: a longer name, a shorter one and a lower-case one
  // all fail.
  for (const char* other : {"POLICE", "poli", "POL", ""}) EXPECT_FALSE(IsPoliceModel(other));
}

TEST_F(CarTest, TankHitCountIsDrawnFromFiveToNine) {
  std::set<int32_t> seen;
  // A new car is built for each draw. With five about equally likely values, the chance that 200
  // draws miss one of them is negligible, so the exact set can be expected.
  for (int i = 0; i < 200; ++i) seen.insert(C_car().damage.tank_hit_count);
  EXPECT_EQ(seen, (std::set<int32_t>{5, 6, 7, 8, 9}));
}

TEST_F(CarTest, BindingTakesTheMarkersOutOfTheModel) {
  Y3D_model* model = Model("models\\polimtud04.y3d");
  // Raising BODY by 0.5 separates the two readings of the reference points: they must come out 0.5
  // higher than the marker positions.
  SetFramePos(model->FindChildFrame("BODY"), S_vector(0.0f, 0.5f, 0.0f));
  Child(model, Y3DFRAME_DUMMY, "FUEL", S_vector(0.8f, 0.4f, -1.5f));
  Y3D_frame* tank = Child(model, Y3DFRAME_DUMMY, "TANK", S_vector(0.0f, 0.3f, -1.0f));
  // The box is 0.4 - (-0.2) = 0.6 high, so half of it is 0.3, and the vertical scale of 2 makes
  // that the 0.6 expected below.
  tank->box = {{-0.5f, -0.2f, -0.3f}, {0.5f, 0.4f, 0.3f}};
  tank->SetScale(S_vector(1.0f, 2.0f, 1.0f));
  // The digit in a seat mark picks the door entry. SM0 gives seat 0 variant 1, LG2a gives seat 2
  // variant 0, and entry 1 is left without a mark.
  Child(model, Y3DFRAME_DUMMY, "SM0", S_vector(-0.4f, 0.5f, 0.2f));
  Child(model, Y3DFRAME_DUMMY, "LG2a", S_vector(0.4f, 0.5f, -0.6f));
  // Three door entries.
  Child(model, Y3DFRAME_DUMMY, "SEAT1", S_vector(0.4f, 0.5f, 0.2f));
  Child(model, Y3DFRAME_DUMMY, "SEAT2", S_vector(0.4f, 0.5f, -0.6f));

  C_car car;
  ASSERT_TRUE(car.SetFrame(model));
  EXPECT_EQ(car.name, "POLIMTUD");
  EXPECT_EQ(car.colour_variant, 4u);
  EXPECT_EQ(car.police_model, 1);
  EXPECT_EQ(car.vehicle.body_frame, model->FindChildFrame("BODY"));
  EXPECT_EQ(car.vehicle.model_name, "car");
  // The reference points through BODY's local matrix.
  EXPECT_EQ(car.contact.front_point, fixtures::kCarFrontPoint + S_vector(0.0f, 0.5f, 0.0f));
  EXPECT_EQ(car.contact.rear_point, fixtures::kCarRearPoint + S_vector(0.0f, 0.5f, 0.0f));
  EXPECT_EQ(car.damage.fuel_point, S_vector(0.8f, 0.4f, -1.5f));
  EXPECT_EQ(car.damage.tank_point, S_vector(0.0f, 0.3f, -1.0f));
  EXPECT_FLOAT_EQ(car.damage.tank_half_height, 0.6f);
  for (const char* marker : {"AI00", "AI01", "FUEL", "TANK", "SM0", "LG2a"})
    EXPECT_EQ(model->FindChildFrame(marker), nullptr) << marker;
  EXPECT_NE(model->FindChildFrame("BODY"), nullptr);
  // One seat per door entry; the one without a mark takes nobody.
  ASSERT_EQ(car.GetSeatCount(), 3);
  EXPECT_EQ(car.seating.seats[0].exists, 1);
  EXPECT_EQ(car.seating.seats[0].variant, 1);
  EXPECT_EQ(car.seating.seats[1].exists, 0);
  EXPECT_EQ(car.seating.seats[2].variant, 0);
  EXPECT_EQ(car.seating.seats[2].point, S_vector(0.4f, 0.5f, -0.6f));
  C_human human;
  // Seating someone in a seat that does not exist leaves it empty, so callers can't take the
  // request as granted.
  car.SetSeatOccupant(&human, 1, 0);
  EXPECT_EQ(car.GetSeatOccupant(1), nullptr);
  car.SetSeatOccupant(&human, 0, 0);
  EXPECT_EQ(car.GetSeatOccupant(0), &human);
  // The human is declared after the car and so destroyed before it; emptying the seat keeps the
  // car from holding a dead pointer.
  car.SetSeatOccupant(nullptr, 0, 0);
  // The hooks the car installs; the change hook stays empty.
  EXPECT_NE(car.vehicle.hooks.on_impact, nullptr);
  EXPECT_NE(car.vehicle.hooks.on_body_restored, nullptr);
  EXPECT_EQ(car.vehicle.hooks.on_change, nullptr);
  EXPECT_EQ(car.vehicle.hooks.seat, nullptr);
}

TEST_F(CarTest, AModelWithoutItsReferencePointsOrBodyIsRefused) {
  C_car plain;
  EXPECT_FALSE(plain.SetFrame(AddFrame(Y3DFRAME_DUMMY, "crate")));  // not a model
  auto* bare = AddFrame(Y3DFRAME_MODEL, "bare");
  EXPECT_FALSE(C_car().SetFrame(bare));  // no BODY

  Y3D_model* model = Model();
  // One missing reference point is enough for a refusal, even with AI00 still in place.
  model->FindChildFrame("AI01")->LinkTo(nullptr);
  EXPECT_FALSE(C_car().SetFrame(model));
  // A refused model has lost its markers to the binding: another one.
  model = Model();
  model->FindChildFrame("AI01")->LinkTo(nullptr);
  C_car any;
  // With this option the model is accepted as it is. The two points are taken as a pair, so the
  // front one stays at zero although its own marker exists.
  any.vehicle.vehicle_options = kVehicleAnyModel;
  EXPECT_TRUE(any.SetFrame(model));
  EXPECT_EQ(any.contact.front_point, S_vector(0, 0, 0));
  EXPECT_NE(model->FindChildFrame("AI00"), nullptr);  // kept while its partner is missing
}

TEST_F(CarTest, MaterialsOfHitFrames) {
  C_car car;
  Y3D_model* model = Model();
  ASSERT_TRUE(car.SetFrame(model));
  Y3D_frame* glass = Child(model, Y3DFRAME_VISUAL, "window", {});
  Y3D_frame* roof = Child(model, Y3DFRAME_VISUAL, "roof", {});
  Y3D_frame* door = Child(model, Y3DFRAME_VISUAL, "door", {});
  // The wheel is not among the deformable parts added below; its material comes from the vehicle's
  // own wheel list.
  Y3D_frame* wheel = car.vehicle.wheels[3]->wheel_frame;
  auto& parts = car.vehicle.damage.deform_parts;
  for (auto [frame, kind] : {std::pair{glass, kPartGlass}, {roof, kPartRoof}, {door, kPartDoor}}) {
    S_deform_part part;
    part.frame = frame;
    part.kind = kind;
    parts.push_back(part);
  }
  EXPECT_EQ(car.GetMaterial(glass), 24);
  EXPECT_EQ(car.GetMaterial(roof), 18);
  EXPECT_EQ(car.GetMaterial(door), 20);
  EXPECT_EQ(car.GetMaterial(wheel), 19);
  // The model itself and a null frame get the same material as a door, which makes 20 the
  // fallback.
  EXPECT_EQ(car.GetMaterial(model), 20);
  EXPECT_EQ(car.GetMaterial(nullptr), 20);
  // A broken pane no longer counts as glass and falls back to 20.
  parts[0].flags = kPartBroken;
  EXPECT_EQ(car.GetMaterial(glass), 20);
  // This switch comes before the part lookup: the roof, unbroken and 18 a moment ago, now gives
  // -1.
  car.contact.no_material = 1;
  EXPECT_EQ(car.GetMaterial(roof), -1);
}

TEST_F(CarTest, GameInitLoadsTheLevelsAppliesTheFirstAndStartsTheCar) {
  S_car_setup first = Setup(1000.0f), second = Setup(1500.0f);
  // The two sedan entries differ in case and have VAN between them, yet they make up levels 0 and
  // 1 of this car. The first one's damage speeds become 36 / 3.6 * 1000 = 10000 and 7.2 / 3.6 *
  // 1000 = 2000.
  WriteData("tables/vehicles.bin",
            WriteVehicleTable({{"sedan", {EncodeCarSetup(first, {36.0f, 7.2f, 90.0f, 20.0f}, 0)}},
                               {"VAN", {EncodeCarSetup(Setup(3), {}, 0)}},
                               {"SEDAN", {EncodeCarSetup(second, {}, 0)}}}));
  Y3D_writer shadow("model");
  shadow.Root().Block("material", {"black"}).Set("color", {0, 0, 0});
  shadow.Root().Frame("visual", "Box01").BoxMesh({-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, "black");
  data_.Write("models/cars low shadow.y3d", shadow.Text());
  // Set before the car starts, because GameInit chooses the light mode from the mission.
  mission->SetNightMission(true);

  C_car* car = Started(Model());
  ASSERT_EQ(car->GetLevelCount(), 2);
  EXPECT_EQ(car->GetLevel(), 0);
  EXPECT_TRUE(car->vehicle.setup == first);
  EXPECT_FLOAT_EQ(car->damage.body.body_divisor, 10000.0f);
  EXPECT_FLOAT_EQ(car->damage.body.body_threshold, 2000.0f);
  EXPECT_EQ(car->damage.body.body_health, 90.0f);  // the level's maximum
  EXPECT_EQ(car->setup.levels[1].setup.mass, 1500.0f);
  // The second level takes its damage values, keeping the body's health.
  car->damage.body.body_health = 42.0f;
  // This level was written with empty damage values, so the maximum drops to 0 while the health
  // stays at 42. Health is set from the maximum at the start, not at a change of level, and can
  // end up above it.
  ASSERT_TRUE(car->SetLevel(1));
  EXPECT_EQ(car->GetLevel(), 1);
  EXPECT_EQ(car->damage.body.body_max_health, 0.0f);
  EXPECT_EQ(car->damage.body.body_health, 42.0f);
  // An index outside the list is refused on both sides and leaves the current level in force.
  EXPECT_FALSE(car->SetLevel(2));
  EXPECT_FALSE(car->SetLevel(-1));
  EXPECT_EQ(car->GetLevel(), 1);

  EXPECT_EQ(car->sounds_allowed, 1);
  EXPECT_EQ(car->vehicle.sounds.sounds_on, 1);
  EXPECT_EQ(car->damage.tank_hits_left, car->damage.tank_hit_count);
  EXPECT_EQ(car->drive.freshly_initialised, 1);
  EXPECT_EQ(car->drive.age, 1000u);
  EXPECT_EQ(car->contact.obstacle_point, S_vector(0.0f, -900000.0f, 0.0f));
  EXPECT_EQ(car->seating.enabled_areas, 0xffffffffu);
  EXPECT_GE(car->drive.forced_steering_value, -1.0f);
  EXPECT_LE(car->drive.forced_steering_value, 0.99f);
  EXPECT_GE(car->vehicle.motion.odometer, 251000.0f);
  EXPECT_EQ(car->vehicle.lights.light_word & 0xFFFF, 0x8808u);
  EXPECT_EQ(car->vehicle.lights.light_word & kLightModeMask, kLightModeMask);  // a night mission
  ASSERT_NE(car->shadow, nullptr);
  EXPECT_EQ(car->shadow_attached, 1);
  EXPECT_TRUE(car->shadow->IsOn());
  // The shadow hangs under the primary sector and not under the car, so removing the car's model
  // would not take it along; GameDone has to drop it.
  EXPECT_EQ(car->shadow->GetParent(), scene->GetPrimarySector());

  car->GameDone();
  EXPECT_EQ(car->shadow, nullptr);
  EXPECT_EQ(car->shadow_attached, 0);
  EXPECT_EQ(car->GetLevelCount(), 0);
  // GameDone also empties the level list, so even level 0 is out of range until GameInit loads the
  // table again.
  EXPECT_FALSE(car->SetLevel(0));
  mission->SetNightMission(false);
  car->GameInit();  // started again for the fixture's end
  EXPECT_EQ(car->vehicle.lights.light_word & kLightModeMask, 0u);
}

TEST_F(CarTest, ALevelIsAppliedAsStoredWhateverLevelCameBefore) {
  S_car_setup first = Setup(1000.0f), second = Setup(1500.0f), refused = Setup(1200.0f);
  first.idle_torque = 70.0f;
  first.peak_torque = 300.0f;
  second.idle_torque = 90.0f;
  second.peak_torque = 200.0f;
  // This value is what makes the third level unacceptable; its mass lies between those of the two
  // accepted ones.
  refused.own_bounce = 0.5f;
  WriteData("tables/vehicles.bin",
            WriteVehicleTable({{"SEDAN",
                                {EncodeCarSetup(first, {}, 0), EncodeCarSetup(second, {}, 0),
                                 EncodeCarSetup(refused, {}, 0)}}}));
  C_car* car = Started(Model());
  const C_vehicle& v = car->vehicle;
  // The sequence goes up, back down, up again and then repeats a level, so a value left over from
  // the previous level or scaled twice would show.
  for (int32_t level : {0, 1, 0, 1, 1}) {
    SCOPED_TRACE(level);
    ASSERT_TRUE(car->SetLevel(level));
    const S_car_setup& wanted = level == 0 ? first : second;
    EXPECT_EQ(v.drive.torque_idle, wanted.idle_torque);
    EXPECT_TRUE(car->setup.levels[static_cast<size_t>(level)].setup == wanted);
    EXPECT_TRUE(v.setup == wanted);
    // First-gear force per kilogram at the peak torque, on the driven wheels.
    EXPECT_FLOAT_EQ(car->setup.power_ratio,
                    14.0f * wanted.peak_torque / (wanted.mass * fixtures::kTestWheelRadius));
  }
  // A level the vehicle refuses leaves the one in force.
  EXPECT_FALSE(car->SetLevel(2));
  EXPECT_EQ(car->GetLevel(), 1);
  EXPECT_TRUE(v.setup == second);
}

TEST_F(CarTest, WithoutTablesOrShadowTheCarStartsWithNoLevels) {
  C_car* car = Started(Model());
  EXPECT_EQ(car->GetLevelCount(), 0);
  // -1 stands for no level in force, which keeps it apart from the valid index 0.
  EXPECT_EQ(car->GetLevel(), -1);
  EXPECT_EQ(car->shadow, nullptr);
  EXPECT_EQ(car->shadow_attached, 1);  // marked even without a shadow frame
  EXPECT_FALSE(car->LoadLevels());

  // A damaged table gives no levels at all.
  std::vector<uint8_t> file = WriteVehicleTable({{"SEDAN", {EncodeCarSetup(Setup(1), {}, 0)}}});
  // One missing byte leaves the last blob shorter than its stated size, and the whole file is
  // rejected.
  file.resize(file.size() - 1);
  WriteData("tables/vehicles.bin", file);
  EXPECT_FALSE(car->LoadLevels());
  EXPECT_EQ(car->GetLevelCount(), 0);
  // A short blob is read with zeros for the rest.
  S_car_setup s = Setup(700.0f);
  std::vector<uint8_t> blob = EncodeCarSetup(s, {}, 0);
  // The blob is shortened before the table is written, so the table states its real size of 100
  // and stays valid. The mass at offset 0 is still there; the gravity lies past the end.
  blob.resize(100);
  WriteData("tables/vehicles.bin", WriteVehicleTable({{"SEDAN", {blob}}}));
  EXPECT_TRUE(car->LoadLevels());
  ASSERT_EQ(car->GetLevelCount(), 1);
  EXPECT_EQ(car->setup.levels[0].setup.mass, 700.0f);
  EXPECT_EQ(car->setup.levels[0].setup.gravity, 0.0f);
}

TEST_F(CarTest, SignalsAllowOrForbidSounds) {
  C_car car;
  // 123 turns sounds on and the other codes tried here turn them off, 0 and -1 included, so an
  // unrelated signal would silence the car. The car's own flag and the vehicle's change together.
  for (int32_t code : {123, 0, 124, 123, -1}) {
    car.Signal(code);
    EXPECT_EQ(car.sounds_allowed, code == 123 ? 1 : 0) << code;
    EXPECT_EQ(car.vehicle.sounds.sounds_on, code == 123 ? 1 : 0) << code;
  }
}

TEST_F(CarTest, AnActorThatGoesAwayLeavesNoPointerInTheCar) {
  C_car* car = Started(Model());
  C_car* attacker = Started(Model("models\\van00.y3d"));
  C_actor part;
  car->damage.last_attacker = attacker;
  // The attacker's event sits between two of the other actor, so its removal shows that the rest
  // keep their order: codes 1 and 3 remain.
  car->replay.pending_events = {{&part, 1}, {attacker, 2}, {&part, 3}};
  mission->ForgetActor(attacker, false);
  EXPECT_EQ(car->damage.last_attacker, nullptr);
  ASSERT_EQ(car->replay.pending_events.size(), 2u);
  EXPECT_EQ(car->replay.pending_events[1].code, 3u);
  // The second actor lives on the stack, so its events have to be gone before the test ends and
  // the car would be left pointing at it.
  mission->ForgetActor(&part, false);
  EXPECT_TRUE(car->replay.pending_events.empty());
}

// ---- the set-up in the car's chunk ----

TEST_F(CarTest, TheSetupRoundTripsThroughTheChunk) {
  C_car source;
  ASSERT_TRUE(source.SetFrame(Model()));
  S_car_setup s = Setup(1234.0f);
  s.spring_rate[3] = 55.0f;
  std::strcpy(s.inside_names[kSoundDoorCloses], "slam.wav");
  ASSERT_TRUE(source.vehicle.ApplyParams(s, 0));
  // The blob holds a speed, not this impulse: about 3400 / 1234 * 3.6 = 9.92. The way there and
  // back rounds, hence the comparison with a tolerance below.
  source.damage.body.body_divisor = 3400.0f;
  const std::vector<uint8_t> chunk = source.SetupChunk();
  ByteReader r(chunk);
  EXPECT_EQ(r.U32(), 1u);
  // The second word counts the packed bytes that follow the two header words, 8 less than the
  // chunk. The packed block begins with its own magic.
  EXPECT_EQ(r.U32(), chunk.size() - 8);
  EXPECT_EQ(r.U32(), kCompMagic);

  C_car copy;
  ASSERT_TRUE(copy.SetFrame(Model()));
  ASSERT_TRUE(copy.ApplySetupChunk(chunk));
  EXPECT_TRUE(copy.vehicle.setup == s);
  EXPECT_FLOAT_EQ(copy.damage.body.body_divisor, 3400.0f);

  // The same through a chunk file: the car's chunk inside an actor's chunk.
  C_chunk_writer w;
  w.Begin(0xAE24);
  w.Out().Bytes(chunk);
  w.End();
  WriteData("car.bin", w.Take());
  C_chunk_file file;
  ASSERT_TRUE(file.Open("car.bin"));
  // The chunk header has to be read first; LoadFromChunk then takes the set-up from the open
  // chunk's contents.
  ASSERT_TRUE(file.ReadChunk());
  C_car loaded;
  ASSERT_TRUE(loaded.SetFrame(Model()));
  EXPECT_TRUE(loaded.LoadFromChunk(&file));
  EXPECT_TRUE(loaded.vehicle.setup == s);
  file.Close();

  // Another car's current set-up.
  C_car other;
  ASSERT_TRUE(other.SetFrame(Model()));
  other.CopyFrom(&source);
  EXPECT_TRUE(other.vehicle.setup == s);
  C_actor plain;
  C_car untouched;
  // Copying from an actor that is not a car changes nothing.
  untouched.CopyFrom(&plain);
  EXPECT_TRUE(untouched.vehicle.setup == S_car_setup{});
  // A car without a driven wheel refuses a set-up unless it takes any model.
  C_car unbound;
  EXPECT_FALSE(unbound.ApplySetupChunk(chunk));
  unbound.vehicle.vehicle_options = kVehicleAnyModel;
  EXPECT_TRUE(unbound.ApplySetupChunk(chunk));
}

TEST_F(CarTest, DamagedChunksAreRefusedAndLeaveTheCarAsItWas) {
  C_car source;
  // This car has no model and so no driven wheel; the option lets it take a set-up all the same.
  source.vehicle.vehicle_options = kVehicleAnyModel;
  S_car_setup s = Setup(900.0f);
  ASSERT_TRUE(source.vehicle.ApplyParams(s, 0));
  const std::vector<uint8_t> good = source.SetupChunk();
  auto with_word = [&](size_t at, uint32_t v) {
    std::vector<uint8_t> b = good;
    // The word is patched low byte first into a copy, so the good chunk stays intact for the next
    // case.
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    return b;
  };
  // Wraps any blob with a correct version and packed size, which confines the damage to the
  // contents of the blob.
  auto packed = [](const std::vector<uint8_t>& blob) {
    ByteWriter w;
    const std::vector<uint8_t> p = CompPack(blob);
    w.U32(1);
    w.U32(static_cast<uint32_t>(p.size()));
    w.Bytes(p);
    return w.Take();
  };
  S_car_setup massless = Setup(0.0f);
  // The overlong packed size claims 8 bytes more than follow the header, and the two blob sizes
  // lie one byte on either side of the 4381-byte record.
  const struct {
    const char* what;
    std::vector<uint8_t> chunk;
  } cases[] = {
      {"another version", with_word(0, 2)},
      {"a packed size past the end", with_word(4, static_cast<uint32_t>(good.size()))},
      {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 3)},
      {"only the version", std::vector<uint8_t>(good.begin(), good.begin() + 4)},
      {"not a COMP block", with_word(8, 0x12345678)},
      {"a blob of 4380 bytes", packed(std::vector<uint8_t>(4380, 1))},
      {"a blob of 4382 bytes", packed(std::vector<uint8_t>(4382, 1))},
      {"a set-up the vehicle refuses", packed(EncodeCarSetup(massless, {50, 1, 2, 3}, 0))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    C_car car;
    // A value that no case would produce shows whether a refused chunk has touched the damage
    // values before giving up.
    car.damage.body.body_divisor = 77.0f;
    EXPECT_FALSE(car.ApplySetupChunk(c.chunk));
    EXPECT_TRUE(car.vehicle.setup == S_car_setup{});
    EXPECT_EQ(car.damage.body.body_divisor, 77.0f);

    C_chunk_writer w;
    w.Begin(0xAE24);
    w.Out().Bytes(c.chunk);
    w.End();
    w.Begin(0xAE25);  // a following chunk the read must not reach into
    w.Out().Bytes(good);
    w.End();
    WriteData("car.bin", w.Take());
    C_chunk_file file;
    ASSERT_TRUE(file.Open("car.bin"));
    ASSERT_TRUE(file.ReadChunk());
    EXPECT_FALSE(car.LoadFromChunk(&file));
    EXPECT_TRUE(car.vehicle.setup == S_car_setup{});
    file.Close();
  }
}

// ---- the simulation object ----

TEST_F(CarTest, WheelPointsMirrorTheOffsetForLeftWheels) {
  C_vehicle v;
  S_vehicle_wheel left, right;
  left.mount = S_vector(-0.8f, 0.3f, 1.2f);
  left.wheel_offset_x = -0.1f;
  right.mount = S_vector(0.8f, 0.3f, 1.2f);
  right.wheel_offset_x = 0.1f;
  v.wheels = {&left, &right};
  v.wheel_count = 2;
  S_vector out;
  // The sideways part points outwards and changes sign for the left wheel. Left gives -0.2 + 0.1 -
  // 0.8 = -0.9, right gives 0.2 + 0.1 + 0.8 = 1.1; height and length are plain sums.
  const S_vector offset(0.2f, 0.05f, -0.1f);
  // The result is written to the caller's vector and the same vector is returned, so the call can
  // be used inside an expression, as below.
  EXPECT_EQ(&v.GetWheelPoint(out, 0, offset), &out);
  EXPECT_EQ(out, S_vector(-0.2f - -0.1f + -0.8f, 0.05f + 0.3f, -0.1f + 1.2f));
  v.GetWheelPoint(out, 1, offset);
  EXPECT_EQ(out, S_vector(0.2f + 0.1f + 0.8f, 0.05f + 0.3f, -0.1f + 1.2f));
  // Without a wheel offset the points lie 0.2 m outside the mounts.
  left.wheel_offset_x = right.wheel_offset_x = 0.0f;
  EXPECT_FLOAT_EQ(v.GetWheelPoint(out, 0, S_vector(0.2f, 0, 0)).x, -1.0f);
  EXPECT_FLOAT_EQ(v.GetWheelPoint(out, 1, S_vector(0.2f, 0, 0)).x, 1.0f);
  // A vehicle frees the wheels it still lists when it is destroyed, and these two are on the
  // stack.
  v.wheels.clear();  // the records are the test's
}

TEST_F(CarTest, VehicleConstructionValuesHooksAndDestruction) {
  {
    // The inner scope also destroys this vehicle at its end, so the destructor runs once without a
    // model or wheels.
    C_vehicle v;  // never bound
    EXPECT_EQ(v.model, nullptr);
    EXPECT_EQ(v.features, 0xdfffu);
    EXPECT_EQ(v.features_prev, 0xdfffu);
    EXPECT_EQ(v.params.occupant_protection, 1);
    EXPECT_EQ(v.controls.steer_linearity, 0.5f);
    EXPECT_EQ(v.controls.clutch_linearity, 0.5f);
    EXPECT_EQ(v.motion.max_step, 0.028f);
    EXPECT_EQ(v.motion.ambient_sample, 1.0f);
    EXPECT_EQ(v.wheel_state.ray_query_mask, 0xf02u);
    EXPECT_EQ(v.collisions.sphere_query_mask, 2u);
    EXPECT_EQ(v.lights.blink_on_time, 0.4f);
    EXPECT_EQ(v.lights.blink_off_time, 0.3f);
    EXPECT_EQ(v.lights.indicator_angle, 0.2f);
    EXPECT_EQ(v.lights.beacon_period, 0.3f);
    EXPECT_EQ(v.visuals.model_visible, 1);
    EXPECT_EQ(v.sounds.sounds_on, 1);
    EXPECT_EQ(v.placement.track_segment_count, 50);
    EXPECT_EQ(v.placement.centre_enabled.mask, 64u);
  }

  // A change hook is called while set and never after it is cleared.
  static int calls = 0;
  C_vehicle v;
  v.owner = &v;
  // The hook is a plain function pointer, so the lambda can capture nothing and the counter has to
  // be static. The owner set above is what it receives.
  v.SetChangeHook([](void* owner) {
    EXPECT_NE(owner, nullptr);
    ++calls;
  });
  v.NotifyChange();
  v.SetChangeHook(nullptr);
  v.NotifyChange();
  EXPECT_EQ(calls, 1);

  // The use count freezes the vehicle while above 0.
  v.ChangeUseCount(true);
  v.ChangeUseCount(true);
  v.ChangeUseCount(false);
  // Two increments and one decrement leave a count of 1, so a single release does not undo the
  // other user's hold.
  EXPECT_TRUE(v.IsFrozen());
  v.ChangeUseCount(false);
  EXPECT_FALSE(v.IsFrozen());

  // Destroying a car's vehicle leaves the light sectors of the others, frees
  // its wheels and releases its model.
  Y3D_frame* sector = AddFrame(Y3DFRAME_SECTOR, "street");
  g_sector_registry.push_back(sector);
  Y3D_model* model = Model();
  // The extra reference keeps the model alive after the car has gone, so its count can still be
  // read.
  model->AddRef();
  auto* car = new C_car;
  ASSERT_TRUE(car->SetFrame(model));
  // Taken after the binding, so the count includes the car's own reference and has to fall by
  // exactly one.
  const int32_t refs = model->ref_count;
  car->Release();
  EXPECT_EQ(model->ref_count, refs - 1);
  EXPECT_EQ(g_sector_registry, std::vector<Y3D_frame*>{sector});
  // The registry is global and would otherwise carry a pointer to this test's sector into the next
  // test.
  g_sector_registry.clear();
  model->Release();
}
