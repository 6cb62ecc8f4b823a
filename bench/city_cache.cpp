// Per-frame work of the world: the city cache's tick while a camera drives
// through a grid of N sectors (copies shared, shown and hidden as it goes),
// and the mesh morph animator's tick over G groups of morph visuals.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/framework/chunk_file.h"
#include "game/framework/engine_handles.h"
#include "game/framework/resource_cache.h"
#include "game/world/city_cache.h"
#include "game/world/city_cache_format.h"
#include "game/world/game.h"
#include "game/world/rmorph.h"
#include "game/world/rmorph_format.h"
#include "platform/vorpak.h"
#include "platform/y3d.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_light.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_visual.h"

namespace {

namespace fs = std::filesystem;

// The parent directories are made first because an ofstream does not create them. The stream is a
// temporary, so the file is flushed and closed when the statement ends and can be read back at
// once.
void WriteBenchFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

constexpr char kBenchModel[] =
    "y3d 1 model\nmaterial \"m\" { color 1 1 1 }\n"
    "visual \"body\" { mesh { lod { vertex -2 0 -2 0 1 0 0 0; vertex 2 0 -2 0 1 0 1 0; "
    "vertex 0 3 2 0 1 0 0 1; group \"m\" { face 0 1 2 } } } }\n";

// A grid of n sectors of 40 x 40 units, four lamps each, in a scene of its own.
struct CacheWorld {
  // The process id keeps runs going on at the same time out of each other's files.
  fs::path dir = fs::temp_directory_path() / ("kavra_bench_cache_" + std::to_string(::getpid()));
  Y3D_scene* scene = nullptr;
  Y3D_camera* camera = nullptr;
  C_city_cache cache;

  // Writes the model, scene and cache files to disk first, then points the data root at them and
  // loads them through the game's own path.
  explicit CacheWorld(int n) {
    WriteBenchFile(dir / "models" / "lamp.y3d", kBenchModel);
    std::vector<S_cache_file_sector> sectors;
    std::string text = "y3d 1 scene\nsector \"city\" { box -5000 -50 -5000 5000 50 5000 }\n";
    for (int i = 0; i < n; ++i) {
      // Rows of 32 sectors: i = 33 lands at x0 = 40, z0 = 40.
      const float x0 = float(i % 32) * 40.0f, z0 = float(i / 32) * 40.0f;
      const std::string name = "block" + std::to_string(i);
      // The dummy carries the same name as the sector's frame in the cache file, which ties the
      // two together.
      text += "dummy \"" + name + "\" { pos " + std::to_string(x0) + " 0 " + std::to_string(z0) +
              " }\n";
      S_cache_file_sector s;
      s.frame = name;
      s.centre_x = x0 + 20;
      s.centre_z = z0 + 20;
      // Half the diagonal of a 40 x 40 square, sqrt(20² + 20²) = 28.28, rounded up so that the
      // circle reaches the corners.
      s.radius = 28.3f;
      const float corners[4][2] = {{x0, z0}, {x0 + 40, z0}, {x0 + 40, z0 + 40}, {x0, z0 + 40}};
      const float edges[4][2] = {{0, 1}, {0, 1}, {1, 0}, {1, 0}};
      for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 2; ++j) {
          s.corners[k][j] = corners[k][j];
          s.edges[k][j] = edges[k][j];
        }
      for (int k = 0; k < 4; ++k) {
        S_cache_file_model m;
        m.file = "lamp.y3d";
        m.pos = S_vector(x0 + float(k) * 10.0f, 0, z0 + 5);
        s.models.push_back(m);
      }
      sectors.push_back(s);
    }
    text += "camera \"eye\" { pos 0 2 0 }\nactivecamera \"eye\"\n";
    WriteBenchFile(dir / "missions" / "city" / "scene.y3d", text);
    const std::vector<uint8_t> bytes = WriteCityCacheFile(sectors);
    WriteBenchFile(dir / "missions" / "city" / "cache.bin",
                   std::string(bytes.begin(), bytes.end()));
    dtaResetAll();
    dtaSetDataRoot(dir.string());
    if (!g_y3d_driver) g_y3d_driver = Y3DGetDriver();
    // The cache file names its models without a directory ("lamp.y3d"), so the search directory is
    // added before the cache loads.
    g_model_cache.AddDir("models\\");
    scene = static_cast<Y3D_scene*>(Y3DNewFrame(Y3DFRAME_SCENE));
    scene->Open("missions\\city\\scene.y3d", 0, nullptr, nullptr);
    camera = scene->GetCamera();
    C_chunk_file file;
    // Comes after the scene is open, since the sectors refer to its frames by name. A failure is
    // not reported here; BM_CityCacheTick asks IsEnabled() instead.
    if (file.Open("missions\\city\\cache.bin")) cache.Load(&file, scene);
  }
  // The cache lets go of its copies while the scene still exists, and the files go last. The
  // error_code overload keeps a failed removal from throwing out of the destructor.
  ~CacheWorld() {
    cache.Clear();
    g_model_cache.Clear();
    if (scene) scene->Release();
    dtaResetAll();
    dtaSetDataRoot(".");
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

void BM_CityCacheTick(benchmark::State& state) {
  CacheWorld world(static_cast<int>(state.range(0)));
  if (!world.cache.IsEnabled() || !world.camera) {
    state.SkipWithError("the cache did not load");
    return;
  }
  float x = 0.0f;
  for (auto _ : state) {
    // 20 m/s along the grid, 16 ms a frame, back at the far end.
    x += 0.32f;
    // 1280 is the grid's width, 32 sectors of 40, so one pass takes about 4000 frames.
    if (x > 1280.0f) x = 0.0f;
    // z runs at half of x, up to 640. With 1024 sectors the camera stays over the grid; with 256
    // the grid ends at z = 320, so the second half of each pass is outside it.
    SetFramePos(world.camera, S_vector(x, 2, x * 0.5f));
    world.camera->Update();
    world.cache.Tick(16);
  }
  state.counters["frames_per_s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  // Read once after the loop, so it tells the sectors shown at the last camera position, not an
  // average.
  state.counters["shown"] = double(world.cache.ShownSectors());
}
BENCHMARK(BM_CityCacheTick)->Arg(256)->Arg(1024);

void BM_MeshMorphTick(benchmark::State& state) {
  const int groups = static_cast<int>(state.range(0));
  if (!g_y3d_driver) g_y3d_driver = Y3DGetDriver();
  Y3D_scene* scene = static_cast<Y3D_scene*>(Y3DNewFrame(Y3DFRAME_SCENE));
  std::vector<S_rmorph_file_group> file;
  for (int g = 0; g < groups; ++g) {
    S_rmorph_file_group group;
    // Every third group gets mode -1: of 16 groups, those are 0, 3, 6, 9, 12 and 15.
    group.mode = g % 3 == 0 ? -1 : 1;
    group.base_period = 500;
    group.period_range = 300;
    group.active_count = 2;
    for (int k = 0; k < 4; ++k) {
      auto* v = static_cast<Y3D_morph*>(g_y3d_driver->CreateVisual(Y3DVISUAL_MORPH));
      // The names are unique across groups (such as "m3_2"), because the group lists its visuals
      // by name only.
      const std::string name = "m" + std::to_string(g) + "_" + std::to_string(k);
      v->SetName(name.c_str());
      v->SetCounts(4, 8);
      // Linked before the local reference is released, so the scene holds the visual from here on.
      v->LinkTo(scene->GetPrimarySector());
      v->Release();
      group.frames.push_back(name);
    }
    file.push_back(group);
  }
  C_rmorph morph;
  // The file's bytes are built in memory, and the visuals must already be in the scene for their
  // names to be found.
  morph.LoadFrom(WriteRmorphFile(file), scene);
  for (auto _ : state) morph.Tick(16);
  // Cleared before the scene is released, as the animator works on that scene's visuals.
  morph.Clear();
  scene->Release();
}
BENCHMARK(BM_MeshMorphTick)->Arg(16)->Arg(128);

}  // namespace
