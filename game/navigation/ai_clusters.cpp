/*
 * Reads, stores and writes a mission's AI clusters: lists of walk-graph nodes with an optional
 * shape and up to six parts, each with a position and radius. A cluster's flags word sets the
 * layout of its shape and parts, and a value of 0 marks a free slot in the table. Load builds the
 * path, LoadFile fetches the bytes, and LoadBytes parses them cluster by cluster and appends each
 * to the paged table. Serialize writes the same layout back, so the read and write helpers must
 * change together.
 */
#include "game/navigation/ai_clusters.h"

#include <cstring>
#include <string>
#include <utility>

#include "game/world/game.h"
#include "platform/bytes.h"
#include "platform/debug_print.h"
#include "platform/vorpak.h"

C_ai_clusters g_ai_clusters;

namespace {

// The four bits of sub-object i's kind; six fit beside the count.
constexpr uint32_t kMaxSubObjects = 6;

// The low four bits of the flags are the shape kind and the top four the count. Flags 0x20000841
// mean shape 1 and two parts, part 0 of kind 4 and part 1 of kind 8.
uint32_t SubKind(uint32_t flags, uint32_t i) { return (flags >> (4 + 4 * i)) & 15; }

bool SameTextIgnoringCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return *a == *b;
}

void ReadSub(ByteReader& in, S_ai_sub_object& s) {
  s.position.x = in.F32();
  s.position.y = in.F32();
  s.position.z = in.F32();
  // The record does not hold its own kind, so the caller must set s.kind from the cluster's flags
  // first.
  switch (s.kind) {
    case kAiSubActorSpot:
      in.Read(s.actor_name, kAiActorNameSize);
      // A name may fill the whole field without a terminator, so one is added past it.
      s.actor_name[kAiActorNameSize] = '\0';
      in.U32();  // the cached actor, found again at run time
      s.actor = nullptr;
      s.radius = in.F32();
      s.word_a = in.U32();
      break;
    case kAiSubPassage:
      for (auto& d : s.side_dir) {
        d[0] = in.F32();
        d[1] = in.F32();
      }
      s.through_dir[0] = in.F32();
      s.through_dir[1] = in.F32();
      s.radius = in.F32();
      s.half_angle = in.F32();
      s.word_a = in.U32();
      // These two words belong to the 56-byte record but are not kept; the fields start at 0 after
      // each load, whatever WriteSub put out.
      in.U32();
      in.U32();
      s.passage_48 = s.passage_52 = 0;
      break;
    case kAiSubSphere4:
      s.word_a = in.U32();
      s.radius = in.F32();
      s.word_b = in.U32();
      break;
    case kAiSubSphere8:
      in.Read(s.bytes_12, sizeof s.bytes_12);
      s.radius = in.F32();
      s.word_a = in.U32();
      break;
  }
}

void WriteSub(ByteWriter& out, const S_ai_sub_object& s) {
  out.F32(s.position.x);
  out.F32(s.position.y);
  out.F32(s.position.z);
  switch (s.kind) {
    case kAiSubActorSpot:
      out.Bytes(s.actor_name, kAiActorNameSize);
      out.U32(0);
      out.F32(s.radius);
      out.U32(s.word_a);
      break;
    case kAiSubPassage:
      for (const auto& d : s.side_dir) {
        out.F32(d[0]);
        out.F32(d[1]);
      }
      out.F32(s.through_dir[0]);
      out.F32(s.through_dir[1]);
      out.F32(s.radius);
      out.F32(s.half_angle);
      out.U32(s.word_a);
      out.U32(s.passage_48);
      out.U32(s.passage_52);
      break;
    case kAiSubSphere4:
      out.U32(s.word_a);
      out.F32(s.radius);
      out.U32(s.word_b);
      break;
    case kAiSubSphere8:
      out.Bytes(s.bytes_12, sizeof s.bytes_12);
      out.F32(s.radius);
      out.U32(s.word_a);
      break;
  }
}

}  // namespace

uint32_t AiShapeSize(uint32_t kind) {
  switch (kind) {
    case 1: return 40;
    case 2: return 52;
    case 4: return 16;
    default: return 0;
  }
}

// Must equal the bytes WriteSub puts out, for example 12 for the position plus three words for the
// 24-byte kind. 0 marks a kind without a record, which reading, writing and the lookups skip.
uint32_t AiSubSize(uint32_t kind) {
  switch (kind) {
    case kAiSubActorSpot:
    case kAiSubPassage: return 56;
    case kAiSubSphere4: return 24;
    case kAiSubSphere8: return 44;
    default: return 0;
  }
}

bool ReadAiCluster(ByteReader& in, C_ai_cluster& c) {
  c.flags = in.U32();
  c.word4 = in.U32();
  for (uint32_t& w : c.words) w = in.U32();
  const uint32_t k = in.U32();
  // Checked before the resize, so a damaged count cannot ask for a huge list: 100 bytes left allow
  // at most 25 ids.
  if (!in.Ok() || k > in.Remaining() / 4) return false;
  c.nodes.resize(k);
  for (uint32_t& n : c.nodes) n = in.U32();
  const uint32_t shape = AiShapeSize(c.flags & 15);
  if (shape) {
    const auto bytes = in.Bytes(shape);
    c.shape.assign(bytes.begin(), bytes.end());
  }
  // A count past six would take the count itself, and then nothing, for kinds.
  const uint32_t count = c.flags >> 28;
  if (count > kMaxSubObjects) return false;
  c.subs.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    S_ai_sub_object& s = c.subs[i];
    s.kind = SubKind(c.flags, i);
    const uint32_t size = AiSubSize(s.kind);
    // A kind without a record takes no bytes but keeps its place, so part i still matches kind i
    // in the flags.
    if (!size) continue;
    ByteReader sub = in.Sub(size);
    ReadSub(sub, s);
  }
  return in.Ok();
}

void WriteAiCluster(ByteWriter& out, const C_ai_cluster& c) {
  out.U32(c.flags);
  out.U32(c.word4);
  for (uint32_t w : c.words) out.U32(w);
  out.U32(static_cast<uint32_t>(c.nodes.size()));
  for (uint32_t n : c.nodes) out.U32(n);
  const uint32_t shape = AiShapeSize(c.flags & 15);
  // The flags decide the size, so a short shape is padded with zeros and a long one cut; otherwise
  // the reader would lose its place.
  for (uint32_t i = 0; i < shape; ++i) out.U8(i < c.shape.size() ? c.shape[i] : 0);
  const uint32_t count = c.flags >> 28;
  for (uint32_t i = 0; i < count && i < kMaxSubObjects; ++i) {
    if (!AiSubSize(SubKind(c.flags, i))) continue;
    S_ai_sub_object s = i < c.subs.size() ? c.subs[i] : S_ai_sub_object{};
    s.kind = SubKind(c.flags, i);
    WriteSub(out, s);
  }
}

// ---- one cluster ----

bool C_ai_cluster::ContainsNode(uint32_t id, uint32_t lo, uint32_t hi) const {
  if (nodes.empty() || hi >= nodes.size()) return false;
  // Halves the inclusive range lo to hi, testing both ends each round; ids must ascend. In {2, 5,
  // 9, 14}, id 9 fails at the ends, mid 1 holds 5, so lo becomes 2 and matches.
  for (;;) {
    // The ends crossed: the node is not there.
    if (lo > hi) return false;
    if (nodes[lo] == id || nodes[hi] == id) return true;
    if (lo == hi) return false;
    const uint32_t mid = (lo + hi) >> 1;
    if (nodes[mid] > id) {
      // Nothing lies before index 0, and mid - 1 would wrap round as unsigned.
      if (mid == 0) return false;
      hi = mid - 1;
    } else if (nodes[mid] == id) {
      return true;
    } else {
      if (mid == hi) return false;
      lo = mid + 1;
    }
  }
}

void C_ai_cluster::GetSub(uint32_t i, uint32_t& kind, S_ai_sub_object*& sub) {
  kind = i < kMaxSubObjects ? SubKind(flags, i) : 0;
  sub = i < subs.size() && AiSubSize(subs[i].kind) ? &subs[i] : nullptr;
}

void C_ai_cluster::GetShape(uint32_t& kind, const std::vector<uint8_t>*& out) const {
  kind = flags & 15;
  out = shape.empty() ? nullptr : &shape;
}

bool C_ai_cluster::IsInside(const S_vector& p) const {
  for (const S_ai_sub_object& s : subs) {
    if (!AiSubSize(s.kind)) continue;
    const float dx = s.position.x - p.x, dy = s.position.y - p.y, dz = s.position.z - p.z;
    if (s.radius * s.radius >= dx * dx + dy * dy + dz * dz) return true;
  }
  return false;
}

// ---- the table ----

C_ai_clusters::C_ai_clusters() = default;
C_ai_clusters::~C_ai_clusters() = default;

void C_ai_clusters::Clear() {
  records_.clear();
  records_.shrink_to_fit();
  page_count_ = 0;
}

void C_ai_clusters::Init() {
  records_.assign(kAiClusterPageSize, C_ai_cluster{});
  page_count_ = 1;
}

// Takes over the contents of work and hands it back empty for reuse. Only the last page is
// searched for a free slot, since a page is added only when the one before it is full.
void C_ai_clusters::Append(C_ai_cluster& work) {
  if (page_count_ == 0) Init();
  size_t slot = records_.size();
  for (size_t i = records_.size() - kAiClusterPageSize; i < records_.size(); ++i)
    if (records_[i].flags == 0) {
      slot = i;
      break;
    }
  if (slot == records_.size()) {
    records_.resize(records_.size() + kAiClusterPageSize);
    ++page_count_;
  }
  records_[slot] = std::move(work);
  work = C_ai_cluster{};
}

uint32_t C_ai_clusters::GetCount() const {
  if (page_count_ == 0) return 0;
  // Earlier pages are taken as full, which holds only while no slot in them is freed by zeroing
  // its flags.
  uint32_t count = kAiClusterPageSize * (page_count_ - 1);
  for (size_t i = records_.size() - kAiClusterPageSize; i < records_.size(); ++i)
    count += records_[i].flags != 0;
  return count;
}

C_ai_cluster* C_ai_clusters::GetCluster(uint32_t index) {
  if (index / kAiClusterPageSize >= page_count_ || records_[index].flags == 0) return nullptr;
  return &records_[index];
}

void C_ai_clusters::Serialize(ByteWriter& out) const {
  out.Bytes(kAiClustersMagic, kAiClustersMagicSize);
  uint32_t count = 0;
  for (const C_ai_cluster& c : records_) count += c.flags != 0;
  out.U32(count);
  // Free slots are skipped, so after a reload the clusters close up and an index can change.
  for (const C_ai_cluster& c : records_)
    if (c.flags != 0) WriteAiCluster(out, c);
}

// Parts hold plain pointers to actors, so without this call they would dangle once the actor is
// destroyed. One part can name the same actor in both roles.
void C_ai_clusters::ForgetActor(const C_actor* actor) {
  if (!actor) return;
  for (C_ai_cluster& c : records_)
    for (S_ai_sub_object& s : c.subs) {
      if (s.actor == actor) s.actor = nullptr;
      if (s.claimant == actor) s.claimant = nullptr;
    }
}

// Returns false only for a wrong header; data cut short later still returns true with the clusters
// read so far.
bool C_ai_clusters::LoadBytes(const std::vector<uint8_t>& bytes, const char* name) {
  Clear();
  Init();
  ByteReader in(bytes.data(), bytes.size());
  char magic[kAiClustersMagicSize + 1] = {};
  in.Read(magic, kAiClustersMagicSize);
  if (!in.Ok() || !SameTextIgnoringCase(magic, kAiClustersMagic)) {
    dbgPrintf("C_ai_clusters::Load(%s): not a clusters file", name);
    return false;
  }
  const uint32_t n = in.U32();
  if (!in.Ok()) {
    dbgPrintf("C_ai_clusters::Load(%s): the cluster count is cut short; no clusters", name);
    return true;
  }
  uint32_t read = 0;
  for (; read < n && in.Ok(); ++read) {
    C_ai_cluster work;
    if (!ReadAiCluster(in, work)) break;
    Append(work);
  }
  if (read < n)
    dbgPrintf(
        "C_ai_clusters::Load(%s): cluster %u of %u is cut short or damaged; the %u before it kept",
        name, read + 1, n, read);
  else {
    // What the enemies' searches will find: passages for cover and ways
    // round corners, actor spots, marked spheres.
    uint32_t kinds[3] = {0, 0, 0};
    for (const C_ai_cluster& c : records_)
      for (const S_ai_sub_object& sub : c.subs)
        ++kinds[sub.kind == kAiSubPassage ? 0 : sub.kind == kAiSubActorSpot ? 1 : 2];
    dbgPrintf("C_ai_clusters::Load(%s): %u clusters (passages %u, actor spots %u, spheres %u)",
              name, GetCount(), kinds[0], kinds[1], kinds[2]);
  }
  return true;
}

bool C_ai_clusters::LoadFile(const char* name) {
  // Cleared before the read, so a file that cannot be read leaves an empty table and not the
  // previous clusters.
  Clear();
  Init();
  std::vector<uint8_t> bytes;
  if (!name || !dtaReadWhole(name, bytes)) return false;
  return LoadBytes(bytes, name);
}

bool C_ai_clusters::Load() {
  if (!g_game) {
    Clear();
    Init();
    return false;
  }
  const std::string name = "Missions\\" + g_game->GetMissionName() + "\\clusters.seg";
  return LoadFile(name.c_str());
}
