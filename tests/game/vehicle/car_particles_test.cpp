// The car particle table: particles.def rows written by the game's writer
// into g_particle_table, emitters made from models in the data root.
#include "game/vehicle/car_particles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "game/framework/engine_handles.h"
#include "game/framework/item_tables.h"
#include "game/framework/resource_cache.h"
#include "platform/y3d.h"
#include "platform/y3d_particle.h"
#include "platform/y3d_writer.h"
#include "tests/support/archive_dir.h"

namespace {

// Checks how particle rows become emitters, how lookups and emission use them, and how they are
// freed. The fixture writes two small models and opens the model cache on them. Load then turns
// rows into table bytes, parses them into g_particle_table and rebuilds g_car_particles, which the
// tests read directly or through FindCarParticle and UsableCarParticle. The table, the entries and
// the cache are globals, so each fixture test must end with them emptied. The CarParticleRows
// tests need none of this and check the row format and number conversion alone.
S_car_particle_row Row(const char* model, uint32_t interval = 100) {
  S_car_particle_row r;
  r.model = model;
  r.p0 = interval;
  r.p1 = 900;
  r.p7 = -2.75f;
  r.first = S_vector(1, 2, 3);
  r.second = S_vector(4, 5, 6);
  r.vector29 = S_vector(7, 8, 9);
  r.vector30 = S_vector(10, 11, 12);
  return r;
}

// An entry that failed to load holds no emitter, no vector storage and two zero vectors, so a
// half-filled entry does not count as empty.
bool Empty(const S_car_particle& e) {
  return !e.emitter && !e.vectors && e.first == S_vector(0, 0, 0) && e.second == S_vector(0, 0, 0);
}

class CarParticles : public fixtures::DataRootTest {
protected:
  void SetUp() override {
    DataRootTest::SetUp();
    driver_ = Y3DGetDriver();
    g_y3d_driver = driver_;
    Y3D_writer smoke("model");
    smoke.Root().Block("material", {"m"});
    // The mesh gives this model a visual to emit; the dummy model below has only a dummy frame, so
    // its row yields no emitter although the file loads.
    smoke.Root().Frame("visual", "puff").BoxMesh({-0.1f, 0, -0.1f}, {0.1f, 0.2f, 0.1f}, "m");
    WriteText("models\\smoke.y3d", smoke.Text());
    Y3D_writer dummy("model");
    dummy.Root().Frame("dummy", "point");
    WriteText("models\\dummy.y3d", dummy.Text());
    // Rows can then name smoke.y3d without its folder.
    g_model_cache.AddDir("models");
  }
  // Emitters go first, then the table and the cached models, and the driver is released last,
  // after everything made while it was in use.
  void TearDown() override {
    FreeCarParticles();
    g_particle_table.Free();
    g_model_cache.Clear();
    DataRootTest::TearDown();
    g_y3d_driver = nullptr;
    if (driver_) driver_->Release();
  }
  void WriteText(const char* name, const std::string& text) {
    Write(name, std::vector<uint8_t>(text.begin(), text.end()));
  }
  // Rows pass through the byte format, so every test using this also exercises the writer and the
  // table parser.
  static void Load(const std::vector<S_car_particle_row>& rows) {
    g_particle_table.Parse(WriteCarParticleTable(rows));
    EXPECT_TRUE(LoadCarParticles());
  }
  Y3D_driver* driver_ = nullptr;
};

}  // namespace

TEST_F(CarParticles, AMissingModelLeavesItsRowEmptyAndTheNextRowWorks) {
  Load({Row("gone.y3d"), Row("smoke.y3d")});
  ASSERT_EQ(g_car_particles.size(), 2u);
  EXPECT_TRUE(Empty(g_car_particles[0]));
  EXPECT_EQ(FindCarParticle(0), nullptr);
  const S_car_particle* e = FindCarParticle(1);
  ASSERT_NE(e, nullptr);
  Y3D_particle* x = e->emitter;
  EXPECT_STREQ(x->GetName(), "Car_particle");
  EXPECT_NE(x->GetShape(), nullptr);
  EXPECT_EQ(e->first, S_vector(1, 2, 3));
  EXPECT_EQ(e->second, S_vector(4, 5, 6));
  EXPECT_EQ(x->GetParam(0), 100u);
  EXPECT_EQ(x->GetParam(1), 900u);
  // The row's -2.75 is cut toward zero to -2 and kept as an integer; the cast brings back the sign
  // from the unsigned parameter.
  EXPECT_EQ(static_cast<int32_t>(x->GetParam(7)), -2);
  // The first vector starts at parameter 13 and the second ends at 18, so these two checks catch a
  // shifted or swapped pair: 1 is first.x and 6 is second.z.
  EXPECT_EQ(x->GetParamFloat(13), 1.0f);
  EXPECT_EQ(x->GetParamFloat(18), 6.0f);
  EXPECT_EQ(x->GetParam(21), 1u);
  EXPECT_EQ(x->GetParam(22), 1u);
  // Parameters 29 and 30 carry addresses, not values, so the vectors they point to must live as
  // long as the emitter uses them.
  const auto* v29 = reinterpret_cast<const S_vector*>(x->GetParam(29));
  const auto* v30 = reinterpret_cast<const S_vector*>(x->GetParam(30));
  ASSERT_NE(v29, nullptr);
  ASSERT_NE(v30, nullptr);
  EXPECT_EQ(*v29, S_vector(7, 8, 9));
  EXPECT_EQ(*v30, S_vector(10, 11, 12));
  EXPECT_EQ(FindCarParticle(2), nullptr);
  EXPECT_EQ(FindCarParticle(-1), nullptr);
}

TEST_F(CarParticles, RowsThatCannotGiveAnEmitterStayEmpty) {
  Load({});  // no rows: one empty entry
  ASSERT_EQ(g_car_particles.size(), 1u);
  EXPECT_TRUE(Empty(g_car_particles[0]));

  // The rows fail in turn for a zero interval, a model without a visual and an empty name; the
  // fourth is good and shows that failures before it do no harm.
  std::vector<uint8_t> file =
      WriteCarParticleTable({Row("smoke.y3d", 0), Row("dummy.y3d"), Row(""), Row("smoke.y3d")});
  file.resize(file.size() + kCarParticleRowSize, uint8_t{'a'});  // a name without its zero
  file.resize(file.size() + kCarParticleRowSize - 1);  // and a cut row, which is not counted
  g_particle_table.Parse(file);
  ASSERT_TRUE(LoadCarParticles());
  // Four written rows and the unterminated one make five; the cut row adds none.
  ASSERT_EQ(g_car_particles.size(), 5u);
  for (size_t i : {0u, 1u, 2u, 4u}) EXPECT_TRUE(Empty(g_car_particles[i])) << i;
  EXPECT_NE(g_car_particles[3].emitter, nullptr);
}

TEST_F(CarParticles, OneModelLoadsOnceAndARebuildReleasesTheOldEmitters) {
  const int32_t before = Y3D_object::LiveCount();
  Load({Row("smoke.y3d"), Row("smoke.y3d")});
  ASSERT_NE(FindCarParticle(0), nullptr);
  ASSERT_NE(FindCarParticle(1), nullptr);
  // The model is shared but each row has its own emitter, since parameters are set per row.
  EXPECT_NE(FindCarParticle(0)->emitter, FindCarParticle(1)->emitter);
  EXPECT_EQ(g_model_cache.GetEntries().size(), 1u);
  const int32_t built = Y3D_object::LiveCount();
  Load({Row("smoke.y3d"), Row("smoke.y3d")});
  // An equal count after the second load means the first pair was released; a leak would raise it.
  EXPECT_EQ(Y3D_object::LiveCount(), built);
  FreeCarParticles();
  EXPECT_TRUE(g_car_particles.empty());
  g_model_cache.Clear();
  EXPECT_EQ(Y3D_object::LiveCount(), before);
}

TEST(CarParticleRows, WriterAndReaderAgreeAndRefuseShortRows) {
  // The name is longer than its field: 40 characters go in and 31 come back.
  S_car_particle_row r = Row(std::string(40, 'n').c_str());
  r.p3 = 0xDEADBEEF;
  r.p26 = 0.5f;
  r.p19 = 19;
  r.p20 = 20;
  const std::vector<uint8_t> file = WriteCarParticleTable({r, Row("b")});
  ASSERT_EQ(file.size(), 2 * kCarParticleRowSize);
  S_car_particle_row back;
  ASSERT_TRUE(ParseCarParticleRow(file, back));
  EXPECT_EQ(back.model, std::string(31, 'n'));
  EXPECT_EQ(back.p3, 0xDEADBEEFu);
  EXPECT_EQ(back.p7, -2.75f);
  EXPECT_EQ(back.p26, 0.5f);
  EXPECT_EQ(back.p19, 19u);
  EXPECT_EQ(back.p20, 20u);
  EXPECT_EQ(back.vector30, S_vector(10, 11, 12));
  EXPECT_FALSE(ParseCarParticleRow(std::span(file).first(kCarParticleRowSize - 1), back));
  EXPECT_EQ(back.p20, 20u);  // untouched
}

// The fraction is dropped toward zero, NaN gives 0, and values outside the int32 range stop at its
// ends, where a plain cast would be undefined.
TEST(CarParticleRows, TheWholeNumberOfParamSevenIsBounded) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float in;
    int32_t out;
  } cases[] = {{2.9f, 2},          {-2.9f, -2},
               {nan, 0},           {3e9f, INT32_MAX},
               {-3e9f, INT32_MIN}, {std::numeric_limits<float>::infinity(), INT32_MAX}};
  for (const auto& c : cases) EXPECT_EQ(CarParticleWhole(c.in), c.out) << c.in;
}

TEST_F(CarParticles, ABatchEmitsTheWholeIntervalsAndPutsTheVectorsBack) {
  // Both rows are good, so row 0 is refused below for its index and not for a missing emitter.
  Load({Row("smoke.y3d"), Row("smoke.y3d")});
  EXPECT_EQ(UsableCarParticle(0), nullptr);  // row 0 never emits
  EXPECT_EQ(UsableCarParticle(2), nullptr);
  const S_car_particle* e = UsableCarParticle(1);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(CarParticleInterval(*e), 100u);
  // Kept to show that parameter 29 holds the same address after emitting, with the row's own
  // values behind it.
  const uintptr_t own29 = e->emitter->GetParam(29);
  EmitCarParticle(*e, 250, S_vector(5, 0, 0), S_vector(2, 0, 0), 0.5f, 0.5f, nullptr);
  EXPECT_EQ(e->emitter->emitted, 2u);  // 250 ms at 100 ms: a batch of 2
  EXPECT_EQ(e->emitter->pos, S_vector(5, 0, 0));
  EXPECT_EQ(e->emitter->GetParamFloat(13), 3.0f);  // velocity + first vector
  EXPECT_EQ(e->emitter->GetParamFloat(16), 5.0f);  // 0.5 x velocity + second vector
  EXPECT_EQ(e->emitter->GetParam(29), own29);
  EXPECT_EQ(*reinterpret_cast<const S_vector*>(e->emitter->GetParam(29)), S_vector(7, 8, 9));
  // The 50 ms left over from the first call is not carried: 50 + 99 would have reached an
  // interval.
  EmitCarParticle(*e, 99, S_vector(5, 0, 0), S_vector(0, 0, 0), 0, 1, nullptr);
  EXPECT_EQ(e->emitter->emitted, 2u);  // below one interval: nothing
}
