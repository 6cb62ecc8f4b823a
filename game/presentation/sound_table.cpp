// The sound table and ConstructSound.
#include "game/presentation/sound_table.h"

#include <algorithm>
#include <cstring>

#include "game/framework/data_files.h"
#include "game/framework/resource_cache.h"
#include "game/framework/vector_helpers.h"
#include "platform/bytes.h"
#include "platform/debug_print.h"
#include "platform/y3d_sound.h"

// Decodes a binary sound list and, on request, applies one file variant and one parameter set of
// an entry to an engine frame. Load checks the version and hands the bytes to Parse, which builds
// a local list and installs it after its last check; ConstructSound then finds entries through
// FindEntry. The enabled flag links the two sides: Parse sets it, a failed load in ConstructSound
// clears it, and EnableAll sets it again. The id counters pass through Parse and Write so that
// later additions continue the numbering.
C_sound_table g_sound_table;

namespace {

// An entry holds at least its name length, id, type id and the two counts; a
// variant at least its name length and threshold.
constexpr size_t kEntryFixedSize = 4 + 4 + 4 + 1 + 1;
// These minimum sizes bound the counts read from the file before they drive an allocation or a
// loop: with 140 bytes left, at most 140 / 14 = 10 entries are accepted.
constexpr size_t kVariantFixedSize = 4 + 4;

// A name of the file: up to its first NUL, as the table has always used it.
std::string FileText(std::span<const uint8_t> bytes) {
  std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return text.substr(0, text.find('\0'));
}

// The read order is the record layout, 1 + 3 + 16 + 8 + 4 + 4 = 36 bytes, and WriteParams must
// mirror it.
S_sound_params ReadParams(ByteReader& r) {
  S_sound_params p;
  p.sound_type = r.U8();
  for (uint8_t& b : p.pad) b = r.U8();
  for (float& v : p.range) v = r.F32();
  for (float& v : p.cone) v = r.F32();
  p.volume = r.F32();
  p.loop = r.U32();
  return p;
}

void WriteParams(ByteWriter& w, const S_sound_params& p) {
  w.U8(p.sound_type);
  for (uint8_t b : p.pad) w.U8(b);
  for (float v : p.range) w.F32(v);
  for (float v : p.cone) w.F32(v);
  w.F32(p.volume);
  w.U32(p.loop);
}

// A name of at most L bytes where L is read from the file and bounded by what
// is left; false when it reaches past the end.
bool ReadName(ByteReader& r, std::string* out) {
  const uint32_t length = r.U32();
  if (!r.Ok() || length > r.Remaining()) return false;
  // The reader moves on by the full length even when the text ends earlier at a NUL or out is
  // null, so the next field is read from its right place.
  const std::span<const uint8_t> bytes = r.Bytes(length);
  if (out) *out = FileText(bytes);
  return r.Ok();
}

}  // namespace

bool C_sound_table::Parse(std::span<const uint8_t> file) {
  ByteReader r(file);
  if (r.U32() != kSoundTableVersion || !r.Ok()) return false;
  const uint32_t next_type = r.U32();
  const uint32_t next_entry = r.U32();
  // The game keeps no types: their records are skipped.
  const uint32_t type_count = r.U32();
  // Dividing what is left avoids multiplying an unchecked count, which could wrap in 32 bits and
  // pass. With 100 bytes left, 2 records of 36 pass and 3 are refused.
  if (!r.Ok() || type_count > r.Remaining() / kSoundTypeRecordSize) return false;
  r.Skip(static_cast<size_t>(type_count) * kSoundTypeRecordSize);
  const uint32_t entry_count = r.U32();
  if (!r.Ok() || entry_count > r.Remaining() / kEntryFixedSize) return false;

  std::vector<S_sound_entry> read(entry_count);
  for (S_sound_entry& e : read) {
    // A new entry is disabled by default, and ConstructSound would refuse it if it were not
    // switched on here.
    e.enabled = 1;
    if (!ReadName(r, nullptr)) return false;
    e.id = r.U32();
    e.type_id = r.U32();
    const uint8_t variants = r.U8();
    const uint8_t params = r.U8();
    if (!r.Ok() || variants > r.Remaining() / kVariantFixedSize) return false;
    // Variants and parameter sets beyond the room of an entry are read and
    // dropped.
    for (uint32_t v = 0; v < variants; ++v) {
      std::string name;
      if (!ReadName(r, &name)) return false;
      const int32_t threshold = r.S32();
      if (v < kSoundVariants) {
        e.variant_files[v] = std::move(name);
        e.variant_thresholds[v] = threshold;
      }
    }
    if (!r.Ok() || params > r.Remaining() / kSoundParamsSize) return false;
    for (uint32_t p = 0; p < params; ++p) {
      const S_sound_params set = ReadParams(r);
      if (p < kSoundParamSets) e.params[p] = set;
    }
    // The raw counts had to drive the reading; the stored ones are capped so later loops stay
    // inside the arrays. Eight variants in the file give a variant_count of 6.
    e.variant_count = static_cast<uint8_t>(std::min<uint32_t>(variants, kSoundVariants));
    e.param_count = static_cast<uint8_t>(std::min<uint32_t>(params, kSoundParamSets));
  }
  if (!r.Ok()) return false;

  next_type_id_ = next_type;
  next_entry_id_ = next_entry;
  types_.clear();
  Clear();
  entries_ = std::move(read);
  return true;
}

bool C_sound_table::Load(const char* path) {
  std::vector<uint8_t> file;
  if (!ReadDataFile(path, file)) return false;
  ByteReader version(file);
  // Parse tests the version too, but testing it here lets another version fail silently, while a
  // bad file of the right version is logged as damaged.
  if (version.U32() != kSoundTableVersion || !version.Ok()) return false;
  if (!Parse(file)) {
    dbgError("C_sound_table::Load: %s is damaged", path);
    return false;
  }
  dbgPrintf("C_sound_table::Load: %zu sounds", entries_.size());
  return true;
}

// Emits the layout that Parse reads, so the two must change together. Entry names and types are
// written although Parse skips them, and the enabled flag is not stored.
std::vector<uint8_t> C_sound_table::Write() const {
  ByteWriter w;
  w.U32(kSoundTableVersion);
  w.U32(next_type_id_);
  w.U32(next_entry_id_);
  w.U32(static_cast<uint32_t>(types_.size()));
  for (const S_sound_type& t : types_) {
    w.FixedString(t.name, kSoundTypeNameSize);
    w.U32(t.id);
  }
  w.U32(static_cast<uint32_t>(entries_.size()));
  for (const S_sound_entry& e : entries_) {
    w.U32(static_cast<uint32_t>(e.name.size()));
    w.Bytes(e.name.data(), e.name.size());
    w.U32(e.id);
    w.U32(e.type_id);
    const uint8_t variants = std::min<uint8_t>(e.variant_count, kSoundVariants);
    const uint8_t params = std::min<uint8_t>(e.param_count, kSoundParamSets);
    w.U8(variants);
    w.U8(params);
    for (uint32_t v = 0; v < variants; ++v) {
      w.U32(static_cast<uint32_t>(e.variant_files[v].size()));
      w.Bytes(e.variant_files[v].data(), e.variant_files[v].size());
      w.S32(e.variant_thresholds[v]);
    }
    for (uint32_t p = 0; p < params; ++p) WriteParams(w, e.params[p]);
  }
  return w.Take();
}

void C_sound_table::Clear() {
  for (size_t i = entries_.size(); i-- > 0;) {
    entries_[i].name.clear();
    for (std::string& f : entries_[i].variant_files) f.clear();
  }
  entries_.clear();
}

void C_sound_table::AddSoundType(const char* name) {
  S_sound_type t;
  if (name) std::strncpy(t.name, name, kSoundTypeNameSize - 1);
  t.id = next_type_id_++;
  types_.push_back(t);
}

void C_sound_table::DeleteSoundType(size_t index) {
  if (index >= types_.size()) return;
  const uint32_t id = types_[index].id;
  for (;;) {
    auto it = std::find_if(entries_.rbegin(), entries_.rend(),
                           [id](const S_sound_entry& e) { return e.type_id == id; });
    if (it == entries_.rend()) break;
    DeleteEntry(it->id);
  }
  types_[index] = types_.back();
  types_.pop_back();
}

void C_sound_table::AddEntry(const char* name, uint32_t type_id) {
  S_sound_entry e;
  if (name) e.name = name;
  e.id = next_entry_id_++;
  e.type_id = type_id;
  entries_.push_back(std::move(e));
}

void C_sound_table::DeleteEntry(uint32_t id) {
  for (size_t i = entries_.size(); i-- > 0;) {
    if (entries_[i].id != id) continue;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
}

void C_sound_table::SetVariantName(S_sound_entry* entry, int32_t index, const char* name) {
  // variant_count is not raised here, so a name set at an index beyond it is kept but neither
  // chosen nor written.
  if (!entry || index < 0 || index >= static_cast<int32_t>(kSoundVariants)) return;
  entry->variant_files[index] = name ? name : "";
}

// ConstructSound takes the first threshold that reaches its roll, so order matters: with 70, 30,
// 100 the second variant could not be chosen, and sorting gives 30, 70, 100. Files are swapped
// along with thresholds because the two are paired by index.
void C_sound_table::SortVariants(S_sound_entry* entry) {
  if (!entry) return;
  const uint32_t n = std::min<uint32_t>(entry->variant_count, kSoundVariants);
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t smallest = i;
    for (uint32_t j = i + 1; j < n; ++j)
      if (entry->variant_thresholds[j] < entry->variant_thresholds[smallest]) smallest = j;
    if (smallest == i) continue;
    std::swap(entry->variant_thresholds[i], entry->variant_thresholds[smallest]);
    std::swap(entry->variant_files[i], entry->variant_files[smallest]);
  }
}

// The pointer leads into the vector, so it must not be kept across adding, deleting or reloading
// entries.
S_sound_entry* C_sound_table::FindEntry(uint32_t id) {
  for (size_t i = entries_.size(); i-- > 0;)
    if (entries_[i].id == id) return &entries_[i];
  return nullptr;
}

void C_sound_table::EnableAll() {
  for (S_sound_entry& e : entries_) e.enabled = 1;
}

bool ConstructSound(C_sound_table* table, Y3D_frame* frame, int32_t id) {
  if (!table || !frame) return false;
  S_sound_entry* e = table->FindEntry(static_cast<uint32_t>(id));
  if (!e || !e->enabled || e->variant_count == 0 || e->param_count == 0) return false;

  const int32_t roll = RandomInt(100);
  // The last variant is the fallback when the roll is above every threshold. With thresholds 30
  // and 60, a roll of 30 takes variant 0, 31 takes variant 1, and 80 falls back to variant 1.
  uint32_t variant = e->variant_count - 1u;
  for (uint32_t j = 0; j < e->variant_count; ++j) {
    if (roll <= e->variant_thresholds[j]) {
      variant = j;
      break;
    }
  }
  const S_sound_params& set = e->params[RandomInt(e->param_count)];

  // A variant without a file has nothing to load: the same as a failed load.
  const std::string& file = e->variant_files[variant];
  if (file.empty() || g_sound_cache.Load(frame, file.c_str(), 0, nullptr, nullptr) != 0) {
    // Keeps a file that failed from being tried again on later requests. One bad variant disables
    // the whole entry, including variants that would load, until EnableAll or a new Parse.
    e->enabled = 0;
    return false;
  }
  // The settings below exist on sound frames only, so this test is what permits the cast; another
  // frame type still counts as loaded.
  if (frame->GetType() != Y3DFRAME_SOUND) return true;
  Y3D_sound* sound = static_cast<Y3D_sound*>(frame);
  // The table's numbering is not the engine's: 0 becomes 3, while 1 and 2 pass unchanged. For
  // other values the sound type is not set here, yet range, cone, volume and loop are still
  // applied.
  switch (set.sound_type) {
    case 0: sound->SetSoundType(3); break;
    case 1: sound->SetSoundType(1); break;
    case 2: sound->SetSoundType(2); break;
    case 3:
      // Authoring data the engine cannot play: reported once, play goes on.
      if (!e->volume_type_reported) {
        e->volume_type_reported = true;
        dbgPrintf("ConstructSound: %s (sound %d)", kSoundTypeVolumeText, id);
      }
      break;
    default: break;
  }
  sound->SetRange(set.range[0], set.range[1], set.range[2], set.range[3]);
  sound->SetCone(set.cone[0], set.cone[1]);
  sound->SetVolume(set.volume);
  sound->SetLoop(Y3D_arg::Word(set.loop));
  return true;
}
