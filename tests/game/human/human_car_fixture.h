// People and cars on the vehicles' yard: a car with two front seats marked
// (seat 0 left, seat 1 right, doors on both), optionally four, and people
// with the joints the human code looks for. The fixture ends the people's
// mission before the cars'.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/framework/item_tables.h"
#include "game/framework/resource_cache.h"
#include "game/framework/table_writer.h"
#include "game/human/anim_table.h"
#include "game/human/human.h"
#include "game/human/player.h"
#include "game/vehicle/car.h"
#include "platform/y3d.h"
#include "platform/y3d_model.h"
#include "platform/y3d_writer.h"
#include "tests/game/human/firearm_record.h"
#include "tests/game/vehicle/vehicle_world_fixture.h"
#include "tests/support/tck_builder.h"
#include "tests/support/tree_klz_builder.h"

namespace human_car_test {

// The test car with its seat marks: two front seats, and two rear seats when asked.
inline std::vector<fixtures::S_car_part> SeatedCarParts(bool rear_seats = false) {
  std::vector<fixtures::S_car_part> parts = fixtures::TestCarParts();
  parts.push_back({"dummy", "SM0", "", {-0.4f, 0.5f, -0.1f}});
  parts.push_back({"dummy", "SM1", "", {0.4f, 0.5f, -0.1f}});
  if (rear_seats) {
    parts.push_back({"dummy", "SEAT2", "", {-0.4f, 0.7f, -1.0f}});
    parts.push_back({"dummy", "SM2", "", {-0.4f, 0.5f, -1.0f}});
  }
  return parts;
}

class HumanCarTest : public vehicle_test::VehicleWorldTest {
protected:
  void SetUp() override {
    VehicleWorldTest::SetUp();
    BuildAnimIndex();
  }
  void TearDown() override {
    for (C_human* h : people_) {
      h->GameDone();
      h->Release();
    }
    people_.clear();
    VehicleWorldTest::TearDown();
    FreeAnimIndex();
  }
  C_car& SeatedCar(const S_vector& pos, bool rear_seats = false, const S_quat* rot = nullptr) {
    C_car& car = PlaceCar(pos, rot, SeatedCarParts(rear_seats));
    car.vehicle.SetSoundsOn(false);
    return car;
  }
  // A person standing at the point (the model with base, back1, back2, neck
  // and the right hand).
  template <class T = C_human>
  T* Person(const S_vector& at, bool left_hand = false) {
    const std::string name = "p" + std::to_string(people_.size());
    auto* model = static_cast<Y3D_model*>(AddFrame(Y3DFRAME_MODEL, name.c_str()));
    SetFramePos(model, at);
    model->Update();
    for (const char* part : {"base", "back1", "back2", "neck", "r_hand"})
      model->AddPart(AddFrame(Y3DFRAME_JOINT, part, model));
    if (left_hand) model->AddPart(AddFrame(Y3DFRAME_JOINT, "l_hand", model));
    auto* h = new T;
    people_.push_back(h);
    EXPECT_TRUE(h->SetFrame(model));
    h->GameInit();
    h->alive = 1;
    return h;
  }
  // A person with both hands, the pistol of InstallPistol in the right one.
  template <class T = C_human>
  T* ArmedPerson(const S_vector& at, uint16_t pistol) {
    T* h = Person<T>(at, true);
    h->inventory.hand.item = pistol;
    h->inventory.hand.ammo = 8;
    h->inventory.hand.spare = 20;
    h->UpdateWeaponModel();
    return h;
  }
  // The yard again with boxes standing on it (before any car is placed).
  void Yard(const std::vector<std::pair<S_vector, S_vector>>& boxes) {
    fixtures::TreeKlzBuilder b;
    b.Floor(-50, -50, 50, 50, 0);
    for (const auto& box : boxes) b.AddBox(box.first, box.second);
    Load(b.Bytes(5, 10));
  }
  // The motions of the small car's doors: getting in moves 1 m inwards to
  // the seat, getting out 1 m outwards, sliding 0.8 m across.
  void WriteCarTracks() {
    auto track = [this](const char* name, const S_vector& from, const S_vector& to) {
      fixtures::TckBuilder b;
      b.Line(from, to, 5).Interval(250);
      const std::vector<uint8_t> bytes = b.Bytes();
      data_.Write(std::string("anims/") + name + ".tck",
                  std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    };
    track("AutoSmNas FL", S_vector(-1, 0, 0), S_vector(0, 0, 0));
    track("AutoSmNas FR", S_vector(1, 0, 0), S_vector(0, 0, 0));
    track("AutoSmVys FL", S_vector(0, 0, 0), S_vector(-1, 0, 0));
    track("AutoSmVys FR", S_vector(0, 0, 0), S_vector(1, 0, 0));
    track("AutoPrelezLtoR", S_vector(0, 0, 0), S_vector(0.4f, 0, 0));
    track("AutoPrelezRtoL", S_vector(0, 0, 0), S_vector(-0.4f, 0, 0));
  }
  // An animation set of that length in "Anims" (the anim cache looks there).
  void WriteAnim(const char* name, int32_t length) {
    Y3D_writer w("anim");
    w.Root().Set("length", {length});
    data_.Write(std::string("Anims/") + name, w.Text());
  }
  // The item table with one pistol (one-handed, 8 rounds, 100 m/s, 30 damage)
  // at row `item`, its model "pistol.y3d" with a muzzle 0.3 m ahead of the
  // hand. The caller clears the model cache and frees the tables.
  void InstallPistol(uint16_t item) {
    g_model_cache.AddDir("Models");
    Y3D_writer w("model");
    w.Root().Frame("dummy", "muzzle").Pos(S_vector(0, 0, 0.3f));
    data_.Write("Models/pistol.y3d", w.Text());
    std::vector<C_record_builder> rows(16, C_record_builder(kItemRecordSize));
    FirearmRecord(rows[item], "pistol.y3d", 1, 0)
        .U32(item_field::kActionList + 0, 0)  // wait 100, end
        .U32(item_field::kActionList + 4, 100)
        .U32(item_field::kActionList + 8, 3);
    g_item_table.Parse(JoinRecords(rows));
  }
  std::vector<C_human*> people_;
};

}  // namespace human_car_test
