// The AI clusters of a mission (clusters.seg): groups of walk-graph nodes,
// each with a few placed objects (actor spots, passages, marked spheres).
//
// Cluster i is record i of a block of pages of four records; a record whose
// flags word is 0 is a free slot and names no cluster. Records and their
// objects stay in place until the next Clear. docs/ai-clusters-format.md
// gives the file layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/math3d.h"

class ByteReader;
class ByteWriter;
class C_actor;

constexpr char kAiClustersMagic[] = "AISEG-V1.1-VUTE";  // 16 bytes with the NUL
constexpr uint32_t kAiClustersMagicSize = 16;
constexpr uint32_t kAiClusterPageSize = 4;
constexpr uint32_t kAiActorNameSize = 32;

// Sub-object kinds and their sizes in the file.
enum : uint32_t {
  kAiSubActorSpot = 1,  // 56 bytes
  kAiSubPassage = 2,    // 56 bytes
  kAiSubSphere4 = 4,    // 24 bytes
  kAiSubSphere8 = 8,    // 44 bytes
};

// One placed object of a cluster. Every kind has a position and a radius;
// the other fields belong to the kinds named beside them. The words the game
// does not read are kept so that a written file holds what was read.
struct S_ai_sub_object {
  uint32_t kind = 0;
  S_vector position{0.0f, 0.0f, 0.0f};  // +0
  float radius = 0.0f;                  // +48 (kind 1), +36 (kinds 2 and 8), +16 (kind 4)

  // Kind 1: the name of the actor's frame (+12, 32 bytes, always
  // terminated here) and the actor found for it on first use, cleared when
  // that actor goes (+44 in the file, written as 0).
  char actor_name[kAiActorNameSize + 1] = {};
  C_actor* actor = nullptr;

  // Kind 2: outward directions (x, z) of sides 0 (+12) and 1 (+20), the
  // through-direction pointing to side 0 (+28), the half-angle in radians
  // (+40). The words at +48 and +52 are set to 0 on loading.
  float side_dir[2][2] = {};
  float through_dir[2] = {};
  float half_angle = 0.0f;
  uint32_t passage_48 = 0, passage_52 = 0;

  // Kind 2 as a corner the AI takes cover at: bit 0 of word_a marks low
  // cover; the claim is the enemy that uses it and the mission time of its
  // last renewal (not in the file; the claimant is compared, never used).
  const void* claimant = nullptr;
  uint32_t claim_time = 0;

  // Unread words: kind 1 +52; kind 2 +44; kind 4 +12 and +20; kind 8 +40.
  uint32_t word_a = 0, word_b = 0;
  uint8_t bytes_12[24] = {};  // kind 8, +12..+35
};

class C_ai_cluster {
public:
  // Whether the node lies in the node list between positions lo and hi
  // (callers pass 0 and count - 1 of a list that is not empty).
  bool ContainsNode(uint32_t node, uint32_t lo, uint32_t hi) const;
  uint32_t GetSubCount() const { return flags >> 28; }
  // Kind and object of sub-object i; null for a kind the file does not
  // define or an index past the count.
  void GetSub(uint32_t i, uint32_t& kind, S_ai_sub_object*& sub);
  // Kind (flags & 15) and the shape block's bytes, null when there is none.
  void GetShape(uint32_t& kind, const std::vector<uint8_t>*& shape) const;
  // Whether the point lies inside (or on) the sphere of a sub-object.
  bool IsInside(const S_vector& p) const;

  uint32_t words[3] = {};  // leading words, as read
  std::vector<uint32_t> nodes;
  // Bits 0-3 the shape kind; bits 4 + 4i to 7 + 4i the kind of sub-object
  // i; bits 28-31 the sub-object count (at most six fit).
  uint32_t flags = 0;
  uint32_t word4 = 0;                 // as read
  std::vector<uint8_t> shape;         // 40, 52 or 16 bytes for shape kinds 1, 2, 4; else empty
  std::vector<S_ai_sub_object> subs;  // one per count; kind 0 where nothing was read
};

// Size in the file of a shape kind and of a sub-object kind; 0 for others.
uint32_t AiShapeSize(uint32_t kind);
uint32_t AiSubSize(uint32_t kind);
// Cluster entry codecs. Read: false (the cluster as far as read) when the
// entry does not fit in what is left.
bool ReadAiCluster(ByteReader& in, C_ai_cluster& out);
void WriteAiCluster(ByteWriter& out, const C_ai_cluster& cluster);

class C_ai_clusters {
public:
  C_ai_clusters();
  ~C_ai_clusters();
  C_ai_clusters(const C_ai_clusters&) = delete;
  C_ai_clusters& operator=(const C_ai_clusters&) = delete;

  // Clear, Init, then the current mission's "Missions\<name>\clusters.seg";
  // false (one empty page) when the file is missing or its magic differs.
  bool Load();
  // The same from a file of the archives. A file cut short keeps the
  // clusters read whole before the cut (and says so in a debug line).
  bool LoadFile(const char* name);
  // The same from the file's bytes.
  bool LoadBytes(const std::vector<uint8_t>& bytes, const char* name);
  // Frees every cluster and the pages; no page is left.
  void Clear();
  // One page of four free records.
  void Init();
  // Stores the cluster in the first free slot of the last page (a page
  // more when there is none), taking its objects: work is left empty.
  void Append(C_ai_cluster& work);
  // Records whose flags word is not 0: 4 per full page and those of the
  // last page; 0 without pages.
  uint32_t GetCount() const;
  // Record i, null when its page does not exist or it is free.
  C_ai_cluster* GetCluster(uint32_t index);
  // The clusters.seg bytes of the records that are not free.
  void Serialize(ByteWriter& out) const;
  // Drops every actor spot's cached actor that is this actor, and the
  // corners' claims it holds.
  void ForgetActor(const C_actor* actor);

  uint32_t GetPageCount() const { return page_count_; }

private:
  std::vector<C_ai_cluster> records_;  // 4 per page
  uint32_t page_count_ = 0;
};

extern C_ai_clusters g_ai_clusters;
