/*
 * Turns the raw bytes of the car index, the player index and the encyclopedia into vectors of
 * fixed-size records and answers look-ups on them. Car look-ups by id go through Row, which gives
 * null out of range, while searches by name go through FindCar, where 0 means no match. The
 * encyclopedia is indexed with the same low 16 bits of the id, so its rows must stand in the order
 * of the car index. Parsing swaps in a new vector, so record pointers and texts handed out before
 * must not be kept across it.
 */
#include "game/framework/car_index.h"

#include <cstdio>
#include <cstring>

#include "game/framework/actor.h"
#include "game/framework/kstring.h"
#include "platform/bytes.h"
#include "platform/y3d_model.h"

const char kCarIndexFile[] = "tables\\carindex.def";
const char kPlayerIndexFile[] = "tables\\playerindex.def";
const char kCarInfoFile[] = "tables\\carcyclopedia.def";

C_game_tables g_game_tables;

namespace {

// A 32-byte text field, always terminated in a 33-byte array.
void ReadName(ByteReader& r, char (&out)[33]) {
  r.Read(out, 32);
  out[32] = 0;
}

// Cuts the text to 32 characters, so the array stays terminated.
void CopyName(char (&out)[33], const char* text) { std::snprintf(out, sizeof(out), "%s", text); }

// A name searched for the wreck and frame-effect texts loses a leading "FMV".
const char* StripFmv(const char* name) {
  // This test minds case although the search that follows does not: "FMVcar" becomes "car",
  // "fmvcar" stays whole.
  return std::strncmp(name, "FMV", 3) == 0 ? name + 3 : name;
}

}  // namespace

// The records are read field by field in offset order; the last fields end the records.
static_assert(car_field::kClassRow + 4 == kCarRecordSize);
static_assert(player_field::kValue + 4 == kPlayerRecordSize);
static_assert(car_info_field::kDescriptionText + 4 == kCarInfoRecordSize);

// The reader only moves forward, so the order of these reads is the file layout: four texts of 32
// bytes, then ten words from offset 128, 168 bytes in all. Swapping two lines would swap two
// fields without an error.
S_car_record S_car_record::FromBytes(std::span<const uint8_t, kCarRecordSize> bytes) {
  S_car_record c{};
  ByteReader r(bytes.data(), bytes.size());
  ReadName(r, c.name);
  ReadName(r, c.wreck_model);
  ReadName(r, c.effect_name);
  ReadName(r, c.menu_name);
  c.group_bits = r.U32();
  c.unlock_bits = r.U32();
  c.class_bits = r.U32();
  c.steal_bits = r.U32();
  c.take_time = r.U32();
  c.value148 = r.U32();
  c.param = r.U32();
  c.value156 = r.U32();
  c.flag_bits = r.U32();
  c.class_row = r.U32();
  return c;
}

// The braces zero the whole record first, so all its bit words and numbers are 0 and only the two
// texts are filled.
C_game_tables::C_game_tables() : none_record_{} {
  CopyName(none_record_.name, "none");
  CopyName(none_record_.menu_name, "Spatny c|p-index.def");
}

void C_game_tables::ParseCarIndex(std::span<const uint8_t> bytes) {
  // Only whole records count: 400 bytes give 2 rows and the last 64 bytes are ignored. Fewer than
  // 168 bytes leave an empty table.
  size_t n = bytes.size() / kCarRecordSize;
  std::vector<S_car_record> cars;
  cars.reserve(n);
  for (size_t i = 0; i < n; ++i)
    cars.push_back(
        S_car_record::FromBytes(bytes.subspan(i * kCarRecordSize).first<kCarRecordSize>()));
  cars_.swap(cars);
}

void C_game_tables::ParsePlayerIndex(std::span<const uint8_t> bytes) {
  size_t n = bytes.size() / kPlayerRecordSize;
  std::vector<S_player_record> players(n);
  ByteReader r(bytes.data(), n * kPlayerRecordSize);
  for (auto& p : players) {
    ReadName(r, p.name);
    p.value = r.U32();
  }
  players_.swap(players);
}

void C_game_tables::ParseCarInfo(std::span<const uint8_t> bytes) {
  size_t n = bytes.size() / kCarInfoRecordSize;
  std::vector<S_car_info> info(n);
  ByteReader r(bytes.data(), n * kCarInfoRecordSize);
  for (auto& rec : info)
    for (uint32_t& w : rec.words) w = r.U32();
  car_info_.swap(info);
}

// The variant in the top byte plays no part: id 0x02000005 gives row 5.
const S_car_record* C_game_tables::Row(uint32_t id) const {
  uint32_t index = id & 0xffff;
  return index < cars_.size() ? &cars_[index] : nullptr;
}

const S_car_record& C_game_tables::GetCar(uint32_t id) const {
  // Must come first, since the fallback to row 0 below needs at least one row.
  if (cars_.empty()) return none_record_;
  const S_car_record* row = Row(id);
  return row ? *row : cars_[0];
}

const char* C_game_tables::GetCarModel(uint32_t id) const {
  const S_car_record* row = Row(id);
  return row ? row->menu_name : "Car out of range";
}

// With a row named "car" and variant 2 this writes "car02.y3d", or "car12.y3d" for the
// alternative.
bool C_game_tables::GetCarModelFile(uint32_t id, char* buffer, size_t buffer_size,
                                    bool alternative) const {
  const S_car_record* row = Row(id);
  if (!row || !buffer || buffer_size == 0) return false;
  unsigned variant = (id >> 24) + (alternative ? 10 : 0);
  int n = std::snprintf(buffer, buffer_size, "%s%02u.y3d", row->name, variant);
  // snprintf returns the length the full text needs, without the terminator, so a value equal to
  // buffer_size already means it was cut. The buffer then holds the shortened name.
  return n >= 0 && static_cast<size_t>(n) < buffer_size;
}

bool C_game_tables::SplitCarId(uint32_t id, uint32_t* index, uint32_t* middle,
                               uint32_t* variant) const {
  if (index) *index = 0;
  if (middle) *middle = 0;
  if (variant) *variant = 0;
  if (!Row(id)) return false;
  if (index) *index = id & 0xffff;
  // 0x4FFFFFF is the highest id with 4 in its top byte.
  if (variant) *variant = id > 0x4FFFFFF ? 0 : id >> 24;
  return true;
}

// Row 0 is skipped because 0 is the answer for no match. Among rows with equal names the first
// wins.
uint32_t C_game_tables::FindCar(const char* name) const {
  if (!name) return 0;
  for (size_t i = 1; i < cars_.size(); ++i)
    if (EqualNoCase(cars_[i].name, name)) return static_cast<uint32_t>(i);
  return 0;
}

// Works by position from the end: two digits and a four-character extension, neither checked. In
// "car02.y3d" (length 9) base[4] is '2' and the first 9 - 6 = 3 characters are the name. The tens
// digit is dropped, so "car12.y3d" gives the same row and variant.
uint32_t C_game_tables::CarIndexFromFileName(const char* file_name, uint32_t* variant) const {
  if (variant) *variant = 0;
  if (!file_name) return 0;
  const char* base = file_name;
  for (const char* p = file_name; *p; ++p)
    if (*p == '\\' || *p == '/') base = p + 1;
  size_t len = std::strlen(base);
  // At least 7 characters leave a name of one or more after the 6 cut off; at most 31 keep it
  // within name[32].
  if (len < 7 || len > 31) return 0;
  // The subtraction is unsigned, so a character below '0' wraps to a huge number and fails the
  // same test as one above '4'.
  uint32_t v = static_cast<uint32_t>(static_cast<unsigned char>(base[len - 5]) - '0');
  if (variant) *variant = v > 4 ? 0 : v;
  char name[32];
  std::memcpy(name, base, len - 6);
  name[len - 6] = 0;
  return FindCar(name);
}

uint32_t C_game_tables::CarIdOfModelFile(const char* file_name) const {
  if (!file_name) return 0;
  uint32_t variant = 0;
  uint32_t index = CarIndexFromFileName(file_name, &variant);
  return MakeCarId(index, variant);
}

uint32_t C_game_tables::CarIdOfActor(const C_actor* actor) const {
  Y3D_frame* frame = actor ? actor->GetFrame() : nullptr;
  // The cast below is valid only for a model frame, so the type is tested first.
  if (!frame || frame->GetType() != Y3DFRAME_MODEL) return 0;
  return CarIdOfModelFile(static_cast<Y3D_model*>(frame)->GetFileName());
}

// Turns FindCar's 0 into null, so that row 0 is not taken for a match. Fewer than two rows leave
// nothing to search.
const S_car_record* C_game_tables::RowByName(const char* name) const {
  if (!name || cars_.size() < 2) return nullptr;
  uint32_t i = FindCar(StripFmv(name));
  return i ? &cars_[i] : nullptr;
}

const char* C_game_tables::GetWreckModel(const char* name) const {
  const S_car_record* row = RowByName(name);
  return row ? row->wreck_model : nullptr;
}

const char* C_game_tables::FindCarByModel(const char* name) const {
  const S_car_record* row = RowByName(name);
  return row ? row->effect_name : nullptr;
}

// Searches the name as given, without dropping a leading "FMV" as the wreck and effect look-ups
// do. A null name gives 0 through FindCar.
uint32_t C_game_tables::GetCarParam(const char* name) const {
  uint32_t i = FindCar(name);
  return i ? cars_[i].param : 0;
}

uint32_t C_game_tables::GetCarTime(const char* name) const {
  uint32_t i = FindCar(name);
  return i ? cars_[i].take_time : 15000;
}

uint32_t C_game_tables::GetCarMaskB(uint32_t id) const {
  const S_car_record* row = Row(id);
  return row ? row->class_bits : 0;
}

// A mask of 0 gives false for every row, here and in the two tests below.
bool C_game_tables::TestCarFlagsA(uint32_t id, uint32_t mask) const {
  const S_car_record* row = Row(id);
  return row && (row->unlock_bits & mask);
}

bool C_game_tables::TestCarFlagsB(uint32_t id, uint32_t mask) const {
  const S_car_record* row = Row(id);
  return row && (row->class_bits & mask);
}

bool C_game_tables::TestCarFlagsC(uint32_t id, uint32_t mask) const {
  const S_car_record* row = Row(id);
  return row && (row->flag_bits & mask);
}

uint32_t C_game_tables::ListCars(uint32_t bit, std::vector<uint32_t>& out,
                                 const S_bit_sets* sets) const {
  out.clear();
  // The bit number wraps at 32, so 35 tests bit 3. The remainder also keeps the shift within the
  // word's width.
  uint32_t b = 1u << (bit % 32);
  for (uint32_t i = 0; i < cars_.size(); ++i)
    if ((cars_[i].group_bits & b) && (!sets || TestBitInSets(*sets, i, 0))) out.push_back(i);
  return static_cast<uint32_t>(out.size());
}

uint32_t C_game_tables::ListCarsByMask(uint32_t mask, std::vector<uint32_t>& out,
                                       const S_bit_sets* sets) const {
  out.clear();
  // Row 0 can be listed here, although a search by name cannot find it.
  for (uint32_t i = 0; i < cars_.size(); ++i)
    if ((cars_[i].class_bits & mask) && (!sets || TestBitInSets(*sets, i, 0))) out.push_back(i);
  return static_cast<uint32_t>(out.size());
}

const char* C_game_tables::GetPlayerModel(uint32_t index) const {
  return index < players_.size() ? players_[index].name : "";
}

// Unlike FindCar this starts at row 0. A result of 0 can also be the stored value of a row that
// was found.
uint32_t C_game_tables::GetPlayerValue(const char* name) const {
  if (!name) return 0;
  for (const auto& p : players_)
    if (EqualNoCase(p.name, name)) return p.value;
  return 0;
}

uint32_t C_game_tables::ListPlayers(uint32_t mask, std::vector<uint32_t>& out) const {
  out.clear();
  for (uint32_t i = 0; i < players_.size(); ++i)
    if (players_[i].value & mask) out.push_back(i);
  return static_cast<uint32_t>(out.size());
}

// Swapping with a temporary gives the memory back; clear() would keep the capacity.
void C_game_tables::ReleaseCarInfo() { std::vector<S_car_info>().swap(car_info_); }

// When the last use goes, pointers from GetCarInfo become invalid.
void C_game_tables::FreeCarInfo() {
  if (car_info_uses_ <= 0) return;
  if (--car_info_uses_ == 0) ReleaseCarInfo();
}

const S_car_info* C_game_tables::GetCarInfo(uint32_t id) const {
  uint32_t index = id & 0xffff;
  return index < car_info_.size() ? &car_info_[index] : nullptr;
}

uint32_t C_game_tables::GetCarInfoValue(uint32_t id, uint32_t variant) const {
  const S_car_info* info = GetCarInfo(id);
  if (!info) return 0;
  // For id 0x03000005 a variant of 0 becomes 3 and reads word 45 + 3 = 48; a variant of 7 falls
  // back to word 45.
  if (variant == 0) variant = id >> 24;
  return info->VariantValue(variant >= 1 && variant <= 4 ? variant : 0);
}

uint32_t C_game_tables::GetCarInfoLink(uint32_t id) const {
  const S_car_info* info = GetCarInfo(id);
  // Without the test for 0 the unsigned subtraction would wrap to 4294967295.
  if (!info || info->VariantCount() == 0) return 0;
  return info->VariantCount() - 1;
}

uint32_t C_game_tables::ListCarInfo(uint32_t mask, std::vector<uint32_t>& out) const {
  out.clear();
  for (uint32_t i = 0; i < car_info_.size(); ++i)
    if (car_info_[i].InfoBits() & mask) out.push_back(i);
  return static_cast<uint32_t>(out.size());
}

void C_game_tables::ValidateCarId(uint32_t& id) const {
  if (id == 0) return;
  if (!Row(id)) {
    id = 0;
    return;
  }
  const S_car_info* info = GetCarInfo(id);
  uint32_t variants = info ? info->VariantCount() : 0;
  // With a count of 3, variants 0 to 2 stay and 0x03000005 becomes 5. Without an encyclopedia
  // record the count is 0, so each id loses its variant.
  if ((id >> 24) >= variants) id &= 0xffff;
}
