// The recording track of an actor: a chain of 6144-byte blocks holding
// time-stamped entries {s32 time ms, s32 kind, data}, each as long as the
// track's entry size for its kind. Entries stay below byte 4080 of a block;
// where the next one would not fit, the word 0xEEEEEEEE ends the block and the
// entries go on at byte 8 of a new block linked after it.
//
// The recorder (game/presentation/recorder.h) creates one track per
// registered actor; the actor base reads the kind-1 pose entries
// (S_rec_pose). Entry sizes outside 8..4072 bytes are refused, and a walk
// stops at an entry whose kind is not 0..3, so a damaged track ends early
// instead of leading past its blocks. docs/recording-tracks.md has the layout.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math3d.h"

class C_actor;

inline constexpr uint32_t kRecBlockSize = 6144;
// Entries end below this offset of a block.
inline constexpr uint32_t kRecBlockLimit = 4080;
// The block's head: the link to the next block (the limit is the fixed offset above).
inline constexpr uint32_t kRecBlockHead = 8;
inline constexpr uint32_t kRecEndMarker = 0xEEEEEEEEu;
inline constexpr uint32_t kRecEntryHead = 8;
// The largest entry a fresh block has room for.
inline constexpr uint32_t kRecMaxEntrySize = kRecBlockLimit - kRecBlockHead;
inline constexpr int32_t kRecKinds = 4;
inline constexpr int32_t kRecTimeUnset = -666;
// The base actor's kind-1 entry.
inline constexpr uint32_t kRecPoseEntrySize = 92;

// Flags of a pose entry (its word at byte 88).
enum : uint32_t {
  kRecAnimIndexMask = 0x7FF,
  kRecHasAnim = 0x1000,
  kRecAnimLoops = 0x2000,
  kRecCameraFollows = 0x4000,
  kRecHold = 0x8000,
};
// Steps of the animation start (flags bits 16..31).
inline constexpr int32_t kRecAnimStartStepMs = 40;

// Whether an entry size can be recorded: the head fits, and a fresh block has room.
constexpr bool RecEntrySizeFits(uint32_t size) {
  return size >= kRecEntryHead && size <= kRecMaxEntrySize;
}

struct S_rec_track {
  S_rec_track() = default;
  ~S_rec_track();
  S_rec_track(const S_rec_track&) = delete;
  S_rec_track& operator=(const S_rec_track&) = delete;

  // ---- fields, in order ----
  uint8_t* current = nullptr;  // the entry at or before the playback time
  uint8_t* next = nullptr;     // the one after it
  // Three words kept by the recorder.
  uint8_t* last_anim_entry = nullptr;
  uint8_t* reserved = nullptr;
  uint8_t* last_data_entry = nullptr;
  int32_t time = kRecTimeUnset;  // the track's current time
  uint8_t* first_block = nullptr;
  uint8_t* current_block = nullptr;
  char name[36] = {};
  uint32_t entry_size[kRecKinds] = {kRecEntryHead, 0, 0, 0};
  uint32_t finished = 0;
  C_actor* actor = nullptr;

  // ---- blocks and entries ----
  // A new zeroed block, linked after the previous one when given.
  uint8_t* NewBlock(uint8_t* previous);
  // A new entry for the caller to fill (time, kind, data); none when the
  // kind or its size cannot be recorded.
  uint8_t* NewEntry(int32_t kind);
  // Clears the first-block pointer without freeing (the blocks stay the
  // track's until it goes).
  void ForgetBlocks();
  // The entry bytes up to and including the entry at the track time.
  int32_t GetRecordedBytes() const;
  // Within one block: the bytes from its first entry to the end of the first
  // entry whose time is not below the track time (or to its end marker).
  int32_t GetEntryOffset(const uint8_t* block) const;
  // The size of an entry by its stored kind; 0 for a kind the track cannot walk.
  uint32_t SizeOf(const uint8_t* entry) const;
  // The entry after this one in walk order (across end markers), or none.
  uint8_t* EntryAfter(uint8_t* entry) const;
  // The block linked after this one, or none.
  static uint8_t* NextBlock(const uint8_t* block);
  // The bracketing entries of a time: a, the last entry whose time is not
  // above t (the first when none is); b, the entry after a while a's time is
  // below the track time, else a. False without entries.
  bool FindBracket(int32_t t, uint8_t** a, uint8_t** b) const;

  // The blocks this track made, freed with it.
  std::vector<std::unique_ptr<uint8_t[]>> blocks;
};

// Reads and writes the fields of entries inside a block (little-endian).
int32_t RecEntryTime(const uint8_t* entry);
int32_t RecEntryKind(const uint8_t* entry);
void RecSetEntryHead(uint8_t* entry, int32_t time, int32_t kind);

class ByteReader;
class ByteWriter;

// The head of every entry that carries a pose: time, kind, position and
// rotation (the actors', the people's and the cars' entries alike).
struct S_rec_head {
  int32_t time = 0;
  int32_t kind = 1;
  S_vector pos{0, 0, 0};
  S_quat rot{1, 0, 0, 0};
};
S_rec_head ReadRecHead(ByteReader& r);
void WriteRecHead(ByteWriter& w, const S_rec_head& head);

// The base actor's kind-1 entry (92 bytes).
struct S_rec_pose {
  int32_t time = 0;
  int32_t kind = 1;
  S_vector pos{0.0f, 0.0f, 0.0f};  // local to the frame's parent
  S_quat rot{1.0f, 0.0f, 0.0f, 0.0f};
  S_vector tangent_out{0.0f, 0.0f, 0.0f};
  S_vector tangent_in{0.0f, 0.0f, 0.0f};
  uint8_t unused[12] = {};
  float pos_ease_in = 0.0f;   // used when this entry is the later of two
  float pos_ease_out = 0.0f;  // used when this entry is the earlier
  float rot_ease_in = 0.0f;
  float rot_ease_out = 0.0f;
  uint32_t flags = 0;

  static S_rec_pose Read(const uint8_t* entry);
  void Write(uint8_t* entry) const;
};
