// Writes the seed corpus of every fuzz target.
//
//   make_fuzz_seeds SOURCE_FOLDER PROGRAM_FOLDER OUT_FOLDER
//
// PROGRAM_FOLDER holds the sample data set as tools/make_sample_data wrote it:
// its archives are seeds of the archive target, and the files packed in them
// (scenes and models, scene object files, collision trees, tables, the car
// tables and the set-up blobs in them, font metrics and language records,
// textures, sounds, texts, script patches, the programs and their texts) seed
// the targets of their formats. The formats that the data set does not hold
// (profiles, save games, run states, save blobs, COMP blocks, road graphs, car
// chunks, tracks with directions, PNG pictures, the settings values) and the kinds of a format that
// it lacks (elements of a collision tree, texture depths and compressions)
// are written here with the game's own writers. SOURCE_FOLDER gives the demo input script. Each
// target gets OUT_FOLDER/<target>/, one file per seed.
//
// Exit codes: 0 written, 1 a failure (message on standard error), 2 bad
// command line.
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_car_model.h"
#include "fuzz/support/fuzz_person_model.h"
#include "fuzz/support/fuzz_support.h"
#include "game/city/pedestrian_params.h"
#include "game/city/pedestrian_save.h"
#include "game/city/traffic_params.h"
#include "game/ai/enemy.h"
#include "game/framework/actor.h"
#include "game/framework/car_index.h"
#include "game/framework/chunk_writer.h"
#include "game/framework/comp_block.h"
#include "game/framework/item_tables.h"
#include "game/racing/lap_segments.h"
#include "game/racing/race_records.h"
#include "game/racing/race_replay.h"
#include "game/racing/race_tables.h"
#include "game/framework/profile.h"
#include "game/framework/rec_track.h"
#include "game/framework/save_stream.h"
#include "game/framework/setup_record.h"
#include "game/human/human.h"
#include "game/navigation/road_graph.h"
#include "game/navigation/tree_klz.h"
#include "game/presentation/effect_records.h"
#include "game/objects/airplane.h"
#include "game/objects/box.h"
#include "game/objects/dog.h"
#include "game/objects/pumper.h"
#include "game/objects/grenade.h"
#include "game/objects/mass_object.h"
#include "game/presentation/recording_file.h"
#include "game/presentation/sound_table.h"
#include "game/presentation/speech.h"
#include "game/presentation/track_file.h"
#include "game/rail/rail_line_manager.h"
#include "game/rail/railway.h"
#include "game/script/program.h"
#include "game/shell/game_startup.h"
#include "game/ui/hud/font_metrics.h"
#include "game/ui/hud/language_record.h"
#include "game/ui/inventory.h"
#include "game/vehicle/car.h"
#include "game/vehicle/car_particles.h"
#include "game/vehicle/car_setup_record.h"
#include "game/vehicle/tyre_table.h"
#include "game/world/diff_format.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/host_path.h"
#include "platform/media_file.h"
#include "platform/png_file.h"
#include "platform/settings_store.h"
#include "platform/sound_file.h"
#include "platform/texture_writer.h"
#include "platform/vorpak_format.h"
#include "platform/y3d.h"
#include "platform/y3d_mesh.h"
#include "platform/y3d_model.h"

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

// The level blobs of every entry of a vehicles.bin image
// (docs/vehicle-table-format.md).
std::vector<Bytes> VehicleBlobs(const Bytes& file) {
  std::vector<Bytes> blobs;
  ByteReader r(file.data(), file.size());
  r.U32();
  const uint32_t entries = r.U32();
  for (uint32_t e = 0; e < entries && r.Ok(); ++e) {
    const uint32_t size = r.U32();
    if (!r.Ok() || size > r.Remaining()) break;
    ByteReader entry = r.Sub(size);
    entry.Skip(kVehicleNameSize);
    const uint32_t count = entry.U32();
    for (uint32_t l = 0; l < count && entry.Ok(); ++l) {
      auto bytes = entry.Bytes(entry.U32());
      if (entry.Ok()) blobs.emplace_back(bytes.begin(), bytes.end());
    }
  }
  return blobs;
}

// The chunk of a car that runs with the set-up of the blob.
Bytes CarChunk(const Bytes& blob) {
  C_car car;
  S_car_setup setup;
  ReadCarSetup(car, blob, setup);
  car.vehicle.ApplyParams(setup, 0);
  return car.SetupChunk();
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
        int params = 0;
        FindChunks(bytes, 0xAE24, [&](const Bytes& chunk) {
          Seed("pedestrian_params", seed + ".params" + std::to_string(params), chunk);
          Seed("traffic_params", seed + ".params" + std::to_string(params++), chunk);
        });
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
          // The AI people's programs hold the enemy's own commands too.
          if (r.Ok()) Seed("enemy_script", tag, Bytes(text.begin(), text.end()));
        });
        // The actors' parameter chunks: the Enemies' with their programs.
        n = 0;
        FindChunks(bytes, 0xAE24, [&](const Bytes& params) {
          Seed("enemy_params", seed + ".actor" + std::to_string(n), params);
          // Doors and detectors: every actor's chunk, theirs among them.
          Seed("door_chunk", seed + ".actor" + std::to_string(n), params);
          Seed("detector_chunk", seed + ".actor" + std::to_string(n++), params);
        });
      }
      // The taxi passengers' script: a definition from the file's first byte.
      if (key == "system/taxi_pas.dat") Seed("taxi_script", seed, bytes);
      if (key.rfind("diff/", 0) == 0) Seed("mission_diff", seed, bytes);
      if (EndsWith(key, "/road.bin")) Seed("road_graph", seed, bytes);
      if (EndsWith(key, ".tck")) Seed("track", seed, bytes);
      if (EndsWith(key, ".rep")) Seed("recording", seed, bytes);
      if (key.rfind("tables/menu/", 0) == 0) Seed("mnu_file", seed, bytes);
      if (EndsWith(key, "/check.bin")) Seed("walk_graph", seed, bytes);
      if (EndsWith(key, "/clusters.seg")) Seed("ai_clusters", seed, bytes);
      if (EndsWith(key, "/tree.klz")) Seed("tree_klz", seed, bytes);
      if (EndsWith(key, "/rmorf.bin")) Seed("rmorf", seed, bytes);
      if (EndsWith(key, "/cache.bin")) Seed("city_cache", seed, bytes);
      if (key == Lower(kTyreTableFile)) Seed("tyre_table", seed, bytes);
      if (key == Lower(kParticleTableFile)) Seed("car_particles", seed, bytes);
      if (key == Lower(kSoundTableFile)) Seed("sound_table", seed, bytes);
      if (key == Lower(kEffectTableFile)) Seed("effect_table", seed, bytes);
      if (EndsWith(key, "/effects.bin")) Seed("mission_effects", seed, bytes);
      if (key == Lower(kVehicleTableFile)) {
        Seed("vehicle_table", seed, bytes);
        int n = 0;
        for (const Bytes& blob : VehicleBlobs(bytes)) {
          const std::string tag = seed + "." + std::to_string(n++);
          Seed("car_setup", tag, blob);
          Seed("car_chunk", tag, CarChunk(blob));
        }
      }
      if (EndsWith(key, ".gmf")) Seed("font_metrics", seed, bytes);
      if (key.rfind("tables/lang_", 0) == 0) Seed("language_record", seed, bytes);
      if (EndsWith(key, ".bmp") || EndsWith(key, ".tga")) {
        Bytes b = bytes;
        b.insert(b.begin(), EndsWith(key, ".tga") ? 1 : 0);
        Seed("texture_pixels", seed, b);
      }
      if (EndsWith(key, ".wav")) Seed("sound_file", seed, bytes);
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

// A BMP of the header kind (40 or 12 bytes), depth and compression: the
// palette (bpp <= 8) or the bit-field masks (compression 3) after the header,
// then the pixel bytes as given.
Bytes Bmp(uint32_t dib, int32_t width, int32_t height, uint16_t bpp, uint32_t compression,
          const std::vector<uint32_t>& extra, const Bytes& pixels) {
  const uint32_t entry = dib == 12 ? 3 : 4;
  const uint32_t extra_size = compression == 3 ? 4 * static_cast<uint32_t>(extra.size())
                                               : entry * static_cast<uint32_t>(extra.size());
  const uint32_t offset = 14 + dib + extra_size;
  ByteWriter w;
  w.Bytes("BM", 2);
  w.U32(offset + static_cast<uint32_t>(pixels.size()));
  w.U32(0);
  w.U32(offset);
  w.U32(dib);
  if (dib == 12) {
    w.U16(static_cast<uint16_t>(width));
    w.U16(static_cast<uint16_t>(height));
    w.U16(1);
    w.U16(bpp);
  } else {
    w.S32(width);
    w.S32(height);
    w.U16(1);
    w.U16(bpp);
    w.U32(compression);
    w.U32(static_cast<uint32_t>(pixels.size()));
    w.U32(2835);
    w.U32(2835);
    w.U32(compression == 3 ? 0 : static_cast<uint32_t>(extra.size()));
    w.U32(0);
  }
  for (uint32_t v : extra) {
    if (compression == 3) {
      w.U32(v);
    } else {
      w.U8(static_cast<uint8_t>(v));
      w.U8(static_cast<uint8_t>(v >> 8));
      w.U8(static_cast<uint8_t>(v >> 16));
      if (entry == 4) w.U8(0);
    }
  }
  w.Bytes(pixels);
  return w.Take();
}

// A TGA header and the bytes after it (colour map and pixels as given).
Bytes Tga(uint8_t type, uint16_t map_length, uint8_t map_bits, uint16_t width, uint16_t height,
          uint8_t bpp, uint8_t descriptor, const Bytes& rest) {
  ByteWriter w;
  w.U8(3);  // an image id of three bytes
  w.U8(map_length ? 1 : 0);
  w.U8(type);
  w.U16(0);
  w.U16(map_length);
  w.U8(map_bits);
  w.U16(0);
  w.U16(0);
  w.U16(width);
  w.U16(height);
  w.U8(bpp);
  w.U8(descriptor);
  w.Bytes("id!", 3);
  w.Bytes(rest);
  return w.Take();
}

// The texture kinds the sample data lacks, behind the byte that picks the name.
void TextureSeeds() {
  auto seed = [](const std::string& name, bool tga, Bytes file) {
    file.insert(file.begin(), tga ? 1 : 0);
    Seed("texture_pixels", name, file);
  };
  const std::vector<uint32_t> picture = {0xFFFF0000u, 0x8000FF00u, 0x000000FFu,
                                         0xFFFFFFFFu, 0xFF123456u, 0x00ABCDEFu};
  seed("tga32", true, WriteTga32(3, 2, picture));
  seed("bmp24", false, WriteBmp24(3, 2, picture));
  const std::vector<uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  seed("bmp8", false, Bmp(40, 3, -2, 8, 0, palette, {0, 1, 2, 0, 3, 2, 1, 0}));
  seed("bmp4", false, Bmp(40, 3, 2, 4, 0, palette, {0x01, 0x20, 0, 0, 0x32, 0x10, 0, 0}));
  seed("bmp1", false, Bmp(40, 9, 2, 1, 0, {0x000000, 0xFFFFFF}, {0xA5, 0x80, 0, 0, 0x5A, 0, 0, 0}));
  seed("bmp_core", false, Bmp(12, 2, 2, 8, 0, palette, {1, 2, 0, 0, 3, 0, 0, 0}));
  // Runs, an absolute run, a move, a line end and the picture's end.
  seed("bmp_rle8", false,
       Bmp(40, 6, 3, 8, 1, palette, {3, 1, 0, 3, 2, 3, 0, 0, 0, 0, 0, 2, 1, 1, 2, 2, 0, 1}));
  seed("bmp_rle4", false,
       Bmp(40, 6, 2, 4, 2, palette, {4, 0x12, 0, 4, 0x31, 0x20, 0, 0, 2, 3, 0, 1}));
  seed("bmp16_fields", false,
       Bmp(40, 2, 2, 16, 3, {0xF800, 0x07E0, 0x001F},
           {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF}));
  seed("bmp16", false, Bmp(40, 2, 1, 16, 0, {}, {0x00, 0x7C, 0xFF, 0x03}));
  seed("bmp32_fields", false,
       Bmp(40, 1, 2, 32, 3, {0xFF0000, 0xFF00, 0xFF}, {1, 2, 3, 4, 5, 6, 7, 8}));
  // A colour-mapped TGA (8-bit indices into a 24-bit map), a run-length one
  // in true colour, a run-length grey one and a 16-bit one stored from the right.
  seed("tga_mapped", true, Tga(1, 2, 24, 2, 2, 8, 0x20, {0, 0, 255, 255, 255, 255, 0, 1, 1, 0}));
  seed("tga_rle24", true,
       Tga(10, 0, 0, 4, 2, 24, 0, {0x83, 10, 20, 30, 0x01, 1, 2, 3, 4, 5, 6, 0x81, 7, 8, 9}));
  seed("tga_rle_grey", true, Tga(11, 0, 0, 3, 3, 8, 0x20, {0x88, 128}));
  seed("tga16", true, Tga(2, 0, 0, 2, 1, 16, 0x11, {0x00, 0x80, 0xFF, 0x7F}));
}

// A PNG chunk: length, name, contents, checksum.
void PngChunk(ByteWriter& w, const char* name, const Bytes& contents) {
  Bytes typed(name, name + 4);
  typed.insert(typed.end(), contents.begin(), contents.end());
  w.U8(static_cast<uint8_t>(contents.size() >> 24));
  w.U8(static_cast<uint8_t>(contents.size() >> 16));
  w.U8(static_cast<uint8_t>(contents.size() >> 8));
  w.U8(static_cast<uint8_t>(contents.size()));
  w.Bytes(typed);
  const uint32_t crc =
      static_cast<uint32_t>(crc32(0L, typed.data(), static_cast<uInt>(typed.size())));
  for (int shift = 24; shift >= 0; shift -= 8) w.U8(static_cast<uint8_t>(crc >> shift));
}

// The writer's RGBA picture, and an RGB one with a row of each filter split
// over two picture data chunks.
void PngSeeds() {
  Seed("png", "rgba",
       WritePngBytes(
           3, 2, {0xFF102030u, 0x80405060u, 0x00708090u, 0xFFFFFFFFu, 0x7F000000u, 0x01020304u}));
  const uint32_t width = 2, height = 5;
  Bytes raw;
  for (uint8_t filter = 0; filter < height; ++filter) {
    raw.push_back(filter);
    for (uint32_t i = 0; i < width * 3; ++i)
      raw.push_back(static_cast<uint8_t>(filter * 40 + i * 7));
  }
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  Bytes packed(packed_size);
  compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 9);
  packed.resize(packed_size);
  ByteWriter w;
  w.Bytes("\x89PNG\r\n\x1a\n", 8);
  PngChunk(w, "IHDR", {0, 0, 0, width, 0, 0, 0, height, 8, 2, 0, 0, 0});
  const size_t half = packed.size() / 2;
  PngChunk(w, "IDAT", Bytes(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(half)));
  PngChunk(w, "tEXt", Text(std::string("Comment\0seed", 12)));
  PngChunk(w, "IDAT", Bytes(packed.begin() + static_cast<std::ptrdiff_t>(half), packed.end()));
  PngChunk(w, "IEND", {});
  Seed("png", "rgb_filters", w.Take());
}

// Collision trees with every element kind, triangles on a mesh, and the car
// tables and blobs as the writers make them.
void TableSeeds() {
  C_tree_klz_layout layout;
  const uint16_t wall = layout.AddLink("wall");
  const uint16_t door = layout.AddLink("door", 0);
  layout.AddQuad({-8, 0, -8}, {-8, 0, 8}, {8, 0, 8}, {8, 0, -8}, 0x01000000);
  const uint16_t index[3] = {0, 1, 5};  // vertices of the target's "wall" mesh
  const S_vector at[3] = {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}};
  layout.AddMeshTriangle(wall, index, at, 0x02000000);
  S_matrix m;
  m.Identity();
  m.SetPos({2, 0, 2});
  layout.AddOBox({-1, 0, -1}, {1, 1, 1}, m, 0x03000000, door);
  layout.AddBox({-3, 0, -3}, {-2, 2, -2}, 0, door);
  layout.AddSphere({4, 1, -4}, 1, 0, door);
  layout.AddRect(-1, -1, 1, 1, m, 0, door);
  layout.AddCylinder(-5, 5, 0.5f, 0, door);
  layout.AddSphere({-6, 1, 6}, 0.5f);
  ByteWriter tree;
  SerializeTreeKlz(layout.Build(4, 8), tree);
  Seed("tree_klz", "every_kind", tree.Data());

  S_tyre_file_type tyre;
  tyre.name = "slick";
  tyre.key = 7;
  for (uint32_t material = 1; material <= 2; ++material) {
    S_tyre_curve_block block;
    block.material = material;
    for (uint32_t i = 0; i < kTyreCurveBlockFloats; ++i)
      block.values[i] = 0.5f * static_cast<float>(i);
    tyre.curves.push_back(block);
  }
  Seed("tyre_table", "slick", WriteTyreTable({tyre, {"bare", 7, {}}}));

  // Car particles: a working row, a model without a visual first, a missing
  // model and a row without an interval.
  {
    std::vector<S_car_particle_row> rows(4);
    const char* models[] = {"smoke.y3d", "point.y3d", "gone.y3d", "smoke.y3d"};
    for (size_t i = 0; i < rows.size(); ++i) {
      rows[i].model = models[i];
      rows[i].p0 = i == 3 ? 0 : 50;
      rows[i].p1 = 800;
      rows[i].p7 = 2.5f;
      rows[i].first = S_vector(0, 1, 0);
      rows[i].vector29 = S_vector(1, 1, 1);
    }
    Seed("car_particles", "four_rows", WriteCarParticleTable(rows));
  }

  // A console glyph table: letters of growing widths, the rest no glyph.
  ByteWriter glyphs;
  for (int c = 0; c < 256; ++c) {
    const float width = c >= 'A' && c <= 'Z' ? 0.5f + static_cast<float>(c - 'A') * 0.02f : 0.0f;
    for (float f :
         {static_cast<float>(c % 16) / 16, static_cast<float>(c / 16) / 16,
          static_cast<float>(c % 16 + 1) / 16, static_cast<float>(c / 16 + 1) / 16, width})
      glyphs.F32(f);
  }
  Seed("console_glyphs", "letters", glyphs.Take());

  S_car_setup setup;
  setup.mass = 1200.0f;
  setup.gravity = 9.81f;
  std::snprintf(setup.outside_names[0], kSetupNameSize, "start.wav");
  const Bytes blob = EncodeCarSetup(setup, {36.0f, 7.2f, 90.0f, 20.0f}, 0);
  Seed(
      "vehicle_table", "two_models",
      WriteVehicleTable({{"sedan", {blob, Bytes(blob.begin(), blob.begin() + 100)}}, {"VAN", {}}}));
  Seed("car_setup", "written", blob);
  Seed("car_chunk", "written", CarChunk(blob));

  // The traffic's parameters: three kinds (a police and a gang kind among
  // them), and the same as a version 4 block.
  {
    S_traffic_params traffic;
    traffic.max_cars = 10;
    for (const char* name : {"sedan", "police", "gangster"}) {
      S_traffic_car_kind k;
      std::snprintf(k.name, sizeof(k.name), "%s", name);
      k.weight = 1.0f;
      k.variant_limit = 2;
      traffic.kinds.push_back(k);
    }
    traffic.kinds[1].police = 1;
    traffic.kinds[2].gang = 1;
    ByteWriter w;
    WriteTrafficParams(w, traffic);
    Bytes v5 = w.Take();
    Seed("traffic_params", "written", v5);
    v5[0] = 4;
    Seed("traffic_params", "version4", v5);
  }
  // A pedestrian population's parameters in both versions, and its save
  // blob with two of six records walking.
  {
    S_pedestrian_params people;
    people.models = {{"walker.y3d", 4}, {"woman.y3d", 2}};
    ByteWriter w;
    WritePedestrianParams(w, people);
    Bytes v1 = w.Take();
    Seed("pedestrian_params", "written", v1);
    Bytes v0 = v1;
    v0[0] = 0;
    v0.erase(v0.begin() + 25, v0.begin() + 29);  // no maximum
    Seed("pedestrian_params", "version0", v0);

    ByteWriter blob;
    for (uint8_t b : {3, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0}) blob.U8(b);  // the actor's part
    S_pedestrian_blob_head head;
    head.selected = 1;
    head.active_count = 2;
    WritePedestrianBlobHead(blob, head);
    for (uint16_t index : {1, 4}) {
      S_pedestrian_save_record r;
      r.index = index;
      r.pos = S_vector(0.0f, 0.0f, 5.0f * index);
      r.target = S_vector(0.0f, 0.0f, 15.0f);
      r.node = 3;
      r.opacity = 1.0f;
      r.health = 70.0f;
      r.anim_state = 6;
      WritePedestrianRecord(blob, r);
    }
    blob.Zeros(kPedestrianRecordSize * 4);
    Seed("pedestrian_blob", "two_walking", blob.Take());
  }
  // The chase block: two entries, the first pursuing person 2 in car 1 with
  // three waypoints, the second (an unknown car) with none.
  {
    ByteWriter w;
    w.U16(6);
    w.U16(2);
    for (int r = 0; r < 2; ++r) {
      uint8_t rec[184] = {};
      rec[0] = r == 0 ? 1 : 9;                   // car id
      rec[4] = rec[8] = r == 0 ? 2 : 0;           // target car, target
      rec[0x0c] = r == 0 ? 0x02 : 0x40;           // direct pursuit; a road drive
      rec[0x5c] = 1;                              // current waypoint
      rec[0xae] = r == 0 ? 3 : 0;                 // waypoints
      for (uint8_t b : rec) w.U8(b);
    }
    for (int k = 0; k < 3; ++k) {
      for (int l = 0; l < 4; ++l) {
        w.F32(0.0f);
        w.F32(0.0f);
        w.F32(10.0f * static_cast<float>(k));
      }
      w.Zeros(112 - 48);
    }
    Seed("chase_blob", "two_entries", w.Take());
  }
  // Loose objects' chunks: a wheel-model mass object of each version, crates
  // of the current version and a cut one.
  {
    C_mass_object mass;
    mass.params.box_model = 0;
    mass.params.mass = 40.0f;
    mass.sound_column = 7;
    mass.contact_material = 20;
    const Bytes v2 = mass.ChunkBytes();
    for (uint8_t v = 0; v < 3; ++v) {
      Bytes b(v2.begin(), v2.begin() + kMassObjectChunkSize[v]);
      b[0] = v;
      Seed("mass_object_chunk", "version" + std::to_string(v), b);
    }
    ByteWriter crate;
    crate.U32(kBoxChunkVersion);
    for (float f : {50.0f, 0.4f, 2.5f, 0.6f}) crate.F32(f);
    crate.U8(1), crate.U8(0), crate.U8(0), crate.U8(0);
    const Bytes c = crate.Take();
    Seed("box_chunk", "cylinder", c);
    Seed("box_chunk", "cut", Bytes(c.begin(), c.begin() + 13));
  }

  // The dog's and the airplane's chunks behind the byte that picks the kind,
  // whole and cut inside a field.
  {
    C_dog dog;
    dog.params.bite_damage = 1.0f;
    dog.params.sight_range = 16.0f;
    C_airplane plane;
    plane.params.taxi_speed = 4.0f;
    for (int kind = 0; kind < 2; ++kind) {
      Bytes b = kind == 0 ? dog.ChunkBytes() : plane.ChunkBytes();
      b.insert(b.begin(), static_cast<uint8_t>(kind));
      const std::string name = kind == 0 ? "dog" : "airplane";
      Seed("world_object_chunks", name, b);
      Seed("world_object_chunks", name + "_cut", Bytes(b.begin(), b.begin() + 23));
    }
  }
  // The attendant's chunk behind its kind byte (2), whole and cut inside a
  // sound id.
  {
    C_pumper pumper;
    pumper.number = 1;
    Bytes b = pumper.ChunkBytes();
    b.insert(b.begin(), 2);
    Seed("world_object_chunks", "pumper", b);
    Seed("world_object_chunks", "pumper_cut", Bytes(b.begin(), b.begin() + 30));
  }

  // A vehicle blob with a lamp, two parts (the second dented at two
  // vertices), two seat entries and four wheels (docs/vehicle-save-state.md).
  {
    C_vehicle vehicle;
    ByteWriter head;
    vehicle.SaveState(head);
    Bytes state = head.Take();
    ByteWriter tail;
    tail.U32(0x1F6CCF29);
    tail.U32(0);
    tail.F32(100.0f);
    for (uint32_t a : {0u, 2u}) {
      tail.U32(0x500B0707 ^ a);
      tail.U16(0);
      tail.F32(50.0f);
      tail.U32(a);
      tail.U32(0);
      for (uint32_t n = 0; n < a; ++n) tail.U32(n << 18 | 5u << 12 | 62u << 6 | 31u);
    }
    for (int seat = 0; seat < 2; ++seat) {
      tail.F32(80.0f);
      tail.U32(seat == 0 ? 1 : 0);
      tail.F32(0.5f);
      tail.F32(1.0f);
      tail.U16(2);
    }
    for (int wheel = 0; wheel < 4; ++wheel) {
      for (int f = 0; f < 22; ++f) tail.F32(f == 15 ? 0.0f : 0.25f);
      tail.U32(0x8);
      tail.F32(0.0f);
      tail.F32(100.0f);
    }
    state.insert(state.end(), tail.Data().begin(), tail.Data().end());
    const uint32_t words[] = {static_cast<uint32_t>(state.size()), 1, 2, 2, 4};
    const size_t at[] = {4, 352, 356, 360, 364};
    for (int i = 0; i < 5; ++i)
      for (int k = 0; k < 4; ++k) state[at[i] + k] = static_cast<uint8_t>(words[i] >> (8 * k));
    Seed("vehicle_state", "lamp_parts_seats_wheels", state);
  }
  // The blob of a car on the fuzz targets' model, its bumper dented.
  {
    Y3D_model* model = fuzz::MakeCarModel();
    auto* car = new C_car;
    if (car->SetFrame(model) && !car->vehicle.damage.deform_parts.empty()) {
      const S_deform_part& bumper = car->vehicle.damage.deform_parts.back();
      if (Y3D_mesh* mesh = bumper.mesh ? bumper.mesh->GetMesh(0) : nullptr) {
        if (S_y3d_vertex* v = mesh->LockVertices()) v[1].pos += S_vector(0.1f, 0, 0.3f);
        mesh->UnlockVertices();
      }
      ByteWriter out;
      car->SaveToBuffer(out);
      Seed("car_blob", "dented_bumper", out.Take());
    }
    car->Release();
    model->Release();
  }
}

// Sounds as the data tool writes them: mono and stereo 16-bit PCM.
void SoundSeeds() {
  std::vector<int16_t> samples;
  for (int i = 0; i < 64; ++i) samples.push_back(static_cast<int16_t>((i * 977) % 20000 - 10000));
  Seed("sound_file", "mono", WriteWavBytes(8000, 1, samples));
  Seed("sound_file", "stereo", WriteWavBytes(44100, 2, samples));
}

// ---- racing: tables, record files and replays ----
void RaceSeeds() {
  CircuitTable circuits;
  for (const char* m : {"race01", "race02"}) {
    auto c = std::make_unique<S_circuit>();
    c->name = std::string("Circuit ") + m;
    c->mission = m;
    c->default_opponents = 3;
    circuits.push_back(std::move(c));
  }
  ChampionshipTable championships;
  auto ch = std::make_unique<S_championship>();
  ch->opponents = {{11, 1}, {12, 2}};
  ch->opponent_count = 2;
  for (auto& c : circuits) {
    ch->rounds.push_back(std::make_unique<S_round>());
    ch->rounds.back()->circuit = c.get();
  }
  championships.push_back(std::move(ch));
  ByteWriter tables;
  for (const auto& c : circuits) SerializeCircuit(*c, tables);
  Seed("race_tables", "circuits", tables.Data());
  ByteWriter chs;
  SerializeChampionship(*championships[0], circuits, chs);
  Seed("race_tables", "championship", chs.Data());

  auto time = std::make_shared<S_time_record>();
  time->name = "Nilo Varga";
  time->time_ms = 61234;
  circuits[0]->best_laps = {time, time};
  championships[0]->rounds[1]->results = {time};
  championships[0]->state = kRaceStateOpen;
  championships[0]->rounds[0]->state = kRaceStateDone;
  championships[0]->rounds[0]->places = {1, 2, 3};
  Seed("race_records", "lap_times", SerializeLapTimes(circuits));
  Seed("race_records", "round_times", SerializeRoundTimes(championships));
  Seed("race_records", "progress", SerializeProgress(championships));

  C_race_replay replay;
  replay.SetReplayMode(true, false);
  for (int32_t dt : {16, 33, 200, 20}) replay.ReplayFrame(dt);
  for (uint32_t s : {8u, 44u, 80u}) {
    ByteWriter setup;
    setup.U32(3);
    setup.U32(3);
    for (uint32_t i = 8; i < s; i += 4) setup.U32(i == 8 || i == 44 ? 100 + i : 58);
    Seed("race_replay", "setup_" + std::to_string(s), replay.Serialize(setup.Data()));
  }
}

// ---- lap segments: a circuit's racing lines as the race end writes them
// (edge lines of 19 points), a file of one segment in one row, and the same
// with 11 points and with none.
void LapSegmentSeeds() {
  std::vector<S_vector> a, b;
  for (int j = 0; j < 19; ++j) {
    a.push_back(S_vector(0.0f, 0.0f, 10.0f * static_cast<float>(j)));
    b.push_back(S_vector(12.0f, 0.0f, 10.0f * static_cast<float>(j)));
  }
  LapSegmentRows rows;
  for (LapSegmentRow& row : rows) BuildLapSegmentRow(a, b, row);
  rows[0][1]->time = 5200;
  Seed("lap_segments", "default", SerializeLapSegments(rows));
  for (uint32_t c : {3u, 11u, 0u}) {
    ByteWriter one;
    one.U32(kLapSegmentFileVersion);
    one.U32(1);
    one.U32(c);
    one.S32(-1);
    for (uint32_t i = 0; i < 4 * c; ++i) one.F32(static_cast<float>(i));
    for (uint32_t r = 1; r < kLapSegmentRowCount; ++r) one.U32(0);
    Seed("lap_segments", "one_segment_" + std::to_string(c), one.Data());
  }
  // A race camera's 24-byte record, and one cut to 20 bytes.
  ByteWriter camera;
  camera.U32(0);
  camera.F32(70.0f);
  camera.F32(70.0f);
  camera.F32(1.0f);
  camera.S32(3);
  camera.S32(7);
  Seed("race_camera_chunk", "record", camera.Data());
  Seed("race_camera_chunk", "cut",
       Bytes(camera.Data().begin(), camera.Data().begin() + 20));
}
// ---- end of lap segments

void WriterSeeds(const fs::path& source) {
  RaceSeeds();
  LapSegmentSeeds();
  TextureSeeds();
  PngSeeds();
  TableSeeds();
  SoundSeeds();
  {
    std::vector<std::array<uint8_t, 6>> mouth;
    for (uint8_t k = 0; k < 12; ++k)
      mouth.push_back({static_cast<uint8_t>(20 * k), 128, 40, 30, 255, 90});
    Seed("lip_sync", "twelve", WriteLipSyncTable(mouth));
  }
  Bytes demo;
  if (ReadHostFile(source / "tools" / "demo_input.txt", demo)) Seed("input_script", "demo", demo);
  Seed("input_script", "devices",
       Text("default ms=20\ndevice name=\"Wheel\" type=6 axes=3 buttons=8 hats=1 ff=1 slots=2 "
            "axisflags=1,4,4 axisnames=\"Wheel|Gas|Brake\" busy=0\n"
            "frame ms=200 key=ENTER hold=LSHIFT,UP mouse=5,-3 wheel=1 buttons=1 pos=400,300 "
            "repeat=3 joy0.axis1=0.5 joy0.button3=1 joy0.buttons=0x5 joy0.hat0=1.57\n"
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

  // A difference file with every chunk kind and frame tail.
  C_diff_writer diff;
  S_diff_frame lamp;
  lamp.kind = 2;
  lamp.name = "DiffLamp";
  lamp.parent = "Spot";
  S_diff_light light;
  light.sectors = {"Hall"};
  diff.Light(lamp, light);
  S_diff_frame hum = lamp;
  hum.kind = 4;
  hum.name = "DiffHum";
  S_diff_sound sound;
  sound.file = "hum.wav";
  diff.Sound(hum, sound);
  S_diff_frame seat = lamp;
  seat.kind = 6;
  seat.name = "DiffSeat";
  diff.Frame(seat);
  diff.FrameActor(kActorPlain);
  diff.SceneActor(kActorPlain, "Spot");
  diff.Programs({{"DiffProg", "END\n"}});
  Seed("mission_diff", "every_chunk", diff.Take());
  Seed("chunk_file", "road", road_bytes.Data());

  // A turning track: samples with directions, the length past its samples.
  S_track turn;
  turn.length = 1200;
  turn.interval = 250;
  for (int i = 0; i < 5; ++i) {
    turn.positions.push_back(S_vector(0.1f * i, 0, 0.5f * i));
    turn.directions.push_back(S_vector(i < 4 ? 0.0f : 1.0f, 0, i < 4 ? 1.0f : 0.0f));
  }
  turn.start = turn.positions.front();
  turn.end = turn.positions.back();
  ByteWriter turn_bytes;
  SerializeTrack(turn_bytes, turn);
  Seed("track", "turn", turn_bytes.Data());

  // A recording with every block: tracks for the fuzz target's actor and
  // without actor, keys, warp, portraits, events, speech, subtitles, morphs.
  S_recording cut;
  cut.anims.push_back({0, "talk.y3d"});
  for (const char* frame : {"act", "<none>"}) {
    S_rep_track t;
    t.actor_frame = frame;
    t.track_name = cut.tracks.empty() ? "act0" : "act1";
    t.actor_type = kActorPlain;
    for (int32_t ms : {0, 400, 900}) {
      S_rec_pose p;
      p.time = ms;
      p.pos = S_vector(0.01f * ms, 0, 0);
      p.flags = ms == 400 ? kRecHold : 0;
      AppendRepPose(t, p);
      t.end_time = ms;
    }
    cut.tracks.push_back(std::move(t));
  }
  for (uint32_t ms : {0u, 500u, 1000u}) {
    S_rep_camera_key k;
    k.time = ms;
    k.flags = ms == 500 ? 3 : 1;
    k.pos = S_vector(0.001f * ms, 2, -5);
    k.fov = ms == 1000 ? kRepEndFov : 1.0f;
    cut.camera_keys.push_back(k);
    k.pos = S_vector(0, 0, 0);
    cut.target_keys.push_back(k);
  }
  cut.warps = {{0, 0, 1.0f}, {300, 300, 0.5f}};
  cut.portraits = {{100 | kRepPortraitFadeIn | kRepPortraitHasPicture, 0, 200, 1, "face"},
                   {600 | kRepPortraitFadeOut | kRepPortraitFlag, 300, 0, 2, ""}};
  cut.script_events = {{0, "cut_start"}};
  cut.frame_events = {{100, 1, "act"}, {200, 0, "act"}};
  cut.speech = {{0, 1, 1, "act"}, {50, 1, -1, "act"}};
  cut.subtitles = {{0, 1000, 1}, {800, 0, 0}};
  cut.morphs = {{100, 200, "act", {0, 1, 0, 2}}};
  Seed("recording", "every_block", SerializeRecording(cut));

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
    if (!actor && type == kActorGrenade) actor = new C_grenade;
    if (!actor) continue;
    // As the target gives them: persons a model, trains any model, other
    // kinds a plain frame.
    Y3D_frame* frame = AsHuman(actor)     ? fuzz::MakePersonModel()
                       : AsRailway(actor) ? Y3DNewFrame(Y3DFRAME_MODEL)
                                          : Y3DNewFrame(Y3DFRAME_DUMMY);
    if (!AsHuman(actor)) frame->SetName("seed");
    ByteWriter blob;
    blob.U8(static_cast<uint8_t>(type));
    if (actor->SetFrame(frame) && actor->SaveToBuffer(blob))
      Seed("actor_blob", "type" + std::to_string(type), blob.Data());
    actor->Release();
    frame->Release();
  }

  // A train's scene block (whole and cut after the wagon count) and its save
  // blob standing on the rail line the blob target builds (node 2).
  {
    C_railway train;
    train.params = {2, 8.0f, 17.0f, 12.5f, 3.0f, 10000.0f};
    ByteWriter block;
    block.U8(0);
    block.S32(2);
    for (float f : {17.0f, 8.0f, 12.5f, 3.0f, 10000.0f}) block.F32(f);
    Seed("railway_chunk", "defaults", block.Data());
    Seed("railway_chunk", "wagons_only", Bytes(block.Data().begin(), block.Data().begin() + 5));
    Y3D_frame* frame = Y3DNewFrame(Y3DFRAME_MODEL);
    frame->SetName("seed");
    ByteWriter blob;
    if (train.SetFrame(frame)) {
      train.pos = S_vector(0, 0, 36);
      train.drive.speed = 10.0f;
      train.track.trail = {2};
      if (train.SaveToBuffer(blob)) Seed("railway_blob", "driving", blob.Data());
      // The line manager's blob for the one line its target finds: the line
      // free, and the line holding the pool's first tram on node 2.
      C_rail_line_manager manager;
      manager.SetFrame(frame);
      for (const bool held : {false, true}) {
        ByteWriter m;
        if (!manager.C_actor::SaveToBuffer(m)) continue;
        m.U8(kLineManagerSaveVersion);
        m.U32(1200);
        m.U16(1);
        m.S16(held ? 0 : -1);
        m.U32(held ? 3400 : 0);
        if (held) train.WriteTrainBlock(m);
        Seed("line_manager_blob", held ? "held" : "free", m.Data());
      }
    }
    frame->Release();
  }

  // A train model's markers: two entries, a row, a floor box, two door
  // leaves, a pane, lamps; and the markers that are ignored.
  {
    const std::string markers =
        "RAIL_ENTRY1_S\nRAIL_ENTRY1_E\nRAIL_ENTRY2_E\nRAIL_ENTRY2_S\nRAIL_ROW1_S\nRAIL_ROW1_E\n"
        "RAIL_COLL\nvRAIL_DOOR1_R\nvRAIL_DOOR1_L\nv[DEFORM GLASS]\nRAIL_LIGHT_ON\nRAIL_PROJECTOR";
    Seed("rail_markers", "tram", Bytes(markers.begin(), markers.end()));
    const std::string odd = "RAIL_ENTRY_1_S\nRAIL_ROW3_X\nrail_coll\nRAIL_ROW4_S\nRAIL_ROW4_S\nRAIL_DOOR";
    Seed("rail_markers", "odd", Bytes(odd.begin(), odd.end()));
  }

  // The player's blob alone, as the mission's player loads it.
  if (C_actor* actor = g_game->CreateActor(kActorPlayer)) {
    Y3D_frame* frame = fuzz::MakePersonModel();
    ByteWriter blob;
    if (actor->SetFrame(frame) && actor->SaveToBuffer(blob))
      Seed("player_blob", "player", blob.Data());
    actor->Release();
    frame->Release();
  }

  // An enemy's blob with a remembered actor, an avoided link and a queued
  // wait and fire, as a save game's enemy loads it.
  if (C_enemy* enemy = AsEnemy(g_game->CreateActor(kActorEnemy))) {
    Y3D_frame* frame = fuzz::MakePersonModel();
    ByteWriter blob;
    if (enemy->SetFrame(frame)) {
      enemy->perception.memory.entries.push_back(S_ai_memory_entry{});
      enemy->obstacles.avoid.push_back({1, 2, 0, 5000});
      C_action_queue& q = enemy->actions;
      q.PushMain(q.NewWaitAction(9000, 0, 0));
      q.PushSide(q.NewFireAction(nullptr, -1.0f, 0, q.Top()->id));
      if (enemy->SaveToBuffer(blob)) Seed("enemy_blob", "queue", blob.Data());
      q.Clear(true);
      blob = ByteWriter();
      if (enemy->SaveToBuffer(blob)) Seed("enemy_blob", "empty", blob.Data());
      // The dialect's locked fight and its hold on the hostile state, and the
      // phase of a train command, with a firearm in the weapon block.
      enemy->SetReactionOverride(3, 6, 5.0f, true, 0);
      enemy->SetReactionOverride(2, 2, 1100000.0f, false, 0);
      enemy->body_pose.move_words[0] = 2;
      enemy->body_pose.move_point = S_vector(4.0f, 0.0f, 6.0f);
      enemy->arms.armed = 1;
      blob = ByteWriter();
      if (enemy->SaveToBuffer(blob)) Seed("enemy_blob", "dialect", blob.Data());
    }
    enemy->Release();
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
    if (!actor && type == kActorGrenade) actor = new C_grenade;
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
  {
    // A carried inventory: hand, belt, coat, two pockets, in a car.
    C_inventory inv;
    inv.hand.item = 2;
    inv.hand.ammo = 8;
    inv.belt[0].item = 3;
    inv.coat.item = 2;
    inv.pockets[0].item = 3;
    inv.pockets[1].item = 1;
    inv.pocket_count = 2;
    inv.in_car = 1;
    ByteWriter block;
    inv.Save(block);
    Seed("inventory_save", "carried", block.Data());
  }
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
