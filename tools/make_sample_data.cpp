// Writes the sample data set into a program folder from its description.
//
//   make_sample_data DESCRIPTION_FOLDER PROGRAM_FOLDER
//
// The description (tools/sample_data, described in docs/sample-data.md) is a
// folder of text files: dataset.txt names the archives with their keys, the
// language, the logo clips, the files it includes (tables, texts, models,
// script patches) and the missions, each a folder with mission.txt and its
// script files. Everything is built and checked in memory first; only a
// description that passes every check is written: the archives (atomically),
// the logo clips, and the archive keys into the settings store below the
// program folder (value "VX3D_keys" beside the settings record).
//
// Exit codes: 0 written, 1 bad description or a failed write (message on
// standard error), 2 bad command line.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/framework/actor.h"
#include "game/framework/car_index.h"
#include "game/framework/chunk_writer.h"
#include "game/framework/item_tables.h"
#include "game/framework/setup_record.h"
#include "game/framework/table_writer.h"
#include "game/framework/text_db.h"
#include "game/navigation/road_graph.h"
#include "game/script/program.h"
#include "game/script/script_patch.h"
#include "game/shell/game_startup.h"
#include "game/world/game.h"
#include "platform/debug_print.h"
#include "platform/media_file.h"
#include "platform/settings_store.h"
#include "platform/vorpak_writer.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_loader.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_writer.h"

namespace fs = std::filesystem;

namespace {

// Description files are small; anything larger is a mistake.
constexpr uintmax_t kMaxDescriptionFile = 4u << 20;
// Mission names are compared with this one exactly, letter case included, so a mission spelled
// "00Menu" does not satisfy the check in Build().
constexpr const char kMenuMission[] = "00menu";

// A failure with its place ("missions/freeride/mission.txt line 12: ...") ends
// the tool. Nothing is written before the whole description has passed.
[[noreturn]] void Fail(const std::string& text) {
  // std::exit() does not unwind the stack, so destructors of the callers' locals do not run. Code
  // that must release something has to do so before it calls Fail() or C_args::Bad().
  std::fprintf(stderr, "make_sample_data: %s\n", text.c_str());
  std::exit(1);
}

// ---- reading description files ----

// One description file parsed into the statement tree of the .y3d syntax
// (keyword, values, optional { block }), so every file shares one grammar.
struct S_source {
  // Kept as given in the description, because Where() puts it at the front of each message it
  // makes.
  std::string path;  // relative to the description folder, for messages
  S_y3d_doc doc;
};

// Turns relative names into text or statement trees. A failure ends the tool inside these methods,
// so callers use the result without checking it.
class C_description {
public:
  explicit C_description(fs::path root) : root_(std::move(root)) {}

  // Returns the file's bytes unchanged. An empty file gives an empty text here, and it is up to
  // the caller whether that is an error.
  std::string ReadText(const std::string& relative) const {
    // Description files name each other inside the description folder only.
    const fs::path rel(relative);
    // The test goes by path parts, not by characters: "missions/../a.txt" is refused even though
    // it would stay inside the folder, while "a..b.txt" passes because no part of it is exactly
    // "..".
    if (relative.empty() || rel.is_absolute() ||
        std::any_of(rel.begin(), rel.end(), [](const fs::path& part) { return part == ".."; }))
      Fail(relative + ": not a file inside the description folder");
    const fs::path path = root_ / relative;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) Fail(relative + ": no such file");
    // The size is checked before the file is read into memory. The message spells out the limit (4
    // << 20 = 4194304 bytes), so it has to change together with kMaxDescriptionFile.
    if (fs::file_size(path, ec) > kMaxDescriptionFile) Fail(relative + ": larger than 4 MiB");
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in && !in.eof()) Fail(relative + ": cannot be read");
    return text.str();
  }

  // Gives any description file the header the .y3d parser expects, so the files themselves start
  // directly with their statements. The relative name goes into the result for later messages.
  S_source Parse(const std::string& relative) const {
    S_source source{relative, {}};
    // The header shares line 1 with the file's first line, so line numbers
    // stay those of the file.
    const std::string text = "y3d 1 description;" + ReadText(relative);
    if (text.find('\0') != std::string::npos) Fail(relative + ": holds a zero byte");
    std::string error;
    // The parser's own error text is appended after the file name.
    if (Y3D_FAILED(Y3DParseText(text, source.doc, &error))) Fail(relative + " " + error);
    return source;
  }

private:
  fs::path root_;
};

std::string Where(const S_source& src, const S_y3d_node& n) {
  return src.path + " line " + std::to_string(n.line) + ": " + n.key;
}

// Value access with the statement's place in every message.
class C_args {
public:
  // Holds references to the source and the node, so a C_args must not outlive the S_source it was
  // made from.
  C_args(const S_source& src, const S_y3d_node& node) : src_(src), node_(node) {}

  [[noreturn]] void Bad(const std::string& why) const { Fail(Where(src_, node_) + ": " + why); }
  size_t Count() const { return node_.args.size(); }
  // Checks the number of values and whether a block may follow. Passing block = true permits a
  // block but does not demand one: a statement without it then simply has no children.
  void Expect(size_t lo, size_t hi, bool block = false) const {
    if (node_.args.size() < lo || node_.args.size() > hi)
      Bad(lo == hi ? "needs " + std::to_string(lo) + " values"
                   : "needs " + std::to_string(lo) + " to " + std::to_string(hi) + " values");
    if (node_.block && !block) Bad("takes no { block }");
  }
  // Values are counted from 0 in the code and from 1 in the messages. A missing value gets the
  // same message as one of the wrong kind, so an index past the end is caught here as well.
  const std::string& Text(size_t i) const {
    if (i >= node_.args.size() || node_.args[i].kind != S_y3d_value::kString)
      Bad("value " + std::to_string(i + 1) + " must be a quoted text");
    return node_.args[i].text;
  }
  // A word is a value without quotes, such as the kind in "frame dummy "name"". A quoted text in
  // its place is refused.
  const std::string& Word(size_t i) const {
    if (i >= node_.args.size() || node_.args[i].kind != S_y3d_value::kWord)
      Bad("value " + std::to_string(i + 1) + " must be a word");
    return node_.args[i].text;
  }
  // Lets a caller choose between two readings of one value without failing, as the actor statement
  // does with a type number or a kind name.
  bool IsNumber(size_t i) const {
    return i < node_.args.size() && node_.args[i].kind == S_y3d_value::kNumber;
  }
  double Number(size_t i) const {
    if (!IsNumber(i)) Bad("value " + std::to_string(i + 1) + " must be a number");
    return node_.args[i].number;
  }
  float Float(size_t i) const {
    const double v = Number(i);
    // The bound lies just below the largest float (about 3.4e38), so the narrowing cast below
    // cannot overflow. Infinities and NaN are refused by the same test.
    if (!std::isfinite(v) || std::fabs(v) > 3.0e38)
      Bad("value " + std::to_string(i + 1) + " is out of range");
    return static_cast<float>(v);
  }
  // Both bounds are included. With 0 to 99, the values 0 and 99 pass, and 2.5 fails because its
  // floor is 2.
  int64_t Whole(size_t i, int64_t lo, int64_t hi) const {
    const double v = Number(i);
    // NaN fails the first comparison because it is unequal to everything, and an infinity fails
    // one of the range tests, so the cast to int64_t is reached with a value it can hold.
    if (v != std::floor(v) || v < static_cast<double>(lo) || v > static_cast<double>(hi))
      Bad("value " + std::to_string(i + 1) + " must be a whole number from " + std::to_string(lo) +
          " to " + std::to_string(hi));
    return static_cast<int64_t>(v);
  }
  // Accepts signed and unsigned spellings of the same 32 bits: -1 and 4294967295 both give
  // 0xFFFFFFFF. Anything below INT32_MIN or above UINT32_MAX is refused.
  uint32_t U32(size_t i) const { return static_cast<uint32_t>(Whole(i, INT32_MIN, UINT32_MAX)); }

private:
  const S_source& src_;
  const S_y3d_node& node_;
};

// A name for a file inside the data set: the relative form the archives hold.
std::string GameName(std::string name) {
  // Changes the separators and keeps the letter case, so the spelling of the description survives
  // into the archive entry.
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

// The form in which names are compared: "Models\Car.Y3D" becomes "models/car.y3d". Only the ASCII
// letters A to Z change, so the result does not depend on the locale, and other bytes stay as they
// are.
std::string LowerName(std::string name) {
  name = GameName(std::move(name));
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return name;
}

// Names the data set makes files of: letters, digits, '_' and '-'.
bool IsPlainName(const std::string& name) {
  // These names get a folder and an extension added, so dots and slashes are left out on purpose:
  // a name cannot then lead to another folder. 31 characters pass, 32 do not.
  if (name.empty() || name.size() > 31) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
          c == '-'))
      return false;
  return true;
}

// ---- the data set being built ----

struct S_archive {
  // As spelled in the description. Lookups go through LowerName(), and the file on disk gets the
  // lower-case name.
  std::string name;
  S_archive_key key;
  std::vector<std::string>
      holds;  // lower-case files or folders (a folder holds what lies below it)
  // Empty until Place() hands out the finished files.
  std::vector<vorpak_writer::Entry> entries;
};

// A logo clip is written beside the archives as NAME.avi and is not an entry of an archive.
struct S_logo {
  std::string name;
  uint32_t length_ms;
  uint16_t width, height;
};

struct S_mission_summary {
  std::string name;
  size_t actors = 0, programs = 0;
  // Kept so that Build() can check the targets of script patches after the missions are read.
  std::set<std::string> program_names;  // lower case
};

// A script patch's target, checked once every mission is read.
struct S_patch_target {
  // The place is stored as finished text, because the source tree it came from is gone by the time
  // the target is checked.
  std::string mission, program, where;
};

// Collects the whole data set in memory. Build() must run first: it reads the statements, gathers
// the produced files in files_ and ends by sorting them into the archives. Write() and Summary()
// then read that state without changing it.
class C_data_set {
public:
  explicit C_data_set(const fs::path& description) : desc_(description) {}

  void Build();
  void Write(const fs::path& program_folder) const;
  std::string Summary() const;

private:
  // Handles the statements of dataset.txt and of the files it includes. in_dataset is false for an
  // included file, which then may not use the statements that belong to dataset.txt.
  void TopLevel(const S_source& src, bool in_dataset);
  void Archive(const S_source& src, const S_y3d_node& n);
  void Table(const S_source& src, const S_y3d_node& n);
  void Texts(const S_source& src, const S_y3d_node& n);
  void Model(const S_source& src, const S_y3d_node& n);
  void PatchFile(const S_source& src, const S_y3d_node& n);
  void Mission(const S_source& src, const S_y3d_node& n);
  // Adds a file of the data set; a name given twice is an error.
  void AddFile(const std::string& name, std::vector<uint8_t> bytes, const std::string& where);
  // Gives each file of files_ to one archive. It has to run after the last AddFile(), since a file
  // added later would reach no archive.
  void Place();

  C_description desc_;
  std::string language_;
  std::vector<S_archive> archives_;
  std::vector<S_logo> logos_;
  // Keyed by the lower-case name, so two spellings of one name collide. The value keeps the
  // spelling that goes into the archive.
  std::map<std::string, std::pair<std::string, std::vector<uint8_t>>>
      files_;  // lower name -> name, bytes
  // File names exactly as the include statements give them, with dataset.txt itself entered first.
  std::set<std::string> included_;
  // Lower-case names of the models made so far. A mission sees only these, so a model must come
  // before the mission that uses it.
  std::set<std::string> models_;
  std::set<std::string> text_languages_;
  std::vector<S_mission_summary> missions_;
  std::vector<S_patch_target> patch_targets_;
};

void C_data_set::AddFile(const std::string& name, std::vector<uint8_t> bytes,
                         const std::string& where) {
  // Two statements that would make "models/Car.y3d" and "models/car.y3d" meet here under one key,
  // and the second ends the tool instead of replacing the first.
  const std::string key = LowerName(name);
  if (files_.count(key)) Fail(where + ": the file " + name + " is made twice");
  files_[key] = {GameName(name), std::move(bytes)};
}

void C_data_set::Build() {
  const S_source src = desc_.Parse("dataset.txt");
  // Entered before reading starts, so that dataset.txt cannot include itself.
  included_.insert("dataset.txt");
  TopLevel(src, true);
  if (language_.empty()) Fail("dataset.txt: no language");
  // An exact comparison: texts given for "EN" do not serve the language "en".
  if (!text_languages_.count(language_))
    Fail("dataset.txt: no texts of the language \"" + language_ + "\"");
  // Of the known archives, only the one at kOptionalArchive may be left out of the description.
  for (int i = 0; i < kArchiveCount; ++i) {
    if (i == kOptionalArchive) continue;
    const bool found = std::any_of(archives_.begin(), archives_.end(), [&](const S_archive& a) {
      return LowerName(a.name) == kArchiveNames[i];
    });
    if (!found) Fail(std::string("dataset.txt: the archive ") + kArchiveNames[i] + " is missing");
  }
  if (std::none_of(missions_.begin(), missions_.end(),
                   [](const S_mission_summary& m) { return m.name == kMenuMission; }))
    Fail(std::string("dataset.txt: the menu mission ") + kMenuMission + " is missing");
  // A patch that names no program of the data set would never apply.
  for (const S_patch_target& t : patch_targets_) {
    auto m = std::find_if(missions_.begin(), missions_.end(), [&](const S_mission_summary& s) {
      return LowerName(s.name) == LowerName(t.mission);
    });
    if (m == missions_.end())
      Fail(t.where + ": names no mission of the data set: \"" + t.mission + "\"");
    if (!m->program_names.count(LowerName(t.program)))
      Fail(t.where + ": names no program of " + m->name + ": \"" + t.program + "\"");
  }
  // The language code becomes the content of both version files, two bytes without a closing zero
  // or line end.
  const std::vector<uint8_t> code(language_.begin(), language_.end());
  AddFile(kMasterVersionFile, code, "dataset.txt");
  AddFile(kPatchVersionFile, code, "dataset.txt");
  // Comes last because the two version files above need an archive too.
  Place();
}

void C_data_set::TopLevel(const S_source& src, bool in_dataset) {
  for (const S_y3d_node& n : src.doc.body) {
    C_args a(src, n);
    // An include is among these, so an included file cannot include another and the recursion
    // below goes one level deep at most.
    const bool dataset_only = n.key == "language" || n.key == "archive" || n.key == "logo" ||
                              n.key == "mission" || n.key == "include";
    if (dataset_only && !in_dataset) a.Bad("belongs in dataset.txt");
    if (n.key == "language") {
      a.Expect(1, 1);
      const std::string& code = a.Text(0);
      // islower() needs the value of an unsigned char, since a negative char other than EOF is
      // undefined for it. The size is tested first, so both indexes exist.
      if (code.size() != 2 || !std::islower(static_cast<unsigned char>(code[0])) ||
          !std::islower(static_cast<unsigned char>(code[1])))
        a.Bad("needs a code of two lower-case letters");
      if (!language_.empty()) a.Bad("given twice");
      language_ = code;
    } else if (n.key == "archive") {
      Archive(src, n);
    } else if (n.key == "logo") {
      a.Expect(4, 4);
      // The ranges given to Whole() also protect the casts: at most 4096 fits into 16 bits without
      // loss.
      S_logo logo{a.Text(0), static_cast<uint32_t>(a.Whole(1, 1, kMaxMediaLengthMs)),
                  static_cast<uint16_t>(a.Whole(2, 1, 4096)),
                  static_cast<uint16_t>(a.Whole(3, 1, 4096))};
      if (!IsPlainName(logo.name)) a.Bad("needs a plain name");
      // Compared without regard to case because each name becomes a file name, and two that differ
      // only in case would be one file on some file systems.
      for (const S_logo& other : logos_)
        if (LowerName(other.name) == LowerName(logo.name))
          a.Bad("\"" + logo.name + "\" is given twice");
      logos_.push_back(logo);
    } else if (n.key == "include") {
      a.Expect(1, 1);
      const std::string& file = a.Text(0);
      // insert() reports whether the name was new, so one call does both the check and the entry.
      // It happens before the file is parsed.
      if (!included_.insert(file).second) a.Bad("includes " + file + " a second time");
      TopLevel(desc_.Parse(file), false);
    } else if (n.key == "mission") {
      Mission(src, n);
    } else if (n.key == "table") {
      Table(src, n);
    } else if (n.key == "texts") {
      Texts(src, n);
    } else if (n.key == "model") {
      Model(src, n);
    } else if (n.key == "patchfile") {
      PatchFile(src, n);
    } else {
      a.Bad("is not a statement of the description");
    }
  }
}

void C_data_set::Archive(const S_source& src, const S_y3d_node& n) {
  C_args a(src, n);
  a.Expect(3, 3, true);
  S_archive archive;
  archive.name = a.Text(0);
  const std::string lower = LowerName(archive.name);
  if (std::none_of(std::begin(kArchiveNames), std::end(kArchiveNames),
                   [&](const char* k) { return lower == k; }))
    a.Bad(archive.name + " is not one of the game's archives");
  for (const S_archive& other : archives_)
    if (LowerName(other.name) == lower) a.Bad(archive.name + " is given twice");
  // The two keys go through U32(), so a key may be written as a negative number as well.
  archive.key = {a.U32(1), a.U32(2)};
  for (const S_y3d_node& c : n.children) {
    C_args h(src, c);
    if (c.key != "holds") h.Bad("is not a statement of an archive");
    h.Expect(1, 8);
    for (size_t i = 0; i < h.Count(); ++i) {
      // Brought to the same form as the keys of files_, because Place() compares the two directly.
      // "Models/" is stored as "models", and a lone "/" shrinks to nothing and is refused.
      std::string prefix = LowerName(h.Text(i));
      while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
      if (prefix.empty()) h.Bad("needs a file or folder name");
      // One prefix in two archives would leave Place() with a tie. A folder and something below it
      // may still go to different archives, since their lengths differ.
      for (const S_archive& other : archives_)
        for (const std::string& p : other.holds)
          if (p == prefix) h.Bad(prefix + " is held by " + other.name + " already");
      archive.holds.push_back(prefix);
    }
  }
  archives_.push_back(std::move(archive));
}

// ---- definition tables ----

struct S_field {
  const char* name;
  // Counted in bytes from the start of the record.
  uint32_t offset;
  // The three number kinds take four bytes a value. kText takes the number of bytes in size.
  enum Kind : uint8_t { kU32, kS32, kF32, kText } kind;
  uint32_t size;  // text width, or the number of values
};

struct S_table_kind {
  const char* word;
  const char* file;
  uint32_t record_size;
  std::vector<S_field> fields;
};

// The layouts that Table() follows. A new table needs only a row here, as long as its fields fit
// the four kinds.
const std::vector<S_table_kind>& TableKinds() {
  using F = S_field;
  // Built on the first call and shared afterwards. Fields may overlap: in "carcyclopedia", "words"
  // covers the whole record, so "variants" at 168 is also its word 42 (168 / 4) and
  // "description_text" at 200 its word 50. Where both are given, the statement that comes later
  // decides the value.
  static const std::vector<S_table_kind> kinds = {
      {"items",
       kItemTableFile,
       kItemRecordSize,
       {{"value4", item_field::kValue4, F::kU32, 1},
        {"value8", item_field::kValue8, F::kU32, 1},
        {"value12", item_field::kValue12, F::kU32, 1},
        {"flags", item_field::kFlags, F::kU32, 1},
        {"model", item_field::kModelName, F::kText, item_field::kModelNameWidth},
        {"sound", item_field::kSoundId, F::kU32, 1},
        {"capacity", item_field::kCapacity, F::kU32, 1},
        {"ammo2", item_field::kAmmo2, F::kU32, 1},
        {"actions", item_field::kActionList, F::kU32,
         (kItemRecordSize - item_field::kActionList) / 4}}},
      {"materials",
       kMaterialTableFile,
       kMaterialRecordSize,
       {{"impact_sound", material_field::kImpactSound, F::kS32, 1},
        {"hole_kind", material_field::kHoleKind, F::kS32, 1},
        {"impact_effect", material_field::kImpactEffect, F::kS32, 1},
        {"surface", material_field::kSurfaceValues, F::kU32, material_field::kSurfaceValueCount},
        {"impact_value", material_field::kImpactValue, F::kU32, 1}}},
      {"particles",
       kParticleTableFile,
       kParticleRecordSize,
       {{"name", particle_field::kName, F::kText, particle_field::kNameWidth},
        {"params", particle_field::kParams, F::kF32,
         (kParticleRecordSize - particle_field::kParams) / 4}}},
      {"voices",
       kVoiceTableFile,
       kVoiceRecordSize,
       {{"threshold", 0, F::kU32, 1}, {"sounds", 4, F::kU32, kVoiceColumns - 1}}},
      {"cars",
       kCarIndexFile,
       kCarRecordSize,
       {{"name", 0, F::kText, 32},
        {"wreck", 32, F::kText, 32},
        {"effect", 64, F::kText, 32},
        {"menu_name", 96, F::kText, 32},
        {"group_bits", 128, F::kU32, 1},
        {"unlock_bits", 132, F::kU32, 1},
        {"class_bits", 136, F::kU32, 1},
        {"steal_bits", 140, F::kU32, 1},
        {"take_time", 144, F::kU32, 1},
        {"value148", 148, F::kU32, 1},
        {"param", 152, F::kU32, 1},
        {"value156", 156, F::kU32, 1},
        {"flag_bits", 160, F::kU32, 1},
        {"class_row", 164, F::kU32, 1}}},
      {"players",
       kPlayerIndexFile,
       kPlayerRecordSize,
       {{"name", 0, F::kText, 32}, {"value", 32, F::kU32, 1}}},
      {"carcyclopedia",
       kCarInfoFile,
       kCarInfoRecordSize,
       {{"words", 0, F::kU32, kCarInfoRecordSize / 4},
        {"variants", 168, F::kU32, 1},
        {"info_bits", 176, F::kU32, 1},
        {"variant_values", 180, F::kU32, 5},
        {"description_text", 200, F::kU32, 1}}},
  };
  return kinds;
}

// Turns one table statement into one file: each record block fills a record of fixed size, and the
// records are joined in the order they are written.
void C_data_set::Table(const S_source& src, const S_y3d_node& n) {
  C_args a(src, n);
  a.Expect(1, 1, true);
  const std::string& word = a.Word(0);
  const auto& kinds = TableKinds();
  auto kind = std::find_if(kinds.begin(), kinds.end(),
                           [&](const S_table_kind& k) { return word == k.word; });
  if (kind == kinds.end()) a.Bad("knows no table \"" + word + "\"");
  std::vector<C_record_builder> records;
  for (const S_y3d_node& r : n.children) {
    C_args ra(src, r);
    if (r.key != "record") ra.Bad("is not a statement of a table (record { ... })");
    ra.Expect(0, 0, true);
    // The size comes from the table's row, so an empty record block still takes its full place in
    // the file and keeps the positions of those after it.
    C_record_builder record(kind->record_size);
    for (const S_y3d_node& f : r.children) {
      C_args fa(src, f);
      auto field = std::find_if(kind->fields.begin(), kind->fields.end(),
                                [&](const S_field& d) { return f.key == d.name; });
      if (field == kind->fields.end()) fa.Bad("is not a field of " + word);
      if (field->kind == S_field::kText) {
        fa.Expect(1, 1);
        // In a field of width 32, a text of 32 characters passes and one of 33 is refused.
        if (fa.Text(0).size() > field->size)
          fa.Bad("is longer than " + std::to_string(field->size) + " characters");
        record.Text(field->offset, field->size, fa.Text(0));
        continue;
      }
      // Fewer values than the field holds are allowed. Those that are left out are not written by
      // this statement.
      fa.Expect(1, field->size);
      for (size_t i = 0; i < fa.Count(); ++i) {
        // Values lie four bytes apart. The third value of "variant_values" (offset 180) goes to
        // 180 + 4 * 2 = 188.
        const uint32_t at = field->offset + 4 * static_cast<uint32_t>(i);
        if (field->kind == S_field::kF32)
          record.F32(at, fa.Float(i));
        else if (field->kind == S_field::kS32)
          record.S32(at, static_cast<int32_t>(fa.Whole(i, INT32_MIN, INT32_MAX)));
        else
          record.U32(at, fa.U32(i));
      }
    }
    records.push_back(record);
  }
  // The file name is fixed for each kind of table, so a second table of the same kind fails in
  // AddFile(). All its records have to stand in one statement.
  AddFile(kind->file, JoinRecords(records), Where(src, n));
}

void C_data_set::Texts(const S_source& src, const S_y3d_node& n) {
  C_args a(src, n);
  a.Expect(1, 1, true);
  const std::string& code = a.Text(0);
  if (code.size() != 2) a.Bad("needs a two-letter language code");
  // Entered even if the block is empty. Build() later looks for the chosen language in this set.
  if (!text_languages_.insert(code).second) a.Bad("the texts of \"" + code + "\" are given twice");
  std::vector<std::pair<uint32_t, std::string>> texts;
  std::set<uint32_t> ids;
  for (const S_y3d_node& t : n.children) {
    C_args ta(src, t);
    if (t.key != "text") ta.Bad("is not a statement of texts (text ID \"...\")");
    ta.Expect(2, 2);
    const uint32_t id = ta.U32(0);
    // Ids are compared after the conversion to 32 bits, so -1 and 4294967295 count as the same
    // text.
    if (!ids.insert(id).second) ta.Bad("gives the text " + std::to_string(id) + " twice");
    texts.emplace_back(id, ta.Text(1));
  }
  // Packs the two letters with the first in the high byte: "en" (0x65, 0x6E) gives 0x656E. The
  // casts to uint8_t keep a negative char from filling the upper bits.
  const uint16_t language =
      static_cast<uint16_t>(static_cast<uint8_t>(code[0]) << 8 | static_cast<uint8_t>(code[1]));
  char file[21];
  TextDbFileName(language, file);
  AddFile(file, BuildTextDb(std::move(texts)), Where(src, n));
}

// ---- .y3d files ----

// Copies statements into a document, making a box mesh of every
// "boxmesh x0 y0 z0 x1 y1 z1 "material"" statement.
void CopyY3d(const S_source& src, const std::vector<S_y3d_node>& from,
             std::vector<S_y3d_node>& to) {
  for (const S_y3d_node& n : from) {
    if (n.key != "boxmesh") {
      S_y3d_node copy = n;
      // The copy brings the key, the values and the line number. Its children are dropped and
      // rebuilt by the recursion, so a boxmesh is replaced at any depth.
      copy.children.clear();
      CopyY3d(src, n.children, copy.children);
      to.push_back(std::move(copy));
      continue;
    }
    C_args a(src, n);
    a.Expect(7, 7);
    // The writer needs a model and a frame around a mesh, so a throwaway document is made for each
    // box.
    Y3D_writer w("model");
    w.Root()
        .Frame("visual", "box")
        .BoxMesh(S_vector(a.Float(0), a.Float(1), a.Float(2)),
                 S_vector(a.Float(3), a.Float(4), a.Float(5)), a.Text(6).c_str());
    // Takes just the mesh statement, the last child of the throwaway frame. The frame that holds
    // it in the result is the one written around boxmesh in the description.
    to.push_back(w.Doc().body[0].children.back());
  }
}

bool IsFrameKeyword(const std::string& key) {
  static const std::set<std::string> kinds = {"frame",  "visual", "light",   "camera", "sound",
                                              "sector", "dummy",  "joint",   "model",  "geometry",
                                              "zone",   "shadow", "particle"};
  return kinds.count(key) != 0;
}

// Collects names at every depth, since frames nest. A statement counts when its keyword is in the
// list above and its first value is a quoted text.
void FrameNames(const std::vector<S_y3d_node>& nodes, std::set<std::string>& out) {
  for (const S_y3d_node& n : nodes) {
    if (IsFrameKeyword(n.key) && !n.args.empty() && n.args[0].kind == S_y3d_value::kString)
      out.insert(n.args[0].text);
    FrameNames(n.children, out);
  }
}

// Builds the model once as a test and throws it away. What is stored is the text of the same
// document, so the data set holds a file that has already been accepted by the loader.
void C_data_set::Model(const S_source& src, const S_y3d_node& n) {
  C_args a(src, n);
  a.Expect(1, 1, true);
  const std::string& name = a.Text(0);
  if (!IsPlainName(name)) a.Bad("needs a plain name");
  S_y3d_doc doc;
  doc.kind = "model";
  CopyY3d(src, n.children, doc.body);
  Y3D_frame* model = Y3DNewFrame(Y3DFRAME_MODEL);
  std::string error;
  const Y3DRESULT r =
      Y3DBuildModel(static_cast<Y3D_model*>(model), doc, name.c_str(), 0, nullptr, nullptr, &error);
  // Released before the result is looked at, because Bad() does not return.
  model->Release();
  if (Y3D_FAILED(r)) a.Bad("does not make a model: " + error);
  const std::string text = Y3DWriteText(doc);
  AddFile("models/" + name + ".y3d", std::vector<uint8_t>(text.begin(), text.end()), Where(src, n));
  // Registered after the build has succeeded, for the model statements of frames in later
  // missions.
  models_.insert(LowerName(name));
}

// ---- script programs and patches ----

// The text of a script file; every line must compile.
std::string ScriptText(const C_description& desc, const std::string& file,
                       const std::string& where) {
  const std::string text = desc.ReadText(file);
  C_program program;
  program.SetName(file.c_str());
  // Emptied first so that the lines quoted in a failure message come from this script and not from
  // one compiled earlier.
  debug_log::Clear();
  // The compiled program serves as a check only: the data set stores the source text, which this
  // function returns.
  const int32_t failures = program.CompileText(text.c_str());
  program.Clear();
  if (failures > 0) {
    std::string lines;
    for (const std::string& line : debug_log::Lines()) lines += "\n  " + line;
    Fail(where + ": " + std::to_string(failures) + " line(s) of " + file +
         " do not compile:" + lines);
  }
  if (program.GetCommands().empty() && text.find_first_not_of(" \t\r\n") == std::string::npos)
    Fail(where + ": " + file + " is empty");
  return text;
}

// Makes one patch file out of its replace statements, each with a mission, a program and the
// script file that takes the program's place.
void C_data_set::PatchFile(const S_source& src, const S_y3d_node& n) {
  C_args a(src, n);
  a.Expect(1, 1, true);
  const std::string name = LowerName(a.Text(0));
  if (name != "patch/a1.bin" && name != "patch/a2.bin" && name != "patch/a3.bin" &&
      name != "patch/a4.bin")
    a.Bad("must be one of patch/a1.bin to patch/a4.bin");
  std::vector<S_script_patch> records;
  for (const S_y3d_node& r : n.children) {
    C_args ra(src, r);
    if (r.key != "replace") ra.Bad("is not a statement of a patch file (replace ...)");
    ra.Expect(3, 3, true);
    S_script_patch patch;
    patch.mission_file = ra.Text(0);
    patch.program_name = ra.Text(1);
    // Script files named here are relative to the description folder, while those of a mission's
    // programs are relative to the mission's own folder.
    patch.text = ScriptText(desc_, ra.Text(2), Where(src, r));
    // Noted for Build(), which compares the target with the missions once they are known.
    patch_targets_.push_back({ra.Text(0), ra.Text(1), Where(src, r)});
    for (const S_y3d_node& o : r.children) {
      C_args oa(src, o);
      if (o.key != "owner") oa.Bad("is not a statement of a replacement (owner \"frame\")");
      oa.Expect(1, 1);
      patch.owner_frame = oa.Text(0);
    }
    records.push_back(std::move(patch));
  }
  AddFile(a.Text(0), BuildScriptPatchFile(records), Where(src, n));
}

// ---- missions ----

// Chunk ids of the scene object file.
enum : uint16_t {
  kChunkVersion = 0x0001,
  kChunkName = 0x0010,
  kChunkPosition = 0x0020,
  kChunkRotation = 0x0022,
  kChunkScale = 0x002D,
  kChunkModelFile = 0x2012,
  kChunkFov = 0x3010,
  kChunkFar = 0x3011,
  kChunkFog = 0x3211,
  kChunkFrames = 0x4000,
  kChunkFrameRecord = 0x4010,
  kChunkFrameType = 0x4011,
  kChunkParent = 0x4020,
  kChunkHidden = 0x4033,
  kChunkDummyBox = 0x4050,
  kChunkObjects = 0xAE20,
  kChunkObject = 0xAE21,
  kChunkObjectType = 0xAE22,
  kChunkObjectFrame = 0xAE23,
  kChunkPrograms = 0xAE50,
  kChunkProgram = 0xAE51,
  kChunkWeather = 0xAEF0,
  kChunkTop = 0x4C53,
};

// Writes one complete chunk of plain floats. The chunk carries no count here, so the callers fix
// the number of values with Expect() before they come here.
void Floats(C_chunk_writer& w, uint16_t id, const std::vector<float>& values) {
  w.Begin(id);
  for (float v : values) w.Out().F32(v);
  w.End();
}

// Reads the values from first to first + count - 1. A value that is missing or not a number ends
// the tool in Float().
std::vector<float> FloatsOf(const C_args& a, size_t first, size_t count) {
  std::vector<float> v;
  for (size_t i = first; i < first + count; ++i) v.push_back(a.Float(i));
  return v;
}

// One frame record of the scene object file: "frame KIND "name" { ... }".
void FrameRecord(const S_source& src, const S_y3d_node& n, C_chunk_writer& w,
                 const std::set<std::string>& models, std::set<std::string>& names) {
  C_args a(src, n);
  a.Expect(2, 2, true);
  const std::string& kind = a.Word(0);
  const std::string& name = a.Text(1);
  uint32_t type;
  if (kind == "existing") {
    // Type 0 marks a record about a frame the engine scene already has, so the name must be known.
    // For the other kinds it must be new.
    type = 0;
    if (!names.count(name)) a.Bad("names no frame of the scene: \"" + name + "\"");
  } else if (kind == "dummy") {
    type = Y3DFRAME_DUMMY;
  } else if (kind == "model") {
    type = Y3DFRAME_MODEL;
  } else {
    a.Bad("makes frames of the kinds existing, dummy and model, not " + kind);
  }
  if (type != 0 && !names.insert(name).second) a.Bad("\"" + name + "\" exists already");
  w.Begin(kChunkFrameRecord);
  w.Begin(kChunkFrameType);
  w.Out().U32(type);
  w.End();
  w.String(kChunkName, name);
  bool has_model = false;
  for (const S_y3d_node& c : n.children) {
    C_args ca(src, c);
    if (c.key == "pos") {
      ca.Expect(3, 3);
      Floats(w, kChunkPosition, FloatsOf(ca, 0, 3));
    } else if (c.key == "rot") {
      ca.Expect(4, 4);
      Floats(w, kChunkRotation, FloatsOf(ca, 0, 4));
    } else if (c.key == "scale") {
      ca.Expect(3, 3);
      Floats(w, kChunkScale, FloatsOf(ca, 0, 3));
    } else if (c.key == "parent") {
      ca.Expect(1, 1);
      // A parent has to be in the scene or in an earlier frame statement, so the order of the
      // frames in the description matters.
      if (!names.count(ca.Text(0))) ca.Bad("names no frame made before: \"" + ca.Text(0) + "\"");
      w.Begin(kChunkParent);
      w.String(kChunkName, ca.Text(0));
      w.End();
    } else if (c.key == "hidden") {
      ca.Expect(0, 0);
      // The chunk has no content; its presence is the whole message.
      w.Chunk(kChunkHidden, {});
    } else if (c.key == "box" && type == Y3DFRAME_DUMMY) {
      ca.Expect(6, 6);
      Floats(w, kChunkDummyBox, FloatsOf(ca, 0, 6));
    } else if (c.key == "model" && type == Y3DFRAME_MODEL) {
      ca.Expect(1, 1);
      if (!models.count(LowerName(ca.Text(0))))
        ca.Bad("names no model of the data set: \"" + ca.Text(0) + "\"");
      w.String(kChunkModelFile, ca.Text(0));
      has_model = true;
    } else {
      ca.Bad("is not a statement of a " + kind + " frame");
    }
  }
  if (type == Y3DFRAME_MODEL && !has_model) a.Bad("a model frame needs its model");
  w.End();
}

// The road graph of a mission ("road { node ...; chain ... }"): nodes by
// name, and chains of points from one node to another, each linked from both
// of its nodes. Written as the game's graph writer writes it, points sorted
// and links derived.
std::vector<uint8_t> RoadGraph(const S_source& src, const S_y3d_node& n) {
  C_args a(src, n);
  a.Expect(0, 0, true);
  C_road_graph g;
  std::map<std::string, uint16_t> names;
  // Uses the first of the node's four slots that is still kRoadNone. It is called once for each
  // end of a chain, so a chain takes one slot at both of its nodes.
  auto link = [&](const C_args& ca, uint16_t node, uint16_t first_point, uint16_t target) {
    S_road_node& from = g.nodes[node];
    for (int j = 0; j < 4; ++j) {
      if (from.first_point[j] != kRoadNone) continue;
      from.first_point[j] = first_point;
      from.links[j].target = target;
      from.links[j].entries[0][6] = 1;  // a link without a present entry is dropped on loading
      return;
    }
    ca.Bad("a node has four links at most");
  };
  for (const S_y3d_node& c : n.children) {
    C_args ca(src, c);
    if (c.key == "node") {
      ca.Expect(5, 5);
      // Nodes and points are both referred to by 16-bit numbers, with kRoadPointBit marking a
      // point. The limits on both lists keep the index clear of that mark.
      if (g.nodes.size() >= 0x7fff) ca.Bad("too many nodes");
      // The number of nodes before the insertion is the new node's index, so this must come before
      // the push_back() below.
      if (!names.emplace(ca.Text(0), static_cast<uint16_t>(g.nodes.size())).second)
        ca.Bad("\"" + ca.Text(0) + "\" is given twice");
      S_road_node node;
      node.x = ca.Float(1);
      node.y = ca.Float(2);
      node.z = ca.Float(3);
      node.speed = ca.Float(4);
      g.nodes.push_back(node);
    } else if (c.key == "chain") {
      ca.Expect(3, 3, true);
      auto node_of = [&](size_t i) {
        auto it = names.find(ca.Text(i));
        if (it == names.end()) ca.Bad("names no node given before: \"" + ca.Text(i) + "\"");
        return it->second;
      };
      const uint16_t from = node_of(0), to = node_of(1);
      if (from == to) ca.Bad("needs two different nodes");
      const float speed = ca.Float(2);
      // The index the chain's first point will get. The neighbour numbers below are worked out
      // from it.
      const size_t first = g.points.size();
      if (c.children.empty()) ca.Bad("needs at least one point");
      if (first + c.children.size() >= 0x7fff) ca.Bad("too many points");
      for (size_t i = 0; i < c.children.size(); ++i) {
        C_args pa(src, c.children[i]);
        if (c.children[i].key != "point") pa.Bad("is not a statement of a chain");
        pa.Expect(3, 3);
        S_road_point p;
        p.x = pa.Float(0);
        p.y = pa.Float(1);
        p.z = pa.Float(2);
        p.speed = speed;
        // With first = 10 and three points, point 10 has the neighbours from and 11, point 11 has
        // 10 and 12, and point 12 has 11 and to. Point numbers carry kRoadPointBit and node
        // numbers do not, which is how the two are told apart. A chain of one point has both nodes
        // as neighbours.
        p.neighbour_a = i == 0 ? from : static_cast<uint16_t>((first + i - 1) | kRoadPointBit);
        p.neighbour_b = i + 1 == c.children.size()
                            ? to
                            : static_cast<uint16_t>((first + i + 1) | kRoadPointBit);
        g.points.push_back(p);
      }
      // The start node enters the chain at its first point and the end node at its last. In the
      // example above these are 10 and 12, so the chain can be followed from both sides.
      link(ca, from, static_cast<uint16_t>(first | kRoadPointBit), to);
      link(ca, to, static_cast<uint16_t>((g.points.size() - 1) | kRoadPointBit), from);
    } else {
      ca.Bad("is not a statement of a road graph");
    }
  }
  if (g.nodes.empty()) a.Bad("needs at least one node");
  // Runs after the last chain is read: the code above counts on points lying in the order they
  // were added.
  g.SortPointsByX();
  g.DeriveLinks();
  ByteWriter out;
  g.Serialize(out);
  return out.Take();
}

// Makes the mission's files from its mission.txt: the engine scene, the scene object file and, if
// given, the road graph. It goes through the statements twice, first for the scene block and then
// for the rest.
void C_data_set::Mission(const S_source& src, const S_y3d_node& n) {
  C_args a(src, n);
  a.Expect(1, 1);
  const std::string& mission = a.Text(0);
  if (!IsPlainName(mission)) a.Bad("needs a plain name");
  for (const S_mission_summary& m : missions_)
    if (LowerName(m.name) == LowerName(mission)) a.Bad("\"" + mission + "\" is given twice");
  const std::string folder = "missions/" + mission + "/";
  const S_source ms = desc_.Parse(folder + "mission.txt");
  const std::string out = "missions/" + mission + "/";

  // The engine scene first: the scene object file refers to its frames.
  S_mission_summary summary;
  summary.name = mission;
  std::set<std::string> names;
  bool has_scene = false;
  // Because of this separate pass the scene block may stand anywhere in mission.txt, and its
  // frames are known to the statements before it too.
  for (const S_y3d_node& s : ms.doc.body) {
    if (s.key != "scene") continue;
    C_args sa(ms, s);
    sa.Expect(0, 0, true);
    if (has_scene) sa.Bad("given twice");
    has_scene = true;
    S_y3d_doc doc;
    doc.kind = "scene";
    CopyY3d(ms, s.children, doc.body);
    Y3D_frame* scene = Y3DNewFrame(Y3DFRAME_SCENE);
    std::string error;
    const Y3DRESULT r =
        Y3DBuildScene(static_cast<Y3D_scene*>(scene), doc, 0, nullptr, nullptr, &error);
    // As with models, the scene is built just to test it and is released before a failure can end
    // the tool.
    scene->Release();
    if (Y3D_FAILED(r)) sa.Bad("does not make a scene: " + error);
    // Read from the copied document, so these are the names in the scene file that is written.
    FrameNames(doc.body, names);
    const std::string text = Y3DWriteText(doc);
    AddFile(out + "scene.y3d", std::vector<uint8_t>(text.begin(), text.end()), Where(ms, s));
  }
  if (!has_scene) Fail(ms.path + ": no scene { ... }");

  C_chunk_writer w;
  w.Begin(kChunkTop);
  // Actors and programs each belong together in one chunk, but their statements may be mixed with
  // others. They are checked at once, and their writing is put off until the loop is done.
  std::vector<std::function<void()>> objects, programs;
  std::vector<uint32_t> weather;
  std::set<std::string> actor_frames;
  bool frames_open = false;
  bool has_road = false;
  for (const S_y3d_node& s : ms.doc.body) {
    C_args sa(ms, s);
    // Frame statements that follow each other share one kChunkFrames. Any other statement closes
    // it first, so that its own chunk does not end up inside, and a later frame opens a new one.
    if (s.key != "frame" && frames_open) {
      w.End();
      frames_open = false;
    }
    if (s.key == "scene") continue;
    if (s.key == "version") {
      sa.Expect(2, 2);
      w.Begin(kChunkVersion);
      w.Out().S16(static_cast<int16_t>(sa.Whole(0, 0, 99)));
      w.Out().S16(static_cast<int16_t>(sa.Whole(1, 0, 99)));
      w.End();
    } else if (s.key == "fov") {
      sa.Expect(1, 1);
      Floats(w, kChunkFov, {sa.Float(0)});
    } else if (s.key == "viewdistance") {
      sa.Expect(1, 1);
      Floats(w, kChunkFar, {sa.Float(0)});
    } else if (s.key == "fog") {
      sa.Expect(2, 2);
      Floats(w, kChunkFog, {sa.Float(0), sa.Float(1)});
    } else if (s.key == "weather") {
      sa.Expect(2, 2);
      // Each statement adds a pair to one flat list, so two weather statements give four numbers
      // in a single chunk.
      weather.push_back(static_cast<uint32_t>(sa.Whole(0, 0, 14)));
      weather.push_back(sa.U32(1));
    } else if (s.key == "frame") {
      if (!frames_open) w.Begin(kChunkFrames);
      frames_open = true;
      FrameRecord(ms, s, w, models_, names);
    } else if (s.key == "actor") {
      sa.Expect(2, 2);
      const std::string frame = sa.Text(0);
      uint32_t type;
      // An actor's kind may be a number from 1 to 38 or a name that FindActorTypeByName() knows,
      // which answers with a negative value for an unknown one.
      if (sa.IsNumber(1)) {
        type = static_cast<uint32_t>(sa.Whole(1, 1, 38));
      } else {
        const int32_t named = FindActorTypeByName(sa.Word(1).c_str());
        if (named < 0) sa.Bad("knows no actor kind \"" + sa.Word(1) + "\"");
        type = static_cast<uint32_t>(named);
      }
      // Made and released at once, to learn whether the game has an actor of this type before it
      // is written into the mission.
      C_actor* made = g_game->CreateActor(type);
      if (!made) sa.Bad("the game makes no actor of type " + std::to_string(type));
      made->Release();
      // Knows the frames of the scene block and those of the frame statements above this line, so
      // an actor must follow the frame statement it refers to.
      if (!names.count(frame)) sa.Bad("names no frame of the scene: \"" + frame + "\"");
      if (!actor_frames.insert(frame).second) sa.Bad("\"" + frame + "\" carries an actor already");
      // Frame and type are captured by value because they are gone when the loop moves on. The
      // writer is captured by reference and outlives the list.
      objects.push_back([&w, frame, type] {
        w.Begin(kChunkObject);
        w.String(kChunkObjectFrame, frame);
        w.Begin(kChunkObjectType);
        w.Out().U32(type);
        w.End();
        w.End();
      });
      ++summary.actors;
    } else if (s.key == "road") {
      if (has_road) sa.Bad("given twice");
      has_road = true;
      AddFile(out + "road.bin", RoadGraph(ms, s), Where(ms, s));
    } else if (s.key == "program") {
      sa.Expect(2, 2);
      const std::string name = sa.Text(0);
      if (name.empty()) sa.Bad("needs a name");
      // Unique without regard to case, in line with how Build() looks up the targets of patches.
      if (!summary.program_names.insert(LowerName(name)).second)
        sa.Bad("\"" + name + "\" is given twice");
      const std::string text = ScriptText(desc_, folder + sa.Text(1), Where(ms, s));
      programs.push_back([&w, name, text] {
        w.Begin(kChunkProgram);
        // The content is the byte 1, then the name and the text, each behind its 32-bit length and
        // without a closing zero. A name of 5 characters takes 4 + 5 bytes.
        w.Out().U8(1);
        w.Out().U32(static_cast<uint32_t>(name.size()));
        w.Out().Bytes(name.data(), name.size());
        w.Out().U32(static_cast<uint32_t>(text.size()));
        w.Out().Bytes(text.data(), text.size());
        w.End();
      });
      ++summary.programs;
    } else {
      sa.Bad("is not a statement of a mission");
    }
  }
  // Needed when the last statement was a frame, since the loop closes the chunk only on meeting
  // another kind.
  if (frames_open) w.End();
  if (!weather.empty()) {
    w.Begin(kChunkWeather);
    for (uint32_t v : weather) w.Out().U32(v);
    w.End();
  }
  // An empty list writes no chunk at all; the same holds for the weather and the programs.
  if (!objects.empty()) {
    w.Begin(kChunkObjects);
    for (auto& o : objects) o();
    w.End();
  }
  if (!programs.empty()) {
    w.Begin(kChunkPrograms);
    for (auto& p : programs) p();
    w.End();
  }
  AddFile(out + "scene2.bin", w.Take(), ms.path);
  // Added at the end, when the counts and program names in the summary are complete.
  missions_.push_back(summary);
}

// ---- archives ----

void C_data_set::Place() {
  // The longest matching prefix wins. If one archive holds "missions" and another
  // "missions/00menu", the file "missions/00menu/scene.y3d" matches with 8 and 15 characters and
  // goes to the second, in whatever order the archives are given.
  for (auto& [lower, file] : files_) {
    S_archive* best = nullptr;
    size_t best_length = 0;
    for (S_archive& archive : archives_)
      for (const std::string& prefix : archive.holds)
        if ((lower == prefix || lower.compare(0, prefix.size() + 1, prefix + "/") == 0) &&
            prefix.size() > best_length) {
          best = &archive;
          best_length = prefix.size();
        }
    if (!best) Fail("dataset.txt: no archive holds " + file.first);
    // The entry gets the spelling from the description, and the bytes are copied.
    best->entries.push_back({file.first, file.second});
  }
}

void C_data_set::Write(const fs::path& program_folder) const {
  std::error_code ec;
  fs::create_directories(program_folder, ec);
  // The result of create_directories() is not used. This test decides, so a folder that was there
  // before is as good as a new one.
  if (!fs::is_directory(program_folder)) Fail("cannot make the folder " + program_folder.string());
  // The game keeps its profiles and save games there and expects it to exist.
  const fs::path saves = program_folder / "savegame";
  fs::create_directories(saves, ec);
  if (!fs::is_directory(saves)) Fail("cannot make the folder " + saves.string());
  // Indexed like kArchiveNames, not in the order of the description. The slot of an archive that
  // is left out keeps the default key.
  S_archive_key keys[kArchiveCount];
  for (const S_archive& archive : archives_) {
    std::string error;
    const std::string lower = LowerName(archive.name);
    // The file on disk is named in lower case, the same form the removal loop below uses.
    const std::string path = (program_folder / lower).string();
    if (!vorpak_writer::WriteArchive(path, archive.entries,
                                     vorpak_writer::KeyPair{archive.key.key1, archive.key.key2},
                                     &error))
      Fail("cannot write " + path + ": " + error);
    for (int i = 0; i < kArchiveCount; ++i)
      if (lower == kArchiveNames[i]) keys[i] = archive.key;
  }
  // An archive the description leaves out must not linger from an earlier set.
  for (const char* name : kArchiveNames)
    if (std::none_of(archives_.begin(), archives_.end(),
                     [&](const S_archive& a) { return LowerName(a.name) == name; }))
      fs::remove(program_folder / name, ec);
  for (const S_logo& logo : logos_) {
    std::string error;
    const std::string path = (program_folder / (logo.name + ".avi")).string();
    if (!vorpak_writer::WriteFileAtomic(
            path, WriteMediaHeader(logo.length_ms, logo.width, logo.height), &error))
      Fail("cannot write " + path + ": " + error);
  }
  // The store is a folder inside the program folder, so data sets in different program folders
  // keep their own keys.
  FileSettingsStore store((program_folder / "registry").string());
  if (!store.Write(kSetupKeyPath, kArchiveKeysValueName, ArchiveKeysBytes(keys)))
    Fail("cannot store the archive keys below " + store.Folder());
}

std::string C_data_set::Summary() const {
  size_t files = 0;
  // Counts what Place() has handed out, so the number is right only after Build().
  for (const S_archive& a : archives_) files += a.entries.size();
  std::string text = std::to_string(archives_.size()) + " archives with " + std::to_string(files) +
                     " files, " + std::to_string(logos_.size()) + " logo clips; missions";
  for (const S_mission_summary& m : missions_)
    text += " " + m.name + " (" + std::to_string(m.actors) + " actors, " +
            std::to_string(m.programs) + " programs)";
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help")) {
    std::printf("usage: make_sample_data DESCRIPTION_FOLDER PROGRAM_FOLDER\n");
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_sample_data DESCRIPTION_FOLDER PROGRAM_FOLDER\n");
    return 2;
  }
  C_data_set set{fs::path(argv[1])};
  // Ends the process itself on a bad description, so Write() is reached only with a complete data
  // set.
  set.Build();
  set.Write(fs::path(argv[2]));
  std::printf("make_sample_data: %s\n", set.Summary().c_str());
  return 0;
}
