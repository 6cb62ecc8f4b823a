// The sample data set made by the build's make_sample_data in a temporary
// folder of its own (the data root), the game started over it and its
// archives registered with the keys setup wrote; all of it undone at the end.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/framework/resource_cache.h"
#include "game/framework/setup_record.h"
#include "game/shell/game_startup.h"
#include "game/world/game.h"
#include "platform/settings_store.h"
#include "platform/vorpak.h"
#include "platform/y3d.h"

namespace bench {

struct SampleDataSet {
  std::filesystem::path dir;
  std::vector<vorpak_archive*> archives;
  bool ok = false;  // made, and the archives' keys read

  // with_lamps: the model cache reads "Models" as the game's start-up does
  // (the cache's lamps).
  SampleDataSet(const std::string& name, bool with_lamps) {
    namespace fs = std::filesystem;
    dir = fs::temp_directory_path() / ("kavra_bench_" + name + "_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string line = std::string("'") + KAVRA_BINARY_DIR + "/make_sample_data' '" +
                             KAVRA_SOURCE_DIR + "/tools/sample_data' '" + dir.string() +
                             "' >/dev/null";
    if (std::system(line.c_str()) != 0) return;
    dtaResetAll();
    dtaSetDataRoot(dir.string());
    if (!g_y3d_driver) g_y3d_driver = Y3DGetDriver();
    if (with_lamps) g_model_cache.AddDir("Models");
    g_game->Init();
    std::vector<uint8_t> key_bytes;
    S_archive_key keys[kArchiveCount];
    FileSettingsStore store((dir / "registry").string());
    const bool keyed = store.Read(kSetupKeyPath, kArchiveKeysValueName, key_bytes) &&
                       ParseArchiveKeys(key_bytes, keys);
    for (int i = 0; i < kArchiveCount; ++i) {
      vorpak_archive* a = dtaCreate((dir / kArchiveNames[i]).c_str());
      if (a && keyed) a->SetKey(keys[i].key1, keys[i].key2);
      archives.push_back(a);
    }
    ok = keyed;
  }
  ~SampleDataSet() {
    g_game->CloseMission();
    g_game->Done();
    for (vorpak_archive* a : archives)
      if (a) a->Release();
    dtaResetAll();
    dtaSetDataRoot(".");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  SampleDataSet(const SampleDataSet&) = delete;
  SampleDataSet& operator=(const SampleDataSet&) = delete;
};

}  // namespace bench
