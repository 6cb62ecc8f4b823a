// Writes the seed corpus of every fuzz target.
//
//   make_fuzz_seeds SOURCE_FOLDER PROGRAM_FOLDER OUT_FOLDER
//
// PROGRAM_FOLDER holds the sample data set as tools/make_sample_data wrote it:
// its archives are seeds of the archive target, and the files packed in them
// (scenes and models, scene object files, tables, texts, script patches, the
// programs and their texts) seed the targets of their formats. The formats
// that the data set does not hold (profiles, save games, run states, save
// blobs, COMP blocks, road graphs, the settings values) are written here with
// the game's own writers. SOURCE_FOLDER gives the demo input script. Each
// target gets OUT_FOLDER/<target>/, one file per seed.
//
// Exit codes: 0 written, 1 a failure (message on standard error), 2 bad
// command line.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "game/framework/actor.h"
#include "game/framework/car_index.h"
#include "game/framework/chunk_writer.h"
#include "game/framework/comp_block.h"
#include "game/framework/item_tables.h"
#include "game/framework/profile.h"
#include "game/framework/save_stream.h"
#include "game/framework/setup_record.h"
#include "game/navigation/road_graph.h"
#include "game/script/program.h"
#include "game/shell/game_startup.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/host_path.h"
#include "platform/media_file.h"
#include "platform/settings_store.h"
#include "platform/vorpak_format.h"
#include "platform/y3d.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

fs::path g_out;
int g_written = 0;

void Seed(const std::string& target, const std::string& name, const Bytes& bytes) {
  fs::create_directories(g_out / target);
  std::ofstream f(g_out / target / name, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!f) {
    std::fprintf(stderr, "make_fuzz_seeds: cannot write %s/%s\n", target.c_str(), name.c_str());
    std::exit(1);
  }
  ++g_written;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

bool ReadHostFile(const fs::path& path, Bytes& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return true;
}

std::string SeedName(std::string name) {
  for (char& c : name)
    if (c == '/' || c == '\\') c = '_';
  return name;
}

// The files of a packed archive image by their normalised names; the archive
// format is docs/archive-format.md.
std::map<std::string, Bytes> ArchiveFiles(const Bytes& image) {
  std::map<std::string, Bytes> files;
  ByteReader h(image.data(), image.size());
  h.Skip(12);
  const uint32_t count = h.U32();
  const uint32_t table_size = h.U32();
  if (!h.Ok() || vorpak_format::kHeaderSize + uint64_t{table_size} > image.size()) return files;
  ByteReader r(image.data() + vorpak_format::kHeaderSize, table_size);
  for (uint32_t i = 0; i < count && r.Ok(); ++i) {
    const uint64_t offset = r.U64();
    const uint32_t size = r.U32();
    std::string name = r.CString(vorpak_format::kMaxNameLength);
    if (!r.Ok() || offset > image.size() || size > image.size() - offset) break;
    files[name] = Bytes(image.begin() + static_cast<std::ptrdiff_t>(offset),
                        image.begin() + static_cast<std::ptrdiff_t>(offset + size));
  }
  return files;
}

// Calls found for the contents of every chunk with the id, at any depth.
void FindChunks(const Bytes& file, uint16_t id, const std::function<void(const Bytes&)>& found,
                size_t begin = 0, size_t end = SIZE_MAX, int depth = 0) {
  end = std::min(end, file.size());
  size_t at = begin;
  while (depth < 16 && at + 6 <= end) {
    ByteReader r(file.data() + at, end - at);
    const uint16_t chunk = r.U16();
    const uint32_t size = r.U32();
    if (size < 6 || size > end - at) return;
    if (chunk == id)
      found(Bytes(file.begin() + static_cast<std::ptrdiff_t>(at + 6),
                  file.begin() + static_cast<std::ptrdiff_t>(at + size)));
    FindChunks(file, id, found, at + 6, at + size, depth + 1);
    at += size;
  }
}

// The look-up key of a game name ("tables\\carindex.def" -> "tables/carindex.def").
std::string Lower(const std::string& s) {
  return host_path::Key(host_path::Normalise(s).value_or(s));
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// ---- seeds from the sample data ----

void SampleDataSeeds(const fs::path& program) {
  std::vector<fs::path> archives;
  for (const auto& e : fs::directory_iterator(program))
    if (e.is_regular_file() && Lower(e.path().extension().string()) == ".dta")
      archives.push_back(e.path());
  std::sort(archives.begin(), archives.end());
  if (archives.empty()) {
    std::fprintf(stderr, "make_fuzz_seeds: no archives in %s\n", program.c_str());
    std::exit(1);
  }
  const std::map<std::string, int> car_tables = {
      {Lower(kCarIndexFile), 0}, {Lower(kPlayerIndexFile), 1}, {Lower(kCarInfoFile), 2}};
  const std::vector<std::string> item_tables = {Lower(kItemTableFile), Lower(kMaterialTableFile),
                                                Lower(kParticleTableFile), Lower(kVoiceTableFile)};
  for (const fs::path& path : archives) {
    Bytes image;
    if (!ReadHostFile(path, image)) continue;
    Seed("vorpak", path.filename().string(), image);
    for (const auto& [name, bytes] : ArchiveFiles(image)) {
      const std::string key = Lower(name);
      const std::string seed = SeedName(name);
      if (EndsWith(key, ".y3d")) Seed("y3d", seed, bytes);
      if (EndsWith(key, "/scene2.bin")) {
        Seed("scene2", seed, bytes);
        Seed("chunk_file", seed, bytes);
        int n = 0;
        FindChunks(bytes, 0xAE51, [&](const Bytes& def) {
          const std::string tag = seed + "." + std::to_string(n++);
          Seed("script_definition", tag, def);
          // The definition: u8 flag, u32 name length, name, u32 text length, text.
          ByteReader r(def.data(), def.size());
          r.U8();
          r.Skip(r.U32());
          const uint32_t length = r.U32();
          auto text = r.Bytes(length);
          if (r.Ok()) Seed("script_text", tag, Bytes(text.begin(), text.end()));
        });
      }
      if (EndsWith(key, "/road.bin")) Seed("road_graph", seed, bytes);
      if (key.rfind("patch/", 0) == 0) {
        Seed("script_patch", seed, bytes);
        Seed("chunk_file", seed, bytes);
      }
      if (key.rfind("tables/textdb_", 0) == 0) Seed("text_db", seed, bytes);
      if (auto it = car_tables.find(key); it != car_tables.end()) {
        Bytes b = bytes;
        b.insert(b.begin(), static_cast<uint8_t>(it->second));
        Seed("car_tables", seed, b);
      }
      for (const std::string& t : item_tables)
        if (key == t) Seed("item_tables", seed, bytes);
    }
  }
  // The settings values as the data tool stored them.
  FileSettingsStore store((program / "registry").string());
  Bytes keys;
  if (store.Read(kSetupKeyPath, kArchiveKeysValueName, keys)) Seed("settings", "keys", keys);
}

// ---- seeds written with the game's own writers ----

void WriterSeeds(const fs::path& source) {
  Bytes demo;
  if (ReadHostFile(source / "tools" / "demo_input.txt", demo)) Seed("input_script", "demo", demo);
  Seed("input_script", "devices",
       Text("default ms=20\ndevice name=\"Wheel\" type=6 axes=3 buttons=8 hats=1 ff=1 slots=2 "
            "axisflags=1,4,4 axisnames=\"Wheel|Gas|Brake\" busy=0\n"
            "frame ms=200 key=ENTER hold=LSHIFT,UP mouse=5,-3 wheel=1 buttons=1 pos=400,300 "
            "choose=24 repeat=3 joy0.axis1=0.5 joy0.button3=1 joy0.buttons=0x5 joy0.hat0=1.57\n"
            "type \"hi \\\"x\\\"\" ms=50\nframe joy0.hat0=off\nquit\n"));
  Seed("setup_script", "select",
       Text("resolution 1024 x 768\nrefresh 75 Hz; depth 16\nantialiasing off\nvsync on\nsave\n"));
  Seed("setup_script", "expert",
       Text("# expert\nexpert\nhardware-tnl off\nspeakers #2\nanswer no\nautodetect\nexit\n"));

  const auto record = DefaultSetupRecord().ToBytes();
  Seed("settings", "record", Bytes(record.begin(), record.end()));

  Bytes plain(300);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i < 200 ? 7 : i);
  Seed("comp_block", "runs", CompPack(plain));
  Seed("comp_block", "text", CompPack(Text("COMP blocks pack runs: aaaaaaaaaaaa")));

  // Headers of a texture and of media, behind the byte that picks the name.
  ByteWriter bmp;
  bmp.U8(0);
  bmp.Bytes("BM", 2);
  bmp.U32(54 + 16);
  bmp.U32(0);
  bmp.U32(54);
  bmp.U32(40);  // the info header
  bmp.S32(2);
  bmp.S32(2);
  bmp.U16(1);
  bmp.U16(32);
  bmp.U32(0);
  bmp.U32(16);
  bmp.Zeros(16 + 16);
  Seed("texture", "bmp", bmp.Data());
  ByteWriter tga;
  tga.U8(1);
  tga.Zeros(2);
  tga.U8(2);  // true colour
  tga.Zeros(9);
  tga.U16(2);
  tga.U16(2);
  tga.U8(32);
  tga.U8(8);
  tga.Zeros(16);
  Seed("texture", "tga", tga.Data());
  Bytes clip = WriteMediaHeader(4000, 320, 240);
  clip.insert(clip.begin(), 0);
  Seed("media", "clip", clip);
  ByteWriter wave;
  wave.U8(1);
  wave.Bytes("RIFF", 4);
  wave.U32(36 + 8);
  wave.Bytes("WAVEfmt ", 8);
  wave.U32(16);
  wave.U16(1);
  wave.U16(1);
  wave.U32(8000);
  wave.U32(8000);
  wave.U16(1);
  wave.U16(8);
  wave.Bytes("data", 4);
  wave.U32(8);
  wave.Zeros(8);
  Seed("media", "wave", wave.Data());

  // A small road graph: two nodes joined by a chain of two points.
  C_road_graph road;
  road.nodes.resize(2);
  road.points.resize(2);
  road.nodes[0].x = 0;
  road.nodes[1].x = 30;
  road.points[0].x = 10;
  road.points[1].x = 20;
  road.nodes[0].first_point[0] = 0 | kRoadPointBit;
  road.nodes[1].first_point[0] = 1 | kRoadPointBit;
  road.points[0].neighbour_a = 0;
  road.points[0].neighbour_b = 1 | kRoadPointBit;
  road.points[1].neighbour_a = 0 | kRoadPointBit;
  road.points[1].neighbour_b = 1;
  road.DeriveLinks();
  ByteWriter road_bytes;
  road.Serialize(road_bytes);
  Seed("road_graph", "two_nodes", road_bytes.Data());
  Seed("chunk_file", "road", road_bytes.Data());

  fuzz::InitGame();
  C_mission* mission = g_game->GetMission();

  C_program program;
  program.SetText("LABEL 1\nWAIT 10\n{\nGOSUB 1\n}\nEVENT 4\nRETURN\nEND");
  program.Compile();
  program.DimFlt(2);
  program.DimFrm(1);
  program.DimAct(1);
  program.return_stack = {0xC003, 0x0001};
  ByteWriter state;
  program.SaveState(state);
  Seed("run_state", "program", state.Data());

  // Every actor kind's blob, behind the byte that picks the kind.
  for (uint32_t type = 0; type < 40; ++type) {
    C_actor* actor = g_game->CreateActor(type);
    if (!actor) continue;
    Y3D_frame* frame = Y3DNewFrame(Y3DFRAME_DUMMY);
    frame->SetName("seed");
    ByteWriter blob;
    blob.U8(static_cast<uint8_t>(type));
    if (actor->SetFrame(frame) && actor->SaveToBuffer(blob))
      Seed("actor_blob", "type" + std::to_string(type), blob.Data());
    actor->Release();
    frame->Release();
  }

  // A profile and a save game, written by the game into the in-memory files.
  MemoryPlainFiles& files = fuzz::Files();
  files.Clear();
  C_profile profile;
  if (profile.CreateProfile("Seed") && profile.SaveProfile()) {
    Bytes file;
    if (files.ReadAll(ProfileFileName(profile.Header().number), file))
      Seed("profile", "profile", fuzz::UnscrambledSaveFile(file));
  }
  g_game->SetMissionName("mise05");
  mission->GameInit();
  mission->time_ms = 5000;
  mission->float_stack = {2.5f};
  mission->freeride_score = 42;
  std::vector<Y3D_frame*> frames;
  for (uint32_t type : {uint32_t{kActorCar}, uint32_t{kActorPlayer}, uint32_t{kActorDetector}}) {
    C_actor* actor = g_game->CreateActor(type);
    if (!actor) continue;
    Y3D_frame* frame = Y3DNewFrame(Y3DFRAME_DUMMY);
    frame->SetName(("actor" + std::to_string(type)).c_str());
    frames.push_back(frame);
    if (!actor->SetFrame(frame)) {
      actor->Release();
      continue;
    }
    g_game->AddActor(actor, 0);
    mission->AddActor(actor);
    ++actor->ref_count;
  }
  ByteWriter mission_blob;
  if (mission->SaveState(mission_blob, true)) Seed("mission_save", "mission", mission_blob.Data());
  profile.Header().number = 2;
  profile.NewSlot(7);
  if (profile.SaveGame(true)) {
    Bytes file;
    if (files.ReadAll(SaveSlotFileName(2, 7), file))
      Seed("save_game", "slot7", fuzz::UnscrambledSaveFile(file));
  }
  mission->GameDone();
  mission->registered_actors.clear();
  mission->active_actors.clear();
  mission->idle_actors.clear();
  mission->player = nullptr;
  g_game->DeleteAllActors();
  for (Y3D_frame* f : frames) f->Release();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_fuzz_seeds SOURCE_FOLDER PROGRAM_FOLDER OUT_FOLDER\n");
    return 2;
  }
  fuzz::Init();
  g_out = argv[3];
  SampleDataSeeds(argv[2]);
  WriterSeeds(argv[1]);
  std::printf("make_fuzz_seeds: %d seeds in %s\n", g_written, g_out.c_str());
  return 0;
}
