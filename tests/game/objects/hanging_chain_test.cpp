// A springy cluster on a floor: copies of the model's visual children
// scattered on the ground with their pusher volumes, an element pushed once
// that swings, overshoots and settles upright, the swing's step cap, and the
// set-up chunk read only while whole.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "game/framework/chunk_file.h"
#include "game/framework/chunk_writer.h"
#include "game/objects/hanging_chain.h"
#include "platform/bytes.h"
#include "platform/random.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_visual.h"
#include "tests/game/objects/objects_fixture.h"

namespace {

using objects_test::FloorTest;

class SpringyCluster : public FloorTest {
protected:
  void TearDown() override {
    chain.GameDone();
    FloorTest::TearDown();
  }
  // A model half a metre above the floor: children 0 and 1 visuals, 2 a dummy.
  Y3D_frame* Model() {
    Y3D_frame* model = AddFrame(Y3DFRAME_MODEL, "grass");
    SetFramePos(model, S_vector(10, 0.5f, 10));
    for (const char* name : {"blade", "flower"}) {
      Y3D_frame* v = driver->CreateVisual(Y3DVISUAL_OBJECT);
      v->SetName(name);
      v->LinkTo(model);
      v->Release();
    }
    AddFrame(Y3DFRAME_DUMMY, "not_a_visual", model);
    model->Update();
    return model;
  }
  void OpenChunk(C_chunk_file& f, const std::vector<uint8_t>& contents) {
    C_chunk_writer w;
    w.Chunk(0xAE24, contents);
    const std::vector<uint8_t> bytes = w.Take();
    data_.Write("objs/chain.bin",
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(f.Open("objs\\chain.bin"));
    ASSERT_TRUE(f.ReadChunk());
  }
  C_hanging_chain chain;
};

TEST_F(SpringyCluster, CopiesAreScatteredOnTheGroundInTheDisc) {
  EffectSrand(7);
  EXPECT_FALSE(chain.SetFrame(AddFrame(Y3DFRAME_DUMMY, "flat")));
  ASSERT_TRUE(chain.SetFrame(Model()));
  chain.spread_radius = 3.0f;
  chain.copies[0] = 3;  // the blade and two copies
  chain.copies[2] = 4;  // a dummy: none
  chain.copies[5] = 2;  // no such child: none
  chain.GameInit();
  EXPECT_TRUE(chain.IsTransient());
  ASSERT_EQ(chain.elements.size(), 3u);
  for (const S_springy_element& e : chain.elements) {
    const S_vector p = e.frame->GetWorldPos();
    EXPECT_NEAR(p.y, 0.0f, 1e-3f);  // set down on the floor below the model
    EXPECT_LE(std::hypot(p.x - 10, p.z - 10), 3.0f + 1e-3f);
    EXPECT_NE(e.volume.cell, nullptr);
    EXPECT_EQ(e.volume.owner, &chain);
    EXPECT_GE(e.stiffness, 0.25f);
    EXPECT_LE(e.stiffness, 2.25f);
  }
  chain.GameDone();
  EXPECT_TRUE(chain.elements.empty());
}

TEST_F(SpringyCluster, APushedElementSwingsOverAndSettlesUpright) {
  ASSERT_TRUE(chain.SetFrame(Model()));
  chain.copies[0] = 1;
  chain.GameInit();
  ASSERT_EQ(chain.elements.size(), 1u);
  S_springy_element& e = chain.elements[0];
  // Something passes through along x: 100 x (1, 0, 0.5) is cut to x = 5.
  S_coll_query q;
  q.dir = S_vector(1, 0, 0.5f);
  chain.Push(&e.volume, q);
  EXPECT_FLOAT_EQ(e.accel.x, 5.0f);
  EXPECT_FLOAT_EQ(e.accel.z, 2.5f);
  // Another cluster's volume is not this one's.
  S_coll_volume stranger;
  chain.Push(&stranger, q);
  EXPECT_FLOAT_EQ(e.accel.x, 5.0f);

  float most = 0.0f, least = 0.0f;
  for (int frame = 0; frame < 400; ++frame) {
    chain.Update(33);
    most = std::max(most, e.tilt.x);
    least = std::min(least, e.tilt.x);
  }
  EXPECT_GT(most, 0.001f);    // it tilts along the push
  EXPECT_LT(least, -0.0005f);  // and swings back past upright
  EXPECT_NEAR(e.tilt.x, 0.0f, 1e-4f);
  // The frame leans with it and stands upright again.
  EXPECT_NEAR(e.frame->GetWorldMatrix().GetRow(1).y, 1.0f, 1e-4f);
}

TEST_F(SpringyCluster, AHitchOfASecondSwingsNoFurtherThanAStepOf83Ms) {
  ASSERT_TRUE(chain.SetFrame(Model()));
  chain.copies[0] = 2;
  chain.GameInit();
  ASSERT_EQ(chain.elements.size(), 2u);
  for (S_springy_element& e : chain.elements) e.accel = S_vector(5, 0, 0);
  chain.elements[0].stiffness = chain.elements[1].stiffness;
  chain.Update(1000);
  const float hitch = chain.elements[0].tilt.x;
  for (S_springy_element& e : chain.elements) e.tilt = e.prev_tilt = S_vector(0, 0, 0);
  for (S_springy_element& e : chain.elements) e.accel = S_vector(5, 0, 0);
  chain.Update(83);
  EXPECT_FLOAT_EQ(hitch, chain.elements[0].tilt.x);
  EXPECT_NEAR(hitch, 5.0f * 0.083f * 0.083f, 1e-5f);
}

TEST_F(SpringyCluster, TheSetUpChunkIsReadOnlyWhileWhole) {
  struct Case {
    const char* what;
    std::vector<uint32_t> words;  // the first is the radius's bits
    bool read;
    float radius;
    uint32_t copies0, copies6;
  };
  auto f32 = [](float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return u;
  };
  const Case cases[] = {
      {"whole", {f32(2.5f), 4, 0, 0, 0, 0, 0, 9}, true, 2.5f, 4, 9},
      {"radius only", {f32(2.5f), 4, 0}, true, 2.5f, 0, 0},
      {"empty", {}, true, 1.0f, 0, 0},
      {"a count that lies", {f32(2.5f), 4, 0, 0, 0, 0, 0, 0x7FFFFFFF}, false, 1.0f, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ByteWriter w;
    for (uint32_t v : c.words) w.U32(v);
    C_chunk_file f;
    OpenChunk(f, w.Data());
    C_hanging_chain read;
    EXPECT_EQ(read.LoadFromChunk(&f), c.read);
    EXPECT_EQ(read.spread_radius, c.radius);
    EXPECT_EQ(read.copies[0], c.copies0);
    EXPECT_EQ(read.copies[6], c.copies6);
  }
}

}  // namespace
