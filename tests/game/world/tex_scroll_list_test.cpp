/*
 * Drives a texture scroll list with meshes made by hand and reads the results from its entries and
 * from the meshes' tex_offset pairs. Tick takes milliseconds, moves each entry's u and v by rate
 * times seconds, and writes them to the pairs chosen by the entry's flags. The list holds its own
 * reference to a mesh until it is cleared or destroyed, so the tests release theirs separately.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/world/tex_scroll_list.h"
#include "platform/y3d_mesh.h"

namespace {

TEST(TexScrollList, OffsetsWrapPastOneKeepingTheirSign) {
  struct Case {
    float rate;
    std::vector<int32_t> steps_ms;
    std::vector<float> expected;  // the offset after each step
  } cases[] = {
      {0.5f, {1800, 400}, {0.9f, 0.1f}},     // 1.1 wraps to 0.1
      {-0.5f, {1800, 400}, {-0.9f, -0.1f}},  // -1.1 wraps to -0.1, not 0.9
      {0.5f, {2000, 200}, {1.0f, 0.1f}},     // exactly 1 stays until moved past
      {-0.5f, {2000, 200}, {-1.0f, -0.1f}},
      {2.5f, {1000}, {0.5f}},  // several units in one step
      {3.0f, {1000}, {0.0f}},
      {0.25f, {0}, {0.0f}},
  };
  for (const Case& c : cases) {
    auto* mesh = new Y3D_mesh_object;
    C_tex_scroll_list list;
    // v gets the opposite rate, so each row checks both signs at once.
    list.Add(mesh, nullptr, c.rate, -c.rate, kTexScrollFirst);
    for (size_t i = 0; i < c.steps_ms.size(); ++i) {
      list.Tick(c.steps_ms[i]);
      const S_tex_scroll& e = list.Entries()[0];
      EXPECT_NEAR(e.u, c.expected[i], 1e-5f) << c.rate << " step " << i;
      EXPECT_NEAR(e.v, -c.expected[i], 1e-5f) << c.rate << " step " << i;
      EXPECT_EQ(mesh->tex_offset[0], S_vector2(e.u, e.v));
    }
    list.Clear();
    // A count of 0 shows that Clear dropped the list's reference and this was the last.
    EXPECT_EQ(mesh->Release(), 0);
  }
}

TEST(TexScrollList, FlagsChooseTheOffsetPairsWritten) {
  struct Case {
    uint16_t flags;
    bool first, second;
  } cases[] = {{0, false, false},
               {1, true, false},
               {2, false, true},
               {3, true, true},
               {0xFFFC, false, false}};
  // Bit 0 chooses pair 0 and bit 1 pair 1; 0xFFFC sets every bit but those two and moves nothing.
  for (const Case& c : cases) {
    auto* mesh = new Y3D_mesh_object;
    C_tex_scroll_list list;
    list.Add(mesh, nullptr, 0.5f, 0.25f, c.flags);
    // After one second the offsets equal the rates, and 0.5 and 0.25 are exact as floats, so plain
    // equality works.
    list.Tick(1000);
    const S_vector2 moved(0.5f, 0.25f), still(0.0f, 0.0f);
    EXPECT_EQ(mesh->tex_offset[0], c.first ? moved : still) << c.flags;
    EXPECT_EQ(mesh->tex_offset[1], c.second ? moved : still) << c.flags;
    list.Clear();
    mesh->Release();
  }
}

TEST(TexScrollList, KeepsItsMeshesAliveUntilCleared) {
  const int32_t before = Y3D_object::LiveCount();
  auto* a = new Y3D_mesh_object;
  auto* b = new Y3D_mesh_object;
  {
    C_tex_scroll_list list;
    list.Add(a, nullptr, 1.0f, 0.0f, kTexScrollFirst);
    list.Add(b, nullptr, 0.0f, 1.0f, kTexScrollSecond);
    list.Add(nullptr, nullptr, 1.0f, 1.0f, kTexScrollFirst);  // refused
    EXPECT_EQ(list.Entries().size(), 2u);
    // The scene lets go of the meshes; the scrollers still write into them.
    a->Release();
    // From here only the list's references keep the meshes alive; its destructor drops them at the
    // end of the block, with no Clear call.
    b->Release();
    list.Tick(250);
    EXPECT_EQ(a->tex_offset[0], S_vector2(0.25f, 0.0f));
    EXPECT_EQ(b->tex_offset[1], S_vector2(0.0f, 0.25f));
  }
  EXPECT_EQ(Y3D_object::LiveCount(), before);
}

}  // namespace
