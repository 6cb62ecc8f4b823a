/*
 * Holds the process-wide start-up the targets build on and the helpers that bring input bytes to
 * the game's readers. Init has to run before InitGame and InitScreen. Each of the three registers
 * an exit handler, and since those run in reverse order, the game shuts down before the archives
 * are dropped. ReadActorChunk mounts its file through MountFiles, so it too replaces whatever was
 * mounted.
 */
#include "fuzz/support/fuzz_support.h"

#include <algorithm>
#include <cstdlib>

#include "game/framework/chunk_file.h"
#include "game/framework/chunk_writer.h"
#include "game/framework/engine_handles.h"
#include "game/framework/resource_cache.h"
#include "game/framework/save_stream.h"
#include "game/world/game.h"
#include "platform/debug_print.h"
#include "platform/message_box.h"
#include "platform/vorpak.h"
#include "platform/y3d_driver.h"
#include "platform/ygraph.h"

namespace fuzz {

namespace {

MemoryPlainFiles& FilesObject() {
  static MemoryPlainFiles files;
  return files;
}

MemorySettingsStore& StoreObject() {
  static MemorySettingsStore store;
  return store;
}

}  // namespace

void Init() {
  static bool done = false;
  if (done) return;
  done = true;
  debug_log::SetEcho(false);
  DefaultMessageBoxes().SetEcho(false);
  // Both statics are constructed here, ahead of the atexit call below, so they are destroyed only
  // after its handler has run.
  SetPlainFiles(&FilesObject());
  SetSettingsStore(&StoreObject());
  dtaResetAll();
  // Before the statics go: what the last input registered is released.
  std::atexit([] { dtaResetAll(); });
}

Input::~Input() {
  debug_log::Clear();
  DefaultMessageBoxes().ClearLog();
  if (g_ygraph) g_ygraph->ClearRecord();
}

void InitGame() {
  static bool done = false;
  if (done) return;
  done = true;
  g_y3d_driver = Y3DGetDriver();
  g_game->Init();
  std::atexit([] {
    g_game->CloseMission();
    g_game->Done();
    if (g_y3d_driver) g_y3d_driver->Release();
    g_y3d_driver = nullptr;
  });
}

void InitScreen() {
  static bool done = false;
  if (done) return;
  done = true;
  g_ygraph = GetYGraph();
  S_ygraph_init init;
  init.window = {50, 50, 800, 600};
  init.screen = {0, 0, 800, 600};
  g_ygraph->Init(&init);
  std::atexit([] {
    g_ygraph->ResetAll();
    g_ygraph = nullptr;
  });
}

void UseModelFolder() {
  // The initialiser of a local static runs once, so repeated calls don't add the folder again.
  static const bool added = [] {
    g_model_cache.AddDir("Models");
    return true;
  }();
  (void)added;
}

void MountFiles(const std::map<std::string, std::vector<uint8_t>>& files) {
  dtaResetAll();
  dtaCreateMemoryFolder("fuzz", files);
}

bool ReadActorChunk(std::span<const uint8_t> contents,
                    const std::function<bool(C_chunk_file&)>& read) {
  constexpr uint16_t kParamsChunk = 0xAE24, kNextChunk = 0xAE25;
  C_chunk_writer w;
  w.Chunk(kParamsChunk, contents);
  // This second chunk is a marker: finding it afterwards proves that the reader's position
  // survived the read.
  w.String(kNextChunk, "next");
  MountFiles({{"missions\\fuzz\\scene2.bin", w.Take()}});
  C_chunk_file file;
  if (!file.Open("missions\\fuzz\\scene2.bin")) __builtin_trap();
  uint16_t id = 0;
  if (!file.ReadChunk(id) || id != kParamsChunk) __builtin_trap();
  const bool loaded = read(file);
  // A negative count means read went past the chunk's end. Bytes left unread are allowed, and
  // LeaveChunk must still succeed.
  if (file.BytesLeft() < 0 || !file.LeaveChunk()) __builtin_trap();
  if (!file.ReadChunk(id) || id != kNextChunk) __builtin_trap();
  return loaded;
}

MemoryPlainFiles& Files() { return FilesObject(); }
MemorySettingsStore& Store() { return StoreObject(); }

std::vector<uint8_t> ScrambledSaveFile(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file(data, data + size);
  // With the 24-byte header, a 30-byte input has its last 6 bytes scrambled; one of 24 bytes or
  // fewer comes back unchanged.
  if (file.size() > kSaveStreamHeaderSize) {
    C_save_stream::Scrambler s;
    s.Reset();
    s.Scramble(file.data() + kSaveStreamHeaderSize, file.size() - kSaveStreamHeaderSize);
  }
  return file;
}

std::vector<uint8_t> UnscrambledSaveFile(const std::vector<uint8_t>& file) {
  std::vector<uint8_t> out = file;
  if (out.size() > kSaveStreamHeaderSize) {
    C_save_stream::Scrambler s;
    // Starts from the same state as ScrambledSaveFile does, without which the two would not undo
    // each other.
    s.Reset();
    s.Unscramble(out.data() + kSaveStreamHeaderSize, out.size() - kSaveStreamHeaderSize);
  }
  return out;
}

void Split(const uint8_t* data, size_t size, std::string_view separator,
           std::vector<uint8_t>& first, std::vector<uint8_t>& second) {
  const uint8_t* end = data + size;
  // Splitting "ab--cd--e" at "--" gives "ab" and "cd--e". A separator at the very end leaves
  // second empty, just as a missing one does.
  const uint8_t* at = std::search(data, end, separator.begin(), separator.end());
  first.assign(data, at);
  second.clear();
  if (at != end) second.assign(at + separator.size(), end);
}

std::string EveryCharacter() {
  std::string s;
  // The counter is an int because a uint8_t would wrap at 255 and never end the loop.
  for (int c = 1; c < 256; ++c) s.push_back(static_cast<char>(c));
  return s;
}

}  // namespace fuzz
