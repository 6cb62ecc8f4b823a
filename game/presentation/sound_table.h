// The sound definition table ("tables\sounds.dat", docs/sound-table-format.md)
// and ConstructSound. Game code asks for a sound by id; the table picks one of
// up to six file variants by weight and one of up to four parameter sets, and
// configures an engine sound frame with them. Loaded once at start-up,
// cleared at shutdown; during play only the enabled flags change.
//
// The editing operations (types, entries, variant names, sorting) and Write
// serve the data tools; the game never calls them and nothing in the game
// writes the file back into the archives.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class Y3D_frame;

inline constexpr char kSoundTableFile[] = "tables\\sounds.dat";
inline constexpr uint32_t kSoundTableVersion = 2;
inline constexpr uint32_t kSoundTypeNameSize = 32;
inline constexpr uint32_t kSoundTypeRecordSize = kSoundTypeNameSize + 4;
inline constexpr uint32_t kSoundParamsSize = 36;
inline constexpr uint32_t kSoundVariants = 6;
inline constexpr uint32_t kSoundParamSets = 4;
// The text once shown in a message box for sound type 3; now a debug line.
inline constexpr char kSoundTypeVolumeText[] = "Sound type Y3DSOUND_VOLUME not exist.";

struct S_sound_type {
  char name[kSoundTypeNameSize] = {};  // always zero-terminated
  uint32_t id = 0;
};

// One parameter set, 36 bytes in the file.
struct S_sound_params {
  uint8_t sound_type = 0;  // 0 plain, 1 point, 2 cone, 3 volume (not supported)
  uint8_t pad[3] = {};     // kept as they lie in the record
  float range[4] = {};     // Y3D_sound::SetRange
  float cone[2] = {};      // Y3D_sound::SetCone, inner and outer
  float volume = 0.0f;     // Y3D_sound::SetVolume
  uint32_t loop = 0;       // Y3D_sound::SetLoop, passed unchanged
  bool operator==(const S_sound_params&) const = default;
};

struct S_sound_entry {
  std::string name;  // empty after Load (the file's name is skipped)
  uint32_t id = 0;
  uint32_t type_id = 0;
  std::string variant_files[kSoundVariants];  // empty: the variant has no file
  int32_t variant_thresholds[kSoundVariants] = {};
  uint8_t variant_count = 0;
  uint8_t param_count = 0;
  uint8_t enabled = 0;
  S_sound_params params[kSoundParamSets];
  bool volume_type_reported = false;  // the sound-type-3 line was written
};

class C_sound_table {
public:
  // Replaces the entries with those of the file. Missing file, another
  // version or a damaged file (a count or length reaching past the end): the
  // table stays as it was and the answer is false.
  bool Load(const char* path);
  // The same from a file image.
  bool Parse(std::span<const uint8_t> file);
  // The file image of the whole table (version 2, counters, types, entries).
  std::vector<uint8_t> Write() const;
  // Frees every entry (last to first); the types stay.
  void Clear();

  // Appends {name, next_type_id}; the name is cut to 31 characters.
  void AddSoundType(const char* name);
  // Deletes the type at the index and every entry of its id; the last type
  // takes its place. Nothing for an index out of range.
  void DeleteSoundType(size_t index);
  // Appends an empty, disabled entry with the next entry id.
  void AddEntry(const char* name, uint32_t type_id);
  // Removes the last entry with the id, keeping the order of the others.
  void DeleteEntry(uint32_t id);
  // Sets (or with null clears) the file of variant index 0..5.
  void SetVariantName(S_sound_entry* entry, int32_t index, const char* name);
  // Orders the entry's variants by threshold, ascending (stable for ties).
  void SortVariants(S_sound_entry* entry);
  // The last entry with the id, or null.
  S_sound_entry* FindEntry(uint32_t id);
  size_t GetEntryCount() const { return entries_.size(); }
  S_sound_entry* GetEntries() { return entries_.empty() ? nullptr : entries_.data(); }
  void EnableAll();

  uint32_t next_type_id() const { return next_type_id_; }
  uint32_t next_entry_id() const { return next_entry_id_; }
  const std::vector<S_sound_type>& types() const { return types_; }

private:
  uint32_t next_type_id_ = 0;
  uint32_t next_entry_id_ = 0;
  std::vector<S_sound_entry> entries_;
  std::vector<S_sound_type> types_;
};

extern C_sound_table g_sound_table;

// Loads and configures an engine sound frame from the entry of the id: a
// variant by weight (RandomInt(100)), a parameter set (RandomInt(count)). False,
// the frame untouched, when no entry has the id, the entry is disabled or has
// no variants or parameter sets; false and the entry disabled when the chosen
// file fails to load or the variant has no file.
bool ConstructSound(C_sound_table* table, Y3D_frame* sound, int32_t id);
