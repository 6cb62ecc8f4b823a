// C_hanging_chain: a cluster of springy things (actor type 29): the visual
// children of a model, each copied a set number of times and scattered in a
// disc on the ground. A thing that passes through an element's pusher volume
// (shape 0x47) tilts it; it springs back upright with damping. Nothing is
// saved; the set-up chunk holds the disc's radius and the copy counts.
#pragma once

#include <cstdint>
#include <vector>

#include "game/framework/actor.h"
#include "game/navigation/collision_world.h"

struct S_coll_query;
struct S_coll_sphere_query;

// Bound of each component of an element's push.
inline constexpr float kChainMaxPush = 5.0f;
inline constexpr int kChainSources = 7;
// Copies of one child beyond this make the set-up chunk refused.
inline constexpr uint32_t kChainMaxCopies = 256;
// The longest step the swing takes (a hitch does not fling the elements).
inline constexpr int32_t kChainMaxStepMs = 83;
inline constexpr float kChainDamping = 0.93f;
inline constexpr float kChainSpring = 20.0f;

struct S_springy_element {
  S_coll_volume volume;                      // shape 0x47, owner the cluster
  S_vector tilt{0.0f, 0.0f, 0.0f};           // the element's up axis (x, 1, z)
  S_vector prev_tilt{0.0f, 0.0f, 0.0f};
  S_vector accel{0.0f, 0.0f, 0.0f};          // spring plus pushes, for the next step
  float stiffness = 0.0f;                    // 0.25 .. 2.25
  Y3D_frame* frame = nullptr;                // one reference
};

class C_hanging_chain : public C_actor {
public:
  C_hanging_chain();
  ~C_hanging_chain() override;

  void Update(int32_t dt_ms) override;
  // Only a model.
  bool SetFrame(Y3D_frame* frame) override;
  bool SaveToChunk(C_chunk_file* file) override;
  // The set-up chunk's contents (32 bytes): what SaveToChunk writes.
  std::vector<uint8_t> ParamBytes() const;
  // Radius (f32) then the seven copy counts (u32), each only while the chunk
  // holds it; a count above kChainMaxCopies refuses the chunk, nothing taken.
  bool LoadFromChunk(C_chunk_file* file) override;
  void CopyFrom(C_actor* other) override;
  int32_t GetSaveSize() override { return 0; }
  bool SaveToBuffer(ByteWriter&) override { return true; }
  bool LoadFromBuffer(ByteReader&) override { return true; }
  void GameInit() override;
  void GameDone() override;

  // Adds 100 times the x and z of the query's segment (a sphere query's
  // motion) to the element's push, then scales it down so that neither
  // component exceeds kChainMaxPush (x first). A volume that is no element
  // of the cluster is not pushed. Never a hit.
  void Push(S_coll_volume* volume, const S_coll_query& query);
  void Push(S_coll_volume* volume, const S_coll_sphere_query& query);

  // Filled by GameInit and never grown after it: the volumes stay where they are.
  std::vector<S_springy_element> elements;
  float spread_radius = 1.0f;
  uint32_t copies[kChainSources] = {};

private:
  void AddPush(S_coll_volume* volume, float x, float z);
};
