/*
 * Keeps replacement script texts from the patch files in one global list and finds the record that
 * fits a program. The loader appends records in file order and the lookup walks the list
 * backwards, so the latest match wins. C_program::ApplyScriptPatch asks for a match while a
 * definition is being read, so patches must be loaded before the programs they are to change.
 * Loader and writer share one key function, since XOR with the same byte undoes itself.
 */
#include "game/script/script_patch.h"

#include <cstring>

#include "game/framework/chunk_file.h"
#include "game/framework/chunk_writer.h"
#include "game/framework/kstring.h"
#include "platform/bytes.h"

std::vector<S_script_patch> g_script_patches;

namespace {

// The two constants of the patch scrambling, shared by the loader and the writer.
constexpr int32_t kPatchKeyModulus = 9;
constexpr int32_t kPatchKeyOffset = 0x4B;

const char* LastPart(const char* path) {
  const char* slash = std::strrchr(path, '\\');
  return slash ? slash + 1 : path;
}

bool SameOptional(const std::optional<std::string>& record, const char* value) {
  // A missing value matches only a missing field: a record without a program name applies to
  // unnamed programs alone and is no wildcard.
  if (!value) return !record.has_value();
  return record.has_value() && EqualNoCase(record->c_str(), value);
}

}  // namespace

uint8_t PatchKeyByte(int32_t record_index) {
  int32_t index = record_index < 0 ? 0 : record_index;
  // Records 0 to 8 get the keys 0x4B to 0x53, and record 9 starts again at 0x4B.
  return static_cast<uint8_t>(index % kPatchKeyModulus + kPatchKeyOffset);
}

bool ReadPatchString(C_chunk_file& file, std::optional<std::string>* out, uint32_t n,
                     int32_t record_index) {
  out->reset();
  if (n == 0) return true;
  // A chunk may claim more than the file holds: both ends bound the length.
  const int64_t chunk_left = file.BytesLeft();
  const int64_t file_left = static_cast<int64_t>(file.FileSize()) - file.Tell();
  const int64_t left = chunk_left < file_left ? chunk_left : file_left;
  if (left < 0 || n > static_cast<uint64_t>(left)) return false;
  std::string bytes(n, '\0');
  if (!file.Read(bytes.data(), n)) return false;
  uint8_t key = PatchKeyByte(record_index);
  for (char& c : bytes) c = static_cast<char>(static_cast<uint8_t>(c) ^ key);
  // The terminator is stored XOR-ed too, so a zero can be looked for only after decoding. With n =
  // 1 the result is a present but empty string, unlike the absent one for n = 0.
  size_t end = bytes.find('\0');
  if (end != std::string::npos) bytes.resize(end);
  *out = std::move(bytes);
  return true;
}

bool LoadScriptPatches(const char* file_name) {
  C_chunk_file file;
  if (!file.Open(file_name)) return false;
  uint16_t id = 0;
  if (!file.ReadChunk(id)) return false;
  if (id == kScriptPatchChunk) {
    // Counts within this file, not within the global list, because the key depends on it.
    int32_t index = 0;
    while (file.BytesLeft() > 0) {
      S_script_patch record;
      std::optional<std::string>* fields[4] = {&record.mission_file, &record.program_name,
                                               &record.owner_frame, &record.text};
      bool complete = true;
      for (std::optional<std::string>* field : fields) {
        uint8_t head[4];
        if (!file.Read(head, 4) ||
            !ReadPatchString(file, field, ByteReader(head, 4).U32(), index)) {
          complete = false;
          break;
        }
      }
      // A record cut short ends the file: nothing after it can be trusted.
      if (!complete) break;
      // Only whole records get here; those added before a cut stay in the list.
      g_script_patches.push_back(std::move(record));
      ++index;
    }
  }
  file.LeaveChunk();
  file.Close();
  return true;
}

void LoadAllScriptPatches() {
  static const char* const kFiles[] = {"patch\\a1.bin", "patch\\a2.bin", "patch\\a3.bin",
                                       "patch\\a4.bin"};
  for (const char* name : kFiles) LoadScriptPatches(name);
}

void FreeScriptPatches() {
  g_script_patches.clear();
  g_script_patches.shrink_to_fit();
}

bool IsSameMissionFile(const char* a, const char* b) {
  if (!a || !b) return false;
  return EqualNoCase(LastPart(a), LastPart(b));
}

const S_script_patch* FindScriptPatch(const char* mission, const char* program_name,
                                      const char* owner_frame) {
  if (program_name && !program_name[0]) program_name = nullptr;
  // The test comes before the decrement, so an empty list ends the loop without the unsigned index
  // wrapping.
  for (size_t i = g_script_patches.size(); i-- > 0;) {
    const S_script_patch& p = g_script_patches[i];
    if (!p.mission_file || !IsSameMissionFile(p.mission_file->c_str(), mission ? mission : ""))
      continue;
    if (!SameOptional(p.program_name, program_name)) continue;
    if (!SameOptional(p.owner_frame, owner_frame)) continue;
    // Points into the global vector: a later load or free can invalidate it.
    return &p;
  }
  return nullptr;
}

std::vector<uint8_t> BuildScriptPatchFile(const std::vector<S_script_patch>& records) {
  C_chunk_writer w;
  w.Begin(kScriptPatchChunk);
  int32_t index = 0;
  for (const S_script_patch& r : records) {
    uint8_t key = PatchKeyByte(index++);
    for (const std::optional<std::string>* field :
         {&r.mission_file, &r.program_name, &r.owner_frame, &r.text}) {
      if (!field->has_value()) {
        w.Out().U32(0);
        continue;
      }
      const std::string& s = **field;
      // The length counts the terminator, so "ab" is stored as 3 and an empty string as 1, which
      // keeps 0 for absent fields.
      w.Out().U32(static_cast<uint32_t>(s.size() + 1));
      for (char c : s) w.Out().U8(static_cast<uint8_t>(static_cast<uint8_t>(c) ^ key));
      w.Out().U8(key);  // the terminating zero, scrambled
    }
  }
  w.End();
  return w.Take();
}
