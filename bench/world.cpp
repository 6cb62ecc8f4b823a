// Loading missions: a mission of N crate actors loaded and closed (the cost
// should grow linearly with N), and a load cycle of the sample data set's free
// ride, with the folder listings the host path look-up made per cycle.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/framework/setup_record.h"
#include "game/shell/game_startup.h"
#include "game/world/game.h"
#include "game/world/scene_object_format.h"
#include "platform/heap_pages.h"
#include "platform/host_path.h"
#include "platform/settings_store.h"
#include "platform/vorpak.h"
#include "platform/y3d.h"
#include "platform/y3d_writer.h"

namespace {

// The game's heap set-up (platform/entry.cpp), before any case allocates.
[[maybe_unused]] const S_heap_pages kHeapPages = UseHugeHeapPages();

namespace fs = std::filesystem;

// Parent folders are made first because an ofstream does not create them, and binary mode keeps
// the bytes unaltered. The stream is a temporary, so the file is closed by the time this returns.
void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Missions "crates<N>" below a temporary data root: N dummies in one sector,
// each carrying a plain actor.
struct CrateMissions {
  // The process id in the name keeps the folders of benches running at the same time apart.
  fs::path dir = fs::temp_directory_path() / ("kavra_bench_world_" + std::to_string(::getpid()));

  CrateMissions() {
    // These sizes must match the Arg values of BM_LoadCrates, which builds the mission name from
    // its argument.
    for (int n : {500, 5000}) {
      Y3D_writer scene("scene");
      auto sector = scene.Root().Frame("sector", "yard");
      sector.Box({-500, -10, -500}, {500, 50, 500});
      C_scene_object_writer objects;
      objects.Version(5, 10);
      objects.BeginObjects();
      for (int i = 0; i < n; ++i) {
        const std::string name = "crate_" + std::to_string(i);
        // Rows of 100, one unit apart: crate 250 stands at x 50, z 2. The last of 5000 is at x 99,
        // z 49, well inside the sector's box.
        sector.Frame("dummy", name.c_str()).Pos({float(i % 100), 0, float(i / 100)});
        // The object carries the same name as the dummy written just above; the two must stay
        // equal.
        objects.Object(name, 1);
      }
      objects.End();
      const fs::path mission = dir / "missions" / ("crates" + std::to_string(n));
      WriteFile(mission / "scene.y3d", scene.Text());
      const std::vector<uint8_t> bytes = objects.Take();
      WriteFile(mission / "scene2.bin", std::string(bytes.begin(), bytes.end()));
    }
  }
  ~CrateMissions() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// The data root is set before the game's Init. The driver is fetched only when none is set yet, so
// repeated starts share one.
void StartWorld(const std::string& root) {
  dtaResetAll();
  dtaSetDataRoot(root);
  if (!g_y3d_driver) g_y3d_driver = Y3DGetDriver();
  g_game->Init();
}

// The mission is closed here as well because a failed load leaves the timed loop before its own
// CloseMission.
void StopWorld() {
  g_game->CloseMission();
  g_game->Done();
  dtaResetAll();
  dtaSetDataRoot(".");
}

void BM_LoadCrates(benchmark::State& state) {
  // Static, so the files are written once, outside the timed loop, though the library calls this
  // function for each size and may repeat it to settle the iteration count. They are removed at
  // exit.
  static CrateMissions missions;
  const int n = static_cast<int>(state.range(0));
  const std::string name = "crates" + std::to_string(n);
  StartWorld(missions.dir.string());
  for (auto _ : state) {
    if (g_game->LoadMission(name.c_str(), 0, 0) != 0) {
      state.SkipWithError("the mission did not load");
      break;
    }
    // Closing is inside the loop, so the measured time covers load and close together.
    g_game->CloseMission();
  }
  StopWorld();
  // kIsRate divides the total by the measured time: 20 loads of 500 crates in 2 s show as 5000.
  state.counters["actors_per_s"] =
      benchmark::Counter(double(n) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadCrates)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// The sample data set, made by the build's make_sample_data.
struct SampleData {
  fs::path dir = fs::temp_directory_path() / ("kavra_bench_sample_" + std::to_string(::getpid()));
  bool ok = false;

  SampleData() {
    fs::create_directories(dir);
    // The single quotes let the shell take paths with spaces as one argument each. Only standard
    // output is dropped, so the tool's error messages still show.
    const std::string line = std::string("'") + KAVRA_BINARY_DIR + "/make_sample_data' '" +
                             KAVRA_SOURCE_DIR + "/tools/sample_data' '" + dir.string() +
                             "' >/dev/null";
    ok = std::system(line.c_str()) == 0;
  }
  ~SampleData() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

void BM_FreeRideLoadCycle(benchmark::State& state) {
  static SampleData data;
  if (!data.ok) {
    state.SkipWithError("make_sample_data failed");
    return;
  }
  StartWorld(data.dir.string());
  std::vector<vorpak_archive*> archives;
  std::vector<uint8_t> key_bytes;
  S_archive_key keys[kArchiveCount];
  FileSettingsStore store((data.dir / "registry").string());
  // The keys are parsed only if the value was read; when either step fails, the archives are
  // opened without keys and the array is not used.
  const bool keyed = store.Read(kSetupKeyPath, kArchiveKeysValueName, key_bytes) &&
                     ParseArchiveKeys(key_bytes, keys);
  for (int i = 0; i < kArchiveCount; ++i) {
    // Names and keys share the index i. A null result is kept in the list, hence the checks here
    // and at the release.
    vorpak_archive* a = dtaCreate((data.dir / kArchiveNames[i]).c_str());
    if (a && keyed) a->SetKey(keys[i].key1, keys[i].key2);
    archives.push_back(a);
  }
  // Read after the archives are opened, so that only listings made by the load cycles count: 12
  // more over 4 cycles gives 3.
  const uint64_t listings_before = host_path::FolderListings();
  for (auto _ : state) {
    if (g_game->LoadMission("freeride", 0, 0) != 0) {
      state.SkipWithError("the free ride did not load");
      break;
    }
    g_game->CloseMission();
  }
  state.counters["folder_listings_per_cycle"] =
      double(host_path::FolderListings() - listings_before) / double(state.iterations());
  for (vorpak_archive* a : archives)
    if (a) a->Release();
  StopWorld();
}
BENCHMARK(BM_FreeRideLoadCycle)->Unit(benchmark::kMillisecond);

}  // namespace
