// The mission's collision world on the engine for one test: trees built with
// fixtures::TreeKlzBuilder are written below a data root of the test and
// loaded through the archives, as the game loads them.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/framework/actor.h"
#include "game/navigation/collision_world.h"
#include "game/world/mission.h"
#include "platform/vorpak.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tree_klz_builder.h"
#include "tests/support/world_fixture.h"

namespace fixtures {

// An element's flags word carrying material m (the material is the top byte).
constexpr uint32_t MaterialFlags(uint32_t m) { return m << 24; }

// The material of a hit element; 0 for a volume or no hit.
inline uint32_t HitMaterial(void* hit) {
  return hit && !CollHitIsVolume(hit) ? static_cast<S_coll_element*>(hit)->Material() : 0;
}

class CollisionTest : public WorldTest {
protected:
  void SetUp() override {
    WorldTest::SetUp();
    dtaResetAll();
    dtaSetDataRoot(data_.Str());
  }
  void TearDown() override {
    WorldTest::TearDown();
    dtaResetAll();
    dtaSetDataRoot(".");
  }

  C_collision_world& World() { return mission->collision_world; }

  // Writes "missions\test\<file>" and loads it.
  C_collision_world::TreeLoad Load(const std::vector<uint8_t>& bytes, bool build_grid = true,
                                   const std::string& file = "tree.klz") {
    data_.Write("missions/test/" + file,
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return World().LoadTree(("missions\\test\\" + file).c_str(), build_grid);
  }

  TempFolder data_{"coll"};
};

// An actor that counts the special volumes (shape 0x48) a query tells it of.
class SpecialVolumeListener : public C_actor {
public:
  void OnSpecialVolume(S_coll_volume* volume) override { heard.push_back(volume); }
  std::vector<S_coll_volume*> heard;
};

// Component-wise within tol.
inline ::testing::AssertionResult VecNear(const S_vector& got, const S_vector& want,
                                          float tol = 1e-4f) {
  if (std::fabs(got.x - want.x) <= tol && std::fabs(got.y - want.y) <= tol &&
      std::fabs(got.z - want.z) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "(" << got.x << ", " << got.y << ", " << got.z << ") is not (" << want.x << ", "
         << want.y << ", " << want.z << ")";
}

// A small generator of the tests' own, so random cases stay the same on every run.
struct S_draw {
  uint32_t state = 12345;
  float Unit() {
    state = state * 1103515245u + 12345u;
    return static_cast<float>((state >> 8) & 0xffff) / 65535.0f;
  }
  float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }
  int Below(int n) { return static_cast<int>(Unit() * static_cast<float>(n - 1) + 0.5f); }
};

// Random volumes of the shapes given in turn, each of a random kind bit
// (1, 2 or 4), filed in the world; Place draws one anew (the caller
// re-files it). Oriented boxes get matrices of their own.
struct S_volume_crowd {
  struct S_sizes {
    float big_share, big_lo, big_hi;  // the share of big radii and their range
    float lo, hi;                     // the other radii
    float span, top;                  // centres within +-span in x and z, 0..top in y
    float half;                       // a box's half size over its radius
  };

  S_volume_crowd(C_collision_world& world, S_draw& draw, int count,
                 const std::vector<uint8_t>& shapes, const S_sizes& sizes)
      : volumes(static_cast<size_t>(count)),
        to_world(static_cast<size_t>(count)),
        to_local(static_cast<size_t>(count)),
        sizes_(sizes) {
    for (size_t i = 0; i < volumes.size(); ++i) {
      S_coll_volume& v = volumes[i];
      v.shape = shapes[i % shapes.size()];
      v.kind_bits = 1u << draw.Below(3);
      v.local_to_world = &to_world[i];
      v.world_to_local = &to_local[i];
      Place(draw, i);
      world.InsertObject(&v);
    }
  }

  void Place(S_draw& draw, size_t i) {
    S_coll_volume& v = volumes[i];
    v.radius = draw.Unit() < sizes_.big_share ? draw.Range(sizes_.big_lo, sizes_.big_hi)
                                              : draw.Range(sizes_.lo, sizes_.hi);
    v.cylinder_radius = v.radius * 0.5f;
    v.centre = S_vector(draw.Range(-sizes_.span, sizes_.span), draw.Range(0, sizes_.top),
                        draw.Range(-sizes_.span, sizes_.span));
    const float h = v.radius * sizes_.half;
    const S_vector half(h, h, h);
    if (v.shape == kVolumeBox) {
      v.box_min = v.centre - half;
      v.box_max = v.centre + half;
    } else if (v.shape == kVolumeOrientedBox) {
      S_matrix& m = to_world[i];
      m.Identity();
      m.SetDir3(S_vector(draw.Range(-1, 1), 0, draw.Range(0.1f, 1)), S_vector(0, 1, 0));
      m.SetPos(v.centre);
      to_local[i] = m.Inverse();
      v.box_min = -half;
      v.box_max = half;
    }
  }

  void RemoveAll(C_collision_world& world) {
    for (S_coll_volume& v : volumes) world.RemoveObject(&v);
  }

  std::vector<S_coll_volume> volumes;
  std::vector<S_matrix> to_world, to_local;

private:
  S_sizes sizes_;
};

// A sphere volume (shape 0x44) of the kind bits.
inline S_coll_volume SphereVolume(const S_vector& centre, float radius, uint32_t kind_bits = 0) {
  S_coll_volume v;
  v.shape = kVolumeSphere;
  v.centre = centre;
  v.radius = radius;
  v.kind_bits = kind_bits;
  return v;
}

}  // namespace fixtures
