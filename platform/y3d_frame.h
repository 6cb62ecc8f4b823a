// The engine frame: one node of the scene hierarchy. Every kind (visual,
// light, camera, sound, sector, dummy, joint, model, geometry, scene, zone,
// shadow, particle emitter) derives from it.
//
// The game reads and writes the public fields directly, as the original's
// callers did: the placement (pos, rot, scale), the matrices, the flag word,
// the boxes, the reference count and the user word. After writing the
// rotation it sets flags = (flags & ~0x134) | 0x40000008, after writing the
// position flags = (flags & ~0x120) | 0x40000000 (y3d_types.h names both).
// Update, UpdateWMatrixProc, SyncFrameMatrix and UpdateHRBoundVol recompute
// from those bits and nothing else.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math3d.h"
#include "platform/y3d_frame_handle.h"
#include "platform/y3d_object.h"
#include "platform/y3d_types.h"

class Y3D_frame : public Y3D_object {
  // The fields that bringing a world matrix up to date reads and writes come
  // first, so that a frame whose parent moved costs three cache lines: the
  // flags, kind and links, then the local and world matrices.
public:
  // ---- game-visible fields ----
  uint32_t flags = Y3DFF_ON;

protected:
  uint32_t kind_;
  Y3D_frame* parent_ = nullptr;
  std::vector<Y3D_frame*> children_;

public:
  S_matrix local_matrix = S_matrix::MakeIdentity();
  S_matrix world_matrix = S_matrix::MakeIdentity();
  S_vector pos{0, 0, 0};
  S_quat rot{1, 0, 0, 0};
  S_vector scale{1, 1, 1};
  // Own box in the frame's space (dummies, sectors, zones; visuals take their
  // mesh's box). All zero means none.
  S_y3d_box box;
  // Hierarchy box and sphere: the own box and every descendant's, in the
  // frame's space (before its own scale). Refreshed by UpdateHRBoundVol.
  S_y3d_box hr_box;
  S_y3d_sphere hr_sphere;
  // One pointer-sized user word (the game keeps its actor cell here).
  void* user_data = nullptr;

  // ---- the frame's own fields ----
  uint32_t GetType() const { return kind_; }
  const char* GetName() const { return name_.c_str(); }
  // Renames the frame; a model renames its parts with it.
  virtual void SetName(const char* name);
  // The second text that model files carry ("[DEFORM GLASS]" and the like).
  const char* GetUserText() const { return user_text_.c_str(); }
  void SetUserText(const char* text) { user_text_ = text ? text : ""; }
  void* GetUserData() const { return user_data; }
  void SetUserData(void* data) { user_data = data; }

  Y3D_frame* GetParent() const { return parent_; }
  uint32_t NumChildren() const { return static_cast<uint32_t>(children_.size()); }
  // Child by index; none outside 0..NumChildren()-1.
  Y3D_frame* GetChild(int32_t index) const;
  const std::vector<Y3D_frame*>& Children() const { return children_; }
  // The sector the frame is filed in: itself when it is a sector, else the
  // nearest sector above it; none outside every sector.
  Y3D_sector* GetSector() const;
  // Sectors in the frame's subtree, the frame itself included.
  uint32_t SectorsBelow() const { return sectors_below_; }
  // Changes whenever a sector is linked, unlinked or placed anew anywhere, so
  // that an index of sectors knows when to be made again. Whoever writes a
  // linked sector's box directly calls SectorLayoutChanged.
  static uint64_t SectorLayoutSerial();
  static void SectorLayoutChanged();

  bool IsOn() const { return (flags & Y3DFF_ON) != 0; }
  // Switches the frame on or off (a sound starts or stops with it).
  virtual void SetOn(bool on);

  // ---- placement ----
  const S_vector& GetPos() const { return pos; }
  // Local Z axis, normalised (the local matrix is synchronised first).
  S_vector GetDir();
  void SetScale(const S_vector& s);
  // Local rotation from a direction (Z axis) with world up and a roll about it.
  void SetDir(const S_vector& dir, float roll);
  // World matrix, brought up to date first; its translation; its Z axis normalised.
  const S_matrix& GetWorldMatrix() {
    BringWorldUpToDate(true);
    return world_matrix;
  }
  S_vector GetWorldPos();
  S_vector GetWorldDir();

  // Recomputes the world matrices of the frame and of every descendant that
  // its flag bits (or an ancestor's) mark stale, and passes a bounds change up.
  void Update();
  // Brings this frame's world matrix up to date (ancestors first when stale).
  void UpdateWMatrixProc();
  // Recomputes the hierarchy box and sphere of the frame and its descendants
  // where the bounds bit is set.
  void UpdateHRBoundVol();

  // ---- hierarchy ----
  // Links the frame under parent (none unlinks). flags bit 0 keeps the world
  // placement. The link holds one reference. Y3DERR_CYCLICLINK when parent is
  // the frame or lies below it.
  Y3DRESULT LinkTo(Y3D_frame* parent, uint32_t link_flags = 0);
  // Depth-first walk of every frame below this one (children first to last)
  // whose kind is in the mask and whose name matches the pattern (null or
  // empty: every name). The frames are collected before the first callback;
  // a callback answer other than 0 stops the walk and is returned.
  int32_t EnumFrames(Y3D_ENUM_CALLBACK callback, void* context, uint32_t mask,
                     const char* name_pattern = nullptr);
  // The first frame below this one (depth first) of a kind in the mask whose
  // full name or part after the first '.' matches the pattern; none for an
  // empty or null pattern.
  Y3D_frame* FindChildFrame(const char* name_pattern, uint32_t mask = Y3DMASK_ANY);

  // ---- behaviour ----
  // Advances the frame's own time (models, particle emitters, the scene).
  virtual void Tick(int32_t dt_ms);
  // Copies another frame's contents, user text, box and local placement into
  // this one (not its name, links, user word or callback). Kinds must match,
  // except that a visual copies any visual and a particle emitter takes a
  // visual's mesh. Y3DERR_INVALIDPARAM otherwise.
  virtual Y3DRESULT Duplicate(const Y3D_frame* source);
  // Loads a file into the frame (models, sounds, scenes, shadows);
  // Y3DERR_UNSUPPORTED for the other kinds.
  virtual Y3DRESULT Open(const char* file_name, uint32_t open_flags, Y3D_LOAD_CALLBACK callback,
                         void* context);
  // The callback that receives this frame's messages (mask 0x200: animation
  // notes when the frame is a model's "notify" part); none removes it.
  void SetCallback(Y3D_FRAME_CALLBACK callback, uint32_t mask);
  Y3D_FRAME_CALLBACK GetCallback() const { return callback_; }
  uint32_t GetCallbackMask() const { return callback_mask_; }
  // The frame's sort word (draw order among its siblings).
  void SetSortWord(uint32_t value) { sort_word_ = value; }
  uint32_t GetSortWord() const { return sort_word_; }
  // Slot 20, joints (kind 7): binds the frame to a target frame that it keeps
  // following (one reference is held until Op21).
  virtual Y3DRESULT Op20(Y3D_frame* target);
  // Slot 20, geometry and zones (kinds 12 and 14): n points of stride bytes
  // (at least 12, the three floats first) and m faces of three 16-bit indices.
  virtual Y3DRESULT Op20(const void* points, uint32_t n, const uint16_t* faces, uint32_t m,
                         uint32_t stride);
  // Slot 21: joints release their bound target (argument unused); zones take a
  // sound that plays inside them.
  virtual Y3DRESULT Op21(Y3D_frame* arg = nullptr);
  Y3D_frame* GetBoundTarget() const { return bound_; }

  // True when the name (or its part after the first '.') matches the pattern
  // with the wildcard rules of the game's string match.
  bool NameMatches(const char* pattern) const;

protected:
  explicit Y3D_frame(uint32_t kind);
  ~Y3D_frame() override;

  // The own box that enters the hierarchy bounds; false when there is none.
  virtual bool OwnBounds(S_y3d_box& out) const;
  // Copies kind-specific contents (Duplicate); the base copies nothing.
  virtual Y3DRESULT CopyContents(const Y3D_frame* source);
  // Marks the hierarchy bounds stale up the parent chain.
  void MarkBoundsStale();

  std::string name_;
  std::string user_text_;
  Y3D_FRAME_CALLBACK callback_ = nullptr;
  uint32_t callback_mask_ = 0;
  uint32_t sort_word_ = 0;
  Y3D_frame* bound_ = nullptr;

private:
  // mark_children false: the caller recomputes every child right after.
  void RecomputeWorld(bool mark_children);
  // UpdateWMatrixProc; true when a world matrix was recomputed.
  bool BringWorldUpToDate(bool mark_children);
  // Recomputes the frames from top (a stale ancestor) down to this one.
  void RecomputeChain(Y3D_frame* top, bool mark_children);
  void UpdateSubtree(bool parent_changed);
  bool RefreshBounds();
  bool hr_valid_ = false;
  uint32_t sectors_below_ = 0;
  // Read by weak handles; cleared when the frame is destroyed. Made on the
  // first handle only.
  std::shared_ptr<Y3D_frame*> life_;
  void CollectFrames(std::vector<Y3D_frame*>& out, uint32_t mask, const char* pattern);

  friend class Y3D_frame_handle;
  friend class Y3D_scene;
  friend class Y3D_model;
};

// ---- the inline helpers of the engine layer ----
// Writes the local position unless the frame is locked (flag 0x80).
void SetFramePos(Y3D_frame* frame, const S_vector& pos);
// Writes and normalises the local rotation.
void SetFrameRot(Y3D_frame* frame, const S_quat& rot);
// Builds the local rotation rows from a direction and an up vector.
void SetFrameDir(Y3D_frame* frame, const S_vector& dir, const S_vector& up);
// Makes the local matrix and the quaternion agree, as flags 0x4, 0x8, 0x10 and
// 0x100 say: the matrix is rebuilt from quaternion, scale and position where
// it is stale, or the quaternion is taken from the matrix when only it is stale.
void SyncFrameMatrix(Y3D_frame* frame);
// Unlinks every child of the frame.
void DetachChildren(Y3D_frame* frame);
// The bytes at a frame's start that bring its world matrix up to date: the
// flags, the links and both matrices.
constexpr size_t kFrameHotBytes = 192;
// Asks the memory for the fields that bring the world matrices of the frame
// and its descendants up to date (a hint: nothing changes).
void PrefetchFrameTree(const Y3D_frame* frame);
// A frame its holder is done with: switched off, unlinked and its reference
// dropped; the holder's pointer becomes none (none stays none).
void DiscardFrame(Y3D_frame*& frame);

// The game's wildcard compare: case-folded ASCII, '*' accepts the rest, '?'
// one character; an empty text matches only an empty pattern.
bool Y3DNameMatch(std::string_view text, std::string_view pattern);
