// The data set being built: every file of it in memory, checked against the
// rest of the description, then placed into the archives and written. One
// source file per area fills it: tables.cpp (tables, texts), models.cpp
// (models), scripts.cpp (script files, patch files), missions.cpp (missions and
// their scenes), scene_objects.cpp (scene object files), road_graph.cpp (road
// graphs), walk_graph.cpp (walk graphs), ai_clusters.cpp (AI clusters),
// collision_tree.cpp (collision trees), fonts.cpp (fonts, language records), media.cpp
// (textures), hud_pictures.cpp (the HUD's pictures and maps), differences.cpp (difference files), morph_groups.cpp (morph groups), city_cache.cpp
// (city caches), sounds.cpp (sound files), car_tables.cpp (tyres.bin, vehicles.bin), effects.cpp
// (effects.tbl, effects.bin), animations.cpp (animation sets), tracks.cpp (motion tracks),
// menus.cpp (menus), city.cpp (a mission's city) and archives.cpp (archives, placing and writing).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/navigation/road_graph.h"

#include "game/shell/game_startup.h"
#include "platform/vorpak_writer.h"
#include "tools/make_sample_data/description.h"

namespace sample_data {

inline constexpr char kMenuMission[] = "00menu";

struct S_archive {
  std::string name;
  S_archive_key key;
  std::vector<std::string>
      holds;  // lower-case files or folders (a folder holds what lies below it)
  std::vector<vorpak_writer::Entry> entries;
};

struct S_logo {
  std::string name;
  uint32_t length_ms;
  uint16_t width, height;
};

struct S_mission_summary {
  std::string name;
  size_t actors = 0, programs = 0;
  std::set<std::string> program_names;  // lower case
};

// A script patch's target, checked once every mission is read.
struct S_patch_target {
  std::string mission, program, where;
};

class C_data_set {
public:
  explicit C_data_set(const std::filesystem::path& description) : desc_(description) {}

  void Build();
  void Write(const std::filesystem::path& program_folder) const;
  std::string Summary() const;

private:
  void TopLevel(const S_source& src, bool in_dataset);
  void Archive(const S_source& src, const S_y3d_node& n);
  void Table(const S_source& src, const S_y3d_node& n);
  void Texts(const S_source& src, const S_y3d_node& n);
  void Model(const S_source& src, const S_y3d_node& n);
  void PatchFile(const S_source& src, const S_y3d_node& n);
  // "taxipassenger": the taxi passenger's script definition (scripts.cpp).
  void TaxiPassenger(const S_source& src, const S_y3d_node& n);
  void Font(const S_source& src, const S_y3d_node& n);
  void LanguageRecord(const S_source& src, const S_y3d_node& n);
  void Texture(const S_source& src, const S_y3d_node& n);
  // "hudpicture" and "mappicture": the HUD's pictures and the maps drawn from
  // a mission's scene (hud_pictures.cpp).
  void HudPicture(const S_source& src, const S_y3d_node& n);
  void MapPicture(const S_source& src, const S_y3d_node& n);
  void Sound(const S_source& src, const S_y3d_node& n);
  // "lipsync": a line's mouth table (sounds.cpp).
  void LipSync(const S_source& src, const S_y3d_node& n);
  void Tyres(const S_source& src, const S_y3d_node& n);
  void SoundTable(const S_source& src, const S_y3d_node& n);
  // "effects { ... }": tables\effects.tbl (effects.cpp).
  void EffectTable(const S_source& src, const S_y3d_node& n);
  // The "effect" statements of a mission as its effects.bin (effects.cpp).
  std::vector<uint8_t> MissionEffects(const S_source& ms,
                                      const std::vector<const S_y3d_node*>& statements,
                                      const std::set<std::string>& frames) const;
  void Vehicles(const S_source& src, const S_y3d_node& n);
  // "steamboats { route { point ... } ... }": tables\parnik.def (tables.cpp).
  void Steamboats(const S_source& src, const S_y3d_node& n);
  void Animation(const S_source& src, const S_y3d_node& n);
  void Motion(const S_source& src, const S_y3d_node& n);
  // "recording": records\<name>.rep (recordings.cpp).
  void Recording(const S_source& src, const S_y3d_node& n);
  void Menu(const S_source& src, const S_y3d_node& n);
  void Mission(const S_source& src, const S_y3d_node& n);
  // The mission's "scene { ... }" made into scene.y3d; names gets its frames.
  void MissionScene(const S_source& ms, const std::string& out, std::set<std::string>& names);
  // The rest of mission.txt made into the scene object file (and road.bin);
  // names gets the frames it makes.
  std::vector<uint8_t> SceneObjects(const S_source& ms, const std::string& folder,
                                    const std::string& out, std::set<std::string>& names,
                                    S_mission_summary& summary);
  // Adds a file of the data set; a name given twice is an error.
  void AddFile(const std::string& name, std::vector<uint8_t> bytes, const std::string& where);
  void Place();

  C_description desc_;
  std::string language_;
  std::vector<S_archive> archives_;
  std::vector<S_logo> logos_;
  size_t sounds_ = 0;
  std::map<std::string, std::pair<std::string, std::vector<uint8_t>>>
      files_;  // lower name -> name, bytes
  std::set<std::string> included_;
  std::set<std::string> models_;
  // Each texture's colour before its patterns, by lower-case name (the maps
  // colour a material by its texture).
  std::map<std::string, uint32_t> texture_colours_;
  // Each model's statements by lower-case name, for models made as copies.
  std::map<std::string, std::vector<S_y3d_node>> model_bodies_;
  std::set<std::string> text_languages_;
  std::set<int> fonts_;
  std::vector<S_mission_summary> missions_;
  std::vector<S_patch_target> patch_targets_;
  std::vector<std::string> effect_types_;  // names in table order
};

// ---- helpers shared by the areas ----

// Copies statements into a document, making a box mesh of every
// "boxmesh x0 y0 z0 x1 y1 z1 "material"" statement (models.cpp).
void CopyY3d(const S_source& src, const std::vector<S_y3d_node>& from, std::vector<S_y3d_node>& to);
// The names of the frames the statements make (models.cpp).
void FrameNames(const std::vector<S_y3d_node>& nodes, std::set<std::string>& out);
// The text of a script file; every line must compile (scripts.cpp), an AI
// person's (enemy) with the person's own commands too.
std::string ScriptText(const C_description& desc, const std::string& file,
                       const std::string& where, bool enemy = false);
// The road graph of a "road { ... }" statement as road.bin (road_graph.cpp).
std::vector<uint8_t> RoadGraph(const S_source& src, const S_y3d_node& n);
// The traffic manager's parameter block of a "traffic "frame" { ... }"
// statement; the lanes of a road's "lanes ..." statement, and their copy into
// a link (traffic_params.cpp).
std::vector<uint8_t> TrafficParams(const S_source& src, const S_y3d_node& n);
void RoadLanes(const S_source& src, const S_y3d_node& n, S_road_link& lanes);
void ApplyRoadLanes(const S_road_link& lanes, S_road_link& link);
// The parameter block of a pedestrian population's "pedestrians "frame" {
// ... }" statement (pedestrian_params.cpp).
std::vector<uint8_t> PedestrianParams(const S_source& src, const S_y3d_node& n);
// The walk graph of a "walk { ... }" statement as check.bin; indices gets the
// index of each named node (walk_graph.cpp).
std::vector<uint8_t> WalkGraph(const S_source& src, const S_y3d_node& n,
                               std::map<std::string, uint32_t>& indices);
// The AI clusters of a "clusters { ... }" statement as clusters.seg, naming
// nodes of the mission's walk graph and its frames (ai_clusters.cpp).
std::vector<uint8_t> AiClusters(const S_source& src, const S_y3d_node& n,
                                const std::map<std::string, uint32_t>& nodes,
                                const std::set<std::string>& frames);
// The collision tree of a "collision CELL GRID { ... }" statement as tree.klz;
// boxes may name frames of the mission (collision_tree.cpp).
// The city cache of a "cache { sector ... }" statement as cache.bin: sectors
// on frames of the mission holding models of the data set (city_cache.cpp).
std::vector<uint8_t> CityCache(const S_source& src, const S_y3d_node& n,
                               const std::set<std::string>& frames,
                               const std::set<std::string>& models);
// The morph groups of a "morph { group { ... } ... }" statement as rmorf.bin,
// naming morph visuals of the mission's scene (morph_groups.cpp).
std::vector<uint8_t> MorphGroups(const S_source& src, const S_y3d_node& n,
                                 const std::vector<S_y3d_node>& scene);
// A "difference "name.chg" { ... }" statement as the file "diff/<name>"
// (file_name gets the name):
// frames named after the mission's (names) and its models, actors on frames
// that carry none (actor_frames: those that do), programs from script files of
// the mission's folder (differences.cpp).
std::vector<uint8_t> DifferenceFile(const S_source& src, const S_y3d_node& n,
                                    const C_description& desc, const std::string& folder,
                                    const std::set<std::string>& models,
                                    std::set<std::string> names, std::set<std::string> actor_frames,
                                    std::string& file_name);
std::vector<uint8_t> CollisionTree(const S_source& src, const S_y3d_node& n,
                                   const std::set<std::string>& frames);
// A mission's "city "file"" statement, the city described in that file of the
// mission's folder, expanded into the mission's own statements: frames where
// the statement stands, the rest into its scene, collision, road, walk, cache
// and clusters blocks (city.cpp).
void ExpandCity(const C_description& desc, const std::string& folder, S_source& ms);

}  // namespace sample_data
