// Models (kind 9), animation sets and joint animations.
//
// A model is a frame whose parts hang below it, named "<model name>.<part>"
// and renamed with the model. Its animation runs in 8 stages: stages 0 and 1
// cross-fade (their weights share the pose), stages 2 to 7 lay their
// animation over what the stages before them gave, each by its weight (stage
// 2 overlays, stage 3 holds a final pose). A stage plays its set once or in a
// loop; a play-once stage ends by itself and holds its last pose. Tick moves
// the stages on, poses the parts that the sets have tracks for and calls the
// "notify" part's callback once per note crossed.
#pragma once

#include <string>
#include <vector>

#include "platform/frame_prefetch.h"
#include "platform/y3d_frame.h"

// An animation set: a length, a play-mode word and one track per part (by
// name) with rotation and position keys; the track "notify" holds note values.
class Y3D_anim_set : public Y3D_object {
public:
  struct S_rot_key {
    uint32_t time;
    S_quat rot;
  };
  struct S_pos_key {
    uint32_t time;
    S_vector pos;
  };
  struct S_note_key {
    uint32_t time;
    uint32_t value;
  };
  struct S_track {
    std::string name;
    std::vector<S_rot_key> rot;
    std::vector<S_pos_key> pos;
    std::vector<S_note_key> notes;
  };

  Y3D_anim_set() = default;

  // Play-mode word read and written by the game: 1 plays once, 2 loops.
  uint32_t play_mode = 2;

  // Loads an animation file (docs/y3d-format.md); on failure the set is empty.
  Y3DRESULT Open(const char* file_name, uint32_t open_flags, Y3D_LOAD_CALLBACK callback,
                 void* context);
  const char* GetFileName() const { return file_name_.c_str(); }
  // Length in milliseconds.
  uint32_t GetLength() const { return length_; }
  // Index of the track of that name (case-folded compare), or -1.
  int32_t FindTrack(const char* name) const;
  // Keys of a track: its notes when it has any, else its rotation keys, else
  // its position keys; 0 for a bad index.
  uint32_t GetKeyCount(int32_t track) const;
  // Key i of that list: its time and, for a note, its value (0 otherwise).
  bool GetKey(int32_t track, uint32_t index, uint32_t* time, uint32_t* value) const;
  // The track's rotation and position at a time (interpolated, held at the
  // ends; identity and zero for what the track does not have).
  bool GetTrackPosition(int32_t track, int32_t time, S_quat* rot, S_vector* pos) const;
  bool HasRotation(int32_t track) const;
  bool HasPosition(int32_t track) const;

  // Building (the loader and tests).
  void Clear();
  void SetLength(uint32_t ms) { length_ = ms; }
  void SetFileName(const char* name) { file_name_ = name ? name : ""; }
  int32_t AddTrack(const char* name);
  std::vector<S_track>& Tracks() { return tracks_; }
  const std::vector<S_track>& Tracks() const { return tracks_; }

private:
  std::string file_name_;
  uint32_t length_ = 0;
  std::vector<S_track> tracks_;
};

// A joint animation (Y3D_model::SetJointAnim): an extra rotation applied to
// one joint after the stages, set from a direction by SetDir.
class Y3D_animation : public Y3D_object {
public:
  Y3D_animation() = default;
  // The current rotation, read by the game (identity looks straight ahead).
  S_quat rot{1, 0, 0, 0};
  // The rotation that turns the joint's Z axis along dir, with a roll.
  void SetDir(const S_vector& dir, float roll) { rot.SetDir(dir, roll); }
};

class Y3D_model : public Y3D_frame {
public:
  static constexpr int32_t kStages = 8;

  // Loads a model file; the previous parts are dropped first.
  Y3DRESULT Open(const char* file_name, uint32_t open_flags, Y3D_LOAD_CALLBACK callback,
                 void* context) override;
  // The name given to the Open that filled the model ("" when none).
  const char* GetFileName() const { return file_name_.c_str(); }
  void SetFileName(const char* name) { file_name_ = name ? name : ""; }
  // Renames the model and every part "<old>.<part>" to "<new>.<part>".
  void SetName(const char* name) override;
  // Drops the parts and animation, then copies another model's parts (its
  // frames below it, renamed after this model), file name and stages.
  Y3DRESULT CopyFrom(const Y3D_model* source);

  // ---- animation ----
  // Puts a set on a stage (0..7) with a weight; mode 1 or 2 overrides the
  // set's play-mode word, 0 takes it. The stage starts at time 0.
  Y3DRESULT SetAnimation(Y3D_anim_set* set, int32_t stage, float weight, uint32_t mode = 0);
  void StopAnimation(int32_t stage);
  void SetAnimWeight(int32_t stage, float weight);
  float GetAnimWeight(int32_t stage) const;
  // Moves a stage to a time (clamped to the set's length); no notes fire.
  void SetAnimTime(int32_t stage, int32_t ms);
  int32_t GetAnimTime(int32_t stage) const;
  Y3D_anim_set* GetAnimation(int32_t stage) const;
  // True while the stage holds a set that has not ended.
  bool IsAnimationRunning(int32_t stage) const;
  // 1 when the stage holds a set (running or held), else 0.
  uint32_t HasAnimation(int32_t stage) const;
  // Binds a joint animation to the part of that name (none unbinds); one
  // reference is held.
  Y3DRESULT SetJointAnim(const char* joint_name, Y3D_animation* animation);
  // The animation's time factor (0 freezes the model's animation).
  void SetTimeFactor(float factor) { time_factor = factor; }
  // Moves the stages on by dt x the time factor, poses the parts and fires notes.
  void Tick(int32_t dt_ms) override;
  // Adds to the list what Tick reads beyond the frames: the stages, the
  // part and rest lists, and each set stage's set and track indices.
  void GatherTickLines(S_frame_prefetch& list) const;

  // ---- parts ----
  // Slot 21: forgets the parts, the stages and the joint animations (the
  // frames stay linked where they are; the argument is not used).
  Y3DRESULT Op21(Y3D_frame* unused = nullptr) override;
  // Takes a frame into the model's part list (one reference).
  Y3DRESULT AddPart(Y3D_frame* frame);
  // Drops a frame from the part list.
  Y3DRESULT RemovePart(Y3D_frame* frame);
  const std::vector<Y3D_frame*>& Parts() const { return parts_; }
  // The part whose name after the model's prefix equals the name (case-folded).
  Y3D_frame* FindPart(const char* part_name) const;

  float time_factor = 1;

private:
  friend Y3D_frame* Y3DNewFrame(uint32_t);
  friend Y3D_visual* Y3DNewVisual(uint32_t);
  Y3D_model() : Y3D_frame(Y3DFRAME_MODEL) {}
  ~Y3D_model() override;
  Y3DRESULT CopyContents(const Y3D_frame* source) override;

  struct S_stage {
    Y3D_anim_set* set = nullptr;
    float weight = 0;
    int32_t time = 0;
    uint32_t mode = 2;
    bool running = false;
    bool fresh = false;  // not ticked since it started: a note at time 0 still fires
    // The set's track of each part (-1 none), for the part list of generation `gen`.
    std::vector<int32_t> tracks;
    uint32_t gen = 0;
  };
  struct S_rest {
    S_quat rot;
    S_vector pos;
  };
  struct S_joint_anim {
    std::string name;
    Y3D_animation* anim;
  };
  struct S_note {
    uint32_t value;
  };

  void ClearStages();
  void ApplyPose();
  const std::vector<int32_t>& TracksOf(S_stage& st);
  void AdvanceStage(S_stage& st, int32_t adv, std::vector<S_note>& notes);
  const char* PartName(const Y3D_frame* part) const;

  std::string file_name_;
  std::vector<Y3D_frame*> parts_;
  std::vector<S_rest> rest_;
  S_stage stages_[kStages];
  std::vector<S_joint_anim> joint_anims_;
  uint32_t parts_gen_ = 1;  // changes whenever the part list changes
};
