// Script patches: replacement texts for programs read from definitions, chosen
// by mission, program name and owner frame. They come from the chunk files
// "patch\a1.bin" to "patch\a4.bin", read once at start-up; later records (and
// records of later files) override earlier ones.
//
// File: one top chunk of id 100 holding records until its end; a record is
// four strings {u32 n, n bytes} (n counts the stored terminating zero; 0 means
// absent): mission file, program name, owner frame name, replacement text.
// Every stored byte of a record is XOR-ed with one key byte (see PatchKeyByte).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class C_chunk_file;

inline constexpr uint16_t kScriptPatchChunk = 100;

struct S_script_patch {
  std::optional<std::string> mission_file;  // a path; only its last part counts
  std::optional<std::string> program_name;
  std::optional<std::string> owner_frame;
  std::optional<std::string> text;
};

// The patch list, in load order.
extern std::vector<S_script_patch> g_script_patches;

// The key byte of the record with this zero-based index within its file.
uint8_t PatchKeyByte(int32_t record_index);

// Reads one patch file and appends its records; false when it cannot be
// opened or its first chunk header cannot be read. A record cut short by the
// chunk's end is dropped and reading stops.
bool LoadScriptPatches(const char* file_name);
// "patch\a1.bin" to "patch\a4.bin" in order; missing files are skipped.
void LoadAllScriptPatches();
void FreeScriptPatches();

// Reads n bytes bounded by the chunk and unscrambles them into out (absent for
// n = 0); the text ends at the first zero byte or after n bytes. False when
// the bytes are not there.
bool ReadPatchString(C_chunk_file& file, std::optional<std::string>* out, uint32_t n,
                     int32_t record_index);

// Compares the parts after the last backslash (or the whole texts), without
// regard to case.
bool IsSameMissionFile(const char* a, const char* b);

// The last record that applies to a program: its mission file names the
// mission; its program name is absent when the program has none (null or
// empty), else equal; its owner frame name is absent when the program has no
// owner frame (owner_frame null), else equal to it. Null when none applies.
const S_script_patch* FindScriptPatch(const char* mission, const char* program_name,
                                      const char* owner_frame);

// A patch file holding the records, scrambled as the loader expects.
std::vector<uint8_t> BuildScriptPatchFile(const std::vector<S_script_patch>& records);
