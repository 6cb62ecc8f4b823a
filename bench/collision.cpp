// The collision world's per-frame probes on a tree of a city's size: a 1 km
// square of uneven ground in 5 m quads (80 000 triangles on 40 401 shared
// vertices), 600 buildings of four walls and a roof, 800 boxes, cells of 8 m,
// and 400 moving spheres in the grid. Ground probes, lines of sight, bullets along the cell walk,
// body tests of cars, the gathering around a blast, and the sphere sweeps of the camera, of
// sliding objects and of walking humans.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/navigation/collision_world.h"
#include "game/navigation/tree_klz.h"
#include "platform/bytes.h"
#include "platform/vorpak.h"

namespace {

namespace fs = std::filesystem;

constexpr float kSize = 1000.0f;  // metres, centred on the origin
constexpr float kStep = 5.0f;

float Ground(float x, float z) { return 0.8f * std::sin(x * 0.05f) + 0.6f * std::cos(z * 0.07f); }

// A small deterministic generator, so every run probes the same places.
struct Rng {
  uint32_t s = 12345;
  float Next(float lo, float hi) {
    s = s * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<float>(s >> 8) / 16777216.0f;
  }
};

struct Fixture {
  fs::path dir;
  C_collision_world world;
  std::vector<S_coll_volume> volumes;

  Fixture() {
    C_tree_klz_layout b;
    const float h = kSize / 2;
    for (float x = -h; x < h; x += kStep)
      for (float z = -h; z < h; z += kStep)
        b.AddQuad({x, Ground(x, z), z}, {x, Ground(x, z + kStep), z + kStep},
                  {x + kStep, Ground(x + kStep, z + kStep), z + kStep},
                  {x + kStep, Ground(x + kStep, z), z}, 1u << 24);
    Rng rng;
    for (int i = 0; i < 600; ++i) {
      const float x0 = rng.Next(-h + 20, h - 40), z0 = rng.Next(-h + 20, h - 40);
      const float x1 = x0 + rng.Next(6, 20), z1 = z0 + rng.Next(6, 20), y = rng.Next(4, 30);
      b.AddQuad({x0, 0, z0}, {x0, y, z0}, {x1, y, z0}, {x1, 0, z0}, 2u << 24);
      b.AddQuad({x1, 0, z1}, {x1, y, z1}, {x0, y, z1}, {x0, 0, z1}, 2u << 24);
      b.AddQuad({x0, 0, z1}, {x0, y, z1}, {x0, y, z0}, {x0, 0, z0}, 2u << 24);
      b.AddQuad({x1, 0, z0}, {x1, y, z0}, {x1, y, z1}, {x1, 0, z1}, 2u << 24);
      b.AddQuad({x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0}, 2u << 24);
    }
    for (int i = 0; i < 800; ++i) {
      const S_vector at(rng.Next(-h, h - 2), 0, rng.Next(-h, h - 2));
      b.AddBox(at, at + S_vector(rng.Next(0.5f, 2), rng.Next(0.5f, 2), rng.Next(0.5f, 2)),
               0x18u << 24);
    }
    ByteWriter w;
    SerializeTreeKlz(b.Build(8, 16), w);

    dir = fs::temp_directory_path() / ("kavra_bench_collision_" + std::to_string(::getpid()));
    fs::create_directories(dir / "missions" / "bench");
    std::ofstream(dir / "missions" / "bench" / "tree.klz", std::ios::binary)
        .write(reinterpret_cast<const char*>(w.Data().data()),
               static_cast<std::streamsize>(w.Size()));
    dtaSetDataRoot(dir.string());
    world.LoadTree("missions\\bench\\tree.klz", true);
    dtaResetAll();
    dtaSetDataRoot(".");
    if (!world.Tree()) std::abort();

    volumes.resize(400);
    for (S_coll_volume& v : volumes) {
      v.shape = kVolumeCharacterSphere;
      v.radius = 0.4f;
      v.centre = S_vector(rng.Next(-h, h), 1, rng.Next(-h, h));
      world.InsertObject(&v);
    }
  }
  ~Fixture() {
    for (S_coll_volume& v : volumes) world.RemoveObject(&v);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Fixture& F() {
  static Fixture f;
  return f;
}

// A human's ground probe: 2 m straight down from the hips.
void BM_GroundProbe(benchmark::State& state) {
  Fixture& f = F();
  Rng rng;
  for (auto _ : state) {
    const S_vector from(rng.Next(-490, 490), 1.5f, rng.Next(-490, 490)), dir(0, -2, 0);
    S_vector point, normal;
    benchmark::DoNotOptimize(f.world.TestLine(&from, &dir, &point, &normal, 0, 0));
  }
}
BENCHMARK(BM_GroundProbe);

// A line of sight of 40 m at head height, objects included.
void BM_LineOfSight(benchmark::State& state) {
  Fixture& f = F();
  Rng rng;
  for (auto _ : state) {
    const S_vector from(rng.Next(-450, 450), 1.7f, rng.Next(-450, 450));
    const S_vector dir(rng.Next(-40, 40), rng.Next(-2, 2), rng.Next(-40, 40));
    benchmark::DoNotOptimize(f.world.TestLine(&from, &dir, nullptr, nullptr, 0, 0));
  }
}
BENCHMARK(BM_LineOfSight);

// A bullet of 150 m walked cell by cell, static elements only.
void BM_BulletStatic(benchmark::State& state) {
  Fixture& f = F();
  Rng rng;
  for (auto _ : state) {
    const S_vector from(rng.Next(-400, 400), 1.5f, rng.Next(-400, 400));
    const S_vector dir(rng.Next(-150, 150), rng.Next(-3, 3), rng.Next(-150, 150));
    S_vector point, normal;
    benchmark::DoNotOptimize(f.world.TestLineStatic(&from, &dir, &point, &normal, 0));
  }
}
BENCHMARK(BM_BulletStatic);

// The same bullet against the moving spheres first, then walked up to them.
void BM_BulletGrid(benchmark::State& state) {
  Fixture& f = F();
  Rng rng;
  for (auto _ : state) {
    const S_vector from(rng.Next(-400, 400), 1.5f, rng.Next(-400, 400));
    const S_vector dir(rng.Next(-150, 150), rng.Next(-3, 3), rng.Next(-150, 150));
    benchmark::DoNotOptimize(f.world.TestLineGrid(&from, &dir, nullptr, nullptr, 0, 0));
  }
}
BENCHMARK(BM_BulletGrid);

// A car's body box moved one frame ahead.
void BM_CarBody(benchmark::State& state) {
  Fixture& f = F();
  Rng rng;
  for (auto _ : state) {
    S_matrix start, end;
    start.Identity();
    start.SetPos({rng.Next(-450, 450), 1.2f, rng.Next(-450, 450)});
    end = start;
    end.SetPos(start.GetRow(3) + S_vector(0.4f, 0, 0.3f));
    const S_vector dir(0.4f, 0, 0.3f);
    benchmark::DoNotOptimize(f.world.TestBody(-0.9f, -0.5f, -2.2f, 0.9f, 0.8f, 2.2f, &start, &end,
                                              nullptr, nullptr, &dir, 0, 0));
  }
}
BENCHMARK(BM_CarBody);

// The boxes of one material around a blast of 8 m.
void BM_GatherAroundBlast(benchmark::State& state) {
  Fixture& f = F();
  Rng rng;
  std::vector<S_coll_element*> out;
  for (auto _ : state) {
    const S_vector at(rng.Next(-450, 450), 1, rng.Next(-450, 450));
    f.world.GatherElementsInSphere(&at, 8, 0x18, 0x18, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_GatherAroundBlast);

// The camera pulled in toward the player: a sphere of 0.29 swept 4 m.
void BM_CameraSphere(benchmark::State& state) {
  Fixture& f = F();
  Rng rng;
  for (auto _ : state) {
    const float x = rng.Next(-450, 450), z = rng.Next(-450, 450);
    const S_vector from(x, Ground(x, z) + 1.6f, z);
    const S_vector motion(rng.Next(-3, 3), rng.Next(0, 1.5f), rng.Next(-3, 3));
    S_vector centre, normal;
    benchmark::DoNotOptimize(
        f.world.TestSphere(from, motion, 0.29f, &centre, &normal, 258, 0x100000));
  }
}
BENCHMARK(BM_CameraSphere);

// An object sliding one frame over the ground, walls and boxes.
void BM_MoveSphere(benchmark::State& state) {
  Fixture& f = F();
  Rng rng;
  for (auto _ : state) {
    const float x = rng.Next(-450, 450), z = rng.Next(-450, 450);
    const S_vector from(x, Ground(x, z) + 0.3f, z);
    const S_vector motion(rng.Next(-0.5f, 0.5f), -0.1f, rng.Next(-0.5f, 0.5f));
    S_vector pos;
    benchmark::DoNotOptimize(f.world.MoveSphere(from, motion, 0.3f, pos, nullptr, 2, 0));
  }
}
BENCHMARK(BM_MoveSphere);

// A walking human's body test: three spheres, one frame of running.
void BM_HumanBody(benchmark::State& state) {
  Fixture& f = F();
  Rng rng;
  for (auto _ : state) {
    const float x = rng.Next(-450, 450), z = rng.Next(-450, 450);
    const S_vector feet(x, Ground(x, z), z);
    S_coll_body body;
    body.radii[0] = 0.4f;
    body.radii[1] = 0.25f;
    body.radii[2] = 0.35f;
    body.centres[0] = feet + S_vector(0, 0.405f, 0);
    body.centres[1] = feet + S_vector(0, 0.955f, 0);
    body.centres[2] = feet + S_vector(0, 1.405f, 0);
    body.body_motion = S_vector(rng.Next(-0.1f, 0.1f), -0.015f, rng.Next(-0.1f, 0.1f));
    body.skip_flags = 0x880000;
    body.object_mask = 0x80002;
    benchmark::DoNotOptimize(f.world.TestHumanBody(body));
  }
}
BENCHMARK(BM_HumanBody);

}  // namespace
