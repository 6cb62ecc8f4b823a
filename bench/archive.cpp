// Baseline for the archive library: a packed archive of a few thousand small
// files, opened and read file by file the way the game reads its tables, and
// beside it the same bytes read by a plain pread loop at offsets known in
// advance (the floor the archive's per-file overhead is measured against).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "platform/vorpak.h"
#include "platform/vorpak_format.h"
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
    // The names first, side by side in memory as a program's own names
    // are, not each beside a file's bytes.
    for (int i = 0; i < kFiles; ++i)
      names.push_back("Missions\\Dir" + std::to_string(i % 37) + "\\File" + std::to_string(i) +
                      ".bin");
    std::vector<vorpak_writer::Entry> entries;
    uint32_t seed = 1;
    for (int i = 0; i < kFiles; ++i) {
      vorpak_writer::Entry e;
      e.name = names[static_cast<size_t>(i)];
      seed = seed * 214013u + 2531011u;
      e.bytes.assign(64 + (seed >> 16) % 4000, static_cast<uint8_t>(i));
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

// The floor: the entries' offsets and sizes taken from the archive's table
// once, then every file read with one pread of the open archive.
void BM_PreadEveryFile(benchmark::State& state) {
  Fixture& f = Data();
  std::vector<uint8_t> all;
  {
    FILE* in = std::fopen(f.archive.c_str(), "rb");
    if (!in) {
      state.SkipWithError("archive missing");
      return;
    }
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0)
      all.insert(all.end(), chunk, chunk + n);
    std::fclose(in);
  }
  ByteReader head(all.data(), all.size());
  head.Skip(12);
  const uint32_t count = head.U32();
  head.Skip(12);
  std::vector<std::pair<uint64_t, uint32_t>> entries;
  for (uint32_t i = 0; i < count && head.Ok(); ++i) {
    const uint64_t offset = head.U64();
    const uint32_t size = head.U32();
    head.CString(vorpak_format::kMaxNameLength);
    entries.emplace_back(offset, size);
  }
  const int fd = ::open(f.archive.c_str(), O_RDONLY | O_CLOEXEC);
  std::vector<uint8_t> buf;
  int64_t bytes = 0;
  for (auto _ : state) {
    for (const auto& [offset, size] : entries) {
      buf.resize(size);
      const ssize_t got = ::pread(fd, buf.data(), size, static_cast<off_t>(offset));
      bytes += got > 0 ? got : 0;
    }
  }
  ::close(fd);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(entries.size()));
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_PreadEveryFile)->Unit(benchmark::kMillisecond);

}  // namespace
