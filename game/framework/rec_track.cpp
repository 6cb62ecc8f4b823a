/*
 * Appends time-stamped entries to a chain of fixed-size blocks and walks them again in recorded
 * order. NewEntry appends, and the caller must store the entry's kind before the next append,
 * because appending and walking both take the step to the following entry from the stored kind.
 * EntryAfter carries a walk across block ends; FindBracket and GetRecordedBytes build on it and
 * stop by the track's own time.
 */
#include "game/framework/rec_track.h"

#include <cstring>

#include "platform/bytes.h"

namespace {

uint32_t GetU32(const uint8_t* p) { return ByteReader(p, 4).U32(); }

// Bytewise access works at any address; entry sizes need not be multiples of four, so an entry may
// start unaligned.
void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The block that holds an entry: the entry lies within its first kRecBlockLimit bytes.
const uint8_t* BlockOf(const std::vector<std::unique_ptr<uint8_t[]>>& blocks,
                       const uint8_t* entry) {
  for (const auto& block : blocks)
    if (entry >= block.get() && entry < block.get() + kRecBlockLimit) return block.get();
  return nullptr;
}

}  // namespace

// ---- entry fields ----

int32_t RecEntryTime(const uint8_t* entry) { return static_cast<int32_t>(GetU32(entry)); }
int32_t RecEntryKind(const uint8_t* entry) { return static_cast<int32_t>(GetU32(entry + 4)); }

void RecSetEntryHead(uint8_t* entry, int32_t time, int32_t kind) {
  PutU32(entry, static_cast<uint32_t>(time));
  PutU32(entry + 4, static_cast<uint32_t>(kind));
}

S_rec_head ReadRecHead(ByteReader& r) {
  S_rec_head h;
  h.time = r.S32();
  h.kind = r.S32();
  h.pos.x = r.F32();
  h.pos.y = r.F32();
  h.pos.z = r.F32();
  h.rot.w = r.F32();
  h.rot.x = r.F32();
  h.rot.y = r.F32();
  h.rot.z = r.F32();
  return h;
}

void WriteRecHead(ByteWriter& w, const S_rec_head& h) {
  w.S32(h.time);
  w.S32(h.kind);
  for (float f : {h.pos.x, h.pos.y, h.pos.z, h.rot.w, h.rot.x, h.rot.y, h.rot.z}) w.F32(f);
}

S_rec_pose S_rec_pose::Read(const uint8_t* entry) {
  ByteReader r(entry, kRecPoseEntrySize);
  auto vector = [&r](S_vector& v) {
    v.x = r.F32();
    v.y = r.F32();
    v.z = r.F32();
  };
  S_rec_pose e;
  const S_rec_head head = ReadRecHead(r);
  e.time = head.time;
  e.kind = head.kind;
  e.pos = head.pos;
  e.rot = head.rot;
  vector(e.tangent_out);
  vector(e.tangent_in);
  r.Read(e.unused, sizeof e.unused);
  e.pos_ease_in = r.F32();
  e.pos_ease_out = r.F32();
  e.rot_ease_in = r.F32();
  e.rot_ease_out = r.F32();
  e.flags = r.U32();
  return e;
}

// The field order must match Read: 36 bytes of head, 24 of tangents, 12 carried through unchanged,
// 16 of easing and 4 of flags make 92, and the entry must have room for them all.
void S_rec_pose::Write(uint8_t* entry) const {
  ByteWriter w;
  WriteRecHead(w, {time, kind, pos, rot});
  for (float f :
       {tangent_out.x, tangent_out.y, tangent_out.z, tangent_in.x, tangent_in.y, tangent_in.z})
    w.F32(f);
  for (uint8_t b : unused) w.U8(b);
  for (float f : {pos_ease_in, pos_ease_out, rot_ease_in, rot_ease_out}) w.F32(f);
  w.U32(flags);
  std::memcpy(entry, w.Data().data(), w.Size());
}

// ---- blocks and entries ----

S_rec_track::~S_rec_track() = default;

uint8_t* S_rec_track::NewBlock(uint8_t* previous) {
  // Growing the list moves only the owning pointers, so raw addresses into earlier blocks stay
  // valid.
  blocks.push_back(std::make_unique<uint8_t[]>(kRecBlockSize));
  uint8_t* block = blocks.back().get();
  std::memset(block, 0, kRecBlockSize);
  // On this host the head's eight bytes hold the next block's address; the
  // limit is the fixed offset kRecBlockLimit.
  if (previous) std::memcpy(previous, &block, sizeof block);
  return block;
}

// The newest block's head is still zero, which reads back as a null link and ends the chain.
uint8_t* S_rec_track::NextBlock(const uint8_t* block) {
  uint8_t* next_block = nullptr;
  if (block) std::memcpy(&next_block, block, sizeof next_block);
  return next_block;
}

uint32_t S_rec_track::SizeOf(const uint8_t* entry) const {
  const int32_t kind = RecEntryKind(entry);
  if (kind < 0 || kind >= kRecKinds) return 0;
  return RecEntrySizeFits(entry_size[kind]) ? entry_size[kind] : 0;
}

uint8_t* S_rec_track::NewEntry(int32_t kind) {
  if (kind < 0 || kind >= kRecKinds || !RecEntrySizeFits(entry_size[kind])) return nullptr;
  uint8_t* entry = nullptr;
  if (!first_block) {
    first_block = current_block = NewBlock(nullptr);
    entry = first_block + kRecBlockHead;
    // The first entry is preset to kind 1 whatever kind was asked for; later ones start zeroed.
    RecSetEntryHead(entry, 0, 1);
  } else {
    const uint32_t size = current ? SizeOf(current) : 0;
    if (!current || !current_block || size == 0) return nullptr;
    entry = current + size;
    // With 92-byte entries, 44 fill bytes 8 to 4056; a 45th would end at 4148, so the marker goes
    // to 4056 and the entry opens a new block.
    if (static_cast<uint32_t>(entry - current_block) + entry_size[kind] >= kRecBlockLimit) {
      PutU32(entry, kRecEndMarker);
      current_block = NewBlock(current_block);
      entry = current_block + kRecBlockHead;
    }
  }
  current = next = entry;
  return entry;
}

// The next NewEntry then starts a new chain, while entry sizes and track time stay as they were.
void S_rec_track::ForgetBlocks() {
  first_block = nullptr;
  current_block = nullptr;
  current = next = nullptr;
}

uint8_t* S_rec_track::EntryAfter(uint8_t* entry) const {
  if (!entry) return nullptr;
  const uint8_t* block = BlockOf(blocks, entry);
  const uint32_t size = SizeOf(entry);
  if (!block || size == 0) return nullptr;
  uint8_t* after = entry + size;
  uint8_t* block_start = const_cast<uint8_t*>(block);
  for (;;) {
    const uint32_t at = static_cast<uint32_t>(after - block_start);
    // The marker occupies the place of an entry's time, so no entry may carry that value as its
    // time. A tail too short for an entry head leads to the next block without a marker.
    if (at + kRecEntryHead > kRecBlockLimit || GetU32(after) == kRecEndMarker) {
      block_start = NextBlock(block_start);
      if (!block_start) return nullptr;
      after = block_start + kRecBlockHead;
      continue;
    }
    // Zeroed space after the last entry reads as kind 0, whose default size is 8, so a result here
    // does not prove that something was recorded; the loops below stop by time.
    return SizeOf(after) ? after : nullptr;
  }
}

// With entries at 0, 100 and 200 and a track time of 150, t = 120 gives the entries at 100 and
// 200, while t = 50 gives 0 and 100. At track time 100, t = 100 gives the entry at 100 twice.
bool S_rec_track::FindBracket(int32_t t, uint8_t** a_out, uint8_t** b_out) const {
  if (!first_block) return false;
  uint8_t* first = first_block + kRecBlockHead;
  if (SizeOf(first) == 0 || GetU32(first) == kRecEndMarker) return false;
  uint8_t* a = first;
  for (uint8_t* e = first; e; e = EntryAfter(e)) {
    if (RecEntryTime(e) > time) break;
    if (RecEntryTime(e) <= t) a = e;
    if (RecEntryTime(e) >= time) break;
  }
  uint8_t* b = a;
  if (RecEntryTime(a) < time) {
    if (uint8_t* after = EntryAfter(a)) b = after;
  }
  *a_out = a;
  *b_out = b;
  return true;
}

int32_t S_rec_track::GetRecordedBytes() const {
  if (!first_block) return 0;
  int32_t bytes = 0;
  uint8_t* e = first_block + kRecBlockHead;
  if (GetU32(e) == kRecEndMarker) return 0;
  for (; e && SizeOf(e); e = EntryAfter(e)) {
    if (RecEntryTime(e) > time) break;
    // Block heads and end markers are not counted.
    bytes += static_cast<int32_t>(SizeOf(e));
    if (RecEntryTime(e) >= time) break;
  }
  return bytes;
}

int32_t S_rec_track::GetEntryOffset(const uint8_t* block) const {
  if (!block) return 0;
  uint32_t at = kRecBlockHead;
  while (at + kRecEntryHead <= kRecBlockLimit) {
    const uint8_t* e = block + at;
    if (GetU32(e) == kRecEndMarker) break;
    const uint32_t size = SizeOf(e);
    if (size == 0) break;
    at += size;
    // Tested after adding the size, so an entry past the track time still counts: 92-byte entries
    // at 0, 100 and 200 with track time 150 give 276, where GetRecordedBytes gives 184.
    if (RecEntryTime(e) >= time) break;
  }
  return static_cast<int32_t>(at - kRecBlockHead);
}
