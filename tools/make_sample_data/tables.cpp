// Definition tables ("table KIND { record { field value ... } ... }") and the
// text database ("texts "xx" { text ID "..." ... }").
#include <algorithm>

#include "game/framework/car_index.h"
#include "game/framework/item_tables.h"
#include "game/framework/table_writer.h"
#include "game/framework/text_db.h"
#include "game/objects/bridge.h"
#include "game/racing/race_tables.h"
#include "game/ui/credits.h"
#include "game/ui/load_progress_screen.h"
#include "game/vehicle/surface_table.h"
#include "tools/make_sample_data/data_set.h"

namespace sample_data {

namespace {

// One named column of a record. The members are filled by position in the lists below, so their
// order here must stay name, offset, kind, size.
struct S_field {
  const char* name;
  // Counted in bytes from the start of the record. A column with several values starts here and
  // goes on in steps of four bytes.
  uint32_t offset;
  // Decides how Table reads and writes the column: kText takes one string, the other three take
  // numbers of four bytes each.
  enum Kind : uint8_t { kU32, kS32, kF32, kText } kind;
  uint32_t size;  // text width, or the number of values
};

// Ties the word after "table" to the file it produces, the byte size of one record and the columns
// a record block may name.
struct S_table_kind {
  const char* word;
  const char* file;
  uint32_t record_size;
  std::vector<S_field> fields;
};

// The list is built on the first call and kept for the rest of the run, so Table may hold
// references and iterators into it. A new kind of table needs only an entry here, as Table has no
// code of its own for any kind.
const std::vector<S_table_kind>& TableKinds() {
  using F = S_field;
  // Offsets taken from the game's headers follow a change of layout by themselves; those written
  // as plain numbers (car particle columns, circuits, championships) must be changed by hand.
  // Columns may overlap: "words" of carcyclopedia spans the whole record, and its other columns
  // name places inside it. Counts such as (record size - offset) / 4 let a column run to the end
  // of the record.
  static const std::vector<S_table_kind> kinds = {
      {"items",
       kItemTableFile,
       kItemRecordSize,
       {{"value4", item_field::kValue4, F::kU32, 1},
        {"value8", item_field::kValue8, F::kU32, 1},
        {"value12", item_field::kValue12, F::kU32, 1},
        {"flags", item_field::kFlags, F::kU32, 1},
        {"model", item_field::kModelName, F::kText, item_field::kModelNameWidth},
        {"reload_group", item_field::kReloadAnimGroup, F::kS32, 1},
        {"fire_group", item_field::kFireAnimGroup, F::kS32, 1},
        {"sound", item_field::kSoundId, F::kU32, 1},
        {"reload_sound", item_field::kReloadSound, F::kU32, 1},
        {"weapon_kind", item_field::kWeaponKind, F::kS32, 1},
        {"capacity", item_field::kCapacity, F::kU32, 1},
        {"ammo2", item_field::kAmmo2, F::kU32, 1},
        {"muzzle_speed", item_field::kMuzzleSpeed, F::kF32, 1},
        {"damage", item_field::kDamage, F::kF32, 1},
        {"accuracy", item_field::kAccuracy, F::kF32, 1},
        {"actions", item_field::kActionList, F::kU32,
         (kItemRecordSize - item_field::kActionList) / 4}}},
      {"materials",
       kMaterialTableFile,
       kMaterialRecordSize,
       {{"impact_sound", material_field::kImpactSound, F::kS32, 1},
        {"hole_kind", material_field::kHoleKind, F::kS32, 1},
        {"impact_effect", material_field::kImpactEffect, F::kS32, 1},
        // The vehicle columns (game/vehicle/surface_table.h).
        {"friction", surface_column::kFriction, F::kF32, 1},
        {"bounce", surface_column::kBounce, F::kF32, 1},
        {"bump_a_max", surface_column::kBumpAMax, F::kF32, 1},
        {"bump_a_min", surface_column::kBumpAMin, F::kF32, 1},
        {"bump_b_max", surface_column::kBumpBMax, F::kF32, 1},
        {"bump_b_min", surface_column::kBumpBMin, F::kF32, 1},
        {"bump_height", surface_column::kBumpHeight, F::kF32, 1},
        {"dust_particle", surface_column::kDustParticle, F::kS32, 1},
        {"slide_particle", surface_column::kSlideParticle, F::kS32, 1},
        {"scrape_particle", surface_column::kScrapeParticle, F::kS32, 1},
        {"impact_value", material_field::kImpactValue, F::kU32, 1}}},
      {"particles",
       kParticleTableFile,
       kParticleRecordSize,
       {{"name", particle_field::kName, F::kText, particle_field::kNameWidth},
        {"params", particle_field::kParams, F::kF32,
         (kParticleRecordSize - particle_field::kParams) / 4},
        // The car particle columns (docs/car-particle-table-format.md).
        {"interval", 32, F::kU32, 1},
        {"life", 36, F::kU32, 1},
        {"most_alive", 40, F::kU32, 1},
        {"sizes", 48, F::kF32, 3},
        {"velocity", 84, F::kF32, 3},
        {"spread", 96, F::kF32, 3},
        {"accel", 124, F::kF32, 3},
        {"vector29", 140, F::kF32, 3},
        {"vector30", 152, F::kF32, 3}}},
      {"voices",
       kVoiceTableFile,
       kVoiceRecordSize,
       {{"threshold", voice_field::kThreshold, F::kU32, 1},
        {"sounds", voice_field::kSounds, F::kU32, kVoiceColumns - 1}}},
      {"cars",
       kCarIndexFile,
       kCarRecordSize,
       {{"name", car_field::kName, F::kText, car_field::kNameWidth},
        {"wreck", car_field::kWreckModel, F::kText, car_field::kNameWidth},
        {"effect", car_field::kEffectName, F::kText, car_field::kNameWidth},
        {"menu_name", car_field::kMenuName, F::kText, car_field::kNameWidth},
        {"group_bits", car_field::kGroupBits, F::kU32, 1},
        {"unlock_bits", car_field::kUnlockBits, F::kU32, 1},
        {"class_bits", car_field::kClassBits, F::kU32, 1},
        {"steal_bits", car_field::kStealBits, F::kU32, 1},
        {"take_time", car_field::kTakeTime, F::kU32, 1},
        {"value148", car_field::kValue148, F::kU32, 1},
        {"param", car_field::kParam, F::kU32, 1},
        {"value156", car_field::kValue156, F::kU32, 1},
        {"flag_bits", car_field::kFlagBits, F::kU32, 1},
        {"class_row", car_field::kClassRow, F::kU32, 1}}},
      {"players",
       kPlayerIndexFile,
       kPlayerRecordSize,
       {{"name", player_field::kName, F::kText, player_field::kNameWidth},
        {"value", player_field::kValue, F::kU32, 1}}},
      {"carcyclopedia",
       kCarInfoFile,
       kCarInfoRecordSize,
       {{"words", 0, F::kU32, kCarInfoRecordSize / 4},
        {"variants", car_info_field::kVariantCount, F::kU32, 1},
        {"info_bits", car_info_field::kInfoBits, F::kU32, 1},
        {"variant_values", car_info_field::kVariantValues, F::kU32,
         car_info_field::kVariantValueCount},
        {"description_text", car_info_field::kDescriptionText, F::kU32, 1}}},
      {"loading",
       kLoadDefFile,
       static_cast<uint32_t>(S_load_def_record::kSize),
       {{"mission", load_def_field::kMission, F::kText, load_def_field::kNameWidth},
        {"picture", load_def_field::kPicture, F::kText, load_def_field::kNameWidth},
        {"text", load_def_field::kTextId, F::kS32, 1}}},
      {"credits",
       kCreditsFile,
       static_cast<uint32_t>(S_credits_line::kSize),
       {{"kind", credits_field::kKind, F::kS32, 1},
        {"text", credits_field::kTextId, F::kU32, 1},
        {"first", credits_field::kFirst, F::kText, credits_field::kTextWidth},
        {"second", credits_field::kSecond, F::kText, credits_field::kTextWidth}}},
      // ---- racing ----
      {"circuits",
       kCircuitTableFile,
       kCircuitRecordSize,
       {{"name", 0, F::kText, 31},
        {"mission", 32, F::kText, 31},
        {"opponents", 64, F::kU32, 1},
        {"first_values", 72, F::kU32, kCircuitValueCount},
        {"second_values", 104, F::kU32, kCircuitValueCount}}},
      {"championships",
       kChampionshipTableFile,
       kChampionshipRecordSize,
       {{"id", 0, F::kU32, 1},
        {"opponents", 4, F::kU32, 1},
        {"difficulty", 8, F::kU32, 1},
        {"class_mask", 12, F::kU32, 1},
        {"bonus_car", 16, F::kU32, 1},
        {"rounds", 20, F::kU32, 1},
        {"circuits", 24, F::kU32, kMaxChampionshipRounds},
        {"laps", 64, F::kU32, kMaxChampionshipRounds},
        {"cars", 104, F::kU32, kMaxChampionshipOpponents},
        {"profiles", 144, F::kU32, kMaxChampionshipOpponents}}},
  };
  return kinds;
}

}  // namespace

// Looks the kind up once, then builds each record from its block and joins them into one file. The
// source names columns in any order, and one that is left out is simply not written to the
// builder.
void C_data_set::Table(const S_source& src, const S_y3d_node& n) {
  C_args a(src, n);
  a.Expect(1, 1, true);
  const std::string& word = a.Word(0);
  const auto& kinds = TableKinds();
  // Compares the characters of the word with those of each entry, and the match must be exact.
  auto kind = std::find_if(kinds.begin(), kinds.end(),
                           [&](const S_table_kind& k) { return word == k.word; });
  // The code below reads through kind, so it relies on Bad not returning. The same holds for the
  // column lookup further down.
  if (kind == kinds.end()) a.Bad("knows no table \"" + word + "\"");
  std::vector<C_record_builder> records;
  for (const S_y3d_node& r : n.children) {
    C_args ra(src, r);
    if (r.key != "record") ra.Bad("is not a statement of a table (record { ... })");
    // "record N { ... }" stands for N records alike.
    ra.Expect(0, 1, true);
    // Without a number the block stands for one record. The lower limit of 1 means a block can't
    // be switched off by writing "record 0".
    const uint32_t copies = ra.Count() ? static_cast<uint32_t>(ra.Whole(0, 1, 1000)) : 1;
    C_record_builder record(kind->record_size);
    // Columns are written in the order of the source. Where two of them share bytes, as "words"
    // and "variants" do, the broad one belongs first and the narrow one after it.
    for (const S_y3d_node& f : r.children) {
      C_args fa(src, f);
      auto field = std::find_if(kind->fields.begin(), kind->fields.end(),
                                [&](const S_field& d) { return f.key == d.name; });
      if (field == kind->fields.end()) fa.Bad("is not a field of " + word);
      // Text is handled apart because size means characters here, not a count of values. A string
      // exactly as long as size is accepted.
      if (field->kind == S_field::kText) {
        fa.Expect(1, 1);
        if (fa.Text(0).size() > field->size)
          fa.Bad("is longer than " + std::to_string(field->size) + " characters");
        record.Text(field->offset, field->size, fa.Text(0));
        continue;
      }
      // A column of several values may be given in part: "sizes" takes one to three numbers, and
      // those not given are not written.
      fa.Expect(1, field->size);
      for (size_t i = 0; i < fa.Count(); ++i) {
        // Each value takes four bytes. The third number of "velocity", at offset 84, goes to 84 +
        // 4 * 2 = 92.
        const uint32_t at = field->offset + 4 * static_cast<uint32_t>(i);
        if (field->kind == S_field::kF32)
          record.F32(at, fa.Float(i));
        else if (field->kind == S_field::kS32)
          record.S32(at, static_cast<int32_t>(fa.Whole(i, INT32_MIN, INT32_MAX)));
        else
          record.U32(at, fa.U32(i));
      }
    }
    // The block is read once and the finished record is copied, so "record 3 { ... }" adds three
    // neighbours with the same content.
    for (uint32_t c = 0; c < copies; ++c) records.push_back(record);
  }
  // Records are handed over in the order of the source, so moving a block moves its record in the
  // list.
  AddFile(kind->file, JoinRecords(records), Where(src, n));
}

// Gathers the texts of one language and writes them as one database file, whose name is derived
// from the language code.
void C_data_set::Texts(const S_source& src, const S_y3d_node& n) {
  C_args a(src, n);
  a.Expect(1, 1, true);
  const std::string& code = a.Text(0);
  // The length has to be settled before code[0] and code[1] are read below.
  if (code.size() != 2) a.Bad("needs a two-letter language code");
  // The set belongs to the data set and not to this call, so a second block for the same language
  // is caught wherever it stands in the sources.
  if (!text_languages_.insert(code).second) a.Bad("the texts of \"" + code + "\" are given twice");
  std::vector<std::pair<uint32_t, std::string>> texts;
  // Local to the call: an id may occur once per language, and other languages can use the same id
  // for their own wording.
  std::set<uint32_t> ids;
  for (const S_y3d_node& t : n.children) {
    C_args ta(src, t);
    if (t.key != "text") ta.Bad("is not a statement of texts (text ID \"...\")");
    ta.Expect(2, 2);
    const uint32_t id = ta.U32(0);
    if (!ids.insert(id).second) ta.Bad("gives the text " + std::to_string(id) + " twice");
    texts.emplace_back(id, ta.Text(1));
  }
  // The first letter goes into the high byte: "en" is 0x65 and 0x6E, which gives 0x656E. The casts
  // to uint8_t keep a character above 127 from turning negative and spilling into the other byte.
  const uint16_t language =
      static_cast<uint16_t>(static_cast<uint8_t>(code[0]) << 8 | static_cast<uint8_t>(code[1]));
  char file[21];
  TextDbFileName(language, file);
  AddFile(file, BuildTextDb(std::move(texts)), Where(src, n));
}

// The steamboats' four routes, seven points each: a position and the heading
// the boat has there (made a unit vector), written as the bridge reads them.
void C_data_set::Steamboats(const S_source& src, const S_y3d_node& n) {
  C_args a(src, n);
  a.Expect(0, 0, true);
  // The count must match exactly, since r indexes the route arrays below: more routes would run
  // past them and fewer would leave some unfilled.
  if (n.children.size() != kSteamboatRoutes)
    a.Bad("needs " + std::to_string(kSteamboatRoutes) + " routes");
  S_steamboat_routes routes;
  for (size_t r = 0; r < n.children.size(); ++r) {
    const S_y3d_node& route = n.children[r];
    C_args ra(src, route);
    if (route.key != "route") ra.Bad("is not a statement of the steamboats (route { ... })");
    ra.Expect(0, 0, true);
    // The same rule for i, the second index of the arrays.
    if (route.children.size() != kSteamboatPoints)
      ra.Bad("needs " + std::to_string(kSteamboatPoints) + " points");
    for (size_t i = 0; i < route.children.size(); ++i) {
      C_args pa(src, route.children[i]);
      if (route.children[i].key != "point") pa.Bad("is not a statement of a route (point)");
      pa.Expect(6, 6);
      // A point is six numbers: the first three are the position, the last three the heading.
      S_vector heading(pa.Float(3), pa.Float(4), pa.Float(5));
      // Normalizing needs a length above zero, and the limit on the square means a length of about
      // 0.001. A heading of 0 0 2 has the square 4 and becomes 0 0 1, while 0.0005 0 0 is refused.
      // Written as a negated "greater than", the test also refuses a NaN.
      if (!(heading.LengthSquared() > 1e-6f)) pa.Bad("needs a heading");
      heading.Normalize();
      routes.position[r][i] = S_vector(pa.Float(0), pa.Float(1), pa.Float(2));
      routes.tangent[r][i] = heading;
    }
  }
  AddFile(kSteamboatRoutesFile, routes.Serialize(), Where(src, n));
}

}  // namespace sample_data
