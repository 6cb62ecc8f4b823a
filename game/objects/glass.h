// Glass and cracked models: a breakable scene model is hidden and its damaged
// variant ("<name>_c1.y3d") takes its place, every visual part of it a
// C_glass piece (actor type 26) that falls as a rigid body. A piece owns its
// frame. Its frame's property text (between the first two ";") carries
// one-letter options: health, mass, material and what breaking it does.
#pragma once

#include <string>
#include <vector>

#include "game/objects/rigid_body.h"

// Option bits of a piece (glass_flags).
inline constexpr uint32_t kGlassBreakable = 0x01;     // X n
inline constexpr uint32_t kGlassLooseObject = 0x02;   // G
inline constexpr uint32_t kGlassDebris = 0x04;        // D
inline constexpr uint32_t kGlassFire = 0x08;          // F
inline constexpr uint32_t kGlassSparks = 0x10;        // S
inline constexpr uint32_t kGlassExplosion = 0x20;     // E
inline constexpr uint32_t kGlassNextStage = 0x40;     // +
inline constexpr uint32_t kGlassBreakEffect = 0x80;   // L n
inline constexpr uint32_t kGlassRemove = 0x8000;      // culled: gone at the next update
// More pieces than this and the farthest from the camera goes, one per frame.
inline constexpr int32_t kGlassMaxPieces = 20;
// A swap's pieces start with this much less health than their X value.
inline constexpr float kGlassSwapWear = 2.0f;

class C_glass : public C_rigid_body {
public:
  C_glass();
  ~C_glass() override;

  void Update(int32_t dt_ms) override;
  void UpdateAlt(int32_t) override {}
  bool SetFrame(Y3D_frame* frame) override;
  int32_t GetSaveSize() override;
  bool SaveToBuffer(ByteWriter& out) override;
  bool LoadFromBuffer(ByteReader& in) override;
  void GameInit() override;
  void GameDone() override;
  // Breakable pieces lose the push's length in health; pieces that are not
  // physical only break (at the next update) and are not moved.
  bool OnContact(C_actor* other, const S_vector& point, const S_vector& vec,
                 const S_vector& normal, float mass, int32_t word) override;
  bool Hit(int32_t kind, const S_vector* dir, const S_vector* point, const S_vector* normal,
           float amount, C_actor* attacker, int32_t part, Y3D_frame* hit_frame) override;
  int32_t GetMaterial(Y3D_frame*) override { return material; }

  // Kept only for pieces with "+" (the next stage's model name is made of it).
  void SetStagePrefix(const char* prefix);
  bool IsBreakable() const { return (glass_flags & kGlassBreakable) != 0; }

  uint32_t glass_flags = 0;
  float health = 0.0f;
  float piece_mass = 10.0f;
  uint8_t stage = 0;
  std::string stage_prefix;  // empty: none
  S_vector hit_dir{0.0f, 0.0f, 0.0f};
  S_vector hit_ray_start{0.0f, 0.0f, 0.0f};
  float hit_damage = 0.0f;
  uint8_t break_effect = 0;
  uint8_t material = 0;
  uint8_t physical = 0;

private:
  void Break();
};

// Options of a breakable scene model (read from its last visual part).
struct S_break_options {
  int32_t levels = 0;    // P n: parent levels from the ray-hit frame to the hit piece
  bool physical = true;  // no Z
  bool suffix = true;    // no ".": the damaged model is "<name>_c1.y3d"
};
S_break_options ReadBreakOptions(Y3D_frame* frame);

// The number of glass pieces between their game start and game end, and
// those pieces (the cull looks only at them).
extern int32_t g_glass_count;
extern std::vector<C_glass*> g_glass_pieces;
// Marks the registered piece farthest from the camera for removal; the
// mission tick calls it while more than kGlassMaxPieces exist.
void CullGlassPieces();
// Breaks the scene model the frame belongs to (shots, explosions, blows and
// cars): hidden, listed as broken, its damaged variant in pieces pushed along
// the ray. False for no frame, no model above it, or a model already broken.
bool BreakGlassFrame(Y3D_frame* frame, const S_vector* ray_start, const S_vector* ray_dir,
                     float strength);
// Puts the model's pieces in the frame's place. cut_before_dot: the name's
// stage digit is dropped for the pieces' prefix. False when the model loads
// from no model folder.
bool SwapToDamagedModel(Y3D_frame* frame, const S_vector* ray_start, const S_vector* ray_dir,
                        float strength, const char* model_name, bool cut_before_dot,
                        uint8_t stage, int32_t levels, bool hit_all, bool physical);
// The same for a model knocked over in the street: its file name with
// "_c1.y3d" for the extension, the pieces physical.
bool SwapToDamagedModel(Y3D_frame* frame, const S_vector* ray_start, const S_vector* ray_dir,
                        float strength);
// Every static collision element of the frame and of its subtree is disabled.
void DisableFrameCollision(Y3D_frame* frame);
