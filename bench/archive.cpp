// Baseline for the archive library: a packed archive of a few thousand small
// files, opened and read file by file the way the game reads its tables.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/vorpak.h"
#include "platform/vorpak_writer.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 4000;

// Packs the archive once per run and removes it at exit.
struct Fixture {
  fs::path dir;
  std::string archive;
  std::vector<std::string> names;

  Fixture() {
    dir = fs::temp_directory_path() / ("kavra_bench_archive_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    archive = (dir / "bench.dta").string();
    std::vector<vorpak_writer::Entry> entries;
    uint32_t seed = 1;
    for (int i = 0; i < kFiles; ++i) {
      vorpak_writer::Entry e;
      e.name = "Missions\\Dir" + std::to_string(i % 37) + "\\File" + std::to_string(i) + ".bin";
      seed = seed * 214013u + 2531011u;
      e.bytes.assign(64 + (seed >> 16) % 4000, static_cast<uint8_t>(i));
      names.push_back(e.name);
      entries.push_back(std::move(e));
    }
    std::string error;
    if (!vorpak_writer::WriteArchive(archive, entries, std::nullopt, &error))
      std::fprintf(stderr, "bench_archive: %s\n", error.c_str());
  }
  ~Fixture() {
    dtaResetAll();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Fixture& Data() {
  static Fixture f;
  return f;
}

void BM_RegisterArchive(benchmark::State& state) {
  Fixture& f = Data();
  for (auto _ : state) {
    vorpak_archive* a = dtaCreate(f.archive.c_str());
    if (!a) {
      state.SkipWithError("archive refused");
      break;
    }
    a->Release();
  }
}
BENCHMARK(BM_RegisterArchive);

void BM_OpenAndReadEveryFile(benchmark::State& state) {
  Fixture& f = Data();
  dtaResetAll();
  if (!dtaCreate(f.archive.c_str())) {
    state.SkipWithError("archive refused");
    return;
  }
  std::vector<uint8_t> buf;
  int64_t bytes = 0;
  for (auto _ : state) {
    for (const auto& name : f.names) {
      int32_t h = dtaOpen(name.c_str(), 0);
      int32_t size = dtaSeek(h, 0, 2);
      dtaSeek(h, 0, 0);
      buf.resize(static_cast<size_t>(size < 0 ? 0 : size));
      bytes += dtaRead(h, buf.data(), size);
      dtaClose(h);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(f.names.size()));
  state.SetBytesProcessed(bytes);
  dtaResetAll();
}
BENCHMARK(BM_OpenAndReadEveryFile)->Unit(benchmark::kMillisecond);

}  // namespace
