// The tyre table and its file.
#include "game/vehicle/tyre_table.h"

#include <algorithm>
#include <cstring>

#include "game/framework/data_files.h"
#include "platform/bytes.h"
#include "platform/debug_print.h"

// Reads tyre types with their grip curves from a binary image into one global table, looks them
// up, and writes such images. Loading first installs a table holding only "user", then parses into
// a local list and installs that list only if the whole image passed its checks. The type at file
// position k therefore gets index k + 1. The searches return positions in the current table, so an
// index may name another type after a reload.
std::vector<S_tyre_type> g_tyre_table;

namespace {

// A type record holds at least its size, name, key and curve count; a curve
// record at least its material and block size.
constexpr uint32_t kTypeFixedSize = 4 + kTyreNameSize + 4 + 4;
constexpr uint32_t kCurveFixedSize = 8;

}  // namespace

void ConvertTyreCurve(std::span<const uint8_t> block, S_tyre_curve& curve) {
  uint8_t bytes[kTyreCurveBlockSize] = {};
  // An empty span may hold a null pointer, which memcpy must not get even for zero bytes.
  if (!block.empty())
    std::memcpy(bytes, block.data(), std::min<size_t>(block.size(), kTyreCurveBlockSize));
  ByteReader r(bytes, sizeof bytes);
  for (S_tyre_grip& g : curve.set) {
    g.peak_force = r.F32() * 1000.0f;
    g.peak_angle = r.F32() * kTyreDegrees;
    g.scale = r.F32();
    g.spin_span = r.F32();
    g.grip1_low = r.F32();
    g.grip1_high = r.F32();
    // With low 0.9 and high 1.2 the span is 0.3, so Grip1(0.5) gives 1.05.
    g.grip1_span = g.grip1_high - g.grip1_low;
    g.grip2_low = r.F32();
    g.grip2_high = r.F32();
    g.grip2_span = g.grip2_high - g.grip2_low;
    g.roll_coefficient = r.F32();
  }
}

bool ParseTyreTable(std::span<const uint8_t> file, std::vector<S_tyre_type>& types) {
  types.clear();
  ByteReader r(file);
  if (r.U32() != kTyreTableVersion || !r.Ok()) return false;
  const uint32_t count = r.U32();
  // Dividing cannot overflow as count * 44 could, and it bounds the reserve below: 100 bytes left
  // allow at most 2 types.
  if (!r.Ok() || count > r.Remaining() / kTypeFixedSize) return false;
  std::vector<S_tyre_type> read;
  read.reserve(count);
  for (uint32_t t = 0; t < count; ++t) {
    S_tyre_type type;
    r.U32();  // record size, not used
    const std::string name = r.FixedString(kTyreNameSize);
    // The last byte stays zero from the initialiser, so a 32-character name keeps 31.
    std::memcpy(type.name, name.data(), std::min<size_t>(name.size(), kTyreNameSize - 1));
    type.key = r.U32();
    const uint32_t curves = r.U32();
    if (!r.Ok() || curves > r.Remaining() / kCurveFixedSize) return false;
    for (uint32_t c = 0; c < curves; ++c) {
      S_tyre_curve curve;
      curve.material = r.U32();
      const uint32_t n = r.U32();
      // Any length that fits is accepted; conversion uses at most the first 72 bytes.
      if (!r.Ok() || n > r.Remaining()) return false;
      ConvertTyreCurve(r.Bytes(n), curve);
      type.curves.push_back(curve);
    }
    read.push_back(std::move(type));
  }
  types = std::move(read);
  return true;
}

bool InstallTyreTable(const std::vector<S_tyre_type>& types) {
  // The table is emptied before the copy, so types must not be g_tyre_table itself.
  FreeTyreTable();
  S_tyre_type user;
  std::memcpy(user.name, "user", 5);
  g_tyre_table.push_back(user);
  for (const S_tyre_type& t : types) g_tyre_table.push_back(t);
  return true;
}

void FreeTyreTable() {
  for (size_t i = g_tyre_table.size(); i-- > 0;) g_tyre_table[i].curves.clear();
  g_tyre_table.clear();
}

bool LoadTyres() {
  InstallTyreTable({});
  std::vector<uint8_t> file;
  if (!ReadDataFile(kTyreTableFile, file)) return false;
  std::vector<S_tyre_type> types;
  if (!ParseTyreTable(file, types)) {
    dbgError("LoadTyres: %s is damaged or of another version", kTyreTableFile);
    return false;
  }
  InstallTyreTable(types);
  dbgPrintf("LoadTyres: %zu tyre types", types.size());
  return true;
}

int32_t FindTyreType(int32_t key) {
  // Key 0 finds "user" only when no type from the file has key 0 too.
  for (size_t i = g_tyre_table.size(); i-- > 0;)
    if (static_cast<int32_t>(g_tyre_table[i].key) == key) return static_cast<int32_t>(i);
  return -1;
}

int32_t FindTyreCurve(int32_t type_index, uint32_t material) {
  // A failed FindTyreType result, -1, can be passed straight in.
  if (type_index <= 0 || static_cast<size_t>(type_index) >= g_tyre_table.size()) return -1;
  const std::vector<S_tyre_curve>& curves = g_tyre_table[static_cast<size_t>(type_index)].curves;
  for (size_t i = curves.size(); i-- > 0;)
    if (curves[i].material == material) return static_cast<int32_t>(i);
  return -1;
}

std::vector<uint8_t> WriteTyreTable(const std::vector<S_tyre_file_type>& types) {
  ByteWriter w;
  w.U32(kTyreTableVersion);
  w.U32(static_cast<uint32_t>(types.size()));
  for (const S_tyre_file_type& t : types) {
    const size_t size_at = w.Size();
    w.U32(0);
    w.FixedString(t.name, kTyreNameSize);
    w.U32(t.key);
    w.U32(static_cast<uint32_t>(t.curves.size()));
    for (const S_tyre_curve_block& c : t.curves) {
      w.U32(c.material);
      w.U32(kTyreCurveBlockSize);
      for (float v : c.values) w.F32(v);
    }
    // The size counts its own field: one curve gives 44 + 8 + 72 = 124.
    w.PatchU32(size_at, static_cast<uint32_t>(w.Size() - size_at));
  }
  return w.Take();
}
